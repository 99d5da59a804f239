// The run's checks of what it produced. A frequency whose solve failed has no results, and the log
// says which file holds the others. A side's de-embedding matrix is the negative of the admittance
// of the line pieces the standard stands for (from the wall to the reference plane): pieces of a
// passive line take power, never hand it out. And with a passive structure between the reference
// planes the de-embedded results are passive too, and have an admittance matrix. A standard that
// could not be computed, one missing from its side's list (whose entries then belong to other
// frequencies), or one that fails either check does not give the structure's de-embedded results:
// the run exports none, says why, and the store withholds them. The verdict is reached on
// everything the store holds, by a run and a rebuild from its files alike. Active bricks make a
// structure hand out power by design: with them passivity is not checked. Reference planes of
// opposite sides that meet leave nothing between them to de-embed to, and a plane that passes over
// the line of a port on a wall across it would take the junction off with the feed line: in both
// cases the run computes no standard and refuses the de-embedding, whatever the round-off of a
// conversion would make of it. Neither are de-embedded results that went through a conversion to
// S with an admittance it had to clip.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "netdata/net_conversions.h"
#include "netdata/passivity.h"
#include "netdata/touchstone.h"
#include "numerics/geometry.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver/simulation_run.h"

namespace quelmar {

namespace {

std::string FrequencyText(double fGHz) {
  return FloatToStrF(fGHz, FloatFormat::General, 8, 0);
}

std::string ValueText(double sigma) {
  return FloatToStrF(sigma, FloatFormat::General, 4, 0);
}

// [m] A side's reference plane from its wall; 0 without one (the plane is the wall).
double PlaneDistance(const TRunInput& input, int side) {
  const double d = input.DeEmbDistance[static_cast<std::size_t>(side)];
  return d > 1e-9 ? d : 0.0;
}

// The end of a refusal's line: what explains it (": " and the reason, when there is one), then that
// nothing is exported.
std::string NotExportedBecause(const std::string& reason) {
  return (reason.empty() ? ": " : reason + "; ") + "no de-embedded results are exported";
}

// In the unit the user types lengths in.
std::string LengthText(const TRunInput& input, double metres) {
  return FloatToStrF(metres / input.MetresPerLengthUnit, FloatFormat::General, 8, 0) + " " +
         input.LengthUnitName;
}

} // namespace

namespace {

// The reference planes of `pair` when they meet or cross (ReferencePlanesMeet): their distances
// from their walls and the side across the box between those walls [m].
struct TMeetingPlanes {
  double a = 0, b = 0, side = 0;
};
std::optional<TMeetingPlanes> MeetingPlanes(const TRunInput& input, int pair) {
  const int a = 2 * pair, b = a + 1;
  const double side = pair == 0 ? input.BoxDimX : input.BoxDimZ;
  if (!input.settings.options.DeembedOn || !input.SideHasPorts[static_cast<std::size_t>(a)] ||
      !input.SideHasPorts[static_cast<std::size_t>(b)] || !(side > 0))
    return std::nullopt;
  const TMeetingPlanes planes{PlaneDistance(input, a), PlaneDistance(input, b), side};
  const double reach = planes.a + planes.b;
  if (reach > side || IsEqualRel(reach, side)) return planes;
  return std::nullopt;
}

} // namespace

std::vector<std::string> RunShortfalls(const TRunResult& r) {
  std::vector<std::string> shortfalls;
  if (r.Aborted) shortfalls.push_back("the computation was aborted");
  if (!r.ResultsAvailable)
    shortfalls.push_back(r.message.empty() ? std::string("no frequency was computed") : r.message);
  else if (r.RunEndedInError)
    shortfalls.push_back("the sweep ended in an error" +
                         (r.message.empty() ? std::string() : ": " + r.message));
  if (!r.FailedFrequencies.empty())
    shortfalls.push_back("the network parameters at " + FrequenciesText(r.FailedFrequencies) +
                         " were asked and not computed");
  if (r.DeembeddingFailed)
    shortfalls.push_back("the de-embedded results have not been exported" +
                         (r.DeembeddingFailure.empty() ? std::string() : ": " + r.DeembeddingFailure));
  if (!r.ResultFilesWritten) shortfalls.push_back("the result files could not be written completely");
  return shortfalls;
}

TRunCompletion RunCompletionOf(const TRunResult& r) {
  if (r.Aborted) return TRunCompletion::Aborted;
  return RunShortfalls(r).empty() ? TRunCompletion::Complete : TRunCompletion::EndedWithErrors;
}

bool ReferencePlanesMeet(const TRunInput& input, int pair) {
  return MeetingPlanes(input, pair).has_value();
}

bool AnyReferencePlanesMeet(const TRunInput& input) {
  return ReferencePlanesMeet(input, 0) || ReferencePlanesMeet(input, 1);
}

namespace {

// A line carrying a port on a wall across `side` that reaches nearer the side's wall than the
// side's reference plane: its port's number (1-based), the wall it is on, its distance from the
// side's wall and the plane's [m].
struct TCrossedPortLine {
  int port = 0, wall = 0;
  double reach = 0, plane = 0;
};
std::optional<TCrossedPortLine> CrossedPortLine(const TRunInput& input, int side) {
  const double plane = PlaneDistance(input, side);
  if (!input.settings.options.DeembedOn || !input.SideHasPorts[static_cast<std::size_t>(side)] ||
      !(plane > 0))
    return std::nullopt;
  const std::size_t shapes = std::min(input.shapePorts.size(), input.shapeExtents.size());
  for (std::size_t k = 0; k < shapes; ++k) {
    // A line with a port on this side is the feed line its standard copies.
    if (input.shapePorts[k].WallPort(side) >= 0) continue;
    const std::array<double, 4>& e = input.shapeExtents[k];
    const double reach = side == 0   ? e[0]
                         : side == 1 ? input.BoxDimX - e[1]
                         : side == 2 ? e[2]
                                     : input.BoxDimZ - e[3];
    // The same margin as the standards' own remark on a discontinuity before a plane.
    if (!(reach + 1e-9 < plane)) continue;
    for (const int wall : side < 2 ? std::array<int, 2>{2, 3} : std::array<int, 2>{0, 1})
      if (const int port = input.shapePorts[k].WallPort(wall); port >= 0)
        return TCrossedPortLine{port + 1, wall, reach, plane};
  }
  return std::nullopt;
}

} // namespace

bool ReferencePlaneOverPortLine(const TRunInput& input, int side) {
  return CrossedPortLine(input, side).has_value();
}

bool DeembeddingRefusedByPlanes(const TRunInput& input) {
  if (AnyReferencePlanesMeet(input)) return true;
  for (int side = 0; side < 4; ++side)
    if (ReferencePlaneOverPortLine(input, side)) return true;
  return false;
}

bool TSimulationRun::DeembeddingAsked() const {
  return planesRefused_ ||
         std::any_of(std_.begin(), std_.end(), [](const TRunStandard& sd) { return sd.present; });
}

bool TSimulationRun::StandardsInStep(int s) const {
  const int stored = store_.DeembedMatrixCount(s);
  return failedStandardsGHz_[static_cast<std::size_t>(s)].empty() &&
         (aborted_ || stored == 0 || stored >= store_.FrequencyCount());
}

bool TSimulationRun::DeembeddingHolds() {
  bool holds = true;
  const auto fail = [&](const std::string& failure, const std::string& detail) {
    LogAdd("Error: " + failure + detail);
    if (holds) result_.DeembeddingFailure = failure;
    holds = false;
  };
  for (int pair = 0; pair < 2; ++pair) {
    const std::optional<TMeetingPlanes> planes = MeetingPlanes(input_, pair);
    if (!planes) continue;
    const int a = 2 * pair, b = a + 1;
    fail(std::string("the reference planes of the ") + kSideWords[a] + " and " + kSideWords[b] + " sides " +
             (IsEqualRel(planes->a + planes->b, planes->side) ? "meet" : "cross"),
         " (" + LengthText(input_, planes->a) + " and " + LengthText(input_, planes->b) +
             " from their walls, the box being " + LengthText(input_, planes->side) +
             (pair == 0 ? " wide" : " deep") +
             "): no structure is left between them; no de-embedded results are exported");
  }
  for (int side = 0; side < 4; ++side) {
    const std::optional<TCrossedPortLine> line = CrossedPortLine(input_, side);
    if (!line) continue;
    fail(std::string("the reference plane of the ") + kSideWords[side] +
             " side passes over the line of port " + std::to_string(line->port) + " on the " +
             kSideWords[line->wall] + " side",
         " (the plane " + LengthText(input_, line->plane) + " from its wall, the line " +
             LengthText(input_, line->reach) + " from it): the " + kSideWords[side] +
             " standard would take the junction off as a uniform line; no de-embedded results are exported");
  }
  if (!holds) return false;
  const int count = store_.FrequencyCount();
  for (std::size_t s = 0; s < 4; ++s) {
    const TRunStandard& sd = std_[s];
    if (!sd.present) continue;
    const int side = static_cast<int>(s);
    const std::string standard = std::string("the de-embedding standard of the ") + kSideWords[s] + " side";
    if (!failedStandardsGHz_[s].empty()) {
      fail(standard + " could not be " + (fromFile_ ? "read" : "computed") + " at " +
               FrequenciesText(failedStandardsGHz_[s]),
           ": no de-embedded results are exported");
      continue;
    }
    const int stored = store_.DeembedMatrixCount(side);
    if (!StandardsInStep(side)) {
      // An earlier run's gap: entry i of the list no longer belongs to frequency i.
      fail(standard + " is missing at " + std::to_string(count - stored) + " of the " +
               std::to_string(count) + " frequencies",
           ": no de-embedded results are exported");
      continue;
    }
    if (mesh_.ActiveBrickPresent || sd.Q < 1) continue;
    std::vector<double> active;
    double worst = 0;
    for (int i = 0; i < std::min(stored, count); ++i) {
      const OwnedComplexMatrix* Yd = store_.DeembedMatrix(side, i);
      if (Yd == nullptr || Yd->Rows() != sd.Q || Yd->Cols() != sd.Q) continue;
      // The pieces' own admittance is the negative of the de-embedding matrix.
      OwnedComplexMatrix pieces(sd.Q, sd.Q);
      for (int r = 0; r < sd.Q; ++r)
        for (int c = 0; c < sd.Q; ++c)
          pieces[r][c] = {-(*Yd)[r][c].Re, -(*Yd)[r][c].Im};
      const double sigma = LargestScatteringSingularValue(pieces.Get(), sd.Q);
      if (sigma <= 1 + PassivityTolerance) continue;
      active.push_back(store_.Frequency(i));
      worst = std::max(worst, sigma);
    }
    if (active.empty()) continue;
    // A line that loses strongly between the wall and the plane amplifies the standard's own
    // errors: that, not the plane, is then why it fails.
    std::string reason = LossyStandardReason(side, active);
    if (reason.empty()) reason = "it does not represent the line it was cut from";
    fail(standard + " is not passive at " + FrequenciesText(active),
         " (largest singular value of its S " + ValueText(worst) + "): " + reason +
             "; no de-embedded results are exported");
  }
  if (!holds) return false;
  // An admittance beyond the conversions' reach (a conductivity beyond any material, a port shorted
  // by it) is clipped on its way through S: what comes out is the de-embedding of the clip, the
  // same numbers at every frequency, however passive they look.
  const std::vector<double> clipped = store_.DeembeddedClippedAdmittances(ExportStructure());
  std::vector<double> atClip;
  double largest = 0;
  for (std::size_t i = 0; i < clipped.size(); ++i)
    if (clipped[i] > 0) {
      atClip.push_back(store_.Frequency(static_cast<int>(i)));
      largest = std::max(largest, clipped[i]);
    }
  if (!atClip.empty()) {
    fail("the de-embedded results could not be computed at " + FrequenciesText(atClip),
         " (an admittance of " + ValueText(largest) + " S reaches the de-embedding, beyond the " +
             ValueText(AdmittanceClipLimit) +
             " S its conversions hold: they would de-embed the clipped value): no de-embedded results are "
             "exported");
    return false;
  }
  // Standards measured from admittances within reach: their loss decides how far their own errors
  // grow in the de-embedding.
  for (const TSideFailure& loss : StandardsLosingTooMuch())
    fail(loss.failure, loss.detail);
  if (!holds) return false;
  if (mesh_.ActiveBrickPresent) return true;
  // Results rebuilt from the files of a run pass the same checks as the run's own.
  const std::vector<double> sigma = store_.DeembeddedSingularValues(ExportStructure());
  std::vector<double> active, failed;
  double worst = 0;
  for (std::size_t i = 0; i < sigma.size(); ++i) {
    const double f = store_.Frequency(static_cast<int>(i));
    if (std::isnan(sigma[i])) {
      failed.push_back(f);
    } else if (!(sigma[i] <= 1 + PassivityTolerance)) {
      active.push_back(f);
      worst = std::max(worst, sigma[i]);
    }
  }
  if (!failed.empty()) {
    fail("the de-embedded results could not be computed at " + FrequenciesText(failed),
         " (a matrix of their de-embedding cannot be inverted)" +
             NotExportedBecause(LossyFeedsReason(failed)));
    return false;
  }
  if (!active.empty()) {
    fail("the de-embedded results are not passive at " + FrequenciesText(active),
         " (largest singular value of S " + ValueText(worst) + ")" +
             NotExportedBecause(LossyFeedsReason(active)));
    return false;
  }
  // With z0 |Y| large S is -I to the last digits and its singular values show nothing: a port's
  // own conductance does.
  const std::vector<TNegativeConductance> conductances =
      store_.DeembeddedNegativeConductances(ExportStructure());
  std::optional<TNegativeConductance> worstPort;
  for (std::size_t i = 0; i < conductances.size(); ++i) {
    const TNegativeConductance& g = conductances[i];
    if (g.port < 0) continue;
    active.push_back(store_.Frequency(static_cast<int>(i)));
    if (!worstPort || g.siemens < worstPort->siemens) worstPort = g;
  }
  if (active.empty()) return true;
  fail("the de-embedded results are not passive at " + FrequenciesText(active),
       " (the conductance of port " + std::to_string(worstPort->port + 1) + " is " +
           ValueText(worstPort->siemens) + " S)" + NotExportedBecause(LossyFeedsReason(active)));
  return false;
}

std::vector<double> TSimulationRun::FrequenciesNotReached() const {
  // The sweep's frequencies as Sweep walks them: those neither stored nor failed were not reached,
  // each named once (a list may name one twice). A sweep of 200000 frequencies that an error ended
  // at its second took 26 s here when each one scanned the lists.
  TFrequencySet known(result_.FailedFrequencies);
  for (int i = 0; i < store_.FrequencyCount(); ++i)
    known.Insert(store_.Frequency(i));
  std::vector<double> notReached;
  for (const double f : sweep_.Frequencies(T_))
    if (!known.Contains(f)) {
      notReached.push_back(f);
      known.Insert(f);
    }
  return notReached;
}

void TSimulationRun::NoteFrequenciesNotReached() {
  const std::vector<double> notReached = FrequenciesNotReached();
  if (!notReached.empty() && !cutAt_) cutAt_ = notReached.front();
  std::vector<double>& missing = result_.FailedFrequencies;
  missing.insert(missing.end(), notReached.begin(), notReached.end());
  std::sort(missing.begin(), missing.end());
}

void TSimulationRun::JudgeStop() {
  if (fromFile_ || !cancel_.Requested()) return;
  std::vector<double> notReached = FrequenciesNotReached();
  if (notReached.empty()) {
    aborted_ = false;
    return;
  }
  aborted_ = true;
  if (!lastStored_ && abortedAt_ == 0.0) abortedAt_ = notReached.front();
  std::sort(notReached.begin(), notReached.end());
  stoppedBefore_ = std::move(notReached);
}

std::vector<double> TSimulationRun::FrequenciesNotComputed() const {
  std::vector<double> all = result_.FailedFrequencies;
  all.insert(all.end(), stoppedBefore_.begin(), stoppedBefore_.end());
  std::sort(all.begin(), all.end());
  return all;
}

void TSimulationRun::ReportFailedFrequencies(int written, bool rawWritten) const {
  if (result_.FailedFrequencies.empty()) return;
  const std::string raw = RawResultsFileName("", out_, ports_);
  // A raw file that could not be written has a line of its own.
  const std::string others = written == 0 ? ": no results are exported in " + raw
                             : rawWritten ? ": " + raw + " holds those of the other frequencies"
                                          : "";
  // The error itself is in the log already; this line says what it cost.
  const std::string cut =
      cutAt_ ? "the sweep ended in an error at " + FrequencyText(*cutAt_) + " GHz; " : std::string();
  LogAdd("Error: " + cut + "the network parameters at " + FrequenciesText(result_.FailedFrequencies) +
         (cutAt_ ? " were not computed" : " could not be computed") + others);
}

std::string TSimulationRun::NotComputedComment() const {
  return NotComputedCommentLine(FrequenciesNotComputed());
}

} // namespace quelmar
