// What a window shows while a run goes is paced: the first change after a quiet spell shows at
// once, the changes within the pace gather into one pull at its end (or when the run's progress
// window closes), and outside a run every change shows at once. A pace of an hour keeps the cases
// apart on any machine.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QThread>
#include <cfenv>
#include <cstddef>

#include "frame/ui/paced_pull.h"
#include "numerics/blas_threads.h"
#include "ui_fixture.h"

namespace quelmar {
namespace {

constexpr int AnHour = 3600 * 1000;

TEST_F(UiTest, PacedPullShowsTheFirstChangeAndGathersTheRestUntilThePaceEnds) {
  QObject owner;
  int pulls = 0;
  PacedPull pacer(
      &owner, [&pulls] { ++pulls; }, AnHour);
  struct Row {
    const char* what;
    bool running;
    int requests;
    int pullsAfter; // counted from the row's start
    bool pendingAfter;
  };
  const Row rows[] = {
      {"outside a run every request pulls", false, 3, 3, false},
      {"in a run the requests within the pace of the last pull wait as one for its end", true, 4, 0, true},
      {"a request outside the run pulls at once and takes the waiting one with it", false, 1, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetSimulationRunning(row.running);
    const int before = pulls;
    for (int i = 0; i < row.requests; ++i)
      pacer.Request();
    EXPECT_EQ(pulls - before, row.pullsAfter);
    EXPECT_EQ(pacer.Pending(), row.pendingAfter);
  }
  // The progress window's close shows what waits.
  SetSimulationRunning(true);
  pacer.Request();
  ASSERT_TRUE(pacer.Pending());
  const int before = pulls;
  FlushPacedPulls();
  EXPECT_EQ(pulls, before + 1);
  EXPECT_FALSE(pacer.Pending());
  QCoreApplication::processEvents(); // nothing waits for the timer any more
  EXPECT_EQ(pulls, before + 1);
}

TEST_F(UiTest, PacedPullKeepsTheRunsFloatingPointFlagsAndAnswersItsOwnRequests) {
  QObject owner;
  int pulls = 0;
  PacedPull* self = nullptr;
  PacedPull pacer(
      &owner,
      [&] {
        ++pulls;
        self->Request(); // a model announcing what the pull recomputed
        volatile double zero = 0.0;
        volatile double r = 1.0 / zero; // a trace's decibels of zero
        (void)r;
      },
      AnHour);
  self = &pacer;
  SetSimulationRunning(true);
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_OVERFLOW); // the run's own
  pacer.PullNow();
  EXPECT_EQ(pulls, 1);
  EXPECT_FALSE(pacer.Pending()); // the request from inside was the pull's own
  EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));
  EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
  std::feclearexcept(FE_ALL_EXCEPT);
}

// A pull that grows with the run (a chart of every frequency so far) is repeated less often, so
// that the windows keep the run's thread as free at the end of a long sweep as at its start.
TEST_F(UiTest, PacedPullWaitsLongerAfterASlowPull) {
  QObject owner;
  constexpr int SlowMs = 30;
  constexpr int SetPaceMs = 50;
  PacedPull pacer(
      &owner, [] { QThread::msleep(SlowMs); }, SetPaceMs);
  EXPECT_EQ(pacer.CurrentPaceMs(), SetPaceMs);
  SetSimulationRunning(true);
  pacer.PullNow();
  EXPECT_GE(pacer.CurrentPaceMs(), PacedPull::SlowPullFactor * SlowMs);
  SetSimulationRunning(false);
}

// The user's act: a key pressed anywhere in the program.
void PressAKey() {
  QObject target;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &press);
}

// A pull that goes over the run's frequencies so far waits, past every pace, until they have grown
// by a GrowthPart-th of those it last showed; the user's act and the progress window's close take
// it at once.
TEST_F(UiTest, PacedPullThatGrowsWithTheRunWaitsForItsGrowthButNotForTheUser) {
  QObject owner;
  int pulls = 0;
  std::size_t frequencies = 64;
  PacedPull pacer(&owner, [&pulls] { ++pulls; });
  pacer.GrowsWith([&frequencies] { return frequencies; });
  const PacedPull::EveryPaceOver paceOver;
  SetSimulationRunning(true);
  pacer.PullNow(); // shows 64
  struct Row {
    const char* what;
    std::size_t frequencies;
    bool userActs;
    bool pulls;
  };
  const Row rows[] = {
      {"three more: less than a sixteenth", 67, false, false},
      {"four more: a sixteenth", 68, false, true},
      {"one more after the user's act", 69, true, true},
      {"one more again", 70, false, false},
      {"the next run empties the list: shown at once", 0, false, true},
      {"and its first frequency", 1, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    frequencies = row.frequencies;
    if (row.userActs) PressAKey();
    const int before = pulls;
    pacer.Request();
    EXPECT_EQ(pulls - before, row.pulls ? 1 : 0);
    EXPECT_EQ(pacer.Pending(), !row.pulls);
  }
  FlushPacedPulls(); // the run's progress window closes
  EXPECT_FALSE(pacer.Pending());
  SetSimulationRunning(false);
}

// A pull held for the run's growth is not lost when no delivery asks again (the run's last
// frequency, or a run with no progress window to flush it): the pace's end takes it once the run
// is over.
TEST_F(UiTest, PacedPullHeldForGrowthPullsWhenTheRunEnds) {
  QObject owner;
  int pulls = 0;
  std::size_t frequencies = 64;
  constexpr int SetPaceMs = 20;
  PacedPull pacer(
      &owner, [&pulls] { ++pulls; }, SetPaceMs);
  pacer.GrowsWith([&frequencies] { return frequencies; });
  const PacedPull::EveryPaceOver paceOver;
  SetSimulationRunning(true);
  pacer.PullNow();
  frequencies = 65;
  pacer.Request();
  ASSERT_EQ(pulls, 1);
  ASSERT_TRUE(pacer.Pending());
  SetSimulationRunning(false);
  for (int i = 0; i < 100 && pacer.Pending(); ++i) {
    QThread::msleep(SetPaceMs);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(pulls, 2);
  EXPECT_FALSE(pacer.Pending());
}

// On a loaded machine the run gets little of the processor: once the pace is over on the wall
// clock, a run's request still waits until the program has had a pace of processor time (here it
// slept through it), unless the user acted meanwhile.
TEST_F(UiTest, PacedPullWaitsForThePaceInTheProgramsProcessorTimeToo) {
  // As the program does at its start: OpenBLAS's threads, started as it loads, spin idle for a
  // while and would count as the program's processor time.
  ParkBlasThreads();
  QObject owner;
  int pulls = 0;
  constexpr int SetPaceMs = 40;
  PacedPull pacer(
      &owner, [&pulls] { ++pulls; }, SetPaceMs);
  SetSimulationRunning(true);
  pacer.PullNow();
  QThread::msleep(SetPaceMs + 20);
  pacer.Request();
  EXPECT_EQ(pulls, 1);
  EXPECT_TRUE(pacer.Pending());
  PressAKey();
  QThread::msleep(SetPaceMs + 20); // past the end of the wait
  QCoreApplication::processEvents();
  EXPECT_EQ(pulls, 2);
  SetSimulationRunning(false);
}

} // namespace
} // namespace quelmar
