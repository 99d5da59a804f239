// Contour Plot
// The colour map of one level slice seen from above: every cell of the level cut into parts of
// at least 1/128 of the box, each painted in the colour of the field at its centre, with a
// range pass before the painting pass (unless the range is fixed), an overlay of all levels, a
// 100-band legend, the value read-out and the text export of the samples. Pixels: x to the
// right, the box's z downwards; colours as red + 256 green + 65536 blue.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fieldviews/field_window.h"

namespace quelmar {

// Where the contour picture is painted.
class TContourCanvas {
public:
  virtual ~TContourCanvas() = default;
  virtual void Clear(std::uint32_t color) = 0;
  // The rectangle from (x0, y0) to (x1, y1), both corners in pixels, filled and outlined.
  virtual void FillRect(int x0, int y0, int x1, int y1, std::uint32_t color) = 0;
};

// One legend band: its value and colour, top (Pmax) to bottom (Pmin).
struct TLegendBand {
  double Value;
  std::uint32_t Color;
};
inline constexpr int LegendBandCount = 100;
std::vector<TLegendBand> LegendBands(double pmax, double pmin);
// A legend or read-out number: 4 significant digits, at least 5 exponent digits.
std::string LegendNumber(double v);

inline constexpr const char* ContourExportHeader1 = "; data file for current densities  Orlix 12.1.4";
inline constexpr const char* ContourExportHeader2 =
    "; Format x y z [m] Re(Jx) Im(Jx) [A/mq] Re(Jy) Im(Jy) Re(Jz) Im(Jz)";

class TFmContourPlot : public TFieldWindowModel {
public:
  ~TFmContourPlot() override = default;
  double ExVoltage = 1; // [V] stimulus magnitude
  std::string EVoltage = "1";
  double Pmax = 1e-20, Pmin = 1e20; // range of the last drawing
  bool CbAllLayers = false;
  bool cbShowLegend = false;
  bool CbShowValues = true;
  bool ExportingCurrents = false;
  std::string Unit = " A/m^2"; // of the last drawing

  // Paints the selected level (or every level, last to first) on a W x H picture cleared in
  // `background`. With `exportTo` every painted part also writes one line there. Throws only
  // what the run's expressions throw.
  void FillPlot(int W, int H, std::uint32_t background, TContourCanvas& canvas,
                std::ostream* exportTo = nullptr);
  // Stimulus voltage left: its value through the expression parser.
  void EVoltageExit();
  // The status text for the pixel (X, Y) of a W x H picture, empty when there is nothing to show.
  virtual std::string ReadOut(int X, int Y, int W, int H) const;
  // The two header lines and every painted part's line, CR LF, for the current choices.
  std::string ExportText(int W, int H);

protected:
  // What a part shows, from the components at its centre (x, y, z) on level L; the contour
  // plot's displayed scalar. The components asked of the evaluation, the factor applied to the
  // shown value, its unit, and the text of a range value.
  virtual double PartValue(const TCurrentComponents& J, double x, double y, double z, int level) const;
  virtual TFieldComponent ComponentsEvaluated() const { return CJcomp; }
  virtual double DisplayFactor(const TSolvedRun& run) const { return FieldFactor(run, CCLayerIndex); }
  virtual std::string DisplayUnit(const TSolvedRun& run) const { return FieldUnit(run, CCLayerIndex); }
  virtual std::string RangeText(double v) const;
  // Before a level's passes (the body-force plot sets the slice height in its parsers).
  virtual void LevelStarts(int /*level*/, double /*y*/) {}

  TCurrentComponents Sample(const TLevelField& field, const std::vector<Complesso>* c, double x, double z,
                            double k) const;

  std::vector<Complesso> loaded_; // the loads' superposition of the last drawing

private:
  void PaintLevel(const TSolvedRun& run, const TLevelField& field, int fi, int W, int H, bool paint,
                  TContourCanvas& canvas, const std::vector<Complesso>* c, double F, std::ostream* exportTo);
};

} // namespace quelmar
