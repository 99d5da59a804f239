// Inside of one simulation run: the working storage of the main structure and of every side's
// de-embedding standard, allocated once at set-up and released with the run, and the steps of
// the run split by phase (set-up, one pass of the sweep, the files after it). Private to the
// driver's source files; docs/architecture.md ("The run, step by step") says which file holds
// which step and which members each step reads and writes.
#pragma once

#include <exception>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "solver/feed_box_mode.h"
#include "solver/pass_times.h"
#include "solver/simulation_driver.h"
#include "solver/sweep_plan.h"
#include "solver_settings/run_clock.h"

namespace quelmar {

// The de-embedding sides by their index, as the run's messages name them.
inline constexpr const char* kSideWords[4] = {"left", "right", "top", "bottom"};

// One structure's cells, numbering and storage.
struct TRunStructure {
  TStructureCells cells;
  TUnknownNumbering numbering;
  int n = 0;                        // unknowns
  int numX = 0, numY = 0, numZ = 0; // cells per family
  OwnedComplexMatrix Z;             // normal run only
  OwnedComplexVector x, b;          // solution and right-hand side
  std::vector<double> cellCoefficients;
  // A standard's Z in the main structure's storage instead of Z: the block's base, then its rows.
  std::vector<Complesso*> borrowedRows;
  PComplexMatrix Rows() { return borrowedRows.empty() ? Z.Get() : borrowedRows.data() + 1; }
};

// A side's standard: its structure, its port lists and its de-embedding matrix.
struct TRunStandard {
  bool present = false; // SideHasPorts and the run's DeembedOn at set-up
  TRunStructure s;
  const TPortList* wallPorts = nullptr;
  const TPortList* planePorts = nullptr;
  OwnedComplexMatrix Yd; // Q x Q
  int Q = 0;
  int lineCounter = 0; // lines already read from its standard file (results-from-file run)
  // The side before it in its pair when both standards fill to the same matrix (same cells, same
  // box): this one then takes a copy of that fill, made before the other's solve consumes it.
  // -1: filled on its own.
  int fillOf = -1;
};

// The stored frequencies [GHz] at which a side's standard loses enough for the de-embedding's
// expected error to pass a threshold, with the largest attenuation among them [Np] and where.
struct TStandardLoss {
  std::vector<double> frequencies;
  double worstNepers = 0, worstAtGHz = 0;
  double worstError = 0; // the largest expected error at those frequencies
  // At some of them the loss is the cause: it passes the threshold alone, or amplifies what the
  // box's mode adds to the standard's error.
  bool lossCause = false;
  // Of those where the loss alone does not and what the mode carries past the line
  // (CarriedModeError) passes StandardCouplingError: the one the mode is nearest its cutoff at, its
  // decay ratio and its attenuation there along the feed [Np/m] (0: it propagates); boxAtGHz 0 when
  // none.
  double boxAtGHz = 0, boxNepersPerMetre = 0, boxRatio = 1;
  // Where the mode's standing in a box (BoxResonance) at least doubles what it carries: the
  // largest amplification, where, and the box's length [m] (the standard's, or the structure's).
  double resonance = 1, resonanceAtGHz = 0, resonanceLength = 0;
  bool resonanceInStandard = false;
  // Where the piece's own line near half a wavelength (PieceResonance) at least doubles it.
  double lineResonance = 1, lineResonanceAtGHz = 0;
};
// A reason the de-embedding does not hold: the failure (with its frequencies) and the rest of its
// log line.
struct TSideFailure {
  std::string failure, detail;
};

// Raised inside a pass when the arithmetic produced an invalid operation, a division by zero or
// an overflow: the sweep ends with the "Numerical Error " box.
struct ENumericalFault : std::exception {
  const char* what() const noexcept override { return "Numerical Error"; }
};
// Raised inside a pass when the stack's Green's function was undefined for a pair of points.
struct EKernelFault : std::exception {
  const char* what() const noexcept override { return "Internal Error 0001"; }
};

struct TPassTask;
struct TSweepWorker;
// Deletes a worker where its type is complete (simulation_parallel.cpp).
struct TSweepWorkerDelete {
  void operator()(TSweepWorker* worker) const noexcept;
};
// The workers of passes side by side, each with its own matrices: the road keeps them from a
// measured round to the stretch side by side after it, so that their matrices are taken once.
using TSweepWorkers = std::vector<std::unique_ptr<TSweepWorker, TSweepWorkerDelete>>;

// The fill of a standard whose pass stored its Y: it runs to its end whatever the abort (which
// ends the sweep after the pass), so that the stored Y never lacks its standards.
inline TRunFill StandardFill(TRunFill f) {
  f.cancel = nullptr;
  return f;
}

class TSimulationRun {
public:
  // `input` (with its mesh and ports), `env` and `cancel` must outlive the run. The run keeps its
  // own copy of the input's stack: every frequency's values come from it.
  TSimulationRun(const TRunInput& input, TRunPresentation& view, TRunEnvironment& env, const TCancel& cancel);
  // The whole run and what it made.
  TRunResult Execute();
  // Every way out: flags cleared, progress ended, editing enabled. Never throws.
  void EndAfterError() noexcept;
  // What the run leaves in the program's settings when it ends, whichever way: the frequency its
  // tail is frozen at and the layer values the last frequency's expressions gave (the windows and
  // exports read the stack after a run as the last frequency left it).
  void PublishRunValues() noexcept;

private:
  // Set-up.
  void SetUp();
  void NumberStructure(TRunStructure& st, const TStructureCells& cells, bool main);
  void SetUpStandards();
  // After the main structure's Z is allocated: each standard's Z, borrowed from it where it fits,
  // and which standards take a copy of the other's fill (fillOf).
  void GiveStandardsTheirMatrices();
  // Mode counts and box of side s's standard.
  struct StandardBox {
    int xModes = 0, zModes = 0;
    double a = 0, b = 0; // [m]
  };
  StandardBox StandardBoxOf(int s) const;
  // Side s's standard is side s - 1's to the last entry of its matrix (s = 1 or 3).
  bool FillsAsSideBefore(int s) const;
  // After side s's fill of Z (complete): every standard that takes a copy of it gets one.
  void CopyFilledStandard(int s, PComplexMatrix Z, const std::array<PComplexMatrix, 4>& sideZ);
  // The sides that take a copy of their pair's fill (their tails are copies too).
  std::array<bool, 4> SidesCopyingTheirPair() const;
  // Once the main structure's storage is released: the sides whose tails copy their pair's get
  // the copies, when the run completed the tail.
  void CopySharedTails() noexcept;
  // Some side this run de-embeds has fewer standards in the store than it has frequencies.
  bool StoredStandardsIncomplete() const;
  int PassCount() const;
  int FrequenciesToCompute();
  bool TailPassPays();

  // The road (simulation_road.cpp): the schedule made once at set-up, walked by Sweep, which hands
  // every pass to one of the two executors below.
  // At set-up: the sweep's schedule, made once from its plan (the test's, the worker limit, or the
  // one of least modelled time on the free cores).
  void ScheduleTheSweep();
  // Runs none of whose passes can go to workers: from file, an automation host, material
  // expressions of the cells.
  bool NoPassLeavesThisThread() const;
  // How many workers' matrices fit in memory.
  int WorkersFittingTheMachine() const;
  // FreeCores, looked at afresh at most once a second.
  int FreeCoresNow();
  // The sweep; returns false when the run broke off.
  bool Sweep();

  // One pass at a time on this thread (simulation_pass.cpp); the steps the side-by-side passes
  // share with it.
  enum class PassEnd { Continue, EndSweep, BrokeOff };
  // The pass of frequency fGHz, the sweep's at the cursor (k_), stored at index idx.
  PassEnd Pass(double fGHz, int idx, std::int64_t passStart);
  // A pass with its faults shown: a numerical or kernel fault ends the sweep after its box.
  PassEnd Guarded(const std::function<PassEnd()>& pass);
  // An error stopped the sweep: the result says so, with the error's text.
  void EndedInError(const std::string& message) {
    result_.RunEndedInError = true;
    result_.message = message;
  }
  // The store holds (or no longer holds) results: the result and the program's views know it.
  void SetResultsAvailable(bool available) {
    result_.ResultsAvailable = available;
    env_.SetResultsAvailable(available);
  }
  // The stored tail left the cache: the environment and the indicator know it.
  void TailDropped() {
    env_.TailCacheDropped();
    reports_.AsymptoticInfoDropped();
  }
  // Remembers where an abort ended the sweep (passFrequency: the pass it ended at).
  void NoteAbort(double passFrequency);
  // The main structure's Z of this pass is filled (`whole`: every mode summed), or cut short by an
  // abort: asks whether an incomplete matrix is used, solves and stores Y (stored: a Y went to the
  // store). A matrix the abort cut short is never solved into a result, whatever the answer. A
  // rebuild reads the frequency's currents and, unless `keep`, stores nothing of it.
  PassEnd SolveFilledPass(const TFrequencyState& fs, PComplexMatrix Z, PComplexArray x, PComplexArray b,
                          int idx, bool& stored, bool whole, bool keep = true);
  // The end of a computed pass: time estimate, tail availability, the next frequency.
  void FinishPass(std::int64_t passMs, bool computingTail, bool tailsComplete);
  // The values of one pass at fGHz into fs (material expressions evaluated, wavenumbers, tail
  // frequency, complex layer values) and the main structure's cell materials into `materials`
  // (when shapes carry material expressions); false when an expression failed and the sweep ends.
  bool SetPassFrequency(double fGHz, TFrequencyState& fs, TCellMaterials& materials);
  bool UpdateFrequencyValues(double fGHz, TFrequencyState& fs, TCellMaterials& materials);
  // False, with the frequency failed and the log naming the value, when a layer value of fs leaves
  // the stack's fields undefined or is a negative loss (LayerValueFault): nothing of that frequency
  // is computed and the sweep goes on.
  bool LayerValuesDefined(const TFrequencyState& fs);
  // A rebuild's check of the same values at fGHz, evaluated from the stack's expressions as a
  // computed run evaluates them: results an earlier program stored for a frequency this one
  // computes nothing at are not loaded. False, with the frequency failed and the log naming the
  // value, when they are undefined or an expression has no value there.
  bool StoredLayerValuesDefined(double fGHz);
  static void ComplexLayerValues(TFrequencyState& fs);
  void DeembedSides(const TFrequencyState& fs, int idx, bool& tailsComplete);
  void ReadStandards(double fGHz, int idx, bool stored);
  void CheckArithmetic() const;
  // After the solve of the pass that computes a fitted tail: the tail at half the frequency in the
  // main structure's Z, then the fit; an abort or a cut sum leaves the tails incomplete.
  void CompleteTailFit(const TRunFill& fill, RunObserver& progress, bool& tailsComplete);
  // `materials`: st's cell materials at the frequency of fs, read only when shapes carry material
  // expressions.
  TRunFill FillOf(TRunStructure& st, const TFrequencyState& fs, const TCellMaterials& materials, int nMax,
                  int mMax, double a, double b, AsymptoticMatrix& m1, AsymptoticMatrix& m2,
                  AsymptoticMatrix& m3);
  // The fill of structure st into another Z with its own work vectors (cellActive: main only).
  TRunFill FillInto(const TRunStructure& st, const TFrequencyState& fs, const TCellMaterials& materials,
                    PComplexMatrix Z, std::span<double> cellCoefficients, std::span<double> cellActive,
                    int nMax, int mMax, double a, double b, AsymptoticMatrix& m1, AsymptoticMatrix& m2,
                    AsymptoticMatrix& m3) const;
  void Advance();

  // Side by side (simulation_parallel.cpp): passes k_ to `lastPass` of the schedule's stretch
  // `index`, handed to `stretch.workers` workers (`workers` taken as they are when there are as
  // many, else made anew), their results delivered to the store in frequency order. Continue once
  // every one of them is delivered; EndSweep when an abort, an error or a failed expression ended
  // the sweep; BrokeOff when the run broke off.
  PassEnd SweepInParallel(const TSweepStretch& stretch, int index, int lastPass, TSweepWorkers& workers);
  // On a worker: reads the run's shared state, writes only the task and the worker's storage.
  void ComputeTask(TPassTask& t, TSweepWorker& w);
  void ComputeTaskSides(TPassTask& t, TSweepWorker& w);
  // Delivers one finished task in frequency order: the sweep goes on, ends, or ends with a pass
  // whose fill an abort cut (Cut: SolveCutTask decides what is kept of it once the workers ended).
  // `handedOut`: the passes handed to the workers so far.
  enum class Delivery { Next, End, Cut };
  Delivery DeliverTask(TPassTask& t, const TNetworkServices& hooks, std::int64_t parallelStart,
                       int& delivered, int handedOut);
  PassEnd SolveCutTask(TPassTask& t, std::int64_t passMs);

  // After the sweep.
  void WriteResultFiles(bool& rawWritten);
  int CompleteFrequencyCount() const;
  bool WriteCurrentFile(int count);
  TRunOutputFile OutputFile(const std::string& name) const;
  // The structure the de-embedded export pairs the run's results with: the run's own.
  TRunExportStructure ExportStructure() const;
  // The checks of the run's outcome (simulation_checks.cpp).
  // De-embedding was asked for: some side's standard is built (or refused because its reference
  // planes meet) and DeembedOn was set.
  bool DeembeddingAsked() const;
  // Entry i of side s's list in the store is frequency i's standard: none failed in this run and,
  // unless the sweep was stopped (which leaves the list short at its end), none is missing.
  bool StandardsInStep(int s) const;
  // After the sweep: whether the de-embedding of everything the store holds holds (its standards,
  // then its results); when not, the log says why.
  bool DeembeddingHolds();
  // [GHz] The sweep's frequencies the store holds no results of and that did not fail: those the
  // sweep did not reach, in its order.
  std::vector<double> FrequenciesNotReached() const;
  // After a sweep an error ended: the frequencies it was to compute and did not reach join those
  // whose solve failed (FailedFrequencies, in ascending order).
  void NoteFrequenciesNotReached();
  // After the sweep: a user's stop is an abort only when it kept the sweep from a frequency (one
  // answered while the files were written stopped nothing); the frequencies it kept it from are
  // asked and not computed (stoppedBefore_), though nothing failed.
  void JudgeStop();
  // [GHz] The frequencies asked and not computed, for any reason: failed, or not reached because
  // of an error or a stop; ascending.
  std::vector<double> FrequenciesNotComputed() const;
  // The frequencies asked and not computed, in the log with what holds the others (`written`
  // frequencies, in the raw results file when it was written).
  void ReportFailedFrequencies(int written, bool rawWritten) const;
  // The comment line every result file of a run that lacks some of its frequencies (failed, or
  // not reached) ends with.
  std::string NotComputedComment() const;
  // After the checks: the de-embedded export, or the de-embedding withheld with the reason logged.
  void JudgeDeembedding();
  // The loss of the standards' lines (simulation_standard_loss.cpp). StandardLoss: of side `side`,
  // at the stored frequencies (those in `only` when given) where the expected error passes
  // `threshold`. LossyStandardReason: why a standard that is not passive at `fGHz` fails, when its
  // loss explains it (else empty). StandardsLosingTooMuch: each side whose expected error, as the
  // caution would state it (the box's mode counted), reaches DeembeddingErrorLimit, with that
  // figure and its cause. LogStandardLossCaution: warns per side past
  // DeembeddingErrorBudget, the box's lowest mode along the feed counted, and returns what the
  // export is to say of it (empty when nothing).
  // withBox: the coupling of the box's lowest mode along the feed counts (FeedModeAt).
  // stated: the error as the run states it (two digits) reaches `threshold`, rather than passes it.
  TStandardLoss StandardLoss(int side, double threshold, const TFrequencySet* only = nullptr,
                             bool withBox = false, bool stated = false) const;
  // FeedMode of side `side`'s feed at fGHz, with the stack's values there (its decay ratio NaN
  // when an expression has none), and the mode's wavenumber across the box [rad/m].
  TFeedMode FeedModeAt(int side, double fGHz, double& across) const;
  std::string StandardLossText(int side, const TStandardLoss& loss) const;
  // A via in a side's standard (in 2.5D any vertical current; in 3D a conductor joining one of a
  // neighbouring layer): the wall's conductors carry it into the feed. Its loss is then the via's
  // short, which no plane nearer the wall or smaller box mends.
  bool ViaInFeed(int side) const;
  std::string StandardLossAdvice(int side) const;
  std::string LossyStandardReason(int side, const std::vector<double>& fGHz) const;
  // Why de-embedded results that fail at `fGHz` fail, when their standards' loss explains it: ": "
  // and each such side's loss with the plane that loses less; else empty.
  std::string LossyFeedsReason(const std::vector<double>& fGHz) const;
  std::vector<TSideFailure> StandardsLosingTooMuch() const;
  // The warning of side `side` after its "side: ": the causes, the frequencies, the error, advice.
  std::string LossCautionText(int side, const TStandardLoss& loss) const;
  std::string LogStandardLossCaution();
  void Finish(bool rawWritten);
  void ReleaseStorage();

  const TRunInput& input_;
  TRunStore& store_;
  TRunPresentation& view_;
  TRunEnvironment& env_;
  const TRunKernel& kernel_;
  const TCancel& cancel_;
  const TMesh& mesh_;
  TTailCache& tail_;        // the input's: read at set-up, updated as the tail is computed
  const TLayerStack stack_; // the stack the run was started with
  TLevelTables levels_;     // its per-level tables, from set-up on
  // [GHz] where the tail's basis functions are frozen: the cache's FAsymp once set-up is done,
  // then the passes' own; published with the tail's availability and when the run ends (a run
  // that fails during set-up leaves the stored one alone).
  std::optional<double> fAsymp_;
  // The tail is complete (computed by a pass of this run or stored before it): read by the run
  // instead of the cache's AsymptoticAvailable, which it only publishes.
  bool tailAvailable_ = false;
  // The sides whose tail matrices are still to be copied from their pair's (CopySharedTails).
  std::array<bool, 4> tailsToCopy_{};
  // The last computed frequency's state, whose evaluated layer values PublishRunValues keeps.
  std::optional<TFrequencyState> evaluated_;
  TRunReports reports_;

  TRunSettings settings_; // the settings as the run found them at set-up
  std::string out_, folder_;
  int ports_ = 0;  // P of the run's port list
  int yOrder_ = 2; // order of Y: the larger of 2 and P
  bool fromFile_ = false;
  bool embedded_ = false;
  std::int64_t runStart_ = 0;
  // The sweep's cursor: pass k_ of T_ and its frequency [GHz]. Only SetUp and Advance move it (a
  // declined pass steps k_ back); a pass is handed its frequency as a value.
  int k_ = 1, T_ = 0;
  double freqGHz_ = 0;
  TSweepSequence sweep_{TFrequencyPlan{}, false}; // the frequencies the cursor walks (made at set-up)
  bool continueReading_ = false;
  bool useTail_ = false; // the fills work with the asymptotic tail (decided at set-up)
  int freeCores_ = 1;
  TPassTimes passTimes_;          // the passes timed so far, for the remaining-time estimate
  TSweepSchedule schedule_;       // made at set-up, walked by Sweep (a measured round adds to it)
  std::int64_t freeCoresAt_ = -1; // [ms] of RunClockMs when freeCores_ was looked at; -1: never
  bool aborted_ = false;          // the sweep ended on an abort
  // [GHz] where the aborted sweep stopped: its last frequency in the store, else (none) the
  // frequency of the pass the abort cut.
  double abortedAt_ = 0.0;
  std::optional<double> lastStored_; // [GHz] the last pass of the sweep whose frequency is stored

  TRunStructure main_;
  OwnedComplexMatrix Y_;
  std::vector<double> cellActive_;
  std::vector<std::uint8_t> activeFlags_;
  std::vector<double> delays_;
  std::array<TRunStandard, 4> std_;
  // Per side: the frequencies [GHz] whose standard could not be computed (or read back) in this
  // run, though their Y was stored: the side's list in the store lacks them.
  std::array<std::vector<double>, 4> failedStandardsGHz_;
  // The reference planes of some pair of opposite sides meet, or a plane passes over a port's line
  // (DeembeddingRefusedByPlanes): no standard is computed or read, and the de-embedding is refused.
  bool planesRefused_ = false;
  // Why the last frequency's material values could not be evaluated (the sweep ended there).
  std::string expressionFailure_;
  // [GHz] The first frequency an error kept the sweep from computing (with RunEndedInError).
  std::optional<double> cutAt_;
  // [GHz] The frequencies a user's stop kept the sweep from (JudgeStop), ascending.
  std::vector<double> stoppedBefore_;
  AsymptoticMatrix noM3_; // standards carry no active-brick tail
  TRunResult result_;
};

} // namespace quelmar
