/*
 * Checks the conversion between DXF text and the in-memory drawing in both directions. Drawings
 * built by hand go through to_DXF and are compared as text; text joined from short fragments goes
 * through DxfFromBytes and is compared as layers, entities and extents. What the reader reports
 * takes two paths that the fixture shares between its helpers: messages go to a headless dialog
 * service, which also supplies queued answers, and unknown group 0 names go to a list of skipped
 * kinds. Expected line numbers are counted from the fragments, so changing a fragment's length
 * shifts them.
 */
#include <gtest/gtest.h>

#include "cadexchange/dxf_reader.h"
#include "platform/captioned_dialog.h"
#include "platform/dialogs.h"

namespace quelmar {
namespace {

// DXF text from its lines, each ended by `eol`.
std::string Lines(std::initializer_list<std::string> lines, const std::string& eol = "\r\n") {
  std::string s;
  // The last line gets its end as well, so fragments can be joined with + and the next one starts
  // on a fresh line. An empty string yields a blank line.
  for (const std::string& l : lines)
    s += l + eol;
  return s;
}

const std::string kEntitiesStart = Lines({"0", "SECTION", "2", "ENTITIES"});
const std::string kEnd = Lines({"0", "ENDSEC", "0", "EOF"});

// Installs a headless dialog service for the length of each test, so the reader's messages can be
// compared instead of shown. TearDown puts the earlier service back while dialogs_ still exists,
// because members are destroyed only after it has run.
class DxfFileTest : public ::testing::Test {
protected:
  void SetUp() override { previous_ = SetDialogService(&dialogs_); }
  void TearDown() override { SetDialogService(previous_); }
  // Neither the recorded dialogs nor skipped_ are cleared here. A test that reads several texts
  // and compares per text has to clear them itself between the calls.
  std::unique_ptr<DXF_Object> Read(const std::string& text) { return DxfFromBytes(text, "t.dxf", &skipped_); }
  // Gives the single entity of a layer, or null when the layer is missing or holds anything other
  // than one list with one entity. The pointer belongs to the drawing, so the drawing must be kept
  // in a variable for as long as the result is used.
  static const DXF_Entity* Only(const DXF_Object& d, const std::string& layer) {
    const DXF_Layer* l = d.layer(layer);
    if (!l || l->entity_lists.size() != 1 || l->entity_lists[0]->entities.size() != 1) return nullptr;
    return l->entity_lists[0]->entities[0].get();
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  std::vector<std::string> skipped_;
};

TEST_F(DxfFileTest, WritesTheMinimalFileExactly) {
  DXF_Object d("x");
  d.new_layer("Layer1", true)
      .add_entity_to_layer(std::make_unique<Polyline_>(
          WCS_Z, std::vector<Point3D>{{0, 0, 0}, {4, 0, 0}, {4, 2.5, 0}, {0, 2.5, 0}}, 1, true));
  // Each pair is split at the bar into groups 10 and 20, giving four VERTEX records. Coordinates
  // of entities carry three decimals here, while the header extents below are written in short
  // form: the same height is 2.500 in a vertex and 2.5 in $EXTMAX.
  std::string vertices;
  for (const char* xy : {"0.000|0.000", "4.000|0.000", "4.000|2.500", "0.000|2.500"}) {
    const std::string s = xy;
    vertices += Lines({"0", "VERTEX", "70", "32", "10", s.substr(0, s.find('|')), "20",
                       s.substr(s.find('|') + 1), "30", "0.000"});
  }
  // The whole text is compared, so section order, number formats and the padded viewport value all
  // count. The extents come from the polyline's corners, (0, 0) to (4, 2.5). Its flag 9 combines
  // closed (1) with 3D polyline (8).
  const std::string expected =
      Lines({"0",  "SECTION",  "2", "HEADER",   "9",  "$EXTMIN",    "10", "0",      "20", "0",
             "30", "0",        "9", "$EXTMAX",  "10", "4",          "20", "2.5",    "30", "0",
             "0",  "ENDSEC",   "0", "SECTION",  "2",  "TABLES",     "0",  "TABLE",  "2",  "VPORT",
             "0",  "VPORT",    "2", "*ACTIVE",  "41", "  1.000000", "0",  "ENDTAB", "0",  "TABLE",
             "2",  "LAYER",    "0", "LAYER",    "2",  "Layer1",     "62", "0",      "0",  "ENDTAB",
             "0",  "ENDSEC",   "0", "SECTION",  "2",  "BLOCKS",     "0",  "ENDSEC", "0",  "SECTION",
             "2",  "ENTITIES", "0", "POLYLINE", "8",  "Layer1",     "62", "1",      "70", "9"}) +
      vertices + Lines({"0", "SEQEND", "0", "ENDSEC", "0", "EOF"});
  EXPECT_EQ(d.to_DXF(), expected);

  const std::string empty = DXF_Object().to_DXF();
  // With no entities the extents stay inside out, the minimum at 1e10 and the maximum at -1e10,
  // and are written as plain digits without an exponent.
  EXPECT_NE(empty.find(Lines({"10", "10000000000", "20", "10000000000"})), std::string::npos);
  EXPECT_NE(empty.find(Lines({"10", "-10000000000"})), std::string::npos);
}

TEST_F(DxfFileTest, WriterOrdersLayersAndWritesOnlyWhatDiffers) {
  DXF_Object d;
  for (const char* n : {"A", "B", "C"})
    d.new_layer(n, false).add_entity_to_layer(std::make_unique<Point_>(WCS_Z, Point3D{}, 1));
  // Layer "0" does not exist yet, so this creates it after A, B and C. Being the last layer, it
  // must come first in the LAYER table checked below.
  d.create_or_find_layer("0").add_entity_to_layer(std::make_unique<Block_>("BLK", Point3D{}));
  std::vector<std::unique_ptr<Attrib_>> none;
  // The two inserts differ only in their z scale. With 2 all three factors must be written, even
  // the two that are 1; with 1, 1, 1 the group 41 to 43 run must be absent.
  d.layer("A")->add_entity_to_layer(
      std::make_unique<Insert_>(WCS_Z, Point3D{}, Point3D{1, 1, 2}, 0, 1, none, "BLK"));
  d.layer("B")->add_entity_to_layer(
      std::make_unique<Insert_>(WCS_Z, Point3D{}, Point3D{1, 1, 1}, 0, 1, none, "BLK"));
  d.layer("C")->add_entity_to_layer(
      std::make_unique<Solid_>(WCS_Z, std::vector<Point3D>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1, 2.5));
  const std::string t = d.to_DXF();
  const auto at = [&](const std::string& s) { return t.find(s); };
  // A name in group 2 followed directly by group 62 occurs in the LAYER table, whereas entities
  // name their layer in group 8. That is how the searches tell table order from entity order.
  EXPECT_LT(at("2\r\n0\r\n62"), at("2\r\nC\r\n62")); // LAYER table from the last layer to the first
  EXPECT_LT(at("2\r\nC\r\n62"), at("2\r\nB\r\n62"));
  EXPECT_LT(at("8\r\nA\r\n"), at("8\r\nB\r\n")); // entities in layer order
  EXPECT_LT(at("8\r\nB\r\n"), at("8\r\nC\r\n"));
  EXPECT_NE(at("41\r\n1.000\r\n42\r\n1.000\r\n43\r\n2.000\r\n"), std::string::npos);
  EXPECT_EQ(t.find("41\r\n1.000\r\n42\r\n1.000\r\n43\r\n1.000"), std::string::npos);
  // The triangle repeats its third corner; the thickness is in the 23-character real format.
  EXPECT_NE(at("13\r\n1.000\r\n23\r\n1.000\r\n33\r\n0.000\r\n39\r\n 2.50000000000000E+0000\r\n"),
            std::string::npos);
  // The block was added to a layer like an entity, yet it must come out in the BLOCKS section,
  // with that layer in its group 8.
  EXPECT_NE(at("0\r\nSECTION\r\n2\r\nBLOCKS\r\n0\r\nBLOCK\r\n8\r\n0\r\n2\r\nBLK\r\n"), std::string::npos);
}

// Writing, reading and writing again gives the same text: every entity kind survives.
TEST_F(DxfFileTest, RoundTripKeepsEveryEntity) {
  DXF_Object d("round");
  DXF_Layer& zero = d.new_layer("0", false);
  auto block = std::make_unique<Block_>("PAD", Point3D{1, 1, 0});
  block->entities.push_back(std::make_unique<Line_>(Point3D{1, 1, 0}, Point3D{2, 1, 0}, 3));
  zero.add_entity_to_layer(std::move(block));
  DXF_Layer& l = d.new_layer("Metal 1", false);
  // No entity below is given colour 5, so a 5 found on the polyline after reading can only have
  // come from the layer.
  l.layer_colinx = 5;
  l.add_entity_to_layer(std::make_unique<Point_>(WCS_Z, Point3D{1, 2, 3}, 1));
  // The coordinates differ widely in size to exercise the number format. Since the test compares
  // texts, it shows that a second writing yields the same digits, not that the value in memory is
  // bit for bit the same.
  l.add_entity_to_layer(std::make_unique<Line_>(Point3D{0, 0, 0}, Point3D{0.00035, 12345.5, 0}, 2));
  l.add_entity_to_layer(std::make_unique<Circle_>(WCS_Z, Point3D{5, 5, 0}, 1.25, 3));
  l.add_entity_to_layer(std::make_unique<Arc_>(Point3D{0, 0, -1}, Point3D{5, 5, 0}, 2, 30, 120, 4));
  l.add_entity_to_layer(
      std::make_unique<Text_>(WCS_Z, Point3D{1, 1, 0}, Point3D{2, 1, 0}, "label", 0.5, 6, 1));
  l.add_entity_to_layer(std::make_unique<Polyline_>(
      WCS_Z, std::vector<Point3D>{{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 3, 0}}, 256, true));
  l.add_entity_to_layer(
      std::make_unique<Polyline_>(WCS_Z, std::vector<Point3D>{{0, 0, 1}, {4, 0, 1}}, 1, false));
  l.add_entity_to_layer(
      std::make_unique<Face3D_>(std::vector<Point3D>{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}}, 7, true));
  l.add_entity_to_layer(
      std::make_unique<Solid_>(WCS_Z, std::vector<Point3D>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 8, 2.5));
  // The point count has to match the mesh size: 3 x 2 needs these 6 points. A mesh with too few is
  // dropped on reading, as EntityKindsAndTheirLimits shows.
  l.add_entity_to_layer(std::make_unique<Polygon_mesh_>(
      std::vector<Point3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {0, 2, 0}, {1, 2, 0}}, 3, 2, 33, 9));
  // Face corners are zero-based indices into the point list, and -1 marks an unused fourth corner,
  // so the first face is a triangle and the second a quadrilateral.
  l.add_entity_to_layer(
      std::make_unique<Polyface_mesh_>(std::vector<Point3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}},
                                       std::vector<polyface>{{{0, 1, 2, -1}}, {{1, 3, 2, 0}}}, 10));
  std::vector<std::unique_ptr<Attrib_>> none;
  // The name must match the block defined on layer "0" above, since the reader refuses an insert
  // whose block is undefined.
  auto ref = std::make_unique<Insert_>(WCS_Z, Point3D{10, 0, 0}, Point3D{2, 2, 1}, 45, 11, none, "PAD");
  l.add_entity_to_layer(std::move(ref));

  const std::string first = d.to_DXF();
  const auto back = Read(first);
  EXPECT_TRUE(dialogs_.Texts().empty());
  // The LAYER table is written from the last layer to the first and read in file order, so
  // the table alternates between rounds; everything else is the same text after one round.
  const std::string second = back->to_DXF();
  EXPECT_EQ(second.substr(second.find("BLOCKS")), first.substr(first.find("BLOCKS")));
  // Two rounds bring the table back: layers 0, Metal 1 are written as Metal 1, 0, read in that
  // order, written as 0, Metal 1, and so read back in the order they started with.
  EXPECT_EQ(Read(second)->to_DXF(), first);
  EXPECT_EQ(back->layer("Metal 1")->layer_colinx, 5);
  // Index 5 follows from the order of adding: point, line, circle, arc and text each opened a list
  // of their own, so the first polyline opens the sixth. Adding another kind before it would shift
  // the index.
  const auto* pl = dynamic_cast<const Polyline_*>(back->layer("Metal 1")->entity_lists[5]->entities[0].get());
  ASSERT_NE(pl, nullptr);
  EXPECT_TRUE(pl->closed);
  EXPECT_EQ(pl->numvertices(), 4);
  EXPECT_EQ(pl->colinx, 5); // colour 256 ("by layer") took the layer's colour
}

TEST_F(DxfFileTest, LineEndsCodesAndEmptyLines) {
  const std::string entity = Lines({"0", "POINT", "8", "L", "10", "1.5", "20", "2", "30", "0"});
  // The LF and CR texts have no EOF group. The LF one must still be read, so ENDSEC is enough to
  // close the entities. With CR alone the text has no line ends the reader accepts.
  struct Case {
    std::string name, text;
    bool read;
  } cases[] = {
      {"CR LF", kEntitiesStart + entity + kEnd, true},
      {"LF",
       Lines({"0", "SECTION", "2", "ENTITIES", "0", "POINT", "8", "L", "10", "1.5", "0", "ENDSEC"}, "\n"),
       true},
      {"leading blanks and empty lines",
       kEntitiesStart + Lines({"  0", "POINT", "", "  8", "L", " 10", "1.5"}) + kEnd, true},
      {"CR alone", Lines({"0", "SECTION", "2", "ENTITIES", "0", "POINT", "8", "L", "0", "ENDSEC"}, "\r"),
       false},
  };
  for (const Case& c : cases) {
    dialogs_.Clear();
    const auto d = Read(c.text);
    // The result is dereferenced for the failing case too: the reader hands back a drawing even
    // when it found no entities, and only the dialog tells the difference.
    const auto* p = dynamic_cast<const Point_*>(Only(*d, "L"));
    EXPECT_EQ(p != nullptr, c.read) << c.name;
    if (p) {
      EXPECT_EQ(p->p1.x, 1.5) << c.name;
    }
    EXPECT_EQ(dialogs_.Texts().empty(), c.read) << c.name;
  }
  // A code line with a trailing blank cannot be read: the entity before it fails and the entity
  // section never ends.
  const auto d = Read(kEntitiesStart + entity + Lines({"0 ", "ENDSEC", "0", "EOF"}));
  EXPECT_EQ(dialogs_.Texts().back(), "No Entities or invalid Entities section in DXF file");
}

TEST_F(DxfFileTest, SectionsAreSearchedInOrder) {
  const auto d = Read(Lines({"0", "SECTION", "2", "CLASSES", "0", "CLASS", "0", "ENDSEC"}) + kEntitiesStart +
                      Lines({"0", "LINE", "10", "0", "20", "0", "11", "3", "21", "4", "0", "TRACE"}) + kEnd);
  ASSERT_NE(Only(*d, ""), nullptr); // no group 8: the layer with the empty name
  // HEADER, TABLES and BLOCKS were each looked for from the start: every 0 group met on the way
  // is listed, repeats included, then the entities' own unknown kinds.
  const std::vector<std::string> scan = {"CLASS", "ENDSEC", "LINE", "TRACE", "ENDSEC", "EOF"};
  std::vector<std::string> expected;
  // One pass each for HEADER, TABLES and BLOCKS, none of which is in the text, makes 3 x 6 names.
  // The search for ENTITIES then passes CLASS and ENDSEC and stops, and TRACE is met while reading
  // the entities, 21 names in all.
  for (int i = 0; i < 3; ++i)
    expected.insert(expected.end(), scan.begin(), scan.end());
  expected.push_back("CLASS");
  expected.push_back("ENDSEC");
  expected.push_back("TRACE");
  EXPECT_EQ(skipped_, expected);
  EXPECT_TRUE(dialogs_.Texts().empty());
  // Extents folded from the entities, starting at the origin.
  EXPECT_EQ(d->emax.x, 3);
  EXPECT_EQ(d->emax.y, 4);

  skipped_.clear();
  // The TABLES section is complete and only ENTITIES is absent. That alone must give exactly one
  // message, and it carries no line number.
  Read(Lines({"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "0", "LAYER", "2", "X", "0",
              "ENDTAB", "0", "ENDSEC", "0", "EOF"}));
  EXPECT_EQ(dialogs_.Texts(),
            std::vector<std::string>{"No Entities or invalid Entities section in DXF file"});
}

TEST_F(DxfFileTest, HeaderExtentsStandOnlyWhenBothAreSet) {
  const std::string line =
      kEntitiesStart + Lines({"0", "LINE", "8", "L", "10", "5", "20", "5", "11", "6", "21", "7"}) + kEnd;
  auto header = [](const char* minx, const char* maxx) {
    return Lines({"0", "SECTION", "2", "HEADER", "9", "$EXTMIN", "10", minx, "20", minx, "9", "$EXTMAX", "10",
                  maxx, "20", maxx, "0", "ENDSEC"});
  };
  // The line spans (5, 5) to (6, 7). Placeholders that form no box (1e20 and -1e20, as writers
  // leave them) or a missing header give the entities' own extents, without the origin.
  struct Case {
    // A null minx stands for a file with no HEADER section. The "0" case makes sure that a minimum
    // of zero counts as a set value.
    const char *minx, *maxx;
    // One x and one y value are enough: the header helper uses the same number for both axes, and
    // the line's own extents differ between them, with 5 as least x and 7 as greatest y.
    double emin, emax;
  } cases[] = {{"1", "100", 1, 100}, {"0", "100", 0, 100}, {"1e20", "-1e20", 5, 7}, {nullptr, nullptr, 5, 7}};
  for (const Case& c : cases) {
    const auto d = Read((c.minx ? header(c.minx, c.maxx) : std::string()) + line);
    EXPECT_EQ(d->emin.x, c.emin) << (c.minx ? c.minx : "no header");
    EXPECT_EQ(d->emax.y, c.emax) << (c.minx ? c.minx : "no header");
  }
}

TEST_F(DxfFileTest, EntityKindsAndTheirLimits) {
  // Block B has to be defined ahead of the entities because the INSERT further down refers to it.
  std::string text =
      Lines({"0", "SECTION", "2", "BLOCKS", "0",    "BLOCK", "8", "0", "2",      "B", "10",
             "0", "20",      "0", "0",      "LINE", "11",    "1", "0", "ENDBLK", "0", "ENDSEC"}) +
      kEntitiesStart;
  // The fourth corner repeats the third at (1, 1), so the face must count as a triangle with 3
  // vertices.
  text += Lines({"0",  "3DFACE", "8",  "F", "10", "0", "20", "0", "11", "1",
                 "21", "0",      "12", "1", "22", "1", "13", "1", "23", "1"});
  text += Lines({"0", "POLYLINE", "8", "M", "66", "1", "70", "16", "71", "2", "72", "2", "0", "VERTEX", "70",
                 "64", "0", "SEQEND"}); // 1 vertex for a 2 x 2 mesh: dropped
  // Three records flagged 192 are points and the one flagged 128 is a face, which must not count
  // as a vertex. Its corners 1, -2, 3 are one-based in the file; the sign is dropped and 1
  // subtracted, giving 0, 1, 2, and the absent fourth corner becomes -1.
  text += Lines({"0",  "POLYLINE", "8",  "P",   "66", "1",      "70", "64",  "0",  "VERTEX",
                 "70", "192",      "10", "1",   "0",  "VERTEX", "70", "192", "20", "1",
                 "0",  "VERTEX",   "70", "192", "10", "1",      "20", "1",   "0",  "VERTEX",
                 "70", "128",      "71", "1",   "72", "-2",     "73", "3",   "0",  "SEQEND"});
  text += Lines({"0", "INSERT", "8", "I",     "2", "B",   "10", "3",      "66", "1",
                 "0", "ATTRIB", "2", "value", "1", "TAG", "0",  "SEQEND", "8",  "I"});
  text += kEnd;
  const auto d = Read(text);
  // The streamed text is evaluated only if the check fails, which is when a first message exists.
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts()[0];
  const auto* face = dynamic_cast<const Face3D_*>(Only(*d, "F"));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->numvertices(), 3);
  // The layer itself exists although its only entity was dropped, so it can be dereferenced here.
  // The drop causes no dialog either.
  EXPECT_EQ(d->layer("M")->num_lists(), 0);
  const auto* mesh = dynamic_cast<const Polyface_mesh_*>(Only(*d, "P"));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->numvertices(), 3);
  ASSERT_EQ(mesh->numfaces(), 1);
  EXPECT_EQ(std::vector<int>(mesh->facelist[0].nf, mesh->facelist[0].nf + 4),
            (std::vector<int>{0, 1, 2, -1}));
  const auto* ins = dynamic_cast<const Insert_*>(Only(*d, "I"));
  ASSERT_NE(ins, nullptr);
  ASSERT_EQ(ins->num_attribs(), 1);
  EXPECT_EQ(ins->attribs[0]->textstr, "value"); // group 2
  EXPECT_EQ(ins->attribs[0]->tagstr, "TAG");    // group 1
  EXPECT_EQ(ins->scale.x, 1);                   // absent scale factors are 1
}

// Faults inside ENTITIES are shown with their line; OK goes on, Cancel ends the reading.
TEST_F(DxfFileTest, EntityFaultsNameTheirLine) {
  std::string many = Lines({"0", "POLYLINE", "8", "L"});
  // One vertex more than the 8192 the message names, so the last one triggers the fault.
  for (int i = 0; i < 8193; ++i)
    many += Lines({"0", "VERTEX", "10", "1"});
  many += Lines({"0", "SEQEND"});
  std::string attribs = Lines({"0", "INSERT", "8", "L", "2", "B", "66", "1"});
  for (int i = 0; i < 257; ++i)
    attribs += Lines({"0", "ATTRIB", "1", "T"});
  attribs += Lines({"0", "SEQEND"});
  const std::string block =
      Lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B", "0", "ENDBLK", "0", "ENDSEC"});
  // The expected line is that of the last group read when the fault is noticed. A bad number is
  // caught on its own value line, 4 + 6 = 10. An undefined block shows only once the next group 0
  // has ended the INSERT, 4 + 6 + 2 = 12. The surplus vertex is caught at its own VERTEX line, and
  // the polyface index and the attribute count at SEQEND. The block prefix adds 12 lines.
  struct Case {
    std::string name, body, message;
    int line;
    std::string prefix = "";
  } cases[] = {
      {"float", Lines({"0", "LINE", "8", "L", "10", "1,5"}), "Invalid Floating point conversion", 10},
      {"integer", Lines({"0", "LINE", "8", "L", "62", "red"}), "Invalid Integer conversion", 10},
      {"undefined block", Lines({"0", "INSERT", "8", "L", "2", "NONE", "0", "LINE"}),
       "Cannot reference an undefined BLOCK\r\n\r\n(File may not have been saved with BLOCKs)\r\n", 12},
      {"vertex count", many, "Polyline contained more than 8192 vertices", 4 + 4 + 8192 * 4 + 2},
      {"polyface index", Lines({"0", "POLYLINE", "8",  "L",   "70", "64", "0",  "VERTEX", "70", "192",
                                "0", "VERTEX",   "70", "128", "71", "1",  "72", "5",      "0",  "SEQEND"}),
       "Error reading POLYLINE entity", 24},
      {"attribute count", attribs, "Error reading INSERT entity", 12 + 4 + 8 + 257 * 4 + 2, block},
  };
  for (const Case& c : cases) {
    dialogs_.Clear();
    dialogs_.QueueAnswer(mrOk);
    // A sound POINT on layer K follows every faulty body. Finding it afterwards proves that the
    // reader picked up again at the next entity.
    const std::string text = c.prefix + kEntitiesStart + c.body + Lines({"0", "POINT", "8", "K"}) + kEnd;
    const auto d = Read(text);
    const std::string expected =
        c.message + "\r\nError occured at or near line number " + std::to_string(c.line);
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{expected}) << c.name;
    EXPECT_NE(Only(*d, "K"), nullptr) << c.name; // the reading went on after OK
  }

  dialogs_.Clear();
  dialogs_.QueueAnswer(mrCancel);
  const auto d = Read(kEntitiesStart + cases[0].body + Lines({"0", "POINT", "8", "K"}) + kEnd);
  // The fault is reported first and the abort after it, so only the last message is compared.
  // Layer K must be missing because the reading stopped ahead of it.
  EXPECT_EQ(dialogs_.Texts().back(), "User aborted");
  EXPECT_EQ(d->layer("K"), nullptr);
}

// The reader's boxes carry its own captions: an error that ends the reading "DXF Read Error", a
// fault of one entity "DXF read error warning".
TEST_F(DxfFileTest, ErrorBoxesCarryTheReadersCaptions) {
  // Handing the request on to Ask keeps the text recording and queued answers of HeadlessDialogs
  // working, so this service adds nothing but the list of captions.
  struct Captioning : HeadlessDialogs, CaptionedDialogs {
    std::vector<std::string> captions;
    int AskCaptioned(const DialogRequest& request, const std::string& caption, bool) override {
      captions.push_back(caption);
      return Ask(request, false);
    }
  } captioning;
  SetDialogService(&captioning);
  Read(Lines({"0", "SECTION", "2", "TABLES", "0", "ENDSEC", "0", "EOF"}));
  captioning.QueueAnswer(mrOk);
  Read(kEntitiesStart + Lines({"0", "LINE", "8", "L", "10", "1,5", "0", "POINT", "8", "K"}) + kEnd);
  EXPECT_EQ(captioning.captions, (std::vector<std::string>{"DXF Read Error", "DXF read error warning"}));
  EXPECT_EQ(captioning.Texts().front(), "No Entities or invalid Entities section in DXF file");
  // The service is a local object and must be uninstalled before it goes out of scope. The checks
  // above are EXPECTs, which do not leave the function; an ASSERT that failed would skip this
  // line.
  SetDialogService(&dialogs_);
}

// A block that refers to itself would draw itself without end: the reference is refused like
// one to a block not yet defined, and the reading ends there.
TEST_F(DxfFileTest, BlockReferringToItselfIsRefused) {
  const auto d = Read(Lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B", "0", "INSERT", "2", "B",
                             "0", "ENDBLK", "0", "ENDSEC"}) +
                      kEntitiesStart + Lines({"0", "INSERT", "8", "L", "2", "B"}) + kEnd);
  EXPECT_EQ(dialogs_.Texts(),
            std::vector<std::string>{
                "Cannot reference an undefined BLOCK\r\n\r\n(File may not have been saved with "
                "BLOCKs)\r\n\r\nError occured at or near line number 14"});
  EXPECT_EQ(d->layer("L"), nullptr);
}

} // namespace
} // namespace quelmar
