// The loss of the standards' lines, judged after the sweep on everything the store holds. A
// standard's line that attenuates strongly between the wall and the plane makes the de-embedding
// divide by a small transmission: every error of the standard is multiplied by e^(2 attenuation).
// On a conducting substrate the line's own mode dies faster than the coupling the box's modes
// carry past it, and the standards of different lengths no longer agree on the line: 4 mm of
// microstrip on a 30 S/m substrate lose 26 dB at 6 GHz, and de-embedding through them gave an S
// off by 0.3. The caution also weighs the box's lowest mode along each feed, at each stored
// frequency from the run's own box and stack: the nearer it is to its cutoff, the more coupling it
// carries past the line for the standard to take for line, lossless or not. Where the expected
// error passes DeembeddingErrorBudget the run exports with a warning saying how far off the
// results may be and why; where the figure it would state reaches DeembeddingErrorLimit, whatever
// its cause, it exports nothing and says that figure and why.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "netdata/deembedding_loss.h"
#include "numerics/physical_constants.h"
#include "platform/number_text.h"
#include "solver/feed_box_mode.h"
#include "solver/network_parameters.h"
#include "solver/simulation_run.h"

namespace quelmar {

namespace {

constexpr double DecibelsPerNeper = 8.685889638065037; // 20 / ln 10

// A resonance is named where it amplifies what the box's mode carries at least this much (within
// pi / 6 of the resonance).
constexpr double NamedResonance = 2.0;

std::string DecibelText(double nepers) {
  return FloatToStrF(DecibelsPerNeper * nepers, FloatFormat::Fixed, 8, 1) + " dB";
}

std::string FoldText(double nepers) {
  return FloatToStrF(ErrorAmplification(nepers), FloatFormat::Fixed, 15, 0) + "-fold";
}

std::string ErrorText(double error) {
  return FloatToStrF(error, FloatFormat::General, 2, 0);
}

// The error as the run states it (two significant digits): what it says decides what it refuses,
// so that an expected 0.996 said as "1" is refused too.
double StatedError(double error) {
  const std::string text = ErrorText(error);
  double stated = error;
  std::from_chars(text.data(), text.data() + text.size(), stated);
  return stated;
}

std::string GHzText(double f) {
  return FloatToStrF(f, FloatFormat::General, 8, 0) + " GHz";
}

} // namespace

TFeedMode TSimulationRun::FeedModeAt(int side, double fGHz, double& across) const {
  TFrequencyState fs = FrequencyStateAt(settings_, stack_, fGHz);
  try {
    UpdateLayerExpressions(stack_, fGHz, fs);
  } catch (const std::exception&) {
    TFeedMode none; // the run says which value has none
    none.decayRatio = std::numeric_limits<double>::quiet_NaN();
    return none;
  }
  ComplexLayerValues(fs);
  // The left and right feeds run along x, across the box's z extent; the top and bottom ones
  // along z. The lateral wall beside them keeps the main box's kind in the standard.
  const bool alongX = side < 2;
  const double width = alongX ? input_.BoxDimZ : input_.BoxDimX;
  const bool magnetic = alongX ? fs.walls.LowerWallPMC : fs.walls.RightWallPMC;
  across = width > 0 ? std::numbers::pi / (magnetic ? 2.0 * width : width) : 0.0;
  return FeedMode(fs, width, magnetic);
}

TStandardLoss TSimulationRun::StandardLoss(int side, double threshold, const TFrequencySet* only,
                                           bool withBox, bool stated) const {
  TStandardLoss loss;
  const TRunStandard& sd = std_[static_cast<std::size_t>(side)];
  if (!sd.present || sd.Q < 2) return loss;
  const std::size_t u = static_cast<std::size_t>(side);
  // The piece each standard stands for: from the wall to its middle (the reference plane, or the
  // middle of a calibration box).
  const double piece = input_.StdLength[u] / 2;
  // The mode stands between the end walls of the structure's box and of the standard's.
  const double lengths[2] = {side < 2 ? input_.BoxDimX : input_.BoxDimZ, input_.StdLength[u]};
  const int count = std::min(store_.DeembedMatrixCount(side), store_.FrequencyCount());
  for (int i = 0; i < count; ++i) {
    const OwnedComplexMatrix* Yd = store_.DeembedMatrix(side, i);
    if (Yd == nullptr || Yd->Rows() != sd.Q || Yd->Cols() != sd.Q) continue;
    const double f = store_.Frequency(i);
    if (only && !only->Contains(f)) continue;
    const double nepers = LargestPieceAttenuation(Yd->Get(), sd.Q);
    double across = 0;
    TFeedMode mode;
    mode.decayRatio = std::numeric_limits<double>::quiet_NaN();
    if (withBox) mode = FeedModeAt(side, f, across);
    const double ratio = mode.decayRatio;
    double resonance = 1;
    int resonant = 0;
    for (int b = 0; b < 2; ++b)
      if (const double r = BoxResonance(mode.along * lengths[b]); r > resonance) resonance = r, resonant = b;
    // The worst line of the side: its loss, and the mode carried over its piece.
    double error = ExpectedDeembeddingError(nepers), carried = 0, lineResonance = 1;
    if (withBox)
      for (int r = 0; 2 * r + 1 < sd.Q; ++r) {
        TCarriedMode carry;
        carry.tangentialShare = mode.tangentialShare;
        carry.electricHeight = mode.electricHeight;
        carry.decay = -mode.along.imag() * piece;
        carry.boxResonance = resonance;
        carry.line = PieceLine(Yd->Get(), r);
        carry.leastRadians = K0PerGHz * f * piece;
        const double m = CarriedModeError(carry);
        const double e = ExpectedDeembeddingError(PieceAttenuation(Yd->Get(), r), ratio,
                                                  ModeCoupling(mode.tangentialShare), m);
        if (e > error || std::isnan(e)) error = e;
        if (m > carried) carried = m, lineResonance = PieceResonance(carry);
      }
    // NaN: no attenuation to speak of (the standard's other checks see such a matrix).
    if (stated ? !(StatedError(error) >= threshold) : !(error > threshold)) continue;
    loss.frequencies.push_back(f);
    loss.worstError = std::max(loss.worstError, error);
    if (nepers > loss.worstNepers) loss.worstNepers = nepers, loss.worstAtGHz = f;
    // The box's mode is the cause where the loss alone stays within the threshold and what the
    // mode carries passes the floor; elsewhere the loss, however much the mode adds. A refusal
    // names both where both make it (a loss that would warn alone, and the mode past the floor),
    // and the loss alone where it alone would be refused.
    const double lossOnly = ExpectedDeembeddingError(nepers);
    const bool lossAlone = lossOnly > (stated ? DeembeddingErrorBudget : threshold);
    const bool lossRefused = stated && StatedError(lossOnly) >= threshold;
    if ((stated ? !lossRefused : !lossAlone) && carried > StandardCouplingError) {
      if (!(ratio >= loss.boxRatio && loss.boxAtGHz > 0))
        loss.boxRatio = ratio, loss.boxAtGHz = f, loss.boxNepersPerMetre = ratio * across;
      // A resonance is named where it at least doubles what the mode carries.
      if (resonance >= NamedResonance && resonance > loss.resonance &&
          ModeCoupling(mode.tangentialShare) >= 1)
        loss.resonance = resonance, loss.resonanceAtGHz = f, loss.resonanceLength = lengths[resonant],
        loss.resonanceInStandard = resonant == 1;
      if (lineResonance >= NamedResonance && lineResonance > loss.lineResonance)
        loss.lineResonance = lineResonance, loss.lineResonanceAtGHz = f;
    }
    if (lossAlone || !(carried > StandardCouplingError)) loss.lossCause = true;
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
    // The figure the caution would state decides: its loss and the box's mode alike.
    const TStandardLoss loss = StandardLoss(side, DeembeddingErrorLimit, nullptr, true, true);
    if (loss.frequencies.empty()) continue;
    const std::string refused = ", is as large as S itself; ";
    if (loss.lossCause && loss.boxAtGHz == 0) {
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
                              ErrorText(loss.worstError) + refused + StandardLossAdvice(side) +
                              "; no de-embedded results are exported"});
      continue;
    }
    // The box's mode, alone or with the loss: the caution's own words, refused.
    failures.push_back({std::string("the de-embedding standard of the ") + kSideWords[side] +
                            " side cannot stand for its line at " + FrequenciesText(loss.frequencies),
                        ": " + LossCautionText(side, loss) +
                            "; an error as large as S itself: no de-embedded results are exported"});
  }
  return failures;
}

std::string TSimulationRun::LossCautionText(int side, const TStandardLoss& loss) const {
  std::string text, advice;
  if (loss.lossCause) {
    text = StandardLossText(side, loss);
    advice = StandardLossAdvice(side);
  }
  if (loss.boxAtGHz > 0) {
    const double dBPerUnit = DecibelsPerNeper * loss.boxNepersPerMetre * input_.MetresPerLengthUnit;
    text += std::string(text.empty() ? "" : ", and ") + "the box's lowest mode along its feed " +
            (loss.boxNepersPerMetre > 0
                 ? "is near its cutoff: it dies by only " + FloatToStrF(dBPerUnit, FloatFormat::Fixed, 8, 2) +
                       " dB per " + input_.LengthUnitName + " (at "
                 : "is at or above its cutoff: it propagates (at ") +
            GHzText(loss.boxAtGHz) +
            "), so that the standard takes the coupling it carries past the line for line";
    if (loss.resonanceAtGHz > 0)
      text += std::string(", and it resonates between the end walls of ") +
              (loss.resonanceInStandard ? "the standard's box, " : "the box, ") +
              FloatToStrF(loss.resonanceLength / input_.MetresPerLengthUnit, FloatFormat::General, 6, 0) +
              " " + input_.LengthUnitName + " apart (at " + GHzText(loss.resonanceAtGHz) +
              "), which amplifies that coupling " +
              (std::isfinite(loss.resonance)
                   ? "up to " + FloatToStrF(loss.resonance, FloatFormat::Fixed, 15, 0) + "-fold"
                   : "without bound");
    if (loss.lineResonanceAtGHz > 0) {
      const bool plane = input_.DeEmbDistance[static_cast<std::size_t>(side)] > 1e-9;
      text += std::string(", and its line from the wall to ") +
              (plane ? "the reference plane" : "the middle of the standard") +
              " is near half a wavelength long (at " + GHzText(loss.lineResonanceAtGHz) +
              "), where the standard is close to a multiple of wavelength, which amplifies that coupling " +
              (std::isfinite(loss.lineResonance)
                   ? "up to " + FloatToStrF(loss.lineResonance, FloatFormat::Fixed, 15, 0) + "-fold"
                   : "without bound");
    }
    advice += std::string(advice.empty() ? "" : "; ") +
              "a narrower box, or a higher lid, keeps that mode farther below its cutoff";
  }
  return text + ", and the de-embedded results at " + FrequenciesText(loss.frequencies) +
         " may be off by up to about " + ErrorText(loss.worstError) + " in S; " + advice;
}

std::string TSimulationRun::LogStandardLossCaution() {
  std::vector<double> all;
  double worstNepers = 0, worstError = 0;
  bool lossy = false, box = false, propagates = false;
  for (int side = 0; side < 4; ++side) {
    const TStandardLoss loss = StandardLoss(side, DeembeddingErrorBudget, nullptr, true);
    if (loss.frequencies.empty()) continue;
    reports_.DeembeddingWarning(std::string("Warning: the de-embedding standard of the ") + kSideWords[side] +
                                " side: " + LossCautionText(side, loss));
    all.insert(all.end(), loss.frequencies.begin(), loss.frequencies.end());
    worstNepers = std::max(worstNepers, loss.worstNepers);
    worstError = std::max(worstError, loss.worstError);
    lossy = lossy || loss.lossCause;
    box = box || loss.boxAtGHz > 0;
    propagates = propagates || (loss.boxAtGHz > 0 && !(loss.boxNepersPerMetre > 0));
  }
  if (all.empty()) return {};
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  std::string text = "off by up to about " + ErrorText(worstError) + " in S at " + FrequenciesText(all);
  if (lossy) text += ": their standards lose up to " + DecibelText(worstNepers);
  if (box)
    text += std::string(lossy ? ", and" : ":") + " the box's lowest mode is " +
            (propagates ? "at or above" : "near") + " its cutoff along their feeds";
  return text;
}

} // namespace quelmar
