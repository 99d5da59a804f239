/*
 * Turns a modelled time per frequency into a choice of workers and threads, and that choice into
 * an ordered list of stretches. ChooseSweepPlan makes the plan, with WorkersFittingMemory's result
 * usable as its memory bound, and SweepScheduleOf lays the plan out. For a measured plan,
 * AfterMeasuredRound later splices in a further stretch according to the two times taken. The
 * functions keep no state between calls; the two text functions only word the decisions for the
 * log.
 */
#include "solver/sweep_plan.h"

#include <algorithm>
#include <cmath>

namespace quelmar {

namespace {
// The leading 16.0 makes the product a double, so a large N cannot overflow int. The threshold is
// reached at N = 1024.
bool PlanIsMeasured(int unknowns) {
  return 16.0 * unknowns * unknowns >= kMeasuredPlanBytes;
}
} // namespace

TSweepPlan ChooseSweepPlan(int cores, int frequencies, int fitByMemory, int unknowns) {
  cores = std::max(1, cores);
  const int most = std::max(1, std::min({cores, frequencies, fitByMemory}));
  // Up to N = 400 the share is 1, so extra threads gain nothing in the model; the test also avoids
  // dividing by zero.
  const double serial = unknowns > 0 ? std::min(1.0, kSerialUnknowns / unknowns) : 1.0;
  const double zBytes = 16.0 * unknowns * unknowns;
  const double contention = kWorkerContention * std::min(1.0, zBytes / kContentionBytes);
  const int count = std::max(1, frequencies);
  const double oneAtATime = serial + (1 - serial) / cores;
  TSweepPlan best;
  double bestTime = -1;
  for (int w = 1; w <= most; ++w) {
    const int p = std::max(1, cores / w);
    // Times are in units of one frequency on one thread. With 8 cores and N = 2000, serial is 0.2:
    // one at a time costs 0.3 per frequency, while 8 workers with one thread each cost about 1.715
    // per round. For 10 frequencies that is 3.0 against 1.715 + 2 * 0.3 = 2.315, the last two
    // going one at a time.
    const double round = (serial + (1 - serial) / p) * (w > 1 ? 1 + contention : 1.0);
    // A last round of fewer frequencies than workers, or those frequencies one at a time.
    const int full = count / w, rest = count % w;
    const int tail = rest > 0 && rest * oneAtATime < round ? rest : 0;
    const double time = full * round + (tail > 0 ? tail * oneAtATime : rest > 0 ? round : 0.0);
    // A worker more must save a measurable share, not round-off of the model.
    if (bestTime < 0 || time < bestTime * (1 - 1e-9)) {
      bestTime = time;
      best = {w, p, tail, false};
    }
  }
  // A measured plan's lastOneAtATime is not used by the schedule; AfterMeasuredRound works it out
  // again from real times.
  best.measured = best.workers >= 2 && PlanIsMeasured(unknowns);
  return best;
}

TSweepSchedule SweepScheduleOf(const TSweepPlan& plan, bool tailPassFirst) {
  TSweepSchedule schedule;
  // The default schedule is already one stretch one at a time, so tailPassFirst needs no extra
  // stretch here.
  if (plan.workers < 2) return schedule;
  const TSweepStretch alone;
  const TSweepStretch tail{1, 1, 0, TStretchEnd::TailComplete};
  if (plan.measured) {
    const TSweepStretch timed{1, 1, 0, TStretchEnd::OnePassTimed};
    const TSweepStretch round{plan.workers, plan.fillThreads, 0, TStretchEnd::FirstRound};
    schedule.stretches = {timed, round, alone};
  } else {
    schedule.stretches = {{plan.workers, plan.fillThreads, plan.lastOneAtATime, TStretchEnd::SweepEnd}};
    if (plan.lastOneAtATime > 0) schedule.stretches.push_back(alone);
  }
  // Inserting in front moves the later stretches up by one, so a FirstRound stretch is then at
  // index 2, not 1.
  if (tailPassFirst) schedule.stretches.insert(schedule.stretches.begin(), tail);
  return schedule;
}

TSweepSchedule AfterMeasuredRound(const TSweepSchedule& schedule, std::size_t round, int left,
                                  double roundSeconds, double passSeconds) {
  TSweepSchedule after = schedule;
  if (round >= after.stretches.size()) return after;
  const TSweepStretch& measured = after.stretches[round];
  const int alone = OneAtATimeAfterRound(left, measured.workers, roundSeconds, passSeconds);
  if (alone >= left) return after;
  // Copies what it needs from measured before the insert below, which may reallocate the vector
  // and leave that reference dangling.
  const TSweepStretch rest{measured.workers, measured.fillThreads, alone, TStretchEnd::SweepEnd};
  after.stretches.insert(after.stretches.begin() + static_cast<std::ptrdiff_t>(round) + 1, rest);
  return after;
}

int OneAtATimeAfterRound(int frequencies, int workers, double roundSeconds, double passSeconds) {
  if (frequencies <= 0) return 0;
  // Compares one round with the same number of passes one at a time; a tie goes to one at a time.
  // With 4 workers, a 3 s round and 1 s passes, 10 left gives 2 alone (2 s < 3 s), but 11 left
  // gives 0, as 3 s is no gain.
  if (workers < 2 || workers * passSeconds <= roundSeconds) return frequencies;
  const int rest = frequencies % workers;
  return rest * passSeconds < roundSeconds ? rest : 0;
}

int WorkersFittingMemory(double perWorkerBytes, double runBytes, std::uint64_t memoryBytes) {
  constexpr int kMany = 1000000;
  const double spare = kWorkerMemoryShare * static_cast<double>(memoryBytes) - runBytes;
  if (spare <= 0) return 1;
  if (perWorkerBytes <= 0) return kMany;
  // The cap is applied before the cast, so a huge quotient cannot overflow int. A spare of 6 GB at
  // 1.5 GB per worker gives 1 + 4 = 5.
  return 1 + static_cast<int>(std::min(spare / perWorkerBytes, static_cast<double>(kMany)));
}

std::string MeasuredRoundText(int workers, double roundSeconds, double passSeconds, int left, int alone) {
  const auto ms = [](double s) {
    return std::to_string(static_cast<long long>(std::lround(1000 * s))) + " ms";
  };
  std::string then = alone == 0      ? "side by side"
                     : alone == left ? "one at a time"
                                     : "side by side, the last " + std::to_string(alone) + " one at a time";
  return "Sweep measured: " + std::to_string(workers) + " frequencies side by side took " + ms(roundSeconds) +
         ", one on every core " + ms(passSeconds) + "; the other " + std::to_string(left) + " go " + then;
}

std::string SweepPlanText(const TSweepPlan& plan, int cores, int machineCores, int ceiling, int unknowns) {
  const std::string each =
      plan.fillThreads == 1 ? "one thread" : std::to_string(plan.fillThreads) + " threads";
  const std::string at =
      plan.workers == 1 ? "one frequency at a time" : std::to_string(plan.workers) + " frequencies at once";
  std::string on = std::to_string(cores) + (cores == 1 ? " core" : " cores");
  if (cores < machineCores) {
    on = std::to_string(cores) + " of " + std::to_string(machineCores) + " cores";
    if (cores >= ceiling)
      on += " (the thread limit: --threads, OMP_NUM_THREADS, OPENBLAS_NUM_THREADS or the CPUs allowed)";
    else
      on += " (other processes keep " + std::to_string(machineCores - cores) + " busy, niced ones included)";
  }
  std::string rest;
  if (plan.measured)
    rest = "; one frequency on every core and one round side by side first, then the faster way";
  else if (plan.lastOneAtATime > 0)
    rest = "; the last " + std::to_string(plan.lastOneAtATime) + " one at a time on every core";
  return "Sweep on " + on + ": " + at + ", each filled on " + each + " (N = " + std::to_string(unknowns) +
         ")" + rest;
}

} // namespace quelmar
