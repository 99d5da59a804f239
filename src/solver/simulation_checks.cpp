// The run's checks of its de-embedding. A side's de-embedding matrix is the negative of the
// admittance of the line pieces the standard stands for (from the wall to the reference plane):
// pieces of a passive line take power, never hand it out. And with a passive structure between
// the reference planes the de-embedded results are passive too. A standard that fails either
// does not represent the structure's line (a mesh or mode count it does not share, a solve that
// went wrong); its de-embedded results would be wrong numbers, so the run exports none and says
// why. Active bricks make a structure hand out power by design: with them nothing is checked.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "netdata/passivity.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver/simulation_run.h"

namespace quelmar {

namespace {

constexpr const char* kSideWords[4] = {"left", "right", "top", "bottom"};
constexpr std::size_t kListedFrequencies = 6;

std::string FrequencyText(double fGHz) {
  return FloatToStrF(fGHz, FloatFormat::General, 8, 0);
}

// "1, 2.5, 4 GHz", at most a few frequencies and then how many more.
std::string FrequenciesText(const std::vector<double>& fGHz) {
  std::string text;
  for (std::size_t i = 0; i < fGHz.size() && i < kListedFrequencies; ++i)
    text += (i ? ", " : "") + FrequencyText(fGHz[i]);
  if (fGHz.size() > kListedFrequencies)
    text += " and " + std::to_string(fGHz.size() - kListedFrequencies) + " more";
  return text + " GHz";
}

std::string ValueText(double sigma) {
  return FloatToStrF(sigma, FloatFormat::General, 4, 0);
}

} // namespace

void TSimulationRun::CheckStandard(int side, double fGHz, PComplexMatrix Yd) {
  const auto s = static_cast<std::size_t>(side);
  const int q = std_[s].Q;
  if (mesh_.ActiveBrickPresent || Yd == nullptr || q < 1) return;
  OwnedComplexMatrix pieces(q, q);
  for (int r = 0; r < q; ++r)
    for (int c = 0; c < q; ++c)
      pieces[r][c] = {-Yd[r][c].Re, -Yd[r][c].Im};
  const double sigma = LargestScatteringSingularValue(pieces.Get(), q);
  if (sigma <= 1 + PassivityTolerance) return;
  activeStandardsGHz_[s].push_back(fGHz);
  worstStandard_[s] = std::max(worstStandard_[s], sigma);
}

bool TSimulationRun::DeembeddingHolds() {
  bool holds = true;
  for (std::size_t s = 0; s < 4; ++s) {
    if (activeStandardsGHz_[s].empty()) continue;
    const std::string failure = std::string("the de-embedding standard of the ") + kSideWords[s] +
                                " side is not passive at " + FrequenciesText(activeStandardsGHz_[s]);
    LogAdd("Error: " + failure + " (largest singular value of its S " + ValueText(worstStandard_[s]) +
           "): it does not represent the line it was cut from; no de-embedded results are exported");
    if (holds) result_.DeembeddingFailure = failure;
    holds = false;
  }
  // A rebuild from stored results reads the standards a checked run wrote, and exports nothing.
  if (!holds || fromFile_ || mesh_.ActiveBrickPresent) return holds;
  const std::vector<double> sigma = store_.DeembeddedSingularValues(ExportStructure());
  std::vector<double> active;
  double worst = 0;
  for (std::size_t i = 0; i < sigma.size(); ++i) {
    if (sigma[i] <= 1 + PassivityTolerance) continue;
    active.push_back(store_.Frequency(static_cast<int>(i)));
    worst = std::max(worst, sigma[i]);
  }
  if (active.empty()) return true;
  result_.DeembeddingFailure = "the de-embedded results are not passive at " + FrequenciesText(active);
  LogAdd("Error: " + result_.DeembeddingFailure + " (largest singular value of S " + ValueText(worst) +
         "): the de-embedding standards do not fit the structure; no de-embedded results are exported");
  return false;
}

} // namespace quelmar
