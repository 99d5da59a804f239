// The editor's mesh commands outside real-time meshing (mesh now, the mesh-warning switch, the
// properties of the current layer) and the developers' diagnostics: the de-embedding standards'
// cells drawn over the canvas, the top standard checked against the structure's mesh, and the
// vertical and z cells of the structure drawn with their positions.
#include <string>

#include "editor/edit_shape_window.h"
#include "layout/cells.h"
#include "layout/mesh_overlays.h"
#include "layout/mesh_structure.h"
#include "layout/state.h"
#include "numerics/geometry.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/deembed_standards.h"
#include "project/substrate_window.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// The standards' cells have no tolerance of their own: the same corners within round-off.
template <class C> bool SameXCell(const C& a, const C& b) {
  return IsEqualRel(a.Infx, b.Infx) && IsEqualRel(a.Supx, b.Supx) && IsEqualRel(a.Sup2x, b.Sup2x) &&
         IsEqualRel(a.infz, b.infz) && IsEqualRel(a.supz, b.supz);
}
template <class C> bool SameZCell(const C& a, const C& b) {
  return IsEqualRel(a.Infx, b.Infx) && IsEqualRel(a.Supx, b.Supx) && IsEqualRel(a.infz, b.infz) &&
         IsEqualRel(a.supz, b.supz) && IsEqualRel(a.Sup2z, b.Sup2z);
}
bool SameYCell(const TElListaJy& a, const TElListaJy& b) {
  return IsEqualRel(a.Infx, b.Infx) && IsEqualRel(a.Supx, b.Supx) && IsEqualRel(a.infz, b.infz) &&
         IsEqualRel(a.supz, b.supz);
}

// One error box per differing cell of two lists of equal length.
template <class L, class Same>
void ReportDifferences(const L& standard, const L& structure, Same same, const std::string& text) {
  // Both lists are indexed by the length of the first, so they must be equally long. TestDBG1Click
  // returns on a length mismatch before it gets here.
  for (std::size_t i = 0; i < standard.size(); ++i)
    if (!same(*standard[i], *structure[i])) MessageDlg(text, mtError, {mbOK}, 0);
}

} // namespace

void TFmEditShape::MeshStructureNow1Click() {
  if (RefusedWhileComputing()) return;
  MeshLayout();
  NotifyChanged();
}

void TFmEditShape::DisableMeshWarnings1Click() {
  // The check mark and the flag are kept equal. Undo and the box-size command read the flag: while
  // it is off they clear MeshWarningShown, so that the warning can come up again.
  TControlState& item = Control("DisableMeshWarnings1");
  item.Checked = !item.Checked;
  DisableMeshWarnings1Checked = item.Checked;
  NotifyChanged();
}

void TFmEditShape::EditPropertiesofthecurrentlayer1Click() {
  if (RefusedWhileComputing()) return;
  // The same mapping from tab to level as in TabControl1Change: with NSubs at 5, tab 0 is level 3
  // and tab 1 is level 2.
  DataForm.ModifyLayer(NSubs - TabControl1TabIndex - 2);
  NotifyChanged();
}

void TFmEditShape::TestDembClick(int side) {
  // The standards are generated afresh from the present shapes before their lists are read, so the
  // overlay and the logged counts belong to the layout as it stands.
  GenerateDeEmbedStd(ListaOggetti, DeembedOn);
  std::size_t cells = 0, halves = 0;
  // Sides 0 and 1 take the DL and DR lists with Jx cells, side 2 the DT lists and a higher value
  // the DB lists with Jz cells. The two branches differ because the x and z cells have different
  // list types.
  if (side < 2) {
    const TJxList& roofs = side == 0 ? ListaJxDL : ListaJxDR;
    const TSpecialJxList& half = side == 0 ? ListaSpecialJxDL : ListaSpecialJxDR;
    MeshOverlay = DumpStandardX(roofs, half);
    cells = roofs.size(), halves = half.size();
  } else {
    const TJzList& roofs = side == 2 ? ListaJzDT : ListaJzDB;
    const TSpecialJzList& half = side == 2 ? ListaSpecialJzDT : ListaSpecialJzDB;
    MeshOverlay = DumpStandardZ(roofs, half);
    cells = roofs.size(), halves = half.size();
  }
  // The overlay lasts until the next DrawShapes, which clears it, so nothing may redraw the layout
  // between filling it and showing it.
  MeshOverlayShown = true;
  const bool x = side < 2;
  LogAdd(std::string(x ? "num fde Jx " : "num fde Jz ") + std::to_string(cells) +
         (x ? " Num Jx Spec " : " Num Jz Spec ") + std::to_string(halves));
  NotifyChanged();
}

void TFmEditShape::TestDBG1Click() {
  // The DT lists must come from the present shapes, otherwise the comparison would set an old
  // standard against the mesh now in ListaJx and the other structure lists.
  GenerateDeEmbedStd(ListaOggetti, DeembedOn);
  const std::pair<std::size_t, std::size_t> lengths[] = {{ListaJxDT.size(), ListaJx.size()},
                                                         {ListaSpecialJxDT.size(), ListaSpecialJx.size()},
                                                         {ListaJzDT.size(), ListaJz.size()},
                                                         {ListaSpecialJzDT.size(), ListaSpecialJz.size()},
                                                         {ListaJyDT.size(), ListaJy.size()}};
  // The texts are matched to the length pairs by position, so both arrays must be changed together
  // and in the same order.
  const char* const differ[] = {"DTJx<>Jx", "DTSJx<>SJx", "DTJz<>Jz", "DTSJz<>SJz", "DTJy<>Jy"};
  for (std::size_t k = 0; k < std::size(lengths); ++k)
    if (lengths[k].first != lengths[k].second) {
      // The first mismatch ends the check with a single message. Comparing cells pairwise makes
      // sense only when all five pairs of lists have equal lengths.
      MessageDlg(differ[k], mtError, {mbOK}, 0);
      return;
    }
  // From here each differing cell brings up its own message box, so a standard with 20 shifted Jx
  // cells shows 20 boxes. Cells are compared by position in the list: the same cells in another
  // order count as different.
  ReportDifferences(ListaJxDT, ListaJx, SameXCell<TElListaJx>, "DT and L not equal for Jx");
  ReportDifferences(ListaSpecialJxDT, ListaSpecialJx, SameXCell<TElListaSpecialJx>,
                    "DT and L not equal for special Jx");
  ReportDifferences(ListaJzDT, ListaJz, SameZCell<TElListaJz>, "DT and L not equal for Jz");
  ReportDifferences(ListaSpecialJzDT, ListaSpecialJz, SameZCell<TElListaSpecialJz>,
                    "DT and L not equal for special Jz");
  ReportDifferences(ListaJyDT, ListaJy, SameYCell, "DT and L not equal for Jy");
}

void TFmEditShape::TestMeshy1Click() {
  // Unlike the standards' overlay, this one reads the mesh as it is and generates nothing first.
  // It replaces whatever overlay was shown before.
  MeshOverlay = DumpMeshY();
  MeshOverlayShown = true;
  CanvasNeedsRefresh = true;
  NotifyChanged();
}

void TFmEditShape::TestMeshz1Click() {
  MeshOverlay = DumpMeshZ();
  MeshOverlayShown = true;
  CanvasNeedsRefresh = true;
  NotifyChanged();
}

} // namespace quelmar
