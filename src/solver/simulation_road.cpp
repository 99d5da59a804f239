// The sweep's road: which way each pass goes. At set-up the run chooses its plan (the free cores,
// the memory, N) and makes it a schedule of stretches (SweepScheduleOf); Sweep walks the stretches
// in order and hands each pass to one of two executors: one at a time on the run's thread
// (simulation_pass.cpp) or side by side on workers (simulation_parallel.cpp). The only change to
// the schedule on the way is a measured round's decision, a pure function of the schedule and the
// two times (AfterMeasuredRound). The executors never call back here.
#include <algorithm>
#include <cfenv>
#include <optional>

#include "numerics/blas_threads.h"
#include "platform/events.h"
#include "platform/machine_memory.h"
#include "platform/message_log.h"
#include "solver/simulation_run.h"
#include "solver/sweep_plan.h"
#include "solver_settings/run_clock.h"

namespace quelmar {

namespace {

constexpr int ArithmeticFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The last look at the free cores, with the thread ceiling it was taken under.
struct {
  int cores = 1;
  std::int64_t at = -1; // [ms] of RunClockMs; -1: never
  int ceiling = 0;
} sweepLook;

double MatrixBytes(int n) {
  return 16.0 * static_cast<double>(n) * static_cast<double>(n);
}

} // namespace

int TSimulationRun::FreeCoresNow() {
  // Each look samples the kernel's run queue for a few milliseconds (6-17 ms beside eight busy
  // loops, where its sleeps wait for a core), as long as a short pass takes: between passes the
  // last look serves for a second. The runs of an adaptive sweep follow each other with a few
  // passes each, so there the last run's look serves the next run as well.
  const std::int64_t now = RunClockMs();
  const int ceiling = ThreadCeiling();
  if (freeCoresAt_ < 0 && input_.ZentrixRunning && sweepLook.at >= 0 && now - sweepLook.at < 1000 &&
      sweepLook.ceiling == ceiling) {
    freeCores_ = sweepLook.cores;
    freeCoresAt_ = sweepLook.at;
  }
  if (freeCoresAt_ < 0 || now - freeCoresAt_ >= 1000) {
    SettleDisplay(); // the display server's drawing of our own windows is not other work
    freeCores_ = FreeCores();
    freeCoresAt_ = now;
  }
  sweepLook = {freeCores_, freeCoresAt_, ceiling};
  return freeCores_;
}

bool TSimulationRun::NoPassLeavesThisThread() const {
  // A results-from-file run, material expressions of the cells (a standard's are evaluated after
  // the main structure's solve, and a failure there ends the sweep with that frequency's result
  // kept), an automation host that is asked between modes whether its user terminated.
  return fromFile_ || embedded_ || mesh_.MaterialExpressionsUsed;
}

int TSimulationRun::WorkersFittingTheMachine() const {
  // Every worker past the first needs its own matrices (the first uses the run's own: Z, and the
  // standards' Z, three times over with their tails and solves held at most).
  double perWorker = MatrixBytes(main_.n);
  double run = MatrixBytes(main_.n) * 3;
  for (const TRunStandard& sd : std_)
    if (sd.present) perWorker += MatrixBytes(sd.s.n), run += MatrixBytes(sd.s.n) * 3;
  return WorkersFittingMemory(perWorker, run, MachineMemoryBytes());
}

void TSimulationRun::ScheduleTheSweep() {
  schedule_ = TSweepSchedule{};
  // The passes the workers may take: all but a tail pass.
  const bool tailPass = useTail_ && !tailAvailable_;
  const int passes = T_ - k_ + 1 - (tailPass ? 1 : 0);
  if (NoPassLeavesThisThread() || passes < 1) return;
  const int fit = WorkersFittingTheMachine();
  TSweepPlan plan;
  const TSweepSwitches& switches = input_.sweep;
  if (switches.plan) {
    plan = *switches.plan;
  } else if (switches.workerLimit > 0) {
    plan = {std::min({switches.workerLimit, ThreadCeiling(), passes, fit}), 1};
  } else {
    plan = ChooseSweepPlan(FreeCoresNow(), passes, fit, main_.n);
    // The look the plan took, kept for a second.
    LogAdd(SweepPlanText(plan, FreeCoresNow(), MachineCores(), ThreadCeiling(), main_.n));
  }
  schedule_ = SweepScheduleOf(plan, tailPass);
}

bool TSimulationRun::Sweep() {
  std::size_t at = 0;                // the stretch being walked
  std::optional<double> passSeconds; // the timed pass a first round is weighed against
  // Kept from a measured round to the stretch side by side after it: their matrices stay.
  TSweepWorkers workers;
  bool swept = true;
  while (k_ <= T_ && !cancel_.Requested()) {
    at = std::min(at, schedule_.stretches.size() - 1);
    // A copy: a measured round rewrites the schedule.
    const TSweepStretch stretch = schedule_.stretches[at];
    if (stretch.workers >= 2) {
      const bool round = stretch.end == TStretchEnd::FirstRound;
      const int lastPass = round ? std::min(T_, k_ + stretch.workers - 1) : T_ - stretch.lastOneAtATime;
      const std::int64_t start = RunClockMs();
      const PassEnd end = SweepInParallel(stretch, static_cast<int>(at), lastPass, workers);
      if (end == PassEnd::BrokeOff) swept = false;
      if (end != PassEnd::Continue) break;
      if (round && k_ <= T_) {
        // The measured round is in: the rest goes on side by side or one at a time, the faster way.
        const double roundSeconds = static_cast<double>(RunClockMs() - start) / 1000.0;
        const double oneSeconds = passSeconds.value_or(0.0);
        const int left = T_ - k_ + 1;
        schedule_ = AfterMeasuredRound(schedule_, at, left, roundSeconds, oneSeconds);
        const bool rest = at + 1 < schedule_.stretches.size() && schedule_.stretches[at + 1].workers >= 2;
        const int alone = rest ? schedule_.stretches[at + 1].lastOneAtATime : left;
        LogAdd(MeasuredRoundText(stretch.workers, roundSeconds, oneSeconds, left, alone));
      }
      ++at;
      continue;
    }
    // One at a time on every core: the workers' matrices are no longer needed.
    workers.clear();
    // Frequencies already done: a frequency already in the store is not computed again, but it
    // uses up its pass.
    int idx = 0;
    if (store_.FrequencyIndexExists(freqGHz_, idx)) {
      lastStored_ = freqGHz_;
      Advance();
      continue;
    }
    const std::int64_t passStart = RunClockMs();
    const double passFrequency = freqGHz_;
    std::feclearexcept(ArithmeticFaults);
    result_.road.passes.push_back({passFrequency, static_cast<int>(at), -1});
    const PassEnd end = Guarded([&] { return Pass(passFrequency, idx, passStart); });
    const double seconds = static_cast<double>(RunClockMs() - passStart) / 1000.0;
    NoteAbort(passFrequency);
    if (end == PassEnd::BrokeOff) swept = false;
    if (end != PassEnd::Continue) break;
    if (stretch.end == TStretchEnd::OnePassTimed) {
      passSeconds = seconds;
      ++at;
    } else if (stretch.end == TStretchEnd::TailComplete && tailAvailable_) {
      ++at;
    }
  }
  result_.road.schedule = schedule_;
  return swept;
}

} // namespace quelmar
