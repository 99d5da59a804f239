/*
 * Evaluates three typed formulas for a magnetic field and shows either the force density it exerts
 * on the computed currents or the field itself on a chosen plane. Both drawing methods first call
 * UpdateVarAndExpressions, which loads constants, position variables and formulas into three
 * parsers. The parsers are shared state: a caller sets the position variables and then reads the
 * values, so a point's coordinates must be set before it is evaluated. ReadOut uses the formulas
 * as they were last loaded there. The formula texts can be written out and read back by line
 * position.
 */
#include "fieldviews/pressure_plot.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "numerics/physical_constants.h"
#include "platform/events.h"
#include "platform/number_text.h"
#include "solver_settings/expression.h"

namespace quelmar {

namespace {

Complesso Times(Complesso a, double r) {
  return {a.Re * r, a.Im * r};
}

Complesso Minus(Complesso a, Complesso b) {
  return {a.Re - b.Re, a.Im - b.Im};
}

} // namespace

// Splits at the first colon: "k:=2.5" gives the name "k" and the value 2.5. Without ":=" it
// throws, leaving the name empty and the value 0.
void SplitAssignment(const std::string& line, std::string& name, double& value) {
  name.clear();
  value = 0;
  if (line.find(":=") == std::string::npos)
    throw std::runtime_error("Missing \":=\" in assignment in" + line);
  const std::size_t colon = line.find(':');
  name = line.substr(0, colon);
  value = StrToFloat(line.substr(colon + 2));
}

std::uint32_t AssignedFieldColor(double v, double vmax) {
  return GaussianChannels(v, vmax);
}

TFmEMPressurePlot::TFmEMPressurePlot() {
  CJcomp = TFieldComponent::Total;
}

// The labels change with the mode, but CJcomp is the one selection behind both lists.
std::array<const char*, 4> TFmEMPressurePlot::ComponentItems() const {
  if (CbDisplayMagnetostatic) return {"Hx", "Hy", "Hz", "Overall Magnitude"};
  return {"Fx", "Fy", "Fz", "Total Force Density"};
}

// A line that SplitAssignment refuses throws before any formula is replaced, though constants from
// earlier lines are already set.
void TFmEMPressurePlot::UpdateVarAndExpressions() {
  // Constants accumulate: a line removed from the list keeps its constant until the window goes.
  for (const std::string& line : AddVariables) {
    std::string name;
    double value = 0;
    SplitAssignment(line, name, value);
    // Each constant goes to all three parsers, so any of the formulas may use it.
    for (TParser* p : {&ParserHx, &ParserHy, &ParserHz})
      p->SetVar(name, value);
  }
  // The position variables exist before the expressions name them.
  for (TParser* p : {&ParserHx, &ParserHy, &ParserHz})
    for (const char* v : {"X", "Y", "z"})
      if (!p->VariableExists(v)) p->SetVar(v, 0);
  ParserHx.SetExpression(EdHx);
  ParserHy.SetExpression(EdHy);
  ParserHz.SetExpression(EdHz);
}

// Y is the same over a whole slice, so it is set once here and not at each point. Force sets only
// X and z and relies on it.
void TFmEMPressurePlot::LevelStarts(int, double y) {
  for (TParser* p : {&ParserHx, &ParserHy, &ParserHz})
    p->SetVar("Y", y);
}

TCurrentComponents TFmEMPressurePlot::Force(const TCurrentComponents& J, double x, double, double z,
                                            int level) const {
  for (TParser* p : {&ParserHx, &ParserHy, &ParserHz}) {
    p->SetVar("X", x);
    p->SetVar("z", z);
  }
  // The formulas give real numbers, so the field only scales the complex current, and any phase in
  // the force comes from J.
  const double Hx = ParserHx.GetValue(), Hy = ParserHy.GetValue(), Hz = ParserHz.GetValue(); // [A/m]
  // Levels count in the opposite direction to the entries of MuLayer: with NSubs = 6, level 1
  // reads entry 4 and level 2 entry 3. An index outside the list gives a relative permeability of
  // 1.
  const int d = Run->NSubs - level - 1;
  const double mur =
      d >= 0 && d < static_cast<int>(Run->MuLayer.size()) ? Run->MuLayer[static_cast<std::size_t>(d)] : 1;
  const double k = Mu0 * mur; // B = mu0 mur H
  // F = J x B.
  return {Minus(Times(J.Jy, k * Hz), Times(J.Jz, k * Hy)), Minus(Times(J.Jz, k * Hx), Times(J.Jx, k * Hz)),
          Minus(Times(J.Jx, k * Hy), Times(J.Jy, k * Hx))};
}

double TFmEMPressurePlot::PartValue(const TCurrentComponents& J, double x, double y, double z,
                                    int level) const {
  // Force ignores the y passed here; the parsers must already hold the slice's height as Y.
  return DisplayedScalar(Force(J, x, y, z, level), CJcomp, RadioAnimate, Fase, 1);
}

void TFmEMPressurePlot::DrawForceMap(int W, int H, std::uint32_t background, TContourCanvas& canvas) {
  Caption = "Magnetic Force";
  // Runs before the plot is filled, so a refused assignment stops the drawing before FillPlot
  // starts.
  UpdateVarAndExpressions();
  FillPlot(W, H, background, canvas);
}

std::string TFmEMPressurePlot::ReadOut(int X, int Y, int W, int H) const {
  const int fi = SelectedFrequency();
  // Besides the cases with nothing to show, this keeps the divisions by W and H below from
  // dividing by zero.
  if (!CbShowValues || W <= 0 || H <= 0 || fi < 0 || !Run.HasResults()) return {};
  const TSolvedRunData& d = *Run;
  // Pixels become box coordinates: X = 50 of W = 200 in a box 0.04 wide gives x = 0.01.
  const double x = X * d.BoxDimX / W, z = Y * d.BoxDimZ / H;
  const std::vector<Complesso>* c =
      GTermination == TTermination::Loads ? &loaded_ : Run.PortVector(SelectedPort(), fi);
  const TLevelField field(Run, SelectedLevel(), SelectedSlice());
  const double y = Run.SliceHeight(SelectedLevel(), SelectedSlice());
  // The parsers may still hold the Y of another slice or of the field display, so it is set anew.
  for (TParser* p : {&ParserHx, &ParserHy, &ParserHz})
    p->SetVar("Y", y);
  const double v = PartValue(Sample(field, c, x, z, FieldWavenumber(Run, fi)), x, y, z, SelectedLevel());
  return "Force density magnitude: " + LegendNumber(v) + " N/mc ";
}

std::vector<TLegendBand> TFmEMPressurePlot::DisplayMagnetostaticField(int W, int H, std::uint32_t background,
                                                                      TContourCanvas& canvas,
                                                                      double lengthUnit) {
  Caption = "Assigned Magnetic field";
  canvas.Clear(background);
  UpdateVarAndExpressions();
  const double p = EvaluateExpression(EPosPlane) * lengthUnit; // [m]
  const TSolvedRun run = Run;
  // The stack's height: layers 2 .. NSubs - 1.
  double height = 0;
  // With NSubs = 5 this adds entries 2, 3 and 4; the second bound stops at the end of a shorter
  // list.
  for (int i = 2; i <= run->NSubs - 1 && i < static_cast<int>(run->HLayer.size()); ++i)
    height += run->HLayer[static_cast<std::size_t>(i)];
  // The horizontal and vertical extents of the plane shown: x by height unless changed below, x by
  // z for XZ, and z by height for ZY. The typed position p fills the remaining coordinate.
  double spanU = run->BoxDimX, spanV = height;
  if (RadioPlane == TPlane::XZ) spanV = run->BoxDimZ;
  if (RadioPlane == TPlane::ZY) spanU = run->BoxDimZ;
  constexpr int N = 100;
  auto value = [&](double u, double v) {
    double x = u, y = v, z = p;
    if (RadioPlane == TPlane::XZ) x = u, y = p, z = v;
    if (RadioPlane == TPlane::ZY) x = p, y = v, z = u;
    for (TParser* q : {&ParserHx, &ParserHy, &ParserHz}) {
      q->SetVar("X", x);
      q->SetVar("Y", y);
      q->SetVar("z", z);
    }
    const double hx = ParserHx.GetValue(), hy = ParserHy.GetValue(), hz = ParserHz.GetValue();
    // A single component keeps its sign; the total is a magnitude and so never negative.
    switch (CJcomp) {
    case TFieldComponent::Jx:
      return hx;
    case TFieldComponent::Jy:
      return hy;
    case TFieldComponent::Jz:
      return hz;
    case TFieldComponent::Total:
      break;
    }
    return std::sqrt(hx * hx + hy * hy + hz * hz);
  };
  // Starting just above zero leaves a positive maximum for the colours even when the field is zero
  // everywhere.
  double vmax = 1e-20, vmin = 1e20;
  // The colours depend on the maximum over the whole plane, so the first pass only finds the
  // extremes and the second evaluates again and paints.
  for (int pass = 0; pass < 2; ++pass) {
    ProcessMessages();
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) {
        const double u0 = i * spanU / N, v0 = j * spanV / N;
        // Sampled at the centre of the cell: with a span of 1, the first cell is evaluated at
        // 0.005.
        const double v = value(u0 + spanU / N / 2, v0 + spanV / N / 2);
        if (pass == 0) {
          vmax = std::max(vmax, v);
          vmin = std::min(vmin, v);
          continue;
        }
        // A plane without extent would divide by zero below; its extremes are still found, so the
        // legend is filled.
        if (!(spanU > 0) || !(spanV > 0)) continue;
        // Both edges are rounded from the cell's own bounds, so the grid fills the canvas even
        // when W is no multiple of 100: at W = 250 cells are 2 or 3 pixels wide.
        canvas.FillRect(static_cast<int>(Round(u0 * W / spanU)), static_cast<int>(Round(v0 * H / spanV)),
                        static_cast<int>(Round((u0 + spanU / N) * W / spanU)),
                        static_cast<int>(Round((v0 + spanV / N) * H / spanV)), AssignedFieldColor(v, vmax));
      }
  }
  std::vector<TLegendBand> bands;
  for (int j = 0; j < LegendBandCount; ++j) {
    // The first band shows the maximum and the last the minimum, in equal steps.
    const double v = vmax - (vmax - vmin) * j / (LegendBandCount - 1);
    bands.push_back({v, AssignedFieldColor(v, vmax)});
  }
  Pmax = vmax;
  Pmin = vmin;
  Unit = " A/m";
  // Comes after the extremes and the unit are stored, so a listener reads the new values.
  Notify();
  return bands;
}

// The order is the format: three formulas, one to a line, then the constants. LoadFormulaText
// relies on it.
std::string TFmEMPressurePlot::FormulaText() const {
  std::string text = EdHx + "\r\n" + EdHy + "\r\n" + EdHz + "\r\n";
  for (const std::string& line : AddVariables)
    text += line + "\r\n";
  return text;
}

void TFmEMPressurePlot::LoadFormulaText(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Lines are split at the line feed, so removing the carriage return lets both kinds of line
    // ending load alike.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // A text of fewer than three lines leaves the missing formulas empty, and the step to begin() +
  // 3 below stays within the list. Of five lines, the last two become constants.
  lines.resize(std::max<std::size_t>(lines.size(), 3));
  EdHx = lines[0];
  EdHy = lines[1];
  EdHz = lines[2];
  AddVariables.assign(lines.begin() + 3, lines.end());
  Notify();
}

} // namespace quelmar
