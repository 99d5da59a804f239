#include "scripthost/script_window.h"

#include <algorithm>
#include <stdexcept>

#include "layout/layout_services.h"
#include "netdata/script_run_confirmation.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "scripthost/program_interface.h"
#include "scripthost/script_menu.h"
#include "scripting/script_limits.h"

namespace quelmar {

namespace {

// Script files are the editor's lines as plain text; either line end reads. One larger than a
// script may be is refused before it is read.
std::vector<std::string> ReadScriptLines(const std::string& fileName) {
  std::string bytes;
  if (const int code = ReadFileBytes(fileName, bytes, kMaxScriptSourceBytes); code == IoCode::kFileTooLarge)
    throw std::runtime_error(std::string(SourceTooLargeText) + ": " + fileName);
  else if (code != 0)
    throw std::runtime_error(IOErrorMessage(code) + ": " + fileName);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

void WriteScriptLines(const std::string& fileName, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines)
    bytes += line + '\n';
  if (const int code = SaveFileAtomically(fileName, bytes); code != 0)
    throw std::runtime_error(IOErrorMessage(code) + ": " + fileName);
}

// The live windows, in the order they were made.
std::vector<TEditForm*>& LiveForms() {
  static std::vector<TEditForm*> forms;
  return forms;
}

} // namespace

bool ScriptWindowsCloseQuery() {
  // A question may run code that makes or frees a window: ask from a copy, skipping gone ones.
  const std::vector<TEditForm*> forms = LiveForms();
  for (TEditForm* form : forms)
    if (std::find(LiveForms().begin(), LiveForms().end(), form) != LiveForms().end() &&
        !form->FormCloseQuery())
      return false;
  return true;
}

void ResetScriptWindows() {
  for (TEditForm* form : LiveForms())
    form->Reset1Click();
}

TEditForm::TEditForm(TScriptEditorControl& editor) : ScriptEditor(editor) {
  LiveForms().push_back(this);
  RegisterProgramInterface(ce);
  SetScriptMenuRunner(ce, [this](const std::string& procedure) { return CallMenuProcedure(procedure); });
  ce.Hooks.LineInfo = [this](int row) { ceLineInfo(row); };
  ce.Hooks.Breakpoint = [this](int row) { ceBreakpoint(row); };
  ce.Hooks.Idle = [this] { ceIdle(); };
  ce.Hooks.AfterExecute = [this] { ceAfterExecute(); };
  // What the script writes joins the output pane as it comes.
  ce.Hooks.Output = [this](const std::string& text) {
    for (const char c : text) {
      if (!pendingOutput_) OutputCompiler.push_back({"", false});
      pendingOutput_ = c != '\n';
      if (pendingOutput_) OutputCompiler.back().Text += c;
    }
    Notify();
  };
  FormCreate();
}

TEditForm::~TEditForm() {
  SetScriptMenuRunner(ce, nullptr);
  RemoveScriptMenuEntries(ce);
  std::erase(LiveForms(), this);
}

void TEditForm::FormCreate() {
  ScriptEditor.SetLines({"Program test;", "begin", "end."});
  ScriptEditorStatusChange();
}

bool TEditForm::Running() const {
  return executing_ || compiling_ || ce.Running();
}

void TEditForm::Open(const std::string& fileName) {
  std::vector<std::string> lines = ReadScriptLines(fileName);
  PathName = fileName;
  Caption = ExtractFileName(fileName);
  ScriptEditor.SetLines(lines);
  ScriptEditor.SetCaret(1, 1);
  ScriptEditor.SetModified(false);
  ScriptEditorStatusChange();
  Notify();
}

bool TEditForm::compileWithDebug() {
  std::string text;
  for (const std::string& line : ScriptEditor.Lines())
    text += line + '\n';
  ScriptSourceOptions options;
  // Included files come from the script's own folder; an untitled script includes nothing.
  if (PathName != UntitledScript) options.folder = ExtractFilePath(PathName);
  // The window shows the compile as running, so that its Reset can stop a long one (the compile
  // handles events between include files).
  struct Compiling {
    TEditForm& form;
    Compiling(TEditForm& f) : form(f) {
      form.compiling_ = true;
      form.Notify();
    }
    ~Compiling() { form.compiling_ = false; }
  };
  bool ok = false;
  {
    Compiling during{*this};
    RemoveScriptMenuEntries(ce); // they name the program this compile replaces
    ok = ce.Compile(text, options);
  }
  OutputCompiler.clear();
  pendingOutput_ = false;
  // The caret visits every message in turn and stays on the last.
  for (const ScriptCompileMessage& m : ce.CompileMessages()) {
    OutputCompiler.push_back({m.text, true});
    ScriptEditor.SetCaret(m.row, m.col);
  }
  if (ok) OutputCompiler.push_back({SuccessfullyCompiled, false});
  ScriptEditorStatusChange();
  Notify();
  return ok;
}

bool TEditForm::executeWithDebug() {
  OutputCompiler.clear();
  pendingOutput_ = false;
  // Running before the window hears of it: a script that never writes gives the view no other
  // chance to enable Reset.
  executing_ = true;
  Notify();
  ScriptRunResult result = ScriptRunResult::Error;
  try {
    RemoveScriptMenuEntries(ce); // the run adds its own again
    result = ce.Execute();
  } catch (...) {
    executing_ = false;
    throw;
  }
  executing_ = false;
  pendingOutput_ = false;
  const bool ok = result == ScriptRunResult::Success;
  // A Reset the user asked for stopped the script: that is no run-time error.
  const std::string outcome = ok                                 ? std::string(SuccessfullyExecuted)
                              : result == ScriptRunResult::Reset ? std::string(ScriptWasReset)
                                                                 : ce.LastError().Report();
  OutputCompiler.push_back({outcome, false});
  Notify();
  if (Finished) Finished();
  return ok;
}

ScriptRunResult TEditForm::CallMenuProcedure(const std::string& procedure) {
  executing_ = true;
  Notify(); // Reset is now a command of this window
  ScriptRunResult result = ScriptRunResult::Error;
  try {
    result = ce.Call(procedure);
  } catch (...) {
    executing_ = false;
    Notify();
    throw;
  }
  executing_ = false;
  Notify();
  if (Finished) Finished();
  return result;
}

bool TEditForm::SaveChangesAsked() {
  if (!ScriptEditor.Modified()) return true;
  const int answer =
      MessageDlg("Save changes to " + PathName + "?", mtConfirmation, mbYesNoCancel, 0, mrCancel);
  if (answer == mrCancel) return false;
  // A save that did not happen (its dialog cancelled) keeps the text where it is.
  return answer != mrYes || Save1Click();
}

void TEditForm::New1Click() {
  if (!SaveChangesAsked()) return;
  PathName = UntitledScript;
  Caption = UntitledScript;
  ScriptEditor.SetLines({"Program Untitled", "Begin", "End"});
  ScriptEditorStatusChange();
  Notify();
}

std::optional<std::string> TEditForm::Open1Click() {
  if (!SaveChangesAsked() || !ChooseOpenFile) return std::nullopt;
  std::optional<std::string> chosen = ChooseOpenFile();
  if (!chosen) return std::nullopt;
  Open(*chosen);
  if (RenameNode) RenameNode(*chosen);
  return chosen;
}

bool TEditForm::Save1Click() {
  if (PathName == UntitledScript) return Saveas1Click();
  WriteScriptLines(PathName, ScriptEditor.Lines());
  ScriptEditor.SetModified(false);
  Notify();
  return true;
}

bool TEditForm::Saveas1Click() {
  if (!ChooseSaveFile) return false;
  const std::optional<std::string> chosen = ChooseSaveFile(PathName);
  if (!chosen) return false;
  const std::string previous = PathName;
  PathName = *chosen;
  try {
    Save1Click();
  } catch (...) {
    // The window keeps naming the file that still holds its text.
    PathName = previous;
    throw;
  }
  Caption = ExtractFileName(PathName);
  if (RenameNode) RenameNode(PathName);
  Notify();
  return true;
}

void TEditForm::Close1Click() {
  if (!FormCloseQuery()) return;
  Reset1Click();
  if (CloseWindow) CloseWindow();
}

bool TEditForm::FormCloseQuery() {
  return SaveChangesAsked();
}

void TEditForm::Print1Click() {
  if (PrintDialog && PrintDialog() && Print) Print();
}

void TEditForm::Printersetup1Click() {
  if (PrinterSetupDialog) PrinterSetupDialog();
}

TEditMenuState TEditForm::Edit1Click() const {
  const bool selection = ScriptEditor.SelAvail();
  return {ScriptEditor.CanPaste(), selection, selection, selection};
}

void TEditForm::Help1Click() {
  OpenHelpTopic(EditFormHelpContext);
}

void TEditForm::Run2Click() {
  if (ce.Compiling()) return;
  if (Running()) {
    fresume = true;
    return;
  }
  if (compileWithDebug()) executeWithDebug();
}

void TEditForm::RunAfterWarning() {
  // The user's own act: its question and the script's boxes are shown during a computation too
  // (which waits meanwhile: the script runs inside its pumping of events).
  const TRunDialogPass askedByTheUser;
  if (!Running() && ConfirmScriptRun && !ConfirmScriptRun(PathName)) return;
  Run2Click();
}

void TEditForm::StartStepping() {
  if (!compileWithDebug()) return;
  ce.StepInto();
  executeWithDebug();
}

void TEditForm::StepOverClick() {
  if (Running())
    ce.StepOver();
  else
    StartStepping();
}

void TEditForm::StepInto1Click() {
  if (Running())
    ce.StepInto();
  else
    StartStepping();
}

void TEditForm::Compile1Click() {
  if (!Running()) compileWithDebug();
}

void TEditForm::Reset1Click() {
  if (Running()) ce.Reset();
}

void TEditForm::BreakPointMenuClick() {
  const int row = ScriptEditor.CaretY();
  const bool on = breakpoints_.insert(row).second;
  if (!on) breakpoints_.erase(row);
  ce.SetBreakpoint(row, on);
  ScriptEditor.Redraw();
  Notify();
}

TScriptLineColours TEditForm::ScriptEditorSpecialLineColors(int line) const {
  const bool active = line == FActiveLine && FActiveLine != 0;
  if (HasBreakpoint(line))
    return active ? TScriptLineColours::ActiveBreakpoint : TScriptLineColours::Breakpoint;
  return active ? TScriptLineColours::Active : TScriptLineColours::Normal;
}

void TEditForm::ScriptEditorStatusChange() {
  StatusPanel = std::to_string(ScriptEditor.CaretY()) + ":" + std::to_string(ScriptEditor.CaretX());
}

void TEditForm::ceLineInfo(int row) {
  // The engine reports lines only while it steps or pauses.
  ShowActiveLine(row);
}

void TEditForm::ShowActiveLine(int row) {
  FActiveLine = row;
  // Keep the line two rows inside the visible range, else centre it.
  const int top = ScriptEditor.TopLine();
  const int shown = ScriptEditor.LinesInWindow();
  if (row < top + 2 || row > top + shown - 2) ScriptEditor.SetTopLine(row - shown / 2);
  ScriptEditor.SetCaret(row, 1);
  ScriptEditorStatusChange();
  ScriptEditor.Redraw();
  Notify();
}

void TEditForm::ceIdle() {
  if (WaitForEvent) WaitForEvent();
  if (fresume) {
    fresume = false;
    ce.Resume();
    FActiveLine = 0;
    ScriptEditor.Redraw();
    Notify();
  }
}

void TEditForm::ceAfterExecute() {
  FActiveLine = 0;
  ScriptEditor.Redraw();
  Notify();
}

} // namespace quelmar
