#include "project/low_frequency_limit.h"

#include <algorithm>
#include <cmath>

#include "layout/state.h"
#include "numerics/physical_constants.h"
#include "platform/number_text.h"
#include "project/layer_stack.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// The finest cell length along either axis [m]; 0 when there is none.
double FinestLength(const TFinestCells& finest) {
  const double x = finest.lengthX > 0 ? finest.lengthX : INFINITY;
  const double z = finest.lengthZ > 0 ? finest.lengthZ : INFINITY;
  const double l = std::min(x, z);
  return std::isfinite(l) ? l : 0.0;
}

// Up to two significant digits, rounded up: the limit named is one the run accepts.
double RoundedUp(double v) {
  const double unit = std::pow(10.0, std::floor(std::log10(v)) - 1);
  return std::ceil(v / unit - 1e-9) * unit;
}

std::string HertzText(double hz) {
  if (hz >= 1e6) return FloatToStr(hz / 1e6) + " MHz";
  if (hz >= 1e3) return FloatToStr(hz / 1e3) + " kHz";
  return FloatToStr(hz) + " Hz";
}

} // namespace

double LowestFrequencyGHz(const TFinestCells& finest) {
  const double cell = FinestLength(finest);
  if (!(cell > 0)) return 0.0;
  // k0 as the run computes it, K0PerGHz per GHz.
  const double hz = MinWavenumberCellProduct / (K0PerGHz * cell) * 1e9;
  return RoundedUp(hz) / 1e9;
}

std::string LowFrequencyFault(double lowestGHz, const TFinestCells& finest, bool ownFrequencyList) {
  const double limit = LowestFrequencyGHz(finest);
  if (!(lowestGHz < limit)) return {};
  const std::string cell = FloatToStrF(FinestLength(finest) / LengthUnit, FloatFormat::General, 4, 0);
  return "Unable to start computation: " +
         std::string(ownFrequencyList ? "the lowest frequency of the list" : "the start frequency") + " (" +
         FloatToStr(lowestGHz) + " GHz) is below " + FloatToStr(limit) + " GHz (" + HertzText(limit * 1e9) +
         "), the lowest frequency this structure can be computed at: below it the charge part of the "
         "moment-method matrix swamps its current part in double precision with cells as fine as " +
         cell + " " + LengthUnitName() + ", and the results would be wrong; compute from " +
         FloatToStr(limit) + " GHz up, or mesh with coarser cells";
}

double LowestAskedFrequencyGHz(bool ownFrequencyList) {
  if (!ownFrequencyList) return FMinGHz;
  // A list that asks for nothing computes nothing.
  if (UserFrequencyList.empty()) return INFINITY;
  return *std::min_element(UserFrequencyList.begin(), UserFrequencyList.end());
}

} // namespace quelmar
