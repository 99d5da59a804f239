// Frequencies computed side by side against the same sweep one frequency at a time: the store
// must receive the same frequencies, raw Y, standards' matrices and current vectors, in the same
// order and to the last bit (each frequency's arithmetic is the same, on one BLAS thread either
// way at these sizes), whether the tail is computed first or not and whatever the stack's losses; an abort
// leaves exactly the frequencies before the one it cut. Two sides' standards that the mesher made
// alike are filled once, with the same results and stored tails as when each is filled. A run
// counts the conductor levels of its shapes without an editor to draw them, and the cancel it is
// handed stops the fill in progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "layout/layout_services.h"
#include "layout/mesh_structure.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/message_log.h"
#include "solver/network_parameters.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "env_guard.h"
#include "fake_run_store.h"
#include "layer_stack_edit.h"
#include "meshed_structures.h"
#include "sweep_road_text.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

constexpr double mm = 1e-3;

// Counts the stored frequencies for a worker that waits for them.
class CountingStore : public CopyingRunStore {
public:
  void InsertResultMatrix(double f, int index, PComplexMatrix Y, int n) override {
    CopyingRunStore::InsertResultMatrix(f, index, Y, n);
    ++stored;
  }
  std::atomic<int> stored{0};
};

struct SweepResult {
  CountingStore store;
  std::vector<std::tuple<double, int, int, std::vector<Complesso>>> currents; // f, index, port, J
  std::vector<std::string> dialogs;
  TSweepRoad road;
};

double RelativeDifference(PComplexMatrix a, PComplexMatrix b, int n) {
  double diff = 0, size = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      diff = std::max(diff, std::hypot(a[i][j].Re - b[i][j].Re, a[i][j].Im - b[i][j].Im));
      size = std::max(size, std::hypot(b[i][j].Re, b[i][j].Im));
    }
  return diff / size;
}

class ParallelSweepTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitSolverDefaults();
    ProjectFileName = (temp_.Dir() / "sweep.kvx").string();
    DataFileName = (temp_.Dir() / "sweep.dat").string();
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.UserFrequencyList.clear(); });
    StartPlainMeshedRun();
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();
    SetDialogService(&dialogs_);
    SetUnattended(true);
  }
  void TearDown() override {
    SetDialogService(nullptr);
    RunServices = TRunServices{};
    NetworkServices = {};
    ClearMeshedStructures();
    ReleaseTailMatrices();
    SideHasPorts = {};
    EditLayerStack([&](TLayerStack& ls) { ls.SigmaLayer = {}; });
    Mode25D = false;
    AbortRequested = false;
  }

  // One sweep with `workers` (1: one frequency after another), or `plan`; the tail is computed
  // afresh.
  void Sweep(int workers, SweepResult& out, const TRunKernel& kernel = DefaultRunKernel(),
             std::optional<TSweepPlan> plan = {}) {
    ReleaseTailMatrices();
    RunServices = TRunServices{};
    RunServices.Store = &out.store;
    RunServices.Kernel = kernel;
    NetworkServices = {};
    NetworkServices.InsertCurrentVector = [&out](double f, int index, PComplexArray J, int port, int n) {
      out.currents.emplace_back(f, index, port, std::vector<Complesso>(J, J + n));
    };
    TRunInput input = ProgramRunInput();
    input.sweep = {workers, plan};
    input.sweep.fillEqualStandardsOnce = fillEqualStandardsOnce_;
    out.road = RunEmSimulation(input, ProgramRunPresentation(), ProgramCancel()).road;
    out.dialogs = dialogs_.Texts();
    dialogs_.Clear();
  }
  void ExpectSameResults(const SweepResult& one, const SweepResult& many) {
    ASSERT_EQ(many.store.freqs, one.store.freqs);
    EXPECT_EQ(many.dialogs, one.dialogs);
    for (std::size_t i = 0; i < one.store.freqs.size(); ++i)
      EXPECT_LE(RelativeDifference(many.store.raw[i].Get(), one.store.raw[i].Get(), 2), 0.0)
          << one.store.freqs[i] << " GHz";
    for (std::size_t s = 0; s < 4; ++s) {
      ASSERT_EQ(many.store.standards[s].size(), one.store.standards[s].size()) << "side " << s;
      for (std::size_t i = 0; i < one.store.standards[s].size(); ++i)
        EXPECT_LE(RelativeDifference(many.store.standards[s][i].Get(), one.store.standards[s][i].Get(), 2),
                  0.0)
            << "side " << s << " at " << one.store.freqs[i] << " GHz";
    }
    ASSERT_EQ(many.currents.size(), one.currents.size());
    for (std::size_t i = 0; i < one.currents.size(); ++i) {
      const auto& [f1, k1, p1, J1] = one.currents[i];
      const auto& [f2, k2, p2, J2] = many.currents[i];
      EXPECT_EQ(std::tie(f2, k2, p2), std::tie(f1, k1, p1)) << i;
      ASSERT_EQ(J2.size(), J1.size());
      double diff = 0;
      for (std::size_t j = 0; j < J1.size(); ++j)
        diff = std::max(diff, std::hypot(J2[j].Re - J1[j].Re, J2[j].Im - J1[j].Im));
      EXPECT_EQ(diff, 0.0) << i;
    }
  }

  // The through line on its microstrip, both standards de-embedded, 7 frequencies, the tail
  // computed at the first.
  void LineWithStandards() {
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 7, fp.FMinGHz = 1, fp.FMaxGHz = 7; });
    EditModeCounts([&](TModeCounts& mc) {
      mc.NMax = 32, mc.MMax = 16;
      mc.NMaxApp = mc.MMaxApp = 8;
    });
    EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = true; });
    SetMicrostripStack(0.635 * mm, 3 * mm);
    EditLayerStack([&](TLayerStack& ls) {
      for (std::size_t l = 1; l <= 5; ++l)
        ls.EpsLayer[l] = {l == 2 ? 10.2 : 1.0, 0}, ls.MuLayer[l] = {1, 0};
      ls.NfFactorLayer.fill(1);
    });
    NumConductorLevels = 1;
    Mode25D = false;
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
    MeshLineWithStandards(1 * mm);
  }

  // Workers are bounded by the user's thread counts: set aside, so that a sweep on several
  // workers has them wherever the suite runs.
  test::UserThreadCountsCleared threadCounts_;
  TempFolder temp_;
  HeadlessDialogs dialogs_;
  bool fillEqualStandardsOnce_ = true; // the runs' switch of the standards' fills
};

// Scenarios: a via to ground with the tail computed at the first frequency, the line on a
// conductive substrate without a tail (every frequency's own complex permittivity), and the
// through line with both standards de-embedded.
TEST_F(ParallelSweepTest, ResultsEqualTheSweepOneFrequencyAtATime) {
  struct Case {
    const char* name;
    bool via, tail, lossy, standards;
  };
  for (const Case c :
       {Case{"via, tail", true, true, false, false}, Case{"lossy, no tail", false, false, true, false},
        Case{"standards, tail", false, true, false, true}}) {
    SCOPED_TRACE(c.name);
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 7, fp.FMinGHz = 1, fp.FMaxGHz = 7; });
    EditModeCounts([&](TModeCounts& mc) {
      mc.NMax = 32, mc.MMax = 16;
      mc.NMaxApp = mc.MMaxApp = 8;
    });
    EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = c.tail; });
    EditLayerStack([&](TLayerStack& ls) { ls.SigmaLayer = {}; });
    if (c.standards) {
      LineWithStandards();
    } else {
      EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = false; });
      SideHasPorts = {};
      MeshViaToGround(0.4 * mm, c.via);
      if (c.lossy) EditLayerStack([](TLayerStack& ls) { ls.SigmaLayer[2] = 0.027; });
    }
    SweepResult one, many;
    Sweep(1, one);
    Sweep(4, many);
    ASSERT_EQ(one.store.freqs.size(), 7u);
    ASSERT_EQ(one.store.standards[0].size(), c.standards ? 7u : 0u);
    ASSERT_FALSE(one.currents.empty());
    ExpectSameResults(one, many);
  }
}

// Each plan's road, checked against where every frequency was computed: the stretch of the
// schedule that took it (one digit per frequency, 1 to 7 GHz) and the thread (the run's own in a
// stretch one at a time, one of the stretch's workers side by side). The pass that computes the
// tail (1 GHz) goes one at a time before any worker starts; the last passes a plan leaves go one
// at a time; measured, 2 GHz is timed, a round of three follows and the times decide the rest
// (either way, as the walked schedule says). Every way, the store gets what the sweep one
// frequency at a time gives it.
TEST_F(ParallelSweepTest, EveryFrequencyIsComputedWhereTheScheduleSays) {
  struct Case {
    const char* name;
    bool tail;
    TSweepPlan plan;
    const char* roads; // the walked schedule, or either of two after a measured round
    const char* stretches;
  };
  const Case cases[] = {
      {"one at a time", true, {1, 8, 0, false}, "1", "0000000"},
      {"last two one at a time", true, {3, 1, 2, false}, "1t 3x1-2 1", "0111122"},
      {"side by side to the end", true, {3, 2, 0, false}, "1t 3x2", "0111111"},
      {"measured", true, {3, 1, 0, true}, "1t 1m 3x1r 1|1t 1m 3x1r 3x1 1", "0122233"},
      {"no tail, last two one at a time", false, {3, 1, 2, false}, "3x1-2 1", "0000011"},
  };
  std::optional<SweepResult> one[2]; // one frequency at a time, without and with the tail
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineWithStandards();
    EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = c.tail; });
    if (!one[c.tail]) Sweep(1, one[c.tail].emplace());
    ASSERT_EQ(one[c.tail]->store.freqs.size(), 7u);
    SweepResult many;
    Sweep(0, many, DefaultRunKernel(), c.plan);
    ExpectSameResults(*one[c.tail], many);

    const TSweepSchedule& walked = many.road.schedule;
    const std::string road = RoadText(walked), roads = c.roads;
    EXPECT_TRUE(roads == road || roads.find(road + '|') == 0 || roads.ends_with('|' + road)) << road;
    ASSERT_EQ(many.road.passes.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
      const TSweptPass& pass = many.road.passes[i];
      SCOPED_TRACE(pass.fGHz);
      EXPECT_EQ(pass.fGHz, 1.0 + static_cast<double>(i));
      ASSERT_EQ(pass.stretch, c.stretches[i] - '0');
      const TSweepStretch& stretch = walked.stretches[static_cast<std::size_t>(pass.stretch)];
      if (stretch.workers >= 2) {
        EXPECT_GE(pass.worker, 0);
        EXPECT_LT(pass.worker, stretch.workers);
      } else {
        EXPECT_EQ(pass.worker, -1);
      }
    }
  }
}

// On the desktop the run has just shown its progress window when it looks at how busy the
// machine is, and the display server drawing it would count as other work: the run lets the
// display settle first, before the look its sweep plan is chosen by.
TEST_F(ParallelSweepTest, TheDisplaySettlesBeforeTheRunLooksAtTheMachine) {
  LineWithStandards();
  std::vector<int> settledAtLine; // the log's length at each settling
  SetSettleDisplayHook([&settledAtLine] { settledAtLine.push_back(FmEvents.Memo1.Lines.Count()); });
  SweepResult automatic;
  Sweep(0, automatic);
  SetSettleDisplayHook({});
  const auto& lines = FmEvents.Memo1.Lines.All();
  const auto plan = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.starts_with("Sweep on "); });
  ASSERT_NE(plan, lines.end());
  ASSERT_FALSE(settledAtLine.empty());
  EXPECT_LE(settledAtLine.front(), plan - lines.begin());
}

// The user presses Abort while the 4 GHz fill runs, once 1 to 3 GHz are stored: the workers
// stop, and the store keeps 1 to 3 GHz with their standards, whatever the workers had finished
// beyond.
TEST_F(ParallelSweepTest, AbortKeepsTheFrequenciesBeforeTheCutOne) {
  LineWithStandards();
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 8, fp.FMinGHz = 1, fp.FMaxGHz = 8; });
  SweepResult many;
  TRunKernel kernel = DefaultRunKernel();
  const auto fill = kernel.Fill;
  kernel.Fill = [fill, &many](const TRunFill& f, RunObserver& observer) {
    if (std::abs(f.frequency->freqGHz - 4) < 1e-9 && !f.frequency->fillingStandard) {
      for (int wait = 0; wait < 2000 && many.store.stored < 3; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      AbortRequested = true;
    }
    return fill(f, observer);
  };
  Sweep(4, many, kernel);
  EXPECT_EQ(many.store.freqs, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(many.store.standards[0].size(), 3u);
  EXPECT_EQ(many.store.standards[1].size(), 3u);
  for (const auto& c : many.currents)
    EXPECT_LT(std::get<0>(c), 4);
}

// While the workers compute, the program's hooks stay as they were installed (the main thread
// delivers results and pumps the windows meanwhile); the workers' solves call hooks of their own,
// which collect beeps and current vectors for the delivery.
TEST_F(ParallelSweepTest, WorkersSolveWithHooksOfTheirOwn) {
  LineWithStandards();
  SweepResult many;
  std::atomic<int> programHooksChanged{0}, workerFills{0};
  const std::thread::id mainThread = std::this_thread::get_id();
  TRunKernel kernel = DefaultRunKernel();
  const auto fill = kernel.Fill;
  kernel.Fill = [&, fill](const TRunFill& f, RunObserver& observer) {
    if (NetworkServices.Beep) ++programHooksChanged; // Sweep installs no beep
    if (std::this_thread::get_id() != mainThread && SolveServices().Beep) ++workerFills;
    return fill(f, observer);
  };
  Sweep(4, many, kernel);
  ASSERT_EQ(many.store.freqs.size(), 7u);
  if (workerFills == 0) GTEST_SKIP() << "one CPU here: the sweep ran without workers";
  EXPECT_EQ(programHooksChanged, 0);
  EXPECT_FALSE(many.currents.empty());
}

// No layout services installed (a host without the editor): nothing redraws the layout, and a
// project opened that way starts with one conductor level. The run counts the levels of its
// shapes, so the via to ground on level 2 computes as when the count was set by hand.
TEST_F(ParallelSweepTest, RunWithoutAnEditorComputesBothLevelsOfItsShapes) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 2, fp.FMinGHz = 1, fp.FMaxGHz = 2; });
  EditModeCounts([&](TModeCounts& mc) { mc.NMax = 32, mc.MMax = 16; });
  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = so.DeembedOn = false; });
  SideHasPorts = {};
  MeshViaToGround(0.4 * mm, true); // counts two levels by hand
  SweepResult byHand;
  Sweep(1, byHand);

  InstallProgramLayoutServices(nullptr);
  NumConductorLevels = 1; // as an open leaves it
  MeshLayout();
  EXPECT_EQ(ProgramRunInput().NumConductorLevels, 2);
  SweepResult headless;
  Sweep(1, headless);
  ASSERT_EQ(headless.store.freqs.size(), 2u);
  ExpectSameResults(byHand, headless);
}

// The cancel handed to the run, not the program's abort flag, stops the fill it is in: the first
// fill ends with its modes incomplete, no other fill starts, and the program's flag stays clear.
TEST_F(ParallelSweepTest, CancelHandedToTheRunStopsTheFillInProgress) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 3, fp.FMinGHz = 1, fp.FMaxGHz = 3; });
  EditModeCounts([&](TModeCounts& mc) { mc.NMax = 32, mc.MMax = 16; });
  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = so.DeembedOn = false; });
  SideHasPorts = {};
  MeshViaToGround(0.4 * mm, true);
  std::atomic<bool> stop{false};
  const TCancel cancel(stop);
  bool filling = false;
  int pumps = 0;
  std::vector<bool> complete; // per fill: every mode summed
  SetProcessMessagesHook([&] {
    if (filling && ++pumps == 3) stop = true; // pressed during the third mode of the first fill
  });
  CountingStore store;
  RunServices = TRunServices{};
  RunServices.Store = &store;
  RunServices.Kernel.Fill = [&, fill = DefaultRunKernel().Fill](const TRunFill& f, RunObserver& observer) {
    filling = true;
    const TRunFillResult r = fill(f, observer);
    filling = false;
    complete.push_back(r.modesComplete);
    return r;
  };
  TRunInput input = ProgramRunInput();
  input.sweep.workerLimit = 1;
  const TRunResult result = RunEmSimulation(input, ProgramRunPresentation(), cancel);
  SetProcessMessagesHook({});
  EXPECT_EQ(complete, std::vector<bool>{false});
  EXPECT_TRUE(result.Aborted);
  EXPECT_FALSE(AbortRequested.load());
}

// The right standard as the mesher makes it for the through line (the left one's cells, its ports
// at the other ends), alone on its side, or with a metal of twice the resistivity: filled once
// where the two are alike, each on its own otherwise, and in every case the same raw Y, standard
// matrices, currents and tail matrices to the last bit as when every standard is filled, one
// frequency at a time and side by side.
TEST_F(ParallelSweepTest, AStandardAlikeTheOtherSidesIsFilledOnce) {
  struct Case {
    const char* name;
    bool rightSide, otherMetal;
    int fillsPerPass; // standards' fills
  };
  for (const Case c : {Case{"both sides alike", true, false, 1}, Case{"left side only", false, false, 1},
                       Case{"the right standard's metal differs", true, true, 2}}) {
    SCOPED_TRACE(c.name);
    LineWithStandards();
    SideHasPorts[1] = c.rightSide;
    if (c.otherMetal) {
      for (auto& cell : ListaJxDR)
        cell->resistivity1 *= 2, cell->resistivity2 *= 2;
      for (auto& cell : ListaJzDR)
        cell->resistivity1 *= 2, cell->resistivity2 *= 2;
      for (auto& cell : ListaSpecialJxDR)
        cell->resistivity *= 2;
      for (auto& cell : ListaSpecialJzDR)
        cell->resistivity *= 2;
    }
    for (const int workers : {1, 4}) {
      SCOPED_TRACE(workers);
      SweepResult result[2];
      std::atomic<int> fills[2] = {0, 0};
      std::vector<std::vector<Complesso>> tails[2]; // every side's M1 and M2, upper triangles
      for (const bool once : {false, true}) {
        fillEqualStandardsOnce_ = once;
        TRunKernel kernel = DefaultRunKernel();
        const auto fill = kernel.Fill;
        std::atomic<int>& count = fills[once];
        kernel.Fill = [fill, &count](const TRunFill& f, RunObserver& observer) {
          if (f.frequency->fillingStandard) ++count;
          return fill(f, observer);
        };
        Sweep(workers, result[once], kernel);
        for (int m = AsymLeftM1; m <= AsymBottomM2; ++m) {
          const AsymptoticMatrix& a = AsymMatrices[static_cast<std::size_t>(m)];
          std::vector<Complesso>& t = tails[once].emplace_back();
          for (int i = 0; i < a.Order(); ++i)
            for (int j = i; j < a.Order(); ++j)
              t.push_back(a.At(i, j));
        }
      }
      ASSERT_EQ(result[0].store.freqs.size(), 7u);
      EXPECT_EQ(result[1].store.standards[1].size(), c.rightSide ? 7u : 0u);
      ExpectSameResults(result[0], result[1]);
      EXPECT_EQ(fills[0].load(), 7 * (c.rightSide ? 2 : 1));
      EXPECT_EQ(fills[1].load(), 7 * c.fillsPerPass);
      for (std::size_t m = 0; m < tails[0].size(); ++m) {
        ASSERT_EQ(tails[1][m].size(), tails[0][m].size()) << m;
        if (c.rightSide && m % 4 == 1) {
          EXPECT_FALSE(tails[0][m].empty()) << m;
        } // the right side's
        for (std::size_t i = 0; i < tails[0][m].size(); ++i)
          ASSERT_EQ(std::tie(tails[1][m][i].Re, tails[1][m][i].Im),
                    std::tie(tails[0][m][i].Re, tails[0][m][i].Im))
              << "tail " << m << " entry " << i;
      }
    }
  }
}

} // namespace
} // namespace quelmar
