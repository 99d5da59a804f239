// The simulation run: one frequency sweep of the meshed structure. Per frequency it evaluates the
// frequency-dependent material values, fills and solves the moment-method matrix into the port
// admittances Y, builds the de-embedding matrix of every box side with ports and hands copies to
// the network-data store; after the sweep it writes the Touchstone files of the raw results and of
// the standards and the current distribution. A results-from-file run rebuilds the same results
// from the files of an earlier run without filling or solving. Frequencies in GHz, lengths in
// metres. A run takes its input as a value (TRunInput) and hands back what it made (TRunResult);
// it lives on the user-interface thread, and the windows, the store and the kernel are reached
// through the services of its input, which the program installs and tests replace with fakes.
// Failures end in the message log, in message boxes (platform dialogs) or, for a wiring fault
// (no store installed) or an error the run does not expect, in an exception after the run has
// cleared its flags and ended its progress reports.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "layout/cells.h"
#include "layout/mesh_cell_floor.h"
#include "layout/state.h"
#include "netdata/deembedding.h"
#include "netdata/passivity.h"
#include "netdata/solved_run.h"
#include "numerics/blas_threads.h"
#include "numerics/complex_matrix.h"
#include "solver/asymptotic_matrices.h"
#include "solver/fill_request.h"
#include "solver/kernel_arrays.h"
#include "solver/network_parameters.h"
#include "solver/numbering.h"
#include "solver/run_cancel.h"
#include "solver/run_observer.h"
#include "solver/run_outputs.h"
#include "solver/run_reports.h"
#include "solver/standard_deembedding.h"
#include "solver/sweep_plan.h"

namespace quelmar {

// --- values the run shares with its neighbours ---

// Per side (left, right, top, bottom): the standard is filled with the main structure's mode
// counts instead of counts scaled by its length; set by the standard generation.
extern std::array<bool, 4> StdUseMainModes;

// --- what the run asks of the program around it ---

// What the de-embedded export of a run needs of its structure, as the run took it at its start.
struct TRunExportStructure {
  // The ports, each standard's port count, the shapes' wall ports, the sides with standards and
  // the lateral walls (the automatic sides are the export's own option).
  DeembedSetup setup;
  const TPortList* ports = nullptr; // the reference impedances
  double fillingPermittivity = 1.0; // of layer 2: the guide's filling for the TE10 reference
};

// The network-data store of the current simulation (frequencies ascending; entry i of every list
// belongs to frequency i). The store copies what it is given.
class TRunStore {
public:
  virtual ~TRunStore() = default;
  // Tolerant lookup (relative 1e-5); index = the position of f, or where f keeps the list sorted.
  virtual bool FrequencyIndexExists(double f, int& index) = 0;
  // Stores a copy of the n x n part of Y (n: the run's ports) at index, with f into the frequency
  // list.
  virtual void InsertResultMatrix(double f, int index, PComplexMatrix Y, int n) = 0;
  virtual void InsertDeembedMatrix(double f, int index, PComplexMatrix Yd, int n, int side) = 0;
  virtual int FrequencyCount() const = 0;
  virtual double Frequency(int i) const = 0;
  // The stored matrices with their orders (nullptr: none kept): a matrix is written only when its
  // order is the one its file is for.
  virtual const OwnedComplexMatrix* RawMatrix(int i) const = 0;
  virtual int DeembedMatrixCount(int side) const = 0;
  virtual const OwnedComplexMatrix* DeembedMatrix(int side, int i) const = 0;
  virtual int CurrentVectorCount(int port) const = 0;
  virtual PComplexArray CurrentVector(int port, int i) const = 0;
  // Every side with ports has at least one de-embedding matrix (and some side has ports), and the
  // de-embedding is not withheld.
  virtual bool DeembedAvailable() const = 0;
  // The run's verdict on the de-embedding of everything the store holds: withheld, no view, export
  // or tool takes it (the store keeps the matrices); given back, it is available again. `reason`
  // is the check that failed, for the commands that meet the withheld de-embedding later.
  virtual void WithholdDeembedding(bool /*withheld*/, const std::string& /*reason*/) {}
  // [GHz] The frequencies the run was asked for and the store holds no results of (those whose
  // solve failed, or that an error kept the sweep from), for the exports of what it holds.
  virtual void NoteFrequenciesNotComputed(const std::vector<double>& /*fGHz*/) {}
  // How far the de-embedded results may be off (empty: sound), for the exports of them.
  virtual void NoteDeembeddedResultsCaution(const std::string& /*caution*/) {}
  virtual void ClearCalibratedMatrices() = 0;
  // Exports the de-embedded Y of every stored frequency to fileName for the run's structure (the
  // waveguide width of the calibration window goes with it). May throw; the run reports the
  // failure and goes on.
  virtual void ExportDeembedded(const std::string& fileName, const TRunExportStructure& structure) = 0;
  // The largest singular value of the de-embedded S (50 ohm) of every stored frequency, as
  // ExportDeembedded would de-embed them (none: not looked at).
  virtual std::vector<double> DeembeddedSingularValues(const TRunExportStructure& /*structure*/) const {
    return {};
  }
  // For the same frequencies, a port of each de-embedded Y whose conductance is negative (none:
  // not looked at).
  virtual std::vector<TNegativeConductance>
  DeembeddedNegativeConductances(const TRunExportStructure& /*structure*/) const {
    return {};
  }
  // For the same frequencies, the largest admittance part [S] each de-embedding took beyond what
  // its conversions to S hold, and so computed with a clipped value (0: none; none: not looked at).
  virtual std::vector<double> DeembeddedClippedAdmittances(const TRunExportStructure& /*structure*/) const {
    return {};
  }
  // Keeps the solved run the run made when it ended, for the field views.
  virtual void KeepSolvedRun(TSolvedRun run) = 0;
};

// The windows of other subsystems the run reads or drives besides its progress reports.
// Defaults: no frequency list box checked, output name "Y", nothing to show; the program's own
// frequency list and result flag are kept in step with the run.
class TRunEnvironment {
public:
  virtual ~TRunEnvironment() = default;
  virtual bool CbUseFreqListChecked() const { return false; } // "Define a Frequency List"
  virtual std::string EOutFileName() const { return "Y"; }    // base of the Touchstone names
  // The unit the user types lengths in, which the run's messages give lengths in.
  virtual std::string LengthUnitName() const { return "m"; }
  virtual double MetresPerLengthUnit() const { return 1; }
  virtual void HideMainWindow() {} // may throw; ignored
  // The run computes the even sweep although the program's frequency list holds frequencies: the
  // list describes no sweep that is run and is emptied.
  virtual void DropUserFrequencyList();
  // The store holds (or no longer holds) results of this run: ProjectResults.ResultsAvailable,
  // which the views the run refreshes read.
  virtual void SetResultsAvailable(bool available);
  // The run dropped the stored asymptotic information of its tail cache (it no longer fit the
  // mesh, or the copies of a standard's tail failed): the project no longer holds what its file
  // holds (MarkProjectModified).
  virtual void TailCacheDropped();
  virtual void EnableEditor() {} // editing allowed again
  // The substrate window's "&Save EM computation" box: the run writes its current distribution
  // only while it is checked.
  virtual bool SaveMatrixChecked() const { return true; }
  // Data browser.
  virtual void UpdateAcousticMaterials(double /*fGHz*/) {} // throws on an expression error
  virtual void InsertFrequIn3DGraph(int /*index*/, double /*fGHz*/) {}
  virtual void EnableCkDeemb() {}
  virtual void DisableCkDeemb() {}
  virtual void InitializeListOfPorts(int /*portCount*/) {}
  virtual void CheckDEembedAvailability() {}
  // While serving a hidden automation host: whether the host's user pressed terminate.
  virtual std::optional<bool> HostUserHasTerminated() { return std::nullopt; }
  // Clock time of day [ms since midnight] for the estimated end of the run.
  virtual std::int64_t TimeOfDayMs() const;
};

// What the fill of one structure needs.
struct TRunFill {
  // The pass's frequency and stack values; a standard's copy has its conductor end walls.
  const TFrequencyState* frequency = nullptr;
  const TLevelTables* levels = nullptr; // the run's, shared by the standards
  PComplexMatrix Z = nullptr;
  AsymptoticMatrix* M1 = nullptr;
  AsymptoticMatrix* M2 = nullptr;
  AsymptoticMatrix* M3 = nullptr;
  const TStructureCells* cells = nullptr;
  // The cells' material values at the pass's frequency; none when no material has an expression.
  const TCellMaterials* materials = nullptr;
  const TUnknownNumbering* numbering = nullptr;
  int N = 0;
  int numX = 0, numY = 0, numZ = 0;
  int NMax = 0, MMax = 0;       // box modes of this structure
  int NMaxApp = 0, MMaxApp = 0; // the run's modes summed exactly under the asymptotic tail
  double a = 0, b = 0;          // [m] its box
  // The fill works with the asymptotic estimate (computing or re-adding the tail): decided once
  // per run at set-up, from AsymptoticOn and whether a tail pass pays for the sweep.
  bool AsymptoticTail = false;
  bool AsymptoticAvailable = false; // the run's tail is complete: re-added instead of computed
  std::span<double> CellModeCoefficients;
  std::span<double> CellActiveCoefficients;
  std::span<const std::uint8_t> ActiveCellFlags;
  std::span<const double> UnknownDelays;
  // The main structure carries active bricks (a standard never does): their delayed terms make Z
  // unsymmetric.
  bool activeTerms = false;
  // A tail fitted over frequency is completed by the kernel's FitTail once Z is free.
  bool deferTailFit = false;
  // The run's stop request: ends the fill's mode loops early.
  const TCancel* cancel = nullptr;
  TFillTuning tuning; // the run's: how the fill does its sums
};

struct TRunFillResult {
  bool modesComplete = true;   // no abort cut the mode loops
  bool tailComputed = false;   // the high modes went into the tail matrices
  bool stackOk = true;         // every Green's function pair was defined
  bool tailFitPending = false; // deferTailFit: FitTail must complete the tail
};

// The numerical kernel the run calls; each member defaults to the solver's own routine.
struct TRunKernel {
  // Adds the structure's matrix into Z (zero on entry), at the fill's frequency.
  std::function<TRunFillResult(const TRunFill&, RunObserver&)> Fill;
  // Completes a tail the fill left pending, with the same TRunFill, once Z is no longer needed:
  // Z's storage holds the half-frequency tail (its contents are lost). Empty: never deferred.
  std::function<TRunFillResult(const TRunFill&, RunObserver&)> FitTail;
  std::function<TSolveOutcome(const TFrequencyState&, PComplexMatrix Z, int n, const TUnknownNumbering&,
                              const TStructureCells&, PComplexMatrix Y, PComplexArray x, PComplexArray b,
                              bool saveCurrents, bool fromFile, const std::string& resultsFileName,
                              const TPortList& ports, int frequencyIndex)>
      ComputeNetworkParameters;
  std::function<TDeembedOutcome(const TFrequencyState&, PComplexMatrix Z, PComplexMatrix Yd, PComplexArray x,
                                PComplexArray b, int n, const TUnknownNumbering&, const TStructureCells&,
                                const TPortList& wallPorts, const TPortList& planePorts, int frequencyIndex,
                                int side)>
      DeembedStandard;
};
// The solver's own kernel: FillGreenMatrix, ComputeNetworkParameters, DeembedFilledStandard.
TRunKernel DefaultRunKernel();

struct TRunServices {
  TRunStore* Store = nullptr;             // required
  TRunEnvironment* Environment = nullptr; // none: the defaults above
  TRunKernel Kernel = DefaultRunKernel();
};
extern TRunServices RunServices;
// The presentation the program installs for its runs (ProgramRunPresentation); a run reports to
// the one it is handed.
extern TRunPresentation* ProgramPresentation;

// --- the run ---

// How a run walks its sweep and its standards, where benchmarks and tests compare the ways; a run
// of the program keeps the values they start with.
struct TSweepSwitches {
  // Workers that compute the frequencies after the tail pass side by side: 0 lets the run choose
  // from the free cores and the memory, 1 computes one frequency after another.
  int workerLimit = 0;
  // The plan the run takes instead of choosing one; none: it chooses.
  std::optional<TSweepPlan> plan;
  // A side's standard whose cells and box equal those of the other side of its pair (left and
  // right, top and bottom: both are filled with the same end walls) is not filled again: it takes
  // a copy of the other's filled matrix, which is the same to the last bit. Only the solve with
  // its own ports is its own. Off: every standard is filled.
  bool fillEqualStandardsOnce = true;
  // Such a standard's tail matrices are read by no fill of the run: the tail pass does not hold
  // them, they are copied from the other side's when the run has released the main structure's
  // matrix. Off: they are held from the tail pass's start, beside the others (the same stored
  // tails; the memory benchmark compares the two).
  bool copiedStandardTailsAtRunEnd = true;
};
// The switches ProgramRunInput copies into every run's input. Only tests and benchmarks of whole
// commands set them (the desktop's menu, the command line), where no run input is at hand; a test
// or benchmark that hands a run its input sets the input's `sweep` instead.
extern TSweepSwitches ProgramSweepSwitches;

// Mode counts and sweep lengths beyond these are refused before a run: no machine computes them,
// and larger values would overflow the mode arithmetic.
inline constexpr int kMaxRunModes = 1000000;
inline constexpr int kMaxRunFrequencies = 1000000;

// Which list a run walks, decided in this one place: its own frequency list (UserFrequencyList,
// handed by an automation host, the optimizer, the adaptive sweep or the macro model, or chosen with
// "Define a Frequency List") when any of them holds, else the frequency plan's even sweep. The run
// (TRunInput::OwnFrequencyList), the computation command's checks and the automation host's
// refusal ask it.
constexpr bool WalksOwnFrequencyList(bool embedded, bool optimizing, bool zentrix, bool macroModel,
                                     bool listChosen) {
  return embedded || optimizing || zentrix || macroModel || listChosen;
}

// What one run reads: the settings, the stack, the meshed structure with its standards, the ports,
// the tail cache, the names of its files and how it runs. Captured before the run; nothing here
// changes during it but the tail cache it names, which the run updates.
struct TRunInput {
  TRunSettings settings;
  TLayerStack stack;
  const TProjectMesh* mesh = nullptr; // the structure and its standards' cells; outlives the run
  const TPortList* ports = nullptr;   // the structure's ports; outlives the run
  // The copies `mesh` and `ports` point into when the input owns them (ProgramRunInput): an edit
  // of the program's structure while the run goes cannot reach the run.
  std::shared_ptr<const TProjectMesh> ownMesh;
  std::shared_ptr<const TPortList> ownPorts;
  // The wall ports of each shape, in shape-list order, as they stood at the start: the
  // de-embedded export pairs the ports with their standards by them.
  std::vector<ShapePorts> shapePorts;
  // [m] The box each shape spans, in shape-list order: its left, right, top and bottom edges (x, x,
  // z, z from the left and top walls).
  std::vector<std::array<double, 4>> shapeExtents;
  // The asymptotic information the run starts from and leaves its tail in (the project's,
  // ProjectTailCache, from ProgramRunInput); outlives the run, and nothing else changes it
  // meanwhile.
  TTailCache* tailCache = nullptr;
  std::array<bool, 4> SideHasPorts{}; // per side: its standard is built (with DeembedOn)
  std::array<bool, 4> StdUseMainModes{};
  double BoxDimX = 0, BoxDimZ = 0;   // [m] the box: a along x, b along z
  std::array<double, 4> StdLength{}; // [m] per side: its standard's length
  // [m] per side: its reference plane's distance from its wall (not above 1e-9: none).
  std::array<double, 4> DeEmbDistance{};
  // The unit the user types lengths in (TRunEnvironment): the run's messages give lengths in it.
  std::string LengthUnitName = "m";
  double MetresPerLengthUnit = 1;
  // The conductor levels the structure occupies (ConductorLevelsOf of its shapes and the stack),
  // and whether planar levels alternate with via levels (2.5D).
  int NumConductorLevels = 1;
  bool Mode25D = false;
  // The sense layer: on, and the resistivity of its sheet [ohm m] (the far-field views read both
  // from the solved run).
  bool SenseLayerOn = false;
  double SenseLayerResistivity = 0;
  std::string outFileName = "Y"; // base of the Touchstone names (EOutFileName)
  std::string projectFileName;   // the project's path: the results go beside it
  std::string dataFileName;      // results data file (DataFileName)
  // The stamp the results file of a results-from-file run must carry (the one the project names).
  std::uint64_t resultsStamp = 0;
  // The raw results and the de-embedded export wait under hidden names for the project's save
  // (the desktop and "/R"); clear, they go straight to their names.
  bool StageOutputs = false;
  // The lines saying where the outputs were exported wait in the result (ExportReports) for the
  // save that puts the files in place ("/R"); clear, the run logs them.
  bool ExportReportsOnSave = false;
  // Run mode.
  // Rebuild the results from an earlier run's files (ProgramRunInput leaves it clear).
  bool ResultsFromFile = false;
  int ResultFrequencyCount = 0; // the frequencies of those results
  // Serving an automation host, the design tools' runs and the frequency-list box: the sweep
  // computes its own frequency list.
  bool EmbeddedMode = false;
  bool Optimizing = false;
  bool ZentrixRunning = false;
  bool BuildingMacroModel = false;
  bool useFrequencyList = false; // "Define a Frequency List"
  bool SkipUnpaidTailPass = true;
  TFillTuning fillTuning; // how every fill of the run does its sums
  TBlasThreadPolicy blasThreads = TBlasThreadPolicy::Sized;
  TSweepSwitches sweep; // how the sweep and the standards are walked (benchmarks and tests)
  // What the run's results and its tail were computed from (RunInputsFingerprint and
  // TailInputsFingerprint, layout/run_inputs.h), taken with the rest of the input: the results are
  // current while the project gives the first, and a stored tail serves while it gives the second.
  // An input built without them (a test's) leaves the results the project's as it stands at the
  // run's end, and a stored tail as the mesh judges it.
  std::optional<std::uint64_t> inputsFingerprint, tailInputsFingerprint;
  // Where the results go and the program around the run.
  TRunServices services;
  // The sweep uses its own frequency list: handed by a design tool or a host, or chosen in the box.
  bool OwnFrequencyList() const {
    return WalksOwnFrequencyList(EmbeddedMode, Optimizing, ZentrixRunning, BuildingMacroModel,
                                 useFrequencyList);
  }
};

// How a run ended.
enum class TRunEnd {
  Done,    // the sweep went through (a frequency may have failed its solve: the log says so)
  Aborted, // the cancel was requested
  Failed,  // refused before it started, broken off or stopped by an error: `message` says why
};

// What one run made besides what it handed the store (the network data of every computed frequency
// and the current vectors).
struct TRunResult {
  TRunEnd end = TRunEnd::Done;
  std::string message;
  bool ResultsAvailable = false; // the store held results of at least one frequency at the end
  bool Aborted = false;          // the cancel was requested when the run ended
  bool Refused = false;          // refused before it started (`message` says why): nothing ran
  // The sweep was stopped by an error (a numerical fault, an internal error, a material value that
  // could not be evaluated): the frequencies it did not reach are in FailedFrequencies, and the
  // results of those computed before are kept as those of a failed frequency's neighbours are.
  bool RunEndedInError = false;
  // Every result file (raw and standard Touchstone files, the current distribution when it is
  // kept, the de-embedded export) was written completely. A run whose outputs failed must not be
  // saved as if it had them.
  bool ResultFilesWritten = true;
  // [GHz] The frequencies asked and not computed, ascending: those whose solve failed (the log says
  // why) and those an error kept the sweep from reaching. No result of theirs is kept or written,
  // the results of the others are, and every result file ends with a comment line naming them.
  std::vector<double> FailedFrequencies;
  // A de-embedding standard could not be computed (or read back) at some frequency, or stands for
  // line pieces that hand out power or lose so much that its errors would be as large as S, or the
  // de-embedded results cannot be computed or are not passive: no de-embedded result was
  // exported, and the store withholds the de-embedding. The log says which.
  bool DeembeddingFailed = false;
  // With DeembeddingFailed: the de-embedded file that was not exported, and why (the first
  // failure the log names, with its frequencies).
  std::string DeembeddedFileNotExported, DeembeddingFailure;
  // With de-embedded results exported through standards whose loss amplifies their errors past
  // DeembeddingErrorBudget: how far off they may be, and where (the log's warning says it per side,
  // the export's line and file say this).
  std::string DeembeddingCaution;
  TRunOutputs outputs; // the result files written and the results stamp
  // With ExportReportsOnSave: the lines the run did not log about the outputs it exported.
  std::vector<TExportReport> ExportReports;
  std::array<bool, 4> StdStored{}; // per side: a de-embedding matrix went to the store
  // Which way the sweep went: its schedule as walked and where each computed frequency was
  // computed (tests and benchmarks check the road by it).
  TSweepRoad road;
};

// The run's verdict (TRunCompletion), which every road tells alike: "/R"'s exit status, the
// desktop's title and progress status, the run's last log line (and so the batch's summary) and
// the automation host's answer all read it here rather than from the result's fields one by one.
TRunCompletion RunCompletionOf(const TRunResult& result);
// What a run left undone of what it was asked for, one phrase each ("the network parameters at 4,
// 5 GHz were asked and not computed"); empty when the run is complete.
std::vector<std::string> RunShortfalls(const TRunResult& result);

// How the program's runs fill their matrices (the defaults; tests and benchmarks change it):
// ProgramRunInput hands it to the run, and no fill reads it.
extern TFillTuning FillTuning;

// The input of a run of the program's current structure: its settings, stack, mesh, ports, names
// and modes as they stand, with the installed services (RunServices).
TRunInput ProgramRunInput();
// The frequencies a run of `in` walks, and how many: the one place that picks the plan's own list
// (OwnFrequencyList) or its even sweep, and for a rebuild the frequencies its results hold.
TSweepSequence SweepOf(const TRunInput& in);
// The sweep a run of the program's project would walk now (SweepOf of ProgramRunInput's settings
// and modes, without copying the structure): what a reopen holds the stored results to.
TSweepSequence ProgramSweep();
// The presentation installed in ProgramPresentation, or one that shows nothing.
TRunPresentation& ProgramRunPresentation();
// The program's abort request (AbortRequested) as a run's cancel.
TCancel ProgramCancel();

// One sweep of the input's structure (normal run, or results-from-file with ResultsFromFile). The
// caller has meshed the structure and built the de-embedding standards; it disables editing
// before the call. The run reports to `view` and stops when `cancel` is requested. The run is not
// re-entrant.
TRunResult RunEmSimulation(const TRunInput& input, TRunPresentation& view, const TCancel& cancel);

// Before anything is allocated: the peak memory of the run the settings describe (the moment-
// method matrices of the structure and its standards, the tail matrices, the fill's mode tables,
// the store's copies and the Touchstone text of every frequency) against `availableBytes`, for the
// input's structure and standards. The reason the run cannot start, or "" when it fits.
std::string RunMemoryRefusal(const TRunInput& input, std::uint64_t availableBytes);
// Once the structure is meshed: the refusal naming the ports the mesh gave no cell (a port whose
// shape lies outside the box or meshed into nothing), "" when every port has one.
std::string PortsOffTheMeshRefusal(const TPortList& ports);
// Before meshing: the refusal of a computed run (not one from stored results) whose mesh holds at
// least `floor`'s cells (their moment-method matrix alone against `availableBytes`), in
// RunMemoryRefusal's words, for a sweep of `frequencies`; "" when that matrix fits. It never
// refuses a mesh RunMemoryRefusal would let run.
std::string MeshMemoryRefusal(const TMeshCellFloor& floor, const TLevelTables& levels, long long frequencies,
                              std::uint64_t availableBytes);

// --- names and counts the run uses, exposed for the project's save command and for tests ---

// The output base name refused when it would leave the project folder (a separator or "..") or
// its line of the project file (a CR, LF or NUL).
bool OutFileNameAllowed(const std::string& out);
// folder + out + ".Y" + P + "p": the raw results written after the sweep.
std::string RawResultsFileName(const std::string& folder, const std::string& out, int ports);
// folder + "TmpD?" + out + ".Y" + Q + "p" (written) and folder + "D?" + out + ".y" + Q + "p" (read by
// a results-from-file run), ? = L, R, T, B for side 0..3.
std::string WrittenStandardFileName(const std::string& folder, const std::string& out, int side, int ports);
std::string ReadStandardFileName(const std::string& folder, const std::string& out, int side, int ports);
// folder + "Deemb" + out + ".y" + P + "p": the de-embedded export.
std::string DeembeddedFileName(const std::string& folder, const std::string& out, int ports);

// The reference planes of the two opposite sides of `pair` (0: left and right across the box's x
// side, 1: top and bottom across its z side), both with ports and de-embedded, meet or cross: their
// distances from their walls add up to the side (within IsEqualRel) or more. Nothing is left
// between them to de-embed to, so no standard of the run is computed and its de-embedding is
// refused.
bool ReferencePlanesMeet(const TRunInput& input, int pair);
// Those of either pair meet.
bool AnyReferencePlanesMeet(const TRunInput& input);
// The reference plane of `side`, de-embedded and with ports, passes over the line of a port on a
// wall across it (a top or bottom port's line for the left and right sides, and the other way
// round): that line reaches nearer the side's wall than the plane, so the stretch the side's
// standard takes off as a uniform feed line holds the junction with it. The de-embedded results
// would be a port extension through that junction, not the structure between the planes: no
// standard of the run is computed and its de-embedding is refused.
bool ReferencePlaneOverPortLine(const TRunInput& input, int side);
// Some reference plane meets another or passes over a port's line: the de-embedding is refused
// before any standard is computed.
bool DeembeddingRefusedByPlanes(const TRunInput& input);

// The fewest modes a standard is solved with along its line.
inline constexpr int StandardMinimumModes = 16;
// Mode counts of a side's standard: along the standard's length the main count of `modes` scaled
// by StdLength / the box's size along it (boxX for the left and right sides, boxZ for the top and
// bottom), rounded half to even and at least StandardMinimumModes (or the main count itself with
// useMainModes); across it the main count. Lengths in metres.
void StandardModeCounts(const TModeCounts& modes, int side, bool useMainModes, double stdLength, double boxX,
                        double boxZ, int& xModes, int& zModes);
// How far a side's standard, solved with the counts above, ends its spectrum along its length from
// where the structure ends its own: |(modes of the standard / its length) / (modes of the structure
// / the box's size) - 1| along the line (0 with useMainModes, whose standard is meant to reach
// further). A de-embedded line reads the phase velocity of the structure's line less that of its
// standard: lines truncated at different wavenumbers differ, by about a fifth of this mismatch.
double StandardSpectrumMismatch(const TModeCounts& modes, int side, bool useMainModes, double stdLength,
                                double boxX, double boxZ);
// The mismatch a standard is meant to stay within (a de-embedded line then reads its phase
// velocity within about 0.05 %).
inline constexpr double StandardSpectrumTolerance = 0.0025;

} // namespace quelmar
