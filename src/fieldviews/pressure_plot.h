// Mag Body Force
// The magnetic body-force density F = J x mu0 mur H (N/m^3, " N/mc") that a static field H(x, y,
// z) typed by the user exerts on the solution's currents, painted like the contour plot; and the
// assigned field by itself over a plane of the box. H comes from three parsers of the window's
// own (variables X, Y and "z" in metres, plus the user's constants); formula files hold the
// three expressions and the constants' lines. Errors are exceptions with the user's message.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "fieldviews/contour_plot.h"
#include "platform/exprparser.h"

namespace quelmar {

// "name:=value" -> name (the text before the first colon) and the number after ":=".
void SplitAssignment(const std::string& line, std::string& name, double& value);

enum class TPlane { XY = 0, XZ = 1, ZY = 2 };

class TFmEMPressurePlot : public TFmContourPlot {
public:
  TFmEMPressurePlot();

  std::string EdHx = "0", EdHy = "Ho", EdHz = "0";
  std::vector<std::string> AddVariables{"Ho:=1"};
  bool CbDisplayMagnetostatic = false;
  TPlane RadioPlane = TPlane::XY;
  std::string EPosPlane = "0"; // [display length units]
  std::string Caption = "Mag Body Force";

  // The constants into the three parsers, then the three expressions parsed.
  void UpdateVarAndExpressions();
  // The force map (the constants and expressions first).
  void DrawForceMap(int W, int H, std::uint32_t background, TContourCanvas& canvas);
  // The assigned field over the chosen plane on a 100 x 100 grid; lengthUnit in metres per
  // displayed unit. Returns the legend's bands (value and colour).
  std::vector<TLegendBand> DisplayMagnetostaticField(int W, int H, std::uint32_t background,
                                                     TContourCanvas& canvas, double lengthUnit);
  // The component entries for the force map or the assigned field.
  std::array<const char*, 4> ComponentItems() const;

  // Formula files: the three expressions, then the constants' lines, CR LF.
  std::string FormulaText() const;
  void LoadFormulaText(const std::string& text);

  std::string ReadOut(int X, int Y, int W, int H) const override;

protected:
  double PartValue(const TCurrentComponents& J, double x, double y, double z, int level) const override;
  TFieldComponent ComponentsEvaluated() const override { return TFieldComponent::Total; }
  double DisplayFactor(const TSolvedRun&) const override { return 1; }
  std::string DisplayUnit(const TSolvedRun&) const override { return " N/mc"; }
  void LevelStarts(int level, double y) override;

private:
  TCurrentComponents Force(const TCurrentComponents& J, double x, double y, double z, int level) const;
  mutable TParser ParserHx, ParserHy, ParserHz;
};

// The assigned field's colour: Gaussian channels against the maximum, not offset by the minimum.
std::uint32_t AssignedFieldColor(double v, double vmax);

} // namespace quelmar
