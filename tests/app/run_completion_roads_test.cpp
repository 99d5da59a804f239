// One project, one verdict on every road: the unattended "/R" run's exit status, the desktop's
// title and progress status, the batch's summary and the automation host's answer and log tell
// alike whether a run did all it was asked for. And the user's export of the results says what
// they lack: raw results where the de-embedding was refused, frequencies asked and not computed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/automation_open_project.h"
#include "automation/orlix_server.h"
#include "charts/plot_form.h"
#include "design/batch_planner.h"
#include "design/optimizer_window.h"
#include "frame_host_fixture.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/events.h"
#include "solver/run_reports.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

class LoggingDialog : public IMWOStatusDlg {
public:
  std::vector<std::string> Lines;
  std::int32_t AddLogText(const std::string& text) override { return Lines.push_back(text), 0; }
  std::int32_t SetCompositeGaugeText(const std::string&) override { return 0; }
  std::int32_t IncrementCurrentTask() override { return 0; }
  std::int32_t EndCurrentTask() override { return 0; }
};

std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The example's text with some of its lines (0-based) replaced.
std::string EditedExample(const std::map<int, std::string>& changes) {
  std::istringstream in(ReadText(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx"));
  std::string text;
  int index = 0;
  for (std::string line; std::getline(in, line); ++index) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const auto it = changes.find(index); it != changes.end()) line = it->second;
    text += line + "\r\n";
  }
  return text;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// A line that starts with `head` and names `part`.
bool Says(const std::vector<std::string>& lines, const std::string& head, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.rfind(head, 0) == 0 && l.find(part) != std::string::npos;
  });
}

// The even sweep a project's FMIN, FMAX and NSTEP describe, in Hz.
std::vector<double> SweepHz(double fMinGHz, double fMaxGHz, int steps) {
  std::vector<double> hz;
  for (int k = 0; k < steps; ++k)
    hz.push_back(1e9 * (fMinGHz + (fMaxGHz - fMinGHz) * k / std::max(steps - 1, 1)));
  return hz;
}

// What a road is to tell of a run.
enum class Verdict { Complete, Aborted, EndedWithErrors };

class RunCompletionRoads : public FrameHostTest {
protected:
  void TearDown() override {
    SetProcessMessagesHook(nullptr);
    DesignServices.Compute = nullptr;
    FmBatchPlanner = TFmBatchPlanner{};
    EmbeddedMode = false;
    EditFrequencyPlan([](TFrequencyPlan& fp) { fp.UserFrequencyList.clear(); });
    FrameHostTest::TearDown();
  }
  // The project's text in a folder of its own.
  std::string Place(const std::string& folder, const std::string& text) {
    std::filesystem::create_directories(folder_.Path() + "/" + folder);
    const std::string file = folder_.Path() + "/" + folder + "/p.kvx";
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  // The Abort button pressed once the first frequency is in, the incomplete matrix not used.
  void AbortAfterTheFirstFrequency() {
    SetProcessMessagesHook([] {
      if (SimulationRunning() && ProjectResults.ResultsAvailable) AbortRequested = true;
    });
    dialogs_.QueueAnswer(mrNo);
  }
};

// Each project on each road: "/R" exits 0 only for a run that did all it was asked for, and every
// other road reads the same verdict. A refused de-embedding (the reference planes meet) keeps its
// raw results but is no success: the desktop said "Done" and the automation host got S_OK and the
// raw Y; a user's Abort said "Done" on the desktop too.
TEST_F(RunCompletionRoads, EveryRoadTellsTheVerdictOfTheUnattendedRun) {
  const std::string meet = "the reference planes of the left and right sides meet";
  struct Case {
    const char* name;
    std::map<int, std::string> changes;
    int steps;  // the project's NSTEP (1 to 6 GHz)
    bool abort; // the user's Abort after the first frequency
    Verdict verdict;
    std::string reason; // in the host's log and in the batch's summary
  };
  const std::vector<Case> cases = {
      {"sound", {}, 6, false, Verdict::Complete, ""},
      // Lines 120 and 121: the left and right planes, 5 mm each in a box 10 mm wide.
      {"planes meet",
       {{119, "/DEMBL= 5.00000000000000E-0003"}, {120, "/DEMBR= 5.00000000000000E-0003"}},
       6,
       false,
       Verdict::EndedWithErrors,
       "the de-embedded results have not been exported: " + meet},
      // Line 91: the substrate's permittivity, undefined from 4.5 GHz on.
      {"cut short",
       {{90, "eps2=10.2+0*sqrt(4.5e9-f)"}},
       6,
       false,
       Verdict::EndedWithErrors,
       "the network parameters at 5, 6 GHz were asked and not computed"},
      // Line 81: the sweep, long enough that the stop always comes before its end.
      {"aborted", {{80, "NSTEP=400"}}, 400, true, Verdict::Aborted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = EditedExample(c.changes);
    ASSERT_NE(text.find("NSTEP=" + std::to_string(c.steps) + "\r\n"), std::string::npos);
    const std::string title = c.verdict == Verdict::Complete  ? "Done"
                              : c.verdict == Verdict::Aborted ? "Aborted"
                                                              : "Ended with errors";
    {
      SCOPED_TRACE("/R");
      const std::string file = Place(std::string(c.name) + " R", text);
      if (c.abort) AbortAfterTheFirstFrequency();
      EXPECT_EQ(FrameRunCommandLine({file, "/R"}), c.verdict == Verdict::Complete ? 0 : 1);
      SetProcessMessagesHook(nullptr);
    }
    {
      SCOPED_TRACE("desktop");
      ASSERT_EQ(FrameRunCommandLine({Place(std::string(c.name) + " desktop", text)}), 0);
      if (c.abort) AbortAfterTheFirstFrequency();
      EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
      SetProcessMessagesHook(nullptr);
      EXPECT_EQ(FmMainWindow.TrayHint, "Orlix: " + title);
      EXPECT_EQ(ProgressForm.StatusBar1Panel0, title);
      const std::vector<std::string> log = FmEvents.Memo1.Lines.All();
      EXPECT_EQ(Says(log, "The computation ended with errors: ", c.reason),
                c.verdict == Verdict::EndedWithErrors);
    }
    if (!c.abort) {
      SCOPED_TRACE("batch");
      DesignServices.Compute = [] { FmMainWindow.RunCommand("Computation1"); };
      FmBatchPlanner = TFmBatchPlanner{};
      FmBatchPlanner.fileList = {Place(std::string(c.name) + " batch", text)};
      TBatchHost batch;
      // The desktop's computation above is unsaved work, which a batch asks about first.
      ClearProjectModified();
      FmBatchPlanner.BRunClick(batch);
      DesignServices.Compute = nullptr;
      EXPECT_EQ(Says(FmBatchPlanner.Memo1, "The computation ended with errors: ", c.reason),
                c.verdict == Verdict::EndedWithErrors);
    }
    {
      SCOPED_TRACE("automation");
      TOpenProject project;
      TOrlix server(project);
      std::istringstream bytes(text);
      ASSERT_EQ(server.Load(bytes), S_OK);
      const std::vector<double> hz = SweepHz(1, 6, c.steps);
      ASSERT_EQ(server.SetFrequencies(static_cast<std::int32_t>(hz.size()), hz), S_OK);
      LoggingDialog dialog;
      if (c.abort) AbortAfterTheFirstFrequency();
      const HRESULT answer = server.Simulate(&dialog);
      SetProcessMessagesHook(nullptr);
      EXPECT_EQ(answer, c.verdict == Verdict::Complete  ? S_OK
                        : c.verdict == Verdict::Aborted ? E_ABORT
                                                        : E_FAIL);
      ASSERT_FALSE(dialog.Lines.empty());
      if (c.verdict != Verdict::Aborted) {
        // The host's log ends with the verdict, and with what was not done.
        const auto said = std::find(dialog.Lines.begin(), dialog.Lines.end(), title);
        EXPECT_NE(said, dialog.Lines.end()) << dialog.Lines.back();
        const std::vector<std::string> after(std::min(said + 1, dialog.Lines.end()), dialog.Lines.end());
        EXPECT_EQ(after.empty(), c.reason.empty());
        if (!c.reason.empty() && !after.empty()) {
          EXPECT_EQ(after.back(), c.reason);
        }
      }
      std::int32_t state = 0;
      server.GetSolutionState(state);
      EXPECT_EQ((state & SM_PortPars) != 0, c.verdict == Verdict::Complete);
      EmbeddedMode = false;
      EditFrequencyPlan([](TFrequencyPlan& fp) { fp.UserFrequencyList.clear(); });
    }
  }
}

// The lines of `lines` that start with `head`, in order.
std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, const std::string& head) {
  std::vector<std::string> found;
  for (const std::string& l : lines)
    if (l.rfind(head, 0) == 0) found.push_back(l);
  return found;
}

// De-embedded results exported with a caution (feeds that lose much on a conducting substrate) are
// a success on every road, and every road says how far off they may be: "/R" and the desktop log
// a warning per side, and the automation host's log holds the same lines before its "Done". The
// host heard none of them: its log ended "Done" while the export's file ended with the caution.
TEST_F(RunCompletionRoads, EveryRoadHearsTheDeembeddingsCaution) {
  const std::string head = "Warning: the de-embedding standard of the ";
  // Line 93: the substrate's conductivity, 30 S/m; lines 120 and 121: the planes, whose feeds lose
  // 13.3 and 20.6 dB at 6 GHz.
  const struct {
    const char* name;
    const char* left;
    const char* right;
  } cases[] = {{"2 mm", "/DEMBL= 2.00000000000000E-0003", "/DEMBR= 2.00000000000000E-0003"},
               {"3 mm", "/DEMBL= 3.00000000000000E-0003", "/DEMBR= 3.00000000000000E-0003"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        EditedExample({{92, "sigma2= 3.00000000000000E+0001"}, {119, c.left}, {120, c.right}});
    const std::string folder = c.name;
    FmEvents.Memo1.Lines.Clear();
    ASSERT_EQ(FrameRunCommandLine({Place(folder + " R", text), "/R"}), 0);
    const std::vector<std::string> warned = LinesStarting(FmEvents.Memo1.Lines.All(), head);
    ASSERT_FALSE(warned.empty());
    EXPECT_TRUE(Contains(warned, "may be off by up to about")) << warned.front();

    ASSERT_EQ(FrameRunCommandLine({Place(folder + " desktop", text)}), 0);
    FmEvents.Memo1.Lines.Clear();
    EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    EXPECT_EQ(LinesStarting(FmEvents.Memo1.Lines.All(), head), warned);

    TOpenProject project;
    TOrlix server(project);
    std::istringstream bytes(text);
    ASSERT_EQ(server.Load(bytes), S_OK);
    const std::vector<double> hz = SweepHz(1, 6, 6);
    ASSERT_EQ(server.SetFrequencies(static_cast<std::int32_t>(hz.size()), hz), S_OK);
    LoggingDialog dialog;
    EXPECT_EQ(server.Simulate(&dialog), S_OK);
    EXPECT_EQ(LinesStarting(dialog.Lines, head), warned);
    const auto done = std::find(dialog.Lines.begin(), dialog.Lines.end(), "Done");
    ASSERT_NE(done, dialog.Lines.end());
    EXPECT_TRUE(LinesStarting(std::vector<std::string>(done, dialog.Lines.end()), head).empty());
    EmbeddedMode = false;
    EditFrequencyPlan([](TFrequencyPlan& fp) { fp.UserFrequencyList.clear(); });
  }
}

// The example with a via to ground (a 0.6 mm square through the substrate, under the strip)
// against the left wall, inside the left feed: the example's own block of the strip (file lines 9
// to 55), resized, without its ports and on the substrate's layer.
std::string ExampleWithViaInLeftFeed() {
  std::vector<std::string> lines;
  std::istringstream in(EditedExample({{7, "2"}}));
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.substr(0, line.size() - 1));
  std::vector<std::string> via(lines.begin() + 8, lines.begin() + 55);
  via[3] = via[4] = " 6.00000000000000E-0004";
  via[31] = via[32] = "-1"; // no left or right port
  via[38] = "2";
  lines.insert(lines.begin() + 55, via.begin(), via.end());
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

// The project's text without its "//2.5D_PROJECT=" line: a 3D project, whose every conductor is a
// block with vertical cells through its layer.
std::string In3D(std::string text) {
  const std::string line = "//2.5D_PROJECT=\r\n";
  const std::size_t at = text.find(line);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) text.erase(at, line.size());
  return text;
}

// A refused de-embedding names the cause the run can see, and what mends it. Feeds that lose
// less than the refusal's bound but enough to make the de-embedded results hand out power (60 and
// 75 S/m) were refused only as "not passive": the refusal names their loss and the plane that loses
// less, as the refusal of feeds that lose too much does. A via inside the feed was refused as a
// line losing 50.9 dB, with a plane nearer the wall or a smaller box for remedy, neither of which
// helps: the refusal names the via and the plane to move past it. A 3D project's strip, whose
// vertical cells join nothing, is no via: its lossy feeds were named as a via in the caution and in
// the refusal alike, while a 3D via that joins the strip is named in the caution.
TEST_F(RunCompletionRoads, ARefusedDeembeddingNamesItsCause) {
  const std::string lossWords = "; a reference plane nearer the wall loses less";
  const struct {
    const char* name;
    std::string text;
    std::string head; // of the log's line that refuses
    std::vector<std::string> said, unsaid;
    int exit = 1;
  } cases[] = {
      {"60 S/m",
       EditedExample({{92, "sigma2= 6.00000000000000E+0001"}}),
       "Error: the de-embedded results are not passive at ",
       {"the de-embedding standard of the left side loses much: its line attenuates by up to ",
        "; a reference plane nearer the wall loses less; no de-embedded results are exported"},
       {}},
      // The figure the run would state, the box's mode counted, reaches 1 at 6 GHz (the loss alone
      // says 0.87; the mode near its cutoff makes the standard's error the loss amplifies 2.3 times
      // as large, and carries 0.03 past the line): refused for that before its passivity is looked
      // at, naming the same loss and remedy, and the mode.
      {"75 S/m",
       EditedExample({{92, "sigma2= 7.50000000000000E+0001"}}),
       "Error: the de-embedding standard of the left side cannot stand for its line at 6 GHz",
       {": its line attenuates by up to ", "the box's lowest mode along its feed is near its cutoff",
        "; a reference plane nearer the wall loses less; a narrower box",
        "an error as large as S itself: no de-embedded results are exported"},
       {}},
      {"via",
       ExampleWithViaInLeftFeed(),
       "Error: a via stands in the feed of the left side",
       {"move the reference plane past the via, or the via beyond it; no de-embedded results are exported"},
       {"loses less"}},
      // A 3D via joins its strip through a small capacitance only: its feed loses 18 dB, a caution.
      {"3D via",
       In3D(ExampleWithViaInLeftFeed()),
       "Warning: the de-embedding standard of the left side: ",
       {"; a via stands in the feed between the wall and the reference plane"},
       {"loses less"},
       0},
      {"3D 100 S/m",
       In3D(EditedExample({{92, "sigma2= 1.00000000000000E+0002"}})),
       "Error: the de-embedding standard of the left side is not passive at ",
       {lossWords + "; no de-embedded results are exported"},
       {"via"}},
      {"3D 30 S/m",
       In3D(EditedExample({{92, "sigma2= 3.00000000000000E+0001"}})),
       "Warning: the de-embedding standard of the left side: ",
       {lossWords},
       {"via"},
       0},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FmEvents.Memo1.Lines.Clear();
    EXPECT_EQ(FrameRunCommandLine({Place("case " + std::to_string(++k), c.text), "/R"}), c.exit);
    const std::vector<std::string> refused = LinesStarting(FmEvents.Memo1.Lines.All(), c.head);
    ASSERT_EQ(refused.size(), 1u) << FmEvents.Memo1.Lines.All().back();
    for (const std::string& part : c.said)
      EXPECT_TRUE(Contains(refused, part)) << refused.front();
    for (const std::string& part : c.unsaid)
      EXPECT_FALSE(Contains(refused, part)) << refused.front();
  }
}

// A refusal gives its lengths in the unit the project is typed in (line 2: metres per unit), as the
// user reads them in the windows; it gave them in metres.
TEST_F(RunCompletionRoads, ARefusalGivesLengthsInTheProjectsUnit) {
  const struct {
    const char* unit;
    const char* metres;
    std::string said;
  } cases[] = {
      {"mm", " 1.00000000000000E-0003", "(5 mm and 5 mm from their walls, the box being 10 mm wide)"},
      {"mil", " 2.54000000000000E-0005",
       "(196.85039 mil and 196.85039 mil from their walls, the box being 393.70079 mil wide)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    FmEvents.Memo1.Lines.Clear();
    const std::string text = EditedExample(
        {{1, c.metres}, {119, "/DEMBL= 5.00000000000000E-0003"}, {120, "/DEMBR= 5.00000000000000E-0003"}});
    EXPECT_EQ(FrameRunCommandLine({Place(c.unit, text), "/R"}), 1);
    EXPECT_TRUE(Says(FmEvents.Memo1.Lines.All(),
                     "Error: the reference planes of the left and right sides meet", c.said))
        << FmEvents.Memo1.Lines.All().back();
  }
}

// Tools > Export Results in Touchstone Format after a run that lacks something: the file and the
// log say what the file holds. The de-embedding refused, the chart draws and exports the raw
// results, with its box unticked, and said nothing; a sweep cut short exported the frequencies it
// computed without the line that names the others, which the run's own files end with; and
// de-embedded results through feeds that lose much were exported without the run's caution.
TEST_F(RunCompletionRoads, TheUsersExportSaysWhatItHolds) {
  struct Case {
    const char* name;
    std::map<int, std::string> changes;
    std::vector<std::string> notes; // the file's comment lines after its data, in order
  };
  const std::vector<Case> cases = {
      {"sound", {}, {}},
      {"planes meet",
       {{119, "/DEMBL= 5.00000000000000E-0003"}, {120, "/DEMBR= 5.00000000000000E-0003"}},
       {"! Raw results, not de-embedded: the de-embedding of this computation was refused (the reference "
        "planes of the left and right sides meet)"}},
      {"cut short",
       {{90, "eps2=10.2+0*sqrt(4.5e9-f)"}},
       {"! Asked and not computed: 5, 6 GHz; this file holds the other frequencies"}},
      // Line 93: a substrate of 30 S/m, whose feeds lose 13 dB at 6 GHz: the export ends with the
      // line that "/R" writes at the end of DeembYp.y2p.
      {"lossy feeds",
       {{92, "sigma2= 3.00000000000000E+0001"}},
       {"! These de-embedded results may be off by up to about 0.17 in S at 2, 3, 4, 5, 6 GHz: "
        "their standards lose up to 13.3 dB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(FrameRunCommandLine({Place(c.name, EditedExample(c.changes))}), 0);
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    const std::string file = folder_.Path() + "/" + c.name + "/export.s2p";
    TPlotForm1 chart;
    chart.ComboTypeMatrix = MeasS;
    chart.CkDeEmb = !DeembeddingWithheld(); // drawn unticked where the de-embedding is refused
    chart.SaveDialog = [&](const std::string&, const std::string&, const std::string&) {
      return std::optional<std::string>(file);
    };
    FmEvents.Memo1.Lines.Clear();
    const std::size_t boxes = dialogs_.Texts().size();
    chart.BExportClick();
    std::vector<std::string> notes;
    std::istringstream lines(ReadText(file));
    bool data = false;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      data = data || (!line.empty() && line[0] != '!' && line[0] != '#');
      if (data && !line.empty() && line[0] == '!') notes.push_back(line);
    }
    EXPECT_EQ(notes, c.notes);
    const std::vector<std::string> log = FmEvents.Memo1.Lines.All();
    EXPECT_EQ(log.size(), c.notes.size()) << (log.empty() ? "" : log.front());
    if (std::string(c.name) == "planes meet") {
      EXPECT_TRUE(Contains(log, "Warning: " + file +
                                    " holds the raw results, not de-embedded ones: the "
                                    "de-embedding of this computation was refused"));
    }
    if (std::string(c.name) == "lossy feeds") {
      EXPECT_TRUE(
          Contains(log, "Warning: the de-embedded results in " + file + " may be off by up to about"));
    }
    if (std::string(c.name) == "cut short") {
      EXPECT_TRUE(
          Contains(log, "Warning: " + file +
                            " holds the computed frequencies only: the network parameters at 5, 6 GHz "
                            "were asked and not computed"));
    }
    // Nothing is asked: the box said what the chart draws.
    EXPECT_EQ(dialogs_.Texts().size(), boxes);
  }
}

} // namespace
} // namespace quelmar
