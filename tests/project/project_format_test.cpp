/*
 * Checks the text form of a project's geometry in both directions. One helper writes a geometry to
 * a string, the other reads the tag line, turns it into a version number and hands the rest to the
 * geometry reader under that version. Tests of the current format start from the rich sample
 * project, change a field in memory or a piece of the written text, and look at what comes back.
 * The last test reads stored files of earlier formats instead, and also checks where the reader
 * stops. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/files.h"
#include "platform/pascal_text.h"
#include "project/project_format.h"
#include "test_project.h"

namespace quelmar {
namespace {

// The result begins with the tag line, which is why it can go straight into ReadGeometry, and ends
// with the layer names: no solver-settings section follows unless a test appends one.
std::string WriteGeometry(const ProjectGeometry& g) {
  PascalTextWriter w;
  WriteProjectGeometry(w, g.Header, g.Shapes, g.Ports, g.Table, g.LayerNames);
  return w.Take();
}

// Reads a text holding a tag line and a geometry part.
int ReadGeometry(const std::string& text, ProjectGeometry& g) {
  PascalTextReader r = PascalTextReader::FromString(text);
  // The tag has to be taken off first: the geometry reader gets the version as an argument and
  // expects to stand on the line after it.
  const int v = FileVersionFromTag(r.ReadLine());
  // An unknown tag gives -1, apart from the positive codes of the geometry reader, so a check for
  // a result above 0 cannot be met by a bad tag.
  if (v == 0) return -1;
  return ReadProjectGeometry(r, v, g);
}

TEST(ProjectFormat, RichProjectRoundTripsByteForByte) {
  ProjectGeometry g = testing_project::RichGeometry();
  const std::string first = WriteGeometry(g);
  ProjectGeometry back;
  ASSERT_EQ(ReadGeometry(first, back), 0);
  // Comparing the second writing with the first covers every field the writer puts out, without
  // naming them one by one.
  EXPECT_EQ(WriteGeometry(back), first);

  // Ports come back by their stored index with kind, wall and position.
  ASSERT_EQ(back.Ports.size(), g.Ports.size());
  for (std::size_t i = 0; i < g.Ports.size(); ++i) {
    EXPECT_EQ(back.Ports[i]->kind, g.Ports[i]->kind) << i;
    EXPECT_EQ(back.Ports[i]->Horizontal, g.Ports[i]->Horizontal) << i;
    EXPECT_EQ(back.Ports[i]->Orientation, g.Ports[i]->Orientation) << i;
    EXPECT_EQ(back.Ports[i]->PosInHostCond, g.Ports[i]->PosInHostCond) << i;
    // Hints count from 1 while the list counts from 0: the port at index 0 must read "P 1".
    EXPECT_EQ(back.Ports[i]->Hint, "P " + std::to_string(i + 1));
  }
  // Numbers are written with 15 significant digits, so a double that needs more could come back
  // changed while its text stays equal. This vertex is therefore compared as a number too.
  EXPECT_EQ(back.Shapes[1]->SPoints[2].x, g.Shapes[1]->SPoints[2].x);
}

TEST(ProjectFormat, LineShapesOfTheCurrentFormat) {
  ProjectGeometry g = testing_project::RichGeometry();
  const std::string text = WriteGeometry(g);
  // A find that may only match at position 0 is a test of how the text starts: the tag, then 0.001
  // with a blank in the sign column and a four-digit exponent.
  EXPECT_EQ(text.rfind("ORLIX_11_1\r\n 1.00000000000000E-0003\r\n", 0), 0u);
  // A vertex line: x, one blank, then z with its own sign column.
  EXPECT_NE(text.find(" 1.00000000000000E-0002  2.00000000000000E-0003\r\n"), std::string::npos);
  // No bare line feeds anywhere.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      // The test for i > 0 comes first so that a line feed at the very start fails the check
      // instead of reading before the text.
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << i;
    }
}

TEST(ProjectFormat, NonFiniteValuesReadBack) {
  ProjectGeometry g = testing_project::RichGeometry();
  g.Shapes[0]->Resistivity = std::numeric_limits<double>::infinity();
  g.Shapes[0]->gm = -std::numeric_limits<double>::infinity();
  g.Shapes[0]->tau = std::numeric_limits<double>::quiet_NaN();
  const std::string text = WriteGeometry(g);
  ProjectGeometry back;
  ASSERT_EQ(ReadGeometry(text, back), 0);
  // isinf accepts both signs, so the sign is checked separately. The NaN below needs isnan, since
  // it compares unequal even to itself.
  EXPECT_TRUE(std::isinf(back.Shapes[0]->Resistivity) && back.Shapes[0]->Resistivity > 0);
  EXPECT_TRUE(std::isinf(back.Shapes[0]->gm) && back.Shapes[0]->gm < 0);
  EXPECT_TRUE(std::isnan(back.Shapes[0]->tau));
  EXPECT_EQ(WriteGeometry(back), text);
}

TEST(ProjectFormat, MissingLayerNamesAreWrittenEmptySoTheFileStaysReadable) {
  ProjectGeometry g = testing_project::RichGeometry();
  // Only names 0 and 1 remain, fewer than the layer count in the header, by which the names are
  // read back.
  g.LayerNames.resize(2);
  ProjectGeometry back;
  // The appended section line shows up a short list: with too few name lines written, the reader
  // would take it for a layer's name.
  ASSERT_EQ(ReadGeometry(WriteGeometry(g) + "* starting section\r\n", back), 0);
  ASSERT_EQ(back.LayerNames.size(), static_cast<std::size_t>(g.Header.NSubs));
  EXPECT_EQ(back.LayerNames[1], g.LayerNames[1]);
  EXPECT_EQ(back.LayerNames[4], "");
}

TEST(ProjectFormat, EmptyToleranceAndLineBreaksInTextsDoNotBreakTheFile) {
  ProjectGeometry g = testing_project::RichGeometry();
  g.Table.ETol = "";
  g.Table.Goals[0] = "two\r\nlines";
  ProjectGeometry back;
  ASSERT_EQ(ReadGeometry(WriteGeometry(g), back), 0);
  EXPECT_EQ(back.Table.ETol, "");
  // CR and LF each turn into one blank, hence two blanks between the words. Left as they were,
  // they would split the goal over two lines and shift what is read after it.
  EXPECT_EQ(back.Table.Goals[0], "two  lines");
  EXPECT_EQ(back.Table.ComboTypeMatrix, g.Table.ComboTypeMatrix);
}

TEST(ProjectFormat, FailuresOfTheGeometryPart) {
  const std::string good = WriteGeometry(testing_project::RichGeometry());
  struct Case {
    const char* what;
    std::string text;
  };
  std::string gap = good, twice = good, badNumber = good;
  // The first shape's top port 2 -> 9 leaves a gap; -> 0 names index 0 twice.
  const std::string slots = "\r\n-1\r\n-1\r\n2\r\n3\r\n-1\r\n";
  // Without a match, the replace calls below would get npos as their position and throw.
  ASSERT_NE(good.find(slots), std::string::npos);
  gap.replace(good.find(slots), slots.size(), "\r\n-1\r\n-1\r\n9\r\n3\r\n-1\r\n");
  twice.replace(good.find(slots), slots.size(), "\r\n-1\r\n-1\r\n0\r\n3\r\n-1\r\n");
  // Overwrites the blank in the sign column, so the number starts with a letter and the line count
  // stays the same.
  badNumber.replace(badNumber.find(" 2.0"), 1, "x");
  // Each text keeps a known tag, so a failure comes from the geometry reader and not from the
  // version lookup.
  const Case cases[] = {
      {"truncated inside a shape", good.substr(0, good.size() / 3)},
      {"truncated inside the table", good.substr(0, good.find("//Table") + 40)},
      {"truncated inside the layer names", good.substr(0, good.size() - 8)},
      {"text where a number belongs", badNumber},
      {"port index gap", gap},
      {"port index twice", twice},
      {"no layers", "ORLIX_11_1\r\n0.001\r\n0.01\r\n0.01\r\n0\r\n0\r\nno matrix\r\n0\r\n"},
  };
  for (const Case& c : cases) {
    ProjectGeometry g;
    EXPECT_GT(ReadGeometry(c.text, g), 0) << c.what;
  }
}

// A position, size or vertex that is no number or lies beyond a kilometre, a box without width
// or a cell size that is no number, cannot be drawn or meshed: the file is refused
// with a reason naming the shape, whatever field holds it.
TEST(ProjectFormat, NonFiniteOrHugeGeometryIsRefusedWithItsReason) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything: the bad value is passed in
    // as an argument.
    void (*spoil)(ProjectGeometry&, double);
    double value;
    // Shapes are counted from 1 in the message, so Shapes[0] is "shape 1 ". The closing blank
    // keeps "shape 10" from matching.
    const char* reason;
  };
  const auto posx = [](ProjectGeometry& g, double v) { g.Shapes[0]->Posx = v; };
  const auto dimz = [](ProjectGeometry& g, double v) { g.Shapes[1]->Dimz = v; };
  const auto vertex = [](ProjectGeometry& g, double v) { g.Shapes[1]->RPoints[2].y = v; };
  const auto box = [](ProjectGeometry& g, double v) { g.Header.BoxDimX = v; };
  const Case cases[] = {
      {"NaN position", posx, std::numeric_limits<double>::quiet_NaN(), "shape 1 "},
      {"infinite size", dimz, inf, "shape 2 "},
      {"huge vertex", vertex, -1e300, "shape 2 "},
      {"just beyond a kilometre", posx, 1000.5, "shape 1 "},
      {"infinite box", box, inf, "the box size"},
      {"box of no width", box, 0.0, "the box size"},
      {"box below a nanometre", box, 1e-300, "the box size"},
      {"cell size that is no number", [](ProjectGeometry& g, double v) { g.Shapes[1]->FracLambdaz = v; },
       std::numeric_limits<double>::quiet_NaN(), "shape 2 has a cell size z that is not a number of metres"},
      {"infinite cell size", [](ProjectGeometry& g, double v) { g.Shapes[2]->FracLambdax = v; }, inf,
       "shape 3 has a cell size x "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjectGeometry g = testing_project::RichGeometry();
    ASSERT_GE(g.Shapes.size(), 2u);
    ASSERT_GE(g.Shapes[1]->RPoints.size(), 3u);
    c.spoil(g, c.value);
    ProjectGeometry back;
    // The writer puts the bad value out without complaint; it is the reading that refuses it.
    EXPECT_EQ(ReadGeometry(WriteGeometry(g), back), IoCode::kInvalidFormat);
    EXPECT_NE(back.Fault.find(c.reason), std::string::npos) << back.Fault;
  }
  // A kilometre itself is still a length, and a cell size of 0 or below (a shape not subdivided,
  // as a new shape or a typed 0 leaves it) is read back as it was written.
  ProjectGeometry g = testing_project::RichGeometry();
  // Exactly on the limit and negative: the bound is inclusive, while 1000.5 above is refused.
  g.Shapes[0]->Posx = -1000;
  g.Shapes[0]->FracLambdax = 0;
  g.Shapes[1]->FracLambdax = 0;
  g.Shapes[2]->FracLambdaz = -1e-4;
  ProjectGeometry back;
  EXPECT_EQ(ReadGeometry(WriteGeometry(g), back), 0);
  EXPECT_TRUE(back.Fault.empty());
}

TEST(ProjectFormat, TagsAreComparedWhole) {
  // Version numbers do not follow the digits in the tag: "ORLIX_70" is 12, below the 15 of
  // "ORLIX_11_1". A result of 0 means the tag is unknown, as with a trailing blank or lower case.
  EXPECT_EQ(FileVersionFromTag("ORLIX_11_1"), 15);
  EXPECT_EQ(FileVersionFromTag("Tarvo3_1"), 1);
  EXPECT_EQ(FileVersionFromTag("ORLIX_70"), 12);
  EXPECT_EQ(FileVersionFromTag("ORLIX_11_1 "), 0);
  EXPECT_EQ(FileVersionFromTag("orlix_11_1"), 0);
  EXPECT_EQ(FormatTagOf(7), "ORLIX_4.0");
}

// One hand-written file per format that changed the layout: the same rectangle with its ports,
// written with what each format holds (some numbers in fixed notation).
TEST(ProjectFormat, OlderFormatsReadWithTheirDefaults) {
  // In the checks below, the number in each condition is the first format that stores the field;
  // earlier ones must yield the default. Format 9, for example, has its own cell count of 5 but
  // still a gm of 0.
  for (int v : {1, 3, 4, 6, 7, 9, 10, 11, 12, 13, 14}) {
    SCOPED_TRACE(v);
    char name[32];
    std::snprintf(name, sizeof name, "/project/format%02d.kvx", v);
    std::string bytes;
    ASSERT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + name, bytes), 0);
    ProjectGeometry g;
    ASSERT_EQ(ReadGeometry(bytes, g), 0);
    EXPECT_EQ(g.FileVersion, v);
    EXPECT_EQ(g.Header.BoxDimX, 0.01);
    EXPECT_EQ(g.Header.NSubs, 5);
    ASSERT_EQ(g.Shapes.size(), 1u);
    const TMyShape& s = *g.Shapes[0];
    EXPECT_EQ(s.Shape(), TNewShapeType::stNRectangle);
    EXPECT_EQ(s.Posx, 0.001);
    EXPECT_EQ(s.FracLambdaz, 2e-4);
    EXPECT_EQ(s.Resistivity, 1e-8);
    EXPECT_EQ(s.DLayer, 3);
    EXPECT_EQ(s.BorderxR, 0.004);
    EXPECT_EQ(s.PosxExp, v >= 12 ? "W/3" : "");
    EXPECT_EQ(s.gm, v >= 10 ? 0.05 : 0.0);
    // The default here is layer 1, not 0.
    EXPECT_EQ(s.ctrlLayer, v >= 10 ? 2 : 1);
    EXPECT_EQ(s.HorizChan(), v >= 10);
    EXPECT_EQ(s.tand, v >= 11 ? 0.002 : 0.0);
    EXPECT_EQ(s.tandExp, v >= 11 ? "t" : "");
    EXPECT_EQ(s.scaleResistivity, v >= 6 ? 1 : 0);
    EXPECT_EQ(s.scaleFact, v >= 6 ? 2e-6 : 1.0);
    EXPECT_EQ(s.ViaPort, v >= 4 ? 1 : -1);
    EXPECT_EQ(s.InternalPortV, v >= 14 ? 2 : -1);
    EXPECT_EQ(s.InternalPortH, -1);
    EXPECT_EQ(s.Material, -2);
    if (v >= 3) {
      EXPECT_EQ(s.epsr, 4.5);
    }
    EXPECT_EQ(s.StdColor, v >= 7 ? 255u : 0xC0C0C0u);
    EXPECT_EQ(s.UnselColor, v >= 7 ? 65280u : 0x00FFFFu);
    EXPECT_EQ(s.UniformMesh, v >= 9);
    EXPECT_EQ(s.numCellx, v >= 9 ? 5 : GridX);
    EXPECT_EQ(s.noShadowMesh, v >= 13);
    // Formats 1 and 3 give one port, 4 to 13 two, and 14 three. This agrees with the indices
    // above: ViaPort names port 1 from format 4 on, InternalPortV port 2 from format 14 on.
    EXPECT_EQ(g.Ports.size(), v >= 14 ? 3u : v >= 4 ? 2u : 1u);
    if (v >= 14) {
      EXPECT_EQ(g.Ports[2]->kind, TKindPort::kInternal);
      EXPECT_EQ(g.Ports[2]->PosInHostCond, 0.0005);
      EXPECT_TRUE(g.Ports[2]->Orientation);
    }
    EXPECT_EQ(g.HasVariablesTable, v >= 12);
    if (v >= 12) {
      ASSERT_EQ(g.Table.Rows.size(), 1u);
      EXPECT_EQ(g.Table.Rows[0].SheetRow, "W=0.003");
      EXPECT_EQ(g.Table.Rows[0].GridCells[3], v >= 14 ? "Y" : "N");
      EXPECT_EQ(g.Table.ETol, "0.01");
      EXPECT_EQ(g.Table.EMaxIter, 50);
      EXPECT_TRUE(g.Table.CkDeembedToPort);
    } else {
      EXPECT_TRUE(g.Table.Rows.empty());
    }
    // The list has one entry per layer even before format 13, where the names are empty.
    ASSERT_EQ(g.LayerNames.size(), 5u);
    EXPECT_EQ(g.LayerNames[2], v >= 13 ? "mid" : "");
    // The reader stops before the solver-settings section in every format.
    PascalTextReader r = PascalTextReader::FromString(bytes);
    // Skips the tag, since the version is already known here and ReadGeometry, which would do it,
    // keeps its reader to itself.
    r.ReadLine();
    ProjectGeometry again;
    ASSERT_EQ(ReadProjectGeometry(r, v, again), 0);
    // Stopping a line early or late would return some other text here, even if all the fields
    // above had come out right.
    EXPECT_EQ(r.ReadLine(), "* starting section about dielectric stack, frequencies and general options");
  }
}

} // namespace
} // namespace quelmar
