// The minimal ASCII DXF a drawing is written as: HEADER with the extents, TABLES with a VPORT
// of one "*ACTIVE" entry and the LAYER table, BLOCKS from layer "0", ENTITIES, EOF; every line
// ends in CR LF.
#include "cadexchange/dxf_drawing.h"
#include "cadexchange/gdsii_library.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace quelmar {

std::string DXF_Object::to_DXF() const {
  DxfOutput out;
  // Header: extents folded from every layer, starting from an empty box, in the platform's
  // shortest number text.
  Point3D min_extents{1e10, 1e10, 1e10}, max_extents{-1e10, -1e10, -1e10};
  max_min_extents(max_extents, min_extents);
  auto headerPoint = [&](const Point3D& p) {
    out.Group(10, FloatToStr(p.x));
    out.Group(20, FloatToStr(p.y));
    out.Group(30, FloatToStr(p.z));
  };
  out.Group(0, "SECTION");
  out.Group(2, "HEADER");
  out.Group(9, "$EXTMIN");
  headerPoint(min_extents);
  out.Group(9, "$EXTMAX");
  headerPoint(max_extents);
  out.Group(0, "ENDSEC");

  out.Group(0, "SECTION");
  out.Group(2, "TABLES");
  out.Group(0, "TABLE");
  out.Group(2, "VPORT");
  out.Group(0, "VPORT");
  out.Group(2, "*ACTIVE");
  out.Group(41, StrFixed(1.0, 10, 6));
  out.Group(0, "ENDTAB");
  out.Group(0, "TABLE");
  out.Group(2, "LAYER");
  for (auto it = layer_lists.rbegin(); it != layer_lists.rend(); ++it) {
    out.Group(0, "LAYER");
    out.Group(2, (*it)->layer_name);
    out.Int(62, (*it)->layer_colinx);
  }
  out.Group(0, "ENDTAB");
  out.Group(0, "ENDSEC");

  out.Group(0, "SECTION");
  out.Group(2, "BLOCKS");
  const DXF_Layer* zero = nullptr;
  for (const auto& l : layer_lists)
    if (l->layer_name == "0") zero = l.get();
  if (zero)
    for (std::size_t i = 0; i < zero->entity_lists.size(); ++i)
      if (zero->entity_names[i] == "Block_")
        for (const auto& e : zero->entity_lists[i]->entities)
          e->write_to_DXF(out, zero->layer_name);
  out.Group(0, "ENDSEC");

  out.Group(0, "SECTION");
  out.Group(2, "ENTITIES");
  for (const auto& l : layer_lists)
    for (const auto& list : l->entity_lists)
      if (list->list_name != "Block_")
        for (const auto& e : list->entities)
          e->write_to_DXF(out, l->layer_name);
  out.Group(0, "ENDSEC");
  out.Group(0, "EOF");
  return std::move(out.text);
}

void DXF_Object::save_to_file(const std::string& aname) const {
  const int code = SaveFileAtomically(aname, to_DXF());
  if (code != 0) throw CadFileError(WriteErrorText(aname, code));
}

} // namespace quelmar
