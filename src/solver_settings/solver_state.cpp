#include "solver_settings/solver_state.h"
#include "solver_settings/project_folder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "numerics/geometry.h"
#include "numerics/physical_constants.h"
#include "platform/number_text.h"

namespace quelmar {

// Before InitSolverDefaults runs, the values the layout model may read already describe the
// default stack and sweep.
int ResultFrequencyCount = 0;

std::vector<std::string> LinesWithoutNumber;
double HStdBoxSize = 0.0;
double VStdBoxSize = 0.0;
std::atomic<bool> AbortRequested{false};
std::atomic<bool> AbortDecided{false};
namespace {
bool simulationRunning = false;
} // namespace
bool SimulationRunning() {
  return simulationRunning;
}
void SetSimulationRunning(bool running) {
  simulationRunning = running;
}
thread_local bool SolvingSystem = false;
TProjectResults ProjectResults;
int NumConductorLevels = 1;
int NumEditLevels = 0;

std::string DataFileName;
thread_local std::string FileErrorText;
TCurrentFileCursor CurrentFileCursor;

std::string ProgramFolder;
std::string ProjectFileName;

namespace {

// Folder of the running program with a trailing separator; the working folder when the program
// file cannot be found (a stripped-down /proc).
std::string FolderOfProgramFile() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path folder = ec ? std::filesystem::current_path(ec) : exe.parent_path();
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return a == b || std::filesystem::equivalent(a, b, ec);
}

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

} // namespace

std::string NewProjectFolder() {
  const std::size_t slash = ProjectFileName.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : ProjectFileName.substr(0, slash + 1);
  std::error_code ec;
  if (folder.empty() || SameFolder(folder, ProgramFolder))
    folder = WithSeparator(std::filesystem::current_path(ec).string());
  if (ec || SameFolder(folder, ProgramFolder)) {
    const char* home = std::getenv("HOME");
    if (home && *home) folder = WithSeparator(home);
  }
  return folder;
}

void SetFrequencyPlan(const TFrequencyPlan& plan) {
  TProgramRunSettings::settings_.plan = plan;
}

void SetModeCounts(const TModeCounts& modes) {
  TProgramRunSettings::settings_.modes = modes;
}

void SetEnclosureWalls(const TEnclosureWalls& walls) {
  TProgramRunSettings::settings_.walls = walls;
}

void SetSolverOptions(const TSolverOptions& options) {
  TProgramRunSettings::settings_.options = options;
}

void InitSolverDefaults() {
  // NStep, the approximation counts, the symmetry planes and the options other than
  // KeepAsymptoticInfo keep what they hold: the project reader or the user sets them.
  TFrequencyPlan plan = FrequencyPlan;
  plan.FMinGHz = 1;
  plan.FMaxGHz = 2;
  plan.UserFrequencyList.clear();
  SetFrequencyPlan(plan);
  ResultFrequencyCount = 0;

  TModeCounts modes = ModeCounts;
  modes.NMax = 16;
  modes.MMax = 16;
  SetModeCounts(modes);

  TEnclosureWalls walls = EnclosureWalls;
  walls.TopWallClosed = true;
  walls.TopWallPMC = false;
  walls.BottomWallPMC = false;
  walls.RightWallPMC = false;
  walls.LowerWallPMC = false;
  walls.BottomWallClosed = true;
  // A stale open-end flag next to the conductor flag would be saved as an open end by the
  // settings writer and come back as one: a new project starts with plain conductor ends.
  walls.TopWallOpen = false;
  walls.BottomWallOpen = false;
  SetEnclosureWalls(walls);

  TSolverOptions options = SolverOptions;
  options.KeepAsymptoticInfo = false;
  SetSolverOptions(options);

  ResetLayerStack();

  ProgramFolder = FolderOfProgramFile();
  ProjectFileName.clear(); // a new start names its project in the starting folder
  const std::string folder = NewProjectFolder();
  DataFileName = folder + "Data.dat";
  ProjectFileName = folder + "Untitled.KVX";

  FileErrorText.clear();

  NumConductorLevels = 1;
  NumEditLevels = 2;
}

double SweepStepGHz(const TFrequencyPlan& plan) {
  return plan.NStep >= 2 ? (plan.FMaxGHz - plan.FMinGHz) / (plan.NStep - 1) : 0;
}

TSweepSequence::TSweepSequence(const TFrequencyPlan& plan, bool ownList)
    : list_(ownList ? plan.UserFrequencyList : std::vector<double>{}), fMinGHz_(plan.FMinGHz),
      stepGHz_(SweepStepGHz(plan)),
      passes_(ownList ? static_cast<int>(plan.UserFrequencyList.size()) : std::max(plan.NStep, 0)) {}

TSweepSequence TSweepSequence::Even(const TFrequencyPlan& plan) {
  return TSweepSequence(plan, false);
}

TSweepSequence TSweepSequence::Stored(const TFrequencyPlan& plan, bool ownList, int count) {
  TSweepSequence sweep(plan, true);
  if (!ownList) sweep.passes_ = std::max(count, 0);
  return sweep;
}

double TSweepSequence::First() const {
  return list_.empty() ? fMinGHz_ : list_.front();
}

double TSweepSequence::After(double freqGHz, int k) const {
  if (k < 0 || list_.size() <= static_cast<std::size_t>(k)) return freqGHz + stepGHz_;
  return list_[static_cast<std::size_t>(k)];
}

std::vector<double> TSweepSequence::Frequencies(int passes) const {
  std::vector<double> sweep;
  sweep.reserve(static_cast<std::size_t>(std::max(passes, 0)));
  double f = First();
  for (int k = 1; k <= passes; ++k) {
    sweep.push_back(f);
    f = After(f, k);
  }
  return sweep;
}

namespace {

// Ascending order with a value that is not a number last.
bool Below(double a, double b) {
  return a < b || (!std::isnan(a) && std::isnan(b));
}

bool SameFrequency(double entry, double fGHz) {
  return !std::isnan(entry) && IsEqualRel(entry, fGHz);
}

// The rule both look-ups share: the entries equal to f are one run of the ascending order, and
// `past` is the first entry above f. The last entry of that run, or `last` when there is none.
template <typename It> It LastEqual(It first, It last, It past, double fGHz) {
  while (past != last && SameFrequency(*past, fGHz))
    ++past;
  if (past != first && SameFrequency(*std::prev(past), fGHz)) return std::prev(past);
  return last;
}

} // namespace

bool FindFrequency(const std::vector<double>& ascending, double fGHz, int& index) {
  // By bisection: a sweep or a reload asks once per frequency, and a scan of the list made that
  // quadratic in the frequencies.
  index = static_cast<int>(ascending.size());
  if (std::isnan(fGHz)) return false;
  const auto past = std::upper_bound(ascending.begin(), ascending.end(), fGHz, Below);
  const auto found = LastEqual(ascending.begin(), ascending.end(), past, fGHz);
  if (found != ascending.end()) {
    index = static_cast<int>(found - ascending.begin());
    return true;
  }
  index =
      static_cast<int>(std::lower_bound(ascending.begin(), ascending.end(), fGHz, Below) - ascending.begin());
  return false;
}

TFrequencySet::TFrequencySet(const std::vector<double>& fGHz) {
  for (const double f : fGHz)
    Insert(f);
}

void TFrequencySet::Insert(double fGHz) {
  if (!std::isnan(fGHz)) set_.insert(fGHz); // equals nothing, and would break the set's order
}

bool TFrequencySet::Contains(double fGHz) const {
  if (std::isnan(fGHz)) return false;
  return LastEqual(set_.begin(), set_.end(), set_.upper_bound(fGHz), fGHz) != set_.end();
}

std::string FrequenciesText(const std::vector<double>& fGHz) {
  constexpr std::size_t listed = 6;
  const auto number = [](double f) { return FloatToStrF(f, FloatFormat::General, 8, 0); };
  // Seven are listed whole: "and 1 more" would save nothing.
  const std::size_t shown = fGHz.size() > listed + 1 ? listed : fGHz.size();
  std::string text;
  for (std::size_t i = 0; i < shown; ++i)
    text += (i ? ", " : "") + number(fGHz[i]);
  text += " GHz";
  if (shown == fGHz.size()) return text;
  const auto [low, high] = std::minmax_element(fGHz.begin() + static_cast<std::ptrdiff_t>(shown), fGHz.end());
  return text + " and " + std::to_string(fGHz.size() - shown) + " more frequencies from " + number(*low) +
         " to " + number(*high) + " GHz";
}

double MaxLayerPermittivity(LayerComplexArray layers, int count) {
  double result = 0;
  for (int i = 1; i <= count && i <= MaxLayers; ++i)
    if (layers[i].Re > result) result = layers[i].Re;
  return result;
}

TFrequencyState FrequencyStateAt(const TRunSettings& run, double fGHz) {
  return FrequencyStateAt(run, LayerStack, fGHz);
}

TFrequencyState FrequencyStateAt(const TRunSettings& run, const TLayerStack& stack, double fGHz) {
  TFrequencyState s;
  s.freqGHz = fGHz;
  s.omegaEps0 = {OmegaEps0PerGHz * fGHz, 0};
  s.omegaMu0 = {OmegaMu0PerGHz * fGHz, 0};
  s.k0 = K0PerGHz * fGHz;
  s.k0Squared = s.k0 * s.k0;
  s.nSubs = stack.NSubs;
  s.epsLayer = stack.EpsLayer;
  s.muLayer = stack.MuLayer;
  s.sigmaLayer = stack.SigmaLayer;
  s.tandLayer = stack.TandLayer;
  s.hLayer = stack.HLayer;
  s.nfyLayer = stack.NfyLayer;
  s.nfFactorLayer = stack.NfFactorLayer;
  s.rightWallPMC = run.walls.RightWallPMC;
  s.lowerWallPMC = run.walls.LowerWallPMC;
  s.walls = run.walls;
  s.evanescentFactor = run.options.EvanescentFactor;
  SetLayerFrequencyValues(s);
  return s;
}

void SetLayerFrequencyValues(TFrequencyState& s) {
  for (int i = 1; i <= s.nSubs && i <= MaxLayers; ++i) {
    CMULT(s.omegaEps0, s.epsLayer[i], s.omegaEpsLayer[i]);
    CMULT(s.omegaMu0, s.muLayer[i], s.omegaMuLayer[i]);
  }
}

} // namespace quelmar
