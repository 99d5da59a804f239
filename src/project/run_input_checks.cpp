#include "project/run_input_checks.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "layout/shape.h"
#include "layout/state.h"
#include "platform/number_text.h"
#include "project/layer_stack.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

const std::string kRefused = "Unable to start computation: ";

bool Positive(double v) {
  return std::isfinite(v) && v > 0;
}
bool NotNegative(double v) {
  return std::isfinite(v) && v >= 0;
}

std::string SweepFault(bool ownFrequencyList) {
  if (!Positive(FMinGHz))
    return kRefused + "the start frequency must be a positive number of GHz (FMIN = " + FloatToStr(FMinGHz) +
           ")";
  if (!Positive(FMaxGHz))
    return kRefused + "the stop frequency must be a positive number of GHz (FMAX = " + FloatToStr(FMaxGHz) +
           ")";
  if (ownFrequencyList) {
    for (std::size_t k = 0; k < UserFrequencyList.size(); ++k)
      if (!Positive(UserFrequencyList[k]))
        return kRefused + "frequency " + IntToStr(static_cast<std::int64_t>(k + 1)) +
               " of the list must be a positive number of GHz (" + FloatToStr(UserFrequencyList[k]) + ")";
    return {};
  }
  if (NStep < 1)
    return kRefused + "the number of frequency points must be at least 1 (NSTEP = " + IntToStr(NStep) + ")";
  // The sweep steps by (FMAX - FMIN) / (NSTEP - 1): a stop below the start would run downwards.
  if (NStep > 1 && FMaxGHz < FMinGHz)
    return kRefused + "fmax MUST be greater than fmin (FMIN = " + FloatToStr(FMinGHz) +
           ", FMAX = " + FloatToStr(FMaxGHz) + ")";
  return {};
}

std::string SizeFault() {
  if (!Positive(BoxDimX) || !Positive(BoxDimZ))
    return kRefused + "the box sizes must be positive numbers of metres (" + FloatToStr(BoxDimX) + " x " +
           FloatToStr(BoxDimZ) + ")";
  for (int i = 1; i <= NSubs && i < static_cast<int>(HLayer.size()); ++i)
    if (!NotNegative(HLayer[static_cast<std::size_t>(i)]))
      return kRefused + "the thickness of layer " + IntToStr(i) + " must not be negative (" +
             FloatToStr(HLayer[static_cast<std::size_t>(i)]) + " m)";
  for (std::size_t k = 0; k < ListaOggetti.size(); ++k) {
    const TMyShape& s = *ListaOggetti[k];
    bool ok = std::isfinite(s.Posx) && std::isfinite(s.Posy) && NotNegative(s.Dimx) && NotNegative(s.Dimz);
    for (const TRealPoint& p : s.RPoints)
      ok = ok && std::isfinite(p.x) && std::isfinite(p.y);
    if (!ok)
      return kRefused + "shape " + IntToStr(static_cast<std::int64_t>(k + 1)) +
             " has a negative size or a position that is not a number";
  }
  static constexpr std::array<const char*, 4> kSides = {"left", "right", "top", "bottom"};
  if (DeembedOn)
    for (std::size_t side = 0; side < kSides.size(); ++side)
      if (!NotNegative(DeEmbDistance[side]))
        return kRefused + "the de-embedding length of the " + kSides[side] + " side must not be negative (" +
               FloatToStr(DeEmbDistance[side]) + " m)";
  return {};
}

} // namespace

std::string RunInputFault(bool ownFrequencyList) {
  std::string fault = SweepFault(ownFrequencyList);
  return fault.empty() ? SizeFault() : fault;
}

std::vector<std::string> RunInputWarnings() {
  std::vector<std::string> warnings;
  const double side = std::min(BoxDimX, BoxDimZ);
  if (!Positive(side)) return warnings;
  const auto inUnit = [](double metres) {
    return FloatToStrF(metres / LengthUnit, FloatFormat::General, 6, 2);
  };
  const std::string unit = LengthUnitName();
  for (int L = 2; L <= NSubs - 1 && L < static_cast<int>(HLayer.size()); ++L) {
    const int displayNumber = NSubs - L - 1;
    if (Mode25D && displayNumber % 2 == 1) continue; // path layers: zero thickness in the model
    if (SenseLayerOn && L == NSubs - 2) continue;    // the sense sheet
    // A layer that holds conductors may be as thin as their metal (the default 10 nm host of
    // a 3D project); a substrate holds none.
    if (std::any_of(ListaOggetti.begin(), ListaOggetti.end(), [L](const auto& s) { return s->DLayer == L; }))
      continue;
    const double h = HLayer[static_cast<std::size_t>(L)];
    if (!(h > 0) || h >= side / 1000) continue;
    warnings.push_back("Warning: layer " + IntToStr(displayNumber) + " is " + inUnit(h) + " " + unit +
                       " thick, less than a thousandth of the box (" + inUnit(side) + " " + unit +
                       "); was its thickness typed in another length unit?");
  }
  return warnings;
}

} // namespace quelmar
