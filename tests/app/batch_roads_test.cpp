// The batch planner on real projects, beside the roads it shares an outcome with: the Open
// command's question before unsaved work is replaced, its Add File of a project that cannot be
// read, File > Open's rule that a file which cannot be read leaves the open project as it was, and
// the unattended run's rule that a run which computed nothing leaves the project's folder as it
// was.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/description_window.h"
#include "design/batch_planner.h"
#include "design/optimizer_window.h"
#include "editor/edit_shape_window.h"
#include "frame_host_fixture.h"
#include "layout/state.h"
#include "platform/files.h"
#include "project/project_commands.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

constexpr const char* kSaveQuestion = "The current work has not been saved: Save now?";

class BatchRoads : public FrameHostTest {
protected:
  void SetUp() override {
    FrameHostTest::SetUp();
    FmBatchPlanner = TFmBatchPlanner{};
  }
  void TearDown() override {
    SetUnattended(false);
    DesignServices.Compute = nullptr;
    FmBatchPlanner = TFmBatchPlanner{};
    FrameHostTest::TearDown();
  }
  // The two-port example under `name` in a folder of its own, with `from` replaced by `to`.
  std::string Example(const std::string& name, const std::string& from = {}, const std::string& to = {}) {
    const std::string folder = folder_.Path() + "/" + name;
    std::filesystem::create_directory(folder);
    const std::string project = folder + "/p.kvx";
    std::string text;
    EXPECT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", text),
              0);
    if (!from.empty()) {
      const std::size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    EXPECT_EQ(SaveFileAtomically(project, text), 0);
    return project;
  }
  bool BatchStarted() const {
    for (const std::string& line : FmBatchPlanner.Memo1)
      if (line.rfind("Starting batch process at ", 0) == 0) return true;
    return false;
  }
};

std::string FolderOf(const std::string& project) {
  return std::filesystem::path(project).parent_path().string();
}

std::vector<std::string> Names(const FolderFiles& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files)
    names.push_back(name);
  return names;
}

// Run Batch with the open project's work unsaved asks Open's question first; each answer does
// what it does before Open: Yes saves (Save As) and runs, a Save As that saves nothing runs
// nothing, No runs and the work goes, Cancel runs nothing. Unattended, nothing asks: the question
// takes its Cancel and the work stays.
TEST_F(BatchRoads, RunBatchAsksBeforeItReplacesUnsavedWorkAsOpenDoes) {
  const struct {
    const char* name;
    int answer;       // mrNone: no one there to answer (unattended)
    bool saveAsNames; // Save As is given the project's own name (else it is cancelled)
    bool runs;
    std::size_t portsOnDisk; // the project file's ports after a run (the edit deletes one of two)
  } cases[] = {
      {"Yes", mrYes, true, true, 1},
      {"Yes, Save As cancelled", mrYes, false, false, 0},
      {"No", mrNo, false, true, 2},
      {"Cancel", mrCancel, false, false, 0},
      {"unattended", mrNone, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = Example(c.name);
    std::string before;
    ASSERT_EQ(ReadFileBytes(project, before), 0);
    ASSERT_TRUE(ToolBOpenClick(project));
    FmEditShape.DeletePort(1);
    ASSERT_TRUE(ProjectModified());
    FmBatchPlanner = TFmBatchPlanner{};
    FmBatchPlanner.fileList = {project};
    dialogs_.Clear();
    if (c.answer != mrNone) dialogs_.QueueAnswer(c.answer);
    services_.SaveName.reset();
    if (c.saveAsNames) services_.SaveName = project;
    SetUnattended(c.answer == mrNone);
    FmBatchPlanner.BRunClick();
    SetUnattended(false);

    ASSERT_FALSE(dialogs_.Texts().empty());
    EXPECT_EQ(dialogs_.Texts().front(), kSaveQuestion);
    EXPECT_EQ(BatchStarted(), c.runs);
    ASSERT_TRUE(ToolBOpenClick(project) || !c.runs); // reads what is on disk
    if (c.runs) {
      EXPECT_EQ(ListaPorte.size(), c.portsOnDisk);
      EXPECT_FALSE(NamedResultFiles(project).empty()) << "computed and saved";
    } else {
      // Nothing ran: the work is still there, unsaved, and the file is as it was.
      EXPECT_EQ(ListaPorte.size(), 1u);
      EXPECT_TRUE(ProjectModified());
      std::string after;
      ASSERT_EQ(ReadFileBytes(project, after), 0);
      EXPECT_EQ(after, before);
    }
    ClearProjectModified();
  }
}

// Add File of a project that cannot be read shows the reader's error and adds nothing: the
// project left open is not the one picked. A project read joins the list, and a cancelled dialog
// adds the open project.
TEST_F(BatchRoads, AddFileOfAProjectThatIsNotOpenedAddsNothing) {
  const std::string earlier = Example("earlier");
  const std::string broken = Example("broken", "eps2= 1.02000000000000E+0001", "eps2= 10.2)");
  const std::string good = Example("good");
  // The Open command's file dialog picks what the case says (nothing: cancelled).
  struct Picking : SaveNameServices<TProgramProjectServices> {
    std::optional<std::string> pick;
    std::optional<std::string> ChooseOpenName(const std::string&) override { return pick; }
  } picking;
  const ProgramServicesScope pickingScope(picking);
  const struct {
    const char* name;
    std::optional<std::string> pick;
    std::vector<std::string> list;
    bool errorShown;
  } cases[] = {
      {"a project that cannot be read", broken, {}, true},
      {"a project that is read", good, {good}, false},
      {"the dialog cancelled", std::nullopt, {earlier}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ToolBOpenClick(earlier));
    FmBatchPlanner = TFmBatchPlanner{};
    dialogs_.Clear();
    picking.pick = c.pick;
    FmBatchPlanner.BaddClick();
    EXPECT_EQ(FmBatchPlanner.fileList, c.list);
    EXPECT_EQ(!dialogs_.Texts().empty(), c.errorShown);
  }
}

// A batch entry whose computation is refused before it starts leaves its folder as the unattended
// run leaves it: byte for byte as it was (a word where a number belongs stays in the file, which a
// save would write as 0), whichever computation the batch goes through. A run that
// computed its frequencies, or some of them, is saved on every road.
TEST_F(BatchRoads, ARunThatComputedNothingLeavesTheFolderAsTheUnattendedRunDoes) {
  const auto desktopCompute = [] { FmMainWindow.RunCommand("Computation1"); };
  const struct {
    const char* name;
    std::function<void(const std::string&)> run;
  } roads[] = {
      {"/R",
       [](const std::string& project) {
         SetUnattended(true);
         EXPECT_NE(FrameRunCommandLine({project, "/R"}), 0); // refused, or computed in part
         SetUnattended(false);
       }},
      {"batch",
       [](const std::string& project) {
         FmBatchPlanner = TFmBatchPlanner{};
         FmBatchPlanner.fileList = {project};
         FmBatchPlanner.BRunClick();
       }},
      {"batch, the desktop's computation",
       [&desktopCompute](const std::string& project) {
         DesignServices.Compute = desktopCompute;
         FmBatchPlanner = TFmBatchPlanner{};
         FmBatchPlanner.fileList = {project};
         FmBatchPlanner.BRunClick();
         DesignServices.Compute = nullptr;
       }},
  };
  const struct {
    const char* name;
    std::string from, to;
    bool saved;
  } cases[] = {
      {"zero permeability", "mu2= 1.00000000000000E+0000", "mu2= 0", false},
      {"a word where the number of frequency points belongs", "NSTEP=6", "NSTEP=abc", false},
      {"a permittivity undefined from 5 GHz", "eps2= 1.02000000000000E+0001", "eps2= 10.2+0*sqrt(4.5e9-f)",
       true},
  };
  int n = 0;
  for (const auto& c : cases)
    for (const auto& road : roads) {
      SCOPED_TRACE(std::string(c.name) + ", " + road.name);
      const std::string project = Example("run" + std::to_string(++n), c.from, c.to);
      ClearProjectModified();
      const FolderFiles before = ReadFolder(FolderOf(project), true);
      road.run(project);
      const FolderFiles after = ReadFolder(FolderOf(project), true);
      if (std::string(road.name) != "/R") {
        const bool notSaved =
            std::find(FmBatchPlanner.Memo1.begin(), FmBatchPlanner.Memo1.end(),
                      "No results for " + project + "; not saved") != FmBatchPlanner.Memo1.end();
        EXPECT_EQ(notSaved, !c.saved);
      }
      if (c.saved) {
        EXPECT_NE(after.at("p.kvx"), before.at("p.kvx"));
        EXPECT_EQ(NamedResultFiles(project).count("Yp.Y2p"), 1u);
      } else {
        EXPECT_EQ(Names(after), Names(before));
        for (const auto& [name, bytes] : before)
          EXPECT_TRUE(after.contains(name) && after.at(name) == bytes) << name << " was changed";
      }
      ClearProjectModified();
    }
}

// A batch entry that cannot be read, whatever the reason, touches nothing of the project open
// before it: its results stay current and its next save writes the file it was read from byte for
// byte (the asymptotic option, the mode counts and the result files' names as they were). The
// summary says that the entry was skipped.
TEST_F(BatchRoads, AnEntryThatCannotBeReadLeavesTheOpenProjectAsItWas) {
  const struct {
    const char* name;
    std::function<std::string()> entry;
  } cases[] = {
      {"a file that is not there", [this] { return folder_.Path() + "/gone.kvx"; }},
      {"a file of another kind",
       [this] {
         const std::string file = folder_.Path() + "/other.kvx";
         EXPECT_EQ(SaveFileAtomically(file, "not a project\r\n"), 0);
         return file;
       }},
      {"a file cut short in its shapes",
       [this] {
         std::string text;
         EXPECT_EQ(ReadFileBytes(Example("cut"), text), 0);
         const std::string file = folder_.Path() + "/cut.kvx";
         EXPECT_EQ(SaveFileAtomically(file, text.substr(0, text.size() / 5)), 0);
         return file;
       }},
      {"a settings section that cannot be read",
       [this] { return Example("section", "eps2= 1.02000000000000E+0001", "eps2= 10.2)"); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = Example("open" + std::to_string(++n));
    ASSERT_TRUE(ToolBOpenClick(project));
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    ASSERT_TRUE(Save2Click());
    std::string saved;
    ASSERT_EQ(ReadFileBytes(project, saved), 0);
    ASSERT_FALSE(NamedResultFiles(project).empty());
    const bool asymptotic = AsymptoticOn;
    const std::string entry = c.entry();

    FmBatchPlanner = TFmBatchPlanner{};
    FmBatchPlanner.fileList = {entry};
    FmBatchPlanner.BRunClick();

    EXPECT_NE(std::find(FmBatchPlanner.Memo1.begin(), FmBatchPlanner.Memo1.end(),
                        "Unable to read " + entry + "; skipped"),
              FmBatchPlanner.Memo1.end());
    EXPECT_EQ(ProjectFileName, project);
    EXPECT_FALSE(ProjectModified());
    EXPECT_TRUE(ProjectResults.ResultsAvailable);
    EXPECT_TRUE(ResultsValid());
    EXPECT_EQ(AsymptoticOn, asymptotic);
    ASSERT_TRUE(Save2Click());
    std::string after;
    ASSERT_EQ(ReadFileBytes(project, after), 0);
    EXPECT_EQ(after, saved);
  }
}

// A batch entry leaves its project open with the description its ".des" holds, as the desktop's
// Open does: the description window shows it, and the user's note added to it and saved keeps
// both lines.
TEST_F(BatchRoads, TheProjectABatchLeavesOpenShowsItsDescription) {
  const std::string project = Example("described");
  const std::string des = ChangeFileExt(project, ".des");
  ASSERT_EQ(SaveFileAtomically(des, "First line of my notes\r\nSecond line\r\n"), 0);
  FormDescription.Clear();
  FmBatchPlanner.fileList = {project};
  FmBatchPlanner.BRunClick();
  ASSERT_EQ(ProjectFileName, project);
  ASSERT_FALSE(NamedResultFiles(project).empty()) << "computed and saved";
  const std::string shown = FormDescription.RichEdit1;
  EXPECT_NE(shown.find("First line of my notes"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Second line"), std::string::npos) << shown;

  FormDescription.SetText(
      "<html><body><p>First line of my notes</p><p>Second line</p><p>new note</p></body></html>");
  ASSERT_TRUE(FmMainWindow.RunCommand("Save2"));
  std::string saved;
  ASSERT_EQ(ReadFileBytes(des, saved), 0);
  for (const char* line : {"First line of my notes", "Second line", "new note"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
  FormDescription.Clear();
}

} // namespace
} // namespace quelmar
