#include "solver/simulation_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/layout_services.h"
#include "layout/mesh_rectangle.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "numerics/blas_threads.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "solver/asymptotic_tail.h"
#include "solver/current_file.h"
#include "solver/feed_box_mode.h"
#include "solver/run_outputs.h"
#include "solver/simulation_run.h"
#include "solver/solver_unit.h"
#include "solver_settings/expression.h"
#include "solver_settings/run_clock.h"
#include "solver_settings/solver_state.h"

#include "env_guard.h"
#include "fake_run_store.h"
#include "layer_stack_edit.h"
#include "meshed_structures.h"
#include "run_verdict.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

// The record the fakes and the log add to, in order. Workers side by side add a fill or a solve
// while the run's thread adds a log line or a stored matrix: every addition takes the lock.
struct EventRecord {
  explicit EventRecord(std::vector<std::string>* into) : list(into) {}
  std::vector<std::string>* list;
  std::mutex lock;
  void push_back(std::string e) {
    std::lock_guard hold(lock);
    list->push_back(std::move(e));
  }
};

// The store of the run, recording what it keeps; it can fail the export or hand out current
// vectors.
class FakeStore : public CopyingRunStore {
public:
  void InsertResultMatrix(double f, int index, PComplexMatrix Y, int n) override {
    CopyingRunStore::InsertResultMatrix(f, index, Y, n - portsDropped);
    events->push_back("store Y " + Text(f));
  }
  void InsertDeembedMatrix(double f, int index, PComplexMatrix Yd, int n, int side) override {
    CopyingRunStore::InsertDeembedMatrix(f, index, Yd, n, side);
    events->push_back("store Yd" + std::to_string(side) + " " + Text(f));
  }
  int CurrentVectorCount(int) const override { return withCurrents ? FrequencyCount() : 0; }
  PComplexArray CurrentVector(int, int) const override { return current.data(); }
  void ExportDeembedded(const std::string& fileName, const TRunExportStructure& structure) override {
    if (exportThrows) throw std::runtime_error("export");
    events->push_back("export " + fs::path(fileName).filename().string());
    exportedWalls.RightWallPMC = structure.setup.RightWallPMC;
    exportedWalls.RightWallSymmetry = structure.setup.RightWallSymmetry;
  }
  std::vector<double> DeembeddedSingularValues(const TRunExportStructure&) const override {
    return singularValues;
  }
  std::vector<TNegativeConductance>
  DeembeddedNegativeConductances(const TRunExportStructure&) const override {
    return conductances;
  }
  std::vector<double> DeembeddedClippedAdmittances(const TRunExportStructure&) const override {
    return clipped;
  }
  static std::string Text(double f) {
    std::ostringstream s;
    s << f;
    return s.str();
  }

  EventRecord* events = nullptr;
  bool exportThrows = false;
  int portsDropped = 0;          // keeps the raw Y of that many ports fewer than the run's
  TEnclosureWalls exportedWalls; // the walls the last export was given
  bool withCurrents = false;
  mutable std::vector<Complesso> current = std::vector<Complesso>(8);
  std::vector<double> singularValues;             // of the de-embedded S, per stored frequency
  std::vector<TNegativeConductance> conductances; // of the de-embedded Y, per stored frequency
  std::vector<double> clipped;                    // the admittance each de-embedding clipped [S]
};

// Records the texts a user would see, in order.
class RecordingView : public TRunPresentation {
public:
  void SetProgressStatus(const std::string& text) override { events->push_back("status " + text); }
  void SetEditorStatus(const std::string& text) override { events->push_back("editor " + text); }
  void SetApplicationTitle(const std::string& text) override { events->push_back("title " + text); }
  void ShowAsymptoticState(AsymIndicatorState, const std::string& hint) override {
    events->push_back("indicator " + hint);
  }
  EventRecord* events = nullptr;
};

class RecordingEnvironment : public TRunEnvironment {
public:
  std::string EOutFileName() const override { return out; }
  void EnableEditor() override { events->push_back("editor enabled"); }
  void UpdateAcousticMaterials(double fGHz) override {
    if (failExpressionsAt > 0 && std::abs(fGHz - failExpressionsAt) < 1e-12)
      throw std::runtime_error("Expression has blanks");
  }
  bool CbUseFreqListChecked() const override { return useFreqList; }
  bool SaveMatrixChecked() const override { return saveMatrix; }
  void TailCacheDropped() override { events->push_back("tail dropped"); }
  EventRecord* events = nullptr;
  std::string out = "Y";
  double failExpressionsAt = 0;
  bool useFreqList = false;
  bool saveMatrix = true;
};

// A kernel that stands in for the fill, the solve and the de-embedding, scripted per frequency.
// Parallel workers call it side by side: its record takes a lock.
struct FakeKernel {
  EventRecord* events = nullptr;
  std::thread::id testThread = std::this_thread::get_id();
  std::atomic<int> fillsOnWorkers{0};
  std::atomic<int> mainActiveFills{0}, standardActiveFills{0}; // fills told of active bricks
  double abortFillAt = 0;          // the fill at this frequency sets AbortRequested
  bool abortAfterTheModes = false; // ... once it summed every mode: its matrix is whole
  bool abortDecided = false;       // that abort comes decided (AbortDecided), as the program's close's
  // The standard's fill at this frequency sets AbortRequested, and stops short when the run lets
  // the abort stop it.
  double abortStandardAt = 0;
  double failSolveAt = 0;      // the solve at this frequency fails
  double nanFillAt = 0;        // the fill at this frequency computes 0 / 0
  double throwFillAt = 0;      // the fill at this frequency throws
  double readFailAt = 0;       // the stored currents of this frequency cannot be read
  double activeStandardAt = 0; // the standards of this frequency stand for pieces handing out power
  double failStandardAt = 0;   // the standards of this frequency cannot be computed (inversion fails)
  // [GHz, Np] The standards' line pieces at these frequencies attenuate by that much (a 20 ohm
  // line, 0.5 rad long), as a line on a conducting substrate does.
  std::vector<std::pair<double, double>> lossyStandardAt;
  // [rad] When positive, the lossless pieces are 50 ohm lines of that phase (else every entry j f).
  double linePieces = 0;
  static bool At(const TFrequencyState& fs, double f) { return f > 0 && std::abs(fs.freqGHz - f) < 1e-12; }
  void Record(const std::string& e) { events->push_back(e); }

  TRunKernel Make() {
    TRunKernel k;
    k.Fill = [this](const TRunFill& f, RunObserver&) {
      const TFrequencyState& fs = *f.frequency;
      Record(std::string(fs.fillingStandard ? "fill standard " : "fill ") + FakeStore::Text(fs.freqGHz));
      if (std::this_thread::get_id() != testThread) ++fillsOnWorkers;
      if (f.activeTerms) ++(fs.fillingStandard ? standardActiveFills : mainActiveFills);
      TRunFillResult r;
      if (At(fs, throwFillAt) && !fs.fillingStandard) throw std::runtime_error("out of memory");
      if (At(fs, nanFillAt) && !fs.fillingStandard) {
        volatile double zero = 0;
        volatile double nan = zero / zero;
        (void)nan;
      }
      if (At(fs, abortFillAt) && !fs.fillingStandard) {
        AbortDecided = abortDecided;
        AbortRequested = true;
        r.modesComplete = abortAfterTheModes;
      }
      if (At(fs, abortStandardAt) && fs.fillingStandard) {
        AbortRequested = true;
        r.modesComplete = !f.cancel || !f.cancel->Requested();
      }
      return r;
    };
    k.ComputeNetworkParameters = [this](const TFrequencyState& fs, PComplexMatrix, int,
                                        const TUnknownNumbering&, const TStructureCells&, PComplexMatrix Y,
                                        PComplexArray, PComplexArray, bool, bool, const std::string&,
                                        const TPortList&, int) {
      Record("solve " + FakeStore::Text(fs.freqGHz));
      if (At(fs, failSolveAt)) return TSolveOutcome::SolveFailed;
      if (At(fs, readFailAt)) return TSolveOutcome::ReadFailed;
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
          Y[i][j] = {fs.freqGHz * (i + 1), 0.1 * j};
      return TSolveOutcome::Solved;
    };
    k.DeembedStandard = [this](const TFrequencyState& fs, PComplexMatrix, PComplexMatrix Yd, PComplexArray,
                               PComplexArray, int, const TUnknownNumbering&, const TStructureCells&,
                               const TPortList& wall, const TPortList&, int, int side) {
      Record("deembed " + std::to_string(side) + (fs.rightWallPMC ? " pmc" : " pec"));
      // Lossless line pieces (symmetric, imaginary): the run takes the standard as it is.
      for (std::size_t i = 0; i < wall.size(); ++i)
        for (std::size_t j = 0; j < wall.size(); ++j)
          Yd[i][j] = {0.0, fs.freqGHz};
      // Each piece as the run stores it: its admittance negated, the plane's current along the line
      // (Y11 = Y22 = -coth(theta) / zc, Y21 = -1 / (zc sinh(theta))).
      const auto line = [&](std::complex<double> theta, double zc) {
        const std::complex<double> self = 1.0 / (zc * std::tanh(theta)),
                                   transfer = 1.0 / (zc * std::sinh(theta));
        for (std::size_t i = 0; i < wall.size(); ++i)
          for (std::size_t j = 0; j < wall.size(); ++j) {
            const std::complex<double> y = i / 2 != j / 2 ? 0.0 : i == j ? self : transfer;
            Yd[i][j] = {-y.real(), -y.imag()};
          }
      };
      if (linePieces > 0) line({0.0, linePieces}, 50.0);
      for (const auto& [f, nepers] : lossyStandardAt)
        if (At(fs, f)) line({nepers, 0.5}, 20.0);
      if (At(fs, activeStandardAt))
        for (std::size_t i = 0; i < wall.size(); ++i)
          Yd[i][i].Re = 0.5; // pieces handing out power
      return At(fs, failStandardAt) ? TDeembedOutcome::InversionFailed : TDeembedOutcome::Done;
    };
    return k;
  }
};

// The program's input for a rebuild of the results an earlier run stored.
TRunInput RebuildInput() {
  TRunInput in = ProgramRunInput();
  in.ResultsFromFile = true;
  return in;
}

class SimulationDriverTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = temp.Dir();
    ProjectFileName = (folder / "proj.kvx").string();
    DataFileName = (folder / "proj.dat").string();
    InitSolverDefaults();
    ProjectFileName = (folder / "proj.kvx").string();
    SetMicrostripStack(0.001, 0.001);
    NumConductorLevels = 1;
    EditFrequencyPlan([&](TFrequencyPlan& fp) {
      fp.FMinGHz = 1;
      fp.FMaxGHz = 2;
      fp.NStep = 3;
      fp.UserFrequencyList.clear();
    });
    EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = false; });
    ProjectTailCache.AsymptoticAvailable = false;
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
    ActiveBrickPresent = false;
    MaterialExpressionsUsed = false;
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.RightWallPMC = true; // a standard is filled with a conductor there
      ew.LowerWallPMC = false;
    });
    AbortRequested = false;
    AbortDecided = false;
    SideHasPorts = {true, false, false, false};
    StdLength = {0.002, 0, 0, 0};
    ListaPorte.clear();
    ListaPorte.push_back(std::make_unique<TEdgePort>());
    ListaPorte.push_back(std::make_unique<TEdgePort>());
    ListaPorteDL.clear();
    ListaPorteDL.push_back(std::make_unique<TEdgePort>());
    ListaPorteDL.push_back(std::make_unique<TEdgePort>());
    store.events = view.events = env.events = kernel.events = &record;
    // The events window shows itself on every new line: record the line where a user sees it.
    FmEvents.Memo1.Lines.Clear();
    FmEvents.ShowAndBringToFront = [this] {
      if (FmEvents.Memo1.Lines.Count() > 0) record.push_back("log " + FmEvents.Memo1.Lines.All().back());
    };
    RunServices.Store = &store;
    ProgramPresentation = &view;
    RunServices.Environment = &env;
    RunServices.Kernel = kernel.Make();
    SetDialogService(&dialogs);
    SetUnattended(false);
    savedBox = {BoxDimX, BoxDimZ};
    savedModes = {NMax, MMax, NMaxApp, MMaxApp};
  }
  // The box across the left side's feed, `width` wide, over 1 mm of permittivity 10.2 under 1 mm
  // of air (the fixture's stack).
  static void SetFeedBox(double width) {
    BoxDimX = 0.01;
    BoxDimZ = width;
    EditLayerStack([](TLayerStack& s) {
      s.EpsLayer[2] = {10.2, 0};
      s.EpsLayer[3] = s.EpsLayer[4] = {1, 0};
      for (int i = 2; i <= 4; ++i)
        s.MuLayer[i] = {1, 0};
    });
  }
  void TearDown() override {
    // A meshed structure left in the program's mesh would meet the next test's counts.
    ClearMeshedStructures();
    SkipUnpaidTailPass = true;
    FmEvents.ShowAndBringToFront = nullptr;
    SetDialogService(nullptr);
    SetProcessMessagesHook({});
    RunServices = TRunServices{};
    ProgramPresentation = nullptr;
    ListaPorte.clear();
    ListaPorteDL.clear();
    SideHasPorts = {};
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = false; });
    BoxDimX = savedBox[0];
    BoxDimZ = savedBox[1];
    EditModeCounts([&](TModeCounts& mc) {
      mc.NMax = savedModes[0];
      mc.MMax = savedModes[1];
      mc.NMaxApp = savedModes[2];
      mc.MMaxApp = savedModes[3];
    });
  }
  // The program's input for a run, walked with the test's worker limit.
  TRunInput Input() const {
    TRunInput in = ProgramRunInput();
    in.sweep.workerLimit = workerLimit;
    return in;
  }
  // Events that start with prefix, in order.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> r;
    for (const std::string& e : events)
      if (e.rfind(prefix, 0) == 0) r.push_back(e);
    return r;
  }
  static std::vector<std::string> Lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> r;
    for (std::string l; std::getline(in, l);)
      r.push_back(l);
    return r;
  }

  TempFolder temp;
  fs::path folder;
  // These tests follow one frequency after another; a few compute them side by side.
  int workerLimit = 1;
  std::array<double, 2> savedBox{};
  std::array<int, 4> savedModes{};
  std::vector<std::string> events;
  EventRecord record{&events};
  FakeStore store;
  RecordingView view;
  RecordingEnvironment env;
  FakeKernel kernel;
  HeadlessDialogs dialogs;
};

TEST_F(SimulationDriverTest, ThreeFrequencySweepReportsInStepOrder) {
  const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  const std::vector<std::string> want = {
      "editor Computing.....",
      // 1 GHz
      "editor Computing.....", "status Filling Green Matrix @f= 1 GHz", "fill 1",
      "status Solving Matrix; network parameters...", "editor Solving System.....", "solve 1", "store Y 1",
      "status De-embedding LHS ports @f= 1 GHz", "fill standard 1", "deembed 0 pec", "store Yd0 1",
      "title Orlix: Processing 66%",
      // 1.5 GHz
      "editor Computing.....", "status Filling Green Matrix @f= 1.5 GHz", "fill 1.5",
      "status Solving Matrix; network parameters...", "editor Solving System.....", "solve 1.5",
      "store Y 1.5", "status De-embedding LHS ports @f= 1.5 GHz", "fill standard 1.5", "deembed 0 pec",
      "store Yd0 1.5", "title Orlix: Processing 100%",
      // 2 GHz: the title is not changed after the last pass
      "editor Computing.....", "status Filling Green Matrix @f= 2 GHz", "fill 2",
      "status Solving Matrix; network parameters...", "editor Solving System.....", "solve 2", "store Y 2",
      "status De-embedding LHS ports @f= 2 GHz", "fill standard 2", "deembed 0 pec", "store Yd0 2",
      // after the sweep
      "status Creating/Saving files....", "editor Saving Files.....", "editor enabled"};
  const std::size_t n = want.size();
  ASSERT_GE(events.size(), n + 6);
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + static_cast<long>(n)), want);
  EXPECT_EQ(events[n].rfind("log Time for Computation: ", 0), 0u);
  EXPECT_EQ(events[n + 1], "log Raw Results (with no de-embed) have been exported in Y.Y2p");
  EXPECT_EQ(events[n + 2], "export DeembY.y2p");
  EXPECT_EQ(events[n + 3],
            "log De-embeddded Results have been exported in " + folder.string() + "/DeembY.y2p");
  // The verdict comes once everything it covers (the de-embedding's checks and export) is known.
  EXPECT_EQ(events[n + 4], "status Done");
  EXPECT_EQ(events[n + 5], "title Orlix: Done");
  EXPECT_EQ(events.back(), "editor Edit mode");

  EXPECT_FALSE(SimulationRunning());
  EXPECT_FALSE(SolvingSystem);
  EXPECT_TRUE(RightWallPMC); // the standards have their own copy of the walls
  EXPECT_EQ(ResultFrequencyCount, 3);
  EXPECT_TRUE(ResultsValid());
  EXPECT_EQ(result.StdStored, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(result.end, TRunEnd::Done);
  EXPECT_TRUE(result.ResultsAvailable);
  EXPECT_TRUE(ProjectResults.ResultsAvailable);
  // Every stored frequency is written: raw results (2 header lines + 3) and the left standard.
  EXPECT_EQ(Lines(folder / "Y.Y2p").size(), 5u);
  EXPECT_EQ(Lines(result.outputs.Standards[0].Hidden).size(), 5u);
  // The standard waits for the save under a hidden name of the run's own; nothing "Tmp" is in sight.
  EXPECT_EQ(fs::path(result.outputs.Standards[0].Hidden).filename().string().rfind(".TmpDLY.Y2p.~run", 0),
            0u);
  EXPECT_EQ(result.outputs.Standards[0].Final, (folder / "TmpDLY.Y2p").string());
  EXPECT_FALSE(fs::exists(folder / "TmpDLY.Y2p"));
  EXPECT_TRUE(dialogs.Texts().empty());
}

// Settings changed while a run computes (a window or the automation host may change them between
// passes) reach the next run only: every pass, standard and file keeps the plan, mode counts,
// walls and options the run started with, and the program keeps the change.
TEST_F(SimulationDriverTest, SettingsChangedDuringARunReachOnlyTheNextRun) {
  EditModeCounts([](TModeCounts& mc) { mc.NMax = 20, mc.MMax = 18, mc.NMaxApp = 4, mc.MMaxApp = 3; });
  const TRunSettings started = RunSettings;
  std::vector<std::string> seen;
  TRunKernel k = kernel.Make();
  k.Fill = [fill = k.Fill, &seen](const TRunFill& f, RunObserver& observer) {
    const TFrequencyState& fs = *f.frequency;
    if (!fs.fillingStandard)
      seen.push_back(std::to_string(f.NMax) + " " + std::to_string(f.MMax) + " " + std::to_string(f.NMaxApp) +
                     " " + std::to_string(f.MMaxApp) + (fs.walls.TopWallClosed ? " closed " : " magnetic ") +
                     FakeStore::Text(fs.evanescentFactor));
    if (fs.freqGHz == 1.0 && !fs.fillingStandard) {
      EditFrequencyPlan([](TFrequencyPlan& fp) { fp.NStep = 5, fp.FMaxGHz = 9, fp.UserFrequencyList = {7}; });
      EditModeCounts([](TModeCounts& mc) { mc.NMax = 40, mc.MMax = 41, mc.NMaxApp = 9, mc.MMaxApp = 8; });
      EditEnclosureWalls(
          [](TEnclosureWalls& ew) { ew.TopWallClosed = false, ew.TopWallPMC = ew.RightWallSymmetry = true; });
      EditSolverOptions([](TSolverOptions& so) { so.DeembedOn = false, so.EvanescentFactor = 7; });
    }
    return fill(f, observer);
  };
  RunServices.Kernel = k;
  const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());

  EXPECT_EQ(store.freqs, (std::vector<double>{1, 1.5, 2}));
  EXPECT_EQ(seen, std::vector<std::string>(3, "20 18 4 3 closed 3"));
  EXPECT_EQ(Only("deembed"), std::vector<std::string>(3, "deembed 0 pec"));
  EXPECT_EQ(Lines(result.outputs.Standards[0].Hidden).size(), 5u);
  EXPECT_EQ(Only("export"), std::vector<std::string>{"export DeembY.y2p"});
  EXPECT_FALSE(store.exportedWalls.RightWallSymmetry);
  EXPECT_TRUE(store.exportedWalls.RightWallPMC);
  EXPECT_EQ(NStep, 5);
  EXPECT_EQ(NMax, 40);
  EXPECT_TRUE(TopWallPMC);
  EXPECT_FALSE(DeembedOn);
  SetEnclosureWalls(started.walls);
  SetSolverOptions(started.options);
}

TEST_F(SimulationDriverTest, FrequenciesAdvanceByRepeatedAdditionAndStoredOnesAreSkipped) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 0.1;
    fp.FMaxGHz = 0.7;
    fp.NStep = 7;
  });
  EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = false; });
  // 0.3 from an earlier run (within the store's tolerance) is skipped but uses up its pass.
  store.freqs = {0.3000001};
  Complesso y[2][2] = {};
  Complesso* rows[2] = {y[0], y[1]};
  store.raw.push_back(OwnedComplexMatrix::CopyOf(rows, 2, 2));
  RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  std::vector<double> want;
  const double step = (0.7 - 0.1) / 6;
  double f = 0.1;
  for (int k = 0; k < 7; ++k, f += step)
    want.push_back(f);
  want[2] = 0.3000001;
  ASSERT_EQ(store.freqs.size(), 7u);
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(store.freqs[i], want[i]) << i; // bit for bit
  EXPECT_EQ(Only("fill ").size(), 6u);
  // The written raw file holds the skipped frequency too.
  EXPECT_EQ(Lines(folder / "Y.Y2p").size(), 9u);

  // With a user list: its entries first, then the step past its end.
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 1;
    fp.FMaxGHz = 2;
    fp.NStep = 5;
    fp.UserFrequencyList = {5.0, 7.0};
  });
  const TSweepSequence sweep(FrequencyPlan, true);
  EXPECT_EQ(sweep.After(5.0, 1), 7.0);
  EXPECT_EQ(sweep.After(7.0, 2), 7.25);
  EXPECT_EQ(sweep.After(7.25, 3), 7.5);
}

TEST_F(SimulationDriverTest, AbortBetweenFrequenciesEndsTheSweepAfterThePass) {
  int pumps = 0;
  SetProcessMessagesHook([&] {
    if (++pumps == 1) AbortRequested = true;
  });
  RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  EXPECT_EQ(store.freqs, std::vector<double>{1.0});
  EXPECT_EQ(Only("fill ").size(), 2u);  // main and standard of the first frequency only
  EXPECT_TRUE(dialogs.Texts().empty()); // no incomplete matrix: no question
  // The option line, its comment, the frequency computed and the line naming those the stop kept
  // the sweep from.
  const std::vector<std::string> raw = Lines(folder / "Y.Y2p");
  ASSERT_EQ(raw.size(), 4u);
  EXPECT_EQ(raw.back(), "! Asked and not computed: 1.5, 2 GHz; this file holds the other frequencies\r");
}

// A stop that comes once the last frequency is stored (answered while the last standard was
// filled, or the files written) stopped nothing: the run is done, its files whole.
TEST_F(SimulationDriverTest, AStopAfterTheLastFrequencyStopsNothing) {
  kernel.abortStandardAt = 2.0;
  RunServices.Kernel = kernel.Make();
  const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  EXPECT_EQ(store.freqs, (std::vector<double>{1.0, 1.5, 2.0}));
  EXPECT_FALSE(result.Aborted);
  EXPECT_EQ(result.end, TRunEnd::Done);
  EXPECT_TRUE(Only("log Computation aborted").empty());
  EXPECT_EQ(Only("title ").back(), "title Orlix: Done");
  EXPECT_EQ(Lines(folder / "Y.Y2p").size(), 5u);
}

// A stop decided where it was asked for (the program's close, whose save question the user
// answered) drops the incomplete matrix without a question. A matrix whose modes the stop cut short
// is never solved into a result, whatever the answer: only one the stop came too late to cut is.
TEST_F(SimulationDriverTest, AbortDuringAFillAsksWhetherToUseTheIncompleteMatrixUnlessDecided) {
  struct Case {
    int answer; // mrNone: the stop was decided, nothing is asked
    bool whole; // the stop came after the fill summed every mode
    std::vector<double> stored;
    const char* stoppedAt; // the last frequency stored
  };
  const std::vector<std::string> question = {"The MoM Matrix may be incomplete: do you want to proceed "
                                             "in computing Network parameters with the available matrix?"};
  const std::string notKept = "log Warning: the computation was stopped while the MoM matrix at 1.5 GHz was "
                              "filled: network parameters from the incomplete matrix are not kept";
  for (const Case& c :
       {Case{mrNo, false, {1.0}, "1"}, Case{mrYes, false, {1.0}, "1"}, Case{mrNone, false, {1.0}, "1"},
        Case{mrNo, true, {1.0}, "1"}, Case{mrYes, true, {1.0, 1.5}, "1.5"}}) {
    SCOPED_TRACE(std::to_string(c.answer) + (c.whole ? " whole" : " cut"));
    events.clear();
    store.freqs.clear();
    store.raw.clear();
    store.standards = {};
    kernel.abortFillAt = 1.5;
    kernel.abortAfterTheModes = c.whole;
    kernel.abortDecided = c.answer == mrNone;
    RunServices.Kernel = kernel.Make();
    dialogs.Clear();
    dialogs.QueueAnswer(c.answer == mrNone ? mrYes : c.answer); // a question would take the matrix
    const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
    EXPECT_EQ(result.end, TRunEnd::Aborted);
    EXPECT_TRUE(result.Aborted);
    EXPECT_EQ(dialogs.Texts(), c.answer == mrNone ? std::vector<std::string>{} : question);
    EXPECT_EQ(store.freqs, c.stored);
    // Only what the user chose to use and could not be is said so; nothing of it was solved.
    EXPECT_EQ(Only("log Warning: the computation was stopped"),
              c.answer == mrYes && !c.whole ? std::vector<std::string>{notKept} : std::vector<std::string>{});
    EXPECT_EQ(Only("solve 1.5").size(), c.stored.size() - 1);
    // A Y kept from a stopped pass gets its standard: each standard stays at its frequency.
    EXPECT_EQ(store.standards[0].size(), c.stored.size());
    EXPECT_FALSE(SimulationRunning());
    // The log says where the run stopped, and every Touchstone file holds the same frequencies.
    const std::string count = std::to_string(c.stored.size());
    EXPECT_EQ(Only("log Computation aborted"),
              std::vector<std::string>{"log Computation aborted at " + std::string(c.stoppedAt) +
                                       " GHz: the result files hold " + count + " frequencies"});
    // ... and names the frequencies the stop kept the sweep from.
    const std::string note = std::string("! Asked and not computed: ") +
                             (c.stored.size() == 1 ? "1.5, 2" : "2") +
                             " GHz; this file holds the other frequencies\r";
    EXPECT_EQ(Lines(folder / "Y.Y2p").size(), 3 + c.stored.size());
    EXPECT_EQ(Lines(folder / "Y.Y2p").back(), note);
    EXPECT_EQ(Lines(result.outputs.Standards[0].Hidden).size(), 3 + c.stored.size());
  }
  // Unattended, the incomplete matrix is not used.
  kernel.abortDecided = false;
  kernel.abortAfterTheModes = false;
  RunServices.Kernel = kernel.Make();
  store.freqs.clear();
  store.raw.clear();
  store.standards = {};
  dialogs.Clear();
  SetUnattended(true);
  RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  SetUnattended(false);
  EXPECT_EQ(store.freqs, std::vector<double>{1.0});
}

// Frequencies side by side: the pass whose fill the abort cut is asked about once the passes before
// it are stored, with the same consequences as one frequency at a time (its cut matrix is never
// kept); the workers' passes after it are never kept.
TEST_F(SimulationDriverTest, AbortDuringAFillAmongParallelWorkersAsksTheSameQuestion) {
  // The workers are bounded by the user's thread counts: those are set aside here.
  const test::UserThreadCountsCleared counts;
  if (ThreadCeiling() < 2)
    GTEST_SKIP() << "needs two CPUs this process may run on for parallel workers, has " << ThreadCeiling();
  EditSolverOptions([&](TSolverOptions& so) {
    so.DeembedOn = false; // the abort may also cut an earlier pass's standard, still on its worker
  });
  std::vector<std::string> kernelEvents; // the workers' record, apart from this thread's
  EventRecord kernelRecord{&kernelEvents};
  kernel.events = &kernelRecord;
  kernel.abortFillAt = 1.5;
  workerLimit = 3;
  struct Case {
    int answer; // mrNone: the stop was decided (the program's close), nothing is asked
    std::vector<double> stored;
  };
  for (const Case& c : {Case{mrNo, {1.0}}, Case{mrYes, {1.0}}, Case{mrNone, {1.0}}}) {
    SCOPED_TRACE(c.answer);
    events.clear();
    store.freqs.clear();
    store.raw.clear();
    kernel.fillsOnWorkers = 0;
    kernel.abortDecided = c.answer == mrNone;
    RunServices.Kernel = kernel.Make();
    dialogs.Clear();
    dialogs.QueueAnswer(c.answer == mrNone ? mrYes : c.answer);
    RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
    EXPECT_GE(kernel.fillsOnWorkers, 2);
    EXPECT_EQ(dialogs.Texts(), c.answer == mrNone ? std::vector<std::string>{}
                                                  : std::vector<std::string>{
                                                        "The MoM Matrix may be incomplete: do you want to "
                                                        "proceed in computing Network parameters with "
                                                        "the available matrix?"});
    EXPECT_EQ(store.freqs, c.stored);
    EXPECT_EQ(Only("log Warning: the computation was stopped while the MoM matrix at 1.5 GHz").size(),
              c.answer == mrYes ? 1u : 0u);
    EXPECT_EQ(Only("log Computation aborted"),
              std::vector<std::string>{"log Computation aborted at " + FakeStore::Text(c.stored.back()) +
                                       " GHz: the result files hold " + std::to_string(c.stored.size()) +
                                       " frequencies"});
    EXPECT_EQ(Lines(folder / "Y.Y2p").size(), 3 + c.stored.size()); // with the note
    EXPECT_FALSE(SimulationRunning());
  }
}

// An abort that reaches a standard's fill after the pass stored its Y lets that fill end: the
// frequency keeps its standard, the sweep ends, and the runs started again fill the standards of
// the frequencies they compute, each at its own frequency, one frequency at a time and side by side.
TEST_F(SimulationDriverTest, AbortDuringAStandardKeepsEachStandardAtItsFrequencyAcrossRestarts) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMinGHz = 1, fp.FMaxGHz = 3, fp.NStep = 5; });
  // The fake's standard of frequency f is j f in its first entry: it tells which frequency it
  // belongs to.
  const auto expectAligned = [&] {
    ASSERT_EQ(store.standards[0].size(), store.freqs.size());
    for (std::size_t k = 0; k < store.freqs.size(); ++k)
      EXPECT_EQ(store.standards[0][k][0][0].Im, store.freqs[k]) << k;
  };
  for (const int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    workerLimit = workers;
    store.freqs.clear();
    store.raw.clear();
    store.standards = {};
    for (const double stopAt : {1.5, 2.5, 0.0}) {
      events.clear();
      kernel.abortStandardAt = stopAt;
      RunServices.Kernel = kernel.Make();
      const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
      expectAligned();
      // Side by side, passes after the stopped one may be kept too (the next stop's among them).
      if (workers == 1) {
        EXPECT_EQ(result.Aborted, stopAt > 0);
      }
      if (workers == 1 && stopAt == 1.5) {
        EXPECT_EQ(store.freqs, (std::vector<double>{1.0, 1.5}));
        EXPECT_EQ(Only("log Computation aborted"),
                  std::vector<std::string>{"log Computation aborted at 1.5 GHz: the result files hold 2 "
                                           "frequencies"});
      }
    }
    EXPECT_EQ(store.freqs, (std::vector<double>{1.0, 1.5, 2.0, 2.5, 3.0}));
    EXPECT_TRUE(dialogs.Texts().empty());
  }
}

// A frequency whose solve failed keeps nothing, and the result and the log name it with the file
// that holds the others; when no frequency is left, nothing is exported and the log says so. One
// line says what became of the raw results: a raw file that cannot be written has its own.
TEST_F(SimulationDriverTest, FailedSolveStoresNothingForItsFrequency) {
  const std::string oneOfThree = "log Error: the network parameters at 1.5 GHz could not be computed: Y.Y2p "
                                 "holds those of the other frequencies";
  const struct {
    const char* name;
    double failAt;
    int steps;
    int workers;
    std::vector<double> stored;
    std::string line;
    bool rawBlocked = false; // a folder stands at the raw file's name
  } cases[] = {
      {"one of three", 1.5, 3, 1, {1.0, 2.0}, oneOfThree},
      {"one of three, side by side", 1.5, 3, 3, {1.0, 2.0}, oneOfThree},
      {"the only one",
       1.0,
       1,
       1,
       {},
       "log Error: the network parameters at 1 GHz could not be computed: no results are exported in Y.Y2p"},
      {"one of three, the raw file not written",
       1.5,
       3,
       1,
       {1.0, 2.0},
       "log Error: the network parameters at 1.5 GHz could not be computed",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    store.freqs.clear();
    store.raw.clear();
    store.standards = {};
    fs::remove_all(folder / "Y.Y2p");
    if (c.rawBlocked) fs::create_directory(folder / "Y.Y2p");
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = c.steps; });
    kernel.failSolveAt = c.failAt;
    RunServices.Kernel = kernel.Make();
    workerLimit = c.workers;
    const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
    EXPECT_EQ(store.freqs, c.stored);
    EXPECT_EQ(result.FailedFrequencies, std::vector<double>{c.failAt});
    EXPECT_EQ(Only("deembed").size(), c.stored.size()); // no standard for the failed frequency
    EXPECT_EQ(store.standards[0].size(), c.stored.size());
    EXPECT_EQ(ResultFrequencyCount, static_cast<int>(c.stored.size()));
    EXPECT_EQ(Only("log Error"), std::vector<std::string>{c.line});
    EXPECT_EQ(fs::is_regular_file(folder / "Y.Y2p"), !c.stored.empty() && !c.rawBlocked);
    const std::vector<std::string> raw = Only("log Raw Results");
    const std::vector<std::string> unable = Only("log Unable to export raw results");
    EXPECT_EQ(raw.size(), c.stored.empty() || c.rawBlocked ? 0u : 1u);
    EXPECT_EQ(unable.size(), c.rawBlocked ? 1u : 0u);
    // The file itself says which frequency it lacks.
    if (!c.stored.empty() && !c.rawBlocked) {
      EXPECT_EQ(Lines(folder / "Y.Y2p").back(),
                "! Asked and not computed: 1.5 GHz; this file holds the other frequencies\r");
    }
  }
}

// A layer value the stack's fields are undefined for at one frequency of the sweep, or a negative
// loss there (a layer that would hand out power), fails that frequency by name before anything of
// it is filled; the others are computed and exported. The values are looked at themselves, so the
// outcome is the same whatever the arithmetic of a build would make of a division by them (the
// fake kernel computes without complaint).
TEST_F(SimulationDriverTest, UndefinedLayerValueFailsItsFrequencyByNameBeforeAnyFill) {
  // 1 at 1.5 GHz only, 0 elsewhere in the sweep.
  const std::string atOneAndAHalf = "floor(f/1.5e9)*floor(1.5e9/f)";
  const struct {
    const char* name;
    LayerTextArray TLayerStack::*expressions; // of the layers: layer 2's is the case's
    std::string text;
    std::string line;
  } cases[] = {
      {"permeability 0", &TLayerStack::MuExpr, "1-" + atOneAndAHalf,
       "log Error: the relative permeability of layer 2 is 0 at 1.5 GHz (the fields of the layered "
       "stack are undefined for it): that frequency is not computed"},
      {"negative conductivity", &TLayerStack::SigmaExpr, "-1e-3*" + atOneAndAHalf,
       "log Error: the conductivity of layer 2 is negative (-0.001 S/m) at 1.5 GHz (a passive material "
       "has no negative losses): that frequency is not computed"},
      {"negative loss tangent", &TLayerStack::TandExpr, "-1e-4*" + atOneAndAHalf,
       "log Error: the loss tangent of layer 2 is negative (-0.0001) at 1.5 GHz (a passive material has "
       "no negative losses): that frequency is not computed"},
  };
  for (const auto& c : cases)
    for (const int workers : {1, 3}) {
      SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
      EditLayerStack([&](TLayerStack& s) { (s.*c.expressions)[2] = c.text; });
      events.clear();
      store.freqs.clear();
      store.raw.clear();
      store.standards = {};
      workerLimit = workers;
      const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
      EXPECT_EQ(store.freqs, (std::vector<double>{1.0, 2.0}));
      EXPECT_EQ(result.FailedFrequencies, std::vector<double>{1.5});
      EXPECT_FALSE(result.RunEndedInError);
      EXPECT_TRUE(Only("fill 1.5").empty());
      EXPECT_TRUE(Only("fill standard 1.5").empty());
      EXPECT_EQ(Only("log Error"),
                (std::vector<std::string>{c.line, "log Error: the network parameters at 1.5 GHz could not be "
                                                  "computed: Y.Y2p holds those of the other frequencies"}));
      // The option line, its comment, the two computed frequencies and the line naming the other.
      const std::vector<std::string> raw = Lines(folder / "Y.Y2p");
      ASSERT_EQ(raw.size(), 5u);
      EXPECT_EQ(raw.back(), "! Asked and not computed: 1.5 GHz; this file holds the other frequencies\r");
      EditLayerStack([&](TLayerStack& s) { (s.*c.expressions)[2].clear(); });
    }
}

// A sweep an error ends keeps the frequencies computed before it, as a failed solve does: the
// result, the log and every result file name those asked and not computed, and neither the log nor
// the title says the run was done or its results exported.
TEST_F(SimulationDriverTest, AnErrorEndingTheSweepKeepsTheFrequenciesBeforeIt) {
  const struct {
    const char* name;
    double nanFillAt, failExpressionsAt;
    const char* layerExpression; // the substrate's permittivity, undefined from 1.25 GHz on
    std::string dialog;
  } cases[] = {
      {"numerical fault", 1.5, 0, "", "Numerical Error "},
      {"material expression", 0, 1.5, "", "Syntax error: Expression has blanks Aborting..."},
      {"layer value undefined", 0, 0, "10.2+0*sqrt(1.25e9-f)",
       "the permittivity of layer 2 (\"10.2+0*sqrt(1.25e9-f)\") cannot be evaluated at 1.5 GHz: Invalid "
       "floating point operation; the sweep ends there"},
  };
  const std::string note = "! Asked and not computed: 1.5, 2 GHz; this file holds the other frequencies\r";
  for (const auto& c : cases)
    for (const int workers : {1, 3}) {
      SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
      events.clear();
      dialogs.Clear();
      store.freqs.clear();
      store.raw.clear();
      store.standards = {};
      kernel.nanFillAt = c.nanFillAt;
      RunServices.Kernel = kernel.Make();
      env.failExpressionsAt = c.failExpressionsAt;
      EditLayerStack([&](TLayerStack& st) { st.EpsExpr[2] = c.layerExpression; });
      workerLimit = workers;
      const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.dialog});
      EXPECT_EQ(store.freqs, std::vector<double>{1.0});
      EXPECT_TRUE(result.RunEndedInError);
      EXPECT_FALSE(result.Aborted);
      EXPECT_EQ(result.FailedFrequencies, (std::vector<double>{1.5, 2.0}));
      EXPECT_EQ(Only("log Error: the sweep"),
                std::vector<std::string>{
                    "log Error: the sweep ended in an error at 1.5 GHz; the network parameters "
                    "at 1.5, 2 GHz were not computed: Y.Y2p holds those of the other "
                    "frequencies"});
      EXPECT_TRUE(Only("log Computation aborted").empty());
      EXPECT_EQ(Only("log Raw Results"),
                std::vector<std::string>{"log Raw Results (with no de-embed) of the computed frequencies "
                                         "only have been written in Y.Y2p"});
      EXPECT_TRUE(Only("title Orlix: Done").empty());
      EXPECT_EQ(Only("title Orlix: Ended").size(), 1u);
      EXPECT_TRUE(Only("status Done").empty());
      const std::vector<std::string> raw = Lines(folder / "Y.Y2p");
      ASSERT_EQ(raw.size(), 4u); // the option line, its comment, 1 GHz and the note
      EXPECT_EQ(raw.back(), note);
      ASSERT_FALSE(result.outputs.Standards[0].Hidden.empty());
      EXPECT_EQ(Lines(result.outputs.Standards[0].Hidden).back(), note);
    }
  env.failExpressionsAt = 0;
  EditLayerStack([](TLayerStack& st) { st.EpsExpr[2].clear(); });
}

TEST_F(SimulationDriverTest, NumericalFaultEndsTheSweepAndKeepsWhatWasStored) {
  kernel.nanFillAt = 1.5;
  RunServices.Kernel = kernel.Make();
  RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Numerical Error "});
  EXPECT_EQ(store.freqs, std::vector<double>{1.0});
  EXPECT_TRUE(Only("solve 1.5").empty());
  EXPECT_EQ(Lines(folder / "Y.Y2p").size(), 4u); // files still written for what is stored, with the note
  EXPECT_FALSE(SimulationRunning());
}

TEST_F(SimulationDriverTest, ExpressionErrorEndsTheRunWithoutSolvingEvenForAHost) {
  struct HostView : RecordingView {
    bool EmbeddedMode() const override { return true; }
  } host;
  host.events = &record;
  for (TRunPresentation* p : {static_cast<TRunPresentation*>(&view), static_cast<TRunPresentation*>(&host)}) {
    events.clear();
    dialogs.Clear();
    store.freqs.clear();
    store.raw.clear();
    ProgramPresentation = p;
    // A host brings its own frequencies.
    EmbeddedMode = p == &host;
    if (EmbeddedMode) EditFrequencyPlan([](TFrequencyPlan& fp) { fp.UserFrequencyList = {1.0, 1.5, 2.0}; });
    env.failExpressionsAt = 1.5;
    RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Syntax error: Expression has blanks Aborting..."});
    EXPECT_EQ(store.freqs, std::vector<double>{1.0});
    EXPECT_TRUE(Only("fill 1.5").empty());
    EXPECT_TRUE(Only("solve 1.5").empty());
  }
  EmbeddedMode = false;
}

TEST_F(SimulationDriverTest, UnexpectedErrorLeavesTheProgramUsable) {
  kernel.throwFillAt = 1.5;
  RunServices.Kernel = kernel.Make();
  EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = true; });
  EXPECT_THROW(RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel()), std::runtime_error);
  EXPECT_FALSE(SimulationRunning());
  EXPECT_FALSE(SolvingSystem);
  EXPECT_TRUE(RightWallPMC);
  EXPECT_EQ(Only("editor enabled").size(), 1u);
  EXPECT_EQ(Only("editor Edit mode").size(), 1u);
}

// A results-from-file run rebuilds the store from the standard files an earlier run wrote (saved
// under the names without "Tmp"), fills and solves nothing and writes no files.
TEST_F(SimulationDriverTest, ResultsFromFileReadsTheStandardsBack) {
  const TRunResult run = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  const std::vector<OwnedComplexMatrix> written = std::move(store.standards[0]);
  ASSERT_EQ(written.size(), 3u);
  fs::copy_file(run.outputs.Standards[0].Hidden, folder / "DLY.y2p");
  fs::remove(folder / "Y.Y2p");
  store.freqs.clear();
  store.raw.clear();
  store.standards = {};
  events.clear();
  ResultFrequencyCount = 3;
  RunEmSimulation(RebuildInput(), ProgramRunPresentation(), ProgramCancel());
  EXPECT_TRUE(Only("fill").empty());
  EXPECT_TRUE(Only("status Filling").empty());
  EXPECT_TRUE(Only("log ").empty());
  EXPECT_FALSE(fs::exists(folder / "Y.Y2p"));
  ASSERT_EQ(store.freqs, (std::vector<double>{1.0, 1.5, 2.0}));
  ASSERT_EQ(store.standards[0].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(store.standards[0][i][r][c].Re, written[i][r][c].Re);
        EXPECT_EQ(store.standards[0][i][r][c].Im, written[i][r][c].Im);
      }
}

// Standards that do not fit the structure are never applied silently: a standard that could not
// be computed, a standard standing for line pieces that hand out power, or de-embedded results that
// cannot be computed or are not passive, are named in the log with their frequencies, nothing
// de-embedded is exported, the store withholds the de-embedding and the result says so; the raw
// results are kept, and so are the standards unless their file would pair them with other
// frequencies. One frequency after another, side by side, and in a rebuild from the files such a
// run wrote, which is judged as the run was. With active bricks the structure may hand out power:
// nothing is checked.
TEST_F(SimulationDriverTest, StandardsThatDoNotFitAreReportedAndNothingDeembeddedIsExported) {
  const std::string activeStandard =
      "log Error: the de-embedding standard of the left side is not passive at "
      "1.5 GHz (largest singular value of its S ";
  const std::string failedStandard = "log Error: the de-embedding standard of the left side could not be "
                                     "computed at 1.5 GHz: no de-embedded results are exported";
  const std::string activeResults = "log Error: the de-embedded results are not passive at 2 GHz (largest "
                                    "singular value of S 1.41): no de-embedded results are exported";
  const std::string failedResults =
      "log Error: the de-embedded results could not be computed at 1.5 GHz (a "
      "matrix of their de-embedding cannot be inverted): no de-embedded results "
      "are exported";
  const std::string negativeConductance =
      "log Error: the de-embedded results are not passive at 1.5 GHz (the "
      "conductance of port 2 is ";
  const std::string clippedResults =
      "log Error: the de-embedded results could not be computed at 1.5, 2 GHz (an admittance of 7.3E13 S "
      "reaches the de-embedding, beyond the 1E9 S its conversions hold: they would de-embed the clipped "
      "value): no de-embedded results are exported";
  const double nan = std::nan("");
  struct Case {
    const char* name;
    int workers;
    double activeStandardAt;
    double failStandardAt;
    std::vector<double> deembedded; // largest singular values of the de-embedded S (NaN: none)
    bool activeBricks;
    std::string error; // "": the run exports
    std::vector<TNegativeConductance> conductances = {};
    std::vector<double> clipped = {};
  };
  // |Y| so large that S is -I to the last digits: its singular values pass.
  const std::vector<TNegativeConductance> activePort = {{}, {1, -53579}, {}};
  const Case cases[] = {
      {"standard, one frequency at a time", 1, 1.5, 0, {}, false, activeStandard},
      {"standard, side by side", 3, 1.5, 0, {}, false, activeStandard},
      {"standard not computed, one frequency at a time", 1, 0, 1.5, {}, false, failedStandard},
      {"standard not computed, side by side", 3, 0, 1.5, {}, false, failedStandard},
      {"results", 1, 0, 0, {1.0, 1.0000001, 1.41}, false, activeResults},
      {"results not computed", 1, 0, 0, {1.0, nan, 1.0}, false, failedResults},
      {"passive", 1, 0, 0, {1.0, 1.0000001, 0.99}, false, ""},
      {"active bricks", 1, 1.5, 0, {1.0, 1.0, 1.41}, true, ""},
      {"results with a negative conductance",
       1,
       0,
       0,
       {1.0, 1.0, 1.0},
       false,
       negativeConductance,
       activePort},
      {"negative conductance with active bricks", 1, 0, 0, {1.0, 1.0, 1.0}, true, "", activePort},
      // A conductivity beyond any material: the de-embedding of the clip looks passive.
      {"through a clipped admittance", 1, 0, 0, {1.0, 1.0, 1.0}, false, clippedResults, {}, {0, 7.3e13, 2e9}},
      {"through a clipped admittance, with active bricks",
       1,
       0,
       0,
       {1.0, 1.0, 1.0},
       true,
       clippedResults,
       {},
       {0, 7.3e13, 2e9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    store.freqs.clear();
    store.raw.clear();
    store.standards = {};
    store.singularValues = c.deembedded;
    store.conductances = c.conductances;
    store.clipped = c.clipped;
    ActiveBrickPresent = c.activeBricks;
    workerLimit = c.workers;
    kernel.activeStandardAt = c.activeStandardAt;
    kernel.failStandardAt = c.failStandardAt;
    RunServices.Kernel = kernel.Make();
    const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
    ActiveBrickPresent = false;
    EXPECT_EQ(result.end, TRunEnd::Done);
    EXPECT_EQ(store.freqs, (std::vector<double>{1.0, 1.5, 2.0}));
    EXPECT_EQ(store.standards[0].size(), c.failStandardAt > 0 ? 2u : 3u);
    const std::vector<std::string> errors = Only("log Error");
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty()) << errors.front();
      EXPECT_EQ(Only("export").size(), 1u);
      EXPECT_FALSE(result.DeembeddingFailed);
      EXPECT_FALSE(store.withheld);
      continue;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].substr(0, c.error.size()), c.error);
    EXPECT_TRUE(Only("export").empty());
    EXPECT_TRUE(Only("log De-embeddded").empty());
    EXPECT_EQ(Only("log The de-embedded results have not been exported"),
              std::vector<std::string>{"log The de-embedded results have not been exported in " +
                                       (folder / "DeembY.y2p").string()});
    EXPECT_TRUE(result.DeembeddingFailed);
    EXPECT_TRUE(store.withheld);
    EXPECT_TRUE(result.ResultFilesWritten);
    // A standard missing at one frequency would leave its file pairing the others with the wrong ones.
    EXPECT_EQ(result.outputs.Standards[0].Hidden.empty(), c.failStandardAt > 0);
    if (c.workers != 1 || c.failStandardAt > 0) continue;
    // A rebuild from the files of that run finds the same fault and withholds the de-embedding again.
    fs::copy_file(result.outputs.Standards[0].Hidden, folder / "DLY.y2p",
                  fs::copy_options::overwrite_existing);
    events.clear();
    store.freqs.clear();
    store.raw.clear();
    store.standards = {};
    store.withheld = false;
    ResultFrequencyCount = 3;
    const TRunResult rebuilt = RunEmSimulation(RebuildInput(), ProgramRunPresentation(), ProgramCancel());
    EXPECT_TRUE(rebuilt.DeembeddingFailed);
    EXPECT_TRUE(store.withheld);
    ASSERT_EQ(Only("log Error").size(), 1u);
    EXPECT_EQ(Only("log Error")[0].substr(0, c.error.size()), c.error);
  }
}

// A standard whose line loses strongly between the wall and the plane amplifies its own errors
// e^(2 attenuation)-fold in the de-embedded results: past an expected error of 0.03 (0.25 % times
// that factor, plus 0.015 the box's modes add) the run exports them with a warning per side and says in the
// export's line and file how far off they may be; from an expected error as large as S it exports nothing and
// says why; a standard that fails passivity through such loss is said to, instead of not representing its
// line. A rebuild from the run's files judges the same, and says the warning once. Lossless
// standards, and losses within the budget, export as before.
TEST_F(SimulationDriverTest, LossyStandardsWarnOrWithholdWithTheirLoss) {
  DeEmbDistance[0] = 0.001;
  // A box so narrow that its lowest mode stays far below its cutoff: the loss alone speaks.
  SetFeedBox(0.001);
  const std::string warning =
      "log Warning: the de-embedding standard of the left side: its line attenuates by up to 13.0 dB from "
      "the wall "
      "to the reference plane (at 2 GHz), which amplifies every error of the standard up to 20-fold, and the "
      "de-embedded results at 1.5, 2 GHz may be off by up to about 0.065 in S; a reference plane nearer the "
      "wall "
      "loses less";
  const std::string caution =
      "off by up to about 0.065 in S at 1.5, 2 GHz: their standards lose up to 13.0 dB";
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> loss; // [GHz, Np]
    bool active;
    std::string warning, error; // "": none
  };
  const Case cases[] = {
      {"lossless", {}, false, "", ""},
      // e^1.4 = 4.1-fold: an expected error of 0.025.
      {"within the budget", {{2.0, 0.7}}, false, "", ""},
      // e^3 = 20-fold: 0.065.
      {"past the budget", {{1.5, 1.4}, {2.0, 1.5}}, false, warning, ""},
      // e^6.4 = 602-fold: 1.5.
      {"as large as S",
       {{1.5, 1.4}, {2.0, 3.2}},
       false,
       "",
       "log Error: the de-embedding standard of the left side loses too much at 2 GHz: its line attenuates "
       "by up "
       "to 27.8 dB from the wall to the reference plane (at 2 GHz), which amplifies every error of the "
       "standard up "
       "to 602-fold, and the error to expect in the de-embedded S, about 1.5, is as large as S itself; a "
       "reference "
       "plane nearer the wall loses less; no de-embedded results are exported"},
      {"not passive through its loss",
       {{1.5, 2.0}},
       true,
       "",
       "log Error: the de-embedding standard of the left side is not passive at 1.5 GHz (largest singular "
       "value "
       "of its S "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    FmEvents.Memo1.Lines.Clear();
    store.freqs.clear();
    store.raw.clear();
    store.standards = {};
    store.withheld = false;
    kernel.lossyStandardAt = c.loss;
    kernel.activeStandardAt = c.active ? 1.5 : 0;
    RunServices.Kernel = kernel.Make();
    const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
    EXPECT_EQ(Only("log Warning"), c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning});
    if (!c.error.empty()) {
      const std::vector<std::string> errors = Only("log Error");
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].substr(0, c.error.size()), c.error);
      if (c.active) {
        EXPECT_NE(errors[0].find("): its line attenuates by up to "), std::string::npos) << errors[0];
      }
      EXPECT_TRUE(result.DeembeddingFailed);
      EXPECT_TRUE(store.withheld);
      EXPECT_TRUE(Only("export").empty());
      continue;
    }
    EXPECT_TRUE(Only("log Error").empty());
    EXPECT_FALSE(result.DeembeddingFailed);
    EXPECT_EQ(Only("export").size(), 1u);
    const std::string file = (folder / "DeembY.y2p").string();
    EXPECT_EQ(Only("log De-embeddded"),
              std::vector<std::string>{"log De-embeddded Results" +
                                       (c.warning.empty() ? std::string() : " (possibly " + caution + ")") +
                                       " have been exported in " + file});
    EXPECT_EQ(result.DeembeddingCaution, c.warning.empty() ? std::string() : caution);
    if (c.warning.empty()) continue;
    // The file says it after its data.
    ASSERT_FALSE(Lines(file).empty());
    EXPECT_EQ(Lines(file).back(), "! These de-embedded results may be " + caution + "\r");
    // A rebuild from the run's files says the same, once.
    fs::copy_file(result.outputs.Standards[0].Hidden, folder / "DLY.y2p",
                  fs::copy_options::overwrite_existing);
    events.clear();
    store.freqs.clear();
    store.raw.clear();
    store.standards = {};
    ResultFrequencyCount = 3;
    RunEmSimulation(RebuildInput(), ProgramRunPresentation(), ProgramCancel());
    EXPECT_TRUE(Only("log Warning").empty()); // the log holds it already
    FmEvents.Memo1.Lines.Clear();
    events.clear();
    store.freqs.clear();
    store.raw.clear();
    store.standards = {};
    const TRunResult rebuilt = RunEmSimulation(RebuildInput(), ProgramRunPresentation(), ProgramCancel());
    EXPECT_EQ(Only("log Warning"), std::vector{c.warning});
    EXPECT_EQ(rebuilt.DeembeddingCaution, caution);
    EXPECT_FALSE(rebuilt.DeembeddingFailed);
  }
  kernel.lossyStandardAt.clear();
  kernel.activeStandardAt = 0;
  DeEmbDistance[0] = 0;
}

// The box's lowest mode along the feed near or past its cutoff carries coupling past the line, which
// the standard takes for line over the piece it de-embeds: a lossless standard (50 ohm pieces a
// radian long) in a box 0.1 m wide, where the mode propagates from 1.5 GHz, warns with the
// de-embedded results at 3 to 5 GHz, naming the mode and not a loss, and the export and its file
// say how far off they may be (0.048 m share^2 / (1.1 mm of electric height): the share is 0.038,
// 0.050 and 0.062 there). The same standard in a box 1 mm wide, where the mode dies 27 dB per mm,
// says nothing; and so does the wide box at 1 to 1.5 GHz, where the strip barely takes the mode up
// (share 0.013 to 0.019).
TEST_F(SimulationDriverTest, ABoxModeNearItsCutoffWarnsWithTheDeembeddedResults) {
  DeEmbDistance[0] = 0.001;
  kernel.linePieces = 1.0;
  const std::string caution = "off by up to about 0.17 in S at 3, 4, 5 GHz: the box's lowest mode is at or "
                              "above its cutoff along their feeds";
  for (const double fmin : {1.0, 3.0})
    for (const double width : {0.001, 0.1}) {
      SCOPED_TRACE(testing::Message() << width << " m wide from " << fmin << " GHz");
      EditFrequencyPlan([&](TFrequencyPlan& fp) {
        fp.FMinGHz = fmin;
        fp.FMaxGHz = fmin + (fmin > 1 ? 2 : 0.5);
      });
      SetFeedBox(width);
      events.clear();
      FmEvents.Memo1.Lines.Clear();
      store.freqs.clear();
      store.raw.clear();
      store.standards = {};
      RunServices.Kernel = kernel.Make();
      const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
      EXPECT_TRUE(Only("log Error").empty());
      EXPECT_FALSE(result.DeembeddingFailed);
      EXPECT_EQ(Only("export").size(), 1u);
      if (width < 0.01 || fmin < 2) {
        EXPECT_TRUE(Only("log Warning").empty()) << Only("log Warning").front();
        EXPECT_EQ(result.DeembeddingCaution, "");
        continue;
      }
      EXPECT_EQ(
          Only("log Warning"),
          std::vector<std::string>{
              "log Warning: the de-embedding standard of the left side: the box's lowest mode along its "
              "feed is at or above its cutoff: it propagates (at 3 GHz), so that the standard takes the "
              "coupling it carries past the "
              "line for line, and the de-embedded results at 3, 4, 5 GHz may be off by up to about 0.17 "
              "in S; a narrower box, or a higher lid, keeps that mode farther below its cutoff"});
      EXPECT_EQ(result.DeembeddingCaution, caution);
      const std::string file = (folder / "DeembY.y2p").string();
      ASSERT_FALSE(Lines(file).empty());
      EXPECT_EQ(Lines(file).back(), "! These de-embedded results may be " + caution + "\r");
      // A rebuild from the run's files judges the same box the same way.
      fs::copy_file(result.outputs.Standards[0].Hidden, folder / "DLY.y2p",
                    fs::copy_options::overwrite_existing);
      FmEvents.Memo1.Lines.Clear();
      events.clear();
      store.freqs.clear();
      store.raw.clear();
      store.standards = {};
      ResultFrequencyCount = 3;
      const TRunResult rebuilt = RunEmSimulation(RebuildInput(), ProgramRunPresentation(), ProgramCancel());
      EXPECT_EQ(Only("log Warning").size(), 1u);
      EXPECT_EQ(rebuilt.DeembeddingCaution, caution);
      EXPECT_FALSE(rebuilt.DeembeddingFailed);
    }
  kernel.linePieces = 0;
  DeEmbDistance[0] = 0;
}

// One figure decides both the caution and the refusal: a lossy standard in a box whose lowest mode
// propagates along the feed is refused where the figure the run would state (the mode counted, as
// said: 0.996 is said as "1") reaches 1, with that figure and both its causes named, by the run and
// by a rebuild from its files alike; below it, the results are exported with that figure.
TEST_F(SimulationDriverTest, TheStatedFigureDecidesTheRefusal) {
  DeEmbDistance[0] = 0.001;
  SetFeedBox(0.1);
  kernel.linePieces = 1.0;
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 3;
    fp.FMaxGHz = 5;
  });
  struct Case {
    double nepers; // at 5 GHz
    std::string figure;
    bool refused;
  };
  // 0.25 % (11 e^(2a) - 10) + the mode carried over the lossy piece, 0.09 (share 0.062 at 5 GHz):
  // the loss alone, 0.25 % e^(2a) + 0.015, stays below 1 in every case.
  const Case cases[] = {{1.7, "0.89", false}, {1.7625, "1", true}, {2.0, "1.6", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nepers);
    const std::string said = "may be off by up to about " + c.figure + " in S";
    for (const bool rebuild : {false, true}) {
      SCOPED_TRACE(rebuild ? "rebuild" : "run");
      events.clear();
      FmEvents.Memo1.Lines.Clear();
      store.freqs.clear();
      store.raw.clear();
      store.standards = {};
      store.withheld = false;
      kernel.lossyStandardAt = {{5.0, c.nepers}};
      RunServices.Kernel = kernel.Make();
      if (rebuild) ResultFrequencyCount = 3;
      const TRunResult result =
          RunEmSimulation(rebuild ? RebuildInput() : Input(), ProgramRunPresentation(), ProgramCancel());
      if (!c.refused) {
        EXPECT_FALSE(result.DeembeddingFailed);
        EXPECT_TRUE(Only("log Error").empty());
        ASSERT_EQ(Only("log Warning").size(), 1u);
        EXPECT_NE(Only("log Warning")[0].find(said), std::string::npos) << Only("log Warning")[0];
        EXPECT_EQ(
            result.DeembeddingCaution.rfind("off by up to about " + c.figure + " in S at 3, 4, 5 GHz", 0), 0u)
            << result.DeembeddingCaution;
        if (!rebuild) {
          EXPECT_EQ(Only("export").size(), 1u);
          fs::copy_file(result.outputs.Standards[0].Hidden, folder / "DLY.y2p",
                        fs::copy_options::overwrite_existing);
        }
        continue;
      }
      EXPECT_TRUE(result.DeembeddingFailed);
      EXPECT_TRUE(store.withheld);
      EXPECT_TRUE(Only("export").empty());
      EXPECT_EQ(result.DeembeddingCaution, "");
      const std::vector<std::string> errors = Only("log Error");
      ASSERT_EQ(errors.size(), 1u);
      const std::string& e = errors[0];
      EXPECT_EQ(
          e.rfind(
              "log Error: the de-embedding standard of the left side cannot stand for its line at 5 GHz: its "
              "line attenuates by up to ",
              0),
          0u)
          << e;
      EXPECT_NE(
          e.find("the box's lowest mode along its feed is at or above its cutoff: it propagates (at 5 GHz)"),
          std::string::npos)
          << e;
      EXPECT_NE(e.find(said + "; a reference plane nearer the wall loses less; a narrower box"),
                std::string::npos)
          << e;
      EXPECT_NE(e.find("no de-embedded results are exported"), std::string::npos) << e;
      if (!rebuild)
        fs::copy_file(result.outputs.Standards[0].Hidden, folder / "DLY.y2p",
                      fs::copy_options::overwrite_existing);
    }
  }
  kernel.lossyStandardAt.clear();
  kernel.linePieces = 0;
  DeEmbDistance[0] = 0;
}

// The box's mode in a 0.1 m wide box propagates along the feed from 1.5 GHz. Standing between the
// box's end walls it amplifies the coupling it carries past the line by 1 / |sin(beta L)|: at a
// resonance (at 4 GHz) the figure passes 1 and the run refuses, naming the resonance, while a box
// whose length keeps the mode away from one warns as before. A homogeneous stack's mode is TEM and
// has no horizontal field for the strip to couple to: the same box says nothing.
TEST_F(SimulationDriverTest, TheBoxModesResonanceAndCouplingShapeTheCaution) {
  DeEmbDistance[0] = 0.001;
  kernel.linePieces = 1.0;
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 3;
    fp.FMaxGHz = 5;
  });
  struct Case {
    const char* name;
    double eps4;     // the layer over the strip: 1 (microstrip) or the substrate's 10.2
    double halfWave; // the box's length along the feed in half wavelengths of the mode at 4 GHz
    std::string error, warning;
  };
  const Case cases[] = {
      {"resonant", 1, 1,
       "log Error: the de-embedding standard of the left side cannot stand for its line at 4 GHz: the "
       "box's lowest mode along its feed is at or above its cutoff: it propagates (at 4 GHz), so that the "
       "standard takes the coupling it carries past the line for line, and it resonates between the end "
       "walls of the box, ",
       ""},
      {"off resonance", 1, 0.3, "", "may be off by up to about 0.17 in S"},
      {"homogeneous", 10.2, 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFeedBox(0.1);
    EditLayerStack([&](TLayerStack& s) { s.EpsLayer[4] = {c.eps4, 0}; });
    const TRunInput in = Input();
    const TFeedMode mode = FeedMode(FrequencyStateAt(in.settings, in.stack, 4.0), 0.1, false);
    ASSERT_GT(mode.along.real(), 0.0);
    BoxDimX = c.halfWave * std::numbers::pi / mode.along.real();
    events.clear();
    FmEvents.Memo1.Lines.Clear();
    store.freqs.clear();
    store.raw.clear();
    store.standards = {};
    store.withheld = false;
    RunServices.Kernel = kernel.Make();
    const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
    const std::vector<std::string> errors = Only("log Error"), warnings = Only("log Warning");
    if (!c.error.empty()) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
      EXPECT_NE(errors[0].find("(at 4 GHz), which amplifies that coupling"), std::string::npos) << errors[0];
      EXPECT_TRUE(result.DeembeddingFailed);
      EXPECT_TRUE(Only("export").empty());
      continue;
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(result.DeembeddingFailed);
    EXPECT_EQ(Only("export").size(), 1u);
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings.empty()) << warnings.front();
      EXPECT_EQ(result.DeembeddingCaution, "");
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    EXPECT_EQ(warnings[0].find("resonates"), std::string::npos) << warnings[0];
  }
  kernel.linePieces = 0;
  DeEmbDistance[0] = 0;
}

// Reference planes of opposite sides, both with ports, that meet or cross leave nothing between
// them, and a plane that passes over the line of a port on a wall across it would take the junction
// off with the feed line: the de-embedding is refused before any standard is computed, whatever
// round-off would make of it. The raw results are written, the log names the planes, the store withholds the
// de-embedding, and a rebuild from the files says the same without looking for a standard file.
// A gap between the planes, or planes of a side without ports, de-embed as before.
TEST_F(SimulationDriverTest, ReferencePlanesThatMeetRefuseTheDeembeddingBeforeAnyStandard) {
  const std::string tail = "): no structure is left between them; no de-embedded results are exported";
  struct Case {
    const char* name;
    std::array<bool, 4> ports;
    std::array<double, 4> planes; // [m]
    std::string error;            // "": de-embedded as before
    // A tee: the left and right ports' line across the box and, from the top wall down to it, the
    // line of port 3 at x 5.7-6.3 mm.
    bool tee = false;
  };
  const Case cases[] = {
      {"left and right meet",
       {true, true, false, false},
       {0.005, 0.005, 0, 0},
       "log Error: the reference planes of the left and right sides meet (0.005 m and 0.005 m from their "
       "walls, the box being 0.01 m wide" +
           tail},
      {"left and right meet within round-off",
       {true, true, false, false},
       {0.004, 0.006 * (1 - 1e-9), 0, 0},
       "log Error: the reference planes of the left and right sides meet (0.004 m and 0.006 m from their "
       "walls, the box being 0.01 m wide" +
           tail},
      {"left and right cross",
       {true, true, false, false},
       {0.007, 0.005, 0, 0},
       "log Error: the reference planes of the left and right sides cross (0.007 m and 0.005 m from their "
       "walls, the box being 0.01 m wide" +
           tail},
      {"the top plane reaches the bottom wall",
       {false, false, true, true},
       {0, 0, 0.008, 0},
       "log Error: the reference planes of the top and bottom sides meet (0.008 m and 0 m from their walls, "
       "the box being 0.008 m deep" +
           tail},
      {"a gap between them", {true, true, false, false}, {0.0049, 0.005, 0, 0}, ""},
      {"the left plane passes over the top port's line",
       {true, false, false, false},
       {0.006, 0, 0, 0},
       "log Error: the reference plane of the left side passes over the line of port 3 on the top side (the "
       "plane 0.006 m from its wall, the line 0.0057 m from it): the left standard would take the junction "
       "off as a uniform line; no de-embedded results are exported",
       true},
      {"the left plane stops before the top port's line",
       {true, false, false, false},
       {0.0057, 0, 0, 0},
       "",
       true},
      {"no ports on the other side", {true, false, false, false}, {0.01, 0, 0, 0}, ""},
  };
  BoxDimX = 0.01;
  BoxDimZ = 0.008;
  const auto savedPlanes = DeEmbDistance;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    store.freqs.clear();
    store.raw.clear();
    store.standards = {};
    store.withheld = false;
    fs::remove(folder / "Y.Y2p");
    SideHasPorts = c.ports;
    DeEmbDistance = c.planes;
    for (std::size_t s = 0; s < 4; ++s)
      StdLength[s] = 2 * c.planes[s];
    const auto shaped = [&c](TRunInput in) {
      if (c.tee) {
        in.shapePorts = {{0, 1, -1, -1}, {-1, -1, 2, -1}};
        in.shapeExtents = {{0, 0.01, 0.0047, 0.0053}, {0.0057, 0.0063, 0, 0.0047}};
      }
      return in;
    };
    const TRunResult result = RunEmSimulation(shaped(Input()), ProgramRunPresentation(), ProgramCancel());
    EXPECT_EQ(result.end, TRunEnd::Done);
    EXPECT_EQ(store.freqs, (std::vector<double>{1.0, 1.5, 2.0}));
    EXPECT_TRUE(fs::exists(folder / "Y.Y2p"));
    const std::vector<std::string> errors = Only("log Error");
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty()) << errors.front();
      EXPECT_FALSE(Only("deembed").empty());
      EXPECT_FALSE(result.DeembeddingFailed);
      continue;
    }
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
    EXPECT_TRUE(Only("fill standard").empty());
    EXPECT_TRUE(Only("deembed").empty());
    EXPECT_TRUE(Only("export").empty());
    EXPECT_TRUE(result.DeembeddingFailed);
    EXPECT_EQ(result.DeembeddingFailure, c.error.substr(11, c.error.find(" (") - 11));
    EXPECT_TRUE(store.withheld);
    for (const TRunOutputFile& standard : result.outputs.Standards)
      EXPECT_TRUE(standard.Hidden.empty()) << standard.Hidden;
    // The rebuild from the run's files.
    events.clear();
    store.freqs.clear();
    store.raw.clear();
    store.withheld = false;
    ResultFrequencyCount = 3;
    const TRunResult rebuilt =
        RunEmSimulation(shaped(RebuildInput()), ProgramRunPresentation(), ProgramCancel());
    EXPECT_TRUE(rebuilt.DeembeddingFailed);
    EXPECT_TRUE(store.withheld);
    EXPECT_EQ(Only("log "), std::vector<std::string>{c.error});
  }
  DeEmbDistance = savedPlanes;
}

TEST_F(SimulationDriverTest, ResultsFromFileReportsAMissingStandardOnceAndStopsOnUnreadableCurrents) {
  ResultFrequencyCount = 3;
  RunEmSimulation(RebuildInput(), ProgramRunPresentation(), ProgramCancel());
  EXPECT_EQ(Only("log "), std::vector<std::string>{
                              "log The required de-embedding file DLY not found: de-embed not available"});
  EXPECT_EQ(store.freqs.size(), 3u);

  events.clear();
  store.freqs.clear();
  store.raw.clear();
  kernel.readFailAt = 1.5;
  RunServices.Kernel = kernel.Make();
  ResultFrequencyCount = 3;
  TRunVerdictForTests::SetResultsValid(false);
  RunEmSimulation(RebuildInput(), ProgramRunPresentation(), ProgramCancel());
  EXPECT_EQ(Only("log Results"), std::vector<std::string>{"log Results from data file (.dat) not loaded"});
  EXPECT_EQ(store.freqs, std::vector<double>{1.0});
  EXPECT_EQ(ResultFrequencyCount, 3); // the result flags are not set
  EXPECT_FALSE(ResultsValid());
  EXPECT_FALSE(SimulationRunning());
  EXPECT_TRUE(Only("status Done").empty());
}

TEST_F(SimulationDriverTest, FileNamesAndRefusedOutputNames) {
  EXPECT_EQ(RawResultsFileName("/p/", "Yamp", 3), "/p/Yamp.Y3p");
  EXPECT_EQ(WrittenStandardFileName("/p/", "Yamp", 0, 2), "/p/TmpDLYamp.Y2p");
  EXPECT_EQ(WrittenStandardFileName("/p/", "Yamp", 3, 4), "/p/TmpDBYamp.Y4p");
  EXPECT_EQ(ReadStandardFileName("/p/", "Yamp", 1, 2), "/p/DRYamp.y2p");
  EXPECT_EQ(ReadStandardFileName("/p/", "Yamp", 2, 2), "/p/DTYamp.y2p");
  EXPECT_EQ(DeembeddedFileName("/p/", "Yamp", 2), "/p/DeembYamp.y2p");
  for (const char* bad : {"../Y", "a/b", "a\\b", ".."})
    EXPECT_FALSE(OutFileNameAllowed(bad)) << bad;
  EXPECT_TRUE(OutFileNameAllowed("Yamp.v2"));

  env.out = "../escape";
  const TRunResult refused = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  EXPECT_EQ(refused.end, TRunEnd::Failed);
  EXPECT_TRUE(refused.Refused);
  EXPECT_EQ(refused.message,
            "Invalid output file name \"../escape\": it must not contain a folder or \"..\"");
  // Nothing ran; only the refusal's box, answered unattended, reached the log.
  EXPECT_EQ(
      events,
      std::vector<std::string>{
          "log Error: Invalid output file name \"../escape\": it must not contain a folder or \"..\" -> OK"});
  ASSERT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_FALSE(fs::exists(folder.parent_path() / "escape.Y2p"));
}

// A run computes what its input holds: an edit of the program's settings after the input was taken
// reaches the next run only, and the output name is the input's.
TEST_F(SimulationDriverTest, TheRunComputesItsInputNotTheProgramsLaterSettings) {
  TRunInput input = Input();
  input.outFileName = "Mine";
  input.settings.plan.FMinGHz = 3;
  input.settings.plan.FMaxGHz = 4;
  input.settings.plan.NStep = 2;
  EditFrequencyPlan([](TFrequencyPlan& fp) { fp.FMinGHz = 7, fp.NStep = 5; });
  const TRunResult result = RunEmSimulation(input, view, ProgramCancel());
  EXPECT_EQ(result.end, TRunEnd::Done);
  EXPECT_EQ(store.freqs, (std::vector<double>{3.0, 4.0}));
  EXPECT_TRUE(fs::exists(folder / "Mine.Y2p"));
  EXPECT_FALSE(fs::exists(folder / "Y.Y2p"));
}

TEST_F(SimulationDriverTest, ResultFilesAreWrittenWholeAndAFailedWriteKeepsThePreviousOnes) {
  std::ofstream(folder / "Y.Y2p") << "# an older file that must not be appended to\r\n";
  const TRunResult written = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  EXPECT_TRUE(written.ResultFilesWritten);
  // The result names what the run wrote: the raw results and the de-embedded export under their
  // names (the input does not stage them), the left standard hidden until a save.
  const std::string rawName = (folder / "Y.Y2p").string(), deembName = (folder / "DeembY.y2p").string();
  ASSERT_EQ(written.outputs.Staged.size(), 2u);
  EXPECT_EQ(written.outputs.Staged[0].Hidden, rawName);
  EXPECT_EQ(written.outputs.Staged[0].Final, rawName);
  EXPECT_EQ(written.outputs.Staged[1].Hidden, deembName);
  EXPECT_EQ(written.outputs.Staged[1].Final, deembName);
  const std::vector<std::string> raw = Lines(folder / "Y.Y2p");
  const std::string standardFile = written.outputs.Standards[0].Hidden;
  const std::vector<std::string> standard = Lines(standardFile);
  ASSERT_EQ(raw.size(), 5u); // option, comment, three frequencies
  EXPECT_EQ(raw[0].rfind("# GHZ Y RI R 1", 0), 0u);
  ASSERT_EQ(standard.size(), 5u);

  // The disk is full for the Touchstone files of the next sweep: the files of the last one stay
  // complete, the log names each, no temporary file is left and the run counts as failed.
  store.freqs.clear();
  store.raw.clear();
  store.standards = {};
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 3;
    fp.FMaxGHz = 4;
  });
  SetWriteFaultHook(
      [](const std::string& path) { return path.find(".Y2p") != std::string::npos ? ENOSPC : 0; });
  const TRunResult failed = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  SetWriteFaultHook(nullptr);
  EXPECT_FALSE(failed.ResultFilesWritten);
  ASSERT_EQ(failed.outputs.Staged.size(), 1u);
  EXPECT_EQ(failed.outputs.Staged[0].Final, deembName);
  EXPECT_TRUE(failed.outputs.Standards[0].Hidden.empty());
  EXPECT_EQ(Lines(folder / "Y.Y2p"), raw);
  EXPECT_EQ(Lines(standardFile), standard);
  const std::vector<std::string> logs = Only("log Unable to ");
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0],
            "log Unable to write the de-embedding standard file " + (folder / "TmpDLY.Y2p").string());
  EXPECT_EQ(logs[1], "log Unable to export raw results in " + (folder / "Y.Y2p").string());
  // Hidden: only the standard of the last run that wrote one.
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path() != standardFile) {
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }

  // Staged, the Touchstone outputs wait under hidden names of their own and the files under their
  // names stay as they were.
  store.freqs.clear();
  store.raw.clear();
  store.standards = {};
  TRunInput input = Input();
  input.StageOutputs = true;
  const TRunResult staged = RunEmSimulation(input, ProgramRunPresentation(), ProgramCancel());
  EXPECT_TRUE(staged.ResultFilesWritten);
  ASSERT_EQ(staged.outputs.Staged.size(), 2u);
  for (const TRunOutputFile& o : staged.outputs.Staged) {
    EXPECT_EQ(fs::path(o.Hidden).parent_path(), folder);
    EXPECT_EQ(fs::path(o.Hidden).filename().string().rfind(
                  "." + fs::path(o.Final).filename().string() + ".~run", 0),
              0u)
        << o.Hidden;
    // The raw results: option, comment, three frequencies (the test's store exports nothing).
    if (o.Final == rawName) {
      EXPECT_EQ(Lines(o.Hidden).size(), 5u);
    }
  }
  EXPECT_EQ(Lines(folder / "Y.Y2p"), raw);
  DiscardRunOutputs(staged.outputs);
  for (const TRunOutputFile& o : staged.outputs.Staged)
    EXPECT_FALSE(fs::exists(o.Hidden)) << o.Hidden;
  EXPECT_FALSE(fs::exists(staged.outputs.Standards[0].Hidden));
}

// The run stores and writes the order of its own ports: a port deleted from the program's list
// while it runs changes neither. A stored Y of another order (a store that sized it otherwise) is
// never read past its entries: the file that would hold it is not written.
TEST_F(SimulationDriverTest, ResultFilesHoldOnlyMatricesOfTheRunsOwnOrder) {
  const auto fill = RunServices.Kernel.Fill;
  RunServices.Kernel.Fill = [fill](const TRunFill& f, RunObserver& observer) {
    if (ListaPorte.size() == 2) ListaPorte.pop_back();
    return fill(f, observer);
  };
  const TRunResult whole = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  EXPECT_TRUE(whole.ResultFilesWritten);
  ASSERT_EQ(store.raw.size(), 3u);
  for (const OwnedComplexMatrix& y : store.raw)
    EXPECT_EQ(y.Rows(), 2);
  const std::vector<std::string> raw = Lines(folder / "Y.Y2p");
  ASSERT_EQ(raw.size(), 5u);
  EXPECT_EQ(raw[2].substr(0, 24), " 1.00000000000000E+0000 ");

  ListaPorte.push_back(std::make_unique<TEdgePort>());
  store.freqs.clear();
  store.raw.clear();
  store.standards = {};
  store.portsDropped = 1;
  const TRunResult shrunk = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  EXPECT_FALSE(shrunk.ResultFilesWritten);
  for (const TRunOutputFile& f : shrunk.outputs.Staged)
    EXPECT_NE(f.Final, (folder / "Y.Y2p").string());
  EXPECT_EQ(Lines(folder / "Y.Y2p"), raw);
  EXPECT_EQ(Only("log The stored results do not match").size(), 1u);
}

TEST_F(SimulationDriverTest, CurrentFileIsPrivateToTheRunAndStampedForItsProject) {
  store.withCurrents = true;
  const TRunResult kept = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  ASSERT_FALSE(kept.outputs.Current.Hidden.empty());
  const fs::path first = kept.outputs.Current.Hidden;
  // Beside the project, hidden, under a name no other run uses; never the shared "proj.tmp".
  EXPECT_EQ(first.parent_path(), folder);
  EXPECT_EQ(first.filename().string().rfind(".proj.tmp.", 0), 0u) << first;
  EXPECT_FALSE(fs::exists(folder / "proj.tmp"));
  EXPECT_EQ(kept.outputs.Current.Final, (folder / "proj.dat").string());
  EXPECT_NE(kept.outputs.ResultsStamp, 0u);
  EXPECT_EQ(ReadResultsStamp(first), kept.outputs.ResultsStamp);

  // With "save matrix" unchecked the next run keeps none and claims no stamp.
  store.freqs.clear();
  store.raw.clear();
  store.standards = {};
  env.saveMatrix = false; // the run's environment answers for the substrate window
  const TRunResult unkept = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  env.saveMatrix = true;
  EXPECT_TRUE(unkept.outputs.Current.Hidden.empty());
  EXPECT_EQ(unkept.outputs.ResultsStamp, 0u);
  DiscardRunOutputs(kept.outputs); // superseded
  EXPECT_FALSE(fs::exists(first));

  // A failed write is reported and leaves neither a file nor a stamp that could claim it.
  store.freqs.clear();
  store.raw.clear();
  store.standards = {};
  SetWriteFaultHook(
      [](const std::string& path) { return path.find(".tmp.") != std::string::npos ? ENOSPC : 0; });
  const TRunResult failed = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  SetWriteFaultHook(nullptr);
  EXPECT_FALSE(failed.ResultFilesWritten);
  EXPECT_TRUE(failed.outputs.Current.Hidden.empty());
  EXPECT_EQ(failed.outputs.ResultsStamp, 0u);
  ASSERT_EQ(Only("log Unable to save ").size(), 1u);
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  // What the run left for a save that never came goes when the program ends.
  const std::string standardFile = failed.outputs.Standards[0].Hidden;
  ASSERT_TRUE(fs::exists(standardFile));
  DiscardRunTemporaryFiles();
  EXPECT_FALSE(fs::exists(standardFile));
}

// Before meshing, the cells a structure's lines promise are held to the memory as the run holds
// its mesh, by their matrix alone: given the memory the run starts with, the early refusal lets
// the mesh be made; a byte short of those cells' matrix, it refuses in the run's words. A level
// beyond the conductor levels carries no unknowns; a negative sub-layer count bounds nothing.
TEST_F(SimulationDriverTest, CellsPromisedBeforeMeshingAreRefusedOnlyWhereTheRunWouldBe) {
  VDimx[0] = 300, VDimY[0] = 600, VDimz[0] = 100; // the mesh holds just what was promised
  TMeshCellFloor floor;
  floor.Jx[0] = 300, floor.Jy[0] = 600, floor.Jz[0] = 100, floor.Jy[1] = 5000;
  const TRunInput input = Input();
  TLevelTables levels = LevelTablesOf(input.stack, input.NumConductorLevels, input.Mode25D);
  ASSERT_EQ(LevelValue(levels.NfyLevel, 1), 1); // 1000 unknowns
  std::uint64_t runStarts = 0, above = std::uint64_t{1} << 50;
  while (runStarts < above) { // the least memory the run starts with
    const std::uint64_t middle = runStarts + (above - runStarts) / 2;
    if (RunMemoryRefusal(input, middle).empty())
      above = middle;
    else
      runStarts = middle + 1;
  }
  EXPECT_EQ(MeshMemoryRefusal(floor, levels, 3, runStarts), "");
  EXPECT_EQ(MeshMemoryRefusal(floor, levels, 3, 16000000), ""); // 16 bytes x 1000 x 1000
  EXPECT_EQ(
      MeshMemoryRefusal(floor, levels, 3, 15999999),
      "This computation needs about 16 MB of memory (1000 unknowns, 3 frequencies), more than the 16 MB "
      "available: it is not started");
  levels.NfyLevel[0] = -1;
  EXPECT_EQ(MeshMemoryRefusal(floor, levels, 3, 1), "");
}

// The mesh's active bricks make the main structure's matrix unsymmetric; the standards never
// carry them.
TEST_F(SimulationDriverTest, ActiveTermsReachOnlyTheMainStructuresFills) {
  ActiveBrickPresent = true;
  RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  EXPECT_EQ(Only("fill standard ").size(), 3u);
  EXPECT_EQ(kernel.mainActiveFills, 3);
  EXPECT_EQ(kernel.standardActiveFills, 0);
}

TEST_F(SimulationDriverTest, RunsBeyondTheMachineAreRefusedBeforeAnyAllocation) {
  EXPECT_EQ(RunMemoryRefusal(Input(), std::uint64_t{1} << 40), "");
  // The fill's tables alone: 8 bytes per cell and mode, modes doubled for the magnetic walls.
  ListaJx.resize(1000);
  EditModeCounts([&](TModeCounts& mc) { mc.NMaxApp = kMaxRunModes; });
  const std::string refusal = RunMemoryRefusal(Input(), std::uint64_t{1} << 30);
  EXPECT_EQ(refusal.rfind("This computation needs about ", 0), 0u) << refusal;
  EXPECT_NE(refusal.find("MB available: it is not started"), std::string::npos) << refusal;
  EditModeCounts([&](TModeCounts& mc) { mc.NMaxApp = kMaxRunModes + 1; });
  EXPECT_EQ(RunMemoryRefusal(Input(), std::uint64_t{1} << 40),
            "The mode count NMAXAPP=1000001 cannot be computed: it must lie between 0 and 1000000");
  EditModeCounts([&](TModeCounts& mc) { mc.NMaxApp = 8; });
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = kMaxRunFrequencies + 1; });
  EXPECT_EQ(RunMemoryRefusal(Input(), std::uint64_t{1} << 40),
            "A sweep of 1000001 frequencies cannot be computed: at most 1000000 are possible");
  // The run itself stops before its set-up.
  RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  ListaJx.clear();
  EXPECT_TRUE(Only("fill").empty());
  EXPECT_TRUE(Only("status").empty());
  EXPECT_EQ(dialogs.Texts().size(), 1u);
}

TEST_F(SimulationDriverTest, UnwritableResultsAreReportedInsteadOfExported) {
  ProjectFileName = (folder / "missing" / "proj.kvx").string();
  store.exportThrows = true;
  RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  const std::vector<std::string> logs = Only("log ");
  ASSERT_EQ(logs.size(), 5u);
  EXPECT_EQ(logs[0],
            "log Unable to write the de-embedding standard file " + folder.string() + "/missing/TmpDLY.Y2p");
  EXPECT_EQ(logs[1].rfind("log Time for Computation: ", 0), 0u);
  EXPECT_EQ(logs[2], "log Unable to export raw results in " + folder.string() + "/missing/Y.Y2p");
  EXPECT_EQ(logs[3],
            "log Unable to export de-embedded results; try by selecting \"Export\" from the plot window");
  // The run's last word, its title and its status say what "/R"'s exit status says.
  EXPECT_EQ(logs[4],
            "log The computation ended with errors: the result files could not be written completely");
  EXPECT_EQ(Only("title Orlix: ").back(), "title Orlix: Ended with errors");
  EXPECT_EQ(Only("status ").back(), "status Ended with errors");
}

// A 10 mm microstrip across a 10 x 10 mm box on 1 mm of eps 4.4 (the conductor interface 10 nm
// thick, 1 mm of air above, conductor lids), meshed by the layout's own generator, with a
// de-embedding plane 1 mm from each wall. Its standards are 2 mm pieces of the line meshed as the
// standard generation does. The real kernel runs a 3-frequency sweep with the asymptotic estimate.
TEST_F(SimulationDriverTest, MeshedMicrostripSweepsEndToEndWithDeembedding) {
  constexpr double mm = 1e-3;
  ListaOggetti.clear();
  ListaPorte.clear();
  ListaPorteDL.clear();
  StartPlainMeshedRun();
  BoxDimX = BoxDimZ = 10 * mm;
  EditLayerStack([&](TLayerStack& ls) { ls.EpsLayer[2].Re = 4.4; });
  EditModeCounts([&](TModeCounts& mc) {
    mc.NMax = mc.MMax = 20;
    mc.NMaxApp = mc.MMaxApp = 5;
  });
  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = true; });
  // Three frequencies do not win back the tail pass of a line with vertical currents (its tail
  // is fitted over two fills): it is computed all the same, to follow it through the sweep.
  SkipUnpaidTailPass = false;
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 3; });

  auto line = std::make_unique<TMyShape>();
  line->Posx = 0;
  line->Posy = 4.5 * mm;
  line->Dimx = 10 * mm;
  line->Dimz = 1 * mm;
  line->BorderxL = 0;
  line->BorderxR = 10 * mm;
  line->BorderyT = 4.5 * mm;
  line->BorderyB = 5.5 * mm;
  line->FracLambdax = line->FracLambdaz = 1 * mm;
  line->BorderRatiox = line->BorderRatioz = 20;
  line->Resistivity = 1.7e-8;
  line->DLayer = 3;
  line->AssignItsRect();
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  line->PortL = 0;
  line->PortR = 1;
  ListaOggetti.push_back(std::move(line));
  MeshLayout();
  ASSERT_FALSE(ListaJx.empty());

  // Both sides' standards: a 2 mm piece from the wall, mirrored about its 1 mm reference plane.
  TPortList* walls[2] = {&ListaPorteDL, &ListaPorteDR};
  TPortList* planes[2] = {&ListaPortePlaneDL, &ListaPortePlaneDR};
  for (int s = 0; s < 2; ++s) {
    walls[s]->clear();
    planes[s]->clear();
    TMyShape copy;
    CutStandardPiece(copy, *ListaOggetti[0], 2 * mm);
    walls[s]->push_back(std::make_unique<TEdgePort>());
    walls[s]->push_back(std::make_unique<TEdgePort>());
    copy.PortL = 0;
    copy.PortR = 1;
    planes[s]->push_back(std::make_unique<TEdgePort>());
    TContactLists contacts;
    BuildPolygonContactLists(ListaOggetti, contacts, true);
    MeshSideStandard(s, copy, contacts, 2 * mm, 0, 0);
  }
  SideHasPorts = {true, true, false, false};
  StdLength = {2 * mm, 2 * mm, 0, 0};
  StdUseMainModes = {false, false, false, false};
  RunServices.Kernel = DefaultRunKernel();
  // A tail of another mesh waits in the cache: the run drops it and computes its own, and tells
  // both to what it is handed, never to the program's hook.
  ProjectTailCache.AsymptoticAvailable = true;
  ProjectTailCache.FAsymp = 7;
  AsymMatrices[AsymMainM1].Allocate(3);
  AsymMatrices[AsymMainM2].Allocate(3);
  SolverHooks.ShowAsymptoticState = [this](AsymIndicatorState, const std::string& hint) {
    record.push_back("hook " + hint);
  };

  const TRunResult result = RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  SolverHooks = {};

  EXPECT_EQ(Only("tail dropped").size(), 1u);
  // Red when the stored tail goes, then green with every pass once the new one is complete.
  const std::vector<std::string> shown = Only("indicator ");
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.front(), "indicator Asymptotic information NOT available");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), shown.front()), 1);
  EXPECT_EQ(shown.back(), "indicator Asymptotic information available");
  EXPECT_TRUE(Only("hook ").empty());
  EXPECT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();
  ASSERT_EQ(store.freqs, (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(store.standards[0].size(), 3u);
  EXPECT_EQ(store.standards[1].size(), 3u);
  EXPECT_TRUE(AsymptoticAvailable);
  EXPECT_EQ(FAsymp, 1.0);
  // Between frequencies the symmetric tails of the structure and of both standards are packed.
  for (int k : {AsymMainM1, AsymMainM2, AsymLeftM1, AsymLeftM2, AsymRightM1, AsymRightM2})
    EXPECT_TRUE(AsymMatrices[static_cast<std::size_t>(k)].Packed()) << k;
  for (const auto& y : store.raw) {
    // A reciprocal two-port: Y12 = Y21, finite.
    const Complesso y12 = y[0][1], y21 = y[1][0];
    EXPECT_TRUE(std::isfinite(y12.Re) && std::isfinite(y12.Im));
    EXPECT_NEAR(y12.Re, y21.Re, 1e-9 * std::abs(y12.Re) + 1e-12);
    EXPECT_NEAR(y12.Im, y21.Im, 1e-9 * std::abs(y12.Im) + 1e-12);
    // Below its first resonance a thru line has Y11 and Y12 of opposite sign (-j cot, +j / sin).
    EXPECT_LT(y[0][0].Im * y12.Im, 0.0);
    EXPECT_NE(y12.Im, 0.0);
  }
  EXPECT_EQ(Lines(folder / "Y.Y2p").size(), 5u);
  EXPECT_EQ(Lines(result.outputs.Standards[0].Hidden).size(), 5u);
  EXPECT_EQ(Lines(result.outputs.Standards[1].Hidden).size(), 5u);
  EXPECT_EQ(Lines(folder / "Y.Y2p")[0], "# GHZ Y RI R 1\r");
  const std::vector<std::string> logs = Only("log ");
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[0].rfind("log Time for Computation: ", 0), 0u);
  EXPECT_EQ(logs[1], "log Raw Results (with no de-embed) have been exported in Y.Y2p");
  EXPECT_EQ(logs[2], "log De-embeddded Results have been exported in " + folder.string() + "/DeembY.y2p");
  EXPECT_EQ(Only("status De-embedding RHS ports @f= 3 GHz").size(), 1u);
  EXPECT_FALSE(SimulationRunning());
  EXPECT_FALSE(RightWallPMC);

  ClearMeshedStructures();
  ReleaseTailMatrices();
}

TEST(StandardModeCounts, ScaledByLengthHalvesToEvenAtLeastSixteen) {
  const double savedX = BoxDimX, savedZ = BoxDimZ;
  const int savedN = NMax, savedM = MMax;
  BoxDimX = 0.01;
  BoxDimZ = 0.02;
  struct Case {
    int side;
    bool main;
    double length;
    int nMax, mMax, x, z;
  };
  for (const Case& c : {Case{0, false, 0.005, 20, 30, 16, 30}, Case{0, false, 0.005, 50, 30, 25, 30},
                        Case{1, false, 0.005, 65, 30, 32, 30}, // 32.5 -> 32
                        Case{1, false, 0.005, 67, 30, 34, 30}, // 33.5 -> 34
                        Case{2, false, 0.01, 20, 70, 20, 35}, Case{3, false, 0.002, 20, 70, 20, 16},
                        Case{0, true, 0.005, 50, 30, 50, 30}}) {
    EditModeCounts([&](TModeCounts& mc) {
      mc.NMax = c.nMax;
      mc.MMax = c.mMax;
    });
    int x = 0, z = 0;
    StandardModeCounts(ModeCounts, c.side, c.main, c.length, BoxDimX, BoxDimZ, x, z);
    EXPECT_EQ(x, c.x) << c.side << " " << c.nMax;
    EXPECT_EQ(z, c.z) << c.side << " " << c.mMax;
  }
  BoxDimX = savedX;
  BoxDimZ = savedZ;
  EditModeCounts([&](TModeCounts& mc) {
    mc.NMax = savedN;
    mc.MMax = savedM;
  });
}

// Every cell record of the structure and of both standards, rooftops (two material sets) and
// the others (one).
template <typename Both, typename One> void ForEveryCell(Both both, One one) {
  for (TJxList* l : {&ListaJx, &ListaJxDL, &ListaJxDR})
    for (auto& c : *l)
      both(*c);
  for (TJzList* l : {&ListaJz, &ListaJzDL, &ListaJzDR})
    for (auto& c : *l)
      both(*c);
  for (TSpecialJxList* l : {&ListaSpecialJx, &ListaSpecialJxDL, &ListaSpecialJxDR})
    for (auto& c : *l)
      one(*c);
  for (TJyList* l : {&ListaJy, &ListaJyDL, &ListaJyDR})
    for (auto& c : *l)
      one(*c);
  for (TSpecialJzList* l : {&ListaSpecialJz, &ListaSpecialJzDL, &ListaSpecialJzDR})
    for (auto& c : *l)
      one(*c);
}

// Material expressions: each frequency's values reach the fills of the structure and of both
// standards, bit for bit as cells that hold those values give them, and the program's cells keep
// the values their shapes gave them.
TEST_F(SimulationDriverTest, MaterialExpressionsReachEveryFillAndLeaveTheCellsAlone) {
  ListaOggetti.clear();
  ListaPorte.clear();
  ListaPorteDL.clear();
  MeshLineSweep(1e-3, 2, 2); // 1 and 2 GHz
  EditSolverOptions([](TSolverOptions& o) { o.AsymptoticOn = false; });
  RunServices.Kernel = DefaultRunKernel();
  const std::string text = "1.7e-8*(1+f/1e9)";
  ForEveryCell([&](auto& c) { c.ResistivityExp1 = c.ResistivityExp2 = text; },
               [&](auto& c) { c.ResistivityExp = text; });
  MaterialExpressionsUsed = true;
  RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  ASSERT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();
  ASSERT_EQ(store.freqs, (std::vector<double>{1.0, 2.0}));
  std::vector<OwnedComplexMatrix> y, left, right;
  for (int k = 0; k < 2; ++k) {
    y.push_back(OwnedComplexMatrix::CopyOf(store.raw[k].Get(), 2, 2));
    left.push_back(OwnedComplexMatrix::CopyOf(store.standards[0][k].Get(), 2, 2));
    right.push_back(OwnedComplexMatrix::CopyOf(store.standards[1][k].Get(), 2, 2));
  }
  int cells = 0;
  ForEveryCell(
      [&](auto& c) {
        ++cells;
        EXPECT_EQ(c.resistivity1, 1.7e-8);
        EXPECT_EQ(c.resistivity2, 1.7e-8);
      },
      [&](auto& c) {
        ++cells;
        EXPECT_EQ(c.resistivity, 1.7e-8);
      });
  EXPECT_GT(cells, 20);

  // The same sweep over cells that hold the value of one frequency, compared at that frequency.
  const auto same = [](const OwnedComplexMatrix& a, PComplexMatrix b) {
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        if (std::memcmp(&a.Get()[i][j], &b[i][j], sizeof(Complesso)) != 0) return false;
    return true;
  };
  for (int k = 0; k < 2; ++k) {
    const double f = store.freqs[static_cast<std::size_t>(k)];
    ExprParser.SetVar("f", f * 1e9);
    const double rho = EvaluateExpression(text);
    ForEveryCell(
        [&](auto& c) {
          c.ResistivityExp1 = c.ResistivityExp2 = "";
          c.resistivity1 = c.resistivity2 = rho;
        },
        [&](auto& c) {
          c.ResistivityExp = "";
          c.resistivity = rho;
        });
    MaterialExpressionsUsed = false;
    store.freqs.clear();
    store.raw.clear();
    for (auto& list : store.standards)
      list.clear();
    RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
    SCOPED_TRACE(::testing::Message() << f << " GHz");
    ASSERT_EQ(store.freqs.size(), 2u);
    EXPECT_TRUE(same(y[k], store.raw[k].Get()));
    EXPECT_TRUE(same(left[k], store.standards[0][k].Get()));
    EXPECT_TRUE(same(right[k], store.standards[1][k].Get()));
    EXPECT_FALSE(same(y[1 - k], store.raw[1 - k].Get())) << "the other frequency's value differs";
  }
}

// A run computes every frequency from the stack it was started with: the program's stack edited
// while the sweep runs (a window may, between two frequencies) reaches neither the fills, the
// numbering, nor the standards.
TEST_F(SimulationDriverTest, StackEditedDuringTheRunDoesNotReachIt) {
  ListaOggetti.clear();
  ListaPorte.clear();
  ListaPorteDL.clear();
  MeshLineSweep(1e-3, 2, 2); // 1 and 2 GHz
  EditSolverOptions([](TSolverOptions& o) { o.AsymptoticOn = false; });
  const TLayerStack started = LayerStack;
  RunServices.Kernel = DefaultRunKernel();
  RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  ASSERT_EQ(store.freqs.size(), 2u);
  const OwnedComplexMatrix y = OwnedComplexMatrix::CopyOf(store.raw[1].Get(), 2, 2);
  const OwnedComplexMatrix left = OwnedComplexMatrix::CopyOf(store.standards[0][1].Get(), 2, 2);

  store.freqs.clear();
  store.raw.clear();
  for (auto& list : store.standards)
    list.clear();
  TRunKernel kernel = DefaultRunKernel();
  kernel.Fill = [fill = kernel.Fill](const TRunFill& f, RunObserver& observer) {
    const TRunFillResult r = fill(f, observer);
    // The substrate, the strips' layer (its sub-sections too) and the air above.
    EditLayerStack([](TLayerStack& s) {
      s.EpsLayer[2].Re = 2.2;
      s.HLayer[2] *= 2;
      s.NfyLayer[3] = 2;
      s.NfFactorLayer[3] = 0.25;
      s.MuLayer[4].Re = 3;
    });
    return r;
  };
  RunServices.Kernel = kernel;
  RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  EditLayerStack([&](TLayerStack& s) { s = started; });
  ASSERT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();
  ASSERT_EQ(store.freqs.size(), 2u);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(std::memcmp(&y.Get()[i][j], &store.raw[1].Get()[i][j], sizeof(Complesso)), 0) << i << j;
      EXPECT_EQ(std::memcmp(&left.Get()[i][j], &store.standards[0][1].Get()[i][j], sizeof(Complesso)), 0)
          << i << j;
    }
}

// A layer value given by an expression of f is evaluated per frequency inside the run; the
// program's stack keeps what it held while the run computes, and holds the last frequency's
// value once the run has ended.
TEST_F(SimulationDriverTest, EvaluatedLayerValuesReachTheStackWhenTheRunEnds) {
  EditLayerStack([](TLayerStack& s) {
    s.EpsLayer[2].Re = 9;
    s.EpsExpr[2] = "2+f/1e9";
  });
  std::vector<double> inFill, inStack;
  TRunKernel k = kernel.Make();
  k.Fill = [fill = k.Fill, &inFill, &inStack](const TRunFill& f, RunObserver& observer) {
    if (!f.frequency->fillingStandard) {
      inFill.push_back(f.frequency->epsLayer[2].Re);
      inStack.push_back(EpsLayer[2].Re);
    }
    return fill(f, observer);
  };
  RunServices.Kernel = k;
  RunEmSimulation(Input(), ProgramRunPresentation(), ProgramCancel());
  const double after = EpsLayer[2].Re;
  EditLayerStack([](TLayerStack& s) { s.EpsExpr[2].clear(); });
  EXPECT_EQ(inFill, (std::vector<double>{3, 3.5, 4}));
  EXPECT_EQ(inStack, (std::vector<double>{9, 9, 9}));
  EXPECT_EQ(after, 4);
}

} // namespace
} // namespace quelmar

namespace quelmar {

// The abort question holds the run: the time it waits (nested questions once) is not computation
// time, so the reported time and the pass estimates leave it out.
// The clock is compared with the wall clock over the same span, so that a machine busy enough
// to hold this thread back does not count against it.
TEST(RunClock, StandsStillWhileAQuestionHoldsTheRun) {
  using namespace std::chrono;
  const auto wallBefore = steady_clock::now();
  const std::int64_t before = RunClockMs();
  {
    const TRunClockPause question;
    const TRunClockPause nested;
    std::this_thread::sleep_for(milliseconds(200));
  }
  const std::int64_t ran = RunClockMs() - before;
  const std::int64_t wall = duration_cast<milliseconds>(steady_clock::now() - wallBefore).count();
  EXPECT_LE(ran, wall - 195); // the 200 ms held, less the clocks' whole milliseconds
  EXPECT_GE(ran, 0);
}

} // namespace quelmar
