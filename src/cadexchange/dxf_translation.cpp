// DXF import and export: POLYLINE entities to layout polygons, the drawing kept as the editor's
// background; the layout's outlines to DXF lines or closed polylines in the display unit.
#include "cadexchange/cad_translation.h"
#include "cadexchange/dxf_reader.h"
#include "cadexchange/exchange_dialogs.h"
#include "cadexchange/layout_import.h"
#include "editor/box_dimensions_window.h"
#include "editor/edit_shape_window.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TDxfBackground DxfBackground;

void ClearDXFImage() {
  DxfBackground = {};
  ShowClearDXFImageCommands(false);
}

void ShowClearDXFImageCommands(bool shown) {
  if (!FmEditShape.HasControl("ClearDXFImage1")) return; // the editor is not made yet
  FmEditShape.Control("ClearDXFImage1").Visible = FmEditShape.Control("ClearDXFImage2").Visible = shown;
  FmEditShape.NotifyChanged();
}

namespace {

// A polyline's vertices on the layout in metres: carried from its object coordinates into the
// drawing's (a polyline mirrored by a CAD program keeps its coordinates and gets the extrusion
// (0, 0, -1)), then placed relative to the drawing's minimum extent.
TRealPointArray ImportedOutline(const Polyline_& poly, const Point3D& emin) {
  TRealPointArray vertices;
  vertices.reserve(poly.polypoints.size());
  for (Point3D p : poly.polypoints) {
    if (poly.OCS_WCS) p = transform_point(p, *poly.OCS_WCS);
    vertices.push_back({(p.x - emin.x) * LengthUnit, (p.y - emin.y) * LengthUnit});
  }
  return vertices;
}

} // namespace

void ImportDXFFile(const std::string& FileName) {
  if (FmEditShape.RefusedWhileComputing()) return;
  TFmImportDLG& dlg = FmImportDLG;
  dlg.EmptyLists();
  ClearDXFImage();
  // A file that cannot be opened throws CadFileError to the command, which reports it.
  std::unique_ptr<DXF_Object> drawing = DxfFromFile(FileName, &dlg.ListSkipped);
  FmEvents.Memo1.Lines.Clear();

  for (int k = 1; k <= NSubs - 3; ++k)
    dlg.ComboEMLayerItems.push_back("Layer " + std::to_string(k));
  dlg.ComboEMLayerItems.push_back(IgnoreLayerText);
  for (const auto& l : drawing->layer_lists)
    dlg.LayerList.push_back(l->layer_name + "=1");
  dlg.CbMetric = DLGBoxDim.CbMetric;
  dlg.CBUnitsItems = DLGBoxDim.ComboBox1Items;
  dlg.CBUnitsItemIndex = DLGBoxDim.ComboBox1ItemIndex;
  dlg.Caption = "DXF Translator";
  dlg.CBUnitsVisible = true;
  dlg.GroupStructureVisible = false;
  dlg.CBDiscardPreviousVisible = !ListaOggetti.empty();

  struct EndStatus {
    ~EndStatus() { FmEditShape.StatusPanel1 = "Translation end"; }
  } endStatus;
  if (dlg.ShowModalResult() != mrOk) return; // the drawing read is dropped

  const Point3D emin = drawing->get_min_extent(), emax = drawing->get_max_extent();
  const bool discard = dlg.CBDiscardPrevious || !dlg.CBDiscardPreviousVisible;
  const double width = (emax.x - emin.x) * LengthUnit, depth = (emax.y - emin.y) * LengthUnit;
  if (!ImportCoordinateInRange(emin.x * LengthUnit) || !ImportCoordinateInRange(emin.y * LengthUnit) ||
      !ImportCoordinateInRange(width) || !ImportCoordinateInRange(depth)) {
    MessageDlg("The drawing's extents are not finite or lie beyond " + FloatToStr(MaxImportCoordinate) +
                   " m; nothing is imported",
               mtWarning, {mbOK}, 0);
    LogAdd("Error: nothing is imported from " + FileName + ": coordinates out of range");
    return;
  }
  if (discard && !(width > 0 && depth > 0)) {
    // An enclosure must have a size: a drawing without an area keeps the layout as it was.
    MessageDlg("The drawing holds no geometry with an area to import; the layout is left as it was",
               mtWarning, {mbOK}, 0);
    return;
  }
  if (discard) {
    // A kept project must not get the drawing's enclosure and shapes on top of its own.
    if (!StartNewLayout()) return;
    BoxDimX = width;
    BoxDimZ = depth;
  }
  dlg.tx = emin.x;
  dlg.ty = emin.y;
  dlg.xscale = Image1.Width / BoxDimX;
  dlg.yscale = Image1.Height / BoxDimZ;
  RecordImport();
  const TImportedShapeDefaults defaults = ImportedShapeDefaults();

  DXFImage = std::move(drawing);
  TImportTally left, refused;
  int bulges = 0;
  for (std::size_t i = 0; i < DXFImage->layer_lists.size(); ++i) {
    FmEditShape.StatusPanel1 = "Translating into KVX: please WAIT.....";
    const int v = i < dlg.LayerList.size() ? TFmImportDLG::EntryValue(dlg.LayerList[i]) : 0;
    for (const auto& list : DXFImage->layer_lists[i]->entity_lists)
      for (const auto& e : list->entities) {
        ProcessMessages();
        if (dlg.CbAsImage || v < 1) continue;
        if (e->proper_name() != "POLYLINE") {
          // Block definitions are drawn through their references, which are counted.
          if (e->proper_name() != "BLOCK") left.Add(e->proper_name(), e->proper_name());
          continue;
        }
        const auto& poly = static_cast<const Polyline_&>(*e);
        const TRealPointArray vertices = ImportedOutline(poly, emin);
        if (const TOutlineFault fault = OutlineFault(vertices); fault != TOutlineFault::None) {
          refused.Add(std::string("POLYLINE with ") + OutlineFaultText(fault),
                      std::string("POLYLINE with ") + OutlineFaultText(fault));
          continue;
        }
        bulges += poly.bulged_segments;
        AddImportedShape(vertices, v, dlg.CbSkipOverlap, defaults);
      }
    DXFImageLoaded = true;
  }
  FmEditShape.SortListaOggetti();
  std::string report;
  if (!left.Empty()) report = "not converted " + left.Text();
  if (bulges > 0)
    report += (report.empty() ? "" : "; ") + std::to_string(bulges) + " bulged segment" +
              (bulges > 1 ? "s" : "") + " taken as straight";
  if (!refused.Empty()) report += (report.empty() ? "" : "; ") + ("refused " + refused.Text());
  if (!report.empty()) LogAdd("DXF import: " + report);
  ShowClearDXFImageCommands(DXFImageLoaded);
}

void ExportDXFFile(const std::string& FileName) {
  const TFmDialogExportDXF& dlg = FmDialogExportDXF;
  const bool lines = dlg.RadioLinesItemIndex == 0;
  DXF_Object d(FileName);
  for (int k = 1; k <= NSubs - 3; ++k)
    if (dlg.Checked(static_cast<std::size_t>(k - 1))) d.new_layer("Layer" + std::to_string(k), true);

  // Outlines: separate lines from each vertex to the next, or one closed polyline. A shape's
  // closing line runs from its first vertex to its last; the enclosure's runs round, from
  // (0, Z) back to the origin.
  auto addOutline = [&](const std::vector<Point3D>& pts, int colour, const std::string& layer, bool round) {
    if (!lines) {
      d.add_entity_to_layer(std::make_unique<Polyline_>(WCS_Z, pts, colour, true), layer);
      return;
    }
    for (std::size_t k = 0; k + 1 < pts.size(); ++k)
      d.add_entity_to_layer(std::make_unique<Line_>(pts[k], pts[k + 1], colour), layer);
    if (pts.size() > 1)
      d.add_entity_to_layer(round ? std::make_unique<Line_>(pts.back(), pts.front(), colour)
                                  : std::make_unique<Line_>(pts.front(), pts.back(), colour),
                            layer);
  };
  if (dlg.GroundChecked()) {
    d.new_layer("Ground", true);
    const double X = BoxDimX / LengthUnit, Z = BoxDimZ / LengthUnit;
    addOutline({{0, 0, 0}, {X, 0, 0}, {X, Z, 0}, {0, Z, 0}}, 12, "Ground", true);
  }
  for (const auto& s : ListaOggetti) {
    const int v = NSubs - s->DLayer - 1;
    if (v < 1 || v > NSubs - 3 || !dlg.Checked(static_cast<std::size_t>(v - 1)) || s->RPoints.empty())
      continue;
    const double height = GetLayerY(s->DLayer) / LengthUnit;
    std::vector<Point3D> pts;
    for (const TRealPoint& p : s->RPoints)
      pts.push_back({p.x / LengthUnit, p.y / LengthUnit, height});
    addOutline(pts, 9, "Layer" + std::to_string(v), false);
  }
  d.save_to_file(FileName);
}

} // namespace quelmar
