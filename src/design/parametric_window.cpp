/*
 * Keeps a list of text lines, each naming a set of variable assignments, and works through them in
 * order on a run. For each line, BRunParametricSClick hands the assignments to ExtractSetInfo,
 * which writes them into the shared variable sheet, and then lets ComputeSet compute, export,
 * reload and optionally save. The sheet, the result store and the project are shared by all sets,
 * so a set's results must be exported before the next set is assigned. SetComputationOf decides
 * whether what the store holds may carry the set's name at all. The run does not put the variables
 * back when it ends.
 */
#include "design/parametric_window.h"

#include <algorithm>
#include <stdexcept>

#include "design/optimizer_window.h"
#include "design/text_lists.h"
#include "design/variables_sheet.h"
#include "layout/port.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/stored_results.h"
#include "netdata/touchstone_export.h"
#include "netdata/touchstone_import.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/deembed_standards.h"
#include "project/export_environment.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFmParametric FmParametric;
TParametricServices ParametricServices;

// The checks go from the command's outcome, to the run's end report, to the state of the store,
// and the first failure gives the reason. The order matters: an aborted run may still have left
// current results, so it is turned down before the store is asked.
TSetComputation SetComputationOf(std::optional<TComputationOutcome> outcome,
                                 const std::optional<TRunEndReport>& run, TStoredResults stored) {
  using O = TComputationOutcome;
  if (!outcome) return {false, "its computation did not run to its end"};
  switch (*outcome) {
  case O::Refused:
    return {false, "its computation was refused"};
  case O::MeshAborted:
    return {false, "its computation was stopped while meshing"};
  case O::Cancelled:
  case O::SkippedUnchanged:
  case O::VerifySettings:
    return {false, "its computation did not run"};
  case O::Ran:
  // A sweep handed on is judged like an ordinary run, by the end report and the store below.
  case O::HandedToAdaptiveSweep:
    break;
  }
  // What a stopped run left is part of the set's sweep only.
  if (run && run->Completion == TRunCompletion::Aborted)
    return {false, "its computation was stopped before its end"};
  if (stored == TStoredResults::None) return {false, "its computation left no results"};
  if (stored == TStoredResults::OutOfDate)
    return {false, "the results held are out of date, not those of the set's structure"};
  // Shortfalls are joined for the memo: "a" and "b" give "a; b". The text stays empty unless the
  // run ended with errors, and ComputeSet takes a non-empty text beside results as its cue for a
  // caution.
  std::string undone;
  if (run && run->Completion == TRunCompletion::EndedWithErrors)
    for (const std::string& s : run->Shortfalls)
      undone += (undone.empty() ? "" : "; ") + s;
  return {true, undone};
}

// Forgetting the old outcome first keeps the previous set's end from being read as this one's. If
// the command records nothing, the outcome is empty and the set counts as not computed.
TSetComputation TParametricHost::Compute() {
  // The desktop reaches the command through its menu entry, which hands back no outcome.
  ForgetComputationOutcome();
  TOptimizerHost().Compute();
  return SetComputationOf(LastComputationOutcome(), LastRunEnd(), StoredSimulationResults());
}

int TParametricHost::PortCount() const {
  return static_cast<int>(ListaPorte.size());
}

bool TParametricHost::ExportTouchstone(const std::string& path, bool deEmb, bool toPort, bool te10,
                                       int kind) {
  return quelmar::ExportTouchstone(path, deEmb, toPort, te10, kind, ProjectSolverData.awg, true,
                                   ProjectExportEnvironment());
}

std::string TParametricHost::LoadDataSource(const std::string& path) {
  std::string error;
  LoadNetMatrixFromFile(path, error);
  if (error.empty()) FmDataBrowser.AddSourceOnList(path);
  return error;
}

void TParametricHost::AddTrace(const std::string& setName, int kind) {
  if (ParametricServices.AddTraceOnFirstChart) ParametricServices.AddTraceOnFirstChart(setName, kind);
}

bool TParametricHost::SaveProjectAs(const std::string& path) {
  // Saved as a new project: the set's results go with the new name, and the project saved
  // before keeps its own files. The save names the project after the set.
  return SaveFile(path);
}

bool TParametricHost::FileExists(const std::string& path) const {
  // The qualifier is needed: unqualified, the name would find this method and recurse without end.
  return quelmar::FileExists(path);
}

// Without a ":" find gives npos and the whole line is the name.
std::string SetNameOf(const std::string& line) {
  return line.substr(0, line.find(':'));
}

// The lambda takes unsigned char so that bytes from 0x80 up, as in UTF-8 names, do not turn
// negative and fall under the control character test.
bool SafeSetName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.front() == ' ' || name.back() == ' ') return false;
  return std::none_of(name.begin(), name.end(), [](unsigned char c) {
    return c < 0x20 || c == 0x7F || c == ':' || c == '=' || c == '/' || c == '\\';
  });
}

// Kind 2 with 4 ports gives "s4p"; kinds other than 1 and 2 give "y".
std::string ParametricExtension(int kind, int ports) {
  const char* letter = kind == 1 ? "z" : kind == 2 ? "s" : "y";
  return letter + std::to_string(ports) + "p";
}

// Consumes one assignment per pass. From "A:w=2;h=3;" the rest is "w=2;h=3;": "=" is at 1 and ";"
// at 3, so w gets "2" and "h=3;" remains. The last assignment needs its ";" too, and blanks are
// not trimmed from names or values.
std::string TFmParametric::ExtractSetInfo(const std::string& s) {
  // Catches a line such as "A:", whose empty rest would skip the loop and pass as success.
  if (s.find('=') == std::string::npos) return "Missing symbol \"=\"";
  const auto colon = s.find(':');
  std::string rest = colon == std::string::npos ? s : s.substr(colon + 1);
  while (!rest.empty()) {
    const auto eq = rest.find('=');
    if (eq == std::string::npos) return "Missing symbol \"=\"";
    const std::string name = rest.substr(0, eq);
    const auto semicolon = rest.find(';');
    if (semicolon == std::string::npos) return "Missing symbol \";\"";
    // With the ";" ahead of the "=" the unsigned length would wrap round, so the value is left
    // empty instead.
    const std::string value = semicolon > eq ? rest.substr(eq + 1, semicolon - eq - 1) : std::string();
    rest.erase(0, semicolon + 1);
    VariablesSheet.SetRowExpression(name, value);
    VariablesSheet.UpdateCLICK();
  }
  return {};
}

// Adding a set also assigns it: the line is checked by running it through ExtractSetInfo, which
// writes to the sheet. The parameter lines are joined without a separator, so each must bring its
// own ";".
void TFmParametric::BAddClick() {
  std::string name = ESet;
  const auto taken = [this](const std::string& n) {
    return std::any_of(SetList.begin(), SetList.end(),
                       [&](const std::string& l) { return SetNameOf(l) == n; });
  };
  // A taken name, or a prefix such as "Set " that ends in a blank, gets the first free number.
  for (int k = 0; (taken(name) || !SafeSetName(name)) && k < 100000; ++k)
    name = ESet + std::to_string(k);
  if (!SafeSetName(name)) {
    MessageDlg("Invalid set name: " + name, mtError, {mbOK}, 0);
    return;
  }
  std::string line = name + ":";
  for (const std::string& l : Memoparams)
    line += l;
  const std::string err = ExtractSetInfo(line);
  if (!err.empty())
    MessageDlg("Error in the definition of the set: " + err, mtError, {mbOK}, 0);
  else
    SetList.push_back(line);
  NotifyChanged();
}

void TFmParametric::BDeleteClick() {
  EraseSelected(SetList, SelectedSets);
  // The selection holds indices, which no longer point at the same lines after the erase.
  SelectedSets.clear();
  BDeleteEnabled = false;
  NotifyChanged();
}

void TFmParametric::SetListClick(std::vector<int> selected) {
  SelectedSets = std::move(selected);
  BDeleteEnabled = !SelectedSets.empty();
  if (BDeleteEnabled && SelectedSets.front() < static_cast<int>(SetList.size()))
    SetListHint = SetList[static_cast<std::size_t>(SelectedSets.front())];
  NotifyChanged();
}

void TFmParametric::ESetExit() {
  // "Set " ends in a blank on purpose: a number follows it.
  const std::string trimmed = ESet.substr(0, ESet.find_last_not_of(' ') + 1);
  if (!SafeSetName(trimmed)) {
    MessageDlg("Invalid set name: " + ESet, mtError, {mbOK}, 0);
    ESet = "Set ";
  }
  NotifyChanged();
}

void TFmParametric::Openparametricset1Click(const std::string& fileName) {
  std::string all;
  if (const int code = ReadFileBytes(fileName, all, 1u << 24); code != 0)
    throw std::runtime_error("File " + fileName + ": " + IOErrorMessage(code));
  std::vector<std::string> lines = TextLines(all);
  // An empty line has an empty set name and would make the check below refuse the whole file.
  std::erase(lines, std::string());
  for (const std::string& line : lines)
    if (!SafeSetName(SetNameOf(line)))
      throw std::runtime_error("Invalid set name in " + fileName + ": " + line);
  // Replaced only after every line has passed, so a throw above leaves the present list as it was.
  SetList = std::move(lines);
  NotifyChanged();
}

void TFmParametric::Saveparametricset1Click(const std::string& fileName) const {
  std::string text;
  for (const std::string& line : SetList)
    text += line + "\r\n";
  if (const int code = SaveFileAtomically(fileName, text); code != 0)
    throw std::runtime_error("File " + fileName + ": " + IOErrorMessage(code));
}

// Without results nothing else happens. Otherwise a failed export or reload is reported and the
// automatic save still goes ahead, since it does not depend on the file.
void TFmParametric::ComputeSet(TParametricHost& host, const std::string& setName) {
  const TSetComputation computed = host.Compute();
  if (!computed.HasResults) {
    // The store may still hold results of the structure before the set's variables: they are no
    // file of this set, nor a trace or a project saved under its name.
    Memo1.push_back("Nothing exported" + std::string(cbAutoSave ? " or saved" : "") + " for " + setName +
                    ": " + computed.Why);
    return;
  }
  // Files go beside the project, never where the process happens to run.
  const std::string folder = ExtractFilePath(ProjectFileName);
  const std::string name = folder + setName + "." + ParametricExtension(ComboTypeMatrix, host.PortCount());
  if (!host.ExportTouchstone(name, CkDeEmb, CkDeembedToPort, CbTE10, ComboTypeMatrix)) {
    // A file of that name from before holds no results of this set.
    Memo1.push_back("Nothing exported for " + setName + ": no file was written (the log says why)");
  } else {
    Memo1.push_back("Exported file touchstone to " + name);
    if (!computed.Why.empty())
      Memo1.push_back("Caution: the computation of " + setName + " ended with errors: " + computed.Why +
                      "; the file holds the results computed");
    if (const std::string error = host.LoadDataSource(name); !error.empty()) {
      Beep();
      MessageDlg(error, mtError, {mbOK}, 0);
    } else {
      host.AddTrace(setName, ComboTypeMatrix);
    }
  }
  if (cbAutoSave) {
    const std::string projectName = ExtractFileName(ProjectFileName);
    int k = 0;
    // Takes the first free number so that no earlier save is overwritten: for set A and project
    // p.x it tries A0p.x, then A1p.x.
    while (host.FileExists(folder + setName + std::to_string(k) + projectName))
      ++k;
    const std::string saved = setName + std::to_string(k) + projectName;
    if (host.SaveProjectAs(folder + saved)) Memo1.push_back("Saved whole simulation to " + saved);
  }
}

void TFmParametric::BRunParametricSClick() {
  TParametricHost host;
  BRunParametricSClick(host);
}

void TFmParametric::BRunParametricSClick(TParametricHost& host) {
  // During a run the same button asks for a stop. This test must come before the lock test, or the
  // click could be answered with the refusal box instead. The loop sees quit only once the current
  // set is finished.
  if (ParametricRunning) {
    BRunCaption = "Run Parametric Simulation";
    quit = true;
    NotifyChanged();
    return;
  }
  if (StructureLocked()) {
    // The user's own act: the box shows although the run holds its boxes back.
    const TRunDialogPass askedByTheUser;
    MessageDlg(ParametricWhileRunningText, mtError, {mbOK}, 0);
    return;
  }
  if (SetList.empty()) {
    MessageDlg(EmptySetListText, mtError, {mbOK}, 0);
    return;
  }
  quit = false;
  ProgressBar1Max = static_cast<int>(SetList.size()) - 1;
  ProgressBar1Position = 0;
  ParametricRunning = true;
  Memo1.push_back("Starting parametric analysis at " + ClockText());
  // The destructor resets the running flag and the caption on a normal end, a break or an
  // exception; a flag left set would turn each later click into a stop request.
  struct End {
    TFmParametric& w;
    ~End() {
      w.ProgressBar1Position = 0;
      ParametricRunning = false;
      w.BRunCaption = "Run Parametric Simulation";
      w.Memo1.push_back("Ending parametric process at " + ClockText());
      w.NotifyChanged();
    }
  } end{*this};
  for (std::size_t i = 0; i < SetList.size(); ++i) {
    // A copy, because handlers called during the run may change SetList; the size is read anew on
    // each pass for the same reason.
    const std::string line = SetList[i];
    const std::string setName = SetNameOf(line);
    BRunCaption = "Stop Parametric Simulation";
    Memo1.push_back("Starting simulation of " + line + " at " + ClockText());
    NotifyChanged();
    // SetList is a public field, so the name is checked again before it becomes part of a path.
    if (!SafeSetName(setName)) {
      Memo1.push_back("Skipped " + line + ": invalid set name");
      continue;
    }
    // Variables the sheet refuses to apply would leave the structure as it is: the file would
    // carry another structure's results under this set's name.
    if (StructureLocked()) {
      Memo1.push_back("Stopped before " + line + ": " + StructureLockedText);
      break;
    }
    ExtractSetInfo(line); // a definition error leaves the variables assigned so far
    ComputeSet(host, setName);
    ++ProgressBar1Position;
    NotifyChanged();
    if (quit) break;
  }
}

} // namespace quelmar
