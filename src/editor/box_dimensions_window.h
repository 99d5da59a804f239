// Box Dimensions (DLGBoxDim): the dialog of the enclosure size and of a shape's dimension and
// position, with the display-unit choice that sets LengthUnit (metres per display unit) for the
// whole program. Lengths are shown as F(v) = general format, 8 significant digits; behind each
// text it wrote the dialog keeps the exact length, so a length keeps its value through other
// units and OK without an edit changes nothing. Typed texts are expressions of the shared parser
// in the display unit. Field checks report through the platform's message boxes and leave the
// typed text as it is.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/edit_field.h"

namespace quelmar {

// Modal results of the editor's dialogs beyond OK (1) and Cancel (2).
inline constexpr int mrApply = 10;
inline constexpr int mrRoundDim = 11;

struct TLengthUnit {
  const char* Name;
  double Metres; // [m] per unit
};
// Index 0..3 of the metric (m, cm, mm, um) or imperial (mil, inch, foot, mile) list.
const TLengthUnit& LengthUnitEntry(bool metric, int index);
// The unit list's items for a system.
std::vector<std::string> LengthUnitNames(bool metric);
// F(v): a length as the dialogs show it.
std::string LengthText(double v);

// Who asked for a unit change: the dialog itself, or the unit list of another window whose
// choice was copied in first (the DXF import and export windows follow the dialog's list).
enum class TUnitSender { None, Dialog, DxfImport, DxfExport };

class TDLGBoxDim {
public:
  std::string Caption = "Box Dimensions";
  int HelpContext = 300;
  TEditField Ea{"0"}, Eb{"0"}, Eposx{"0"}, Eposy{"0"}, Disx{"0"}, Disz{"0"};
  std::vector<std::string> ComboBox1Items = LengthUnitNames(true);
  int ComboBox1ItemIndex = 3; // -1 = no selection
  bool CbMetric = true;
  bool GroupBox1Enabled = true;
  bool GroupPositionVisible = false;
  bool LabRightxVisible = false;
  bool LabrightyVisible = false;
  bool Panel1Visible = false; // the shape command's right-hand panel
  // The shape command's layer list ("1" the top level) and the controls it locks for the
  // conductor of the sense layer.
  std::vector<std::string> ComboWhereItems;
  int ComboWhereItemIndex = 0;
  bool GroupPositionEnabled = true, BDisplaceEnabled = true, ComboWhereEnabled = true,
       BResistivityEnabled = true;
  std::string LabRightx = "Right x:";
  std::string Labrighty = "Bottom z:";
  int ModalResult = 0;

  // The selected unit's name, which other windows print beside lengths.
  std::string UnitName() const;

  // Writes a length into Ea, Eb, Eposx or Eposy as F(metres / LengthUnit) and keeps the exact
  // length behind the text.
  void ShowLength(TEditField& field, double metres);
  // The length a field stands for, in metres: the exact length behind a text the dialog wrote
  // while the text and the unit are unchanged, else the text's value times LengthUnit. Throws
  // when the text does not evaluate.
  double Metres(const TEditField& field) const;

  // Re-expresses the six lengths on show (box, position and the mesh options' cell sizes) in
  // the unit now chosen. A text that does not evaluate throws before anything changes.
  void ComboBox1Change(TUnitSender sender = TUnitSender::Dialog);
  // Refills the list for the system now ticked, on its smallest unit.
  void CbMetricClick();
  void SetMetric(bool metric) {
    CbMetric = metric;
    CbMetricClick();
  }

  // Checks on leaving a field; false when a message was shown.
  bool EaExit();
  bool EbExit();
  bool EposxExit();
  bool EposyExit();
  void BDisplaceClick();
  // The editor's mesh-options and material commands on the selected shapes, the dialog still open.
  void BMeshClick();
  void BResistivityClick();

  void OKBtnClick() { ModalResult = mrOk; }
  void CancelBtnClick() { ModalResult = mrCancel; }
  void ApplyButtonClick() { ModalResult = mrApply; }
  void BRoundClick() { ModalResult = mrRoundDim; }

private:
  // A length text the dialog wrote, with the unit and the value behind it: while the text stays
  // as written, the next change re-expresses that value and not the rounded text, so 3.3 mm is
  // 3.3 mm again after a visit to mil.
  struct TShownLength {
    std::string Text;
    double Unit = 0;   // [m] per display unit when written
    double Metres = 0; // [m]
  };
  // The length behind a text, when the dialog wrote it in the unit now in force.
  const TShownLength* Behind(const std::string& text, std::size_t slot) const;
  std::size_t Slot(const TEditField& field) const;
  std::array<TShownLength, 6> shown_; // Ea, Eb, Eposx, Eposy, the mesh options' Ex and Ez
};

extern TDLGBoxDim DLGBoxDim;

inline constexpr const char* InvalidValueText = "Invalid value";
inline constexpr const char* WrongFormatBoxText = "Wrong format";

} // namespace quelmar
