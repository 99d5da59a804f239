// One pass of the sweep on the run's own thread, every core on it: fill, solve, store, de-embed,
// or read back in a results-from-file run. The side-by-side passes (simulation_parallel.cpp) share
// its steps: a frequency's values, the solve of a filled matrix, the standards, the pass's end.
// The road (simulation_road.cpp) decides which passes come here; nothing here calls it.
#include <algorithm>
#include <array>
#include <cfenv>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "layout/cells.h"
#include "netdata/touchstone.h"
#include "numerics/blas_threads.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver/asymptotic_tail.h"
#include "solver/simulation_run.h"
#include "solver/stack_green.h"
#include "solver_settings/layer_values.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr const char* IncompleteMatrixQuestion =
    "The MoM Matrix may be incomplete: do you want to proceed in computing Network parameters with the "
    "available matrix?";

// Invalid operations, divisions by zero and overflows are errors of a pass; underflow and inexact
// results are ordinary IEEE arithmetic.
constexpr int ArithmeticFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The fill's progress goes to the current-frequency bar; a hidden automation host is asked
// whether its user pressed terminate.
class FillProgress : public RunObserver {
public:
  FillProgress(TRunPresentation& view, TRunEnvironment& env) : view_(view), env_(env) {}
  void SetCurrentProgressMax(int max) override {
    bar_ = {0, max, 1, 0};
    view_.SetCurrentBar(bar_);
  }
  void StepCurrentProgress() override {
    ++bar_.Position;
    view_.SetCurrentBar(bar_);
  }
  std::optional<bool> HostUserHasTerminated() override { return env_.HostUserHasTerminated(); }

private:
  TRunPresentation& view_;
  TRunEnvironment& env_;
  TProgressBarState bar_;
};

void ZeroIfAllocated(AsymptoticMatrix& m) {
  if (m.Allocated()) m.Zero();
}

void ShowSyntaxError(const std::exception& e) {
  MessageDlg(std::string("Syntax error: ") + e.what() + " Aborting...", mtWarning, TMsgDlgButtons{mbOK}, 0);
}

// An expression that compiles but has no value at this frequency is no syntax error: the box names
// the expression and the frequency.
void ShowExpressionError(const std::exception& e) {
  const auto* layer = dynamic_cast<const ELayerExpressionError*>(&e);
  if (layer == nullptr || !layer->Computing()) {
    ShowSyntaxError(e);
    return;
  }
  MessageDlg(std::string(e.what()) + "; the sweep ends there", mtError, TMsgDlgButtons{mbOK}, 0);
}

} // namespace

void TSimulationRun::CheckArithmetic() const {
  if (std::fetestexcept(ArithmeticFaults) != 0) throw ENumericalFault{};
}

TRunFill TSimulationRun::FillInto(const TRunStructure& st, const TFrequencyState& fs,
                                  const TCellMaterials& materials, PComplexMatrix Z,
                                  std::span<double> cellCoefficients, std::span<double> cellActive, int nMax,
                                  int mMax, double a, double b, AsymptoticMatrix& m1, AsymptoticMatrix& m2,
                                  AsymptoticMatrix& m3) const {
  TRunFill f;
  f.frequency = &fs;
  f.levels = &levels_;
  f.Z = Z;
  f.M1 = &m1;
  f.M2 = &m2;
  f.M3 = &m3;
  f.cells = &st.cells;
  if (mesh_.MaterialExpressionsUsed) f.materials = &materials;
  f.numbering = &st.numbering;
  f.N = st.n;
  f.numX = st.numX;
  f.numY = st.numY;
  f.numZ = st.numZ;
  f.NMax = nMax;
  f.MMax = mMax;
  f.NMaxApp = settings_.modes.NMaxApp;
  f.MMaxApp = settings_.modes.MMaxApp;
  f.a = a;
  f.b = b;
  f.AsymptoticTail = useTail_;
  f.AsymptoticAvailable = tailAvailable_;
  f.cancel = &cancel_;
  f.tuning = input_.fillTuning;
  f.CellModeCoefficients = cellCoefficients;
  if (&st == &main_) {
    f.CellActiveCoefficients = cellActive;
    f.ActiveCellFlags = activeFlags_;
    f.UnknownDelays = delays_;
    f.activeTerms = mesh_.ActiveBrickPresent;
  }
  return f;
}

TRunFill TSimulationRun::FillOf(TRunStructure& st, const TFrequencyState& fs, const TCellMaterials& materials,
                                int nMax, int mMax, double a, double b, AsymptoticMatrix& m1,
                                AsymptoticMatrix& m2, AsymptoticMatrix& m3) {
  return FillInto(st, fs, materials, st.Rows(), st.cellCoefficients, cellActive_, nMax, mMax, a, b, m1, m2,
                  m3);
}

TSimulationRun::PassEnd TSimulationRun::Guarded(const std::function<PassEnd()>& pass) {
  try {
    return pass();
  } catch (const ENumericalFault&) {
    EndedInError(ENumericalFault{}.what());
    MessageDlg("Numerical Error ", mtError, TMsgDlgButtons{mbOK}, 0);
  } catch (const EKernelFault&) {
    EndedInError(InternalError0001);
    ShowMessage(InternalError0001);
  }
  return PassEnd::EndSweep;
}

void TSimulationRun::NoteAbort(double passFrequency) {
  if (cancel_.Requested() && !aborted_) {
    aborted_ = true;
    abortedAt_ = lastStored_.value_or(passFrequency);
  }
}

bool TSimulationRun::UpdateFrequencyValues(double fGHz, TFrequencyState& fs, TCellMaterials& materials) {
  try {
    env_.UpdateAcousticMaterials(fGHz);
    UpdateLayerExpressions(stack_, fGHz, fs);
    if (mesh_.MaterialExpressionsUsed) UpdateShapeExpressions(fGHz, main_.cells, materials);
    return true;
  } catch (const std::exception& e) {
    // Nothing of this frequency can be computed from stale or missing values: the sweep ends here
    // in an error, in every mode, with the frequencies stored so far.
    ShowExpressionError(e);
    expressionFailure_ = e.what();
    return false;
  }
}

void TSimulationRun::ComplexLayerValues(TFrequencyState& fs) {
  // Im(eps) = -sigma / (omega eps0) - eps' tan(delta); the two end layers carry the opposite sign.
  LayerComplexArray& eps = fs.epsLayer;
  const int n = fs.nSubs;
  for (int i = 1; i <= n && i <= MaxLayers; ++i)
    eps[i].Im = -fs.sigmaLayer[i] / fs.omegaEps0.Re - eps[i].Re * fs.tandLayer[i];
  eps[1].Im = -eps[1].Im;
  if (n >= 1 && n <= MaxLayers) eps[n].Im = -eps[n].Im;
  SetLayerFrequencyValues(fs);
}

bool TSimulationRun::SetPassFrequency(double fGHz, TFrequencyState& fs, TCellMaterials& materials) {
  FileErrorText.clear();
  // Tail: the tail is computed at the first frequency and its basis functions stay frozen there.
  if (!tailAvailable_ && (!fromFile_ || !settings_.options.AsymptoticOn)) fAsymp_ = fGHz;
  // Frequency values: angular frequency times eps0 and mu0, the free-space wavenumber, and the
  // stack as its expressions give it at this frequency.
  fs = FrequencyStateAt(settings_, stack_, fGHz);
  if (!fromFile_) {
    if (!UpdateFrequencyValues(fGHz, fs, materials)) return false;
    evaluated_ = fs; // its layer values reach the program's stack when the run ends
  }
  fs.k0Asymp = K0PerGHz * fAsymp_.value();
  fs.k0AsympSquared = fs.k0Asymp * fs.k0Asymp;
  ComplexLayerValues(fs);
  return true;
}

bool TSimulationRun::LayerValuesDefined(const TFrequencyState& fs) {
  // Checked on the values themselves, before any fill: whether a division by such a value raised
  // a floating-point flag would depend on how the program was built.
  const TLayerValueFault fault = LayerValueFault(fs);
  if (fault.empty()) return true;
  reports_.FrequencyNotComputed("Error: " + fault.what + " at " +
                                FloatToStrF(fs.freqGHz, FloatFormat::General, 8, 0) + " GHz (" + fault.why +
                                "): that frequency is not computed");
  result_.FailedFrequencies.push_back(fs.freqGHz);
  return false;
}

bool TSimulationRun::StoredLayerValuesDefined(double fGHz) {
  TFrequencyState fs = FrequencyStateAt(settings_, stack_, fGHz);
  std::string fault;
  try {
    UpdateLayerExpressions(stack_, fGHz, fs);
    ComplexLayerValues(fs);
    if (const TLayerValueFault f = LayerValueFault(fs); !f.empty())
      fault = f.what + " at " + FloatToStrF(fGHz, FloatFormat::General, 8, 0) + " GHz (" + f.why + ")";
  } catch (const std::exception& e) {
    fault = e.what(); // names the value, its expression and the frequency
  }
  if (fault.empty()) return true;
  reports_.FrequencyNotComputed("Error: " + fault + ": the stored results of that frequency are not loaded");
  result_.FailedFrequencies.push_back(fGHz);
  return false;
}

TSimulationRun::PassEnd TSimulationRun::Pass(double fGHz, int idx, std::int64_t passStart) {
  reports_.FrequencyStarted();
  std::fill(cellActive_.begin(), cellActive_.end(), 0.0);
  TFrequencyState fs;
  TCellMaterials materials;
  if (!SetPassFrequency(fGHz, fs, materials)) {
    EndedInError(expressionFailure_);
    return PassEnd::EndSweep;
  }
  if (!fromFile_ && !LayerValuesDefined(fs)) {
    Advance();
    reports_.PassFinished(k_, T_);
    return PassEnd::Continue;
  }

  // Fill of the main structure (a results-from-file run reads its currents instead).
  FillProgress progress(view_, env_);
  const bool computingTail = useTail_ && !tailAvailable_;
  bool tailsComplete = true;
  bool fitPending = false;
  bool whole = true; // the main structure's Z holds every mode
  TRunFill mainFill;
  if (!fromFile_) {
    main_.Z.Zero();
    if (computingTail) {
      ZeroIfAllocated(tail_.AsymMatrices[AsymMainM1]);
      ZeroIfAllocated(tail_.AsymMatrices[AsymMainM2]);
      ZeroIfAllocated(tail_.AsymMatrices[AsymMainM3]);
    }
    reports_.FillStarted(fs.freqGHz, settings_.modes.NMax);
    mainFill = FillOf(main_, fs, materials, settings_.modes.NMax, settings_.modes.MMax, input_.BoxDimX,
                      input_.BoxDimZ, tail_.AsymMatrices[AsymMainM1], tail_.AsymMatrices[AsymMainM2],
                      tail_.AsymMatrices[AsymMainM3]);
    // A tail fitted over frequency is completed after the solve, in Z's storage: the pass then
    // holds no copy of it beside Z and the tails.
    mainFill.deferTailFit = computingTail && static_cast<bool>(kernel_.FitTail);
    const TRunFillResult fill = kernel_.Fill(mainFill, progress);
    // The solve's scalar steps come next: threads left over from the fill's products must not
    // spin beside them.
    ParkBlasThreads();
    if (!fill.stackOk) throw EKernelFault{};
    tailsComplete = whole = fill.modesComplete;
    // A fill that summed every mode instead (a conducting substrate, a tail that does not fit)
    // wrote no tail: the zeros prepared for it are no tail to keep, save or read back.
    if (computingTail && !fill.tailComputed) tailsComplete = false;
    fitPending = fill.tailFitPending;
    reports_.Solving();
  }
  CheckArithmetic();

  // Solve and store. A rebuild reads what it leaves out, so that its files stay in step.
  const bool keep = !fromFile_ || StoredLayerValuesDefined(fGHz);
  bool stored = false;
  if (const PassEnd end =
          SolveFilledPass(fs, main_.Z.Get(), main_.x.Get(), main_.b.Get(), idx, stored, whole, keep);
      end != PassEnd::Continue)
    return end;
  if (fitPending) CompleteTailFit(mainFill, progress, tailsComplete);
  // The sides' matrices go with a stored Y, and a stored Y always gets them, an abort
  // meanwhile included: entry i of every list of the store belongs to frequency i, and a
  // frequency kept without its standards would shift those of every later one (a run started
  // again skips the stored frequency and would never fill its standards).
  if (!fromFile_) {
    if (stored) {
      DeembedSides(fs, idx, tailsComplete);
    } else if (computingTail) {
      for (const TRunStandard& sd : std_)
        if (sd.present) tailsComplete = false;
    }
  } else {
    ReadStandards(fGHz, idx, stored);
  }
  FinishPass(RunClockMs() - passStart, computingTail, tailsComplete);
  return PassEnd::Continue;
}

TSimulationRun::PassEnd TSimulationRun::SolveFilledPass(const TFrequencyState& fs, PComplexMatrix Z,
                                                        PComplexArray x, PComplexArray b, int idx,
                                                        bool& stored, bool whole, bool keep) {
  // Aborted fill: the user is asked whether the matrix is used; an unattended run does not use
  // it, an automation host that terminated does when it is whole. A stop decided where it was
  // asked for (the program's close) asks nothing more: the close is waiting for the run.
  bool proceed = !cancel_.Requested() || embedded_;
  if (!proceed && !cancel_.Decided()) {
    const TRunDialogPass askedAfterTheUsersAbort;
    proceed =
        MessageDlg(IncompleteMatrixQuestion, mtInformation, mbYesNo, 0, /*unattendedAnswer=*/mrNo) == mrYes;
  }
  stored = false;
  // Only a matrix the stop came too late to cut is used: one whose mode sums were cut short gives
  // network parameters off by any amount (|Y| of 1e13 S from a fill stopped halfway), which as a
  // result of the run would be drawn, exported and saved as any other and would cost the sound
  // frequencies their de-embedding. The frequency is named among those asked and not computed.
  if (proceed && !whole) {
    reports_.FrequencyNotComputed(
        "Warning: the computation was stopped while the MoM matrix at " +
        FloatToStrF(fs.freqGHz, FloatFormat::General, 8, 0) +
        " GHz was filled: network parameters from the incomplete matrix are not kept");
    return PassEnd::Continue;
  }
  if (proceed) {
    if (cancel_.Requested()) reports_.InvertingDespiteAbort(fs.freqGHz);
    reports_.SolvingSystem();
    const TSolveOutcome outcome =
        kernel_.ComputeNetworkParameters(fs, Z, main_.n, main_.numbering, main_.cells, Y_.Get(), x, b, keep,
                                         fromFile_, input_.dataFileName, *input_.ports, idx);
    // Whatever way the solve ended, no system is being solved any more (the abort button hides
    // the progress window only while none is).
    SolvingSystem = false;
    switch (outcome) {
    case TSolveOutcome::ReadFailed:
      SetSimulationRunning(false);
      // The stored results are taken whole or not at all: frequencies rebuilt before a short or
      // damaged file gave out do not count as the project's results, wherever the file ends.
      SetResultsAvailable(false);
      TRunVerdict::SetResultsValid(false);
      reports_.RunBrokenOff();
      return PassEnd::BrokeOff;
    case TSolveOutcome::NotFinite:
      if (!fromFile_) throw ENumericalFault{};
      // Stored currents that are not numbers are no results: that frequency alone is left out.
      reports_.FrequencyNotComputed("Error: the stored results at " +
                                    FloatToStrF(fs.freqGHz, FloatFormat::General, 8, 0) +
                                    " GHz are not numbers: that frequency is not loaded");
      result_.FailedFrequencies.push_back(fs.freqGHz);
      break;
    case TSolveOutcome::SolveFailed:
      // Logged by the solve; this frequency keeps no Y, no currents and no de-embedding matrices.
      result_.FailedFrequencies.push_back(fs.freqGHz);
      break;
    case TSolveOutcome::Solved:
      if (!keep) break;
      SetResultsAvailable(true);
      store_.InsertResultMatrix(fs.freqGHz, idx, Y_.Get(), ports_);
      env_.InsertFrequIn3DGraph(idx, fs.freqGHz);
      stored = true;
      lastStored_ = fs.freqGHz;
      break;
    }
  }
  // Declined pass: a declined pass does not count.
  if (!proceed) --k_;
  return PassEnd::Continue;
}

void TSimulationRun::CompleteTailFit(const TRunFill& fill, RunObserver& progress, bool& tailsComplete) {
  if (cancel_.Requested()) {
    tailsComplete = false;
    return;
  }
  // Faults of the tail's own sums end the run as those of a fill do; whatever the solve left in
  // the flags stays for the checks that saw it before.
  std::fexcept_t before;
  std::fegetexceptflag(&before, FE_ALL_EXCEPT);
  std::feclearexcept(ArithmeticFaults);
  const TRunFillResult fit = kernel_.FitTail(fill, progress);
  ParkBlasThreads();
  const bool faulted = std::fetestexcept(ArithmeticFaults) != 0;
  std::fesetexceptflag(&before, FE_ALL_EXCEPT);
  if (!fit.stackOk) throw EKernelFault{};
  if (faulted) throw ENumericalFault{};
  if (!fit.modesComplete) tailsComplete = false;
}

void TSimulationRun::FinishPass(std::int64_t passMs, bool computingTail, bool tailsComplete) {
  ParkBlasThreads();
  // Next pass: standard files read on, time estimate, tail availability, the next frequency.
  continueReading_ = true;
  // Timing: the pass that computes the tail is not typical of the others.
  if (k_ > 1 || tailAvailable_ || !useTail_) {
    passTimes_.PassAlone(passMs);
    reports_.TimeEstimate(passTimes_.MeanMs(), T_ - k_, env_.TimeOfDayMs(), input_.ZentrixRunning);
  }
  // Tail availability: only a tail summed over all its modes becomes available.
  if (useTail_) {
    if (computingTail) tailAvailable_ = ConcludeAsymptoticPass(tail_, tailsComplete);
    if (tailAvailable_) {
      // The tail and the frequency it was computed at reach the cache together, as the
      // indicator shows them.
      tail_.AsymptoticAvailable = true;
      if (fAsymp_) tail_.FAsymp = *fAsymp_;
      if (computingTail) tail_.inputs = input_.tailInputsFingerprint;
      reports_.AsymptoticInfoAvailable();
    }
  }
  Advance();
  reports_.PassFinished(k_, T_);
  ProcessMessages();
  if (!FileErrorText.empty()) LogAdd(FileErrorText);
}

void TSimulationRun::DeembedSides(const TFrequencyState& fs, int idx, bool& tailsComplete) {
  const bool computingTail = useTail_ && !tailAvailable_;
  FillProgress progress(view_, env_);
  std::array<PComplexMatrix, 4> sideZ{};
  for (int s = 0; s < 4; ++s)
    if (std_[static_cast<std::size_t>(s)].present)
      sideZ[static_cast<std::size_t>(s)] = std_[static_cast<std::size_t>(s)].s.Rows();
  std::array<bool, 4> filled{}; // Z holds the side's complete fill
  for (int s = 0; s < 4; ++s) {
    TRunStandard& sd = std_[static_cast<std::size_t>(s)];
    if (!sd.present) continue;
    reports_.DeembeddingSide(static_cast<TDeembedSide>(s), fs.freqGHz);
    const StandardBox box = StandardBoxOf(s);
    reports_.StandardFillProgress(box.xModes);

    // The standard's end walls are conductors while it is filled and solved.
    const TFrequencyState standard = StandardFrequencyState(fs, s);
    if (sd.fillOf >= 0) {
      // Its matrix (and tail) came with the other side's fill.
      if (!filled[static_cast<std::size_t>(sd.fillOf)]) {
        tailsComplete = false;
        continue;
      }
    } else {
      ZeroComplexMatrix(sd.s.Rows(), sd.s.n, sd.s.n);
      AsymptoticMatrix& m1 = tail_.AsymMatrices[static_cast<std::size_t>(AsymLeftM1 + s)];
      AsymptoticMatrix& m2 = tail_.AsymMatrices[static_cast<std::size_t>(AsymLeftM2 + s)];
      if (computingTail) {
        ZeroIfAllocated(m1);
        ZeroIfAllocated(m2);
      }
      TCellMaterials sideMaterials;
      if (mesh_.MaterialExpressionsUsed) {
        try {
          UpdateShapeExpressions(fs.freqGHz, sd.s.cells, sideMaterials);
        } catch (const std::exception& e) {
          ShowSyntaxError(e);
          cancel_.Request();
          tailsComplete = false;
          continue;
        }
      }
      const TRunFillResult fill = kernel_.Fill(StandardFill(FillOf(sd.s, standard, sideMaterials, box.xModes,
                                                                   box.zModes, box.a, box.b, m1, m2, noM3_)),
                                               progress);
      if (!fill.stackOk) throw EKernelFault{};
      // A standard cut short would give a wrong de-embedding matrix: none is stored.
      if (!fill.modesComplete) {
        tailsComplete = false;
        continue;
      }
      CheckArithmetic();
      filled[static_cast<std::size_t>(s)] = true;
      CopyFilledStandard(s, sd.s.Rows(), sideZ);
    }
    const TDeembedOutcome outcome =
        kernel_.DeembedStandard(standard, sd.s.Rows(), sd.Yd.Get(), sd.s.x.Get(), sd.s.b.Get(), sd.s.n,
                                sd.s.numbering, sd.s.cells, *sd.wallPorts, *sd.planePorts, idx, s);
    SolvingSystem = false;
    if (outcome == TDeembedOutcome::NotFinite) throw ENumericalFault{};
    if (outcome != TDeembedOutcome::Done) {
      // Logged by the de-embedding; the side's list lacks this frequency from now on.
      failedStandardsGHz_[static_cast<std::size_t>(s)].push_back(fs.freqGHz);
      continue;
    }
    store_.InsertDeembedMatrix(fs.freqGHz, idx, sd.Yd.Get(), sd.Q, s);
    env_.EnableCkDeemb();
    result_.StdStored[static_cast<std::size_t>(s)] = true;
  }
}

void TSimulationRun::ReadStandards(double fGHz, int idx, bool stored) {
  for (int s = 0; s < 4; ++s) {
    TRunStandard& sd = std_[static_cast<std::size_t>(s)];
    if (!sd.present) continue;
    const std::string name = ReadStandardFileName(folder_, out_, s, sd.Q);
    if (!FindSideFile(name)) {
      if (k_ == 1) reports_.StandardFileMissing(static_cast<TDeembedSide>(s), out_);
      continue;
    }
    // Every pass reads its frequency, so that the file position follows the sweep.
    FileErrorText.clear();
    const std::string base = name.substr(0, name.size() - TouchstoneFileName("", 'y', sd.Q, true).size());
    ReadNetworkDataFile(base, continueReading_, 'y', sd.Yd.Get(), sd.Q, fGHz, true, sd.lineCounter);
    if (!FileErrorText.empty()) {
      reports_.StandardFileError(FileErrorText);
      FileErrorText.clear();
      if (stored) failedStandardsGHz_[static_cast<std::size_t>(s)].push_back(fGHz);
      continue;
    }
    if (!stored) continue;
    store_.InsertDeembedMatrix(fGHz, idx, sd.Yd.Get(), sd.Q, s);
    env_.EnableCkDeemb();
    result_.StdStored[static_cast<std::size_t>(s)] = true;
  }
}

void TSimulationRun::Advance() {
  freqGHz_ = sweep_.After(freqGHz_, k_);
  ++k_;
}

} // namespace quelmar
