// The end of a simulation run: the file names it uses, the Touchstone and current-distribution
// files of every stored frequency, the de-embedded export, the result flags and the last reports.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "netdata/touchstone.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"
#include "solver/current_file.h"
#include "solver/run_outputs.h"
#include "solver/simulation_run.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

const char SideLetters[4] = {'L', 'R', 'T', 'B'};

char SideLetter(int side) {
  return SideLetters[std::clamp(side, 0, 3)];
}

const std::string IncompleteMatrixText =
    "The stored results do not match the computed structure's ports; file not written: ";

} // namespace

bool OutFileNameAllowed(const std::string& out) {
  return out.find('/') == std::string::npos && out.find('\\') == std::string::npos &&
         out.find("..") == std::string::npos &&
         out.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string RawResultsFileName(const std::string& folder, const std::string& out, int ports) {
  return TouchstoneFileName(folder + out, 'Y', ports, true);
}

std::string WrittenStandardFileName(const std::string& folder, const std::string& out, int side, int ports) {
  return TouchstoneFileName(folder + "TmpD" + SideLetter(side) + out, 'Y', ports, true);
}

std::string ReadStandardFileName(const std::string& folder, const std::string& out, int side, int ports) {
  return TouchstoneFileName(folder + "D" + SideLetter(side) + out, 'y', ports, true);
}

std::string DeembeddedFileName(const std::string& folder, const std::string& out, int ports) {
  return TouchstoneFileName(folder + "Deemb" + out, 'y', ports, true);
}

void StandardModeCounts(const TModeCounts& modes, int side, bool useMainModes, double stdLength, double boxX,
                        double boxZ, int& xModes, int& zModes) {
  // Along its length a standard needs as many modes per metre as the box; never fewer than 16.
  const auto scaled = [&](int mainCount, double boxSize) {
    return static_cast<int>(
        std::max<std::int64_t>(StandardMinimumModes, Round(mainCount * stdLength / boxSize)));
  };
  xModes = modes.NMax;
  zModes = modes.MMax;
  if (useMainModes) return;
  if (side < 2)
    xModes = scaled(modes.NMax, boxX);
  else
    zModes = scaled(modes.MMax, boxZ);
}

double StandardSpectrumMismatch(const TModeCounts& modes, int side, bool useMainModes, double stdLength,
                                double boxX, double boxZ) {
  if (useMainModes || !(stdLength > 0)) return 0;
  int xModes = 0, zModes = 0;
  StandardModeCounts(modes, side, false, stdLength, boxX, boxZ, xModes, zModes);
  const bool alongX = side < 2;
  const double main = (alongX ? modes.NMax : modes.MMax) / (alongX ? boxX : boxZ); // [1/m]
  const double standard = (alongX ? xModes : zModes) / stdLength;
  return main > 0 ? std::fabs(standard / main - 1) : 0;
}

int TSimulationRun::CompleteFrequencyCount() const {
  const int count = store_.FrequencyCount();
  if (!aborted_) return count;
  // A pass may have kept its Y without a side's matrix (that standard failed): the Touchstone
  // files of an aborted run then stop at the last frequency every one of them holds.
  int complete = count;
  for (int s = 0; s < 4; ++s)
    if (std_[static_cast<std::size_t>(s)].present)
      complete = std::min(complete, store_.DeembedMatrixCount(s));
  return complete;
}

bool TSimulationRun::WriteCurrentFile(int count) {
  TRunOutputs& out = result_.outputs;
  if (!env_.SaveMatrixChecked()) return true;
  const std::string& project = input_.projectFileName.empty() ? input_.dataFileName : input_.projectFileName;
  const std::string hidden = NewRunCurrentFileName(project);
  const std::uint64_t stamp = NewResultsStamp();
  std::string error;
  for (int i = 0; i < count; ++i)
    for (int p = 0; p < ports_; ++p)
      if (i < store_.CurrentVectorCount(p))
        SaveCurrentDistribution(hidden, CurrentFileStarted, store_.CurrentVector(p, i), main_.n, ports_,
                                stamp, error);
  if (error.empty() && CurrentFileStarted) {
    out.Current = {hidden, ChangeFileExt(project, ".dat")};
    out.ResultsStamp = stamp;
    return true;
  }
  // No file holds these results: nothing may claim one.
  if (!error.empty()) LogAdd(error);
  DeleteFile(hidden);
  return error.empty();
}

// Where a Touchstone output of the run is written: a hidden name while the save is to place it.
TRunOutputFile TSimulationRun::OutputFile(const std::string& name) const {
  return {input_.StageOutputs ? RunHiddenName(name) : name, name};
}

TRunExportStructure TSimulationRun::ExportStructure() const {
  TRunExportStructure e;
  DeembedSetup& s = e.setup;
  s.n = ports_;
  // Each side's standard ports as the run meshed them.
  const TProjectMesh& m = *input_.mesh;
  const TPortList* lists[4] = {&m.ListaPorteDL, &m.ListaPorteDR, &m.ListaPorteDT, &m.ListaPorteDB};
  for (std::size_t k = 0; k < 4; ++k)
    s.StandardPortCounts[k] = static_cast<int>(lists[k]->size());
  s.Shapes = input_.shapePorts;
  s.SideHasPorts = input_.SideHasPorts;
  s.RightWallPMC = settings_.walls.RightWallPMC;
  s.RightWallSymmetry = settings_.walls.RightWallSymmetry;
  s.LowerWallPMC = settings_.walls.LowerWallPMC;
  s.LowerWallSymmetry = settings_.walls.LowerWallSymmetry;
  e.ports = input_.ports;
  e.fillingPermittivity = input_.stack.EpsLayer[2].Re;
  return e;
}

void TSimulationRun::WriteResultFiles(bool& rawWritten) {
  if (fromFile_) return;
  reports_.SavingFiles();
  // Each Touchstone file is built whole and replaces the previous one in one rename: a failed
  // write leaves the old complete file, never a mix of old and new frequencies.
  PascalTextWriter raw;
  std::array<PascalTextWriter, 4> sides;
  std::array<bool, 4> sideUsed{};
  // A file holds computed numbers only: a stored matrix whose order is not the one its file is
  // for (none of this run's) leaves the file unwritten, never read past its entries.
  bool rawWhole = true;
  std::array<bool, 4> sideWhole{true, true, true, true};
  const int count = store_.FrequencyCount();
  const int written = CompleteFrequencyCount();
  for (int i = 0; i < written; ++i) {
    const double f = store_.Frequency(i); // [GHz]
    if (const OwnedComplexMatrix* y = store_.RawMatrix(i); HasOrder(y, ports_))
      AppendTouchstoneFrequency(raw, i == 0, 'Y', y->Get(), ports_, f);
    else
      rawWhole = false;
    for (int s = 0; s < 4; ++s) {
      const auto u = static_cast<std::size_t>(s);
      if (!std_[u].present || i >= store_.DeembedMatrixCount(s)) continue;
      if (const OwnedComplexMatrix* yd = store_.DeembedMatrix(s, i); HasOrder(yd, std_[u].Q))
        AppendTouchstoneFrequency(sides[u], !sideUsed[u], 'Y', yd->Get(), std_[u].Q, f);
      else
        sideWhole[u] = false;
      sideUsed[u] = true;
    }
  }
  // A file of a run that lacks frequencies it was asked for says which, after its data.
  if (!FrequenciesNotComputed().empty()) {
    const std::string note = NotComputedComment();
    raw.Writeln(note);
    for (std::size_t u = 0; u < 4; ++u)
      if (sideUsed[u]) sides[u].Writeln(note);
  }
  TRunOutputs& out = result_.outputs;
  // No frequency was computed: nothing is exported, and the log must not say it was.
  if (written == 0) rawWritten = false;
  if (written > 0) {
    const TRunOutputFile rawFile = OutputFile(RawResultsFileName(folder_, out_, ports_));
    if (!rawWhole) LogAdd(IncompleteMatrixText + rawFile.Final);
    if (ports_ < 1 || !rawWhole || raw.SaveTo(rawFile.Hidden) != 0) {
      rawWritten = false;
      result_.ResultFilesWritten = false;
    } else {
      out.Staged.push_back(rawFile);
    }
  }
  for (int s = 0; s < 4; ++s) {
    const auto u = static_cast<std::size_t>(s);
    // A side whose list lacks some frequency would label standards with other frequencies: its
    // file is not written, and the de-embedding's check says why.
    if (!sideUsed[u] || !StandardsInStep(s)) continue;
    const std::string name = WrittenStandardFileName(folder_, out_, s, std_[u].Q);
    // Hidden until the save gives it the project's standard name: a run never saved leaves
    // nothing beside the project.
    const std::string hidden = RunHiddenName(name);
    if (!sideWhole[u]) LogAdd(IncompleteMatrixText + name);
    // A standard file that could not be written would be missing from a later results-from-file run.
    if (std_[u].Q < 1 || !sideWhole[u] || sides[u].SaveTo(hidden) != 0) {
      LogAdd("Unable to write the de-embedding standard file " + name);
      result_.ResultFilesWritten = false;
    } else {
      out.Standards[u] = {hidden, name};
    }
  }
  if (!WriteCurrentFile(count)) result_.ResultFilesWritten = false;
  // 12 digits: a sweep's frequencies come from repeated addition, whose last digits are round-off.
  if (aborted_)
    LogAdd("Computation aborted at " + FloatToStrF(abortedAt_, FloatFormat::General, 12, 0) +
           " GHz: the result files hold " + std::to_string(written) + " frequencies");
  if (!FileErrorText.empty()) {
    LogAdd(FileErrorText);
    FileErrorText.clear();
  }
}

void TSimulationRun::JudgeDeembedding() {
  const std::string file = DeembeddedFileName(folder_, out_, ports_);
  if (!DeembeddingHolds()) {
    result_.DeembeddingFailed = true;
    result_.DeembeddedFileNotExported = file;
    // No view, export or tool takes the refused de-embedding, a rebuild's included.
    store_.WithholdDeembedding(true, result_.DeembeddingFailure);
    env_.DisableCkDeemb();
    // "/R" says it when the save has placed the raw results.
    if (!fromFile_ && !input_.ExportReportsOnSave) reports_.DeembeddedNotExported(file);
    return;
  }
  if (!store_.DeembedAvailable()) return;
  // Said by a rebuild from the files too, as the checks above are.
  result_.DeembeddingCaution = LogStandardLossCaution();
  store_.NoteDeembeddedResultsCaution(result_.DeembeddingCaution);
  if (fromFile_) return;
  bool exported = true;
  try {
    store_.ClearCalibratedMatrices();
    const TRunOutputFile exportFile = OutputFile(file);
    store_.ExportDeembedded(exportFile.Hidden, ExportStructure());
    if (!FrequenciesNotComputed().empty() || !result_.DeembeddingCaution.empty()) {
      PascalTextWriter note;
      if (!FrequenciesNotComputed().empty()) note.Writeln(NotComputedComment());
      if (!result_.DeembeddingCaution.empty())
        note.Writeln("! These de-embedded results may be " + result_.DeembeddingCaution);
      if (note.AppendTo(exportFile.Hidden) != 0)
        throw std::runtime_error("the export could not be completed");
    }
    result_.outputs.Staged.push_back(exportFile);
  } catch (...) {
    exported = false;
    result_.ResultFilesWritten = false;
  }
  reports_.DeembeddedExport(folder_, out_, ports_, exported, result_.DeembeddingCaution);
}

void TSimulationRun::Finish(bool rawWritten) {
  // Editing allowed again.
  env_.EnableEditor();
  reports_.ProgressDone();
  // Results of the run.
  ResultFrequencyCount = store_.FrequencyCount();
  if (ResultFrequencyCount > 0) {
    // The results are those of the inputs the run took; an input built by hand names none, and its
    // results stand for the project as it is now.
    if (input_.inputsFingerprint)
      TRunVerdict::SetResultsComputedFrom(*input_.inputsFingerprint);
    else
      TRunVerdict::SetResultsValid(true);
    SetResultsAvailable(true);
  }
  env_.CheckDEembedAvailability();
  // Computation time, the de-embedding's checks and the de-embedded export. The files of a stopped
  // run whose save is to place them are not where the lines would say yet.
  if (aborted_ && input_.StageOutputs) reports_.ExportsWaitForSave();
  if (!fromFile_) {
    reports_.ComputationTime(RunClockMs() - runStart_);
    // With no frequency computed, the failed frequencies' line says that nothing was exported.
    const int written = CompleteFrequencyCount();
    if (written > 0 || result_.FailedFrequencies.empty())
      reports_.RawExport(out_, ports_,
                         rawWritten ? std::string() : RawResultsFileName(folder_, out_, ports_));
    ReportFailedFrequencies(written, rawWritten);
  }
  if (DeembeddingAsked() || store_.DeembedAvailable()) {
    // Judged afresh on everything the store holds, whatever an earlier run's verdict was.
    store_.WithholdDeembedding(false, {});
    store_.NoteDeembeddedResultsCaution({});
    JudgeDeembedding();
  }
  // The verdict, once everything it covers is known: the title and the status say what the
  // unattended run's exit status says, and the exports of the results know what they lack.
  result_.Aborted = fromFile_ ? cancel_.Requested() : aborted_;
  store_.NoteFrequenciesNotComputed(FrequenciesNotComputed());
  const TRunCompletion completion = RunCompletionOf(result_);
  // A rebuild names what it leaves out as it reads, and the project's load what the files lack.
  reports_.Done(completion, RunShortfalls(result_), !fromFile_);
  reports_.TitleDone(completion);
  // Views of the results.
  std::array<bool, 4> usable{};
  for (int s = 0; s < 4; ++s) {
    const TRunStandard& sd = std_[static_cast<std::size_t>(s)];
    usable[static_cast<std::size_t>(s)] = result_.StdStored[static_cast<std::size_t>(s)] && sd.Q > 1;
  }
  reports_.ViewsRefreshed(k_, result_.ResultsAvailable, usable);
  // Storage released; the asymptotic matrices stay for later runs.
  ReleaseStorage();
  reports_.ProgressClosed();
  // Run ended.
  SetSimulationRunning(false);
  reports_.EstimateCleared();
  env_.CheckDEembedAvailability();
  SolvingSystem = false;
  reports_.RunEnded();
}

} // namespace quelmar
