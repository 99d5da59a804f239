/*
 * Carries out the choices made in the import and export option dialogs. An import empties the
 * lists, fills them, shows the dialog and reads the choices back from the entry texts, which the
 * click handlers show or rewrite. A unit change in either dialog is passed on to the box dialog.
 */
#include "cadexchange/exchange_dialogs.h"

#include <cmath>

#include "editor/box_dimensions_window.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFmImportDLG FmImportDLG;
TFmDialogExportDXF FmDialogExportDXF;

namespace {

// The box dialog takes the unit chosen in another window's list, in that window's system.
void SyncBoxDialogUnit(bool metric, int index, TUnitSender sender) {
  DLGBoxDim.CbMetric = metric;
  DLGBoxDim.ComboBox1Items = LengthUnitNames(metric);
  DLGBoxDim.ComboBox1ItemIndex = index;
  DLGBoxDim.ComboBox1Change(sender);
}

} // namespace

TFmImportDLG::TFmImportDLG() : CBUnitsItems(LengthUnitNames(true)) {}

int TFmImportDLG::ShowModalResult() {
  return ShowModal ? ShowModal(*this) : mrCancel;
}

int TFmImportDLG::EntryValue(const std::string& entry) {
  // A layer name may itself hold "=", so the last one counts: "A=B=2" gives 2.
  const std::size_t eq = entry.rfind('=');
  std::int32_t v = 0;
  if (eq == std::string::npos || !TryStrToInt(entry.substr(eq + 1), v)) return 0;
  return v;
}

// StructureList is not emptied here; the GDSII import clears it before filling it.
void TFmImportDLG::EmptyLists() {
  ListSkipped.clear();
  LayerList.clear();
  LayerListItemIndex = -1;
  ComboEMLayerItems.clear();
  ComboEMLayerItemIndex = -1;
}

void TFmImportDLG::LayerListClick() {
  if (LayerListItemIndex < 0 || LayerListItemIndex >= static_cast<int>(LayerList.size())) return;
  const int v = EntryValue(LayerList[static_cast<std::size_t>(LayerListItemIndex)]);
  const int ignore = static_cast<int>(ComboEMLayerItems.size()) - 1;
  // The last item stands for ignoring: with four editor layers, value 4 selects index 3, while 0
  // or 5 selects index 4.
  ComboEMLayerItemIndex = v >= 1 && v - 1 < ignore ? v - 1 : ignore;
}

void TFmImportDLG::ComboEMLayerChange() {
  if (LayerListItemIndex < 0 || LayerListItemIndex >= static_cast<int>(LayerList.size())) return;
  std::string& entry = LayerList[static_cast<std::size_t>(LayerListItemIndex)];
  const int i = ComboEMLayerItemIndex;
  // With NSubs = 7, index 3 stores 4; index 4, the ignore item, and -1, no selection, store 0.
  const int value = i >= 0 && i + 1 < NSubs - 2 ? i + 1 : 0;
  entry = entry.substr(0, entry.rfind('=')) + "=" + std::to_string(value);
}

void TFmImportDLG::StructureListClick() {
  if (StructureListItemIndex < 0 || StructureListItemIndex >= static_cast<int>(StructureList.size())) return;
  const std::string& entry = StructureList[static_cast<std::size_t>(StructureListItemIndex)];
  const std::size_t eq = entry.find('=');
  ComboStructureItemIndex = eq != std::string::npos && eq + 1 < entry.size() && entry[eq + 1] == 'y' ? 0 : 1;
}

void TFmImportDLG::ComboStructureChange() {
  if (StructureListItemIndex < 0 || StructureListItemIndex >= static_cast<int>(StructureList.size())) return;
  std::string& entry = StructureList[static_cast<std::size_t>(StructureListItemIndex)];
  entry = entry.substr(0, entry.find('=')) + (ComboStructureItemIndex == 0 ? "=yes" : "=no");
}

void TFmImportDLG::CbAutoMapClick() {
  // Automatic mapping numbers the layers by sorted position, so the editor layer picked here no
  // longer matters, though an entry already at 0 still leaves its layer out.
  LayerListEnabled = ComboEMLayerEnabled = !CbAutoMap;
}

void TFmImportDLG::CBUnitsChange() {
  SyncBoxDialogUnit(CbMetric, CBUnitsItemIndex, TUnitSender::DxfImport);
}

void TFmImportDLG::CbMetricClick() {
  CBUnitsItems = LengthUnitNames(CbMetric);
  // The old index could name another unit in the replaced list, so a fixed one is set before the
  // change is passed on.
  CBUnitsItemIndex = CbMetric ? 3 : 0;
  CBUnitsChange();
}

TPoint TFmImportDLG::real_to_screen(const Point3D& P, const Matrix*) const {
  // Halves to even; a point far outside any picture is held at a pixel far outside it.
  auto pixel = [](double v) {
    // The negated test also catches NaN, which ends at the negative limit; converting such values
    // to int would be undefined.
    if (!(std::fabs(v) < 1e9)) return v > 0 ? 1000000000 : -1000000000;
    return static_cast<int>(std::nearbyint(v));
  };
  return {pixel((P.x - tx) * LengthUnit * xscale), pixel((P.y - ty) * LengthUnit * yscale)};
}

TFmDialogExportDXF::TFmDialogExportDXF() : CBUnitsItems(LengthUnitNames(true)) {}

int TFmDialogExportDXF::ShowModalResult() {
  return ShowModal ? ShowModal(*this) : mrCancel;
}

void TFmDialogExportDXF::Prepare(bool dxf) {
  LayerList.clear();
  for (int k = 1; k <= NSubs - 3; ++k)
    LayerList.push_back("Layer" + std::to_string(k));
  // Ground must stay last, since GroundChecked reads the final mark; layer k sits at entry k - 1,
  // where the exporters look it up.
  LayerList.push_back("Ground");
  LayerListChecked.assign(LayerList.size(), true);
  CbMetric = DLGBoxDim.CbMetric;
  CBUnitsItems = DLGBoxDim.ComboBox1Items;
  CBUnitsItemIndex = DLGBoxDim.ComboBox1ItemIndex;
  RadioLinesVisible = GroupUnitsVisible = dxf;
}

void TFmDialogExportDXF::CBUnitsChange() {
  SyncBoxDialogUnit(CbMetric, CBUnitsItemIndex, TUnitSender::DxfExport);
}

void TFmDialogExportDXF::CbMetricClick() {
  CBUnitsItems = LengthUnitNames(CbMetric);
  CBUnitsItemIndex = CbMetric ? 3 : 0;
  CBUnitsChange();
  // The import dialog follows the system chosen here.
  FmImportDLG.CbMetric = CbMetric;
  // Copied directly, because calling its CbMetricClick would send the box dialog a second change.
  FmImportDLG.CBUnitsItems = CBUnitsItems;
  FmImportDLG.CBUnitsItemIndex = CBUnitsItemIndex;
}

} // namespace quelmar
