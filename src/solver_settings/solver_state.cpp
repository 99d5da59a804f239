#include "solver_settings/solver_state.h"
#include "solver_settings/project_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "numerics/physical_constants.h"

namespace quelmar {

// Before InitSolverDefaults runs, the values the layout model may read already describe the
// default stack and sweep.
TFrequencyPlan FrequencyPlan;
TModeCounts ModeCounts;
int ResultFrequencyCount = 0;

TEnclosureWalls EnclosureWalls;

bool DeembedOn = false;
bool AsymptoticOn = false;
TAsymptoticInfo AsymptoticInfo;
bool KeepAsymptoticInfo = false;
// Every session starts at 3, whether or not an editor window ever opens: a headless run must not
// see 0, which would clamp every evanescent mode's line to zero electrical length.
double EvanescentFactor = 3.0;
double HStdBoxSize = 0.0;
double VStdBoxSize = 0.0;
std::atomic<bool> AbortRequested{false};
bool SimulationRunning = false;
thread_local bool SolvingSystem = false;
bool ResultsAvailable = false;
bool ResultsFromFile = false;
int NumConductorLevels = 1;
int NumEditLevels = 0;

double K0PerGHz = FreeSpaceK0PerGHz;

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

void InitSolverDefaults() {
  FMinGHz = 1;
  FMaxGHz = 2;
  ResultFrequencyCount = 0;

  UserFrequencyList.clear();

  NMax = 16;
  MMax = 16;

  TopWallClosed = true;
  TopWallPMC = false;
  BottomWallPMC = false;
  RightWallPMC = false;
  LowerWallPMC = false;
  KeepAsymptoticInfo = false;
  BottomWallClosed = true;
  ResultsFromFile = false;
  // A stale open-end flag next to the conductor flag would be saved as an open end by the
  // settings writer and come back as one: a new project starts with plain conductor ends.
  TopWallOpen = false;
  BottomWallOpen = false;

  ResetLayerStack();

  ProgramFolder = FolderOfProgramFile();
  ProjectFileName.clear(); // a new start names its project in the starting folder
  const std::string folder = NewProjectFolder();
  DataFileName = folder + "Data.dat";
  ProjectFileName = folder + "Untitled.KVX";

  K0PerGHz = FreeSpaceK0PerGHz;

  FileErrorText.clear();

  NumConductorLevels = 1;
  NumEditLevels = 2;
}

double SweepStepGHz() {
  return NStep >= 2 ? (FMaxGHz - FMinGHz) / (NStep - 1) : 0;
}

double MaxLayerPermittivity(LayerComplexArray layers, int count) {
  double result = 0;
  for (int i = 1; i <= count && i <= MaxLayers; ++i)
    if (layers[i].Re > result) result = layers[i].Re;
  return result;
}

TFrequencyState FrequencyStateAt(double fGHz) {
  return FrequencyStateAt(LayerStack, fGHz);
}

TFrequencyState FrequencyStateAt(const TLayerStack& stack, double fGHz) {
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
  s.rightWallPMC = RightWallPMC;
  s.lowerWallPMC = LowerWallPMC;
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
