/*
 * Samples the current density of a solved run for two kinds of view. The render source reads its
 * view's settings at each call, while the grid source works from a selection copied into it by
 * Select. Both combine the field of one level and slice with a vector of coefficients, taken from
 * the run for a port or superposed for loads, and hand the time display to SynthesiseTime instead.
 * The render source keeps its fields and load coefficients from sample to sample until SetRun
 * drops them; the grid source builds both anew for each fill.
 */
#include "glviews/solved_run_sources.h"

#include <algorithm>
#include <cmath>

#include "platform/events.h"
#include "solver_settings/expression.h"

namespace quelmar {

namespace {
std::complex<double> C(Complesso c) {
  return {c.Re, c.Im};
}
} // namespace

// The fields were built from the former run, and loads_ is keyed by port and frequency only, so
// both must go with it. Coefficients clamps its port to 0 or more, so a stored port of -1 matches
// no request and forces a new superposition.
void TSolvedRunRenderSource::SetRun(TSolvedRun run) {
  run_ = std::move(run);
  fields_.clear();
  loadsPort_ = loadsFrequency_ = -1;
}

// The lookup inserts an empty entry for a new pair, which is then filled. The map owns the field:
// the pointer stays valid while other levels are added, but not after SetRun.
const TLevelField* TSolvedRunRenderSource::Field(int level, int slice) {
  auto& f = fields_[{level, slice}];
  if (!f) f = std::make_unique<TLevelField>(run_, level, slice);
  return f.get();
}

// The result points into the run or to loads_, so it holds only until the selection or the run
// changes. With no port chosen, index -1 becomes port 0.
const std::vector<Complesso>* TSolvedRunRenderSource::Coefficients() {
  const int port = std::max(view_.ComboPortIndex, 0), fi = view_.CFrequency.Selected();
  if (view_.GTermination == 0) return run_.PortVector(port, fi);
  // A picture asks for many points with one selection, so the superposition is repeated only when
  // the port or frequency differs from the last one.
  if (port != loadsPort_ || fi != loadsFrequency_) {
    loads_.clear();
    SuperposeLoads(run_, port, fi, loads_);
    loadsPort_ = port;
    loadsFrequency_ = fi;
  }
  return &loads_;
}

TCurrentComponents TSolvedRunRenderSource::Components(int level, int slice, double x, double z) {
  const std::vector<Complesso>* c = Coefficients();
  if (c == nullptr || view_.CFrequency.Selected() < 0) return {};
  return Field(level, slice)
      ->At(x, z, *c, FieldWavenumber(run_, view_.CFrequency.Selected()), view_.ExVoltage,
           TFieldComponent::Total);
}

double TSolvedRunRenderSource::Value(int level, int slice, double x, double z) {
  const auto which = static_cast<TFieldComponent>(std::clamp(view_.CJcomp, 0, 3));
  // One point costs a whole synthesis here; Values passes all its points to a single synthesis
  // instead.
  if (view_.RadioAnimate == 2) return Synthesise(level, slice, which, {x}, {z}).at(0);
  const TCurrentComponents J = Components(level, slice, x, z);
  const auto display = view_.RadioAnimate == 0 ? TFieldDisplay::OverPhase : TFieldDisplay::Frequency;
  return DisplayedScalar(J, which, display, view_.fase, 1);
}

TTimeSynthesis TSolvedRunRenderSource::TimeSettings() const {
  TTimeSynthesis s;
  // The expressions are evaluated at each call, so an edited time or beta counts from the next
  // sample on.
  s.tNs = EvaluateExpression(view_.ECurrentTime);
  s.beta = EvaluateExpression(view_.EBeta);
  s.kaiser = view_.cbKaiserBeta;
  s.stimulus = view_.EStimulusExpression;
  s.loads = view_.GTermination == 1;
  // Unnormalised like the extreme search, so that the values match the colour range.
  s.normalise = false;
  return s;
}

std::vector<double> TSolvedRunRenderSource::Synthesise(int level, int slice, TFieldComponent which,
                                                       const std::vector<double>& xs,
                                                       const std::vector<double>& zs) {
  return SynthesiseTime(run_, *Field(level, slice), std::max(view_.ComboPortIndex, 0), which, xs, zs,
                        TimeSettings(), view_.ExVoltage, 1, [this](int) {
                          // Handling messages here lets the user quit during a long synthesis; the
                          // false result then asks it to stop.
                          ProcessMessages();
                          return !view_.quit;
                        });
}

std::vector<double> TSolvedRunRenderSource::Values(int level, int slice, const std::vector<double>& xs,
                                                   const std::vector<double>& zs) {
  const auto which = static_cast<TFieldComponent>(std::clamp(view_.CJcomp, 0, 3));
  if (view_.RadioAnimate == 2) return Synthesise(level, slice, which, xs, zs);
  std::vector<double> out;
  for (std::size_t p = 0; p < std::min(xs.size(), zs.size()); ++p) {
    ProcessMessages();
    // After a quit the remaining points are filled with 0 without evaluation, so the result keeps
    // its length: a quit seen at the third of 10 points leaves 8 zeros.
    out.push_back(view_.quit ? 0 : Value(level, slice, xs[p], zs[p]));
  }
  return out;
}

std::vector<TVec3> TSolvedRunRenderSource::Vectors(int level, int slice, const std::vector<double>& xs,
                                                   const std::vector<double>& zs) {
  std::vector<TVec3> out;
  if (view_.RadioAnimate == 2) {
    // A synthesis yields one real component per point, so a vector takes three passes over the
    // same points.
    const std::vector<double> jx = Synthesise(level, slice, TFieldComponent::Jx, xs, zs);
    const std::vector<double> jy = Synthesise(level, slice, TFieldComponent::Jy, xs, zs);
    const std::vector<double> jz = Synthesise(level, slice, TFieldComponent::Jz, xs, zs);
    for (std::size_t p = 0; p < jx.size(); ++p)
      out.push_back({jx[p], jy[p], jz[p]});
    return out;
  }
  for (std::size_t p = 0; p < std::min(xs.size(), zs.size()); ++p) {
    ProcessMessages();
    out.push_back(view_.quit ? TVec3{} : Vector(level, slice, xs[p], zs[p]));
  }
  return out;
}

TVec3 TSolvedRunRenderSource::Vector(int level, int slice, double x, double z) {
  const TCurrentComponents J = Components(level, slice, x, z);
  // Turning the phasor by the phase and taking the real part gives the instantaneous value: a
  // component of 0 + 1j at a phase of pi/2 gives -1.
  const std::complex<double> e = std::polar(1.0, view_.fase);
  return {(C(J.Jx) * e).real(), (C(J.Jy) * e).real(), (C(J.Jz) * e).real()};
}

void TSolvedRunRenderSource::FindRange(bool senseLayer, double& vmin, double& vmax) {
  TExtremeSearch search;
  search.port = std::max(view_.ComboPortIndex, 0);
  search.fi = view_.CFrequency.Selected();
  search.loads = view_.GTermination == 1;
  search.which = static_cast<TFieldComponent>(std::clamp(view_.CJcomp, 0, 3));
  // The cast relies on the enum following the radio's order: 0 over phase, 1 frequency, 2 time, as
  // in Value.
  search.display = static_cast<TFieldDisplay>(std::clamp(view_.RadioAnimate, 0, 2));
  search.time = TimeSettings();
  search.A = view_.ExVoltage;
  FindMaxInCurrents(run_, search, senseLayer, vmin, vmax, [this] { return !view_.quit; });
  if (senseLayer) {
    // Current density times resistivity is the E-field: at a resistivity of 0.5, a range of 0 to 4
    // becomes 0 to 2.
    vmin *= run_->SenseLayerResistivity;
    vmax *= run_->SenseLayerResistivity;
  }
}

std::uint32_t TSolvedRunRenderSource::Colour(double v, double vmin, double vmax) {
  const std::uint32_t bgr = FieldColor(v, vmin, vmax); // red + 256 green + 65536 blue
  // Swaps red and blue and sets full alpha: 0x123456 becomes 0xFF563412.
  return 0xFF000000u | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

void TSolvedRunGridSource::Select(const TFieldWindowModel& choice, const TTimeDisplayFields& time) {
  Run = choice.Run;
  Level = std::max(choice.SelectedLevel(), 1);
  Slice = choice.SelectedSlice();
  Port = choice.SelectedPort();
  // An entry a run in progress listed has no currents yet: nothing is drawn for it.
  FrequencyIndex = choice.CFrequency.Index < 0 ? 0 : choice.SelectedFrequency();
  Component = choice.CJcomp;
  Termination = choice.GTermination;
  Display_ = choice.RadioAnimate;
  // Without results the factor stays 1 and the run is not asked for it.
  F = Run.HasResults() ? FieldFactor(Run, choice.CCLayerIndex) : 1;
  Time = time;
}

std::vector<std::complex<double>> TSolvedRunGridSource::Sample(int columns, int rows) {
  // The run stays alive for the whole fill, even if a redraw started while the time display
  // processes messages selects another.
  const TSolvedRun run = Run;
  // Widened before multiplying, so that a large grid does not overflow int.
  const std::size_t n = std::size_t(columns) * rows;
  if (!run.HasResults()) return std::vector<std::complex<double>>(n);
  const TLevelField field(run, Level, Slice);
  if (Display_ == TFieldDisplay::Time) {
    std::vector<double> xs, zs;
    xs.reserve(n);
    zs.reserve(n);
    for (int r = 0; r < rows; ++r)
      for (int i = 0; i < columns; ++i) {
        // Points go row by row from the near edge, and the far edge is left out: 4 columns over a
        // width of 8 lie at 0, 2, 4 and 6. The loop further down uses the same order.
        xs.push_back(i * run->BoxDimX / columns);
        zs.push_back(r * run->BoxDimZ / rows);
      }
    // Copied: a handler run while messages are processed may free this source.
    const std::function<void(int, int)> progress = Progress;
    const int N = run.FrequencyCount();
    const std::vector<double> v =
        SynthesiseTime(run, field, Port, Component, xs, zs, Time.Synthesis(Termination), 1, F, [&](int i) {
          if (progress) progress(i, N);
          ProcessMessages();
          return true;
        });
    // The real values become complex numbers with a zero imaginary part; Display reads the real
    // part back.
    return {v.begin(), v.end()};
  }
  const std::vector<Complesso>* c = run.PortVector(Port, FrequencyIndex);
  if (c == nullptr) return std::vector<std::complex<double>>(n);
  // Formed once per fill; a singular loaded circuit gives zero currents (and a log line).
  std::vector<Complesso> loaded;
  if (Termination == TTermination::Loads) {
    SuperposeLoads(run, Port, FrequencyIndex, loaded);
    c = &loaded;
  }
  const double k = FieldWavenumber(run, FrequencyIndex);
  std::vector<std::complex<double>> out;
  out.reserve(n);
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < columns; ++i) {
      const TCurrentComponents J =
          field.At(i * run->BoxDimX / columns, r * run->BoxDimZ / rows, *c, k, 1, Component);
      // The total is reduced here at the current phase, with the factor applied. A single
      // component stays complex, so Display can turn it to another phase without sampling again.
      if (Component == TFieldComponent::Total)
        out.push_back(DisplayedScalar(J, Component, Display_, Fase ? *Fase : 0, F));
      else
        out.push_back(F * C(Component == TFieldComponent::Jx   ? J.Jx
                            : Component == TFieldComponent::Jy ? J.Jy
                                                               : J.Jz));
    }
  return out;
}

// For a sample of 3 + 4j, a frequency display gives 5 and an over-phase display at phase 0 gives
// 3.
double TSolvedRunGridSource::Display(std::complex<double> sample, double fase) const {
  if (Reduced()) return sample.real();
  // Over phase the instantaneous value Re(J e^{j fase}); at a frequency the magnitude |J|.
  return Display_ == TFieldDisplay::OverPhase ? (sample * std::polar(1.0, fase)).real() : std::abs(sample);
}

} // namespace quelmar
