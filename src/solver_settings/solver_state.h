// Settings and run state of the electromagnetic solver: the frequency sweep, the box-mode counts,
// the dielectric stack (up to MaxLayers layers), the enclosure walls, the solver options, the
// run-state flags shared with the user interface and the per-frequency values of the kernel.
// The solver owns these globals; the substrate window, the editor, the project reader and the
// automation server read and write them on the one user-interface thread. The stack and the run
// settings (plan, mode counts, walls, options) change only through their Set functions, and a run
// reads the copy of the run settings it captured at its start.
// What one frequency's fill and solve read (the stack's values at that frequency, the
// wavenumbers, the walls of the structure being filled) is not kept here: the run builds a
// TFrequencyState per frequency and hands it down by const reference, so a sweep's workers
// share nothing but the settings they never write. AbortRequested is shared by every thread.
// Frequencies are in GHz and lengths in metres unless stated. Per-layer arrays are indexed by the
// layer number 1..NSubs (layer 1 at the bottom); element 0 carries no layer.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "numerics/complex.h"
#include "numerics/physical_constants.h"
#include "solver_settings/dielectric_stack.h"
#include "solver_settings/run_settings.h"

namespace quelmar {

// --- sweep and mode counts (the values TFrequencyPlan and TModeCounts: run_settings.h) ---
// [GHz] The highest frequency any run computes, on every road (the substrate window's sweep, the
// frequency list, a host's frequencies): above 100 THz no planar circuit is a microwave circuit
// any more, and cells sized for a microwave layout cannot resolve its wavelength.
inline constexpr double MaxFrequencyGHz = 1e5;
// [GHz] The lowest, 1 Hz, on every road alike: below it no cell size or mode count follows from a
// wavelength, and a host's frequencies in Hz would round to 0 GHz.
inline constexpr double MinFrequencyGHz = 1e-9;
// [GHz] between two points of the even sweep: (FMaxGHz - FMinGHz) / (NStep - 1) when NStep >= 2,
// else 0.
double SweepStepGHz(const TFrequencyPlan& plan);
// [GHz] The frequencies of a plan's sweep in the order a run walks them, and how many: the plan's
// own list, or from FMinGHz on each the one before plus SweepStepGHz (repeated addition, as every
// run has done, so that frequencies match earlier results to the last digit). Which of the two is
// the caller's one flag (SweepOf in solver/simulation_driver.h decides it for a run), never
// whether the list is empty. The run, its notes on frequencies asked and not computed, a reopen's
// warning, the frequency-list box and the macro model's sweep all take them from here, so that
// they name the same frequencies.
class TSweepSequence {
public:
  // The plan's own list when `ownList`, else its even sweep of NStep points.
  TSweepSequence(const TFrequencyPlan& plan, bool ownList);
  // The even sweep of the plan, whatever its own list holds.
  static TSweepSequence Even(const TFrequencyPlan& plan);
  // Stored results rebuilt: the frequencies recorded for them (the plan's list) and past their
  // end the even sweep's step (a project that recorded none), `count` passes; the list's length
  // when `ownList`.
  static TSweepSequence Stored(const TFrequencyPlan& plan, bool ownList, int count);
  // How many passes the sweep makes.
  int Passes() const { return passes_; }
  // The frequency of the first pass.
  double First() const;
  // The frequency after pass k (counted from 1), whose frequency was freqGHz.
  double After(double freqGHz, int k) const;
  // The frequencies of all its passes, or of passes 1 to `passes`.
  std::vector<double> Frequencies() const { return Frequencies(passes_); }
  std::vector<double> Frequencies(int passes) const;

private:
  std::vector<double> list_;
  double fMinGHz_ = 0;
  double stepGHz_ = 0;
  int passes_ = 0;
};
// The one look-up of a frequency [GHz] among ascending ones (the store's list, a sweep's known
// frequencies): true with `index` at the last entry IsEqualRel takes for fGHz (such entries are
// one run of the list); else false with `index` where fGHz would go to keep the list ascending.
// A value that is not a number equals nothing and goes last.
bool FindFrequency(const std::vector<double>& ascending, double fGHz, int& index);
// Frequencies [GHz] as FindFrequency tells them apart, found in logarithmic time while more are
// inserted: a sweep's frequencies are looked up among hundreds of thousands stored or failed.
class TFrequencySet {
public:
  TFrequencySet() = default;
  explicit TFrequencySet(const std::vector<double>& fGHz);
  void Insert(double fGHz);
  bool Contains(double fGHz) const;

private:
  std::set<double> set_;
};
// "1, 2.5, 4 GHz"; a longer list names its first six, then how many more and their span:
// "1, 2, 3, 4, 5, 6 GHz and 8 more frequencies from 6.5 to 10 GHz".
std::string FrequenciesText(const std::vector<double>& fGHz);
extern int ResultFrequencyCount; // frequency points with results stored; 0 = none

// --- dielectric stack ---
// LayerStack and its read-only array names (NSubs, EpsLayer, ..., HExpr): dielectric_stack.h.

// --- the run settings (the walls' and options' values: run_settings.h), limits and run state ---
void SetFrequencyPlan(const TFrequencyPlan& plan);
void SetModeCounts(const TModeCounts& modes);
void SetEnclosureWalls(const TEnclosureWalls& walls);
void SetSolverOptions(const TSolverOptions& options);
// A change of some fields: edit(copy) on a copy of the program's value, then its Set function.
template <typename Edit> void EditFrequencyPlan(Edit edit);
template <typename Edit> void EditModeCounts(Edit edit);
template <typename Edit> void EditEnclosureWalls(Edit edit);
template <typename Edit> void EditSolverOptions(Edit edit);

// Holds the program's run settings: only the functions above write them (a const_cast aside).
class TProgramRunSettings {
  static inline TRunSettings settings_{};
  friend void SetFrequencyPlan(const TFrequencyPlan&);
  friend void SetModeCounts(const TModeCounts&);
  friend void SetEnclosureWalls(const TEnclosureWalls&);
  friend void SetSolverOptions(const TSolverOptions&);

public:
  static constexpr const TRunSettings& Value = settings_;
};

inline constexpr const TRunSettings& RunSettings = TProgramRunSettings::Value;

inline constexpr const TFrequencyPlan& FrequencyPlan = RunSettings.plan;
inline constexpr const double& FMinGHz = FrequencyPlan.FMinGHz;
inline constexpr const double& FMaxGHz = FrequencyPlan.FMaxGHz;
inline constexpr const int& NStep = FrequencyPlan.NStep;
inline constexpr const std::vector<double>& UserFrequencyList = FrequencyPlan.UserFrequencyList;

inline constexpr const TModeCounts& ModeCounts = RunSettings.modes;
inline constexpr const int& NMax = ModeCounts.NMax;
inline constexpr const int& MMax = ModeCounts.MMax;
inline constexpr const int& NMaxApp = ModeCounts.NMaxApp;
inline constexpr const int& MMaxApp = ModeCounts.MMaxApp;

inline constexpr const TEnclosureWalls& EnclosureWalls = RunSettings.walls;
inline constexpr const bool& TopWallClosed = EnclosureWalls.TopWallClosed;
inline constexpr const bool& TopWallOpen = EnclosureWalls.TopWallOpen;
inline constexpr const bool& TopWallPMC = EnclosureWalls.TopWallPMC;
inline constexpr const bool& BottomWallClosed = EnclosureWalls.BottomWallClosed;
inline constexpr const bool& BottomWallOpen = EnclosureWalls.BottomWallOpen;
inline constexpr const bool& BottomWallPMC = EnclosureWalls.BottomWallPMC;
inline constexpr const bool& RightWallPMC = EnclosureWalls.RightWallPMC;
inline constexpr const bool& RightWallSymmetry = EnclosureWalls.RightWallSymmetry;
inline constexpr const bool& LowerWallPMC = EnclosureWalls.LowerWallPMC;
inline constexpr const bool& LowerWallSymmetry = EnclosureWalls.LowerWallSymmetry;

inline constexpr const TSolverOptions& SolverOptions = RunSettings.options;
inline constexpr const bool& DeembedOn = SolverOptions.DeembedOn;
inline constexpr const bool& AsymptoticOn = SolverOptions.AsymptoticOn;
inline constexpr const bool& KeepAsymptoticInfo = SolverOptions.KeepAsymptoticInfo;
inline constexpr const double& EvanescentFactor = SolverOptions.EvanescentFactor;

template <typename Edit> void EditFrequencyPlan(Edit edit) {
  TFrequencyPlan plan = FrequencyPlan;
  edit(plan);
  SetFrequencyPlan(plan);
}
template <typename Edit> void EditModeCounts(Edit edit) {
  TModeCounts modes = ModeCounts;
  edit(modes);
  SetModeCounts(modes);
}
template <typename Edit> void EditEnclosureWalls(Edit edit) {
  TEnclosureWalls walls = EnclosureWalls;
  edit(walls);
  SetEnclosureWalls(walls);
}
template <typename Edit> void EditSolverOptions(Edit edit) {
  TSolverOptions options = SolverOptions;
  edit(options);
  SetSolverOptions(options);
}

// The number lines of the open project's file that held no number (a word, or nothing), each as
// `line <n> ("<key><value>")` (`the line (...)` when the reader has no line numbers): read as 0, they are
// named when the project is opened and refuse its computation until it is saved (its file then holds the
// values in force) or another is opened.
extern std::vector<std::string> LinesWithoutNumber;
extern double HStdBoxSize;               // [m] calibration box of the de-embedding standards along x
extern double VStdBoxSize;               // [m] the same along z
extern std::atomic<bool> AbortRequested; // set by the progress window or the automation host
// Set with AbortRequested by a stop that was decided before it reached the run and leaves it
// nothing to ask (the program's close: the user answered its save question): an incomplete fill
// is then dropped without the question whether to use it.
extern std::atomic<bool> AbortDecided;
// Whether a run goes: the run raises it at its start and lowers it at its end, however it ends;
// whoever makes sure no run is left marked (the computation command giving the editor back, a new
// project's start values) lowers it too. Read by value: its storage is solver_state.cpp's own, so
// it is written only through SetSimulationRunning. The deleted overload leaves the name no address
// that a cast could take (see ResultsValid, layout/state.h).
struct TFlagHasNoAddress;
bool SimulationRunning();
void SimulationRunning(TFlagHasNoAddress*) = delete;
void SetSimulationRunning(bool running);
extern thread_local bool SolvingSystem;
extern int NumConductorLevels;
extern int NumEditLevels;

// What the program holds of its runs' results: the network-data store has the results of at least
// one frequency. A run reports it as it stores them; opening or making a project clears it.
struct TProjectResults {
  bool ResultsAvailable = false;
};
extern TProjectResults ProjectResults;

// --- file names and texts ---
extern std::string DataFileName; // results data file; the current-distribution file derives from it
extern thread_local std::string FileErrorText; // error of the last solver file operation; empty = success
// How far a run has come in the current-distribution file: the read position of the next block,
// whether its header is still to be checked, whether this run has written to it.
struct TCurrentFileCursor {
  int ReadPos = 0;
  bool HeaderPending = false;
  bool Started = false;
  std::uint64_t ExpectedStamp = 0; // the stamp the header must carry (the run's input)
};
extern TCurrentFileCursor CurrentFileCursor;
inline int& CurrentFileReadPos = CurrentFileCursor.ReadPos;
inline bool& CurrentFileHeaderPending = CurrentFileCursor.HeaderPending;
inline bool& CurrentFileStarted = CurrentFileCursor.Started;

// Folder of the program file with a trailing separator, and the current project's full path.
// They belong to the project editor but live here, below it, because the solver's start-up sets
// them and the solver's files are named from them.
extern std::string ProgramFolder;
extern std::string ProjectFileName;

// What one frequency's fill and solve read: the frequency and its wavenumbers, the stack at that
// frequency (layer count, complex permittivity with its losses, permeability, thickness, and the
// layers' vertical sub-sections) with omega eps and omega mu per layer, the side walls of the
// structure being filled, and the run's walls and attenuation limit. Built once per frequency,
// then passed by const reference; a standard's fill takes a copy with its end walls made conductors.
struct TFrequencyState {
  double freqGHz = 0;                      // [GHz]
  double k0 = 0, k0Squared = 0;            // [rad/m] free-space wavenumber at freqGHz, and its square
  double k0Asymp = 0, k0AsympSquared = 0;  // [rad/m] wavenumber at FAsymp (the tail's basis functions)
  Complesso omegaEps0{}, omegaMu0{};       // [S/m], [ohm/m] omega eps0 and omega mu0, real
  int nSubs = 0;                           // layers 1..nSubs of the arrays below
  LayerComplexArray epsLayer{}, muLayer{}; // relative values; Im(eps) carries the losses
  LayerComplexArray omegaEpsLayer{}, omegaMuLayer{};
  LayerRealArray sigmaLayer{}, tandLayer{}, hLayer{}; // [S/m], -, [m]
  LayerIntArray nfyLayer{};                           // sub-sections of each layer
  LayerRealArray nfFactorLayer{};                     // thickness fraction of its outermost sub-sections
  bool rightWallPMC = false, lowerWallPMC = false;    // magnetic side walls of the box being filled
  TEnclosureWalls walls{};                            // the run's walls: stack ends, symmetry planes
  double evanescentFactor = 3.0;                      // the run's TSolverOptions::EvanescentFactor
  bool fillingStandard = false;                       // a de-embedding standard, not the main structure
};

// The state at fGHz: freqGHz, OmegaEps0, OmegaMu0 (2 pi 1e9 eps0 and 2 pi 1e9 mu0 per GHz),
// K0 = K0PerGHz * fGHz and its square, the layers of `stack` as they stand (EpsLayer's Im
// included) with their omega eps and omega mu, the run's walls and attenuation limit. k0Asymp is
// the caller's.
TFrequencyState FrequencyStateAt(const TRunSettings& run, const TLayerStack& stack, double fGHz);
// The same with the program's stack.
TFrequencyState FrequencyStateAt(const TRunSettings& run, double fGHz);
// omegaEpsLayer and omegaMuLayer of layers 1..nSubs: omega eps0 and omega mu0 times each layer's
// complex permittivity and permeability.
void SetLayerFrequencyValues(TFrequencyState& s);

// Sets the start-up values of the settings (called when the editor window is created and when a
// new project begins).
void InitSolverDefaults();

// Largest real part among layers[1..count], starting from 0: a count below 1 or layers whose real
// parts are all 0 or negative give 0. Element 0 is never looked at.
double MaxLayerPermittivity(LayerComplexArray layers, int count);

} // namespace quelmar
