// FmImportDLG (caption "Import DXF Options"): the import options of DXF and GDSII files, the
// mapping of the file's layers to editor layers, the GDSII structures to take, the unit and the
// handling of existing shapes; it also maps DXF drawing coordinates to picture pixels.
// FmDialogExportDXF (caption "Export Options"): the editor layers to export, DXF outlines as lines
// or closed polylines, and the unit. Both keep the unit in step with the box dialog (DLGBoxDim),
// whose choice sets LengthUnit. Headless models: the Qt dialogs bind to them and the commands
// show them through ShowModal (without it: Cancel).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cadexchange/dxf_geometry.h"

namespace quelmar {

inline constexpr int ImportHelpContext = 2900;
inline constexpr int ExportHelpContext = 3000;
inline constexpr const char* IgnoreLayerText = "Ignore Layer";

class TFmImportDLG {
public:
  std::string Caption = "Import DXF Options";
  // The mapping of drawing coordinates to picture pixels: pixels per metre and the drawing
  // point that lands on pixel 0.
  double xscale = 0, yscale = 0, tx = 0, ty = 0;

  std::vector<std::string> LayerList; // "<file layer>=<editor layer>", 0 = ignored
  int LayerListItemIndex = -1;
  std::vector<std::string> ComboEMLayerItems; // "Layer 1" .. "Layer n", "Ignore Layer"
  int ComboEMLayerItemIndex = -1;
  bool LayerListEnabled = true, ComboEMLayerEnabled = true;
  std::vector<std::string> ListSkipped;
  bool GroupStructureVisible = false;
  std::vector<std::string> StructureList; // "<k>:<name>=yes" or "=no"
  int StructureListItemIndex = -1;
  std::vector<std::string> ComboStructureItems{"yes", "no"};
  int ComboStructureItemIndex = 0;
  std::vector<std::string> CBUnitsItems;
  int CBUnitsItemIndex = 3;
  bool CBUnitsVisible = true;
  bool CbMetric = true;
  bool CbAsImage = false, CbAsImageVisible = false;
  bool CBDiscardPrevious = true, CBDiscardPreviousVisible = true;
  bool CbSkipOverlap = false;
  bool CbAutoMap = false, CbAutoMapVisible = false;

  TFmImportDLG();
  std::function<int(TFmImportDLG&)> ShowModal;
  int ShowModalResult();

  // The value of a "name=value" entry (the text after its last "="), 0 when it is no number.
  static int EntryValue(const std::string& entry);
  // Before an import fills them: the skipped entities, the file's layers and the editor layers,
  // with no entry selected, so no choice of an earlier file is shown against the new one.
  void EmptyLists();
  void LayerListClick();
  void ComboEMLayerChange();
  void StructureListClick();
  void ComboStructureChange();
  void CbAutoMapClick();
  void CBUnitsChange();
  void CbMetricClick();
  void SetMetric(bool metric) {
    CbMetric = metric;
    CbMetricClick();
  }
  // x = Round((P.x - tx) LengthUnit xscale), y likewise; the matrix is not used.
  TPoint real_to_screen(const Point3D& P, const Matrix* OCS) const;
};

class TFmDialogExportDXF {
public:
  std::string Caption = "Export Options";
  std::vector<std::string> LayerList; // "Layer1" .. "Layer<n>", "Ground"
  std::vector<bool> LayerListChecked;
  std::vector<std::string> RadioLinesItems{"Lines", "Closed Polygons"};
  int RadioLinesItemIndex = 0;
  bool RadioLinesVisible = true, GroupUnitsVisible = true;
  std::vector<std::string> CBUnitsItems;
  int CBUnitsItemIndex = 3;
  bool CbMetric = true;

  TFmDialogExportDXF();
  std::function<int(TFmDialogExportDXF&)> ShowModal;
  int ShowModalResult();

  // What the editor's export command puts in before showing it: every editor layer and
  // "Ground", all checked, the box dialog's unit; the DXF-only parts shown for DXF.
  void Prepare(bool dxf);
  bool Checked(std::size_t entry) const { return entry < LayerListChecked.size() && LayerListChecked[entry]; }
  bool GroundChecked() const { return !LayerListChecked.empty() && LayerListChecked.back(); }
  void CBUnitsChange();
  void CbMetricClick();
  void SetMetric(bool metric) {
    CbMetric = metric;
    CbMetricClick();
  }
};

extern TFmImportDLG FmImportDLG;
extern TFmDialogExportDXF FmDialogExportDXF;

} // namespace quelmar
