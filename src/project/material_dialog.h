// Materials of the layout's shapes: the model of the "Material Specifications"
// window (ResistDlg1, its controls under their names), filling it from a shape, and applying it
// to the selected shapes or to every conductor and dielectric: resistivity (ohm m), scaling to a
// thickness, skin effect, dielectric bricks (epsr, tand) and active bricks (gm, tau, control
// plane in metres, control layer, channel direction), plus the calibration box size. Every field
// is evaluated before any shape changes (a text that does not read changes nothing), and any
// change of a material drops the stored results.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "layout/shape.h"

namespace quelmar {

// The resistivity [Ohm m] "is a dielectric" fills in where the field held zero.
inline constexpr const char* kDielectricResistivity = "1e12";

class TResistDlg1 {
public:
  std::string Caption, Label1;
  bool Label1Red = false; // an active brick whose resistivity reads exactly 0
  std::string EResistivity, Epermittivity, Edtand, EScaleFact, Egm, ETau, ECtrlPlane, Ea, Eb;
  std::string LabCtrlPlane = "Control Plane x=";
  std::string LabUnit, LabUnit2, LabUnit3; // the display length unit beside the lengths
  bool CbIsDielectric = false, CBScaleRes = false, CbSkin = false, cbControlledSource = false;
  bool cbControlledSourceVisible = true, GroupChannelVisible = false, GroupDielVisible = false;
  bool GrScaleResVisible = false, BAllEnabled = true, PanelCalibrationVisible = false;
  bool CbIsDielectricVisible = true, CBScaleResVisible = true, CbSkinVisible = true, GrColorVisible = true;
  bool GRCalibrationBoxVisible = false; // the user-defined calibration box size
  std::vector<std::string> ComboWhere;  // the control layers "1" .. NSubs - 3
  int ComboWhereIndex = 0;              // control layer - 1
  int RadioDirectionIndex = 0;          // 0 "- x", 1 "- z"
  TColor sampleColor = 0, SampleColorUn = 0;
  bool LocalModified = false;
  int ModalResult = 0;

  void OKBtnClick(); // modal result 1
  void BAllClick();  // modal result 12
  void CancelBtnClick() { ModalResult = 2; }
  void CbIsDielectricClick();
  void cbControlledSourceClick();
  void CBScaleResClick();
  // Leaving the thickness field: a value <= 0 gives "Invalid thickness value" and the previous
  // text back (the last one accepted, without an argument).
  void EScaleFactExit(const std::string& previousText);
  void EScaleFactExit() { EScaleFactExit(EScaleFactAccepted); }
  // Typing in the resistivity field: its label turns red for an active brick whose resistivity
  // reads exactly 0 (at the stop frequency), which OK would refuse.
  void EResistivityChange();
  void RadioDirectionClick();   // the control plane's label names its axis
  void RadioCalibrationClick(); // the box size fields only for a user-defined size
  // Calibration box "Apply": bounds of 1/20 and 3 times the enclosure per axis.
  void BapplyClick();

  std::string EScaleFactAccepted; // the thickness text shown at the opening or last accepted
};

extern TResistDlg1 ResistDlg1;

// A value field under the expression rule: evaluated with the frequency variable "f" at the
// start frequency (Hz); the text is kept beside the value when it uses "f" (or "F") or names a
// variable of the sheet or of the shared parser (a linked acoustic material's), else the number
// stands alone (KeepsValueExpression). Parser errors propagate. KeepsThicknessExpression is the
// rule of a layer's thickness.
struct TExpressionValue {
  double Value = 0;
  std::string Exp;
};
bool KeepsExpression(const std::string& text);
bool KeepsThicknessExpression(const std::string& text);
TExpressionValue ReadExpressionValue(const std::string& text);

// Fills the window from a shape (the material guise); `unitName` labels its lengths.
void FillMaterialDialog(TResistDlg1& dlg, const TMyShape& shape, const std::string& unitName = {});

// OK on the selection, or "All cond./diel." on every shape that is not an active brick. Returns
// false when a field does not evaluate (its message shown, nothing changed) or a blocking check
// fired (the applied values stay); the command then shows the window again.
bool ApplyMaterialOK(const TResistDlg1& dlg, const std::vector<TMyShape*>& selection);
bool ApplyMaterialToAll(const TResistDlg1& dlg, const std::vector<TMyShape*>& shapes);

class TMaterialHost {
public:
  virtual ~TMaterialHost() = default;
  virtual TMyShape* SelectedShape() = 0;
  virtual std::vector<TMyShape*> GroupSelection() = 0;
  virtual int ShowModal(TResistDlg1& dlg) = 0;
  virtual std::string UnitName() { return {}; } // of the display length unit
  virtual void PushListeOggetti() {}
  virtual void DrawShapes() {}
};
// The editor's command: shows the window until it is cancelled or applied without a block.
void Resistivity1Click(TMaterialHost& host);

} // namespace quelmar
