// The imports and exports against the layout: layer mapping, the automatic stack, rectangles,
// enclosures, units, and the files the exports write.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "../editor/editor_fixture.h"
#include "cadexchange/cad_translation.h"
#include "cadexchange/cad_wiring.h"
#include "cadexchange/dxf_reader.h"
#include "cadexchange/exchange_dialogs.h"
#include "cadexchange/gdsii_library.h"
#include "cadexchange/layout_import.h"
#include "gds_bytes.h"
#include "layer_stack_edit.h"
#include "peer_tools.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "program_services_scope.h"
#include "project/command_line.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "temp_folder.h"
#include "watchdog.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quelmar {
namespace {

using test::GdsBytes;

class TranslationTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    FmImportDLG = TFmImportDLG{};
    FmDialogExportDXF = TFmDialogExportDXF{};
    ClearDXFImage();
    FmEvents.Memo1.Lines.Clear();
    DLGBoxDim.ComboBox1ItemIndex = 2; // mm
    DLGBoxDim.ComboBox1Change();
  }
  void TearDown() override {
    FmImportDLG.ShowModal = nullptr;
    ClearDXFImage();
    EditorTest::TearDown();
  }
  // The CAD exchange's part of the program's project services, as the application wires it: the
  // command line's GDSII import and New's dropping of the background drawing.
  struct CadServices : TEditorProjectServices {
    bool ImportGDSFile(const std::string& file) override { return quelmar::ImportGDSFile(file, true); }
    void ResetProjectWindows() override { ClearDXFImage(); }
  } services_;
  const ProgramServicesScope scope_{services_};

  static std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The dialog answers OK after `edit` changed it.
  static void AnswerOk(std::function<void(TFmImportDLG&)> edit = {}) {
    FmImportDLG.ShowModal = [edit](TFmImportDLG& d) {
      if (edit) edit(d);
      return mrOk;
    };
  }
  static int EditorLayerOf(const TMyShape& s) { return NSubs - s.DLayer - 1; }
};

TEST_F(TranslationTest, GdsAutoMapBuildsANewStack) {
  GdsBytes b;
  b.Library().Structure("TOP");
  b.Boundary(7, {0, 0, 2000, 0, 2000, 1000, 0, 0});
  b.Boundary(2, {1000, 0, 3000, 0, 3000, 2000, 1000, 2000, 1000, 0}); // a square: a rectangle
  b.Boundary(5, {0, 0, 500, 500, 0, 1000, 0, 0});
  b.Rec(0x0A00).Text(0x1206, "CELL").Int4(0x1003, {0, 0}).Rec(0x1100);
  b.Rec(0x0B00).Text(0x1206, "ARR").Int2(0x1302, {2, 2}).Int4(0x1003, {0, 0, 10, 0, 0, 10}).Rec(0x1100);
  b.Rec(0x0700).Rec(0x0400);
  ImportGDSFile(File("automap.gds", b.bytes), true);

  EXPECT_TRUE(dialogs_.Texts().empty());
  EXPECT_EQ(NumEditLevels, 4);
  ASSERT_EQ(NSubs, 7);
  const double h[] = {1000, 5e-4, 1e-6, 1e-9, 1e-6, 0.001, 1000};
  for (int i = 1; i <= 7; ++i)
    EXPECT_EQ(HLayer[static_cast<std::size_t>(i)], h[i - 1]) << i;
  EXPECT_EQ(EpsLayer[2].Re, 12.9);
  EXPECT_EQ(FmEditShape.TabControl1Tabs.size(), 4u);
  EXPECT_EQ(CurrentDLayer, 5);
  EXPECT_EQ(LayerNames, std::vector<std::string>(7));
  // The enclosure is the library's extent: 3000 x 2000 nm (the stream's 1e-9 is not the double
  // nearest to it, hence the tolerance).
  EXPECT_NEAR(BoxDimX, 3e-6, 1e-20);
  EXPECT_NEAR(BoxDimZ, 2e-6, 1e-20);
  ASSERT_EQ(ListaOggetti.size(), 3u);
  std::map<int, const TMyShape*> byLayer;
  for (const auto& s : ListaOggetti)
    byLayer[EditorLayerOf(*s)] = s.get();
  ASSERT_EQ(byLayer.size(), 3u);
  EXPECT_EQ(byLayer[1]->Shape(), TNewShapeType::stNRectangle); // GDSII layer 2
  EXPECT_NEAR(byLayer[1]->Posx, 1e-6, 1e-20);
  EXPECT_NEAR(byLayer[1]->Dimx, 2e-6, 1e-20);
  EXPECT_EQ(byLayer[1]->RPoints.size(), 4u);
  EXPECT_EQ(byLayer[2]->Shape(), TNewShapeType::stNPolygon); // GDSII layer 5
  EXPECT_EQ(byLayer[3]->RPoints.size(), 3u);                 // GDSII layer 7
  EXPECT_EQ(
      FmEvents.Memo1.Lines.All(),
      (std::vector<std::string>{"Skipped Reference to structure CELL", "Skipped Array of structures ARR",
                                "GDSII import: left out 1 reference, 1 array"}));
  EXPECT_TRUE(ProjectModified());
  EXPECT_EQ(FmEditShape.StatusPanel1, "Translation Done");
}

// A ".GDS" file named on the command line is imported into the new project without a dialog.
TEST_F(TranslationTest, CommandLineImportsGdsWithoutDialog) {
  InstallCadexchangeWiring();
  GdsBytes b;
  b.Library().Structure("TOP").Boundary(9, {0, 0, 4000, 0, 4000, 1000, 0, 1000, 0, 0});
  b.Boundary(3, {0, 0, 1000, 0, 1000, 3000, 0, 0}).Rec(0x0700).Rec(0x0400);
  const std::string path = File("LAYOUT.GDS", b.bytes);
  TCommandLineHost host(services_);
  RunCommandLine({path}, host);
  EXPECT_EQ(NSubs, 6);
  ASSERT_EQ(ListaOggetti.size(), 2u);
  EXPECT_EQ(EditorLayerOf(*ListaOggetti[0]), 1); // GDSII layer 3, sorted first
  EXPECT_NEAR(BoxDimX, 4e-6, 1e-20);
  EXPECT_TRUE(dialogs_.Texts().empty());
}

TEST_F(TranslationTest, GdsDialogChoosesLayersAndStructures) {
  GdsBytes b;
  b.Library().Structure("A");
  b.Boundary(1, {0, 0, 1000, 0, 1000, 1000, 0, 1000, 0, 0});
  b.Boundary(12, {0, 0, 500, 0, 500, 500, 0, 500, 0, 0});
  b.Boundary(3, {0, 0, 700, 0, 700, 700, 0, 0});
  b.Rec(0x0700).Structure("B").Boundary(1, {0, 0, 100, 0, 100, 100, 0, 0}).Rec(0x0700).Rec(0x0400);
  AddRect(0, 0, 1e-3, 1e-3, NSubs - 2); // a shape to keep
  AnswerOk([](TFmImportDLG& d) {
    EXPECT_EQ(d.Caption, "GDSII Translator");
    EXPECT_TRUE(d.CBDiscardPreviousVisible);
    EXPECT_EQ(d.LayerList, (std::vector<std::string>{"Layer1=1", "Layer12=1", "Layer3=1"}));
    EXPECT_EQ(d.StructureList, (std::vector<std::string>{"1:A=yes", "2:B=yes"}));
    d.CBDiscardPrevious = false;
    d.LayerList = {"Layer12=1", "Layer1=2", "Layer3=0"}; // order does not matter
    d.StructureListItemIndex = 1;
    d.ComboStructureItemIndex = 1;
    d.ComboStructureChange();
  });
  const double box = BoxDimX;
  ImportGDSFile(File("dialog.gds", b.bytes), false);
  EXPECT_EQ(BoxDimX, box); // kept
  ASSERT_EQ(ListaOggetti.size(), 3u);
  std::multiset<std::pair<int, long>> placed; // editor layer, width [nm]
  for (const auto& s : ListaOggetti)
    placed.insert({EditorLayerOf(*s), std::lround(s->Dimx * 1e9)});
  EXPECT_EQ(placed, (std::multiset<std::pair<int, long>>{{1, 1000000}, {1, 500}, {2, 1000}}));
  EXPECT_FALSE(FmImportDLG.CbAutoMapVisible);
}

// A discarding import takes the enclosure from the library's extent, also from an outline on a
// layer the user ignores: the lines keep their place inside it and stay off the walls.
TEST_F(TranslationTest, GdsEnclosureIsTheLibrarysExtentAlsoOverIgnoredLayers) {
  GdsBytes b;
  b.Library().Structure("COUPLER");
  b.Boundary(1, {1500000, 1500000, 6500000, 1500000, 6500000, 2000000, 1500000, 2000000, 1500000, 1500000});
  b.Boundary(1, {1500000, 4000000, 6500000, 4000000, 6500000, 4500000, 1500000, 4500000, 1500000, 4000000});
  b.Boundary(2, {0, 0, 8000000, 0, 8000000, 6000000, 0, 6000000, 0, 0});
  b.Rec(0x0700).Rec(0x0400);
  AddRect(0, 0, 1e-3, 1e-3, NSubs - 2); // replaced by the import
  AnswerOk([](TFmImportDLG& d) {
    ASSERT_TRUE(d.CBDiscardPreviousVisible);
    d.CBDiscardPrevious = true;
    d.LayerList = {"Layer1=1", "Layer2=0"}; // the outline: "Ignore Layer"
  });
  dialogs_.QueueAnswer(mrNo); // should the discarded work be saved: no
  ASSERT_TRUE(ImportGDSFile(File("coupler.gds", b.bytes), false));
  EXPECT_NEAR(BoxDimX, 8e-3, 1e-15);
  EXPECT_NEAR(BoxDimZ, 6e-3, 1e-15);
  ASSERT_EQ(ListaOggetti.size(), 2u);
  for (const auto& s : ListaOggetti) {
    EXPECT_NEAR(s->Posx, 1.5e-3, 1e-15);
    EXPECT_NEAR(s->Dimx, 5e-3, 1e-15);
    EXPECT_NEAR(s->Dimz, 0.5e-3, 1e-15);
  }
  std::set<long> rows;
  for (const auto& s : ListaOggetti)
    rows.insert(std::lround(s->Posy * 1e6));
  EXPECT_EQ(rows, (std::set<long>{1500, 4000}));

  // An extent of zero in one direction gives no enclosure: refused with a message.
  GdsBytes line;
  line.Library().Structure("A").Boundary(1, {0, 0, 1000, 0, 0, 0}).Rec(0x0700).Rec(0x0400);
  dialogs_.Clear();
  AnswerOk([](TFmImportDLG& d) { d.CBDiscardPrevious = true; });
  EXPECT_FALSE(ImportGDSFile(File("line.gds", line.bytes), false));
  EXPECT_EQ(dialogs_.Texts(),
            std::vector<std::string>{
                "The file holds no geometry with an area to import; the layout is left as it was"});
  EXPECT_NEAR(BoxDimX, 8e-3, 1e-15);
  EXPECT_EQ(ListaOggetti.size(), 2u);
}

// Nothing with an area, or more layers than a stack holds: the layout stays as it was.
TEST_F(TranslationTest, GdsImportRefusesWhatCannotBeLaid) {
  AddRect(0, 0, 1e-3, 1e-3, NSubs - 2);
  const int nsubs = NSubs;
  const double box = BoxDimX;
  GdsBytes flat;
  flat.Library().Structure("A").Boundary(1, {0, 0, 1000, 0, 0, 0}).Rec(0x0700).Rec(0x0400);
  ImportGDSFile(File("flat.gds", flat.bytes), true);
  GdsBytes many;
  many.Library().Structure("A");
  for (int layer = 1; layer <= 47; ++layer)
    many.Boundary(layer, {0, 0, 1000, 0, 1000, 1000, 0, 0});
  many.Rec(0x0700).Rec(0x0400);
  ImportGDSFile(File("many.gds", many.bytes), true);
  EXPECT_EQ(dialogs_.Texts(),
            (std::vector<std::string>{
                "The file holds no geometry with an area to import; the layout is left as it was",
                "The file uses 47 layers; at most 46 layers can be mapped automatically"}));
  EXPECT_EQ(NSubs, nsubs);
  EXPECT_EQ(BoxDimX, box);
  EXPECT_EQ(ListaOggetti.size(), 1u);
  EXPECT_FALSE(ProjectModified());
}

TEST_F(TranslationTest, GdsExportWritesNanometres) {
  BoxDimX = 1e-3;
  BoxDimZ = 0.5e-3;
  ProjectFileName = "/home/someone/secret folder/My Filter v2.kvx";
  TMyShape& s = AddRect(4.1 * 0.001, 1.5e-9, 1e-6, 2e-6, NSubs - 3); // editor layer 2
  AddRect(0, 0, 1e-6, 1e-6, NSubs - 2);                              // editor layer 1, unchecked
  ASSERT_EQ(s.RPoints[0].x, 0.0040999999999999995);
  FmDialogExportDXF.Prepare(false);
  FmDialogExportDXF.LayerListChecked[0] = false;
  const std::string path = ::testing::TempDir() + "export.gds";
  ExportGDSFile(path);

  TGDSHandler lib;
  lib.LoadFromFile(path);
  ASSERT_TRUE(lib.GDSLoaded) << lib.LoadError();
  EXPECT_EQ(lib.VerNumber, 5);
  EXPECT_EQ(lib.LibraryName, "My_Filter_v2");
  ASSERT_EQ(lib.StructureList.size(), 1u);
  EXPECT_EQ(lib.StructureList[0]->Name, "My_Filter_v2");
  const auto& el = lib.StructureList[0]->Elements;
  ASSERT_EQ(el.size(), 2u);
  const auto& ground = dynamic_cast<const TGDSBoundary&>(*el[0]);
  EXPECT_EQ(ground.Layer, 0);
  EXPECT_EQ(ground.Lxy,
            (std::vector<GdsPoint>{{0, 0}, {1000000, 0}, {1000000, 500000}, {0, 500000}, {0, 0}}));
  const auto& shape = dynamic_cast<const TGDSBoundary&>(*el[1]);
  EXPECT_EQ(shape.Layer, 2);
  EXPECT_EQ(shape.Lxy.front(), (GdsPoint{4100000, 1}));
  EXPECT_EQ(shape.Lxy.size(), 5u);

  AddRect(3.0, 0, 1e-6, 1e-6, NSubs - 3); // 3 m: beyond the 32-bit nanometre range
  EXPECT_THROW(ExportGDSFile(path), CadFileError);
  EXPECT_TRUE(TGDSHandler().WriteToBytes().size() > 0);
}

std::string DxfText(const std::string& entities) {
  return "0\r\nSECTION\r\n2\r\nENTITIES\r\n" + entities + "0\r\nENDSEC\r\n0\r\nEOF\r\n";
}
std::string ClosedPolyline(const std::string& layer, std::initializer_list<std::pair<int, int>> pts) {
  std::string s = "0\r\nPOLYLINE\r\n8\r\n" + layer + "\r\n66\r\n1\r\n70\r\n1\r\n";
  for (const auto& [x, y] : pts)
    s += "0\r\nVERTEX\r\n10\r\n" + std::to_string(x) + "\r\n20\r\n" + std::to_string(y) + "\r\n";
  return s + "0\r\nSEQEND\r\n";
}

TEST_F(TranslationTest, DxfImportMapsLayersAndKeepsTheDrawing) {
  const std::string path =
      File("import.dxf", DxfText(ClosedPolyline("Metal", {{0, 0}, {4, 0}, {4, 2}, {0, 2}}) +
                                 ClosedPolyline("Skip", {{0, 0}, {1, 0}, {1, 1}}) +
                                 "0\r\nCIRCLE\r\n8\r\nMetal\r\n10\r\n1\r\n20\r\n1\r\n40\r\n0.5\r\n"));
  AnswerOk([](TFmImportDLG& d) {
    EXPECT_EQ(d.Caption, "DXF Translator");
    EXPECT_FALSE(d.CBDiscardPreviousVisible); // the layout is empty
    EXPECT_EQ(d.LayerList, (std::vector<std::string>{"Metal=1", "Skip=1"}));
    d.LayerListItemIndex = 1;
    d.ComboEMLayerItemIndex = static_cast<int>(d.ComboEMLayerItems.size()) - 1;
    d.ComboEMLayerChange();
  });
  ImportDXFFile(path);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  const TMyShape& s = *ListaOggetti[0];
  EXPECT_EQ(s.Shape(), TNewShapeType::stNRectangle);
  EXPECT_EQ(EditorLayerOf(s), 1);
  EXPECT_DOUBLE_EQ(s.Dimx, 0.004);
  EXPECT_DOUBLE_EQ(s.Dimz, 0.002);
  EXPECT_DOUBLE_EQ(BoxDimX, 0.004);
  EXPECT_TRUE(DXFImageLoaded);
  ASSERT_NE(DXFImage, nullptr);
  EXPECT_EQ(DXFImage->num_layers(), 2);
  EXPECT_EQ(FmImportDLG.tx, 0);
  EXPECT_EQ(FmEditShape.StatusPanel1, "Translation end");

  // Again into the kept layout with "Skip completely overlapped items": nothing new.
  AnswerOk([](TFmImportDLG& d) {
    d.CBDiscardPrevious = false;
    d.CbSkipOverlap = true;
  });
  ImportDXFFile(path);
  EXPECT_EQ(ListaOggetti.size(), 1u);

  // Cancelled: no shape, no background.
  FmImportDLG.ShowModal = nullptr;
  ImportDXFFile(path);
  EXPECT_EQ(ListaOggetti.size(), 1u);
  EXPECT_FALSE(DXFImageLoaded);
  EXPECT_EQ(DXFImage, nullptr);

  // A drawing without an area leaves the layout as it was.
  AnswerOk([](TFmImportDLG& d) { d.CBDiscardPrevious = true; });
  ImportDXFFile(File("point.dxf", DxfText("0\r\nPOINT\r\n8\r\nA\r\n10\r\n0\r\n20\r\n0\r\n")));
  EXPECT_EQ(dialogs_.Texts(),
            std::vector<std::string>{
                "The drawing holds no geometry with an area to import; the layout is left as it was"});
  EXPECT_EQ(ListaOggetti.size(), 1u);
  EXPECT_DOUBLE_EQ(BoxDimX, 0.004);
}

// Each import's dialog opens with no entry selected: a layer or structure chosen for an earlier
// file is not shown against the new file's lists.
TEST_F(TranslationTest, ImportDialogsOpenWithoutAnEarlierFilesChoice) {
  const std::string drawing =
      File("choice.dxf", DxfText(ClosedPolyline("Metal", {{0, 0}, {4, 0}, {4, 2}, {0, 2}}) +
                                 ClosedPolyline("Skip", {{0, 0}, {1, 0}, {1, 1}})));
  GdsBytes b;
  b.Library().Structure("A").Boundary(1, {0, 0, 1000, 0, 1000, 1000, 0, 1000, 0, 0});
  b.Boundary(5, {0, 0, 500, 0, 500, 500, 0, 500, 0, 0}).Rec(0x0700).Rec(0x0400);
  const std::string layout = File("choice.gds", b.bytes);
  const auto chooseLast = [](TFmImportDLG& d) {
    d.LayerListItemIndex = static_cast<int>(d.LayerList.size()) - 1;
    d.ComboEMLayerItemIndex = static_cast<int>(d.ComboEMLayerItems.size()) - 1; // "Ignore Layer"
    d.ComboEMLayerChange();
    d.StructureListItemIndex = static_cast<int>(d.StructureList.size()) - 1;
  };
  const std::pair<const char*, std::function<void()>> imports[] = {
      {"DXF", [&drawing] { ImportDXFFile(drawing); }},
      {"GDSII", [&layout] { ImportGDSFile(layout, false); }},
      {"DXF again", [&drawing] { ImportDXFFile(drawing); }},
  };
  for (const auto& [name, import] : imports) {
    AnswerOk([name = name, chooseLast](TFmImportDLG& d) {
      EXPECT_EQ(d.LayerListItemIndex, -1) << name;
      EXPECT_EQ(d.ComboEMLayerItemIndex, -1) << name;
      if (d.GroupStructureVisible) {
        EXPECT_EQ(d.StructureListItemIndex, -1) << name;
      }
      for (const std::string& entry : d.LayerList)
        EXPECT_EQ(TFmImportDLG::EntryValue(entry), 1) << name << " " << entry;
      chooseLast(d);
    });
    import();
  }
}

// The background drawing belongs to the project it was imported into: New and Open drop it.
TEST_F(TranslationTest, NewOpenAndClearDropTheDxfBackgroundAndItsClearCommand) {
  const TempFolder folder;
  setenv("QUELMAR_CONFIG_DIR", folder.Path().c_str(), 1); // the recent-files list goes there
  InstallCadexchangeWiring();
  const std::string project = folder.Path("plain.kvx");
  ASSERT_TRUE(SaveFile(project));
  const std::string drawing =
      File("background.dxf", DxfText(ClosedPolyline("Metal", {{0, 0}, {4, 0}, {4, 2}, {0, 2}})));
  const std::pair<const char*, std::function<void()>> replacements[] = {
      {"New",
       [this] {
         dialogs_.QueueAnswer(mrNo); // the import left unsaved work
         FmEditShape.New1Click();
       }},
      {"Open", [&project] { EXPECT_TRUE(OpenFile(project)); }},
      {"Clear DXF Image", [] { ClearDXFImage(); }},
  };
  // "Clear DXF Image" is offered exactly while a drawing is there.
  const auto offered = [] {
    return FmEditShape.Control("ClearDXFImage1").Visible && FmEditShape.Control("ClearDXFImage2").Visible;
  };
  EXPECT_FALSE(offered());
  for (const auto& [name, replace] : replacements) {
    AnswerOk();
    ImportDXFFile(drawing);
    ASSERT_TRUE(DXFImageLoaded) << name;
    EXPECT_TRUE(offered()) << name;
    replace();
    EXPECT_FALSE(DXFImageLoaded) << name;
    EXPECT_EQ(DXFImage, nullptr) << name;
    EXPECT_FALSE(offered()) << name;
    EXPECT_FALSE(FmEditShape.Control("ClearDXFImage2").Visible) << name;
  }
}

// Discarding the layout starts a new project with its save question: Cancel keeps the project
// exactly as it was, No replaces it by the drawing in an untitled project.
TEST_F(TranslationTest, ADiscardingImportStartsANewProject) {
  InstallCadexchangeWiring();
  const std::string drawing =
      File("discard.dxf", DxfText(ClosedPolyline("Metal", {{0, 0}, {4, 0}, {4, 2}, {0, 2}})));
  BoxDimX = 3e-3;
  const TMyShape* kept = &AddRect(0, 0, 1e-3, 1e-3, CurrentDLayer);
  ProjectFileName = "/home/u/filter.kvx";
  MarkProjectModified();
  AnswerOk([](TFmImportDLG& d) { d.CBDiscardPrevious = true; });

  dialogs_.QueueAnswer(mrCancel);
  ImportDXFFile(drawing);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{"The current work has not been saved: Save now?"});
  ASSERT_EQ(ListaOggetti.size(), 1u);
  EXPECT_EQ(ListaOggetti[0].get(), kept);
  EXPECT_EQ(BoxDimX, 3e-3);
  EXPECT_EQ(ProjectFileName, "/home/u/filter.kvx");
  EXPECT_FALSE(DXFImageLoaded);

  dialogs_.QueueAnswer(mrNo);
  ImportDXFFile(drawing);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  EXPECT_DOUBLE_EQ(ListaOggetti[0]->Dimx, 0.004); // the drawing's rectangle alone
  EXPECT_DOUBLE_EQ(BoxDimX, 0.004);
  EXPECT_EQ(ExtractFileName(ProjectFileName), "Untitled.KVX");
  EXPECT_TRUE(ProjectModified());
  EXPECT_TRUE(DXFImageLoaded);
}

TEST_F(TranslationTest, DxfExportInTheDisplayUnit) {
  DLGBoxDim.ComboBox1ItemIndex = 3; // um
  DLGBoxDim.ComboBox1Change();
  BoxDimX = 0.001;
  BoxDimZ = 0.0005;
  TMyShape& s = AddRect(1e-4, 2e-4, 3e-4, 1e-4, NSubs - 2);
  s.SetShape(TNewShapeType::stNPolygon);
  const std::string path = ::testing::TempDir() + "export.dxf";
  for (int radio : {0, 1}) {
    FmDialogExportDXF.Prepare(true);
    FmDialogExportDXF.RadioLinesItemIndex = radio;
    ExportDXFFile(path);
    const auto d = DxfFromFile(path, nullptr);
    const DXF_Layer* ground = d->layer("Ground");
    const DXF_Layer* layer1 = d->layer("Layer1");
    ASSERT_TRUE(ground && layer1) << radio;
    ASSERT_EQ(layer1->entity_lists.size(), 1u);
    const auto& shapes = layer1->entity_lists[0]->entities;
    if (radio == 0) {
      ASSERT_EQ(shapes.size(), 4u);
      const auto& last = dynamic_cast<const Line_&>(*shapes[3]); // from the first vertex to the last
      EXPECT_DOUBLE_EQ(last.p1.x, 100);
      EXPECT_DOUBLE_EQ(last.p2.y, 300);
      EXPECT_EQ(last.colinx, 9);
      // The enclosure's fourth line closes it from (0, Z) to the origin.
      ASSERT_EQ(ground->entity_lists[0]->entities.size(), 4u);
      const auto& side = dynamic_cast<const Line_&>(*ground->entity_lists[0]->entities[3]);
      EXPECT_DOUBLE_EQ(side.p1.x, 0);
      EXPECT_DOUBLE_EQ(side.p1.y, 500);
      EXPECT_DOUBLE_EQ(side.p2.x, 0);
      EXPECT_DOUBLE_EQ(side.p2.y, 0);
      EXPECT_EQ(side.colinx, 12);
    } else {
      ASSERT_EQ(shapes.size(), 1u);
      const auto& poly = dynamic_cast<const Polyline_&>(*shapes[0]);
      EXPECT_TRUE(poly.closed);
      EXPECT_EQ(poly.numvertices(), 4);
      const auto& outline = dynamic_cast<const Polyline_&>(*ground->entity_lists[0]->entities[0]);
      EXPECT_DOUBLE_EQ(outline.polypoints[2].x, 1000);
      EXPECT_DOUBLE_EQ(outline.polypoints[2].y, 500);
      EXPECT_EQ(outline.colinx, 12);
    }
  }
}

// gdspy writes a path of pathtype 4 with its BGNEXTN and ENDEXTN records between WIDTH and XY.
// The file imports: the boundary becomes a shape, the path and the label are counted as left
// out; only the laid geometry gives the stack its layers, while the enclosure takes the
// library's extent, of every element read (the path and the label too).
TEST_F(TranslationTest, GdspyPathtypeFourFileImportsItsBoundaries) {
  QUELMAR_REQUIRE_PYTHON_MODULE("gdspy", "python3-gdspy");
  const std::string gds = ::testing::TempDir() + "gdspy_pathtype4.gds";
  const std::string script = test::WriteScript("write_pathtype4_gdspy.py", R"(
import sys, gdspy
lib = gdspy.GdsLibrary(unit=1e-6, precision=1e-9)
top = gdspy.Cell("TOP")
lib.add(top)
top.add(gdspy.FlexPath([(0, 0), (20, 0)], 0.5, ends=(0.25, 0.75), layer=2, gdsii_path=True))
top.add(gdspy.Rectangle((100, 200), (110, 205), layer=7))
top.add(gdspy.Label("L", (0, 0), layer=9))
lib.write_gds(sys.argv[1])
)");
  test::RunPython(script, gds);
  std::string bytes;
  ASSERT_EQ(ReadFileBytes(gds, bytes), 0);
  ASSERT_NE(bytes.find(std::string("\x00\x08\x30\x03", 4)), std::string::npos); // BGNEXTN is there

  EXPECT_TRUE(ImportGDSFile(gds, true));
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
  EXPECT_EQ(NSubs, 5); // one GDSII layer laid: layer 7
  ASSERT_EQ(ListaOggetti.size(), 1u);
  EXPECT_EQ(ListaOggetti[0]->Shape(), TNewShapeType::stNRectangle);
  EXPECT_NEAR(BoxDimX, 110e-6, 1e-17);
  EXPECT_NEAR(BoxDimZ, 205e-6, 1e-17);
  EXPECT_NEAR(ListaOggetti[0]->Posx, 100e-6, 1e-17);
  EXPECT_NEAR(ListaOggetti[0]->Posy, 200e-6, 1e-17);
  EXPECT_EQ(FmEvents.Memo1.Lines.All(), std::vector<std::string>{"GDSII import: left out 1 path, 1 text"});
}

// An import from the command line that brings nothing exits non-zero without the "imported"
// hint; the reason is shown and logged.
TEST_F(TranslationTest, FailedGdsImportsExitNonZero) {
  InstallCadexchangeWiring();
  GdsBytes good;
  good.Library().Structure("TOP").Boundary(1, {0, 0, 1000, 0, 1000, 1000, 0, 0}).Rec(0x0700).Rec(0x0400);
  GdsBytes pathOnly;
  pathOnly.Library().Structure("TOP");
  pathOnly.Rec(0x0900).Int2(0x0D02, {1}).Int2(0x0E02, {0}).Int4(0x1003, {0, 0, 1000, 0}).Rec(0x1100);
  pathOnly.Rec(0x0700).Rec(0x0400);
  GdsBytes many;
  many.Library().Structure("A");
  for (int layer = 1; layer <= 60; ++layer)
    many.Boundary(layer, {0, 0, 1000, 0, 1000, 1000, 0, 0});
  many.Rec(0x0700).Rec(0x0400);
  // Libraries whose database unit is no length, or makes the outline kilometres wide.
  auto withUnit = [](const std::string& metresPerUnit) {
    GdsBytes u;
    u.Int2(0x0002, {600}).Int2(0x0102, {2024, 1, 2, 3, 4, 5, 2024, 1, 2, 3, 4, 5});
    u.Rec(0x0305, std::string("\x3E\x41\x89\x37\x4B\xC6\xA7\xF0", 8) + metresPerUnit);
    u.Structure("TOP").Boundary(1, {0, 0, 100000, 0, 100000, 100000, 0, 0}).Rec(0x0700).Rec(0x0400);
    return u.bytes;
  };
  const std::string pipe = ::testing::TempDir() + "pipe.gds";
  ::unlink(pipe.c_str());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const struct Case {
    const char* what;
    std::string path;
    int status;
  } cases[] = {
      {"good", File("good.gds", good.bytes), 0},
      {"truncated", File("truncated.gds", good.bytes.substr(0, good.bytes.size() - 30)), 1},
      {"a path only", File("path.gds", pathOnly.bytes), 1},
      {"60 layers", File("many.gds", many.bytes), 1},
      {"missing", ::testing::TempDir() + "missing.gds", 1},
      {"a FIFO", pipe, 1},
      {"unit 0", File("unit0.gds", withUnit(std::string(8, '\0'))), 1},
      {"unit 1 m", File("unit1.gds", withUnit(std::string("\x41\x10\x00\x00\x00\x00\x00\x00", 8))), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FmEvents.Memo1.Lines.Clear();
    const std::optional<std::string> status = test::RunWithWatchdog(
        [&] {
          TCommandLineHost host(services_);
          std::string out = std::to_string(RunCommandLine({c.path}, host));
          for (const std::string& line : FmEvents.Memo1.Lines.All())
            out += "\n" + line;
          return out;
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "the import did not end";
    EXPECT_EQ(status->substr(0, 1), std::to_string(c.status)) << *status;
    EXPECT_EQ(status->find("File imported") != std::string::npos, c.status == 0) << *status;
    EXPECT_EQ(status->find("Error: nothing is imported from " + c.path) != std::string::npos, c.status != 0)
        << *status;
  }
}

// Outlines that are no polygon are refused and counted; a polygon with a hole stored with a
// cut (two edges running along each other) is a polygon.
TEST_F(TranslationTest, OutlinesThatAreNoPolygonAreRefusedAndCounted) {
  const struct Case {
    const char* what;
    std::vector<TRealPoint> outline;
    TOutlineFault fault;
  } cases[] = {
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, TOutlineFault::None},
      {"repeated vertices", {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}}, TOutlineFault::None},
      {"keyhole",
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}, {1, 2}, {1, 3}, {3, 3}, {3, 1}, {1, 1}, {1, 2}, {0, 2}},
       TOutlineFault::None},
      {"single point", {{2, 2}, {2, 2}, {2, 2}}, TOutlineFault::TooFewVertices},
      {"two points", {{0, 0}, {1, 1}}, TOutlineFault::TooFewVertices},
      {"collinear", {{0, 0}, {1, 1}, {3, 3}}, TOutlineFault::ZeroArea},
      {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, TOutlineFault::SelfCrossing},
      {"crossing far from its start",
       {{0, 0}, {6, 0}, {6, 1}, {3, 1}, {4, 3}, {5, -1}, {5, 2}, {0, 2}},
       TOutlineFault::SelfCrossing},
      {"huge", {{0, 0}, {1e300, 0}, {0, 1}}, TOutlineFault::OutOfRange},
      {"not a number", {{0, 0}, {std::nan(""), 0}, {0, 1}}, TOutlineFault::OutOfRange},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OutlineFault(c.outline), c.fault) << c.what;

  // In a file: the two faulty boundaries are left out and named in the log line.
  GdsBytes b;
  b.Library().Structure("TOP");
  b.Boundary(1, {0, 0, 4000, 0, 4000, 4000, 0, 4000, 0, 0});
  b.Boundary(1, {0, 0, 2000, 2000, 2000, 0, 0, 2000, 0, 0}); // bow tie
  b.Boundary(2, {9000, 9000, 9000, 9000, 9000, 9000});       // one point, far away
  b.Rec(0x0700).Rec(0x0400);
  EXPECT_TRUE(ImportGDSFile(File("faults.gds", b.bytes), true));
  EXPECT_EQ(ListaOggetti.size(), 1u);
  EXPECT_EQ(NSubs, 5);               // layer 2 held nothing laid
  EXPECT_NEAR(BoxDimX, 9e-6, 1e-17); // the library's extent: the refused far point counts
  EXPECT_EQ(FmEvents.Memo1.Lines.All(),
            std::vector<std::string>{"GDSII import: refused 1 boundary with crossing itself, 1 boundary with "
                                     "fewer than three vertices"});
}

// ezdxf writes an R2000 drawing with 1e20 placeholders for the extents; a CAD mirror command
// leaves a polyline with its coordinates and the extrusion (0, 0, -1). The import places it
// where it is drawn, sizes the enclosure to the entities, and counts what it did not convert.
TEST_F(TranslationTest, EzdxfMirroredPolylineAndPlaceholderExtents) {
  QUELMAR_REQUIRE_PYTHON_MODULE("ezdxf", "python3-ezdxf");
  const std::string path = ::testing::TempDir() + "ezdxf_mirrored.dxf";
  const std::string script = test::WriteScript("write_mirrored_ezdxf.py", R"(
import sys, ezdxf
doc = ezdxf.new("R2000")
doc.layers.new("Metal")
pad = doc.blocks.new(name="PAD")
pad.add_lwpolyline([(0, 0), (1, 0), (1, 1)], close=True)
msp = doc.modelspace()
a = {"layer": "Metal"}
msp.add_lwpolyline([(-120, 0), (-100, 0), (-100, 10), (-120, 10)], close=True, dxfattribs={"layer": "Metal", "extrusion": (0, 0, -1)})
msp.add_lwpolyline([(130, 0, 0.5), (140, 0, 0), (140, 5, 0), (130, 5, 0)], format="xyb", close=True, dxfattribs=a)
msp.add_circle((110, 5), 1, dxfattribs=a)
msp.add_arc((110, 5), 2, 0, 90, dxfattribs=a)
msp.add_blockref("PAD", (105, 5), dxfattribs=a)
doc.saveas(sys.argv[1])
print(doc.header["$EXTMIN"], doc.header["$EXTMAX"])
)");
  const std::string out = test::RunPython(script, path);
  ASSERT_NE(out.find("(1e+20, 1e+20, 1e+20) (-1e+20, -1e+20, -1e+20)"), std::string::npos) << out;

  AnswerOk();
  ImportDXFFile(path);
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
  // x from 100 (the mirrored polyline) to 140 mm, y from 0 to 10 mm; the origin is not in it.
  EXPECT_NEAR(BoxDimX, 0.040, 1e-15);
  EXPECT_NEAR(BoxDimZ, 0.010, 1e-15);
  ASSERT_EQ(ListaOggetti.size(), 2u);
  std::multiset<std::pair<long, long>> placed; // Posx, Dimx [um]
  for (const auto& s : ListaOggetti)
    placed.insert({std::lround(s->Posx * 1e6), std::lround(s->Dimx * 1e6)});
  EXPECT_EQ(placed, (std::multiset<std::pair<long, long>>{{0, 20000}, {30000, 10000}}));
  EXPECT_EQ(FmEvents.Memo1.Lines.All(),
            std::vector<std::string>{
                "DXF import: not converted 1 CIRCLE, 1 ARC, 1 INSERT; 1 bulged segment taken as straight"});
}

// Coordinates a double holds but a layout cannot (1e308 mm spans beyond any number) are
// refused with a message; nothing is imported.
TEST_F(TranslationTest, DxfCoordinatesBeyondRangeAreRefused) {
  const struct Case {
    const char* what;
    std::string entities;
  } cases[] = {
      {"both ends of the range", ClosedPolyline("A", {{0, 0}, {1, 0}, {1, 1}}) +
                                     "0\r\nPOINT\r\n8\r\nA\r\n10\r\n1e308\r\n20\r\n0\r\n" +
                                     "0\r\nPOINT\r\n8\r\nA\r\n10\r\n-1e308\r\n20\r\n0\r\n"},
      {"far away",
       "0\r\nPOLYLINE\r\n8\r\nA\r\n66\r\n1\r\n70\r\n1\r\n0\r\nVERTEX\r\n10\r\n1e12\r\n20\r\n0\r\n0\r\n"
       "VERTEX\r\n10\r\n1.1e12\r\n20\r\n0\r\n0\r\nVERTEX\r\n10\r\n1e12\r\n20\r\n1e11\r\n0\r\nSEQEND\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.Clear();
    AnswerOk();
    ImportDXFFile(File("range.dxf", DxfText(c.entities)));
    EXPECT_TRUE(ListaOggetti.empty());
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_NE(dialogs_.Texts()[0].find("not finite or lie beyond 10000 m"), std::string::npos)
        << dialogs_.Texts()[0];
  }
}

TEST_F(TranslationTest, DialogRules) {
  TFmImportDLG& d = FmImportDLG;
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 7; });
  d.ComboEMLayerItems = {"Layer 1", "Layer 2", "Layer 3", "Layer 4", IgnoreLayerText};
  d.LayerList = {"Layer1=3"};
  d.LayerListItemIndex = 0;
  d.LayerListClick();
  EXPECT_EQ(d.ComboEMLayerItemIndex, 2);
  d.ComboEMLayerItemIndex = 4;
  d.ComboEMLayerChange();
  EXPECT_EQ(d.LayerList[0], "Layer1=0");
  d.LayerListClick();
  EXPECT_EQ(d.ComboEMLayerItemIndex, 4);

  d.StructureList = {"1:A=yes", "2:B=C=yes"};
  d.StructureListItemIndex = 1;
  d.StructureListClick();
  EXPECT_EQ(d.ComboStructureItemIndex, 1); // the character after the first "=" is 'C'
  d.StructureList[1] = "2:B=yes";
  d.StructureListClick();
  EXPECT_EQ(d.ComboStructureItemIndex, 0);
  d.ComboStructureItemIndex = 1;
  d.ComboStructureChange();
  EXPECT_EQ(d.StructureList[1], "2:B=no");

  FmDialogExportDXF.SetMetric(false);
  EXPECT_EQ(FmDialogExportDXF.CBUnitsItems, (std::vector<std::string>{"mil", "inch", "foot", "mile"}));
  EXPECT_DOUBLE_EQ(LengthUnit, 2.54e-5);
  EXPECT_FALSE(DLGBoxDim.CbMetric);
  EXPECT_FALSE(d.CbMetric);
  d.SetMetric(true);
  EXPECT_DOUBLE_EQ(LengthUnit, 1e-6);

  d.CbAutoMap = true;
  d.CbAutoMapClick();
  EXPECT_FALSE(d.LayerListEnabled);

  DLGBoxDim.ComboBox1ItemIndex = 2; // mm
  DLGBoxDim.ComboBox1Change();
  d.tx = 2;
  d.ty = 1;
  d.xscale = d.yscale = 1000;
  EXPECT_EQ(d.real_to_screen({12, 3, 0}, nullptr).X, 10);
  EXPECT_EQ(d.real_to_screen({12, 3, 0}, nullptr).Y, 2);
  EXPECT_EQ(d.real_to_screen({1e300, -1e300, 0}, nullptr).Y, -1000000000);
}

} // namespace
} // namespace quelmar
