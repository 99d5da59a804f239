/*
 * Tests how chart windows are written to a settings file and rebuilt from it. The fixture tests
 * save a browser filled with fake documents, load the file into another browser, and compare
 * windows, tree nodes, dialogs and log. The reader tests need neither browser nor disk: they build
 * a small valid text from a default form, alter its lines and pass it to ReadGraphicSettings,
 * which returns false for a version it does not take and throws GraphFormat_read_exception for a
 * bad line. Before a load, the document kinds must be registered, and a data source that the
 * traces use must be listed, because the file refers to sources by position.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "charts/graphic_settings.h"
#include "netdata/data_browser.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/pascal_text.h"

#include "chart_fixture.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

// Headless stand-ins of the windows the settings file describes.
class FakePlot : public TPlotFormDocument {
public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  // The source names live in the form itself, so a name the browser appends is at once a choice of
  // CDataSource.
  std::vector<std::string> SourceItems() const override { return form.DataSourceItems; }
  void SetSourceItems(const std::vector<std::string>& items) override { form.DataSourceItems = items; }
  void AppendSource(const std::string& name) override { form.DataSourceItems.push_back(name); }
  TPlotForm1& Form() override { return form; }
  void Refresh() override {}
  std::string caption;
  TPlotForm1 form;
};

// Two bases, because the browser handles the window by its caption while saving and loading go
// through the settings interface.
class FakeSmith : public TDocumentWindow, public TSmithSettingsDocument {
public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  // The caption is the one true name: it replaces whatever name the stored settings hold, so a
  // plot the browser has captioned "Polar Plot 1" is saved under that name.
  TGosSmithPlot GraphicSettings() const override {
    TGosSmithPlot s = settings;
    s.Name = caption;
    return s;
  }
  void ApplyGraphicSettings(const TGosSmithPlot& s) override {
    settings = s;
    // Name is optional; settings without one leave the present caption standing.
    if (s.Name) caption = *s.Name;
  }
  std::string caption;
  TGosSmithPlot settings;
};

// Keeps the settings whole, name included. Unlike in FakeSmith, caption and settings.Name are not
// tied together here.
class FakeView : public TDocumentWindow, public T3DViewSettingsDocument {
public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  TGos3DView GraphicSettings() const override { return settings; }
  void ApplyGraphicSettings(const TGos3DView& s) override { settings = s; }
  std::string caption;
  TGos3DView settings;
};

// Must run before a browser creates documents. Smith and polar plots share one fake, since Polar
// in the settings tells them apart.
void RegisterFakes(TFmDataBrowser& b) {
  b.RegisterDocumentKind(TDocumentKind::RectPlot, [](TDocumentKind) { return std::make_unique<FakePlot>(); });
  for (TDocumentKind k : {TDocumentKind::SmithPlot, TDocumentKind::PolarPlot})
    b.RegisterDocumentKind(k, [](TDocumentKind) { return std::make_unique<FakeSmith>(); });
  b.RegisterDocumentKind(TDocumentKind::ViewRendering,
                         [](TDocumentKind) { return std::make_unique<FakeView>(); });
}

// The cast holds because RegisterFakes makes FakePlot the type of each RectPlot document; k must
// be below the length of the list.
FakePlot& Plot(TFmDataBrowser& b, std::size_t k) {
  return static_cast<FakePlot&>(*b.List(TDocumentKind::RectPlot)[k]);
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps the "\r\n" line ends as they are on disk, which the byte comparisons rely
  // on.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a two-port data source, a dialog service that records messages and a directory
// of its own process for the files.
class GraphicSettingsTest : public ChartTest {
protected:
  void SetUp() override {
    ChartTest::SetUp();
    // Has to follow ChartTest::SetUp, whose Reset turns the flag off.
    SenseLayerOn = true; // the polar plot of the populated browser needs it
    previous = SetDialogService(&dialogs);
    // One two-port data source: entries 0 and 1 of every source choice.
    MatrixList list;
    list.emplace_back(2, 2);
    list.emplace_back(2, 2);
    AppendDataSet(std::move(list), {1, 2}, 2, "FILTER.S2P");
    // The process number in the name keeps test processes that run at the same time out of each
    // other's files.
    dir = fs::temp_directory_path() / ("quelmar_gos_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    // The global service must stop pointing at the member dialogs before the fixture is destroyed.
    SetDialogService(previous);
    ChartTest::TearDown();
  }

  // Two x-y charts of three traces each, a polar plot and a rendered view, all set away from
  // their defaults.
  void Populate(TFmDataBrowser& b) {
    RegisterFakes(b);
    b.FormCreate();
    b.AddSourceOnList("filter.s2p");
    // One chart already stands at this point, so a single click gives the two that the loop
    // indexes.
    b.AddRectangularNetworkPlot1Click();
    for (std::size_t w = 0; w < 2; ++w) {
      FakePlot& p = Plot(b, w);
      p.caption = w == 0 ? "Return loss" : "Isolation";
      TPlotForm1& f = p.form;
      f.BottomAxis = {false, false, 1.5, 9.25, 7, false, "0.00"};
      // The count differs between the charts, 3 and 4, so settings that landed in the wrong chart
      // would show up.
      f.LeftAxis.TicksCount = 3 + static_cast<int>(w);
      f.FieldColor = 0x102030;
      f.Color = 0xABCDEF;
      f.showLegend = w == 0;
      f.dsx = 12, f.dsy = 20;
      f.LeftAxis.LabelFormat = "##0.0";
      // Entry 1 is the two-port source. The change handler runs before a port is chosen, so the
      // choice below is made for that source.
      f.CDataSource = 1;
      f.CDataSourceChange();
      f.ComboPort1 = 1;
      f.CheckDB = true;
      // The controls describe one trace at a time; this call stores them in the current trace.
      // Without it the values set above would not reach SettingToTrace.
      f.SetSettingToTrace();
      // Trace 0 exists from the start, so the loop adds traces 1 and 2. They differ in
      // measurement, port and TDR flag: trace 1 takes MeasVSWR and port 0, trace 2 takes
      // MeasGroupDelay and port 1 with cbTDR on.
      for (int t = 1; t < 3; ++t) {
        f.AddTrace1Click(false);
        f.ComboPort2 = t - 1;
        f.ComboTypeMatrix = t == 1 ? MeasVSWR : MeasGroupDelay;
        f.PartPlotGroup = PartIm;
        f.EAngle = "45";
        f.cbTDR = t == 2;
        f.EBeta = "3.5";
        f.EToTime = "2.5";
        f.SetSettingToTrace();
        TTraceSeries& s = f.Traces.back();
        s.LineColor = 0x00FF80, s.LineWidth = 3, s.PenStyle = 2, s.PointKind = 4, s.PointSize = 9;
        // Series legend and trace list get the same name, "Path 1" or "Path 2"; the list entry is
        // looked up again after reopening.
        s.Legend = f.ComboTraces.back() = "Path " + std::to_string(t);
      }
    }
    auto* polar = static_cast<FakeSmith*>(b.AddDocument(TDocumentKind::PolarPlot));
    polar->settings.Polar = true;
    polar->settings.ShowLegend = true;
    TGosTrace t;
    t.IndexTrace = 1, t.FromPort = 1, t.ToPort = 0, t.Ang = "90", t.FreqIndex = 0, t.AntennaTypeM = 2;
    t.MultiExcitation = true, t.EnDeembed = false, t.KindMarker = 3, t.ShowMarker = true;
    t.LineColor = 255, t.LineThickness = 2, t.LineStyle = 1, t.BorderColor = 0, t.MarkerColor = 65280;
    t.MarkerSize = 4, t.NameTrace = "Gain";
    polar->settings.Traces = {t};
    auto* view = static_cast<FakeView*>(b.AddDocument(TDocumentKind::ViewRendering));
    view->settings = {std::string("3D View (Rendering)1"), true, false, -16777201};
  }

  // Returns the bytes just written and leaves them in p.gos, which the tests then load. A second
  // call overwrites that file.
  std::string SaveText(TFmDataBrowser& b) {
    const std::string file = (dir / "p.gos").string();
    SaveInfoToFIle(b, file);
    return ReadAll(file);
  }

  // Records what would have been shown, so a test can demand silence or one exact message.
  HeadlessDialogs dialogs;
  DialogService* previous = nullptr;
  fs::path dir;
};

TEST_F(GraphicSettingsTest, SavedChartsReopenWithEverySettingAndTheirCaptions) {
  TFmDataBrowser first;
  Populate(first);
  const std::string text = SaveText(first);
  const std::string head =
      "VERSION=8\r\n//NUMRECTANGULARPLOTS=2\r\n//NAME=Return loss\r\n//AUTOLIMITSX=NO\r\n"
      "//MINX= 1.50000000000000E+0000\r\n";
  // Both limits were set by hand, hence AUTOLIMITSX=NO, and 1.5 is written in full exponent form
  // after a blank.
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("\r\n//NUMSmithPLOTS=1\r\n//POLARPLOT=\r\n//NAME=Polar Plot 1\r\n"), std::string::npos);
  EXPECT_NE(text.find("//KBETA= 3.50000000000000E+0000\r\n"), std::string::npos);
  EXPECT_NE(text.find("//FIELDCOLOR=3153936\r\n"), std::string::npos); // 0x302010: blue, green, red
  // The end marker has 26 characters and its line end 2, which makes the last 28 bytes of the
  // file.
  EXPECT_EQ(text.substr(text.size() - 28), "//CMDDATAINFO_=END_SECTION\r\n");

  // Reopening: the reset leaves "Graph 1" standing, the file fills it and adds the rest.
  TFmDataBrowser second;
  RegisterFakes(second);
  second.FormCreate();
  // The traces name their source by position 1, so the source must be in the list before the file
  // is read.
  second.AddSourceOnList("filter.s2p");
  LoadInfoFromFIle(second, (dir / "p.gos").string());
  EXPECT_TRUE(dialogs.Texts().empty());
  ASSERT_EQ(second.List(TDocumentKind::RectPlot).size(), 2u);
  EXPECT_EQ(second.NodeOf(&Plot(second, 0))->Text, "Return loss");
  const TPlotForm1& f = Plot(second, 1).form;
  EXPECT_FALSE(f.BottomAxis.AutoMin);
  EXPECT_DOUBLE_EQ(f.BottomAxis.Max, 9.25);
  EXPECT_EQ(f.FieldColor, 0x102030u);
  ASSERT_EQ(f.Traces.size(), 3u);
  EXPECT_EQ(f.ComboTraces[2], "Path 2");
  EXPECT_EQ(f.SettingToTrace[2].TMatrix, MeasGroupDelay);
  EXPECT_DOUBLE_EQ(f.SettingToTrace[2].kBeta, 3.5);
  // The file's one entry in the Smith section is the polar plot, and it is counted in this list.
  EXPECT_EQ(second.List(TDocumentKind::SmithPlot).size(), 1u);
  // Written again, the reopened windows give the same file, byte for byte.
  EXPECT_EQ(SaveText(second), text);
}

// A polar plot saved before the sense layer was removed: reopening makes no window and shows no
// message (the log says why), and the other windows are rebuilt as saved.
TEST_F(GraphicSettingsTest, APolarPlotIsNotReopenedWithoutASenseLayer) {
  TFmDataBrowser first;
  Populate(first);
  SaveText(first);
  // The file is saved with the layer on, so it does contain the polar plot; the flag goes off only
  // for the reopening.
  SenseLayerOn = false;
  // Emptied here so that the single line expected below can only come from the second browser's
  // work.
  FmEvents.Memo1.Lines.Clear();
  TFmDataBrowser second;
  RegisterFakes(second);
  second.FormCreate();
  second.AddSourceOnList("filter.s2p");
  LoadInfoFromFIle(second, (dir / "p.gos").string());
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_TRUE(second.List(TDocumentKind::PolarPlot).empty());
  EXPECT_EQ(second.List(TDocumentKind::RectPlot).size(), 2u);
  EXPECT_EQ(second.List(TDocumentKind::ViewRendering).size(), 1u);
  ASSERT_EQ(FmEvents.Memo1.Lines.All().size(), 1u);
  EXPECT_NE(
      FmEvents.Memo1.Lines.All()[0].find("\"Polar Plot 1\" is not reopened: the project has no sense layer"),
      std::string::npos);
}

TEST_F(GraphicSettingsTest, HandEditedValuesAreReadAsTheFormatMeansThem) {
  TFmDataBrowser first;
  Populate(first);
  std::string text = SaveText(first);
  // Changes the first match only, so the edits to axis, legend and ports land in the first chart.
  // A failed ASSERT leaves just this lambda, not the test.
  auto replace = [&](const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace("//MINX= 1.50000000000000E+0000", "//MINX=5"); // a whole number is a real too
  replace("//SHOWLEGEND=YES", "//SHOWLEGEND=yes");       // only "YES" means yes
  replace("//NUMSmithPLOTS=", "//numsmithplots=");       // keys are read upper-cased
  // Clamped to the last port; a trace saved without a port to choose takes the first.
  replace("//FROMPORT=0\r\n//TOPORT=1", "//FROMPORT=7\r\n//TOPORT=-1");
  {
    // The inner block closes the stream, so the text is completely on disk before it is loaded.
    std::ofstream out(dir / "h.gos", std::ios::binary);
    out << text;
  }
  TFmDataBrowser second;
  RegisterFakes(second);
  second.FormCreate();
  second.AddSourceOnList("filter.s2p");
  LoadInfoFromFIle(second, (dir / "h.gos").string());
  EXPECT_TRUE(dialogs.Texts().empty());
  const TPlotForm1& f = Plot(second, 0).form;
  EXPECT_DOUBLE_EQ(f.BottomAxis.Min, 5);
  EXPECT_FALSE(f.showLegend);
  // The source has ports 0 and 1: the edited 7 comes back as 1, and -1 as 0.
  EXPECT_EQ(f.SettingToTrace[0].FPort, 1);
  EXPECT_EQ(f.SettingToTrace[0].TPort, 0);
  EXPECT_EQ(second.List(TDocumentKind::SmithPlot).size(), 1u);
}

// A valid file of one x-y chart with one trace (lines 1-56), no Smith chart and no view.
std::string SmallFile(int version) {
  TGraphicSettings s;
  TPlotForm1 form;
  s.XYPlots.push_back(SettingsOfPlot(form, "Graph 1"));
  std::string text = GraphicSettingsText(s);
  // "VERSION=8" is 9 characters long. Only the number changes; the lines after it keep the layout
  // of version 8, which the version tests make use of.
  text.replace(0, 9, "VERSION=" + std::to_string(version));
  return text;
}

// Splits at "\r\n" and drops the line ends. Text after the last line end is not returned, so a
// file that ends properly yields no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The reverse of Lines: each line gets its line end back, the last one too.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines)
    text += l + "\r\n";
  return text;
}

TEST(GraphicSettingsReader, RefusesEachDamagedFileWithItsMessageAndLine) {
  const std::vector<std::string> base = Lines(SmallFile(8));
  // The cases below address lines by index, so these checks fail first if the layout of the
  // written file shifts.
  ASSERT_EQ(base.size(), 56u);
  ASSERT_EQ(base[20], "//NUMTRACES=1");
  ASSERT_EQ(base[40], "//TYPEMATRIX=2");
  const std::string at =
      "\r\nError occured at or near line number of the file .gos (Graphic Options/Settings) ";
  struct Case {
    const char* what;
    std::size_t line; // 0-based line to replace; npos: cut the file before `cut`
    std::string text;
    std::size_t cut;
    std::string message;
  };
  // As a line index, npos selects cutting instead of replacing.
  const std::size_t npos = std::string::npos;
  const std::string rect = " of rectangular plot not found";
  const Case cases[] = {
      {"cut inside the trace", npos, "", 46,
       "Invalid format: specification about LINECOLOR" + rect + at + "47"},
      {"line width key missing", 47, "//LINEWIDTH=1", 0,
       "Invalid format: specification about LINEATTR" + rect + at + "48"},
      {"no plot count", 1, "//PLOTS=1", 0,
       "Invalid format: specification about the number of rectangular plots not found" + at + "2"},
      {"negative plot count", 1, "//NUMRECTANGULARPLOTS=-1", 0,
       "Invalid format: specification about the number of rectangular plots not found" + at + "2"},
      {"source beyond the list", 21, "//INDEXTRACE=1", 0,
       "Unable to link with the proper data source graph being specified" + at + "22"},
      {"negative source", 21, "//INDEXTRACE=-1", 0,
       "Unable to link with the proper data source graph being specified" + at + "22"},
      {"negative port", 22, "//FROMPORT=-2", 0,
       "Invalid format: specification about FROMPORT" + rect + at + "23"},
      {"negative trace count", 20, "//NUMTRACES=-1", 0,
       "Invalid format: specification about NUMTRACES" + rect + at + "21"},
      {"measurement beyond the list", 40, "//TYPEMATRIX=9", 0,
       "Invalid format: specification about TYPEMATRIX" + rect + at + "41"},
      {"plotted part beyond the group", 43, "//KINDPLOT=4", 0,
       "Invalid format: specification about KINDPLOT" + rect + at + "44"},
      {"unknown marker", 44, "//KINDMARKER=7", 0,
       "Invalid format: specification about KINDMARKER" + rect + at + "45"},
      {"antenna kind beyond the list", 30, "//ANTENNATYPEM=4", 0,
       "Invalid format: specification about ANTENNATYPEM" + rect + at + "31"},
      {"limit that is no number", 4, "//MINX=Nan", 0,
       "Invalid format: specification about MINX" + rect + at + "5"},
      {"no Smith count", 53, "//NUMSMITH=0", 0,
       "Invalid format: specification about the number of Smith plots not found" + at + "54"},
      {"no view count", 54, "//VIEWS=0", 0,
       "Invalid format: specification about the number of 3D Views not found" + at + "55"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = base;
    if (c.line == npos)
      lines.resize(c.cut);
    else
      lines[c.line] = c.text;
    PascalTextReader file = PascalTextReader::FromString(Joined(lines));
    TGraphicSettings into;
    try {
      ReadGraphicSettings(file, TGosLimits{}, into);
      // Reached only if nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << c.what << ": read without error";
    } catch (const GraphFormat_read_exception& e) {
      EXPECT_EQ(e.what(), c.message) << c.what;
    }
  }
}

// A chart with no frequency to choose (after New or an import) writes -1, and reads it back.
TEST(GraphicSettingsReader, NoFrequencyChoiceReadsBackButANegativeIndexIsRefused) {
  std::vector<std::string> lines = Lines(SmallFile(8));
  // Searched by key, so the test does not depend on where the line stands.
  const auto at = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("//FREQINDEX=", 0) == 0; });
  ASSERT_NE(at, lines.end());
  for (const auto& [text, reads] : {std::pair{"//FREQINDEX=-1", true}, std::pair{"//FREQINDEX=-2", false}}) {
    *at = text;
    PascalTextReader file = PascalTextReader::FromString(Joined(lines));
    TGraphicSettings into;
    if (reads) {
      ASSERT_TRUE(ReadGraphicSettings(file, TGosLimits{}, into)) << text;
      // ASSERT instead of EXPECT, because the next lines index into these vectors.
      ASSERT_FALSE(into.XYPlots.empty());
      ASSERT_FALSE(into.XYPlots[0].Traces.empty());
      EXPECT_EQ(into.XYPlots[0].Traces[0].FreqIndex, -1);
    } else {
      EXPECT_THROW(ReadGraphicSettings(file, TGosLimits{}, into), GraphFormat_read_exception) << text;
    }
  }
}

// A chart of a project without ports has no port to choose: its trace is written with -1 for
// every port, read back as it was written; a port below -1 is still refused.
TEST(GraphicSettingsReader, APortlessTraceReadsBackAndAPortBelowMinusOneIsRefused) {
  TPlotForm1 form;
  // With zero ports the form has no port to select, which is what puts -1 into the four port keys.
  form.InitializeListOfPorts(0);
  TGraphicSettings portless;
  portless.XYPlots.push_back(SettingsOfPlot(form, "Graph 1"));
  const std::string text = GraphicSettingsText(portless);
  // The leading line end and the trailing one make the match a whole line, so -1 cannot be the
  // start of a longer value.
  for (const char* key : {"//FROMPORT=", "//TOPORT=", "//FROMPORTB=", "//TOPORTB="})
    ASSERT_NE(text.find(std::string("\r\n") + key + "-1\r\n"), std::string::npos) << key;
  PascalTextReader file = PascalTextReader::FromString(text);
  TGraphicSettings into;
  ASSERT_TRUE(ReadGraphicSettings(file, TGosLimits{}, into));
  ASSERT_EQ(into.XYPlots.size(), 1u);
  ASSERT_EQ(into.XYPlots[0].Traces.size(), 1u);
  const TGosTrace& t = into.XYPlots[0].Traces[0];
  EXPECT_EQ(t.FromPort, -1);
  EXPECT_EQ(t.ToPort, -1);
  EXPECT_EQ(t.FromPortB, -1);
  EXPECT_EQ(t.ToPortB, -1);

  std::vector<std::string> lines = Lines(text);
  for (const char* key : {"//TOPORT=", "//TOPORTB="}) {
    // A fresh copy for each key, so that the refusal comes from that one line.
    std::vector<std::string> damaged = lines;
    // The "=" belongs to the key: without it "//TOPORT" would also match "//TOPORTB=".
    const auto at = std::find_if(damaged.begin(), damaged.end(),
                                 [&](const std::string& l) { return l.rfind(key, 0) == 0; });
    ASSERT_NE(at, damaged.end());
    *at = std::string(key) + "-2";
    PascalTextReader bad = PascalTextReader::FromString(Joined(damaged));
    EXPECT_THROW(ReadGraphicSettings(bad, TGosLimits{}, into), GraphFormat_read_exception) << key;
  }
}

TEST(GraphicSettingsReader, VersionsDecideWhatIsReadAndWhatIsIgnored) {
  TGraphicSettings into;
  // A version outside the accepted range is no format error: the reader returns false and does not
  // throw.
  for (int version : {4, 9}) {
    PascalTextReader file = PascalTextReader::FromString(SmallFile(version));
    EXPECT_FALSE(ReadGraphicSettings(file, TGosLimits{}, into)) << version;
  }
  // Version 6 knows no optional trace keys: "//ANG=" stands where the measurement must be.
  PascalTextReader v6 = PascalTextReader::FromString(SmallFile(6));
  // The inner catch checks the first line of the message, cut at "\r" to leave out the line
  // number, and rethrows so that EXPECT_THROW still sees the exception.
  EXPECT_THROW(
      {
        try {
          ReadGraphicSettings(v6, TGosLimits{}, into);
        } catch (const GraphFormat_read_exception& e) {
          const std::string what = e.what();
          EXPECT_EQ(what.substr(0, what.find('\r')),
                    "Invalid format: specification about TYPEMATRIX of rectangular plot not found");
          throw;
        }
      },
      GraphFormat_read_exception);
  // Version 5 has no view section: the line after the Smith count is the end marker, unread.
  std::vector<std::string> lines = Lines(SmallFile(5));
  // Removes the 14 lines with indices 26 to 39. The measurement moves from 40 to 26, the Smith
  // count from 53 to 39 and the view count from 54 to 40.
  lines.erase(lines.begin() + 26, lines.begin() + 40); // the optional keys
  lines[40] = "anything";                              // where a later version has the view count
  PascalTextReader v5 = PascalTextReader::FromString(Joined(lines));
  TGraphicSettings five;
  EXPECT_TRUE(ReadGraphicSettings(v5, TGosLimits{}, five));
  ASSERT_EQ(five.XYPlots.size(), 1u);
  EXPECT_EQ(five.XYPlots[0].Traces[0].NameTrace, "Trace 1");
  EXPECT_TRUE(five.Views.empty());
  // No x-y chart: the next line must be the Smith count.
  PascalTextReader none =
      PascalTextReader::FromString("VERSION=8\r\n//NUMRECTANGULARPLOTS=0\r\n//NUMSmithPLOTS=0\r\n//"
                                   "NUM3DVIEWS=0\r\n//CMDDATAINFO_=END_SECTION\r\n");
  // With zero charts the reader must not look for a chart block, and the empty sections still make
  // a valid file.
  EXPECT_TRUE(ReadGraphicSettings(none, TGosLimits{}, into));
}

TEST_F(GraphicSettingsTest, AFormatErrorKeepsTheWindowsReadSoFarAndIsShownWithItsLine) {
  std::vector<std::string> lines = Lines(SmallFile(8));
  lines[1] = "//NUMRECTANGULARPLOTS=2";
  // The second chart's block is cut after its trace's ports.
  std::vector<std::string> second(lines.begin() + 2, lines.begin() + 26);
  second[0] = "//NAME=Second";
  lines.insert(lines.begin() + 53, second.begin(), second.end());
  lines.resize(53 + 24);
  {
    std::ofstream out(dir / "cut.gos", std::ios::binary);
    out << Joined(lines);
  }
  TFmDataBrowser b;
  RegisterFakes(b);
  b.FormCreate();
  LoadInfoFromFIle(b, (dir / "cut.gos").string());
  ASSERT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_EQ(dialogs.Texts()[0],
            "Invalid format: specification about TYPEMATRIX of rectangular plot not found\r\nError "
            "occured at or near line number of the file .gos (Graphic Options/Settings) 78");
  ASSERT_EQ(b.List(TDocumentKind::RectPlot).size(), 2u);
  EXPECT_EQ(Plot(b, 1).caption, "Second");
  // The nodes keep the names their creation gave them.
  EXPECT_EQ(b.NodeOf(&Plot(b, 1))->Text, "Graph 2");
  // The flag is shared state and must be down again even when the rebuild ends by an exception.
  EXPECT_FALSE(TraceSyncBusy);

  // A Kaiser beta that does not evaluate stops the rebuild the same way, instead of the open.
  std::vector<std::string> bad = Lines(SmallFile(8));
  // Index 33 is one of the optional trace keys. The text "6+" is an unfinished expression, so it
  // fails on evaluation.
  bad[33] = "//KBETA=6+";
  {
    std::ofstream out(dir / "beta.gos", std::ios::binary);
    out << Joined(bad);
  }
  // Old messages and windows are cleared so that the counts below belong to this load alone.
  dialogs.Clear();
  b.RemoveAllGraphics();
  EXPECT_NO_THROW(LoadInfoFromFIle(b, (dir / "beta.gos").string()));
  EXPECT_EQ(dialogs.Texts().size(), 1u);
  // The chart made before the failure stays open.
  EXPECT_EQ(b.List(TDocumentKind::RectPlot).size(), 1u);
  EXPECT_FALSE(TraceSyncBusy);
}

} // namespace
} // namespace quelmar
