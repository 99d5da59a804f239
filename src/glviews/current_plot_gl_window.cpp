/*
 * Turns the complex samples of a borrowed grid source into rows of displayed values and serves
 * them as heights and colours. FillPlot fixes the scales, the rows and the extremes together; the
 * height callback then looks values up through those stored scales, so a change of counts, box or
 * ratio needs a new FillPlot before the next drawing. While animating, a static cache can supply
 * the samples, so that just the phase is applied anew.
 */
#include "glviews/current_plot_gl_window.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "fieldviews/current_plot.h"
#include "fieldviews/field_window.h"
#include "netdata/stored_results.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "solver_settings/expression.h"

namespace quelmar {

std::vector<std::complex<double>> TCurrentPlotGL::PhaseCacheGL;
bool TCurrentPlotGL::PhaseCacheGLWanted = false;
bool TCurrentPlotGL::PhaseCacheGLFilled = false;

// With the ratio kept, the shorter side stays -1..1 and the longer one grows: BoxX = 2, BoxZ = 1
// and numinx = 50 give x from -2 to 2 in steps of 0.08. The callback holds this object's address,
// so the plot must outlive the returned spec.
THeightFieldSpec TCurrentPlotGL::HeightField() const {
  THeightFieldSpec spec;
  spec.XMin = -1;
  spec.XMax = 1;
  spec.XStep = 2.0 / numinx;
  spec.YMin = -1;
  spec.YMax = 1;
  spec.YStep = 2.0 / numiny;
  if (CbKeepRatio && BoxX > 0 && BoxZ > 0) {
    if (BoxX > BoxZ) {
      spec.XMin = -BoxX / BoxZ;
      spec.XMax = BoxX / BoxZ;
      spec.XStep = 2 * BoxX / (BoxZ * numinx);
    } else {
      spec.YMin = -BoxZ / BoxX;
      spec.YMax = BoxZ / BoxX;
      spec.YStep = 2 * BoxZ / (BoxX * numiny);
    }
  }
  spec.GetHeight = [this](double x, double y, double& z, TColor4& c) { HeightFieldGetHeight(x, y, z, c); };
  return spec;
}

void TCurrentPlotGL::EStartFaseExit() {
  StartFase = Fase = StartPhaseOfText(EStartFase);
}

namespace {
void ReadSampleCount(std::string& text, int& count) {
  try {
    count = SampleCount(text);
  } catch (...) {
    text = std::to_string(count);
    throw;
  }
}
} // namespace

void TCurrentPlotGL::EnumxExit() {
  ReadSampleCount(Enumx, numinx);
}

void TCurrentPlotGL::EnumyExit() {
  ReadSampleCount(Enumy, numiny);
}

void TCurrentPlotGL::FillPlot() {
  massimo = minimo = 0;
  Array2D.clear();
  scales_ = HeightField();
  if (Source == nullptr) return;
  const std::size_t n = std::size_t(numinx) * numiny;
  std::vector<std::complex<double>> samples;
  // The cache is shared by every graph of this kind: only the animated one reads or fills it.
  const bool cache = Source->Cacheable() && animating;
  if (cache && PhaseCacheGLFilled && PhaseCacheGL.size() == n)
    samples = PhaseCacheGL;
  else {
    samples = Source->Sample(numinx, numiny);
    if (cache && PhaseCacheGLWanted) PhaseCacheGL = samples;
  }
  // The request lasts for one fill, whether or not that fill stored any samples.
  PhaseCacheGLWanted = false;
  // A source that answers with another number of samples leaves the plot empty; the loops below
  // index all n of them.
  if (samples.size() != n) return;
  Array2D.assign(numiny, std::vector<double>(numinx));
  for (int k = 0; k < numiny; ++k)
    for (int i = 0; i < numinx; ++i) {
      const double v = Source->Display(samples[std::size_t(k) * numinx + i], Fase);
      Array2D[k][i] = v;
      massimo = std::max(massimo, v);
      minimo = std::min(minimo, v);
    }
  fixedRange_ = CBSetRange ? EvaluateExpression(Eymax) - EvaluateExpression(EyMin) : 0;
  Labmin = FloatToStrF(minimo, FloatFormat::General, 8, 3);
  LabMax = FloatToStrF(massimo, FloatFormat::General, 8, 3);
  // The fields follow the data here, so a range fixed later starts from the extremes last shown.
  if (!CBSetRange) {
    EyMin = Labmin;
    Eymax = LabMax;
  }
}

void TCurrentPlotGL::HeightFieldGetHeight(double x, double y, double& z, TColor4& colour) const {
  if (Array2D.empty()) return;
  // The far vertex asks for one sample too many: with 50 samples x = 1 gives index 50, which the
  // clamp below turns into 49.
  const int i = int(std::nearbyint((x - scales_.XMin) / scales_.XStep));
  const int j = int(std::nearbyint((y - scales_.YMin) / scales_.YStep));
  const auto& row = Array2D[std::clamp(j, 0, int(Array2D.size()) - 1)];
  const double v = row[std::clamp(i, 0, int(row.size()) - 1)];
  const double range = CBSetRange ? fixedRange_ : massimo - minimo;
  // Fields whose range is below 1 keep their own heights.
  z = v / std::max(std::abs(range), 1.0);
  // A height of 0.8 gives t = 0.9, a red with a tenth of blue.
  const double t = (z + 1) / 2;
  colour = {t, 0, 1 - t, 1};
}

std::string TCurrentPlotGL::MatrixExportText(const std::string& component,
                                             const std::string& frequency) const {
  RefuseOutOfDateResults();
  std::string out = "; data file for current densities  Orlix 12.1.4\r\n; Plotted: " + component + " @ " +
                    frequency + "\r\n";
  for (const std::vector<double>& row : Array2D) {
    for (double v : row)
      out += FloatToStrF(v, FloatFormat::General, 15, 0) + ' ';
    out += "\r\n";
  }
  return out;
}

} // namespace quelmar
