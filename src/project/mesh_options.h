// The mesh options of the layout's shapes: the model of the "Mesh Options" window (FmMeshOption,
// its controls under their names), filling it from a shape, the checks of its fields, and the
// application of its values to the selected shapes or to all of them. Cell sizes are shown in the
// display length unit and stored in metres; edge-mesh distances are ratios. Every field is
// checked before any shape changes, so an application is all or nothing.
#pragma once

#include <string>
#include <vector>

#include "layout/shape.h"

namespace quelmar {

// The two edge-mesh boxes' last states; new shapes and the application take them.
struct TDrawBorderDefaults {
  bool DrawBorderXDefault = true;
  bool DrawBorderZDefault = true;
};
extern TDrawBorderDefaults DrawBorderDefaults;
inline bool& DrawBorderXDefault = DrawBorderDefaults.DrawBorderXDefault;
inline bool& DrawBorderZDefault = DrawBorderDefaults.DrawBorderZDefault;

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// The values the window's fields stand for, once every field has been checked.
struct TMeshOptionValues {
  double FracLambdax = 0, FracLambdaz = 0; // [m]
  double BorderRatiox = 0, BorderRatioz = 0;
  int numCellx = 0, numCellz = 0;
  bool UniformMesh = false, noShadowMesh = false;
};

class TFmMeshOption {
public:
  std::string Ex = "1e-3", Ez = "1e-3"; // cell sizes in the display unit (expressions)
  std::string Erx = "16", Erz = "16";   // edge-mesh distances [unitless]
  std::string Ecellx = "16", ECellz = "16";
  std::string Lbx, Lbz;
  TCheckBoxState CBUniformMesh = TCheckBoxState::cbChecked;
  bool CkDrawBx = true, CkDrawBz = true, cbNoShadow = false;
  bool GCellsEnabled = true, GCellsVisible = true, CellSizesEnabled = false;
  int ModalResult = 0;

  void CBUniformMeshClick();
  void SetCkDrawBx(bool checked); // and its click handler
  void SetCkDrawBz(bool checked);
  // Leaving a size or edge-distance field: a text that does not evaluate gives "Wrong format"
  // and the field's reset text ("1000" for sizes, "30" for distances). Returns whether it held.
  bool ExExit();
  bool EzExit();
  bool ErxExit();
  bool ErzExit();
  // OK and "Apply to all objects": every field is checked first; a bad one gives "Wrong format"
  // and the window stays open (false). Then the mesher's no-mesh warnings that the ticked
  // edge-mesh boxes answer leave the message log.
  bool Button1Click();
  bool BapplyToAllClick();
  void Button2Click() { ModalResult = 2; }
};

extern TFmMeshOption FmMeshOption;

inline constexpr int mrApplyToAll = 12;
inline constexpr const char* WrongFormatText = "Wrong format";

// Every field evaluated; false with nothing in `out` when one does not read.
bool ReadMeshOptionValues(const TFmMeshOption& dlg, TMeshOptionValues& out);
// Fills the window from a shape; unitName is the display unit ("mm").
void FillMeshOptionDialog(TFmMeshOption& dlg, const TMyShape& shape, const std::string& unitName);
// Copies checked values into one shape; when that changes the shape, the project is modified and
// the stored results dropped. Returns whether it changed.
bool ApplyMeshOptions(TMyShape& shape, const TMeshOptionValues& values);

// The editor's command around the window.
class TMeshOptionsHost {
public:
  virtual ~TMeshOptionsHost() = default;
  virtual TMyShape* SelectedShape() = 0; // last selected shape, or null
  virtual std::vector<TMyShape*> GroupSelection() = 0;
  virtual std::string UnitName() { return "mm"; }
  virtual int ShowModal(TFmMeshOption& dlg) = 0; // the window's modal result
  virtual void ShowRefImage(bool) {}
  virtual void DisableResultCommands() {} // and hides the feeding-line window
  virtual void PushListeOggetti() {}
  virtual void MeshStructure() {}
};
void MeshOptions1Click(TMeshOptionsHost& host);

} // namespace quelmar
