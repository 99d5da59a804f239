// Inputs no physical structure has, judged the same on every road (the desktop's computation
// command, "/R", a batch, an automation host, a script) on real project files: a layer that would
// hand out power, a frequency beyond the highest or below the lowest any run computes and
// frequencies closer than the store tells apart are refused before the run, naming the value; a
// de-embedding through an admittance beyond what its conversions hold is not exported; and a line
// whose ends lie on the walls by the wall tolerance only is computed as the line typed from wall to
// wall.
#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/automation_open_project.h"
#include "app/frame_host.h"
#include "automation/orlix_server.h"
#include "design/batch_planner.h"
#include "editor/edit_shape_window.h"
#include "frame_fixture.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "project/run_input_checks.h"
#include "scripthost/program_interface.h"
#include "scripting/script_engine.h"
#include "solver/run_reports.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

std::string ExampleText() {
  std::ifstream in(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The example with whole lines replaced: by their 1-based number, or the line that begins with a
// key ("sigma2=").
struct Edit {
  int line = 0;
  std::string key, text;
};
std::string Edited(const std::vector<Edit>& edits) {
  std::vector<std::string> lines;
  std::istringstream in(ExampleText());
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  for (const Edit& e : edits)
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (e.line == static_cast<int>(i) + 1 || (!e.key.empty() && lines[i].rfind(e.key, 0) == 0))
        lines[i] = e.text + "\r";
  std::string text;
  for (const std::string& l : lines)
    text += l + "\n";
  return text;
}

// Y of every frequency of a two-port Touchstone file in real-imaginary form.
std::vector<std::complex<double>> TouchstoneY(const std::string& file) {
  std::ifstream in(file);
  std::string numbers;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '!' && line[0] != '#') numbers += line + " ";
  std::istringstream values(numbers);
  std::vector<std::complex<double>> all;
  for (double f = 0; values >> f;)
    for (int k = 0; k < 4; ++k) {
      double re = 0, im = 0;
      values >> re >> im;
      all.emplace_back(re, im);
    }
  return all;
}

class HostLog : public IMWOStatusDlg {
public:
  std::string text;
  std::int32_t AddLogText(const std::string& t) override { return text += t + "\n", 0; }
  std::int32_t SetCompositeGaugeText(const std::string&) override { return 0; }
  std::int32_t IncrementCurrentTask() override { return 0; }
  std::int32_t EndCurrentTask() override { return 0; }
};

class PhysicalInputsRoads : public FrameTest {
protected:
  void TearDown() override {
    // A project read with a number line that held no number refuses runs until it is saved: later
    // tests start from a program that read none.
    LinesWithoutNumber.clear();
    EmbeddedMode = false;
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.UserFrequencyList.clear(); });
    FrameTest::TearDown();
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string dir = folder_.Path() + "/" + name;
    fs::create_directories(dir);
    const std::string file = dir + "/p.kvx";
    EXPECT_EQ(SaveFileAtomically(file, text), 0);
    return file;
  }
  std::string Log() const {
    std::string all;
    for (const std::string& line : FmEvents.Memo1.Lines.All())
      all += line + "\n";
    return all;
  }
};

// Refused before anything is filled, with the value named, whichever road starts the run: no
// result file is written. Values are refused before anything is meshed, a frequency below the limit
// of the mesh's finest cells once they are made.
TEST_F(PhysicalInputsRoads, ValuesNoPhysicalStructureHasAreRefusedBeforeTheRunOnEveryRoad) {
  const std::string passive = " (a passive material has no negative losses)";
  const struct {
    const char* name;
    std::vector<Edit> edits;
    std::string reason;
    std::vector<double> hostHz; // the frequencies the automation host asks for
    std::string hostReason;     // what the host's log names, when not `reason`
  } cases[] = {
      {"negative conductivity",
       {{0, "sigma2=", "sigma2= -1e-3"}},
       "the conductivity of layer 2 is negative (-0.001 S/m)" + passive,
       {1e9},
       ""},
      {"negative conductivity of 1 S/m",
       {{0, "sigma2=", "sigma2= -1"}},
       "the conductivity of layer 2 is negative (-1 S/m)" + passive,
       {1e9},
       ""},
      {"negative loss tangent",
       {{0, "tand2=", "tand2= -1e-4"}},
       "the loss tangent of layer 2 is negative (-0.0001)" + passive,
       {1e9},
       ""},
      {"1 PHz",
       {{0, "FMIN=", "FMIN= 1e6"}, {0, "FMAX=", "FMAX= 1e6"}},
       "the start frequency must not be above 100000 GHz, 100 THz (FMIN = 1000000)",
       {1e15},
       ""},
      // "/R" computed it; the host's 0.5 Hz was refused.
      {"0.5 Hz",
       {{0, "FMIN=", "FMIN= 5e-10"}, {0, "FMAX=", "FMAX= 5e-10"}},
       "the start frequency must not be below 1 Hz (FMIN = 5E-10)",
       {0.5},
       ""},
      // Below the limit of the example's 0.2 mm cells the fill loses the line's inductance: at 1 Hz
      // it came back a capacitor with exit 0 (the host's too, with S_OK), at 10 kHz "not passive".
      // Refused once meshed, before any fill.
      {"1 Hz, below the limit of the cells",
       {{0, "FMIN=", "FMIN= 1e-9"}, {0, "FMAX=", "FMAX= 1e-9"}, {0, "NSTEP=", "NSTEP=1"}},
       "the start frequency (1E-9 GHz) is below 6E-5 GHz (60 kHz), the lowest frequency this structure can "
       "be "
       "computed at",
       {1},
       "the lowest frequency of the list (1E-9 GHz) is below 6E-5 GHz (60 kHz)"},
      {"10 kHz, below the limit of the cells",
       {{0, "FMIN=", "FMIN= 1e-5"}, {0, "FMAX=", "FMAX= 1e-5"}, {0, "NSTEP=", "NSTEP=1"}},
       "the start frequency (1E-5 GHz) is below 6E-5 GHz (60 kHz), the lowest frequency this structure can "
       "be "
       "computed at",
       {1e4, 1e6},
       "the lowest frequency of the list (1E-5 GHz) is below 6E-5 GHz (60 kHz)"},
      // Line 3: the box along x, 9.5 mm, with the 10 mm line; line 2: the unit, mil.
      {"a line 0.5 mm longer than its box, in mil",
       {{2, "", " 2.54000000000000E-0005"}, {3, "", " 9.50000000000000E-0003"}},
       "shape 1 reaches beyond the box (19.685039 mil past its right wall; it spans 0 to 393.70079 mil along "
       "x and "
       "145.66929 to 169.29134 mil along z, the box 374.01575 x 314.96063 mil)",
       {1e9},
       ""},
      // Frequencies within 1e-5 of their value are one to the store: a 50 kHz step at 10 GHz kept
      // 167 rows of 401 with "/R" exiting 0, and the host got three equal rows with S_OK.
      {"a 50 kHz step at 10 GHz",
       {{0, "FMIN=", "FMIN= 9.99"}, {0, "FMAX=", "FMAX= 10.01"}, {0, "NSTEP=", "NSTEP=401"}},
       "the frequencies 9.99 and 9.99005 GHz of the sweep are too close for the program to tell them apart; "
       "the smallest step it can compute up to 10.01 GHz is 0.0001001 GHz (NSTEP = 200 at most)",
       {6e9, 6.00001e9, 6.00002e9},
       "the frequencies 6 and 6.00001 GHz of the list are too close for the program to tell them apart; the "
       "smallest step it can compute at 6.00001 GHz is 6.001E-5 GHz"},
      // A ticked list: 2 rows of 4.
      {"a ticked list 2, 2.00001, 2.000019, 3 GHz",
       {{0, "//VIEWOPTIONS=",
         "//VIEWOPTIONS= 0\r\n/F= 2\r\n/F= 2.00001\r\n/F= 2.000019\r\n/F= 3\r\n//USELISTOFFREQ="}},
       "the frequencies 2 and 2.00001 GHz of the list are too close for the program to tell them apart",
       {2e9, 2.00001e9, 2.000019e9, 3e9},
       ""},
      // A word in a number line is read as 0, a value the file does not hold: "/R" computed 0
      // options (no de-embedding) and exited 0.
      {"a word in the sweep's steps",
       {{0, "NSTEP=", "NSTEP=abc"}},
       "line 81 (\"NSTEP=abc\") of the project holds no number (read as 0); set the value wanted and save "
       "the project",
       {1e9},
       ""},
      {"a word in the grid",
       {{0, "/GRIDX=", "/GRIDX=abc"}},
       "line 125 (\"/GRIDX=abc\") of the project holds no number (read as 0)",
       {1e9},
       ""},
      {"a word in the options",
       {{0, "//Options=", "//Options= abc"}},
       "line 128 (\"//OPTIONS= abc\") of the project holds no number (read as 0)",
       {1e9},
       ""},
  };
  for (const auto& c : cases) {
    TearDown(); // an earlier case's host leaves its embedded mode and its frequencies
    SetUp();
    const std::string text = Edited(c.edits);
    const auto noResults = [](const std::string& file) {
      return !fs::exists(fs::path(file).parent_path() / "Yp.Y2p") &&
             !fs::exists(fs::path(file).parent_path() / "DeembYp.y2p");
    };
    {
      SCOPED_TRACE(std::string(c.name) + ", desktop");
      const std::string file = Write("desktop", text);
      ClearProjectModified(); // what the host's run left
      ASSERT_TRUE(ToolBOpenClick(file));
      dialogs_.Clear();
      FmEvents.Memo1.Lines.Clear();
      TComputationHost host;
      EXPECT_EQ(Computation1Click(host), TComputationOutcome::Refused);
      ASSERT_EQ(dialogs_.Texts().size(), 1u);
      EXPECT_NE(dialogs_.Texts()[0].find(c.reason), std::string::npos) << dialogs_.Texts()[0];
      // The log says it as the unattended roads' logs do, not the box alone (a line of its own,
      // beside the one the headless box writes for its answer).
      const std::vector<std::string>& lines = FmEvents.Memo1.Lines.All();
      EXPECT_NE(std::find(lines.begin(), lines.end(), "Error: " + dialogs_.Texts()[0]), lines.end()) << Log();
      EXPECT_TRUE(noResults(file));
    }
    {
      SCOPED_TRACE(std::string(c.name) + ", /R");
      const std::string file = Write("unattended", text);
      FmEvents.Memo1.Lines.Clear();
      EXPECT_NE(FrameRunCommandLine({file, "/R"}), 0);
      EXPECT_NE(Log().find(c.reason), std::string::npos) << Log();
      EXPECT_TRUE(noResults(file));
    }
    {
      SCOPED_TRACE(std::string(c.name) + ", batch");
      const std::string file = Write("batch", text);
      FmEvents.Memo1.Lines.Clear();
      FmBatchPlanner.fileList = {file};
      TBatchHost host;
      FmBatchPlanner.BRunClick(host);
      EXPECT_NE(Log().find(c.reason), std::string::npos) << Log();
      EXPECT_TRUE(noResults(file));
    }
    {
      SCOPED_TRACE(std::string(c.name) + ", script");
      const std::string file = Write("script", text);
      ClearProjectModified();
      ASSERT_TRUE(ToolBOpenClick(file));
      dialogs_.Clear();
      ScriptEngine engine;
      RegisterProgramInterface(engine);
      ASSERT_TRUE(engine.Compile("begin Analyze; end.", {}));
      engine.Execute();
      ASSERT_EQ(dialogs_.Texts().size(), 1u);
      EXPECT_NE(dialogs_.Texts()[0].find(c.reason), std::string::npos) << dialogs_.Texts()[0];
      EXPECT_TRUE(noResults(file));
    }
    {
      SCOPED_TRACE(std::string(c.name) + ", automation");
      TOpenProject project;
      TOrlix server(project);
      std::istringstream load(text);
      ASSERT_EQ(server.Load(load), S_OK);
      const auto count = static_cast<std::int32_t>(c.hostHz.size());
      if (c.hostHz[0] > MaxFrequencyGHz * 1e9 || c.hostHz[0] < MinFrequencyGHz * 1e9) {
        EXPECT_EQ(server.SetFrequencies(count, c.hostHz), E_INVALIDARG);
        continue;
      }
      ASSERT_EQ(server.SetFrequencies(count, c.hostHz), S_OK);
      HostLog log;
      EXPECT_EQ(server.Simulate(&log), E_FAIL);
      const std::string& reason = c.hostReason.empty() ? c.reason : c.hostReason;
      EXPECT_NE(log.text.find(reason), std::string::npos) << log.text;
    }
  }
}

// A listed frequency whose "/F=" line holds no number refuses the run naming that line: its
// refusal said "must be a positive number of GHz (0)", a value no line of the file holds.
TEST_F(PhysicalInputsRoads, AFrequencyLineWithoutANumberIsNamed) {
  for (const char* value : {"NaN", "inf", "abc", "1e400"}) {
    SCOPED_TRACE(value);
    const std::string text = Edited(
        {{0, "//Options=",
          std::string("/F= 1\r\n/F= ") + value + "\r\n/F= 3\r\n//USELISTOFFREQ=\r\n//Options= 2097680"}});
    FmEvents.Memo1.Lines.Clear();
    EXPECT_NE(FrameRunCommandLine({Write("list", text), "/R"}), 0);
    EXPECT_NE(
        Log().find("Unable to start computation: frequency 2 of the list is not a finite number (\"/F=\" "
                   "line 2 of the project)"),
        std::string::npos)
        << Log();
  }
}

// A number line that holds a word is read as 0 and named when the project is opened; the project
// computes once it is saved (its file then holds the value in force), and the next project opened
// or made new owes nothing to it.
TEST_F(PhysicalInputsRoads, ANumberLineWithoutANumberIsNamedUntilTheProjectIsSaved) {
  const std::string file = Write("options", Edited({{0, "//Options=", "//Options= abc"}}));
  const std::string named = "line 128 (\"//OPTIONS= abc\") of ";
  FmEvents.Memo1.Lines.Clear();
  ASSERT_TRUE(ToolBOpenClick(file));
  EXPECT_NE(Log().find("Warning: " + named + file + " holds no number and is read as 0"), std::string::npos)
      << Log();
  EXPECT_FALSE(DeembedOn);
  EXPECT_NE(RunInputFault(false).find(named + "the project"), std::string::npos);
  ASSERT_TRUE(Save2Click());
  EXPECT_EQ(RunInputFault(false), "");
  ASSERT_TRUE(ToolBOpenClick(file));
  EXPECT_EQ(RunInputFault(false), "");

  ASSERT_TRUE(ToolBOpenClick(Write("grid", Edited({{0, "/GRIDX=", "/GRIDX=abc"}}))));
  EXPECT_NE(RunInputFault(false), "");
  ASSERT_TRUE(FmEditShape.New1Click());
  EXPECT_EQ(RunInputFault(false), "");
}

// A de-embedding through admittances its conversions clip is not exported, on "/R" as on the
// desktop: a conductivity of 5e29 S/m (raw |Y| 7e13 S) gave 1e9 - j1e9 S at every frequency. The
// raw results are. (The ports of a substrate of mu 1e-6 hand out power only by the round-off of
// their de-embedding, which depends on the machine: NegativeConductance's own test holds them.)
TEST_F(PhysicalInputsRoads, DeembeddingsThroughAClippedAdmittanceAreNotExported) {
  const std::string text = Edited({{0, "sigma2=", "sigma2= 5e29"}});
  const std::string reason = "the de-embedded results could not be computed at 1, 2, 3, 4, 5, 6 GHz (an "
                             "admittance of ";
  {
    SCOPED_TRACE("/R");
    const std::string file = Write("unattended", text);
    FmEvents.Memo1.Lines.Clear();
    EXPECT_NE(FrameRunCommandLine({file, "/R"}), 0);
    EXPECT_NE(Log().find(reason), std::string::npos) << Log();
    EXPECT_TRUE(fs::exists(fs::path(file).parent_path() / "Yp.Y2p"));
    EXPECT_FALSE(fs::exists(fs::path(file).parent_path() / "DeembYp.y2p"));
  }
  {
    SCOPED_TRACE("desktop");
    const std::string file = Write("desktop", text);
    ClearProjectModified();
    ASSERT_TRUE(ToolBOpenClick(file));
    FmEvents.Memo1.Lines.Clear();
    TComputationHost host;
    EXPECT_EQ(Computation1Click(host), TComputationOutcome::Ran);
    EXPECT_NE(Log().find(reason), std::string::npos) << Log();
    EXPECT_TRUE(DeembeddingWithheld());
  }
}

// One figure decides the de-embedding on every road. The example's line on 30 S/m in a 12 mm wide,
// 14 mm long box, its planes 4 mm in: to 6 GHz the figure it would state passes 1 at 5 and 6 GHz
// (the loss and the box's mode near its cutoff), and it is refused with its cause named, nothing
// de-embedded exported, the run failing; to 4 GHz it is exported with the figure it states (0.85),
// the run succeeding. The refusal followed the loss's own figure: to 6 GHz it was exported saying
// "may be off by up to about 3.6 in S", and "/R" exited 0.
TEST_F(PhysicalInputsRoads, ADeembeddingIsRefusedFromAStatedFigureOfOneOnEveryRoad) {
  const std::vector<Edit> box = {{3, "", " 1.40000000000000E-0002"},  {4, "", " 1.20000000000000E-0002"},
                                 {11, "", " 5.70000000000000E-0003"}, {12, "", " 1.40000000000000E-0002"},
                                 {0, "sigma2=", "sigma2= 30"},        {0, "/DEMBL=", "/DEMBL= 4e-3"},
                                 {0, "/DEMBR=", "/DEMBR= 4e-3"}};
  const auto band = [&](const char* fmax, const char* steps) {
    std::vector<Edit> edits = box;
    edits.push_back({0, "FMAX=", fmax});
    edits.push_back({0, "NSTEP=", steps});
    return Edited(edits);
  };
  const struct {
    const char* name;
    std::string text;
    std::string said; // in the log and, when exported, in the de-embedded file
    bool refused;
  } cases[] = {
      {"to 6 GHz", band("FMAX= 6", "NSTEP=6"),
       "the de-embedding standard of the left side cannot stand for its line at ", true},
      {"to 4 GHz", band("FMAX= 4", "NSTEP=4"), "may be off by up to about 0.85 in S", false},
  };
  for (const auto& c : cases) {
    TearDown(); // the host's embedded mode and frequencies
    SetUp();
    const std::string& text = c.text;
    const auto exported = [&](const std::string& file) {
      const fs::path deemb = fs::path(file).parent_path() / "DeembYp.y2p";
      if (!fs::exists(deemb)) return false;
      std::ifstream in(deemb);
      const std::string all{std::istreambuf_iterator<char>(in), {}};
      EXPECT_NE(all.find(c.said), std::string::npos) << all;
      return true;
    };
    {
      SCOPED_TRACE(std::string(c.name) + ", /R");
      const std::string file = Write("unattended", text);
      FmEvents.Memo1.Lines.Clear();
      EXPECT_EQ(FrameRunCommandLine({file, "/R"}) != 0, c.refused);
      EXPECT_NE(Log().find(c.said), std::string::npos) << Log();
      EXPECT_EQ(exported(file), !c.refused);
    }
    {
      SCOPED_TRACE(std::string(c.name) + ", desktop");
      const std::string file = Write("desktop", text);
      ClearProjectModified();
      ASSERT_TRUE(ToolBOpenClick(file));
      FmEvents.Memo1.Lines.Clear();
      TComputationHost host;
      EXPECT_EQ(Computation1Click(host), TComputationOutcome::Ran);
      EXPECT_NE(Log().find(c.said), std::string::npos) << Log();
      EXPECT_EQ(DeembeddingWithheld(), c.refused);
      EXPECT_EQ(exported(file), !c.refused);
    }
    {
      SCOPED_TRACE(std::string(c.name) + ", batch");
      const std::string file = Write("batch", text);
      ClearProjectModified(); // the desktop road's computed project
      FmEvents.Memo1.Lines.Clear();
      FmBatchPlanner.fileList = {file};
      TBatchHost host;
      FmBatchPlanner.BRunClick(host);
      EXPECT_NE(Log().find(c.said), std::string::npos) << Log();
      EXPECT_EQ(exported(file), !c.refused);
    }
    {
      SCOPED_TRACE(std::string(c.name) + ", automation");
      TOpenProject project;
      TOrlix server(project);
      std::istringstream load(text);
      ASSERT_EQ(server.Load(load), S_OK);
      ASSERT_EQ(server.SetFrequencies(1, {c.refused ? 6e9 : 4e9}), S_OK);
      HostLog log;
      EXPECT_EQ(server.Simulate(&log), c.refused ? E_FAIL : S_OK);
      if (c.refused) {
        EXPECT_NE(log.text.find(c.said), std::string::npos) << log.text;
      }
    }
  }
}

// A line whose ends lie on the walls by the wall tolerance only is computed, its two ports found,
// and gives the de-embedded Y of the line typed exactly wall to wall in the same box: the left edge
// at -1e-18 m or 0.3 - 0.1 - 0.2 m, or 1e-8 m inside, the right edge 5e-12 m beyond its wall or
// 1e-8 m short of it, the box typed as 393.7 mil (9.99998 mm) under a line typed 10 mm long
// before it; and without edge lines, where the 0.4 mm cells from the wall to the 2 mm plane come
// out whole or not by a hair, an edge 1e-10 m short of the right wall or beyond the left one.
TEST_F(PhysicalInputsRoads, ALineOnTheWallsByTheirToleranceComputesAsOneTypedWallToWall) {
  const Edit mil{2, "", " 2.54000000000000E-0005"};
  const Edit box{3, "", " 9.99998000000000E-0003"};
  const Edit noEdgeLinesX{22, "", "0"}, noEdgeLinesZ{23, "", "0"};
  const struct {
    const char* name;
    std::vector<Edit> edits, wallToWall; // lines 10 and 12: the line's left edge and length
    double tolerance;                    // relative, on each entry of Y
  } cases[] = {
      {"left edge at -1e-18 m", {{10, "", "-1.00000000000000E-0018"}}, {}, 1e-12},
      {"left edge at 0.3 - 0.1 - 0.2 m",
       {{10, "", "-2.77555756156289E-0017"}, {12, "", " 1.00000000000000278E-0002"}},
       {},
       1e-12},
      {"right edge 5e-12 m beyond", {{12, "", " 1.0000000005E-0002"}}, {}, 1e-8},
      {"box typed as 393.7 mil", {mil, box}, {mil, box, {12, "", " 9.99998000000000E-0003"}}, 1e-8},
      {"left edge 1e-8 m inside", {{10, "", " 1.0E-0008"}, {12, "", " 9.99999E-0003"}}, {}, 1e-8},
      {"right edge 1e-8 m short", {{12, "", " 9.99999E-0003"}}, {}, 1e-8},
      {"right edge 1e-10 m short, no edge lines",
       {noEdgeLinesX, noEdgeLinesZ, {12, "", " 9.9999999E-0003"}},
       {noEdgeLinesX, noEdgeLinesZ},
       1e-8},
      {"left edge 1e-10 m beyond, no edge lines",
       {noEdgeLinesX, noEdgeLinesZ, {10, "", "-1.0E-0010"}, {12, "", " 1.00000001E-0002"}},
       {noEdgeLinesX, noEdgeLinesZ},
       1e-8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Write("at_the_walls", Edited(c.edits));
    FmEvents.Memo1.Lines.Clear();
    EXPECT_EQ(FrameRunCommandLine({file, "/R"}), 0) << Log();
    const std::string reference = Write("wall_to_wall", Edited(c.wallToWall));
    ASSERT_EQ(FrameRunCommandLine({reference, "/R"}), 0);
    const auto y = TouchstoneY((fs::path(file).parent_path() / "DeembYp.y2p").string());
    const auto expected = TouchstoneY((fs::path(reference).parent_path() / "DeembYp.y2p").string());
    ASSERT_EQ(y.size(), 24u);
    ASSERT_EQ(expected.size(), 24u);
    // Against the largest entry of each frequency: the two results' S then differ by about as much.
    for (std::size_t k = 0; k < y.size(); ++k) {
      const std::size_t first = k - k % 4;
      double largest = 0;
      for (std::size_t i = first; i < first + 4; ++i)
        largest = std::max(largest, std::abs(expected[i]));
      EXPECT_LE(std::abs(y[k] - expected[k]), c.tolerance * largest) << k;
    }
  }
}

// A port whose side the file puts 1 um short of its wall (the wall tolerance is 0.1 um in this
// 10 mm box) is named with its distance on every road that reads the project, every run is
// refused, and no save writes the project without it. (The editor's redraw dropped it without a
// word: "/R" computed and saved a one-port, its slot, excitation and reference plane gone.) On the
// desktop the line mended to the wall computes as the two-port it was, and an edit that takes the
// side off its wall again drops the port as the editor always has.
TEST_F(PhysicalInputsRoads, APortReadOffItsWallIsNamedKeptAndRefusedOnEveryRoad) {
  const std::string text = Edited({{12, "", " 9.99900000000000E-0003"}}); // line 12: the strip's length
  const std::string where =
      " stands 0.001 mm short of its right wall (the right side of shape 1 lies at 9.999 mm along x, the "
      "wall at 10 mm)";
  const std::string named = "Port 2" + where + ": the port is kept as read";
  const std::string refused = "Unable to start computation: port 2" + where;
  const auto read = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Port 2 as a save keeps it: the right slot of the strip (line 41), its excitation, the plane.
  const auto holdsPort2 = [](const std::string& saved) {
    std::istringstream in(saved);
    std::string line;
    for (int n = 0; n < 41 && std::getline(in, line); ++n) {
    }
    EXPECT_EQ(line, "1\r");
    for (const char* key :
         {"//PORT_EX_AMPLITUDE[2]=1\r", "//PORT_EX_PHASE[2]=0\r", "/DEMBR= 2.00000000000000E-0003\r"})
      EXPECT_NE(saved.find(key), std::string::npos) << key;
  };
  const auto noResults = [](const std::string& file) {
    const fs::path dir = fs::path(file).parent_path();
    for (const char* name : {"Yp.Y1p", "Yp.Y2p", "DeembYp.y1p", "DeembYp.y2p"})
      EXPECT_FALSE(fs::exists(dir / name)) << name;
  };
  const auto has = [](const std::string& all, const std::string& part) {
    return all.find(part) != std::string::npos;
  };
  const auto said = [&](const std::string& part) {
    const std::vector<std::string> texts = dialogs_.Texts();
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return has(t, part); });
  };
  {
    SCOPED_TRACE("/R");
    const std::string file = Write("unattended", text);
    FmEvents.Memo1.Lines.Clear();
    EXPECT_NE(FrameRunCommandLine({file, "/R"}), 0);
    EXPECT_TRUE(has(Log(), named)) << Log();
    EXPECT_TRUE(has(Log(), refused)) << Log();
    EXPECT_EQ(read(file), text);
    noResults(file);
  }
  {
    SCOPED_TRACE("batch");
    const std::string file = Write("batch", text);
    FmEvents.Memo1.Lines.Clear();
    FmBatchPlanner.fileList = {file};
    TBatchHost host;
    FmBatchPlanner.BRunClick(host);
    EXPECT_TRUE(has(Log(), named)) << Log();
    EXPECT_TRUE(has(Log(), refused)) << Log();
    EXPECT_EQ(read(file), text);
    noResults(file);
  }
  {
    SCOPED_TRACE("open and save, as a script's OpenFile and SaveFile");
    const std::string file = Write("script", text);
    dialogs_.Clear();
    ASSERT_TRUE(OpenFile(file));
    EXPECT_TRUE(said(named));
    RedrawLayout(true);
    ASSERT_TRUE(SaveFile(file));
    holdsPort2(read(file));
  }
  {
    SCOPED_TRACE("desktop");
    const std::string file = Write("desktop", text);
    ClearProjectModified();
    dialogs_.Clear();
    ASSERT_TRUE(ToolBOpenClick(file));
    EXPECT_TRUE(said(named));
    ASSERT_EQ(ListaPorte.size(), 2u);
    FmEditShape.DrawShapes(true); // any later redraw keeps it too
    TMyShape& strip = *ListaOggetti.at(0);
    EXPECT_EQ(strip.PortR, 1);
    dialogs_.Clear();
    TComputationHost host;
    EXPECT_EQ(Computation1Click(host), TComputationOutcome::Refused);
    EXPECT_TRUE(said(refused));
    noResults(file);
    ASSERT_TRUE(Save2Click());
    holdsPort2(read(file));
    // Mended: the line brought to the wall is the two-port it was.
    strip.Dimx = 10e-3;
    strip.AssignItsRect();
    FmEditShape.DrawShapes(true);
    ASSERT_EQ(ListaPorte.size(), 2u);
    EXPECT_EQ(Computation1Click(host), TComputationOutcome::Ran);
    EXPECT_EQ(ListRawMatrices.at(0).Rows(), 2);
    // An edit that takes the side off its wall now drops the port, as the editor does.
    strip.Dimx = 9.999e-3;
    strip.AssignItsRect();
    dialogs_.Clear();
    FmEditShape.DrawShapes(true);
    EXPECT_EQ(ListaPorte.size(), 1u);
    EXPECT_EQ(strip.PortR, -1);
    EXPECT_TRUE(dialogs_.Texts().empty());
  }
  {
    SCOPED_TRACE("desktop, results stored before the line was shortened");
    const std::string file = Write("stored", ExampleText());
    ASSERT_EQ(FrameRunCommandLine({file, "/R"}), 0) << Log();
    std::string saved = read(file);
    const std::string length = "\r\n 1.00000000000000E-0002\r\n 6.00000000000000E-0004\r\n";
    ASSERT_NE(saved.find(length), std::string::npos);
    saved.replace(saved.find(length), length.size(),
                  "\r\n 9.99900000000000E-0003\r\n 6.00000000000000E-0004\r\n");
    ASSERT_EQ(SaveFileAtomically(file, saved), 0);
    ClearProjectModified();
    FmEvents.Memo1.Lines.Clear();
    dialogs_.Clear();
    dialogs_.QueueAnswer(mrOk); // the port named
    dialogs_.QueueAnswer(mrOk); // load the stored results
    ASSERT_TRUE(ToolBOpenClick(file));
    EXPECT_TRUE(said(named));
    EXPECT_TRUE(has(Log(), "Error: port 2" + where + ": the stored results are not loaded")) << Log();
    EXPECT_FALSE(ProjectResults.ResultsAvailable);
    EXPECT_EQ(ListaPorte.size(), 2u);
  }
  {
    SCOPED_TRACE("automation");
    FmEvents.Memo1.Lines.Clear();
    TOpenProject project;
    TOrlix server(project);
    std::istringstream load(text);
    ASSERT_EQ(server.Load(load), S_OK);
    EXPECT_TRUE(has(Log(), named)) << Log(); // a host's project asks nothing
    std::ostringstream saved;
    ASSERT_EQ(server.Save(saved, true), S_OK);
    holdsPort2(saved.str());
    ASSERT_EQ(server.SetFrequencies(1, {1e9}), S_OK);
    HostLog log;
    EXPECT_EQ(server.Simulate(&log), E_FAIL);
    EXPECT_TRUE(has(log.text, refused)) << log.text;
  }
}

} // namespace
} // namespace quelmar
