#include "project/computation_command.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../layout/shape_builders.h"
#include "layer_stack_edit.h"
#include "layout/cells.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/run_input_checks.h"
#include "project/substrate_window.h"
#include "run_verdict.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

struct Flags {
  bool embedded = false, batch = false, parametric = false, zentrixRunning = false;
  bool shown = true, autoZentrix = false, alwaysSuggested = false, frequencyList = false;
  bool analysisBox = false; // the program's own reading of "Always use suggested values"
};

class FakeHost : public TComputationHost {
public:
  explicit FakeHost(Flags f) : f_(f) {}
  bool EmbeddedMode() const override { return f_.embedded; }
  bool BatchRunning() const override { return f_.batch; }
  bool ParametricRunning() const override { return f_.parametric; }
  bool ZentrixRunning() const override { return f_.zentrixRunning; }
  bool MainFormShown() const override { return f_.shown; }
  bool DataFormCbAutoZentrix() const override { return f_.autoZentrix; }
  // The substrate window's box is left as the substrate window's tests set it.
  bool DataFormCbUseFreqList() const override { return f_.frequencyList; }
  bool DataFormCbAlwaysUseSuggmodes() const override {
    return f_.analysisBox ? TComputationHost::DataFormCbAlwaysUseSuggmodes() : f_.alwaysSuggested;
  }
  void StartAdaptiveSweep() override { calls += "sweep "; }
  void DisableModify() override { calls += "disable "; }
  void EnableModify() override { calls += "enable "; }
  void SetApplicationTitle(const std::string& t) override { title = t; }
  void SetEditorStatus(const std::string& t) override { status = t; }
  void HideProgress() override { calls += "hide "; }
  void ClearMessageLog() override {}
  void AnalysisData1Click() override { calls += "analysis "; }
  void MeshStructure(bool) override {
    calls += "mesh ";
    SuggestedModesX = suggestedX;
    SuggestedModesZ = 10;
    AbortRequested = abortInMesh;
  }
  void GenerateDeEmbedStd() override {
    calls += "standards ";
    if (standardsThrow) throw std::runtime_error("out of memory");
  }
  TRunResult RunEmSimulation(const TRunInput& input) override {
    calls += "run ";
    if (duringRun) duringRun();
    SetSimulationRunning(true);
    if (solverThrows) throw std::runtime_error("solver failed");
    TRunResult r;
    if (runRefused) {
      SetSimulationRunning(false);
      r.end = TRunEnd::Failed;
      r.Refused = true;
      return r;
    }
    ProjectResults.ResultsAvailable = r.ResultsAvailable = true;
    // As the run does: its results are those of the inputs it took.
    if (input.inputsFingerprint)
      TRunVerdictForTests::SetResultsComputedFrom(*input.inputsFingerprint);
    else
      TRunVerdictForTests::SetResultsValid(true);
    return r;
  }

  std::string calls, title, status;
  int suggestedX = 16;
  bool abortInMesh = false, standardsThrow = false, solverThrows = false, runRefused = false;
  std::function<void()> duringRun;

private:
  Flags f_;
};

class ComputationCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitSolverDefaults(); // a sweep of 1 to 2 GHz
    ResetLayoutState();
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 2; });
    BoxDimX = BoxDimZ = 0.01;
    dialogs_.Clear();
    if (!previous_) previous_ = SetDialogService(&dialogs_);
    SetUnattended(false);
    ListaPorte.push_back(std::make_unique<TEdgePort>());
    ProjectResults.ResultsAvailable = false;
    EditModeCounts([&](TModeCounts& mc) { mc.NMax = mc.MMax = 16; });
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = ew.LowerWallPMC = false; });
    SetSimulationRunning(false);
    AbortRequested = false;
    FileVersion = 12;
    EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 5; });
  }
  void TearDown() override {
    SetDialogService(previous_);
    SetUnattended(false);
    ListaPorte.clear();
    ListaOggetti.clear();
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
};

} // namespace

TEST_F(ComputationCommandTest, FlagMatrix) {
  struct Case {
    const char* name;
    Flags flags;
    bool valid, modified, ports;
    int suggestedX;
    std::vector<int> answers;
    TComputationOutcome outcome;
    std::string question; // the one box shown, "" none
    std::string calls;
    int nmaxAfter;
  };
  const std::string unchanged = UnchangedStructureQuestion;
  const std::string modes = ModeCountQuestion;
  const std::vector<Case> cases = {
      {"adaptive sweep takes over",
       {.autoZentrix = true},
       false,
       true,
       true,
       16,
       {},
       TComputationOutcome::HandedToAdaptiveSweep,
       "",
       "sweep ",
       16},
      {"parametric run still hands over",
       {.parametric = true, .autoZentrix = true},
       false,
       true,
       true,
       16,
       {},
       TComputationOutcome::HandedToAdaptiveSweep,
       "",
       "sweep ",
       16},
      {"batch run computes itself",
       {.batch = true, .autoZentrix = true},
       false,
       true,
       true,
       16,
       {},
       TComputationOutcome::Ran,
       "",
       "disable mesh standards run enable hide ",
       16},
      {"unchanged, Cancel",
       {},
       true,
       false,
       true,
       16,
       {mrCancel},
       TComputationOutcome::Cancelled,
       unchanged,
       "hide ",
       16},
      {"unchanged, OK computes although saved",
       {},
       true,
       false,
       true,
       16,
       {mrOk},
       TComputationOutcome::Ran,
       unchanged,
       "disable mesh standards run enable hide ",
       16},
      {"automation host keeps stored results",
       {.embedded = true, .shown = false},
       true,
       false,
       true,
       16,
       {},
       TComputationOutcome::SkippedUnchanged,
       "",
       "hide ",
       16},
      {"automation host, modified: suggested modes without asking",
       {.embedded = true, .shown = false},
       true,
       true,
       true,
       40,
       {},
       TComputationOutcome::Ran,
       "",
       "disable mesh standards run enable hide ",
       40},
      {"no port", {}, false, true, false, 16, {}, TComputationOutcome::Refused, NoPortText, "hide ", 16},
      {"mode question, Yes: settings, no run",
       {},
       false,
       true,
       true,
       40,
       {mrYes},
       TComputationOutcome::VerifySettings,
       modes,
       "disable mesh standards enable analysis ",
       16},
      {"mode question, No: counts stay",
       {},
       false,
       true,
       true,
       40,
       {mrNo},
       TComputationOutcome::Ran,
       modes,
       "disable mesh standards run enable hide ",
       16},
      {"always use suggested values",
       {.alwaysSuggested = true},
       false,
       true,
       true,
       30,
       {},
       TComputationOutcome::Ran,
       "",
       "disable mesh standards run enable hide ",
       30},
      {"a suggestion below 16 counts as 16",
       {},
       false,
       true,
       true,
       10,
       {},
       TComputationOutcome::Ran,
       "",
       "disable mesh standards run enable hide ",
       16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ProjectResults.ResultsAvailable = c.valid;
    TRunVerdictForTests::SetResultsValid(c.valid);
    if (c.modified)
      MarkProjectModified();
    else
      ClearProjectModified();
    if (!c.ports) ListaPorte.clear();
    for (int a : c.answers)
      dialogs_.QueueAnswer(a);
    FakeHost host(c.flags);
    host.suggestedX = c.suggestedX;
    EXPECT_EQ(Computation1Click(host), c.outcome);
    const auto texts = dialogs_.Texts();
    if (c.question.empty()) {
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0], c.question);
    }
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(NMax, c.nmaxAfter);
    EXPECT_FALSE(SimulationRunning());
    const bool passedChecks = host.calls.find("disable") != std::string::npos;
    EXPECT_EQ(FileVersion, passedChecks ? 15 : 12);
    if (c.outcome == TComputationOutcome::Ran) {
      EXPECT_EQ(host.status, EditingModeText);
    }
    if (c.outcome == TComputationOutcome::VerifySettings) {
      EXPECT_EQ(host.title, IdleTitle);
      EXPECT_EQ(host.status, "");
    }
  }
}

// The analysis settings' "Always use suggested values" box decides: unticked, counts that differ
// from the mesh's suggestion are put to the user (No computes with them, Yes opens the settings
// and computes nothing); ticked, the suggestion replaces them without a question.
TEST_F(ComputationCommandTest, TheAnalysisSettingsBoxDecidesWhetherTheModeCountsAreAsked) {
  struct Case {
    const char* name;
    bool ticked;
    std::vector<int> answers;
    TComputationOutcome outcome;
    bool asked;
    int nmaxAfter;
    bool settingsShown;
  };
  const Case cases[] = {
      {"unticked, No", false, {mrNo}, TComputationOutcome::Ran, true, 16, false},
      {"unticked, Yes", false, {mrYes}, TComputationOutcome::VerifySettings, true, 16, true},
      {"ticked", true, {}, TComputationOutcome::Ran, false, 40, false},
  };
  const bool wasTicked = DataForm.cbAlwaysUseSuggmodes;
  const auto wasShowModal = DataFormServices.ShowModal;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    DataForm.cbAlwaysUseSuggmodes = c.ticked;
    bool shown = false;
    DataFormServices.ShowModal = [&] { shown = true; };
    for (int a : c.answers)
      dialogs_.QueueAnswer(a);
    // The program's host, but for the mesher and the run.
    struct ProgramHost : FakeHost {
      using FakeHost::FakeHost;
      void AnalysisData1Click() override { TComputationHost::AnalysisData1Click(); }
    } host(Flags{.analysisBox = true});
    host.suggestedX = 40;
    EXPECT_EQ(Computation1Click(host), c.outcome);
    EXPECT_EQ(dialogs_.Texts().size(), c.asked ? 1u : 0u);
    EXPECT_EQ(NMax, c.nmaxAfter);
    EXPECT_EQ(shown, c.settingsShown);
  }
  DataForm.cbAlwaysUseSuggmodes = wasTicked;
  DataFormServices.ShowModal = wasShowModal;
}

// An unattended run ("/R") answers the unchanged-structure question with OK and computes.
TEST_F(ComputationCommandTest, UnattendedRunComputesAnUnchangedProject) {
  SetUnattended(true);
  ProjectResults.ResultsAvailable = true;
  TRunVerdictForTests::SetResultsValid(true);
  FakeHost host({});
  EXPECT_EQ(Computation1Click(host), TComputationOutcome::Ran);
  ASSERT_EQ(dialogs_.Records().size(), 1u);
  EXPECT_TRUE(dialogs_.Records()[0].answeredUnattended);
}

// Stopped before the run (the mesh warning's Abort, a refused mesh, a failure in the standards,
// a run refused by its own checks): the editor comes back and the title is the idle one again, no
// longer " ORLIX: Processing ".
TEST_F(ComputationCommandTest, StoppedBeforeTheRunGivesTheEditorAndTheIdleTitleBack) {
  FakeHost aborted({});
  aborted.abortInMesh = true;
  EXPECT_EQ(Computation1Click(aborted), TComputationOutcome::MeshAborted);
  EXPECT_EQ(aborted.calls, "disable mesh enable hide ");
  FakeHost failed({});
  failed.standardsThrow = true;
  EXPECT_THROW(Computation1Click(failed), std::runtime_error);
  EXPECT_EQ(failed.calls, "disable mesh standards enable hide ");
  FakeHost refused({});
  refused.runRefused = true;
  EXPECT_EQ(Computation1Click(refused), TComputationOutcome::Ran);
  EXPECT_EQ(refused.calls, "disable mesh standards run enable hide ");
  for (const FakeHost* host : {&aborted, &failed, &refused}) {
    EXPECT_EQ(host->status, EditingModeText);
    EXPECT_EQ(host->title, IdleTitle);
  }
}

TEST_F(ComputationCommandTest, SolverFailureStillEndsEditableAndNotRunning) {
  FakeHost host({});
  host.solverThrows = true;
  EXPECT_THROW(Computation1Click(host), std::runtime_error);
  EXPECT_EQ(host.calls, "disable mesh standards run enable hide ");
  EXPECT_FALSE(SimulationRunning());
  EXPECT_EQ(host.status, EditingModeText);
}

// A 3D via between a strip and a pad overlaps a conductor on each side: the run's log says once
// that the via may not connect, naming both pairs of layers.
TEST_F(ComputationCommandTest, A3DViaIsWarnedOfOncePerRun) {
  EditLayerStack([&](TLayerStack& ls) {
    ls.NSubs = 6;
    ls.HLayer = {0, 1, 1e-3, 35e-6, 1e-3, 35e-6, 1};
  });
  for (int layer : {4, 3, 2}) { // strip, via, pad: display layers 1, 2 and 3
    auto s = std::make_unique<TMyShape>();
    s->Posx = s->Posy = 0.004, s->Dimx = s->Dimz = 0.002;
    s->DLayer = layer;
    s->AssignItsRect();
    ListaOggetti.push_back(std::move(s));
  }
  Mode25D = false;
  FmEvents.Memo1.Lines.Clear();
  FakeHost host({});
  ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
  std::vector<std::string> warnings;
  for (const std::string& line : FmEvents.Memo1.Lines.All())
    if (line.find("via") != std::string::npos) warnings.push_back(line);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Warning: in 3D mode a via may not connect to the conductor above it at all "
                              "(overlapping conductors on layers 2 and 1, 3 and 2): ",
                              0),
            0u)
      << warnings[0];
  EXPECT_NE(warnings[0].find("Vias are computed reliably in 2.5D mode (\"2.5D simulation\")"),
            std::string::npos);
}

// Five layers: k = NSubs - DLayer - 1. Odd k refuses via ports, even k edge and internal ports.
TEST_F(ComputationCommandTest, ParityAndWallChecks) {
  struct Case {
    int dLayer;
    int TMyShape::*port;
    bool mode25D, ok;
  };
  const Case parity[] = {{1, &TMyShape::ViaPort, true, false},
                         {1, &TMyShape::PortL, true, true},
                         {2, &TMyShape::InternalPortH, true, false},
                         {2, &TMyShape::ViaPort, true, true},
                         {1, &TMyShape::ViaPort, false, true}};
  for (const Case& c : parity) {
    ListaOggetti.clear();
    auto s = std::make_unique<TMyShape>();
    s->DLayer = c.dLayer;
    (*s).*c.port = 0;
    ListaOggetti.push_back(std::move(s));
    Mode25D = c.mode25D;
    EXPECT_EQ(Test25DConsistency(), c.ok) << c.dLayer;
  }
  struct Wall {
    bool rightPMC, lowerPMC, horizontal, orientation;
    TKindPort kind;
    bool ok;
  };
  const Wall walls[] = {{true, false, true, true, TKindPort::kEdge, true},    // left wall
                        {true, false, true, false, TKindPort::kEdge, false},  // right wall
                        {false, true, false, false, TKindPort::kEdge, false}, // lower wall
                        {false, true, false, true, TKindPort::kEdge, true},   // upper wall
                        {true, true, true, false, TKindPort::kVia, true}};
  for (const Wall& w : walls) {
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.RightWallPMC = w.rightPMC;
      ew.LowerWallPMC = w.lowerPMC;
    });
    ListaPorte[0]->Horizontal = w.horizontal;
    ListaPorte[0]->Orientation = w.orientation;
    ListaPorte[0]->kind = w.kind;
    EXPECT_EQ(TestEnlcosureToPortsConsistency(), w.ok);
  }
  // A refused wall stops the command before anything changes.
  FakeHost host({});
  EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = true; });
  ListaPorte[0]->kind = TKindPort::kEdge;
  ListaPorte[0]->Horizontal = true;
  ListaPorte[0]->Orientation = false;
  EXPECT_EQ(Computation1Click(host), TComputationOutcome::Refused);
  EXPECT_EQ(host.calls, "");
  EXPECT_EQ(dialogs_.BeepCount(), 1);
}

// A sweep or a size that cannot be computed (as a file may carry it) is refused with its reason
// before anything is meshed.
TEST_F(ComputationCommandTest, SweepsAndSizesThatCannotBeComputedAreRefused) {
  const double unit = LengthUnit;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* reason;
    std::function<void()> spoil;
    Flags flags = {};
  };
  const auto sweep = [](double fMin, double fMax, int points) {
    return [=] {
      EditFrequencyPlan([&](TFrequencyPlan& fp) {
        fp.FMinGHz = fMin;
        fp.FMaxGHz = fMax;
        fp.NStep = points;
      });
    };
  };
  const auto list = [](std::vector<double> ghz) {
    return [=] { EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.UserFrequencyList = ghz; }); };
  };
  const std::vector<Case> cases = {
      {"start frequency", [] { EditFrequencyPlan([](TFrequencyPlan& fp) { fp.FMinGHz = -1; }); }},
      {"stop frequency", [&] { EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = kInf; }); }},
      {"fmax MUST be greater than fmin",
       [] { EditFrequencyPlan([](TFrequencyPlan& fp) { fp.FMaxGHz = 0.5; }); }},
      {"number of frequency points", [] { EditFrequencyPlan([](TFrequencyPlan& fp) { fp.NStep = 0; }); }},
      {"box sizes", [] { BoxDimX = -0.01; }},
      {"thickness of layer 2", [&] { EditLayerStack([&](TLayerStack& ls) { ls.HLayer[2] = kNan; }); }},
      {"shape 1",
       [] {
         ListaOggetti.push_back(std::make_unique<TMyShape>());
         ListaOggetti.back()->Dimx = -1e-3;
       }},
      // A line typed 1 m long in its 10 mm box would be meshed over the whole metre.
      {"shape 2 reaches beyond the box",
       [] {
         AddRectShape(0, 4e-3, 0.01, 1e-3, 3);
         AddRectShape(0, 4e-3, 1.0, 1e-3, 3);
       }},
      {"shape 1 reaches beyond the box", [] { AddRectShape(-1e-3, 4e-3, 0.005, 1e-3, 3); }},
      {"de-embedding length of the left side",
       [&] {
         EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
         DeEmbDistance[0] = kNan;
       }},
      // The stack's fields are undefined at every frequency.
      {"the relative permeability of layer 2 is 0",
       [] { EditLayerStack([](TLayerStack& ls) { ls.MuLayer[2].Re = 0; }); }},
      {"the relative permittivity of layer 1 is 0",
       [] { EditLayerStack([](TLayerStack& ls) { ls.EpsLayer[3].Re = 0; }); }},
      // A layer that would hand out power: its results would pass for a lossy structure's.
      {"the conductivity of layer 2 is negative (-0.001 S/m) (a passive material has no negative losses)",
       [] { EditLayerStack([](TLayerStack& ls) { ls.SigmaLayer[2] = -1e-3; }); }},
      {"the loss tangent of layer 1 is negative (-0.0001) (a passive material has no negative losses)",
       [] { EditLayerStack([](TLayerStack& ls) { ls.TandLayer[3] = -1e-4; }); }},
      // The highest frequency every road keeps to (the automation host's too).
      {"the start frequency must not be above 100000 GHz, 100 THz (FMIN = 1000000)",
       [] {
         EditFrequencyPlan([](TFrequencyPlan& fp) {
           fp.FMinGHz = fp.FMaxGHz = 1e6;
           fp.NStep = 1;
         });
       }},
      {"the stop frequency must not be above 100000 GHz",
       [] { EditFrequencyPlan([](TFrequencyPlan& fp) { fp.FMaxGHz = 2e5; }); }},
      // Frequencies within 1e-5 of their value are one to the store: computed and kept once. A
      // 50 kHz step at 10 GHz kept 167 of 401 points, 10 kHz at 2 GHz 20 of 201.
      {"the frequencies 9.99 and 9.99005 GHz of the sweep are too close for the program to tell them "
       "apart; the smallest step it can compute up to 10.01 GHz is 0.0001001 GHz (NSTEP = 200 at most)",
       sweep(9.99, 10.01, 401)},
      {"the smallest step it can compute up to 2.001 GHz is 2.001E-5 GHz (NSTEP = 100 at most)",
       sweep(1.999, 2.001, 201)},
      {"the smallest step it can compute up to 6 GHz is 6E-5 GHz (NSTEP = 83334 at most)",
       sweep(1, 6, 100000)},
      {"the frequencies 2 and 2.00001 GHz of the list are too close for the program to tell them apart; the "
       "smallest step it can compute at 2.00001 GHz is 2.001E-5 GHz",
       list({3, 2.000019, 2, 2.00001}),
       {.frequencyList = true}},
      {"the frequencies 6 and 6.00001 GHz of the list", list({6, 6.00001, 6.00002}), {.embedded = true}},
      // An overshoot beyond the wall tolerance is named in the project's unit.
      {"shape 1 reaches beyond the box (0.5 mm past its right wall; it spans 0 to 10 mm along x and 4 to 5 "
       "mm "
       "along z, the box 9.5 x 10 mm): bring it inside the box",
       [] {
         LengthUnit = 1e-3;
         BoxDimX = 9.5e-3;
         AddRectShape(0, 4e-3, 0.01, 1e-3, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    SetUp();
    c.spoil();
    FakeHost host(c.flags);
    EXPECT_EQ(Computation1Click(host), TComputationOutcome::Refused);
    EXPECT_EQ(host.calls, "hide ");
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_EQ(dialogs_.Texts()[0].rfind("Unable to start computation: ", 0), 0u);
    EXPECT_NE(dialogs_.Texts()[0].find(c.reason), std::string::npos) << dialogs_.Texts()[0];
  }
  LengthUnit = unit;
  // A stop below the start is a one-point sweep's own business, and a frequency list brings its
  // own points.
  SetUp();
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.NStep = 1;
    fp.FMaxGHz = 0.5;
  });
  FakeHost single({});
  EXPECT_EQ(Computation1Click(single), TComputationOutcome::Ran);
  // The sweeps the refusals name as the finest, a point asked twice, and one frequency over and
  // over are computed.
  const struct {
    const char* name;
    std::function<void()> set;
    Flags flags;
  } computed[] = {
      {"9.99-10.01 GHz in 200 points", sweep(9.99, 10.01, 200), {}},
      {"1.999-2.001 GHz in 100 points", sweep(1.999, 2.001, 100), {}},
      {"2 GHz five times", sweep(2, 2, 5), {}},
      {"a list naming 2 GHz twice", list({2, 3, 2}), {.frequencyList = true}},
      {"a list 2.001e-5 GHz apart at 2 GHz", list({2, 2.00002001}), {.frequencyList = true}},
  };
  for (const auto& c : computed) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.set();
    FakeHost host(c.flags);
    EXPECT_EQ(Computation1Click(host), TComputationOutcome::Ran) << testing::PrintToString(dialogs_.Texts());
  }
  // A line typed from wall to wall, its ends off the walls by round-off or a unit conversion only
  // (the box dialog takes anything within 1e-5 of a length for it), lies in the box.
  const struct {
    const char* name;
    double x0, x1, box;
  } atTheWalls[] = {
      {"round-off at the right wall", 0, 0.01 * (1 + 1e-12), 0.01},
      {"left edge at -1e-18 m", -1e-18, 0.01, 0.01},
      {"left edge at 0.3 - 0.1 - 0.2 m", 0.3 - 0.1 - 0.2, 0.01, 0.01},
      {"box typed as 393.7 mil", 0, 0.01, 393.7 * 2.54e-5},
      {"line 1e-6 of the box too long", 0, 0.01 * (1 + 1e-6), 0.01},
  };
  for (const auto& c : atTheWalls) {
    SCOPED_TRACE(c.name);
    SetUp();
    BoxDimX = c.box;
    AddRectShape(c.x0, 4e-3, c.x1 - c.x0, 1e-3, 3);
    FakeHost wallToWall({});
    EXPECT_EQ(Computation1Click(wallToWall), TComputationOutcome::Ran) << dialogs_.Texts().front();
  }
  SetUp();
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.NStep = 0;
    fp.UserFrequencyList = {1.0, 2.5};
  });
  FakeHost listed({.embedded = true});
  EXPECT_EQ(Computation1Click(listed), TComputationOutcome::Ran);
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.UserFrequencyList = {1.0, -2.5}; });
  TRunVerdictForTests::SetResultsValid(false);
  EXPECT_EQ(Computation1Click(listed), TComputationOutcome::Refused);
}

// The most points a refusal names for a sweep finer than the store tells apart are the most it
// computes: that many pass the check and one more is refused. Over 1 to 2 GHz it named 50000 where
// 50001 are computed.
TEST_F(ComputationCommandTest, ARefusedSweepNamesTheMostPointsThatAreComputed) {
  const struct {
    double fMin, fMax;
    int points;
    int most;
  } sweeps[] = {{1, 2, 100000, 50001}, {2, 4, 100000, 50001}, {9.99, 10.01, 401, 200}, {1, 6, 100000, 83334}};
  const auto setSweep = [](double fMin, double fMax, int points) {
    EditFrequencyPlan([&](TFrequencyPlan& fp) {
      fp.FMinGHz = fMin;
      fp.FMaxGHz = fMax;
      fp.NStep = points;
    });
  };
  const std::string tooClose = "are too close for the program to tell them apart";
  for (const auto& c : sweeps) {
    SCOPED_TRACE(std::to_string(c.fMin) + " to " + std::to_string(c.fMax) + " GHz");
    setSweep(c.fMin, c.fMax, c.points);
    EXPECT_NE(RunInputFault(false).find("(NSTEP = " + std::to_string(c.most) + " at most)"),
              std::string::npos)
        << RunInputFault(false);
    setSweep(c.fMin, c.fMax, c.most);
    EXPECT_EQ(RunInputFault(false), "");
    setSweep(c.fMin, c.fMax, c.most + 1);
    EXPECT_NE(RunInputFault(false).find(tooClose), std::string::npos) << RunInputFault(false);
  }
}

// A port the mesh gave no cell is excited by nothing at any frequency: once the structure is
// meshed the command refuses it by its number, before the standards and the sweep, and hands the
// editor back.
TEST_F(ComputationCommandTest, PortOnNoMeshCellIsRefusedBeforeAnyFill) {
  struct MeshingHost : FakeHost {
    using FakeHost::FakeHost;
    void MeshStructure(bool rebuildingResults) override {
      calls += "mesh ";
      TComputationHost::MeshStructure(rebuildingResults);
    }
  };
  for (const bool strayPort : {false, true}) {
    SCOPED_TRACE(strayPort);
    SetUp();
    EditModeCounts([&](TModeCounts& mc) { mc.NMax = mc.MMax = 100; });
    TMyShape& line = AddMeshRect(0, 4.5e-3, 0.01, 1e-3, 3, {0.5e-3, 0.5e-3, 20});
    line.PortL = 0;
    if (strayPort) ListaPorte.push_back(std::make_unique<TEdgePort>()); // on no shape
    MeshingHost host({.alwaysSuggested = true});
    EXPECT_EQ(Computation1Click(host), strayPort ? TComputationOutcome::Refused : TComputationOutcome::Ran);
    EXPECT_EQ(host.calls,
              strayPort ? "disable mesh enable hide " : "disable mesh standards run enable hide ");
    EXPECT_EQ(host.status, "Editing mode");
    if (strayPort) {
      ASSERT_EQ(dialogs_.Texts().size(), 1u);
      EXPECT_EQ(dialogs_.Texts()[0].rfind("Unable to start computation: port 2 lies on no mesh cell", 0), 0u)
          << dialogs_.Texts()[0];
    }
  }
}

// Below the limit of the mesh's finest cells the charge part of the matrix swamps its current part:
// such a frequency is refused once the mesh is made, before any fill, with the limit named, and
// the limit named is one the command computes at.
TEST_F(ComputationCommandTest, FrequencyBelowTheLimitOfTheFinestCellsIsRefusedWithTheLimitNamed) {
  struct MeshingHost : FakeHost {
    using FakeHost::FakeHost;
    void MeshStructure(bool rebuildingResults) override {
      calls += "mesh ";
      TComputationHost::MeshStructure(rebuildingResults);
    }
  };
  struct Case {
    double cell, fGHz; // the shape's target cell [m], the lowest frequency asked
    bool list, refused;
  };
  for (const Case& c :
       {Case{0.5e-3, 1e-9, false, true}, Case{0.5e-3, 1e-5, false, true}, Case{0.5e-3, 1e-4, false, false},
        Case{0.1e-3, 1e-4, false, true}, Case{0.1e-3, 1e-3, false, false}, Case{0.5e-3, 1e-5, true, true},
        Case{0.5e-3, 1e-4, true, false}}) {
    SCOPED_TRACE(std::to_string(c.cell) + " m, " + std::to_string(c.fGHz) + " GHz, list " +
                 std::to_string(c.list));
    SetUp();
    TMyShape& line = AddMeshRect(0, 4.5e-3, 0.01, 1e-3, 3, {c.cell, c.cell, 20});
    line.PortL = 0;
    const auto ask = [&](double f) {
      EditFrequencyPlan([&](TFrequencyPlan& fp) {
        fp.FMinGHz = c.list ? 1 : f;
        fp.FMaxGHz = c.list ? 2 : f;
        fp.NStep = 1;
        fp.UserFrequencyList = {2 * f, f};
      });
      dialogs_.Clear();
      MeshingHost host({.embedded = c.list, .alwaysSuggested = true});
      const TComputationOutcome outcome = Computation1Click(host);
      return std::make_pair(outcome, host.calls);
    };
    const auto [outcome, calls] = ask(c.fGHz);
    EXPECT_EQ(outcome, c.refused ? TComputationOutcome::Refused : TComputationOutcome::Ran);
    if (!c.refused) continue;
    EXPECT_EQ(calls, "disable mesh standards enable hide ");
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    const std::string text = dialogs_.Texts()[0];
    const std::string head = std::string("Unable to start computation: ") +
                             (c.list ? "the lowest frequency of the list" : "the start frequency") + " (" +
                             FloatToStr(c.fGHz) + " GHz) is below ";
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_NE(text.find("the lowest frequency this structure can be computed at"), std::string::npos) << text;
    const double limit = std::stod(text.substr(head.size()));
    EXPECT_GT(limit, c.fGHz);
    EXPECT_LT(limit, 1e-3);
    // The limit is the boundary itself: just below it refused, at it computed.
    EXPECT_EQ(ask(limit * 0.99).first, TComputationOutcome::Refused);
    EXPECT_EQ(ask(limit).first, TComputationOutcome::Ran);
  }
}

// Under a kept-mesh scope (the adaptive sweep's passes) a command meshes again only when what
// the mesh depends on changed since the last one; the mesh's log lines come back each time.
TEST_F(ComputationCommandTest, KeptMeshIsMeshedAgainOnlyAfterAChange) {
  struct LoggingHost : FakeHost {
    using FakeHost::FakeHost;
    void ClearMessageLog() override { FmEvents.Memo1.Lines.Clear(); }
    void MeshStructure(bool rebuildingResults) override {
      FakeHost::MeshStructure(rebuildingResults);
      LogAdd("a remark of the mesher");
    }
  };
  struct Case {
    const char* name;
    std::function<void()> duringFirstRun, afterFirstRun;
    bool meshesAgain;
  };
  const auto shape = [] { return ListaOggetti.front().get(); };
  const Case cases[] = {
      {"nothing changed", {}, {}, false},
      {"an edit after the run", {}, [] { MarkProjectModified(); }, true},
      {"a shape moved during the run", [&] { shape()->Posx += 1e-3; }, {}, true},
      {"the box resized without an edit mark", {}, [] { BoxDimX *= 2; }, true},
      {"a port added", {}, [] { ListaPorte.push_back(std::make_unique<TEdgePort>()); }, true},
      {"the results invalidated", {}, [] { TRunVerdictForTests::SetResultsValid(false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ListaOggetti.push_back(std::make_unique<TMyShape>());
    ListaOggetti.back()->DLayer = 3; // in the stack's 10 nm conductor layer
    LoggingHost host({.zentrixRunning = true});
    const TKeptMeshScope scope;
    host.duringRun = c.duringFirstRun;
    ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
    host.duringRun = {};
    if (c.afterFirstRun) c.afterFirstRun();
    host.calls.clear();
    ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
    EXPECT_EQ(host.calls,
              c.meshesAgain ? "disable mesh standards run enable hide " : "disable run enable hide ");
    EXPECT_EQ(scope.Reuses(), c.meshesAgain ? 0 : 1);
    EXPECT_EQ(FmEvents.Memo1.Lines.IndexOf("a remark of the mesher"), 0);
    EXPECT_EQ(FmEvents.Memo1.Lines.Count(), 1);
  }
  // Without a scope every command meshes.
  SetUp();
  FakeHost host({.zentrixRunning = true});
  ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
  ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
  EXPECT_EQ(host.calls, "disable mesh standards run enable hide disable mesh standards run enable hide ");
}

// A run's results are out of date only when the project changed while it went: the thickness a
// run evaluates from its expression and writes back is no change, a typed one is.
TEST_F(ComputationCommandTest, OnlyAChangeDuringTheRunMakesItsResultsOutOfDate) {
  struct Case {
    const char* name;
    std::function<void()> duringRun;
    bool valid;
  };
  const Case cases[] = {
      {"nothing", {}, true},
      {"an evaluated thickness written back",
       [] { EditLayerStack([](TLayerStack& ls) { ls.HLayer[2] *= 2; }); }, true},
      {"a typed thickness", [] { EditLayerStack([](TLayerStack& ls) { ls.HLayer[3] *= 2; }); }, false},
      {"the box", [] { BoxDimX *= 2; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EditLayerStack([](TLayerStack& ls) { ls.HExpr[2] = "h2"; });
    FakeHost host({.zentrixRunning = true});
    host.duringRun = c.duringRun;
    ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
    EXPECT_EQ(ResultsValid(), c.valid);
    EditLayerStack([](TLayerStack& ls) { ls.HExpr[2].clear(); });
  }
}

} // namespace quelmar
