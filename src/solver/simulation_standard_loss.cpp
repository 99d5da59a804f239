// The loss of the standards' lines, judged after the sweep on everything the store holds. A
// standard's line that attenuates strongly between the wall and the plane makes the de-embedding
// divide by a small transmission: every error of the standard is multiplied by e^(2 attenuation).
// On a conducting substrate the line's own mode dies faster than the coupling the box's modes
// carry past it, and the standards of different lengths no longer agree on the line: 4 mm of
// microstrip on a 30 S/m substrate lose 26 dB at 6 GHz, and de-embedding through them gave an S
// off by 0.3. Where the expected error passes DeembeddingErrorBudget the run exports with a
// warning saying how far off the results may be; from DeembeddingErrorLimit on it exports nothing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "netdata/deembedding_loss.h"
#include "platform/number_text.h"
#include "solver/simulation_run.h"

namespace quelmar {

namespace {

constexpr double DecibelsPerNeper = 8.685889638065037; // 20 / ln 10

std::string DecibelText(double nepers) {
  return FloatToStrF(DecibelsPerNeper * nepers, FloatFormat::Fixed, 8, 1) + " dB";
}

std::string FoldText(double nepers) {
  return FloatToStrF(ErrorAmplification(nepers), FloatFormat::Fixed, 15, 0) + "-fold";
}

std::string ErrorText(double nepers) {
  return FloatToStrF(ExpectedDeembeddingError(nepers), FloatFormat::General, 2, 0);
}

std::string GHzText(double f) {
  return FloatToStrF(f, FloatFormat::General, 8, 0) + " GHz";
}

} // namespace

TStandardLoss TSimulationRun::StandardLoss(int side, double threshold, const TFrequencySet* only) const {
  TStandardLoss loss;
  const TRunStandard& sd = std_[static_cast<std::size_t>(side)];
  if (!sd.present || sd.Q < 2) return loss;
  const int count = std::min(store_.DeembedMatrixCount(side), store_.FrequencyCount());
  for (int i = 0; i < count; ++i) {
    const OwnedComplexMatrix* Yd = store_.DeembedMatrix(side, i);
    if (Yd == nullptr || Yd->Rows() != sd.Q || Yd->Cols() != sd.Q) continue;
    const double f = store_.Frequency(i);
    if (only && !only->Contains(f)) continue;
    const double nepers = LargestPieceAttenuation(Yd->Get(), sd.Q);
    // NaN: no attenuation to speak of (the standard's other checks see such a matrix).
    if (!(ExpectedDeembeddingError(nepers) > threshold)) continue;
    loss.frequencies.push_back(f);
    if (nepers > loss.worstNepers) loss.worstNepers = nepers, loss.worstAtGHz = f;
  }
  return loss;
}

std::string TSimulationRun::StandardLossText(int side, const TStandardLoss& loss) const {
  const bool plane = input_.DeEmbDistance[static_cast<std::size_t>(side)] > 1e-9;
  return "its line attenuates by up to " + DecibelText(loss.worstNepers) + " from the wall to " +
         (plane ? "the reference plane" : "the middle of the standard") + " (at " + GHzText(loss.worstAtGHz) +
         "), which amplifies every error of the standard up to " + FoldText(loss.worstNepers);
}

bool TSimulationRun::ViaInFeed(int side) const {
  const TRunStructure& s = std_[static_cast<std::size_t>(side)].s;
  if (s.numY == 0 || s.cells.ListaJy == nullptr) return false;
  // In 2.5D only the via levels carry vertical currents.
  if (input_.Mode25D) return true;
  // In 3D every conductor is a block with vertical cells through its layer, a plain strip too. A
  // via is a conductor that joins one on the layer above or below it: two conductors' cells of
  // neighbouring layers that share an area (an edge in common joins nothing).
  const TJyList& cells = *s.cells.ListaJy;
  const auto overlap = [](const TElListaJy& a, const TElListaJy& b) {
    constexpr double tol = 1e-12; // [m] the round-off of a shared edge
    return a.Infx < b.Supx - tol && b.Infx < a.Supx - tol && a.infz < b.supz - tol && b.infz < a.supz - tol;
  };
  for (std::size_t i = 0; i < cells.size(); ++i)
    for (std::size_t j = i + 1; j < cells.size(); ++j) {
      const TElListaJy& a = *cells[i];
      const TElListaJy& b = *cells[j];
      if (!a.MDielectric && !b.MDielectric && std::abs(a.mDLayer - b.mDLayer) == 1 && overlap(a, b))
        return true;
    }
  return false;
}

std::string TSimulationRun::StandardLossAdvice(int side) const {
  const bool plane = input_.DeEmbDistance[static_cast<std::size_t>(side)] > 1e-9;
  if (ViaInFeed(side))
    return std::string("a via stands in the feed between the wall and ") +
           (plane ? "the reference plane" : "the middle of the standard") +
           ", and the standard takes it for part of the uniform line it removes; move " +
           (plane ? "the reference plane" : "the middle of the standard (a calibration box)") +
           " past the via, or the via beyond it";
  return plane ? "a reference plane nearer the wall loses less" : "a smaller calibration box loses less";
}

std::string TSimulationRun::LossyStandardReason(int side, const std::vector<double>& fGHz) const {
  const TFrequencySet asked(fGHz);
  const TStandardLoss loss = StandardLoss(side, DeembeddingErrorBudget, &asked);
  if (loss.frequencies.empty()) return {};
  return StandardLossText(side, loss) + "; " + StandardLossAdvice(side);
}

std::string TSimulationRun::LossyFeedsReason(const std::vector<double>& fGHz) const {
  std::string all;
  for (int side = 0; side < 4; ++side)
    if (const std::string reason = LossyStandardReason(side, fGHz); !reason.empty())
      all += std::string(": the de-embedding standard of the ") + kSideWords[side] +
             " side loses much: " + reason;
  return all;
}

std::vector<TSideFailure> TSimulationRun::StandardsLosingTooMuch() const {
  std::vector<TSideFailure> failures;
  for (int side = 0; side < 4; ++side) {
    const TStandardLoss loss = StandardLoss(side, DeembeddingErrorLimit);
    if (loss.frequencies.empty()) continue;
    // Not the line's own loss: a via shorts the standard's line.
    if (ViaInFeed(side)) {
      failures.push_back({std::string("a via stands in the feed of the ") + kSideWords[side] +
                              " side, which its de-embedding standard takes for line",
                          " (its line seems to attenuate by up to " + DecibelText(loss.worstNepers) +
                              "): " + StandardLossAdvice(side) + "; no de-embedded results are exported"});
      continue;
    }
    failures.push_back({std::string("the de-embedding standard of the ") + kSideWords[side] +
                            " side loses too much at " + FrequenciesText(loss.frequencies),
                        ": " + StandardLossText(side, loss) +
                            ", and the error to expect in the de-embedded S, about " +
                            ErrorText(loss.worstNepers) + ", is as large as S itself; " +
                            StandardLossAdvice(side) + "; no de-embedded results are exported"});
  }
  return failures;
}

std::string TSimulationRun::LogStandardLossCaution() {
  std::vector<double> all;
  double worst = 0;
  for (int side = 0; side < 4; ++side) {
    const TStandardLoss loss = StandardLoss(side, DeembeddingErrorBudget);
    if (loss.frequencies.empty()) continue;
    reports_.DeembeddingWarning(std::string("Warning: the de-embedding standard of the ") + kSideWords[side] +
                                " side: " + StandardLossText(side, loss) +
                                ", and the de-embedded results at " + FrequenciesText(loss.frequencies) +
                                " may be off by up to about " + ErrorText(loss.worstNepers) + " in S; " +
                                StandardLossAdvice(side));
    all.insert(all.end(), loss.frequencies.begin(), loss.frequencies.end());
    worst = std::max(worst, loss.worstNepers);
  }
  if (all.empty()) return {};
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return "off by up to about " + ErrorText(worst) + " in S at " + FrequenciesText(all) +
         ": their standards lose up to " + DecibelText(worst);
}

} // namespace quelmar
