/*
 * Drives the data browser without real windows or dialogs and checks what it does to its tree, its
 * window lists and the external data store. The fixture registers a factory that builds fake
 * windows, runs the browser's start-up, and then lets each test add documents or sources, set the
 * selection and call the handler under test. The fakes append the calls they receive to a shared
 * log, so expectations can compare order as well as state. Sources live in lists outside the
 * browser, which is why a test source is put in the store first and then in the tree.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"

namespace quelmar {

namespace {

// A window that keeps its caption and source selector and writes every call into one log, so a
// test sees the order in which the browser reached the windows.
class FakeWindow : public TDocumentWindow {
public:
  FakeWindow(std::vector<std::string>& log, TDocumentKind) : log_(log) {}
  // Logs the caption held at destruction, so a test can tell which window was freed and when,
  // relative to the other calls.
  ~FakeWindow() override { log_.push_back("free " + caption_); }
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& c) override { caption_ = c; }
  std::vector<std::string> SourceItems() const override { return items_; }
  void SetSourceItems(const std::vector<std::string>& items) override { items_ = items; }
  void AppendSource(const std::string& name) override { items_.push_back(name); }
  // Logs the number of entries, not their names; the count includes the built-in first entry, so
  // one external source reads as 2.
  void ShowSources() override { log_.push_back("show " + caption_ + " " + std::to_string(items_.size())); }
  // Here k is a selector position, counting the built-in entry. For the source at store position 0
  // to disappear from the list, k has to be 1.
  void SourceRemoved(int k) override { items_.erase(items_.begin() + k); }
  void InsertFrequency(int where, const std::string& text) override {
    log_.push_back("freq " + caption_ + " " + std::to_string(where) + " " + text);
  }
  bool RefreshesDuringRun() const override { return refresh; }
  void PlotCurrentSimulationTraces() override { log_.push_back("plot " + caption_); }
  // The call is logged before the throw, so a failing window still leaves its "draw" line and the
  // order of drawing stays visible.
  void ResultsReady(int, bool) override {
    log_.push_back("draw " + caption_);
    if (failDrawing) throw std::runtime_error("no scene");
  }
  void InitializeListOfPorts(int n) override {
    log_.push_back("ports " + caption_ + " " + std::to_string(n));
  }
  void UncheckFixedRange() override { log_.push_back("range " + caption_); }
  void StopSceneUpdates() override { log_.push_back("quit " + caption_); }
  void DeleteAllTrace() override { log_.push_back("traces " + caption_); }
  void CloseMedia() override { log_.push_back("close " + caption_); }
  bool refresh = false;
  bool failDrawing = false;

private:
  std::vector<std::string>& log_;
  std::string caption_;
  std::vector<std::string> items_ = {"Current EM Simulation"};
};

// Hands out the addresses of its three links, so the browser can renumber them in place. LinkCut
// receives an index into that same vector: 0 is calibration, 1 match, 2 thru. A value of -1 means
// no source is linked.
class Links : public TSourceLinkHolder {
public:
  std::vector<int*> SourceLinks() override { return {&calibration, &match, &thru}; }
  void LinkCut(std::size_t which) override { cut.push_back(which); }
  int calibration = -1, match = -1, thru = -1;
  std::vector<std::size_t> cut;
};

class DataBrowserTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The previous service is kept so that TearDown can put it back; the fake one dies with the
    // fixture.
    previous_ = SetDialogService(&dialogs);
    CreateResultLists();
    // Factories must be registered before FormCreate, which uses them to build the first graphs.
    // Without them it leaves only the fixed nodes.
    for (int k = 0; k < DocumentKindCount; ++k)
      browser.RegisterDocumentKind(static_cast<TDocumentKind>(k), [this](TDocumentKind kind) {
        return std::make_unique<FakeWindow>(log, kind);
      });
    browser.FormCreate();
  }
  // The result lists outlive the fixture, so they are created anew here as well as in SetUp, to
  // keep one test's sources out of the next.
  void TearDown() override {
    SetDialogService(previous_);
    CreateResultLists();
  }
  // Needs a kind that can be created at that moment, because AddDocument returns null otherwise
  // and the result is dereferenced. The downcast holds because the fixture's factories build
  // nothing but FakeWindow.
  FakeWindow& Add(TDocumentKind kind) { return static_cast<FakeWindow&>(*browser.AddDocument(kind)); }
  // The store keeps the bare name while the tree and the selectors show the path: "A.S2P" in one
  // is "/data/A.S2P" in the other. Expectations below differ accordingly.
  void AddSource(const std::string& name, int ports = 2) {
    AppendDataSet({}, {}, ports, name);
    browser.AddSourceOnList("/data/" + name);
  }
  void Select(const TDocumentWindow& w) { browser.Selected = browser.NodeOf(&w); }
  std::vector<std::string> Captions(TDocumentKind kind) const {
    std::vector<std::string> out;
    for (const auto& w : browser.List(kind))
      out.push_back(w->Caption());
    return out;
  }
  std::vector<std::string> ChildTexts(TFixedNode node) const {
    std::vector<std::string> out;
    for (const auto& c : browser.Fixed(node).Children)
      out.push_back(c->Text);
    return out;
  }

  HeadlessDialogs dialogs;
  DialogService* previous_ = nullptr;
  // Must stay declared before the browser. Members are destroyed in reverse order, and the windows
  // the browser owns write their "free" lines into this log as they go.
  std::vector<std::string> log;
  TFmDataBrowser browser;
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(DataBrowserTest, StartupHoldsTheFixedNodesAndTheFirstGraphs) {
  // The list is flattened with children directly after their parent, so the indices below depend
  // on the first two graphs being present.
  const auto nodes = browser.Nodes();
  // 19 fixed nodes plus one x-y chart and one current graph; the browser without factories below
  // has just the 19.
  ASSERT_EQ(nodes.size(), 21u);
  EXPECT_EQ(nodes[0]->Text, "EM Structure");
  EXPECT_EQ(nodes[5]->Text, "Parametric Analysis");
  EXPECT_EQ(nodes[5]->Parent, nodes[1]);
  EXPECT_EQ(nodes[7]->Text, "Graph 1"); // child of "2D Graphs" (6)
  EXPECT_EQ(nodes[9]->Text, "Current Density 1");
  EXPECT_EQ(nodes[20]->Text, "Animations");
  EXPECT_EQ(nodes[20]->ImageIndex, 30);

  // A kind whose window is not built cannot be created and keeps its menu entry disabled.
  TFmDataBrowser bare;
  bare.FormCreate();
  EXPECT_EQ(bare.Nodes().size(), 19u);
  EXPECT_FALSE(bare.CanCreate(TDocumentKind::SmithPlot));
  EXPECT_EQ(bare.AddDocument(TDocumentKind::SmithPlot), nullptr);
  EXPECT_FALSE(bare.TreeViewMouseDown().CanCreate[static_cast<int>(TDocumentKind::SmithPlot)]);
}

// A double click on a tool node opens its window through the frame's command, as the menus do.
TEST_F(DataBrowserTest, DoubleClickOnAToolNodeOpensItsWindow) {
  const auto nodes = browser.Nodes();
  const std::pair<std::size_t, const char*> tools[] = {{1, "VariablesParameters1"},
                                                       {2, "Optimizer1"},
                                                       {3, "tuner1"},
                                                       {4, "MacroModelBuilder1"},
                                                       {5, "ParametricAnalysis1"}};
  for (const auto& [index, command] : tools) {
    browser.Selected = nodes[index];
    EXPECT_EQ(browser.TreeViewDblClick(), TDoubleClickAction::ToolWindow) << nodes[index]->Text;
    EXPECT_EQ(browser.ToolWindowCommand(), command);
  }
  browser.Selected = nodes[0]; // "EM Structure"
  EXPECT_EQ(browser.TreeViewDblClick(), TDoubleClickAction::None);
  EXPECT_EQ(browser.ToolWindowCommand(), "");
}

TEST_F(DataBrowserTest, CaptionsFollowTheListCountAndRepeatAfterDeletions) {
  Add(TDocumentKind::RectPlot);
  // Start-up made "Graph 1" and the line above "Graph 2", so this one is "Graph 3". Deleting it
  // brings the list back to two, and the next chart is numbered 3 again.
  Select(Add(TDocumentKind::RectPlot));
  browser.DeleteGraph1Click();
  Add(TDocumentKind::RectPlot);
  EXPECT_EQ(Captions(TDocumentKind::RectPlot), (Strings{"Graph 1", "Graph 2", "Graph 3"}));
  // Smith charts and polar plots share one count.
  SenseLayerOn = true; // an antenna polar plot needs the sense layer
  Add(TDocumentKind::PolarPlot);
  SenseLayerOn = false;
  EXPECT_EQ(Add(TDocumentKind::SmithPlot).Caption(), "Smith Chart 2");
  // Contour plots have their own count: the current graph made at start-up does not push this one
  // to 2.
  EXPECT_EQ(Add(TDocumentKind::ContourPlot).Caption(), "(Contour Plot) Current Density/ Efield 1");

  // The last x-y chart and the last current graph stay, with a warning; a Smith chart goes.
  TFmDataBrowser one;
  one.RegisterDocumentKind(TDocumentKind::RectPlot,
                           [this](TDocumentKind k) { return std::make_unique<FakeWindow>(log, k); });
  one.RegisterDocumentKind(TDocumentKind::CurrentPlot,
                           [this](TDocumentKind k) { return std::make_unique<FakeWindow>(log, k); });
  one.FormCreate();
  for (TDocumentKind kind : {TDocumentKind::RectPlot, TDocumentKind::CurrentPlot}) {
    one.Selected = one.NodeOf(one.First(kind));
    one.DeleteGraph1Click();
    EXPECT_EQ(one.List(kind).size(), 1u);
  }
  // The exact match also shows that the earlier deletion of a chart that was not the last one
  // raised no dialog.
  EXPECT_EQ(dialogs.Texts(), (Strings{LastGraphWarning, Last3DGraphWarning}));
  Select(*browser.List(TDocumentKind::SmithPlot).back());
  EXPECT_EQ(browser.TreeViewMouseDown().DeleteGraphCaption, "Delete Gr&aph Smith Chart 2");
  browser.DeleteGraph1Click();
  // The one left is the polar plot, since both kinds are kept in the same list.
  EXPECT_EQ(browser.List(TDocumentKind::SmithPlot).size(), 1u);
}

TEST_F(DataBrowserTest, ResetKeepsGlobalScriptsAndSourcesAndRebuildsTheFirstGraphs) {
  AddSource("A.S2P");
  AddSource("B.S2P");
  auto& view = Add(TDocumentKind::ViewRendering);
  Add(TDocumentKind::Multimedia).SetCaption("clip");
  FakeWindow& global = Add(TDocumentKind::Script);
  Select(global);
  browser.TreeViewEdited("g.pas");
  // Move the script under "Global Script".
  TBrowserNode* node = browser.NodeOf(&global);
  auto& local = browser.Fixed(TFixedNode::Script).Children;
  // Moving the owning pointer leaves the node at its address, so the pointer taken above stays
  // valid. The emptied slot must then be popped and Parent set by hand, as nothing else ties the
  // node to its new branch.
  browser.Fixed(TFixedNode::GlobalScript).Children.push_back(std::move(local.back()));
  local.pop_back();
  node->Parent = &browser.Fixed(TFixedNode::GlobalScript);
  // A second script, left under the ordinary script node, shows that the reset drops local scripts
  // while the global one survives.
  Add(TDocumentKind::Script);
  (void)view;
  // Adding windows may have logged calls; clearing makes log[0] the first call of the reset
  // itself.
  log.clear();

  browser.RemoveAllGraphics();
  // Scene updates stop before any window goes; charts lose their traces before they are freed.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "quit 3D View (Rendering)1");
  EXPECT_EQ(log[1], "traces Graph 1");
  EXPECT_EQ(log[2], "free Graph 1");
  EXPECT_NE(std::find(log.begin(), log.end(), "close clip"), log.end());
  EXPECT_EQ(ChildTexts(TFixedNode::GlobalScript), (Strings{"g.pas"}));
  EXPECT_TRUE(ChildTexts(TFixedNode::Script).empty());
  EXPECT_EQ(ChildTexts(TFixedNode::ExtDataFiles), (Strings{"/data/A.S2P", "/data/B.S2P"}));
  EXPECT_EQ(Captions(TDocumentKind::RectPlot), (Strings{"Graph 1"}));
  // The chart is a new window, yet it lists both sources: the reset has to fill its selector from
  // the sources that were kept.
  EXPECT_EQ(browser.First(TDocumentKind::RectPlot)->SourceItems(),
            (Strings{"Current EM Simulation", "/data/A.S2P", "/data/B.S2P"}));
  // The rebuilt current graph has a different caption from the "Current Density 1" made at
  // start-up.
  EXPECT_EQ(Captions(TDocumentKind::CurrentPlot), (Strings{"Current Density /E-Field 1"}));
  EXPECT_TRUE(browser.List(TDocumentKind::ViewRendering).empty());
  EXPECT_TRUE(browser.List(TDocumentKind::Multimedia).empty());
}

TEST_F(DataBrowserTest, RemovingASourceRenumbersStoreSelectorsLinksAndNodes) {
  Links links;
  browser.LinkHolders.push_back(&links);
  // Added before any source, so its selector grows by one append per source, unlike the extractor
  // below, which copies a finished list. Removal must reach both.
  FakeWindow& smith = Add(TDocumentKind::SmithPlot);
  AddSource("A.S2P");
  AddSource("B.S1P", 1);
  AddSource("C.S2P");
  FakeWindow& spice = Add(TDocumentKind::SpiceExtractor); // copies the first chart's sources
  // One link for each case: calibration points at the source to be removed (0), match and thru at
  // later ones (2 and 1). After the removal they read -1, 1 and 0.
  links.calibration = 0;
  links.match = 2;
  links.thru = 1;

  browser.Selected = browser.Fixed(TFixedNode::ExtDataFiles).Children.front().get();
  // The answer must be queued before the click, because the handler asks for confirmation while it
  // runs.
  dialogs.QueueAnswer(mrYes);
  browser.RemoveDataSource1Click();

  const Strings left{"Current EM Simulation", "/data/B.S1P", "/data/C.S2P"};
  EXPECT_EQ(browser.First(TDocumentKind::RectPlot)->SourceItems(), left);
  EXPECT_EQ(smith.SourceItems(), left);
  EXPECT_EQ(spice.SourceItems(), left);
  EXPECT_EQ(DataSourceNames(), (Strings{"B.S1P", "C.S2P"}));
  EXPECT_EQ(links.calibration, -1);
  EXPECT_EQ(links.match, 1);
  EXPECT_EQ(links.thru, 0);
  // Only the link to the removed source is reported as cut; the two that merely moved down by one
  // are not.
  EXPECT_EQ(links.cut, (std::vector<std::size_t>{0}));
  const auto& nodes = browser.Fixed(TFixedNode::ExtDataFiles).Children;
  ASSERT_EQ(nodes.size(), 2u);
  // The nodes must follow the store: B moves from position 1 to 0 and C from 2 to 1, or a later
  // click would pick the wrong source.
  EXPECT_EQ(nodes[0]->Source, 0);
  EXPECT_EQ(nodes[1]->Source, 1);

  // A click on a source hands its store position and port count to a waiting window; a click on
  // any other node hands nothing (never position -1).
  struct Picker : TSourcePicker {
    void SourcePicked(int k, const std::string& name, int ports) override {
      got.push_back(std::to_string(k) + " " + name + " " + std::to_string(ports));
    }
    Strings got;
  } picker;
  browser.SourcePickers.push_back(&picker);
  browser.Selected = nodes[0].get();
  browser.TreeViewClick();
  browser.Selected = &browser.Fixed(TFixedNode::ExtDataFiles);
  browser.TreeViewClick();
  EXPECT_EQ(picker.got, (Strings{"0 B.S1P 1"}));

  // No keeps the source.
  browser.Selected = nodes[0].get();
  dialogs.QueueAnswer(mrNo);
  browser.TreeViewKeyDown(46);
  EXPECT_EQ(ExtDataSources.size(), 2u);
}

// Sources registered while the lists are held reach every selector's items at once, and each
// window shows its list once, when the last hold ends; outside a hold, at each source.
TEST_F(DataBrowserTest, HeldSourceListsAreShownOnceWhenTheHoldEnds) {
  // Its list starts empty, without the built-in entry, so it counts one fewer than the charts: 3
  // against 4 after three sources.
  struct Differential : TDifferentialPortsPeer {
    void AppendSource(const std::string& name) override { items.push_back(name); }
    void ShowSources() override { log.push_back("show differential " + std::to_string(items.size())); }
    void SourceRemoved(int) override {}
    void InitializeListOfPorts(int) override {}
    Strings& log;
    Strings items;
    explicit Differential(Strings& l) : log(l) {}
  } differential(log);
  browser.DifferentialPorts = &differential;
  const FakeWindow& smith = Add(TDocumentKind::SmithPlot);
  // Returns the "show" lines logged since the last call and empties the log, so each expectation
  // covers only the steps since the one before.
  const auto shown = [this] {
    Strings out;
    for (const std::string& line : std::exchange(log, {}))
      if (line.rfind("show ", 0) == 0) out.push_back(line);
    return out;
  };
  shown();
  // Holds nest: two are taken, so the first release must show nothing and the second must show
  // every list.
  browser.HoldSourceLists();
  browser.HoldSourceLists();
  AddSource("A.S2P");
  AddSource("B.S2P");
  // Created in mid-hold, it copies the three entries present so far and receives C by append. A
  // copy taken at the wrong moment would miss or repeat a source.
  const FakeWindow& spice = Add(TDocumentKind::SpiceExtractor); // copies the first chart's items
  AddSource("C.S2P");
  browser.ReleaseSourceLists();
  EXPECT_EQ(shown(), Strings{});
  const Strings all{"Current EM Simulation", "/data/A.S2P", "/data/B.S2P", "/data/C.S2P"};
  EXPECT_EQ(smith.SourceItems(), all);
  EXPECT_EQ(spice.SourceItems(), all);
  EXPECT_EQ(differential.items.size(), 3u);
  browser.ReleaseSourceLists();
  EXPECT_EQ(shown(), (Strings{"show Graph 1 4", "show " + smith.Caption() + " 4",
                              "show " + spice.Caption() + " 4", "show differential 3"}));
  // Were the surplus release counted, the hold count would be off and the next source might not be
  // shown at once.
  browser.ReleaseSourceLists(); // one release too many changes nothing
  AddSource("D.S2P");
  EXPECT_EQ(shown(), (Strings{"show Graph 1 5", "show " + smith.Caption() + " 5",
                              "show " + spice.Caption() + " 5", "show differential 4"}));
  // The peer is local to this test and is destroyed before the fixture's browser, so the pointer
  // is cleared first.
  browser.DifferentialPorts = nullptr;
}

TEST_F(DataBrowserTest, RemovingAllSourcesAsksNothing) {
  for (const char* name : {"A.S2P", "B.S2P", "C.S2P", "D.S2P", "E.S2P"})
    AddSource(name);
  // In the store but never given a node, so a removal that walked only the tree would leave it
  // behind.
  AppendDataSet({}, {}, 2, "UNLISTED.S2P");
  browser.RemoveAllDataSources();
  EXPECT_TRUE(ExtDataSources.empty());
  EXPECT_TRUE(browser.Fixed(TFixedNode::ExtDataFiles).Children.empty());
  // The flag that silences the prompt must be down again afterwards, or later single removals
  // would go unconfirmed.
  EXPECT_FALSE(browser.NoRemovalPrompt);
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(browser.First(TDocumentKind::RectPlot)->SourceItems(), (Strings{"Current EM Simulation"}));
}

TEST_F(DataBrowserTest, RunRefreshesReachTheWindowsInTheirFixedOrder) {
  FakeWindow& smith = Add(TDocumentKind::SmithPlot);
  // The first x-y chart keeps the default of false, which lets the two PlotData calls below tell
  // the kinds of refresh apart.
  smith.refresh = true;
  FakeWindow& far = Add(TDocumentKind::FarField3DView);
  far.failDrawing = true;
  Add(TDocumentKind::ViewRendering);
  log.clear();

  browser.InsertFrequIn3DGraph(0, 1.5);
  // Frequencies go to the current graph, the rendered view and the far field, then to the 2D
  // charts. Drawing below takes the far field before the rendered view.
  EXPECT_EQ(log, (Strings{"freq Current Density 1 0 1.5", "freq 3D View (Rendering)1 0 1.5",
                          "freq Far Field E-Field (Rendering)1 0 1.5", "freq Graph 1 0 1.5",
                          "freq Smith Chart 1 0 1.5"}));
  log.clear();
  browser.PlotData(false); // only the chart that refreshes during a run
  browser.PlotData(true);
  EXPECT_EQ(log, (Strings{"plot Smith Chart 1", "plot Graph 1", "plot Smith Chart 1"}));
  log.clear();
  browser.Make3DPLot(2, true); // the far-field view fails; the rendered view is still drawn
  // The far-field window throws after logging. The rendered view's line shows that the browser
  // catches the exception for that window and goes on.
  EXPECT_EQ(log, (Strings{"draw Current Density 1", "draw Far Field E-Field (Rendering)1",
                          "draw 3D View (Rendering)1"}));
  log.clear();
  browser.ResultsValid = [] { return true; };
  browser.InitializeListOfPorts(3); // port lists kept while results are valid
  // With valid results no window gets a "ports" call; the current graph's fixed range is still
  // unchecked.
  EXPECT_EQ(log, (Strings{"range Current Density 1"}));
}

TEST_F(DataBrowserTest, RenamingRetitlesWindowsOnly) {
  FakeWindow& circuit = Add(TDocumentKind::CircuitSolver);
  Select(circuit);
  ASSERT_TRUE(browser.TreeViewEditing());
  browser.TreeViewEdited("Filter");
  EXPECT_EQ(circuit.Caption(), "Filter");
  dialogs.QueueAnswer(mrNo);
  browser.TreeViewKeyDown(46);
  EXPECT_EQ(browser.List(TDocumentKind::CircuitSolver).size(), 1u);
  // The prompt uses the new name, so the rename has to reach the window's caption and not just the
  // node's text.
  EXPECT_EQ(dialogs.Texts().back(), "Circuit Filter will be removed. Are you sure?");
  AddSource("A.S2P");
  browser.Selected = browser.Fixed(TFixedNode::ExtDataFiles).Children.front().get();
  // Source nodes and fixed nodes refuse editing; among the nodes tried here, only the one that
  // stands for a window accepts it.
  EXPECT_FALSE(browser.TreeViewEditing());
  browser.Selected = &browser.Fixed(TFixedNode::Graph2D);
  EXPECT_FALSE(browser.TreeViewEditing());
}

} // namespace quelmar
