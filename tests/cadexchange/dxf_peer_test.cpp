// DXF exchange with ezdxf: what Quelmar writes is read by ezdxf with the same layers, entities
// and coordinates; R12 and R2000 drawings written by ezdxf are read here with the same geometry.
// Both sides print one canonical line per entity, numbers with six decimals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "cadexchange/dxf_reader.h"
#include "peer_tools.h"
#include "platform/dialogs.h"

namespace quelmar {
namespace {

using Canon = std::multiset<std::string>;

// Values that would round to zero are set to 0.0 first, otherwise a tiny negative number would
// print as "-0.000000" and differ from "0.000000". The script's num applies the same limit, and
// the two must stay alike.
std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", std::fabs(v) < 5e-7 ? 0.0 : v);
  return buf;
}
std::string Pt(const Point3D& p) {
  return Num(p.x) + " " + Num(p.y) + " " + Num(p.z);
}

// The canonical line of one entity of our model.
std::string CanonOf(const DXF_Entity& e, const std::string& layer) {
  // The model keeps angles in radians, while the script prints the degrees ezdxf reports.
  const double deg = 180 / M_PI;
  // The first cast that fits decides the line, so a class has to be tested before any class it
  // derives from.
  if (auto* a = dynamic_cast<const Arc_*>(&e))
    return "ARC " + layer + " " + Pt(a->p1) + " " + Num(a->radius) + " " + Num(a->angle1 * deg) + " " +
           Num(a->angle2 * deg);
  if (auto* c = dynamic_cast<const Circle_*>(&e))
    return "CIRCLE " + layer + " " + Pt(c->p1) + " " + Num(c->radius);
  if (auto* l = dynamic_cast<const Line_*>(&e)) return "LINE " + layer + " " + Pt(l->p1) + " " + Pt(l->p2);
  if (auto* i = dynamic_cast<const Insert_*>(&e)) {
    std::string s = "INSERT " + layer + " " + i->blockname + " " + Pt(i->p1) + " " + Pt(i->scale) + " " +
                    Num(i->rotation * deg);
    // Attributes are appended in their stored order, so a different order gives a different line.
    for (const auto& a : i->attribs)
      s += " " + a->textstr + "=" + a->tagstr; // group 2 (the tag) and group 1 (the value)
    return s;
  }
  if (auto* t = dynamic_cast<const Text_*>(&e)) return "TEXT " + layer + " " + Pt(t->p1) + " " + t->textstr;
  // Solids and 3D faces are polylines too, so they are picked out within this branch and get their
  // own word instead of CLOSED or OPEN.
  if (auto* f = dynamic_cast<const Polyline_*>(&e)) {
    std::string s = (dynamic_cast<const Solid_*>(f)    ? "SOLID "
                     : dynamic_cast<const Face3D_*>(f) ? "3DFACE "
                                                       : (f->closed ? "CLOSED " : "OPEN ")) +
                    layer;
    // The number of corners has to agree on both sides. The script therefore cuts a fourth corner
    // equal to the third, so a triangular SOLID gives three points here and there.
    for (const Point3D& p : f->polypoints)
      s += " " + Pt(p);
    return s;
  }
  return "OTHER " + e.proper_name();
}

// Block_ lists are left out because the script prints only the modelspace, where the contents of a
// block don't appear. The multiset ignores the order of entities but still counts duplicates, so
// an entity written twice is noticed.
Canon CanonOfDrawing(const DXF_Object& d) {
  Canon c;
  for (const auto& l : d.layer_lists)
    for (const auto& list : l->entity_lists)
      if (list->list_name != "Block_")
        for (const auto& e : list->entities)
          c.insert(CanonOf(*e, l->layer_name));
  return c;
}

// Lines starting with "#" carry extra facts, such as the layer names, that a test looks up in the
// raw output; they are not entities and would spoil the comparison.
Canon LinesOf(const std::string& out) {
  Canon c;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line.rfind("#", 0) != 0) c.insert(line);
  return c;
}

// Prints the canonical lines of a DXF file's modelspace as ezdxf sees it.
const char* const kEzdxfCanon = R"(
import math
def num(v):
    return "%.6f" % (0.0 if abs(v) < 5e-7 else v)
def pt(p):
    return " ".join(num(c) for c in (list(p) + [0, 0, 0])[:3])
def canon(e):
    t, layer = e.dxftype(), e.dxf.layer
    if t == "LINE":
        return "LINE %s %s %s" % (layer, pt(e.dxf.start), pt(e.dxf.end))
    if t == "ARC":
        return "ARC %s %s %s %s %s" % (layer, pt(e.dxf.center), num(e.dxf.radius), num(e.dxf.start_angle), num(e.dxf.end_angle))
    if t == "CIRCLE":
        return "CIRCLE %s %s %s" % (layer, pt(e.dxf.center), num(e.dxf.radius))
    if t == "TEXT":
        return "TEXT %s %s %s" % (layer, pt(e.dxf.insert), e.dxf.text)
    if t == "LWPOLYLINE":
        z = e.dxf.elevation
        pts = [(x, y, z) for x, y in e.vertices()]
        return ("CLOSED " if e.closed else "OPEN ") + layer + "".join(" " + pt(p) for p in pts)
    if t == "POLYLINE":
        pts = [tuple(v.dxf.location) for v in e.vertices]
        closed = e.is_closed
        if not closed and len(pts) > 1 and pts[0] == pts[-1]:
            closed, pts = True, pts[:-1]
        return ("CLOSED " if closed else "OPEN ") + layer + "".join(" " + pt(p) for p in pts)
    if t in ("3DFACE", "SOLID"):
        v = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.get("vtx3", e.dxf.vtx2)]
        if tuple(v[2]) == tuple(v[3]):
            v = v[:3]
        return t + " " + layer + "".join(" " + pt(p) for p in v)
    if t == "INSERT":
        s = "INSERT %s %s %s %s %s %s %s" % (layer, e.dxf.name, pt(e.dxf.insert), num(e.dxf.xscale), num(e.dxf.yscale), num(e.dxf.zscale), num(e.dxf.rotation))
        return s + "".join(" %s=%s" % (a.dxf.tag, a.dxf.text) for a in e.attribs)
    return "OTHER " + t
def print_canon(doc):
    for e in doc.modelspace():
        print(canon(e))
)";

TEST(DxfPeers, EzdxfReadsWhatQuelmarWrites) {
  QUELMAR_REQUIRE_PYTHON_MODULE("ezdxf", "python3-ezdxf");
  DXF_Object d("peer");
  auto block = std::make_unique<Block_>("PAD", Point3D{});
  block->entities.push_back(std::make_unique<Line_>(Point3D{0, 0, 0}, Point3D{1, 0, 0}, 1));
  // The block goes into layer "0", where the lookup for the reference further down finds it as the
  // first list.
  d.new_layer("0", false).add_entity_to_layer(std::move(block));
  DXF_Layer& l1 = d.new_layer("Layer1", false);
  // The y of 0.00035 would be lost with three decimals, but shows as 0.000350 in the canonical
  // line, so this entity also checks that small coordinates survive the writing. All points share
  // the height 0.001.
  l1.add_entity_to_layer(std::make_unique<Polyline_>(
      WCS_Z, std::vector<Point3D>{{0, 0, 0.001}, {4.5, 0, 0.001}, {4.5, 0.00035, 0.001}, {0, 2, 0.001}}, 9,
      true));
  l1.add_entity_to_layer(std::make_unique<Line_>(Point3D{0, 0, 0}, Point3D{1234.5, -7.25, 0}, 9));
  DXF_Layer& ground = d.new_layer("Ground", false);
  ground.add_entity_to_layer(std::make_unique<Circle_>(WCS_Z, Point3D{1, 2, 0}, 0.5, 12));
  // The angles are passed in degrees, and CanonOf turns the stored radians back, so 15 and 200
  // appear again in the line.
  ground.add_entity_to_layer(std::make_unique<Arc_>(WCS_Z, Point3D{1, 2, 0}, 3, 15, 200, 12));
  ground.add_entity_to_layer(
      std::make_unique<Text_>(WCS_Z, Point3D{1, 1, 0}, Point3D{}, "port1", 0.25, 1, 0));
  ground.add_entity_to_layer(
      std::make_unique<Face3D_>(std::vector<Point3D>{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}}, 3, true));
  ground.add_entity_to_layer(
      std::make_unique<Solid_>(WCS_Z, std::vector<Point3D>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, 4, 0));
  std::vector<std::unique_ptr<Attrib_>> atts;
  atts.push_back(std::make_unique<Attrib_>(WCS_Z, Point3D{5, 5, 0}, Point3D{}, "NET", "gnd", 0, 0, 0.2, 1));
  // The attributes move from atts into the reference, so atts must not be used for them
  // afterwards.
  auto ref = std::make_unique<Insert_>(WCS_Z, Point3D{5, 5, 0}, Point3D{2, 2, 1}, 30, 1, atts, "PAD");
  // The link is made while ref still owns the reference; the next line hands it to the layer and
  // leaves ref null.
  ref->update_block_links(d.layer("0")->entity_lists[0].get());
  ground.add_entity_to_layer(std::move(ref));

  const std::string path = ::testing::TempDir() + "quelmar_to_ezdxf.dxf";
  d.save_to_file(path);
  // The shared Python functions come first in the script, so that print_canon is defined before it
  // is called.
  const std::string script = test::WriteScript("read_dxf_ezdxf.py", std::string(kEzdxfCanon) + R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print("# layers", sorted(l.dxf.name for l in doc.layers))
print("# block", [e.dxftype() for e in doc.blocks.get("PAD")])
print_canon(doc)
)");
  const std::string out = test::RunPython(script, path);
  // Our writer puts the attribute's text under group 1 and its tag under group 2, which ezdxf
  // reads as value and tag: the canonical line names them the other way round.
  Canon expected = CanonOfDrawing(d);
  // erase needs an iterator to an existing element, so this text must match the line from CanonOf
  // digit for digit. A change to the reference, its attribute or the number format has to be
  // repeated here and in the insert below.
  expected.erase(expected.find(
      "INSERT Ground PAD 5.000000 5.000000 0.000000 2.000000 2.000000 1.000000 30.000000 NET=gnd"));
  expected.insert(
      "INSERT Ground PAD 5.000000 5.000000 0.000000 2.000000 2.000000 1.000000 30.000000 gnd=NET");
  EXPECT_EQ(LinesOf(out), expected) << out;
  // The script sorts the names, so the layers can be checked as one piece of text whatever their
  // order in the file.
  EXPECT_NE(out.find("'0', 'Defpoints', 'Ground', 'Layer1'"), std::string::npos)
      << out; // ezdxf adds Defpoints
  EXPECT_NE(out.find("# block ['LINE']"), std::string::npos) << out;
}

TEST(DxfPeers, QuelmarReadsWhatEzdxfWrites) {
  QUELMAR_REQUIRE_PYTHON_MODULE("ezdxf", "python3-ezdxf");
  HeadlessDialogs dialogs;
  // The reader's messages go to this local object, so the previous service is kept and put back
  // after the loop, before dialogs is destroyed.
  DialogService* previous = SetDialogService(&dialogs);
  for (const std::string version : {"R12", "R2000"}) {
    const std::string path = ::testing::TempDir() + "ezdxf_" + version + ".dxf";
    // The script reads its own file back before printing, so the expected lines describe what the
    // file holds rather than the objects ezdxf had in memory.
    const std::string script = test::WriteScript("write_dxf_ezdxf.py", std::string(kEzdxfCanon) + R"(
import sys, ezdxf
doc = ezdxf.new(sys.argv[2])
doc.layers.new("Metal", dxfattribs={"color": 3})
pad = doc.blocks.new(name="PAD")
pad.add_line((0, 0), (1, 0))
pad.add_attdef("NET", (0, 1))
msp = doc.modelspace()
msp.add_line((0, 0, 0), (10.5, -3.25, 0), dxfattribs={"layer": "Metal"})
msp.add_arc((1, 2), 3, 15, 200, dxfattribs={"layer": "Metal"})
msp.add_circle((4, 5), 0.125)
if sys.argv[2] != "R12":
    msp.add_lwpolyline([(0, 0), (4, 0), (4, 2), (0, 2)], close=True, dxfattribs={"layer": "Metal", "elevation": 0.5})
msp.add_polyline2d([(0, 0), (1, 0), (1, 1)], close=True, dxfattribs={"layer": "Metal"})
msp.add_polyline3d([(0, 0, 0), (1, 0, 2), (2, 2, 2)])
ref = msp.add_blockref("PAD", (7, 8), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 30})
ref.add_attrib("NET", "gnd", (7, 9))
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)])
msp.add_solid([(0, 0), (2, 0), (0, 2)])
doc.saveas(sys.argv[1])
print_canon(ezdxf.readfile(sys.argv[1]))
)");
    // The path and the version reach the script as its first and second arguments, separated by
    // the space.
    const Canon expected = LinesOf(test::RunPython(script, path + " " + version));
    // R12 has eight entities: line, arc, circle, two polylines, block reference, 3D face and
    // solid. R2000 adds the lightweight polyline. Without this check, empty output could match an
    // empty drawing.
    ASSERT_EQ(expected.size(), version == "R12" ? 8u : 9u) << version;
    std::vector<std::string> skipped;
    const auto d = DxfFromFile(path, &skipped);
    // The streamed part runs only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(dialogs.Texts().empty()) << version << ": " << dialogs.Texts().front();
    // No swap of names is needed in this direction: group 2 lands in textstr and group 1 in
    // tagstr, so both sides print NET=gnd.
    EXPECT_EQ(CanonOfDrawing(*d), expected) << version;
    // Messages from the R12 pass would otherwise count against R2000.
    dialogs.Clear();
  }
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
