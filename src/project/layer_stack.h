// Editing the dielectric stack: the layer dialog (OKRightDlg, "Substrate Parameters") and the
// delete dialog (FmDeleteDialog, "Delete Layer") as models, the values a layer takes from the
// dialog, and the moves that keep the solver's per-layer arrays, the layer names, the shapes'
// layers and the editor's tabs in step when a layer is added, inserted or deleted. Layers are
// numbered 1..NSubs from the bottom; layer L has display number NSubs - L - 1 (the editor's tab
// "Layer k"). Every field of the dialog is read and checked before the stack changes, so a
// command either applies completely or not at all. Thicknesses are entered in the display
// length unit and stored in metres.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quelmar {

inline constexpr int MinLayers = 5;

// The values of one layer as the dialog gives them.
struct TLayerValues {
  double Eps = 1, Mu = 1, Sigma = 0, Tand = 0; // real parts; [S/m] for Sigma
  double H = 0;                                // [m]
  int Ny = 1;
  double NfFactor = 1;
  std::string EpsExpr, MuExpr, SigmaExpr, TandExpr, HExpr;
  std::string Name;
};

class TOKRightDlg {
public:
  static constexpr int HelpContext = 350;
  std::string Caption = "Substrate Parameters";
  std::string Eer1 = "1", ESigma = "0", Etand = "0", Emu = "1", Eh = "1", ELayerName, ENy = "1";
  std::string ENonUniform = "1e-4";
  std::string Label3 = "Layer thickness";
  bool CbNonUniform = false;
  bool SubsectionsVisible = true; // ENy, Label4, CbNonUniform
  bool MaterialGreyed = false;    // LabDiel, LabConduct, LabTand, LabMu
  bool MemoReminderVisible = false;
  bool GWhereVisible = false;
  int RBeforeAfter = 1; // 0 "&Before Layer", 1 "&After Layer"
  std::vector<std::string> ComboWhere;
  int ComboWhereIndex = 0;
  int ModalResult = 0;

  bool ENonUniformVisible() const { return CbNonUniform; }
  bool LabNonUVisible() const { return CbNonUniform; }

  void ENyChange();
  void ENyExit();
  void SetCbNonUniform(bool checked);
  void ENonUniformExit();
  // Leaving a material field folds a constant expression into its value.
  void Eer1Exit() { FoldConstant(Eer1); }
  void ESigmaExit() { FoldConstant(ESigma); }
  void EtandExit() { FoldConstant(Etand); }
  void EmuExit() { FoldConstant(Emu); }
  void ComboWhereChange();
  // OK: every field is read first; a field that does not read is reported and the dialog stays
  // open (modal result unchanged).
  void OKBtnClick();
  void CancelBtnClick() { ModalResult = 2; }
  void BHelpClick();

  // Every field read into layer values, with the frequency variable at the start frequency.
  // A thickness keeps its text only when it names a variable: the project file takes a plain
  // number for metres, while the field is in the display unit. Throws the conversion's error on
  // the first field that does not read.
  TLayerValues ReadValues() const;
  // The reminder rule for a layer of display number k in 2.5D mode.
  void ShowReminder(bool oddDisplayNumber);

private:
  static void FoldConstant(std::string& text);
};

class TFmDeleteDialog {
public:
  std::vector<std::string> ComboWhere;
  int ComboWhereIndex = 0;
  std::string LabComment;
  int ModalResult = 0;
  void ComboWhereChange();
  void OKBtnClick() { ModalResult = 1; }
  void CancelBtnClick() { ModalResult = 2; }
};

extern TOKRightDlg OKRightDlg;
extern TFmDeleteDialog FmDeleteDialog;

// The moves of the stack. Each keeps arrays, names, shapes (and their ports) consistent and
// sets NSubs; the caller marks the project and tells the editor.
// A new layer 2 at the bottom; layers 2.. move up by one, shapes follow.
void AddLayerAtBottom(const TLayerValues& values);
// A new layer L (2..NSubs-1); layers L.. move up by one, shapes on them follow.
void InsertLayer(int layer, const TLayerValues& values);
// Removes layer L with its shapes and their ports; layers above move down by one.
void DeleteLayer(int layer);
// Writes the dialog's values into layer L.
void SetLayerValues(int layer, const TLayerValues& values);
// The insertion point of list index j: the new layer and its display number.
int InsertedLayer(int listIndex, bool after, int newLayerCount);

// Automatic slicing before 3D analysis: each path layer (odd display number up to
// NumConductorLevels) that holds a shape and touches another occupied layer gets three
// non-uniform sub-sections, unless it is 1e-7 m thin or less.
void SliceOccupiedLayers();

// Captions of the editor's layer tabs for the present stack.
std::vector<std::string> LayerTabCaptions();
// The display length unit's name ("mm").
std::string LengthUnitName();

} // namespace quelmar
