/*
 * Samples a level slice on a regular grid and feeds the values to a 3D graph, one graph line per z
 * row, or writes them as a text matrix. Make3DPlot drives it: Sample computes the rows, by time
 * synthesis or at one frequency, and the graph is refilled and its range texts read back. The
 * phase cache and its two flags are static, so all plots share them, and the frames of a phase
 * animation pass their samples on through them.
 */
#include "fieldviews/current_plot.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "netdata/stored_results.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {

// Value bands of the graph: levels in percent of the range and their colours.
constexpr struct {
  float Percent;
  std::uint32_t Color;
} kBands[10] = {{0, 0x000000},  {10, 0x961E50}, {20, 0x46323C}, {30, 0x284628}, {40, 0x146414},
                {50, 0x00AA14}, {60, 0x009628}, {70, 0x004646}, {80, 0x141E64}, {90, 0x2800FF}};

} // namespace

int SampleCount(const std::string& text) {
  std::int32_t v = 0;
  if (!TryStrToInt(text, v)) {
    Beep();
    throw std::runtime_error("Invalid numeric format");
  }
  if (v < 10 || v > 1000) throw std::runtime_error("Out of Range [10,1000]");
  return v;
}

TCurrentPlot::TCurrentPlot() {
  // The flags are shared, so constructing another plot resets them for the existing ones too; the
  // cached samples themselves stay.
  PhaseCacheWanted = PhaseCacheFilled = false;
  Plot.SetUseColors(true);
  Plot.MouseControl = TMouseControl::mcRotate;
  for (int i = 0; i < 10; ++i)
    Plot.SetIsodose(i, kBands[i].Percent, kBands[i].Color);
  ApplyGraphOptions();
}

void TCurrentPlot::ApplyGraphOptions() {
  Plot.SetUseColors(!CBW);
  Plot.DrawHiddenLines = CbHiddenLines;
  Plot.DrawAxes = CbAxes;
  if (Plot.KeepRatio() != CbKeepRatio) Plot.SetKeepRatio(CbKeepRatio);
}

void TCurrentPlot::EStartFaseChange() {
  StartFase = Fase = StartPhaseOfText(EStartFase);
}

void TCurrentPlot::EnumxExit() {
  // SampleCount throws before the assignment, so numinx still holds the last accepted count and
  // the field goes back to it: "5" typed over "50" becomes "50" again, and the caller still gets
  // the exception.
  try {
    numinx = SampleCount(Enumx);
  } catch (...) {
    Enumx = std::to_string(numinx);
    throw;
  }
}

void TCurrentPlot::EnumyExit() {
  try {
    numiny = SampleCount(Enumy);
  } catch (...) {
    Enumy = std::to_string(numiny);
    throw;
  }
}

std::vector<TCurrentComponents> TCurrentPlot::PhaseCache;
bool TCurrentPlot::PhaseCacheWanted = false;
bool TCurrentPlot::PhaseCacheFilled = false;

std::vector<std::vector<float>> TCurrentPlot::Sample(const std::function<bool(int)>& progress) {
  // A drawing keeps the run and grid it started with, whatever a handler run meanwhile changes.
  const TSolvedRun run = Run;
  const int nx = numinx, nz = numiny;
  const double boxX = run->BoxDimX, boxZ = run->BoxDimZ;
  const double F = FieldFactor(run, CCLayerIndex);
  const TLevelField field(run, SelectedLevel(), SelectedSlice());
  // Points are listed row by row with x running fastest, so with nx = 50 the point k = 2, p = 3
  // has index 103. The regrouping at the end relies on this order.
  std::vector<double> xs, zs;
  for (int k = 0; k < nz; ++k)
    for (int p = 0; p < nx; ++p) {
      // Dividing by nx leaves out the far edge: 50 samples in a box of 1 run from 0 to 0.98.
      xs.push_back(p * boxX / nx);
      zs.push_back(k * boxZ / nz);
    }
  // The values start at zero, so with neither a vector nor cached samples the plot is flat.
  std::vector<double> values(xs.size());
  if (RadioAnimate == TFieldDisplay::Time) {
    values =
        SynthesiseTime(run, field, SelectedPort(), CJcomp, xs, zs, Synthesis(GTermination), 1, F, [&](int i) {
          ProcessMessages();
          // Without a callback the synthesis is always told to go on.
          return !progress || progress(i);
        });
  } else {
    const int fi = SelectedFrequency();
    std::vector<Complesso> loaded;
    SuperposeLoads(run, SelectedPort(), fi, loaded);
    const std::vector<Complesso>* c =
        GTermination == TTermination::Loads ? &loaded : run.PortVector(SelectedPort(), fi);
    const double k = FieldWavenumber(run, fi);
    // The size test keeps a cache left from a smaller grid from being read past its end.
    const bool reuse =
        PhaseCacheFilled && animating && CJcomp != TFieldComponent::Total && PhaseCache.size() == xs.size();
    const bool store = PhaseCacheWanted && animating;
    if (store) PhaseCache.assign(xs.size(), TCurrentComponents{});
    // Cached samples need no vector; c is dereferenced only when nothing is reused, and is then
    // known not to be null.
    if (c != nullptr || reuse)
      for (std::size_t i = 0; i < xs.size(); ++i) {
        const TCurrentComponents J = reuse ? PhaseCache[i] : field.At(xs[i], zs[i], *c, k, 1, CJcomp);
        if (store) PhaseCache[i] = J;
        // The cache holds complex components without phase or factor; both enter here, so a reused
        // frame follows a new Fase without evaluating the field.
        values[i] = DisplayedScalar(J, CJcomp, RadioAnimate, Fase, F);
      }
    // The request lasts for one frame. Sample never sets PhaseCacheFilled, so the code running the
    // animation has to set it before later frames can reuse the samples.
    PhaseCacheWanted = false;
  }
  std::vector<std::vector<float>> rows(static_cast<std::size_t>(nz));
  for (int k = 0; k < nz; ++k)
    for (int p = 0; p < nx; ++p)
      rows[static_cast<std::size_t>(k)].push_back(
          static_cast<float>(values[static_cast<std::size_t>(k * nx + p)]));
  return rows;
}

void TCurrentPlot::Make3DPlot(const std::function<bool(int)>& progress) {
  Plot.fixedRange = CBSetRange;
  if (CBSetRange) {
    Plot.Eymaxtext = Eymax;
    Plot.Eymintext = EyMin;
  }
  Plot.Clear();
  rows_ = Sample(progress);
  const double boxX = Run->BoxDimX, boxZ = Run->BoxDimZ;
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    auto line = std::make_unique<TGraphLine>(static_cast<int>(rows_[k].size()));
    // Gives row k the z at which it was sampled: row 10 of 50 in a box 0.02 deep lies at 0.004.
    const auto z = static_cast<float>(static_cast<double>(k) * boxZ / static_cast<double>(rows_.size()));
    line->StartPoint = MakeGraphPoint(0, z, 0);
    line->StopPoint = MakeGraphPoint(static_cast<float>(boxX), z, 0);
    for (std::size_t p = 0; p < rows_[k].size(); ++p)
      line->SetVal(static_cast<int>(p), rows_[k][p]);
    Plot.AddLine(std::move(line));
  }
  Plot.UpdateGraph();
  LabMax = Plot.LabMaxcaption;
  Labmin = Plot.LabMincaption;
  // A fixed range is the user's input, so its texts are left alone; a computed one is shown in the
  // fields.
  if (!CBSetRange) {
    Eymax = Plot.Eymaxtext;
    EyMin = Plot.Eymintext;
  }
  Notify();
}

std::string TCurrentPlot::MatrixExportText() {
  RefuseOutOfDateResults();
  // Redraws so that the rows match the current choices; the visible graph and its range texts
  // change with it.
  Make3DPlot();
  std::ostringstream out;
  const std::string frequency =
      CFrequency.Index >= 0 && CFrequency.Index < static_cast<int>(CFrequency.Items.size())
          ? CFrequency.Items[static_cast<std::size_t>(CFrequency.Index)]
          : std::string();
  out << "; data file for current densities  Orlix 12.1.4\r\n"
      << "; Plotted: " << ComponentTexts[static_cast<int>(CJcomp)] << " @ " << frequency << "\r\n";
  for (const std::vector<float>& row : rows_) {
    // Singles are widened and written with up to 15 digits, so a stored 0.1 appears as
    // 0.100000001490116. A blank follows every value, the last of a row included.
    for (float v : row)
      out << FloatToStrF(static_cast<double>(v), FloatFormat::General, 15, 0) << ' ';
    out << "\r\n";
  }
  return out.str();
}

} // namespace quelmar
