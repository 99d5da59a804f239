#include "solver/sweep_plan.h"

#include <algorithm>
#include <cmath>

namespace quelmar {

TSweepPlan ChooseSweepPlan(int cores, int frequencies, int fitByMemory, int unknowns) {
  cores = std::max(1, cores);
  const int most = std::max(1, std::min({cores, frequencies, fitByMemory}));
  const double serial = unknowns > 0 ? std::min(1.0, kSerialUnknowns / unknowns) : 1.0;
  const double zBytes = 16.0 * unknowns * unknowns;
  const double contention = kWorkerContention * std::min(1.0, zBytes / kContentionBytes);
  TSweepPlan best;
  double bestTime = -1;
  for (int w = 1; w <= most; ++w) {
    const int p = std::max(1, cores / w);
    const int rounds = (std::max(1, frequencies) + w - 1) / w;
    const double time = rounds * (serial + (1 - serial) / p) * (w > 1 ? 1 + contention : 1.0);
    // A worker more must save a measurable share, not round-off of the model.
    if (bestTime < 0 || time < bestTime * (1 - 1e-9)) {
      bestTime = time;
      best = {w, p};
    }
  }
  return best;
}

int WorkersFittingMemory(double perWorkerBytes, double runBytes, std::uint64_t memoryBytes) {
  constexpr int kMany = 1000000;
  const double spare = kWorkerMemoryShare * static_cast<double>(memoryBytes) - runBytes;
  if (spare <= 0) return 1;
  if (perWorkerBytes <= 0) return kMany;
  return 1 + static_cast<int>(std::min(spare / perWorkerBytes, static_cast<double>(kMany)));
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
  return "Sweep on " + on + ": " + at + ", each filled on " + each + " (N = " + std::to_string(unknowns) +
         ")";
}

} // namespace quelmar
