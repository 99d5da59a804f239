#include "project/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <new>

#include "layout/layout_services.h"
#include "layout/state.h"
#include "numerics/blas_threads.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/pascal_text.h"
#include "project/output_lock.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/result_window_commands.h"
#include "project/run_leftovers.h"
#include "project/substrate_window.h"
#include "solver/asymptotic_matrices.h"
#include "solver/current_file.h"
#include "solver/run_outputs.h"
#include "solver/simulation_driver.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::size_t FilePartStart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// One file by its extension; false for the extension error (no tail, no scripts).
bool DispatchByExtension(const std::string& file, TCommandLinePlan& plan) {
  const std::string ext = Upper(ExtractFileExt(file));
  if (ext == ".KVX") {
    plan.Steps.push_back({TCommandOp::OpenProject, file});
  } else if (ext == ".NET") {
    plan.Steps.push_back({TCommandOp::OpenNetlist, file});
  } else if (ext == ".GDS") {
    plan.Steps.push_back({TCommandOp::ImportGds, file});
  } else if (ext.empty() || ext == ".") {
    plan.Steps.push_back({TCommandOp::ExtensionError, file});
    return false;
  } else if (ext[1] == 'S' || ext[1] == 'Y' || ext[1] == 'Z') {
    plan.Steps.push_back({TCommandOp::LoadNetworkData, file});
  }
  return true;
}

void SetTail(TCommandLinePlan& plan, const std::string& file) {
  plan.Tail = true;
  plan.TailFile = file;
  plan.RunScripts = true;
}

// The reason a file could not be read, shown once as an error and cleared; false when there was
// none.
bool ShowFileError() {
  if (FileErrorText.empty()) return false;
  Beep();
  MessageDlg(FileErrorText, mtError, {mbOK}, 0);
  FileErrorText.clear();
  return true;
}

} // namespace

std::string ExtractFileExt(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < FilePartStart(path)) return {};
  return path.substr(dot);
}

namespace {

// The count of a "--threads=N" argument: 0 when it is not a whole number from 1 up.
int ThreadOptionValue(const std::string& arg) {
  const std::string value = arg.substr(std::string(ThreadOptionPrefix).size());
  const bool digits =
      !value.empty() && value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos;
  return digits ? std::stoi(value) : 0;
}

} // namespace

// OpenBLAS reads OPENBLAS_NUM_THREADS and starts its pool of threads in its initialisation, which
// runs before main and before any constructor of ours. A program's pre-initialisation functions
// run before every library's, but the C library's own set-up, which follows, installs the
// environment the program was started with again, so a variable set here would be lost. When the
// command line's "--threads=N" asks for fewer threads than the variable allows (with several, the
// smallest N: each is a ceiling), this therefore starts the program again from its own file with
// the variable set to N: OpenBLAS has not started anything yet, and a run limited to N threads
// never holds more BLAS threads. It runs before the C and C++ libraries are set up: system calls
// and plain C on the stack only. A command line with an invalid count is left alone
// (TakeThreadOption refuses it); when the program cannot be started again, TakeThreadOption ends
// the pool instead. (An address-space limit lowers the variable the same way: blas_threads.cpp.)
extern "C" void QuelmarThreadOptionBeforeLibraries(int argc, char** argv, char** envp) {
  static const char prefix[] = "--threads=";
  long limit = 0;
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    if (std::strncmp(argv[i], prefix, sizeof prefix - 1) != 0) continue;
    const char* digits = argv[i] + sizeof prefix - 1;
    long n = 0;
    int length = 0;
    for (; digits[length] >= '0' && digits[length] <= '9' && length < 7; ++length)
      n = 10 * n + (digits[length] - '0');
    if (length == 0 || length > 6 || digits[length] != '\0' || n < 1) return;
    limit = limit == 0 ? n : std::min(limit, n);
  }
  RestartWithBlasThreadsAtMost(limit, argv, envp);
}
__attribute__((section(".preinit_array"), used)) static void (*const threadOptionBeforeLibraries)(
    int, char**, char**) = &QuelmarThreadOptionBeforeLibraries;

bool TakeThreadOption(std::vector<std::string>& args, std::string& error) {
  const std::string prefix = ThreadOptionPrefix;
  int limit = 0;
  for (auto it = args.begin(); it != args.end();) {
    if (it->rfind(prefix, 0) != 0) {
      ++it;
      continue;
    }
    const int n = ThreadOptionValue(*it);
    if (n < 1) {
      error = "quelmar: " + *it + ": the number of threads must be a whole number from 1 up\n";
      return false;
    }
    limit = limit == 0 ? n : std::min(limit, n); // each is a ceiling, as before the libraries
    it = args.erase(it);
  }
  if (limit > 0) SetCommandLineThreadLimit(limit);
  return true;
}

TCommandLinePlan PlanCommandLine(const std::vector<std::string>& args) {
  TCommandLinePlan plan;
  if (args.empty()) {
    plan.RunScripts = true;
    return plan;
  }
  if (args.size() == 1) {
    if (Upper(args[0]) == "-EMBEDDING") {
      plan.Embedding = true;
      return plan;
    }
    if (DispatchByExtension(args[0], plan)) SetTail(plan, args[0]);
    return plan;
  }
  const std::string second = Upper(args[1]);
  if (second == "/G") {
    plan.Steps.push_back({TCommandOp::ImportGds, args[0]});
    SetTail(plan, args[0]);
    return plan;
  }
  if (second == "/R") {
    plan.Steps.push_back({TCommandOp::BatchCompute, args[0]});
    SetTail(plan, args[0]);
    return plan;
  }
  // A path with blanks, split by the shell: join it back; "/G" imports what is joined so far.
  std::string path = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string a = Upper(args[i]);
    if (a == "/G")
      plan.Steps.push_back({TCommandOp::ImportGds, path});
    else if (a != "/R")
      path += " " + args[i];
  }
  const std::string last = Upper(args.back());
  if (last == "/G") {
    SetTail(plan, path);
    return plan;
  }
  if (!DispatchByExtension(path, plan)) return plan;
  if (Upper(ExtractFileExt(path)) == ".KVX" && last == "/R")
    plan.Steps.push_back({TCommandOp::BatchCompute, path});
  SetTail(plan, path);
  return plan;
}

void TCommandLineHost::DisableResultCommands() {
  Services.DisableResultCommands();
}

bool TCommandLineHost::OpenFile(const std::string& file) {
  return quelmar::OpenFile(file, Services);
}
bool TCommandLineHost::Save2Click() {
  // A results or standard file that could not be written fails the save as the project would.
  return quelmar::Save2Click(Services) && SaveSideFilesComplete;
}
void TCommandLineHost::OpenNetlist(const std::string& file) {
  LogAdd("Error: circuits cannot be opened by this program: " + file);
}
bool TCommandLineHost::ImportGDSFile(const std::string& file) {
  return Services.ImportGDSFile(file);
}
void TCommandLineHost::LoadNetworkData(const std::string& file) {
  FileErrorText = "Network data cannot be loaded by this program: " + file;
}
void TCommandLineHost::SetOutFileName(const std::string& name) {
  DataForm.SetEOutFileName(name);
}
bool TCommandLineHost::FileExists(const std::string& file) const {
  return quelmar::FileExists(file);
}
void TCommandLineHost::LoadAsymptoticInfo(const std::string& file) {
  Services.LoadAsymptoticInfo(file);
}
void TCommandLineHost::LoadDescription(const std::string& file) {
  Services.LoadDescription(file);
}
void TCommandLineHost::LoadGraphicSettings(const std::string& file) {
  Services.LoadGraphicSettings(file);
}
bool TCommandLineHost::RebuildStoredResults() {
  return quelmar::RebuildStoredResults(*this);
}
void TCommandLineHost::ShowProjectTitle(const std::string& file) {
  SetProjectApplicationTitle(" ORLIX: " + ExtractFileName(file), Services);
}
bool TCommandLineHost::KeepsAsymptoticInfo() {
  return Services.KeepsAsymptoticInfo();
}

namespace {

// The unattended computation: open, compute, save, exit. Nothing is saved unless the project
// was opened and the sweep produced results.
bool BatchCompute(const std::string& file, TCommandLineHost& host) {
  Mesh1Checked = false; // "Real Time M&esh" off
  FileErrorText.clear();
  // Refused before its outputs' lock is taken: nothing is written beside such a project.
  if (const std::string fault = ProjectNameFault(file); !fault.empty()) {
    LogAdd("Error: unable to open " + ShowLineBreaks(file) + ": " + fault + "; nothing is computed or saved");
    return false;
  }
  // From reading the project to its save, no other run may write its result files: two runs
  // would leave one's results beside the other's project. The lock is on the output names, which
  // project files of one base name share (p.kvx, p.KVX); the project file's own lock keeps out
  // runs that know only that one.
  TOutputNamesLock outputLock;
  TAdvisoryFileLock projectLock;
  const TOutputNamesLock::Result outputsLocked = outputLock.TryLock(file);
  const TAdvisoryFileLock::Result locked = outputsLocked == TOutputNamesLock::Result::Busy
                                               ? TAdvisoryFileLock::Result::Busy
                                               : projectLock.TryLock(file);
  if (locked == TAdvisoryFileLock::Result::Busy) {
    LogAdd("Error: the project " + file + ProjectHeldReason +
           "; nothing is computed or saved (run it again when that one has ended)");
    return false;
  }
  // Without the lock nothing keeps another run of the same outputs out.
  if (outputsLocked == TOutputNamesLock::Result::NotLockable) {
    LogAdd("Error: the outputs of the project " + file + " cannot be locked against other runs (" +
           outputLock.Failure() + "); nothing is computed or saved");
    return false;
  }
  // With the lock no other run of the project is writing: hidden files of its outputs are what a
  // killed run left.
  if (locked == TAdvisoryFileLock::Result::Locked) RemoveLeftRunTemporariesWhenFree(file);
  if (!host.OpenFile(file)) {
    // A file read in part is a failed open too: its reason is shown as the desktop shows it.
    ShowFileError();
    LogAdd("Error: unable to open " + file + "; nothing is computed or saved");
    return false;
  }
  ProjectResults.ResultsAvailable = false;
  // The run's Touchstone outputs wait under hidden names until the save puts the whole set in
  // place; a run that fails leaves the files beside the project as they were.
  host.StageOutputs = true;
  // The log says the outputs were exported once the save has put them in place.
  host.ExportReportsOnSave = true;
  // The run writes its files through a name of the folder that follows it should it be renamed
  // meanwhile; they are named in the folder as the project names it once the run is over.
  if (outputsLocked == TOutputNamesLock::Result::Locked) host.RunFolder = outputLock.FolderHandle();
  // A line that names a file through that name of the folder names the folder as it is then.
  const TLogPathAlias folderInLog(host.RunFolder, [&outputLock] {
    const std::string now = outputLock.FolderNow();
    return now.empty() ? now : IncludeTrailingPathDelimiter(now);
  });
  // What is not saved goes: the files beside the project stay as they were.
  struct Unsaved {
    ~Unsaved() { DiscardStagedRunOutputs(); }
  } unsaved;
  TComputationOutcome outcome;
  try {
    outcome = Computation1Click(host);
  } catch (const std::bad_alloc&) {
    LogAdd("Error: not enough memory for the computation of " + file);
    return false;
  } catch (const std::exception& e) {
    LogAdd(std::string("Error: the computation failed: ") + e.what());
    return false;
  }
  std::optional<TRunResult>& run = host.RunResult;
  // The run's files and the log lines that name them, from the folder `from` to `to`.
  const auto nameInFolder = [&](const std::string& from, const std::string& to) {
    MoveRunOutputNames(ProjectRunOutputs, from, to);
    if (!run) return;
    run->DeembeddedFileNotExported = InMovedFolder(run->DeembeddedFileNotExported, from, to);
    for (TExportReport& report : run->ExportReports) {
      const std::string moved = InMovedFolder(report.File, from, to);
      if (const std::size_t at = report.Line.rfind(report.File);
          moved != report.File && at != std::string::npos && at + report.File.size() == report.Line.size())
        report.Line.replace(at, report.File.size(), moved);
      report.File = moved;
    }
  };
  if (!host.RunFolder.empty()) nameInFolder(host.RunFolder, ExtractFilePath(ProjectFileName));
  // The run's files wait in the folder it read the project from. Renamed or moved meanwhile, that
  // folder is no longer where the project's name leads. A run that failed says so and where the
  // folder is now; one that went through is saved there (below).
  bool followedTheFolder = false;
  const auto folderMoved = [&]() -> std::string {
    if (followedTheFolder || outputsLocked != TOutputNamesLock::Result::Locked || outputLock.Holds(file))
      return {};
    const std::string now = outputLock.FolderNow();
    return "the folder of " + file + " was renamed or moved while it was computed" +
           (now.empty() ? std::string() : " (it is now " + now + ")") +
           "; the project is not saved and the results of this run are discarded: compute it again where it "
           "is now";
  };
  // The run's outputs wait for the save: the log says they were exported once the save has put
  // them in place, and that they were not when the project is not saved.
  const auto notSaved = [&](const std::string& reason) {
    const std::string moved = folderMoved();
    LogAdd("Error: " + (moved.empty() ? reason : moved));
    std::string files;
    if (run)
      for (const TExportReport& report : run->ExportReports)
        files += (files.empty() ? "" : ", ") + report.File;
    if (!files.empty())
      LogAdd("The results have not been exported in " + files +
             ": the files beside the project are as they were");
    return false;
  };
  if (outcome != TComputationOutcome::Ran || !run || !run->ResultsAvailable || run->Aborted) {
    // A refused computation has shown its reason; only a run that went through can have ended
    // without results.
    return notSaved("the computation of " + file +
                    (outcome == TComputationOutcome::Refused ? " could not start"
                     : run && run->Aborted                   ? " was aborted"
                                                             : " produced no results") +
                    "; the project is not saved");
  }
  if (!run->ResultFilesWritten)
    return notSaved("the results of " + file + " could not be written completely; the project is not saved");
  if (!folderMoved().empty()) {
    // The lock holds the folder itself: wherever it is now, the run's files are there, and the
    // project is saved beside them as a run that named it from within the folder saves it.
    const std::string now = outputLock.FolderNow();
    if (now.empty()) return notSaved({});
    const std::string from = ExtractFilePath(ProjectFileName), to = IncludeTrailingPathDelimiter(now);
    ProjectFileName = InMovedFolder(ProjectFileName, from, to);
    DataFileName = InMovedFolder(DataFileName, from, to);
    nameInFolder(from, to);
    followedTheFolder = true;
    LogAdd("The folder of " + file +
           " was renamed or moved while it was computed: the project is saved where "
           "it is now, as " +
           ProjectFileName);
  }
  if (!host.Save2Click()) return notSaved("the project " + ProjectFileName + " could not be saved");
  for (const TExportReport& report : run->ExportReports)
    LogAdd(report.Line);
  // Frequencies whose solve failed or that an error kept the sweep from, and standards that do not fit, spoil
  // only what they touch: the other frequencies' raw results are sound, and a long unattended run keeps them,
  // saved with the project. The run still fails: what was asked for is not all there.
  // A sweep an error ended keeps the frequencies computed before it, as a failed solve does.
  if (run->RunEndedInError && run->FailedFrequencies.empty())
    LogAdd("Error: the computation of " + file +
           " ended in an error; the project is saved with the results computed before it");
  if (!run->FailedFrequencies.empty())
    LogAdd("Error: the results of " + file + " at " + std::to_string(run->FailedFrequencies.size()) +
           (run->FailedFrequencies.size() == 1 ? " frequency" : " frequencies") +
           " could not be computed and have not been exported; the project is saved with those of the "
           "other frequencies");
  if (run->DeembeddingFailed)
    LogAdd(
        "Error: the de-embedded results of " + file + " have not been exported" +
        (run->DeembeddedFileNotExported.empty() ? std::string() : " in " + run->DeembeddedFileNotExported) +
        (run->DeembeddingFailure.empty() ? std::string() : ": " + run->DeembeddingFailure) +
        "; the project is saved with its raw results");
  // The run's verdict decides, as it decides the desktop's title and the automation host's answer.
  if (RunCompletionOf(*run) != TRunCompletion::Complete) return false;
  host.Exit1Click();
  return true;
}

// The results rebuild and the side files of the file named on the command line, without a
// question: the command line asked for them.
bool RunTail(const std::string& file, TCommandLineHost& host) {
  host.DrawShapes();
  if (ShowFileError()) return false;
  return LoadSideFiles(file, {}, host);
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, TCommandLineHost& host) {
  const TCommandLinePlan plan = PlanCommandLine(args);
  if (plan.Embedding) return 0;
  bool ok = true;
  bool batchFailed = false;
  bool openFailed = false;
  for (const TCommandStep& step : plan.Steps) {
    switch (step.Op) {
    case TCommandOp::OpenProject:
      FileErrorText.clear();
      if (!host.OpenFile(step.File)) {
        ok = false;
        openFailed = true;
        if (!ShowFileError()) LogAdd("Error: unable to open " + step.File);
      }
      break;
    case TCommandOp::OpenNetlist:
      host.OpenNetlist(step.File);
      break;
    case TCommandOp::ImportGds:
      Mesh1Checked = false;
      if (host.ImportGDSFile(step.File))
        LogAdd(ImportedGdsHint);
      else
        ok = false;
      host.MainWindowDefaultArrangement();
      break;
    case TCommandOp::LoadNetworkData:
      FileErrorText.clear();
      host.LoadNetworkData(step.File);
      if (!FileErrorText.empty()) ok = false;
      break;
    case TCommandOp::ExtensionError:
      MessageDlg("Unable to understand which kind of file is " + step.File +
                     "; please rename it with the correct extension",
                 mtError, {mbOK}, 0);
      return 1;
    case TCommandOp::BatchCompute:
      if (!BatchCompute(step.File, host)) {
        ok = false;
        batchFailed = true;
      }
      break;
    }
    if (batchFailed) break;
  }
  // A failed unattended computation ends here: the tail would rebuild results beside a project
  // that was not saved, and nothing else is left to do before the program exits.
  if (batchFailed) return 1;
  // Nothing beside a project that was not opened is loaded into the project that stays.
  if (plan.Tail && !openFailed && !RunTail(plan.TailFile, host)) ok = false;
  if (plan.RunScripts) host.RunAutoRunScripts();
  return ok ? 0 : 1;
}

namespace {

// What a new project starts from when the editor window is created: the solver's defaults and
// the values the editor adds around them. Without the editor the headless program starts there.
void StartNewProjectValues() {
  InitSolverDefaults();
  ResetLayoutState();
  EditFrequencyPlan([](TFrequencyPlan& p) { p.NStep = 2; });
  EditModeCounts([](TModeCounts& m) { m.NMaxApp = m.MMaxApp = 5; });
  EditSolverOptions([](TSolverOptions& o) { o.AsymptoticOn = o.DeembedOn = true; });
  StartEmptyTailCache();
  SetSimulationRunning(false);
}

// The headless program's log window is stderr: every line is written once, as it arrives, so
// that lines logged before the log is cleared (the computation clears it) are kept.
class StderrLogWindow {
public:
  StderrLogWindow() : previous_(std::move(FmEvents.ShowAndBringToFront)) {
    FmEvents.ShowAndBringToFront = [this] { Show(); };
    Show();
  }
  ~StderrLogWindow() { FmEvents.ShowAndBringToFront = std::move(previous_); }
  StderrLogWindow(const StderrLogWindow&) = delete;
  StderrLogWindow& operator=(const StderrLogWindow&) = delete;
  // Whether an error was logged: an unattended run that logged one has failed, whatever else it did.
  bool ErrorLogged() const { return errorLogged_; }

private:
  void Show() {
    const std::vector<std::string>& lines = FmEvents.Memo1.Lines.All();
    // After a clear or a withdrawal the lines written stay written.
    written_ = std::min(written_, lines.size());
    for (; written_ < lines.size(); ++written_) {
      std::cerr << lines[written_] << '\n';
      if (lines[written_].rfind("Error:", 0) == 0) errorLogged_ = true;
    }
    std::cerr.flush();
  }
  std::function<void()> previous_;
  std::size_t written_ = 0;
  bool errorLogged_ = false;
};

} // namespace

int RunCommandLine(const std::vector<std::string>& args) {
  StartNewProjectValues();
  // No one is there to answer: every question takes its unattended answer, logged; the log
  // reaches stderr through the log window below, once.
  SetUnattended(true);
  SetUnattendedAnswersToStderr(false);
  StderrLogWindow logWindow;
  TCommandLineHost host;
  int status = 1;
  try {
    status = RunCommandLine(args, host);
  } catch (const std::bad_alloc&) {
    LogAdd("Error: not enough memory");
    status = 1;
  } catch (const std::exception& e) {
    LogAdd(std::string("Error: ") + e.what());
    status = 1;
  }
  return status == 0 && logWindow.ErrorLogged() ? 1 : status;
}

} // namespace quelmar
