#include "glviews/solved_run_sources.h"

#include <algorithm>
#include <cmath>

namespace quelmar {

namespace {
std::complex<double> C(Complesso c) {
  return {c.Re, c.Im};
}
} // namespace

void TSolvedRunRenderSource::SetRun(TSolvedRun run) {
  run_ = std::move(run);
  fields_.clear();
  loadsPort_ = loadsFrequency_ = -1;
}

const TLevelField* TSolvedRunRenderSource::Field(int level, int slice) {
  auto& f = fields_[{level, slice}];
  if (!f) f = std::make_unique<TLevelField>(run_, level, slice);
  return f.get();
}

const std::vector<Complesso>* TSolvedRunRenderSource::Coefficients() {
  const int port = std::max(view_.ComboPortIndex, 0), fi = view_.CFrequencyIndex;
  if (view_.GTermination == 0) return run_.PortVector(port, fi);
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
  if (c == nullptr || view_.CFrequencyIndex < 0) return {};
  return Field(level, slice)
      ->At(x, z, *c, FieldWavenumber(run_, view_.CFrequencyIndex), view_.ExVoltage, TFieldComponent::Total);
}

double TSolvedRunRenderSource::Value(int level, int slice, double x, double z) {
  const TCurrentComponents J = Components(level, slice, x, z);
  const auto which = static_cast<TFieldComponent>(std::clamp(view_.CJcomp, 0, 3));
  // The time display is drawn as the magnitude.
  const auto display = view_.RadioAnimate == 0 ? TFieldDisplay::OverPhase : TFieldDisplay::Frequency;
  return DisplayedScalar(J, which, display, view_.fase, 1);
}

TVec3 TSolvedRunRenderSource::Vector(int level, int slice, double x, double z) {
  const TCurrentComponents J = Components(level, slice, x, z);
  const std::complex<double> e = std::polar(1.0, view_.fase);
  return {(C(J.Jx) * e).real(), (C(J.Jy) * e).real(), (C(J.Jz) * e).real()};
}

void TSolvedRunRenderSource::FindRange(bool senseLayer, double& vmin, double& vmax) {
  TExtremeSearch search;
  search.port = std::max(view_.ComboPortIndex, 0);
  search.fi = view_.CFrequencyIndex;
  search.loads = view_.GTermination == 1;
  search.which = static_cast<TFieldComponent>(std::clamp(view_.CJcomp, 0, 3));
  // The time display is drawn as the magnitude.
  search.display = view_.RadioAnimate == 0 ? TFieldDisplay::OverPhase : TFieldDisplay::Frequency;
  search.A = view_.ExVoltage;
  FindMaxInCurrents(run_, search, senseLayer, vmin, vmax, [this] { return !view_.quit; });
  if (senseLayer) {
    vmin *= run_->SenseLayerResistivity;
    vmax *= run_->SenseLayerResistivity;
  }
}

std::uint32_t TSolvedRunRenderSource::Colour(double v, double vmin, double vmax) {
  const std::uint32_t bgr = FieldColor(v, vmin, vmax); // red + 256 green + 65536 blue
  return 0xFF000000u | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

std::vector<std::complex<double>> TSolvedRunGridSource::Sample(int columns, int rows) {
  std::vector<std::complex<double>> out;
  const std::vector<Complesso>* c = Run.PortVector(Port, FrequencyIndex);
  if (c == nullptr) return std::vector<std::complex<double>>(std::size_t(columns) * rows);
  const TLevelField field(Run, Level, Slice);
  const double k = FieldWavenumber(Run, FrequencyIndex);
  out.reserve(std::size_t(columns) * rows);
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < columns; ++i) {
      const TCurrentComponents J =
          field.At(i * Run->BoxDimX / columns, r * Run->BoxDimZ / rows, *c, k, 1, Component);
      if (Component == TFieldComponent::Total)
        out.push_back(DisplayedScalar(J, Component, Display_, Fase ? *Fase : 0, 1));
      else
        out.push_back(C(Component == TFieldComponent::Jx   ? J.Jx
                        : Component == TFieldComponent::Jy ? J.Jy
                                                           : J.Jz));
    }
  return out;
}

double TSolvedRunGridSource::Display(std::complex<double> sample, double fase) const {
  if (Component == TFieldComponent::Total) return sample.real();
  return Display_ == TFieldDisplay::OverPhase ? (sample * std::polar(1.0, fase)).real() : std::abs(sample);
}

} // namespace quelmar
