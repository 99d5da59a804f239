/*
 * Checks how the data browser creates, lists, moves, renames and removes script, media and polar
 * plot documents, without real windows. The fixture registers a factory for a document kind, the
 * browser owns the FakeDocument it returns, and the fake writes its runs, media openings and
 * closings to a log that the tests compare. A test sets Selected, calls a menu, key or drop
 * handler, and reads the texts of the tree nodes back. The project-modified flag, the dialog
 * service, SenseLayerOn and the data store are shared by the process, so whatever a test changes
 * there has to be undone.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// A script window or media player that records what the browser asks of it.
class FakeDocument : public TDocumentWindow {
public:
  // Keeps a reference, so the log has to outlive each document made with it.
  explicit FakeDocument(Strings& log) : log_(log) {}
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  std::string PathName() const override { return path; }
  bool AutoRun() const override { return autoRun; }
  void SetAutoRun(bool on) override { autoRun = on; }
  // The caption becomes the bare file name, which is the text an imported script shows in the
  // tree.
  void Open(const std::string& file) override {
    path = file;
    caption = ExtractFileName(file);
  }
  // Plays the file dialog: an empty chooses acts as a cancelled choice, anything else is opened
  // and returned.
  std::optional<std::string> Open1Click() override {
    if (chooses.empty()) return std::nullopt;
    Open(chooses);
    return chooses;
  }
  void Run2Click() override { log_.push_back("run " + caption); }
  // Records the new save path and marks the document modified; no file is touched and the caption
  // stays.
  void Rename(const std::string& p) override { path = p, modified = true; }
  std::string MediaPathName() const override { return media; }
  void SetMediaFile(const std::string& file) override { media = file; }
  // Throws for a file that does not exist, to take the browser through its error report. The log
  // line comes after the check, so it lists successful openings only.
  void OpenMedia() override {
    if (!FileExists(media)) throw std::runtime_error("cannot open " + media);
    log_.push_back("open " + media);
  }
  // Logs before clearing, since the path would be gone afterwards.
  void CloseMedia() override {
    log_.push_back("close " + media);
    media.clear();
  }
  std::string caption, path, media, chooses;
  bool autoRun = false, modified = false;

private:
  Strings& log_;
};

class BrowserDocumentsTest : public ::testing::Test {
protected:
  // Registers scripts and media players only; the polar plot tests add their own factory. Clearing
  // the modified flag last gives each test a clean start.
  void SetUp() override {
    previous = SetDialogService(&dialogs);
    for (TDocumentKind kind : {TDocumentKind::Script, TDocumentKind::Multimedia})
      browser.RegisterDocumentKind(kind,
                                   [this](TDocumentKind) { return std::make_unique<FakeDocument>(log); });
    browser.DocumentsChanged = [this] { ++documentChanges; };
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    dir = fs::temp_directory_path() / ("quelmar_docs_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ClearProjectModified();
  }
  void TearDown() override {
    fs::remove_all(dir);
    SetDialogService(previous);
    ClearProjectModified();
  }
  // The stream is a temporary, so the file is written and closed before its path is returned.
  std::string File(const std::string& name) {
    const std::string path = (dir / name).string();
    std::ofstream(path) << "begin end.";
    return path;
  }
  // The unchecked cast holds because every factory registered in these tests returns a
  // FakeDocument; a test that registers another class must not use it.
  FakeDocument& Doc(const TDocumentWindow* w) {
    return *static_cast<FakeDocument*>(const_cast<TDocumentWindow*>(w));
  }
  Strings Children(TFixedNode node) const {
    Strings out;
    for (const auto& c : browser.Fixed(node).Children)
      out.push_back(c->Text);
    return out;
  }
  Strings RootTexts() {
    Strings out;
    for (const auto& c : browser.Root().Children)
      out.push_back(c->Text);
    return out;
  }

  HeadlessDialogs dialogs;
  DialogService* previous = nullptr;
  Strings log;
  int documentChanges = 0;
  fs::path dir;
  // Declared last and so destroyed first: its documents refer to log and its callbacks capture the
  // fixture, so both must still exist while it goes.
  TFmDataBrowser browser;
};

TEST_F(BrowserDocumentsTest, ScriptsAreNumberedByEveryScriptAndMoveOnlyBetweenTheTwoFolders) {
  browser.AddScript1Click();
  browser.AddScript1Click();
  EXPECT_TRUE(ProjectModified());
  ClearProjectModified();
  // The second argument picks the folder: true puts the script under Global Script, false under
  // Script.
  ASSERT_TRUE(browser.ImportScript(File("g.pas"), true));
  EXPECT_FALSE(ProjectModified()); // importing leaves the project as it was
  // Both folders count towards the number: two untitled scripts and g.pas exist, so the next one
  // is Untitled4 and there is no Untitled3.
  TDocumentWindow* fourth = browser.AddScript1Click();
  EXPECT_TRUE(ProjectModified());
  EXPECT_EQ(Children(TFixedNode::Script), (Strings{"Untitled1", "Untitled2", "Untitled4"}));
  EXPECT_EQ(Children(TFixedNode::GlobalScript), (Strings{"g.pas"}));

  // The menu offers the move that changes the class, and the Auto Run check.
  browser.Selected = browser.NodeOf(fourth);
  browser.AutoRun1Click();
  TBrowserMenu m = browser.TreeViewMouseDown();
  EXPECT_TRUE(m.ScriptEntries && m.MakeGlobal && !m.MakeLocal && m.AutoRunChecked);
  browser.MakescriptGlobal1Click();
  EXPECT_EQ(Children(TFixedNode::GlobalScript), (Strings{"g.pas", "Untitled4"}));
  m = browser.TreeViewMouseDown();
  EXPECT_TRUE(m.MakeLocal && !m.MakeGlobal);

  // Drops: on a folder's label the script becomes its last child; on its indent it goes before
  // the folder as its sibling; anything else changes nothing.
  browser.TreeViewDragDrop(&browser.Fixed(TFixedNode::Script), false);
  EXPECT_EQ(Children(TFixedNode::Script), (Strings{"Untitled1", "Untitled2", "Untitled4"}));
  // Three targets that must be ignored: another script, a folder of a different kind and no node
  // at all.
  browser.TreeViewDragDrop(browser.Fixed(TFixedNode::Script).Children[0].get(), false);
  browser.TreeViewDragDrop(&browser.Fixed(TFixedNode::Animations), false);
  browser.TreeViewDragDrop(nullptr, false);
  EXPECT_EQ(Children(TFixedNode::Script), (Strings{"Untitled1", "Untitled2", "Untitled4"}));
  browser.TreeViewDragDrop(&browser.Fixed(TFixedNode::GlobalScript), true);
  const Strings root = RootTexts();
  // Compares only the end of the root list, where the script now stands directly before Global
  // Script.
  EXPECT_EQ(Strings(root.end() - 4, root.end()),
            (Strings{"Script", "Untitled4", "Global Script", "Animations"}));
  // A data source is not a script, so dropping it on the Script folder must leave it where it is.
  AppendDataSet({}, {}, 2, "A.S2P");
  browser.AddSourceOnList("a.s2p");
  browser.Selected = browser.Fixed(TFixedNode::ExtDataFiles).Children[0].get();
  browser.TreeViewDragDrop(&browser.Fixed(TFixedNode::Script), false);
  EXPECT_EQ(Children(TFixedNode::ExtDataFiles), (Strings{"a.s2p"}));
  // The fixture does not empty the data store, so the entry is taken out here before it can reach
  // another test.
  RemoveDataSet(0);

  // Renaming a script makes the new text its save path.
  browser.Selected = browser.NodeOf(fourth);
  browser.TreeViewEdited("renamed.pas");
  EXPECT_EQ(Doc(fourth).path, "renamed.pas");
  EXPECT_TRUE(Doc(fourth).modified);
  EXPECT_GT(documentChanges, 0);
}

TEST_F(BrowserDocumentsTest, ImportedScriptsAreListedButNeverRunAndRemovalAsks) {
  // A missing file is refused before any document is made, so the list stays empty.
  EXPECT_FALSE(browser.ImportScript((dir / "missing.pas").string(), false));
  EXPECT_TRUE(browser.List(TDocumentKind::Script).empty());
  ASSERT_TRUE(browser.ImportScript(File("auto.pas"), false));
  TDocumentWindow* script = browser.List(TDocumentKind::Script).back().get();
  EXPECT_EQ(Children(TFixedNode::Script), (Strings{"auto.pas"}));
  EXPECT_FALSE(ProjectModified());
  EXPECT_TRUE(log.empty()); // imported, not run

  browser.Selected = browser.NodeOf(script);
  browser.RunScript1Click();
  EXPECT_EQ(log, (Strings{"run auto.pas"}));
  dialogs.QueueAnswer(mrNo);
  // Key code 46 leads to the same question as the menu command below. The No answer keeps the
  // script, and the Yes queued next removes it.
  browser.TreeViewKeyDown(46);
  EXPECT_EQ(browser.List(TDocumentKind::Script).size(), 1u);
  dialogs.QueueAnswer(mrYes);
  browser.RemoveScript1Click();
  EXPECT_TRUE(browser.List(TDocumentKind::Script).empty());
  EXPECT_EQ(dialogs.Texts(), (Strings{"Script program auto.pas will be removed. Are you sure?",
                                      "Script program auto.pas will be removed. Are you sure?"}));

  // Without a script window the commands make nothing.
  TFmDataBrowser bare;
  EXPECT_EQ(bare.AddScript1Click(), nullptr);
  EXPECT_FALSE(bare.ImportScript(File("x.pas"), false));
  EXPECT_FALSE(bare.TreeViewMouseDown().CanCreate[static_cast<int>(TDocumentKind::Script)]);
}

TEST_F(BrowserDocumentsTest, MediaDocumentsOpenWithoutPlayingAndReportAFileThePlayerRefuses) {
  // The result tells whether a file was opened, not whether a document was made: all three calls
  // add a node, including the empty player and the one whose file is missing.
  EXPECT_FALSE(browser.AddMediaDoc("", true)); // an empty player opens nothing
  const std::string clip = File("clip.avi");
  EXPECT_TRUE(browser.AddMediaDoc(clip, true));
  EXPECT_FALSE(browser.AddMediaDoc((dir / "gone.avi").string(), true));
  EXPECT_EQ(log, (Strings{"open " + clip}));
  EXPECT_EQ(dialogs.Texts(), (Strings{"Media Player error: cannot open " + (dir / "gone.avi").string()}));
  EXPECT_EQ(Children(TFixedNode::Animations),
            (Strings{"multimedia document1", "multimedia document2", "multimedia document3"}));
  EXPECT_EQ(browser.List(TDocumentKind::Multimedia)[1]->Caption(), "Multimedia doc " + clip);
  // The project names only documents whose file exists.
  EXPECT_EQ(browser.MediaFiles(), (Strings{clip}));

  ClearProjectModified();
  // This adds a fourth player. Index 1 below is the one holding clip, because documents stay in
  // the order they were made.
  browser.AddaMediaPlayer1Click();
  EXPECT_TRUE(ProjectModified());
  browser.Selected = browser.NodeOf(browser.List(TDocumentKind::Multimedia)[1].get());
  EXPECT_TRUE(browser.TreeViewMouseDown().RemoveMultimedia);
  dialogs.QueueAnswer(mrNo);
  browser.RemoveaMultimediaPlayer1Click();
  EXPECT_EQ(browser.List(TDocumentKind::Multimedia).size(), 4u);
  dialogs.QueueAnswer(mrYes);
  browser.RemoveaMultimediaPlayer1Click();
  EXPECT_EQ(browser.List(TDocumentKind::Multimedia).size(), 3u);
  // Removing the document closes its media first; the three left have no existing file, so the
  // project has none to name.
  EXPECT_EQ(log.back(), "close " + clip);
  EXPECT_TRUE(browser.MediaFiles().empty());
}

TEST_F(BrowserDocumentsTest, APolarPlotMadeBeforeAnyXyChartStandsAlone) {
  browser.RegisterDocumentKind(TDocumentKind::PolarPlot,
                               [this](TDocumentKind) { return std::make_unique<FakeDocument>(log); });
  // The flag is needed only while the document is made. It is reset before the assertion, because
  // a failing ASSERT returns at once and would leave it on for later tests.
  SenseLayerOn = true;
  TDocumentWindow* polar = browser.AddDocument(TDocumentKind::PolarPlot);
  SenseLayerOn = false;
  ASSERT_NE(polar, nullptr);
  EXPECT_EQ(browser.KindOf(polar), TDocumentKind::PolarPlot);
}

// Without a sense layer an antenna pattern has nothing to come from: the refusal is shown once
// and no window is made.
TEST_F(BrowserDocumentsTest, NoPolarPlotIsMadeWithoutASenseLayer) {
  // Counts factory calls, which shows that the refusal comes before a window is built, not that a
  // window was built and then dropped.
  int made = 0;
  browser.RegisterDocumentKind(TDocumentKind::PolarPlot, [this, &made](TDocumentKind) {
    ++made;
    return std::make_unique<FakeDocument>(log);
  });
  SenseLayerOn = false;
  EXPECT_EQ(browser.AddDocument(TDocumentKind::PolarPlot), nullptr);
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(browser.List(TDocumentKind::PolarPlot).empty());
  EXPECT_EQ(dialogs.Texts(), Strings{SenseLayerNeededText});
}

} // namespace
} // namespace quelmar
