#include "project/run_input_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "numerics/geometry.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/layer_stack.h"
#include "solver/simulation_driver.h"
#include "solver_settings/layer_values.h"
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

// "must not be above 100000 GHz, 100 THz", the bound every road keeps to.
std::string AboveBound() {
  return "must not be above " + FloatToStr(MaxFrequencyGHz) + " GHz, " + FloatToStr(MaxFrequencyGHz / 1000) +
         " THz";
}

// [GHz] The smallest step below f that the store tells from f (its own equality decides, by
// bisection).
double SmallestStepBelow(double f) {
  double apart = f, same = 0;
  for (int i = 0; i < 200 && apart - same > 1e-12 * apart; ++i) {
    const double mid = 0.5 * (same + apart);
    (IsEqualRel(f - mid, f) ? same : apart) = mid;
  }
  return apart;
}

// A step as the user reads it: rounded up to four significant digits.
double StepText(double step) {
  const double unit = std::pow(10.0, std::floor(std::log10(step)) - 3);
  return std::ceil(step / unit - 1e-6) * unit;
}

// The first two neighbours of the ascending `asked` that the store takes for one frequency
// (IsEqualRel); the same frequency asked twice is one frequency, as asked.
std::optional<std::size_t> FirstTooClose(const std::vector<double>& asked) {
  for (std::size_t k = 1; k < asked.size(); ++k)
    if (asked[k - 1] != asked[k] && IsEqualRel(asked[k - 1], asked[k])) return k;
  return std::nullopt;
}

// The frequencies of an even sweep of `points` points, as the run steps them.
std::vector<double> EvenSweep(int points) {
  TFrequencyPlan plan = FrequencyPlan;
  plan.NStep = points;
  return TSweepSequence::Even(plan).Frequencies(points);
}

// Frequencies the store takes for one are computed once and kept once: a sweep or a list that
// asks for two such would come back thinned without a word.
std::string SpacingFault(bool ownFrequencyList) {
  std::vector<double> asked;
  if (ownFrequencyList) {
    asked = UserFrequencyList;
    std::sort(asked.begin(), asked.end());
  } else if (NStep >= 2 && NStep <= kMaxRunFrequencies) {
    asked = EvenSweep(NStep);
  }
  const std::optional<std::size_t> k = FirstTooClose(asked);
  if (!k) return {};
  const auto text = [](double f, int digits) { return FloatToStrF(f, FloatFormat::General, digits, 0); };
  const double a = asked[*k - 1], b = asked[*k];
  const double top = ownFrequencyList ? b : asked.back();
  const double step = SmallestStepBelow(top);
  std::string fault = kRefused + "the frequencies " + text(a, 8) + " and " + text(b, 8) + " GHz of the " +
                      (ownFrequencyList ? "list" : "sweep") +
                      " are too close for the program to tell them apart; the smallest step it can compute " +
                      (ownFrequencyList ? "at " : "up to ") + text(top, 8) + " GHz is " +
                      text(StepText(step), 4) + " GHz";
  if (ownFrequencyList) return fault;
  // The most points the sweep can have: the estimate from the step is checked by stepping the
  // sweep as the run would, and moved until the next point more would be refused (the stepping's
  // round-off decides at the last point).
  const auto fits = [](int points) { return !FirstTooClose(EvenSweep(points)); };
  int most = static_cast<int>(
      std::clamp<double>(std::floor((FMaxGHz - FMinGHz) / step) + 1, 1, static_cast<double>(NStep - 1)));
  // The estimate is off by a few points at most: the walks are bounded all the same.
  for (int tries = 0; most > 1 && tries < 1000 && !fits(most); ++tries)
    --most;
  for (int tries = 0; most + 1 < NStep && tries < 1000 && fits(most + 1); ++tries)
    ++most;
  return fault + " (NSTEP = " + IntToStr(most) + " at most)";
}

// "must not be below 1 Hz", the bound every road keeps to.
std::string BelowBound() {
  return "must not be below " + FloatToStr(MinFrequencyGHz * 1e9) + " Hz";
}

std::string SweepFault(bool ownFrequencyList) {
  if (!Positive(FMinGHz))
    return kRefused + "the start frequency must be a positive number of GHz (FMIN = " + FloatToStr(FMinGHz) +
           ")";
  if (!Positive(FMaxGHz))
    return kRefused + "the stop frequency must be a positive number of GHz (FMAX = " + FloatToStr(FMaxGHz) +
           ")";
  if (ownFrequencyList) {
    for (std::size_t k = 0; k < UserFrequencyList.size(); ++k) {
      const std::string which = "frequency " + IntToStr(static_cast<std::int64_t>(k + 1)) + " of the list ";
      // Only a project's "/F=" line holds one that is no number: the line is named.
      if (!std::isfinite(UserFrequencyList[k]))
        return kRefused + which + "is not a finite number (\"/F=\" line " +
               IntToStr(static_cast<std::int64_t>(k + 1)) + " of the project)";
      if (!Positive(UserFrequencyList[k]))
        return kRefused + which + "must be a positive number of GHz (" + FloatToStr(UserFrequencyList[k]) +
               ")";
      if (UserFrequencyList[k] < MinFrequencyGHz)
        return kRefused + which + BelowBound() + " (" + FloatToStr(UserFrequencyList[k]) + " GHz)";
      if (UserFrequencyList[k] > MaxFrequencyGHz)
        return kRefused + which + AboveBound() + " (" + FloatToStr(UserFrequencyList[k]) + " GHz)";
    }
    return SpacingFault(true);
  }
  // Both ends, as for their sign: a one-point sweep's stop is still the project's highest frequency.
  if (FMinGHz > MaxFrequencyGHz)
    return kRefused + "the start frequency " + AboveBound() + " (FMIN = " + FloatToStr(FMinGHz) + ")";
  if (FMaxGHz > MaxFrequencyGHz)
    return kRefused + "the stop frequency " + AboveBound() + " (FMAX = " + FloatToStr(FMaxGHz) + ")";
  if (FMinGHz < MinFrequencyGHz)
    return kRefused + "the start frequency " + BelowBound() + " (FMIN = " + FloatToStr(FMinGHz) + ")";
  if (FMaxGHz < MinFrequencyGHz)
    return kRefused + "the stop frequency " + BelowBound() + " (FMAX = " + FloatToStr(FMaxGHz) + ")";
  if (NStep < 1)
    return kRefused + "the number of frequency points must be at least 1 (NSTEP = " + IntToStr(NStep) + ")";
  // The sweep steps by (FMAX - FMIN) / (NSTEP - 1): a stop below the start would run downwards.
  if (NStep > 1 && FMaxGHz < FMinGHz)
    return kRefused + "fmax MUST be greater than fmin (FMIN = " + FloatToStr(FMinGHz) +
           ", FMAX = " + FloatToStr(FMaxGHz) + ")";
  return SpacingFault(false);
}

std::string SizeFault() {
  if (!Positive(BoxDimX) || !Positive(BoxDimZ))
    return kRefused + "the box sizes must be positive numbers of metres (" + FloatToStr(BoxDimX) + " x " +
           FloatToStr(BoxDimZ) + ")";
  for (int i = 1; i <= NSubs && i < static_cast<int>(HLayer.size()); ++i)
    if (!NotNegative(HLayer[static_cast<std::size_t>(i)]))
      return kRefused + "the thickness of " + LayerWords(i, NSubs) + " must not be negative (" +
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
  // A shape reaching beyond the box would be meshed where no current can flow, its ports left on
  // no cell, after a fill of every frequency. An edge on a wall by the wall tolerance (a shape
  // typed up to a wall, a box typed in another unit) is no reach: the mesh starts it at the wall.
  static constexpr std::array<const char*, 4> kSides = {"left", "right", "top", "bottom"};
  for (std::size_t k = 0; k < ListaOggetti.size(); ++k) {
    const TMyShape& s = *ListaOggetti[k];
    const double right = s.Posx + s.Dimx, bottom = s.Posy + s.Dimz;
    const std::array<double, 4> past = {
        s.Posx < 0 && !OnLowWall(s.Posx, BoxDimX) ? -s.Posx : 0.0,
        right > BoxDimX && !OnHighWall(right, BoxDimX) ? right - BoxDimX : 0.0,
        s.Posy < 0 && !OnLowWall(s.Posy, BoxDimZ) ? -s.Posy : 0.0,
        bottom > BoxDimZ && !OnHighWall(bottom, BoxDimZ) ? bottom - BoxDimZ : 0.0};
    const auto wall = std::max_element(past.begin(), past.end());
    if (!(*wall > 0)) continue;
    // In the project's display unit, to the digits that tell an edge from the wall.
    const std::string unit = " " + LengthUnitName();
    const auto inUnit = [](double metres) {
      return FloatToStrF(metres / LengthUnit, FloatFormat::General, 8, 0);
    };
    return kRefused + "shape " + IntToStr(static_cast<std::int64_t>(k + 1)) + " reaches beyond the box (" +
           inUnit(*wall) + unit + " past its " + kSides[static_cast<std::size_t>(wall - past.begin())] +
           " wall; it spans " + inUnit(s.Posx) + " to " + inUnit(right) + unit + " along x and " +
           inUnit(s.Posy) + " to " + inUnit(bottom) + unit + " along z, the box " + inUnit(BoxDimX) + " x " +
           inUnit(BoxDimZ) + unit + "): bring it inside the box";
  }
  // A port read off its wall (the editor drops one an edit takes away) would be given no cell and
  // excite nothing: the run would compute a network with one port fewer than the project holds.
  if (const auto off = EdgePortsOffTheirWalls(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ); !off.empty())
    return kRefused + PortsOffTheirWallsWords(off) + ": bring " +
           (off.size() == 1 ? "the side" : "each side") + " to its wall, or delete the port";
  if (DeembedOn)
    for (std::size_t side = 0; side < kSides.size(); ++side)
      if (!NotNegative(DeEmbDistance[side]))
        return kRefused + "the de-embedding length of the " + kSides[side] + " side must be " +
               (std::isnan(DeEmbDistance[side])
                    ? "a number of metres (it is not a number)"
                    : "a finite number of metres, not negative (" + FloatToStr(DeEmbDistance[side]) + " m)");
  return {};
}

// A layer value fixed at one the stack's fields are undefined for, or at a negative loss: no
// frequency could be computed.
std::string StackFault() {
  const TLayerValueFault fault = ConstantLayerValueFault(LayerStack, EnclosureWalls);
  return fault.empty() ? std::string() : kRefused + fault.what + " (" + fault.why + ")";
}

} // namespace

std::string RunInputFault(bool ownFrequencyList) {
  // A value the file did not hold would be computed as if it did (an option word read as 0 turns
  // the de-embedding off): the line is named, as a frequency line without a number is.
  if (!LinesWithoutNumber.empty())
    return kRefused + LinesWithoutNumber.front() +
           " of the project holds no number (read as 0); set the value wanted and save the project";
  std::string fault = SweepFault(ownFrequencyList);
  if (fault.empty()) fault = SizeFault();
  return fault.empty() ? StackFault() : fault;
}

std::string PortsOffTheirWallsWords(const std::vector<TPortOffItsWall>& off) {
  static constexpr std::array<const char*, 4> kSides = {"left", "right", "top", "bottom"};
  const std::string unit = " " + LengthUnitName();
  const auto inUnit = [](double metres) {
    return FloatToStrF(metres / LengthUnit, FloatFormat::General, 8, 0);
  };
  std::string words;
  for (const TPortOffItsWall& o : off) {
    if (o.shape < 0 || o.shape >= static_cast<int>(ListaOggetti.size()) || o.side < 0 || o.side > 3) continue;
    const TMyShape& s = *ListaOggetti[static_cast<std::size_t>(o.shape)];
    const bool alongX = o.side < 2;
    const double at = o.side == 0   ? s.Posx
                      : o.side == 1 ? s.Posx + s.Dimx
                      : o.side == 2 ? s.Posy
                                    : s.Posy + s.Dimz;
    const double wall = o.side == 1 ? BoxDimX : o.side == 3 ? BoxDimZ : 0.0;
    const std::string side = kSides[static_cast<std::size_t>(o.side)];
    words += (words.empty() ? "" : "; ") + std::string("port ") + IntToStr(o.port + 1) + " stands " +
             inUnit(o.gap) + unit + " short of its " + side + " wall (the " + side + " side of shape " +
             IntToStr(o.shape + 1) + " lies at " + inUnit(at) + unit + " along " + (alongX ? "x" : "z") +
             ", the wall at " + inUnit(wall) + unit + ")";
  }
  return words;
}

std::string PortsReadOffTheirWallsText(const std::vector<TPortOffItsWall>& off) {
  if (off.empty()) return {};
  std::string words = PortsOffTheirWallsWords(off);
  words[0] = 'P';
  const bool one = off.size() == 1;
  return words + (one ? ": the port is kept as read" : ": the ports are kept as read") +
         ", and the project cannot be computed until " + (one ? "its side reaches" : "each side reaches") +
         " the wall or the port is deleted";
}

std::string OutputNameFault(const std::string& projectFile, const std::string& out, int ports, bool deembed) {
  const std::string folder = ExtractFilePath(projectFile);
  std::vector<std::string> names = {ChangeFileExt(projectFile, ".dat"),
                                    RawResultsFileName(folder, out, ports)};
  if (deembed) names.push_back(DeembeddedFileName(folder, out, ports));
  // The longest of them is named: a shorter name that also cannot exist goes with it.
  const std::string& longest =
      *std::max_element(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return ExtractFileName(a).size() < ExtractFileName(b).size();
      });
  const std::size_t length = ExtractFileName(longest).size(), limit = NameLimit(folder);
  if (length <= limit) return {};
  return kRefused + "the name of the result file " + longest + " would be " + IntToStr(std::int64_t(length)) +
         " bytes long, more than the " + IntToStr(std::int64_t(limit)) +
         " a file name may have in its folder; give the project a shorter name";
}

std::vector<std::string> RunResultFiles(const std::string& projectFile, const std::string& out, int ports,
                                        bool deembed, const std::array<int, 4>& standardPorts, bool currents,
                                        bool asymptotic) {
  const std::string folder = ExtractFilePath(projectFile);
  const std::string base = ChangeFileExt(ExtractFileName(projectFile), "");
  std::vector<std::string> names = {RawResultsFileName(folder, out, ports)};
  if (deembed && std::any_of(standardPorts.begin(), standardPorts.end(), [](int n) { return n > 0; })) {
    names.push_back(DeembeddedFileName(folder, out, ports));
    // The save names the standards after the project, whatever the outputs' base name.
    for (int side = 0; side < 4; ++side)
      if (const int n = standardPorts[static_cast<std::size_t>(side)]; n > 0)
        names.push_back(ReadStandardFileName(folder, "Y" + base, side, n));
  }
  if (currents) names.push_back(ChangeFileExt(projectFile, ".dat"));
  if (asymptotic) names.push_back(ChangeFileExt(projectFile, ".~mp"));
  return names;
}

std::string SaveTargetFault(const std::string& projectFile, const std::vector<std::string>& resultFiles) {
  const std::string cannot = kRefused + "its results could not be saved: ";
  const std::string elsewhere = "save the project under another name";
  const std::string folder = ExtractFileDir(projectFile);
  // Every file of the save, the project's own too, is made new in the folder.
  if (::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int err = errno;
    return cannot + "the folder " + (folder.empty() ? "." : folder) +
           (err == ENOENT ? " does not exist"
                          : " cannot be written (" + IOErrorMessage(IOResultFromErrno(err, true)) + ")") +
           "; " + elsewhere;
  }
  std::vector<std::string> names = {projectFile};
  names.insert(names.end(), resultFiles.begin(), resultFiles.end());
  for (const std::string& name : names) {
    if (IsReadOnlyFile(name)) return cannot + name + " is read-only; make it writable, or " + elsewhere;
    if (const int code = ReplaceableName(name))
      return cannot + WriteErrorText(name, code) + "; move it away, or " + elsewhere;
  }
  return {};
}

namespace {

// Footprints that share an area (bounding rectangles; a shared edge does not count).
bool FootprintsOverlap(const TMyShape& a, const TMyShape& b) {
  return a.Posx < b.Posx + b.Dimx && b.Posx < a.Posx + a.Dimx && a.Posy < b.Posy + b.Dimz &&
         b.Posy < a.Posy + a.Dimz;
}

// In 3D mode every conductor is a block through its layer, its currents along the layer uniform
// over the layer's thickness (or over a sub-section). A vertical current that enters a conductor
// on the next layer meets those currents only through the charge between its end face and their
// spread: a capacitance in series with the via, of the order of eps A / thickness, that resonates
// with the cells' inductances. A 0.6 mm via to ground under a 0.6 mm strip in a 35 um layer then
// hardly shorts the line (|S21| 0.995 to 0.76 over 0.5-5 GHz, where the 2.5D via gives 0.009 to
// 0.094), and under a 10 nm layer the resonances make a sweep jump (|S21| 0.088, 0.001 and 0.090
// at 0.6, 0.7 and 0.8 GHz). A 2.5D project joins them at one plane. One line names every
// overlapping pair of layers, so a via between two conductors is warned of once.
void AddViaJunctionWarnings(std::vector<std::string>& warnings) {
  if (Mode25D) return;
  // The shapes of each layer, gathered once: a large layout is not scanned again for each one.
  std::map<int, std::vector<const TMyShape*>> onLayer;
  for (const auto& s : ListaOggetti)
    onLayer[s->DLayer].push_back(s.get());
  std::string pairs;
  for (int L = NSubs - 3; L >= 2; --L) {
    const auto lower = onLayer.find(L), upper = onLayer.find(L + 1);
    if (lower == onLayer.end() || upper == onLayer.end()) continue;
    const bool touch = std::any_of(lower->second.begin(), lower->second.end(), [&](const TMyShape* l) {
      return std::any_of(upper->second.begin(), upper->second.end(),
                         [&](const TMyShape* u) { return FootprintsOverlap(*l, *u); });
    });
    if (!touch) continue;
    pairs += (pairs.empty() ? "" : ", ") + IntToStr(NSubs - L - 1) + " and " + IntToStr(NSubs - L - 2);
  }
  if (pairs.empty()) return;
  warnings.push_back("Warning: in 3D mode a via may not connect to the conductor above it at all "
                     "(overlapping conductors on layers " +
                     pairs +
                     "): its vertical current reaches the current along that conductor only through a "
                     "small capacitance, so a via to ground may hardly short its line and the results "
                     "can jump from one frequency to the next. Vias are computed reliably in 2.5D mode "
                     "(\"2.5D simulation\")");
}

} // namespace

std::vector<std::string> RunInputWarnings() {
  std::vector<std::string> warnings;
  AddViaJunctionWarnings(warnings);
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
