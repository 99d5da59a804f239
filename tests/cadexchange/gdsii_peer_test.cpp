// GDSII exchange with the tools engineers use: what Quelmar writes is read by KLayout and by
// gdspy with the same structures, layers and vertices; what gdspy writes is read here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "cadexchange/gdsii_library.h"
#include "peer_tools.h"
#include "platform/dialogs.h"

namespace quelmar {
namespace {

using test::RunPython;
using test::WriteScript;

// One line per boundary: "structure layer x,y x,y ..." without the closing point, vertices
// sorted so that peers that renumber a polygon's start compare equal.
using PolygonLines = std::multiset<std::string>;

// Brings a polygon into a form that compares as text. The points are taken by value because they
// are sorted here, while callers still need theirs in drawing order. For example, cell TOP, layer
// 1 and points (4000,0), (0,0) give "TOP 1 0,0 4000,0". The order around the outline is lost, so
// neither the starting vertex nor the direction affects a comparison.
std::string PolygonLine(const std::string& cell, int layer, std::vector<std::pair<long, long>> pts) {
  std::sort(pts.begin(), pts.end());
  std::ostringstream s;
  s << cell << ' ' << layer;
  for (const auto& [x, y] : pts)
    s << ' ' << x << ',' << y;
  return s.str();
}

// Turns the output of a peer script back into the lines PolygonLine makes, so both sides of a
// comparison pass through the same sorting. The multiset ignores the order of cells and shapes but
// still counts duplicates.
PolygonLines LinesOfOutput(const std::string& out) {
  PolygonLines lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // The scripts mark polygons with "P "; the lines with units, and warnings that RunPeer
    // collects from stderr, are passed over.
    if (line.rfind("P ", 0) != 0) continue;
    std::istringstream f(line.substr(2));
    std::string cell;
    int layer;
    f >> cell >> layer;
    std::vector<std::pair<long, long>> pts;
    long x, y;
    char comma;
    // Each round takes one "x,y" pair, with the comma read as a character of its own. The failed
    // read at the end of the line stops the loop.
    while (f >> x >> comma >> y)
      pts.push_back({x, y});
    lines.insert(PolygonLine(cell, layer, pts));
  }
  return lines;
}

// A library of two structures with rectangles and an L-shaped polygon on layers 1, 2 and 7.
std::unique_ptr<TGDSHandler> SampleLibrary(PolygonLines& expected) {
  auto lib = std::make_unique<TGDSHandler>();
  lib->VerNumber = 5;
  lib->LibraryName = "QUELMAR";
  // Real dates are filled in because the peers parse the date fields as well.
  lib->DateLastAccess = lib->DateLastModify = GdsNow();
  const std::vector<std::vector<std::pair<long, long>>> shapes = {
      {{0, 0}, {4000, 0}, {4000, 2000}, {0, 2000}},
      {{-1500, -700}, {2500, -700}, {2500, 300}, {1000, 300}, {1000, 9000}, {-1500, 9000}},
      {{123456, 654321}, {223456, 654321}, {223456, 754321}}};
  // Runs parallel to shapes: shape k goes on layer layers[k]. With two structures of three shapes
  // each, expected gains six lines.
  const int layers[] = {1, 2, 7};
  for (const char* name : {"TOP", "PART_2"}) {
    auto s = std::make_unique<TGDSStructure>();
    s->Name = name;
    s->DateLastAccess = s->DateLastModify = GdsNow();
    for (std::size_t k = 0; k < shapes.size(); ++k) {
      auto b = std::make_unique<TGDSBoundary>();
      b->Layer = layers[k];
      for (const auto& [x, y] : shapes[k])
        b->Lxy.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
      // The outline is closed in the library only; expected is filled from the open shape, without
      // the repeated point.
      b->Lxy.push_back(b->Lxy.front());
      s->Elements.push_back(std::move(b));
      expected.insert(PolygonLine(name, layers[k], shapes[k]));
    }
    lib->StructureList.push_back(std::move(s));
  }
  return lib;
}

TEST(GdsiiPeers, KlayoutReadsWhatQuelmarWrites) {
  if (!test::KlayoutPresent())
    GTEST_SKIP() << "peer check skipped: klayout is not installed (Debian package klayout)";
  PolygonLines expected;
  const std::string gds = ::testing::TempDir() + "quelmar_to_klayout.gds";
  SampleLibrary(expected)->WriteToFile(gds);
  // The script receives the file name as the variable infile, set by -rd on the command line
  // below. It prints integer database units, so no rounding comes into the comparison.
  const std::string script = WriteScript("read_gds_klayout.py", R"(
import pya
layout = pya.Layout()
layout.read(infile)
print("DBU %.9g" % layout.dbu)
for cell in layout.each_cell():
    for li in layout.layer_indexes():
        info = layout.get_info(li)
        for shape in cell.shapes(li).each():
            pts = " ".join("%d,%d" % (p.x, p.y) for p in shape.polygon.each_point_hull())
            print("P", cell.name, info.layer, pts)
)");
  std::string out;
  // The result is the status from pclose, where 0 means that the command ran and succeeded. On
  // failure, out also holds the error text of the command.
  ASSERT_EQ(test::RunPeer("klayout -b -rd infile=" + gds + " -r " + script, out), 0) << out;
  EXPECT_NE(out.find("DBU 0.001"), std::string::npos) << out; // 1 nm in micrometre user units
  EXPECT_EQ(LinesOfOutput(out), expected) << out;
}

TEST(GdsiiPeers, GdspyReadsWhatQuelmarWrites) {
  QUELMAR_REQUIRE_PYTHON_MODULE("gdspy", "python3-gdspy");
  PolygonLines expected;
  const std::string gds = ::testing::TempDir() + "quelmar_to_gdspy.gds";
  SampleLibrary(expected)->WriteToFile(gds);
  // With units="import", gdspy keeps the units of the file and gives coordinates in user units.
  // The script turns them back into database units: 4.0 / 1e-9 * 1e-6 = 4000, rounded to remove
  // the floating-point remainder.
  const std::string script = WriteScript("read_gds_gdspy.py", R"(
import sys, gdspy
lib = gdspy.GdsLibrary(infile=sys.argv[1], units="import")
print("UNITS %g %g" % (lib.unit, lib.precision))
for name, cell in lib.cell_dict.items():
    for ps in cell.polygons:
        for layer, poly in zip(ps.layers, ps.polygons):
            pts = " ".join("%d,%d" % (round(x / lib.precision * lib.unit), round(y / lib.precision * lib.unit)) for x, y in poly)
            print("P", name, layer, pts)
)");
  const std::string out = RunPython(script, gds);
  EXPECT_NE(out.find("UNITS 1e-06 1e-09"), std::string::npos) << out;
  EXPECT_EQ(LinesOfOutput(out), expected) << out;
}

TEST(GdsiiPeers, QuelmarReadsWhatGdspyWrites) {
  QUELMAR_REQUIRE_PYTHON_MODULE("gdspy", "python3-gdspy");
  // These tests use no fixture, so the headless service is installed by hand to keep a failed load
  // from opening a box.
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  const std::string gds = ::testing::TempDir() + "gdspy_to_quelmar.gds";
  // Boundaries, a path kept as a PATH element, a reference, an array and a label; the script
  // prints the boundaries it wrote in database units (nm).
  const std::string script = WriteScript("write_gds_gdspy.py", R"(
import sys, gdspy
lib = gdspy.GdsLibrary(unit=1e-6, precision=1e-9)
sub = gdspy.Cell("SUB")
lib.add(sub)
sub.add(gdspy.Rectangle((0, 0), (1, 2), layer=4))
top = gdspy.Cell("TOP")
lib.add(top)
polys = [gdspy.Rectangle((0, 0), (10.5, 3.25), layer=1),
         gdspy.Polygon([(0, 0), (5, 0), (5, 1), (1, 1), (1, 4), (0, 4)], layer=3),
         gdspy.Polygon([(-2.5, -1), (7, -1), (2, 6)], layer=1)]
for p in polys:
    top.add(p)
top.add(gdspy.FlexPath([(0, 0), (20, 0), (20, 5)], 0.5, layer=2, gdsii_path=True))
top.add(gdspy.CellReference(sub, (30, 0), rotation=90))
top.add(gdspy.CellArray(sub, 3, 2, (5, 5), (40, 0)))
top.add(gdspy.Label("IN", (1, 1), layer=6))
lib.write_gds(sys.argv[1])
for cell, plist in (("SUB", [sub.polygons[0]]), ("TOP", polys)):
    for ps in plist:
        for layer, poly in zip(ps.layers, ps.polygons):
            print("P", cell, layer, " ".join("%d,%d" % (round(x * 1000), round(y * 1000)) for x, y in poly))
)");
  // Running the script has two results: it writes the file and prints the polygons it put there.
  // It must therefore run before the load below.
  const PolygonLines expected = LinesOfOutput(RunPython(script, gds));
  // One rectangle in SUB and three polygons in TOP. Without this check, a script that printed
  // nothing could match a reader that found nothing.
  ASSERT_EQ(expected.size(), 4u);

  TGDSHandler lib;
  lib.LoadFromFile(gds);
  ASSERT_TRUE(lib.GDSLoaded) << lib.LoadError();
  EXPECT_NEAR(lib.UnitFact, 1e-9, 1e-21);
  PolygonLines read;
  std::map<std::string, int> kinds;
  for (const auto& s : lib.StructureList)
    for (const auto& e : s->Elements) {
      // Boundaries are gathered and compared as a set; the other kinds are checked field by field
      // where they are met and counted in kinds.
      if (const auto* b = dynamic_cast<const TGDSBoundary*>(e.get())) {
        std::vector<std::pair<long, long>> pts;
        // Writing i + 1 < size, and not i < size - 1, keeps an empty list from wrapping around to
        // a huge unsigned limit.
        for (std::size_t i = 0; i + 1 < b->Lxy.size(); ++i) // without the closing point
          pts.push_back({b->Lxy[i].x, b->Lxy[i].y});
        read.insert(PolygonLine(s->Name, b->Layer, pts));
      } else if (const auto* p = dynamic_cast<const TGDSPath*>(e.get())) {
        ++kinds["path"];
        // The script gives 0.5 in micrometres, which is 500 database units of 1 nm.
        EXPECT_EQ(p->width, 500);
        EXPECT_EQ(p->Layer, 2);
        EXPECT_EQ(p->Lxy.size(), 3u);
      } else if (const auto* r = dynamic_cast<const TGDSStructReference*>(e.get())) {
        ++kinds["sref"];
        EXPECT_EQ(r->Name, "SUB");
        EXPECT_DOUBLE_EQ(r->RotationAngle, 90);
        // The origin (30, 0) in micrometres becomes (30000, 0), and rotation=90 arrives as the
        // reference's angle.
        EXPECT_EQ(r->position, (GdsPoint{30000, 0}));
      } else if (const auto* a = dynamic_cast<const TGDSArrayReference*>(e.get())) {
        ++kinds["aref"];
        EXPECT_EQ(a->numColumns, 3);
        EXPECT_EQ(a->numRows, 2);
      } else if (const auto* t = dynamic_cast<const TGDSText*>(e.get())) {
        ++kinds["text"];
        EXPECT_EQ(t->asciiString, "IN");
        EXPECT_EQ(t->Layer, 6);
      }
    }
  EXPECT_EQ(read, expected);
  // The checks inside the loop run only for elements that were found, so the counts are needed to
  // prove that each kind came through exactly once.
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"aref", 1}, {"path", 1}, {"sref", 1}, {"text", 1}}));
  // The local service must be replaced before it goes out of scope at the end of the test.
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
