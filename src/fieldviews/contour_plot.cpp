/*
 * Paints slices of a solved run as coloured rectangles and serves the same field as a pixel
 * read-out and as export text. FillPlot drives a drawing: it fixes the run, factor and port
 * vector, then PaintLevel walks the cell footprints of each level, once to find Pmax and Pmin and
 * once to paint with them. A fixed range replaces the first walk. ReadOut with the loads
 * termination uses the superposition that the last drawing left in loaded_, so a drawing has to
 * come first. ExportText is a full FillPlot on a canvas that discards the picture, so it also
 * renews the range and its texts.
 */
#include "fieldviews/contour_plot.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "netdata/stored_results.h"
#include "platform/events.h"
#include "platform/number_text.h"
#include "solver_settings/expression.h"

namespace quelmar {

namespace {

// The box is cut into at most 128 parts per side; a smaller cell is one part.
constexpr double PartsPerBox = 128;

int Pixel(double v) {
  return static_cast<int>(Round(v));
}

// A cell's footprint to paint.
struct Footprint {
  double x, z, width, depth; // [m]
};

// The footprints of a level: its vertical cells; a level without any (planar conductors carry
// only horizontal currents) shows the footprints of its x and z cells instead.
std::vector<Footprint> LevelFootprints(const TSolvedRun& run, int level) {
  std::vector<Footprint> out;
  // The arrays below are indexed with level - 1, so a level out of range has to leave here; it
  // paints nothing.
  if (!LevelInRange(level)) return out;
  const TSolvedRunData& d = *run;
  const auto L = static_cast<std::size_t>(level - 1);
  // Clips a level's index range to the cell list: first 5 and count 10 in a list of 8 give 5 to 8.
  // A negative count gives an empty range, since the end never falls below the start.
  auto range = [](int first, int count, std::size_t size) {
    const int from = std::clamp(first, 0, static_cast<int>(size));
    return std::pair<int, int>{from, std::clamp(first + count, from, static_cast<int>(size))};
  };
  // In the 2.5D mode odd levels show their x cells only; the y and z cells are passed over.
  const bool xCells = d.Mode25D && level % 2 == 1;
  if (!xCells) {
    const auto [from, to] = range(d.ListOffsetJy[L], d.VDimY[L], d.ListaJy.size());
    for (int i = from; i < to; ++i) {
      const TYCellGeometry& c = d.ListaJy[static_cast<std::size_t>(i)];
      out.push_back({c.Infx, c.infz, c.lx, c.lz});
    }
    if (!out.empty()) return out;
  }
  {
    const auto [from, to] = range(d.ListOffsetJx[L], d.VNdimx[L], d.ListaJx.size());
    for (int i = from; i < to; ++i) {
      const TXCellGeometry& c = d.ListaJx[static_cast<std::size_t>(i)];
      out.push_back({c.Infx, c.infz, c.l1x + c.l2x, c.lz});
    }
  }
  if (xCells) return out;
  const auto [from, to] = range(d.ListOffsetJz[L], d.VNDimz[L], d.ListaJz.size());
  for (int i = from; i < to; ++i) {
    const TZCellGeometry& c = d.ListaJz[static_cast<std::size_t>(i)];
    out.push_back({c.Infx, c.infz, c.Supx - c.Infx, c.l1z + c.l2z});
  }
  return out;
}

} // namespace

std::vector<TLegendBand> LegendBands(double pmax, double pmin) {
  std::vector<TLegendBand> bands;
  for (int i = 0; i < LegendBandCount; ++i) {
    // Dividing by the band count less one puts both ends in the legend: for pmax 99 and pmin 0,
    // band i has the value 99 - i, from 99 down to 0.
    const double v = pmax - (pmax - pmin) * i / (LegendBandCount - 1);
    bands.push_back({v, FieldColor(v, pmin, pmax)});
  }
  return bands;
}

std::string LegendNumber(double v) {
  return FloatToStrF(v, FloatFormat::General, 4, 5);
}

TCurrentComponents TFmContourPlot::Sample(const TLevelField& field, const std::vector<Complesso>* c, double x,
                                          double z, double k) const {
  // The vector is dereferenced below, so without one the field is not evaluated and the components
  // are value-initialised.
  if (c == nullptr) return {};
  return field.At(x, z, *c, k, ExVoltage, ComponentsEvaluated());
}

double TFmContourPlot::PartValue(const TCurrentComponents& J, double, double, double, int) const {
  // The factor is 1 here because PaintLevel multiplies the result by F; giving it here as well
  // would apply it twice.
  return DisplayedScalar(J, CJcomp, RadioAnimate, Fase, 1);
}

std::string TFmContourPlot::RangeText(double v) const {
  return FloatToStrF(v, FloatFormat::General, 8, 3);
}

void TFmContourPlot::PaintLevel(const TSolvedRun& run, const TLevelField& field, int fi, int W, int H,
                                bool paint, TContourCanvas& canvas, const std::vector<Complesso>* c, double F,
                                std::ostream* exportTo) {
  // Handlers may run here and change the window, but the run, field, vector and factor of this
  // walk are arguments and stay as they were.
  ProcessMessages();
  const TSolvedRunData& d = *run;
  // Written as a negation so that a NaN dimension leaves too; the box sides are divisors below.
  if (!(d.BoxDimX > 0) || !(d.BoxDimZ > 0)) return;
  const int level = field.Level(), slice = field.Slice();
  const double k = FieldWavenumber(run, fi);
  const double y = run.SliceHeight(level, slice);
  LevelStarts(level, y);
  for (const Footprint& f : LevelFootprints(run, level)) {
    // Truncation keeps the parts of a divided cell no smaller than 1/128 of the box: a cell 0.05
    // wide in a box of 1 gives 6.4, so 6 parts of about 0.0083. A cell below 1/128 truncates to 0
    // and is raised to one part.
    const int nx = std::max(static_cast<int>(f.width / (d.BoxDimX / PartsPerBox)), 1);
    const int nz = std::max(static_cast<int>(f.depth / (d.BoxDimZ / PartsPerBox)), 1);
    const double dx = f.width / nx, dz = f.depth / nz;
    for (int a = 0; a < nx; ++a)
      for (int b = 0; b < nz; ++b) {
        const double x0 = f.x + a * dx, z0 = f.z + b * dz;
        const TCurrentComponents J = Sample(field, c, x0 + dx / 2, z0 + dz / 2, k);
        // The components are written before F is applied, so these numbers do not follow the
        // displayed unit. The paint test keeps the range pass from writing each part a second
        // time.
        if (paint && exportTo != nullptr) {
          *exportTo << RealText23(x0) << ' ' << RealText23(y) << ' ' << RealText23(z0) << ' '
                    << RealText23(J.Jx.Re) << ' ' << RealText23(J.Jx.Im) << ' ' << RealText23(J.Jy.Re) << ' '
                    << RealText23(J.Jy.Im) << ' ' << RealText23(J.Jz.Re) << ' ' << RealText23(J.Jz.Im)
                    << "\r\n";
        }
        const double v = PartValue(J, x0 + dx / 2, y, z0 + dz / 2, level) * F;
        if (!paint) {
          Pmax = std::max(Pmax, v);
          Pmin = std::min(Pmin, v);
          continue;
        }
        // Edges are rounded, not widths, so neighbours meet and the error does not add up. In a
        // box of 1 on 300 pixels, parts of 1/128 have edges at 0, 2, 5 and 7.
        canvas.FillRect(Pixel(x0 * W / d.BoxDimX), Pixel(z0 * H / d.BoxDimZ),
                        Pixel((x0 + dx) * W / d.BoxDimX), Pixel((z0 + dz) * H / d.BoxDimZ),
                        FieldColor(v, Pmin, Pmax));
      }
  }
}

void TFmContourPlot::FillPlot(int W, int H, std::uint32_t background, TContourCanvas& canvas,
                              std::ostream* exportTo) {
  // The passes let messages through, and a handler may then give the window another run or
  // other choices: this drawing keeps the run, frequency, port and vector it started with.
  const TSolvedRun run = Run;
  // Factor and unit are taken before an overlay moves CCLayerIndex, so all its levels share those
  // of the layer selected at the start.
  const double F = DisplayFactor(run);
  Unit = DisplayUnit(run);
  canvas.Clear(background);
  // The range starts inverted so that samples pull both ends in. A field of zeros ends as 0 to
  // 1e-20, which still has a width.
  Pmax = 1e-20;
  Pmin = 1e20;
  // The vector drawn: the loads' superposition (formed on every drawing, whatever the
  // termination shows) or the port's own.
  const int fi = SelectedFrequency();
  std::vector<Complesso> loaded;
  SuperposeLoads(run, SelectedPort(), fi, loaded);
  const std::vector<Complesso>* c =
      GTermination == TTermination::Loads ? &loaded : run.PortVector(SelectedPort(), fi);

  std::vector<std::pair<int, int>> passes; // level, slice
  if (CbAllLayers) {
    // The first item is painted last and so lies on top. All passes are collected before the first
    // PaintLevel call, so the layer index is already settled when handlers run there.
    for (int i = static_cast<int>(CCLayerItems.size()) - 1; i >= 0; --i) {
      CCLayerIndex = i;
      passes.push_back({SelectedLevel(), 0});
    }
    CCLayerIndex = CCLayerItems.empty() ? -1 : 0;
    CNyLayerIndex = 0;
  } else {
    passes.push_back({SelectedLevel(), SelectedSlice()});
  }
  // The range is not reset between levels: without a fixed range, each level is coloured by the
  // range gathered up to and including it.
  for (const auto& [level, slice] : passes) {
    const TLevelField field(run, level, slice);
    if (CBSetRange) {
      Pmax = EvaluateExpression(Eymax);
      Pmin = EvaluateExpression(EyMin);
    } else {
      PaintLevel(run, field, fi, W, H, false, canvas, c, F, nullptr);
    }
    PaintLevel(run, field, fi, W, H, true, canvas, c, F, exportTo);
  }
  // Only now may the vector move, because c can point to it throughout the passes.
  loaded_ = std::move(loaded);
  // Only a computed range is written back; the texts of a fixed range are input and stay as typed.
  if (!CBSetRange) {
    Eymax = RangeText(Pmax);
    EyMin = RangeText(Pmin);
  }
  LabMax = RangeText(Pmax);
  Labmin = RangeText(Pmin);
  Notify();
}

void TFmContourPlot::EVoltageExit() {
  // If the expression throws, ExVoltage keeps its value and no notice goes out.
  ExVoltage = EvaluateExpression(EVoltage);
  Notify();
}

std::string TFmContourPlot::ReadOut(int X, int Y, int W, int H) const {
  const int fi = SelectedFrequency();
  if (!CbShowValues || W <= 0 || H <= 0 || fi < 0 || !Run.HasResults()) return {};
  const TSolvedRunData& d = *Run;
  // Reverses the scaling of the painting: pixel 150 of 300 in a box 0.02 m wide is x = 0.01 m.
  const double x = X * d.BoxDimX / W, z = Y * d.BoxDimZ / H;
  const std::vector<Complesso>* c =
      GTermination == TTermination::Loads ? &loaded_ : Run.PortVector(SelectedPort(), fi);
  const TLevelField field(Run, SelectedLevel(), SelectedSlice());
  const double v =
      DisplayedScalar(Sample(field, c, x, z, FieldWavenumber(Run, fi)), CJcomp, RadioAnimate, Fase, 1);
  // Current density times resistivity is the electric field, hence the other text and unit for the
  // first layer item when the sense layer is on.
  if (d.SenseLayerOn && CCLayerIndex == 0)
    return "E-Field magnitude: " + LegendNumber(v * d.SenseLayerResistivity) + " V/m ";
  return "Current magnitude: " + LegendNumber(v) + " A/mq ";
}

std::string TFmContourPlot::ExportText(int W, int H) {
  RefuseOutOfDateResults();
  // The export pass paints on a picture of its own; no other window's picture is touched.
  struct NoCanvas : TContourCanvas {
    void Clear(std::uint32_t) override {}
    void FillRect(int, int, int, int, std::uint32_t) override {}
  } none;
  std::ostringstream out;
  out << ContourExportHeader1 << "\r\n" << ContourExportHeader2 << "\r\n";
  // The flag has to drop on both ways out, so an exception from the drawing is caught, the flag
  // cleared and the exception passed on.
  ExportingCurrents = true;
  try {
    FillPlot(W, H, 0, none, &out);
  } catch (...) {
    ExportingCurrents = false;
    throw;
  }
  ExportingCurrents = false;
  return out.str();
}

} // namespace quelmar
