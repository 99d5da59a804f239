// How a sweep spends its cores once its frequencies can go side by side: how many frequencies at
// once (workers, each with its own matrices) and how many threads each frequency's fill takes.
// Several frequencies at once need no synchronisation, but each needs its own Z; threads inside
// one fill share one Z but leave part of a frequency (the set-up of its values, the O(N^2)
// passes over Z, the standards) on one thread. The plan weighs both by a model of one frequency's
// time and keeps the workers' matrices within the memory the machine allows; where the model
// cannot know the machine (how much frequencies side by side slow each other), the run measures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quelmar {

struct TSweepPlan {
  int workers = 1;     // frequencies computed at once
  int fillThreads = 1; // threads of each frequency's fill
  // The last frequencies, fewer than the workers, that go one at a time on every core: a last
  // round of fewer frequencies than workers would leave cores idle while each takes a thread.
  int lastOneAtATime = 0;
  // One pass one at a time on every core first, then one round of the workers, then the faster way
  // as measured (from kMeasuredPlanBytes of Z).
  bool measured = false;
};

// What ends a stretch of the sweep.
enum class TStretchEnd {
  SweepEnd,     // the sweep's end, less the stretch's last passes that go one at a time
  TailComplete, // one at a time: the pass that completes the run's tail
  OnePassTimed, // one at a time: one computed pass, timed (a frequency already stored is passed over)
  // Side by side: one round of the workers, whose time against the timed pass decides the stretch
  // that follows (AfterMeasuredRound).
  FirstRound,
};

// A stretch of a sweep's passes, all taken one way: one at a time on the run's thread, every core
// on each pass, or side by side on workers, each with its own matrices.
struct TSweepStretch {
  int workers = 1;     // 1: one frequency at a time; 2 and more: side by side
  int fillThreads = 1; // side by side: threads of each frequency's fill
  // Side by side to the sweep's end: the stretch stops this many passes before it, and the stretch
  // after it takes them one at a time.
  int lastOneAtATime = 0;
  TStretchEnd end = TStretchEnd::SweepEnd;
};

// A sweep's road: its stretches in sweep order, made once from the plan and walked in order
// (TSimulationRun::Sweep). The last one goes one at a time to the end of the sweep.
struct TSweepSchedule {
  std::vector<TSweepStretch> stretches = std::vector<TSweepStretch>(1); // one at a time throughout
};

// One computed pass of a walked sweep: its frequency, the stretch that computed it (its index in
// the schedule as walked) and where: -1 on the run's own thread, else the index of the worker.
struct TSweptPass {
  double fGHz = 0; // [GHz]
  int stretch = 0;
  int worker = -1;
};

// How a run walked its sweep: the schedule with a measured round's decision in it, and every
// computed pass in the order of delivery.
struct TSweepRoad {
  TSweepSchedule schedule;
  std::vector<TSweptPass> passes;
};

// Below this many unknowns a frequency's work is mostly serial: its time on p threads is modelled
// as s + (1 - s) / p of its time on one, with s = min(1, kSerialUnknowns / N). At N ~ 150 (the
// open-stub example) threads inside a frequency gain nothing; at N ~ 3000 and up the fill's
// products are nearly all of it (measured on 8 cores: s ~ 0.2 at N 2000, ~ 0.15 at N 3300).
inline constexpr double kSerialUnknowns = 400;

// Frequencies side by side contend for memory bandwidth once their matrices leave the caches:
// with more than one worker every worker's time grows by this share, in full from
// kContentionBytes of Z (16 N^2) and in proportion below. Measured on 8 cores at N 2000, two
// frequencies at once took 1.76x and three 1.8x the time of the model without it.
inline constexpr double kWorkerContention = 0.75;
inline constexpr double kContentionBytes = 64.0 * 1024 * 1024;

// The share of the memory the process may use (physical memory, lowered by its limits) that
// the workers' matrices may take beside the run's own storage.
inline constexpr double kWorkerMemoryShare = 0.5;

// The plan for `frequencies` passes left on `cores` free cores, N unknowns, when at most
// `fitByMemory` frequencies' matrices fit at once: the one of least modelled time, fewer workers
// on a tie (less memory).
TSweepPlan ChooseSweepPlan(int cores, int frequencies, int fitByMemory, int unknowns);

// How much frequencies side by side slow each other down depends on the machine's memory and
// caches as much as on the structure (none on one 8-core machine at N 2000, 1.76x on another), so
// from a Z this large a sweep whose plan puts frequencies side by side measures before it commits:
// one pass one at a time on every core, then one round of the workers. The rest goes the faster
// way, as measured.
inline constexpr double kMeasuredPlanBytes = 16.0 * 1024 * 1024;

// Of `frequencies` passes left after a measured round of `workers` side by side that took
// `roundSeconds`, while one pass one at a time took `passSeconds`: how many of the last ones go one
// at a time (a last round of fewer than the workers that one at a time finishes sooner), or all of
// them when the workers' round did less per second than one at a time.
int OneAtATimeAfterRound(int frequencies, int workers, double roundSeconds, double passSeconds);
// The log line of that decision: `left` frequencies after the round, `alone` of them one at a time.
std::string MeasuredRoundText(int workers, double roundSeconds, double passSeconds, int left, int alone);

// The schedule of a sweep under `plan`: one at a time; or side by side with its last passes one
// at a time; or (measured) one timed pass, then a first round side by side, then one at a time.
// With `tailPassFirst`, a plan with stretches side by side first takes the pass that computes the
// tail one at a time: no worker may run before the tail is complete.
TSweepSchedule SweepScheduleOf(const TSweepPlan& plan, bool tailPassFirst);

// The schedule after the first round of its stretch `round` (a FirstRound stretch) took
// `roundSeconds` against the timed pass's `passSeconds`, with `left` passes after it: behind that
// stretch, a stretch side by side on its workers to the sweep's end, its last OneAtATimeAfterRound
// passes left one at a time; none when all of them go one at a time (the stretch after the round
// takes them).
TSweepSchedule AfterMeasuredRound(const TSweepSchedule& schedule, std::size_t round, int left,
                                  double roundSeconds, double passSeconds);

// How many frequencies' matrices fit at once: the first in the run's own storage (`runBytes`, held
// anyway), each further one `perWorkerBytes` more, all within kWorkerMemoryShare of
// `memoryBytes`.
int WorkersFittingMemory(double perWorkerBytes, double runBytes, std::uint64_t memoryBytes);

// The one line a run logs about its plan on `cores` of the machine's `machineCores`, with the
// reason when it has fewer: the user's thread limit (`ceiling`: the command line, the
// environment's thread counts, the CPUs the process may run on) or other work, niced processes
// included, keeping the others busy.
std::string SweepPlanText(const TSweepPlan& plan, int cores, int machineCores, int ceiling, int unknowns);

} // namespace quelmar
