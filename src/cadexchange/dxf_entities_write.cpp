// Each entity's DXF groups. Coordinates go through float_to_dxf, angles in degrees; VERTEX and
// SEQEND records carry no layer.
#include "cadexchange/dxf_entities.h"

#include "platform/number_text.h"
#include <numbers>

namespace quelmar {

namespace {
// Rotation and arc angles are held in radians and multiplied by this on the way out: pi / 2 is
// written as 90.
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
}

// The three coordinates take codes 10 apart: base 10 gives 10, 20 and 30, base 210 gives 210, 220
// and 230.
void DXF_Entity::write_DXF_Point(DxfOutput& out, int code, const Point3D& p) const {
  out.Real(code, p.x);
  out.Real(code + 10, p.y);
  out.Real(code + 20, p.z);
}

// Group 0 opens a new record, so a subclass calls this before it adds its own groups; a group
// written earlier would belong to the previous record.
void DXF_Entity::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  out.Group(0, proper_name());
  out.Group(8, layer);
  out.Int(62, colinx);
  if (OCS_WCS) write_DXF_Point(out, 210, OCS_axis);
}

void Point_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  DXF_Entity::write_to_DXF(out, layer);
  write_DXF_Point(out, 10, p1);
}

void Text_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  Point_::write_to_DXF(out, layer);
  out.Real(40, h);
  out.Group(1, textstr);
  // With hor_align 0 neither the alignment point nor group 72 is written; the reader then keeps
  // its default of 0 for the alignment.
  if (hor_align != 0) {
    write_DXF_Point(out, 11, align_pt);
    out.Int(72, hor_align);
  }
}

void Attrib_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  Text_::write_to_DXF(out, layer);
  out.Group(2, tagstr);
  out.Int(70, visible ? 0 : 1);
}

void Attdef_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  Attrib_::write_to_DXF(out, layer);
  out.Group(3, promptstr);
}

void Insert_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  // A reference always carries a placement matrix, so its extrusion groups are always written.
  Point_::write_to_DXF(out, layer);
  if (!blockname.empty()) out.Group(2, blockname);
  // All three factors go out as soon as one differs from 1. When none does they are left out, and
  // read_insert takes an absent factor as 1.
  if (scale.x != 1 || scale.y != 1 || scale.z != 1) {
    out.Real(41, scale.x);
    out.Real(42, scale.y);
    out.Real(43, scale.z);
  }
  if (rotation != 0) out.Real(50, rotation * kDegreesPerRadian);
  // Group 66 announces whether ATTRIB records follow. After a 1 they run up to the SEQEND, so flag
  // and SEQEND must be written together; after a 0 the record is complete.
  if (attribs.empty()) {
    out.Int(66, 0);
    return;
  }
  out.Int(66, 1);
  for (const auto& a : attribs)
    a->write_to_DXF(out, layer);
  out.Group(0, "SEQEND");
}

void Line_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  Point_::write_to_DXF(out, layer);
  write_DXF_Point(out, 11, p2);
}

void Circle_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  Point_::write_to_DXF(out, layer);
  out.Real(40, radius);
}

void Arc_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  Circle_::write_to_DXF(out, layer);
  out.Real(50, angle1 * kDegreesPerRadian);
  out.Real(51, angle2 * kDegreesPerRadian);
}

void Polyline_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  DXF_Entity::write_to_DXF(out, layer);
  // Bit 8 marks a 3D polyline and bit 1 a closed one, so 9 is closed and 8 open; each vertex
  // carries the matching flag 32.
  out.Int(70, closed ? 9 : 8);
  for (const Point3D& p : polypoints) {
    out.Group(0, "VERTEX");
    out.Int(70, 32);
    write_DXF_Point(out, 10, p);
  }
  out.Group(0, "SEQEND");
}

void Face3D_::WriteCorners(DxfOutput& out, const std::string& name, const std::string& layer) const {
  out.Group(0, name);
  out.Group(8, layer);
  out.Int(62, colinx);
  // Corner i uses base code 10 + i, so the fourth lands on 13, 23 and 33; corners after the fourth
  // are not written.
  for (std::size_t i = 0; i < polypoints.size() && i < 4; ++i)
    write_DXF_Point(out, 10 + static_cast<int>(i), polypoints[i]);
  if (polypoints.size() == 3) write_DXF_Point(out, 13, polypoints[2]); // a triangle repeats its third corner
}

void Face3D_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  WriteCorners(out, "3DFACE", layer);
}

void Solid_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  WriteCorners(out, "SOLID", layer);
  out.Group(39, RealText23(thickness));
}

void Polygon_mesh_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  out.Group(0, "POLYLINE");
  out.Group(8, layer);
  out.Int(62, colinx);
  out.Int(66, 1);
  // 16 marks a polygon mesh, 1 closes it along M and 32 along N: closed both ways gives 49.
  // read_polyline keeps a mesh only if its vertex count equals M * N.
  out.Int(70, 16 + (closeM ? 1 : 0) + (closeN ? 32 : 0));
  out.Int(71, M);
  out.Int(72, N);
  for (const Point3D& p : polypoints) {
    out.Group(0, "VERTEX");
    out.Int(70, 64);
    write_DXF_Point(out, 10, p);
  }
  out.Group(0, "SEQEND");
}

void Polyface_mesh_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  out.Group(0, "POLYLINE");
  out.Group(8, layer);
  out.Int(62, colinx);
  out.Int(66, 1);
  out.Int(70, 64);
  out.Int(71, numvertices());
  out.Int(72, numfaces());
  for (const Point3D& p : polypoints) {
    out.Group(0, "VERTEX");
    out.Int(70, 192);
    write_DXF_Point(out, 10, p);
  }
  // Faces come after the vertices they index. Indexes go from 0-based to 1-based, and a negative
  // one becomes 0, the empty slot: {0, 1, 2, -1} is written as 1, 2, 3, 0. Flag 128 alone tells a
  // face from a vertex, which has 192.
  for (const polyface& f : facelist) {
    out.Group(0, "VERTEX");
    out.Int(70, 128);
    for (int i = 0; i < 4; ++i)
      out.Int(71 + i, f.nf[i] < 0 ? 0 : f.nf[i] + 1);
  }
  out.Group(0, "SEQEND");
}

// The contents stand between BLOCK and ENDBLK, and each entity gets the layer passed in here.
void Block_::write_to_DXF(DxfOutput& out, const std::string& layer) const {
  out.Group(0, "BLOCK");
  out.Group(8, layer);
  out.Group(2, name);
  write_DXF_Point(out, 10, basepoint);
  for (const auto& e : entities)
    e->write_to_DXF(out, layer);
  out.Group(0, "ENDBLK");
}

} // namespace quelmar
