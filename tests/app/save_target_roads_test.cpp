// What a run's save will need, asked before anything is meshed on every road that saves the computed
// project under its own name: the desktop's computation, "/R" and the batch. A read-only project
// or result file, and what no save replaces (a FIFO, a socket, a folder, a device) at a result's
// name, refuse the computation with a message naming the file and why, and leave everything as it
// was; a regular file or a link at a result's name is replaced by the save and refuses nothing.
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_host.h"
#include "app/startup.h"
#include "design/batch_planner.h"
#include "design/optimizer_window.h"
#include "frame/main_window_model.h"
#include "frame_host_fixture.h"
#include "layout/cells.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/computation_command.h"
#include "project/deembed_standards.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "project/run_input_checks.h"
#include "project/substrate_window.h"
#include "solver_settings/solver_state.h"
#include "target_kinds.h"

namespace quelmar {
namespace {

// What stands in the way of the save, or not, at one name beside the project "p.kvx".
struct TObstacle {
  std::string Name;
  std::string File;      // beside the project
  bool ReadOnly = false; // the regular file there made read-only, else Kind
  TTargetKind Kind = TTargetKind::RegularFile;
  bool Refused = true;          // the computation is refused, naming File
  bool KeepsAsymptotic = false; // the project keeps its asymptotic information (p.~mp)
  bool Kept = false;            // computed, and the save leaves File as it was and says so
};

std::vector<TObstacle> Obstacles() {
  std::vector<TObstacle> rows = {
      {"read-only project", "p.kvx", true},
      {"read-only raw results", "Yp.Y2p", true},
      {"read-only right standard", "DRYp.y2p", true},
      {"read-only results file", "p.dat", true},
      {"FIFO at the left standard", "DLYp.y2p", false, TTargetKind::Fifo},
      // A project that keeps its asymptotic information writes it there.
      {"read-only asymptotic information", "p.~mp", true, TTargetKind::RegularFile, true, true},
      {"FIFO at the asymptotic information", "p.~mp", false, TTargetKind::Fifo, true, true},
      {"folder at the asymptotic information", "p.~mp", false, TTargetKind::Folder, true, true},
      // One that does not keep it asks nothing of an earlier run's file: the save would remove it,
      // and keeps a read-only one, saying so.
      {"read-only asymptotic information of a project that does not keep it", "p.~mp", true,
       TTargetKind::RegularFile, false, false, true}};
  for (const TTargetRow& row : TargetKinds())
    rows.push_back({std::string(row.Name) + " at the raw results", "Yp.Y2p", false, row.Kind, !row.Written});
  return rows;
}

// The example's text, keeping its asymptotic information or not ("//Options=": the approximation
// on, 128, and its information kept, 256).
std::string ExampleText(bool keepsAsymptotic) {
  std::ifstream in(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                   std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  if (keepsAsymptotic) {
    const std::string options = "//Options= 2097680";
    const std::size_t at = text.find(options);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at, options.size(), "//Options= 2098064");
  }
  return text;
}

// Makes the obstacle beside `project`: "" when made, else why it cannot be made here.
std::string MakeObstacle(const TObstacle& o, const std::string& project) {
  const std::string path = ExtractFilePath(project) + o.File;
  if (!o.ReadOnly) return MakeTarget(o.Kind, path);
  if (!FileExists(path) && SaveFileAtomically(path, "old") != 0) return "no file made";
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  return {};
}

std::string RefusalOf(const TObstacle& o, const std::string& folder) {
  return "Unable to start computation: its results could not be saved: " + folder + o.File +
         (o.ReadOnly ? " is read-only" : " is not a regular file");
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

class SaveTargetRoads : public FrameHostTest {
protected:
  void TearDown() override {
    DesignServices.Compute = nullptr;
    SetUnattended(false);
    FrameHostTest::TearDown();
  }

  // Each obstacle in a folder of its own beside a copy of the de-embedded two-port example; `road`
  // computes it and says what it logged and showed. A refused row leaves its obstacle and the
  // project as they were, and computes nothing; another computes and saves its results over it.
  template <class Road> void ForEachObstacle(Road road) {
    int k = 0;
    for (const TObstacle& o : Obstacles()) {
      SCOPED_TRACE(o.Name);
      const std::string folder = folder_.Path() + std::to_string(++k) + "/";
      std::filesystem::create_directory(folder);
      const std::string project = folder + "p.kvx";
      ASSERT_EQ(SaveFileAtomically(project, ExampleText(o.KeepsAsymptotic)), 0);
      if (const std::string why = MakeObstacle(o, project); !why.empty()) {
        std::cout << o.Name << " skipped: " << why << "\n";
        continue;
      }
      const std::string text = ReadFolder(folder, false).at("p.kvx");
      const std::string before = TargetIdentity(folder + o.File);
      FmEvents.Memo1.Lines.Clear();
      dialogs_.Clear();
      const std::string told = road(project);
      if (o.Refused) {
        EXPECT_EQ(Occurrences(told, RefusalOf(o, folder)), 1) << told;
        EXPECT_EQ(Occurrences(told, "Time for Computation"), 0) << told;
        EXPECT_TRUE(ListaJx.empty()); // nothing meshed
        EXPECT_EQ(TargetIdentity(folder + o.File), before);
        EXPECT_FALSE(std::filesystem::is_regular_file(folder + "DeembYp.y2p"));
      } else if (o.Kept) {
        EXPECT_EQ(Occurrences(told, "Unable to start computation"), 0) << told;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "DeembYp.y2p"));
        EXPECT_EQ(TargetIdentity(folder + o.File), before);
        EXPECT_EQ(Occurrences(told, "Warning: the asymptotic information " + folder + o.File +
                                        " of an earlier run is read-only and was kept"),
                  1)
            << told;
      } else {
        EXPECT_EQ(Occurrences(told, "Unable to start computation"), 0) << told;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "DeembYp.y2p"));
        EXPECT_FALSE(std::filesystem::is_symlink(folder + o.File));
        EXPECT_NE(ReadFolder(folder, false).at(o.File), "old");
        if (o.Kind == TTargetKind::Link) {
          EXPECT_EQ(ReadFolder(folder, false).at(o.File + ".target"), "old");
        }
      }
      // The project the batch saves after a refused computation is another matter; the other
      // roads leave it byte for byte.
      if (o.Refused && !batch_) {
        EXPECT_EQ(ReadFolder(folder, false).at("p.kvx"), text);
      }
      ClearProjectModified();
    }
  }

  // The log's lines, one a line (a message box's text among them, with its answer).
  static std::string Told() {
    std::string all;
    for (const std::string& line : FmEvents.Memo1.Lines.All())
      all += line + "\n";
    return all;
  }

  bool batch_ = false;
};

// The desktop's log lines, apart from the boxes (which the headless dialogs log with their answer,
// and the desktop's do not).
std::string LoggedBesideBoxes() {
  std::string all;
  for (const std::string& line : FmEvents.Memo1.Lines.All())
    if (!line.ends_with(" -> OK")) all += line + "\n";
  return all;
}

std::string BoxTexts(const HeadlessDialogs& dialogs) {
  std::string all;
  for (const std::string& text : dialogs.Texts())
    all += text + "\n";
  return all;
}

TEST_F(SaveTargetRoads, DesktopComputation) {
  ForEachObstacle([&](const std::string& project) {
    EXPECT_EQ(FrameRunCommandLine({project}), 0);
    ListaJx.clear();
    FmEvents.Memo1.Lines.Clear();
    const TComputationOutcome outcome = FrameComputation1Click();
    // A refusal is in a box and in the log, once each: told holds it once, from the box.
    const std::string boxes = BoxTexts(dialogs_);
    std::string logged = LoggedBesideBoxes();
    if (const std::size_t refusal = boxes.find("Unable to start computation"); refusal != std::string::npos) {
      const std::string line = "Error: " + boxes.substr(refusal, boxes.find('\n', refusal) - refusal) + "\n";
      EXPECT_EQ(Occurrences(logged, line), 1) << logged;
      if (const std::size_t at = logged.find(line); at != std::string::npos) logged.erase(at, line.size());
    }
    std::string told = boxes + logged;
    if (outcome == TComputationOutcome::Ran) {
      const std::size_t before = FmEvents.Memo1.Lines.All().size();
      EXPECT_TRUE(Save2Click()) << Told();
      // What the save said.
      const std::vector<std::string> lines = FmEvents.Memo1.Lines.All();
      for (std::size_t k = before; k < lines.size(); ++k)
        told += lines[k] + "\n";
      // The files the check asked about are those the save placed: every result file there, no other.
      std::array<int, 4> standardPorts{};
      for (int side = 0; side < 4; ++side)
        standardPorts[static_cast<std::size_t>(side)] = StandardEndPortCount(ListaOggetti, side);
      std::set<std::string> asked;
      for (const std::string& name : RunResultFiles(
               project, DataForm.EOutFileName, static_cast<int>(ListaPorte.size()), DeembedOn, standardPorts,
               DataForm.CkSaveMatrix, AsymptoticOn && KeepAsymptoticInfo && DataForm.CkSaveMatrix))
        asked.insert(ExtractFileName(name));
      // A read-only file there is one the save kept, not one it placed.
      std::set<std::string> placed;
      for (const auto& [name, bytes] : ReadFolder(ExtractFilePath(project), false))
        if ((name.ends_with("p") || name.ends_with(".dat")) &&
            !IsReadOnlyFile(ExtractFilePath(project) + name))
          placed.insert(name);
      EXPECT_EQ(placed, asked);
    }
    return told;
  });
}

// A read-only project (an installed example) is said at its open, before any work is done on it,
// and the computation's refusal is in the log as well as in its box.
TEST_F(SaveTargetRoads, AReadOnlyProjectIsSaidAtItsOpen) {
  const std::string folder = folder_.Path() + "installed/";
  std::filesystem::create_directory(folder);
  const std::string project = folder + "p.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                             project);
  std::filesystem::permissions(project,
                               std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  FmEvents.Memo1.Lines.Clear();
  ASSERT_TRUE(ToolBOpenClick(project));
  EXPECT_EQ(Occurrences(LoggedBesideBoxes(), "The project file " + project + " is read-only"), 1)
      << LoggedBesideBoxes();
  ListaJx.clear();
  EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Refused);
  EXPECT_EQ(Occurrences(LoggedBesideBoxes(), "Error: " + RefusalOf({"", "p.kvx", true}, folder)), 1)
      << LoggedBesideBoxes();
  EXPECT_TRUE(ListaJx.empty());
}

// A project whose folder went away since it was opened (renamed, a share unmounted) is refused
// before anything is meshed, naming the folder.
TEST_F(SaveTargetRoads, DesktopComputationOfAProjectWhoseFolderIsGone) {
  const std::string folder = folder_.Path() + "gone/";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                             folder + "p.kvx");
  ASSERT_EQ(FrameRunCommandLine({folder + "p.kvx"}), 0);
  std::filesystem::rename(folder, folder_.Path() + "moved");
  ListaJx.clear();
  FmEvents.Memo1.Lines.Clear();
  EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Refused);
  const std::string refusal = "Unable to start computation: its results could not be saved: the folder " +
                              folder_.Path() + "gone does not exist";
  EXPECT_EQ(Occurrences(BoxTexts(dialogs_), refusal), 1) << BoxTexts(dialogs_);
  EXPECT_EQ(Occurrences(LoggedBesideBoxes(), "Error: " + refusal), 1) << LoggedBesideBoxes();
  EXPECT_TRUE(ListaJx.empty());
}

TEST_F(SaveTargetRoads, CommandLineRun) {
  ForEachObstacle([&](const std::string& project) {
    ListaJx.clear();
    std::string errors;
    ::testing::internal::CaptureStderr();
    const int status = RunHeadless(PlanStartup({project, "/R"}, false), errors);
    const std::string told = ::testing::internal::GetCapturedStderr() + errors;
    EXPECT_EQ(status != 0, told.find("Unable to start computation") != std::string::npos) << told;
    return told;
  });
}

TEST_F(SaveTargetRoads, BatchRun) {
  batch_ = true;
  // The desktop's batch runs the frame's computation command.
  DesignServices.Compute = [] { FmMainWindow.RunCommand("Computation1"); };
  ForEachObstacle([&](const std::string& project) {
    ListaJx.clear();
    FmBatchPlanner = TFmBatchPlanner{};
    FmBatchPlanner.fileList = {project};
    FmBatchPlanner.BRunClick();
    return Told();
  });
}

} // namespace
} // namespace quelmar
