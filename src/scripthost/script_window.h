// TEditForm, caption "Untitled" or the script's file name: one user script with its editor, its
// compiler-output pane and its engine with the debugger. Runs happen on the calling thread; a
// paused script keeps the program usable through WaitForEvent, called while the engine idles.
// The model owns its engine and borrows the text editor (the view's, or an in-memory one). A
// window whose script is running must not be freed: Running() says so and owners defer the
// deletion until the run has ended (Finished). Handlers throw only std::exception; file errors
// of Open and Save are raised with the platform's message.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scripthost/script_editor_control.h"
#include "scripting/script_engine.h"

namespace quelmar {

inline constexpr int EditFormHelpContext = 7007;
inline constexpr const char* UntitledScript = "Untitled";
inline constexpr const char* SuccessfullyCompiled = "Successfully compiled";
inline constexpr const char* SuccessfullyExecuted = "Successfully Executed";
inline constexpr const char* ScriptWasReset = "Script reset: stopped as asked";
inline constexpr const char* ScriptFileFilter =
    "Script Pascal files (*.pas)|*.pas|Plain text files (*.txt)|*.txt|All files|*.*";

struct TOutputLine {
  std::string Text;
  bool Red = false; // compiler messages
};

// How the editor draws a line.
enum class TScriptLineColours {
  Normal,
  Breakpoint,       // white on red
  ActiveBreakpoint, // red on white
  Active,           // white on blue
};

// What the Edit menu enables when it opens.
struct TEditMenuState {
  bool Paste = false, Cut = false, Copy = false, Delete = false;
};

class TEditForm {
public:
  explicit TEditForm(TScriptEditorControl& editor);
  ~TEditForm();
  TEditForm(const TEditForm&) = delete;
  TEditForm& operator=(const TEditForm&) = delete;

  std::string Caption = UntitledScript;
  std::string PathName = UntitledScript;
  bool AutoRun = false;
  TScriptEditorControl& ScriptEditor;
  std::vector<TOutputLine> OutputCompiler;
  std::string StatusPanel; // caret "line:column"

  int ActiveLine() const { return FActiveLine; }
  bool Running() const;
  bool HasBreakpoint(int row) const { return breakpoints_.count(row) != 0; }
  ScriptEngine& Engine() { return ce; }

  // The view's dialogs: the chosen path, nothing when cancelled.
  std::function<std::optional<std::string>()> ChooseOpenFile;
  std::function<std::optional<std::string>(const std::string& preset)> ChooseSaveFile;
  std::function<bool()> PrintDialog; // true: print
  std::function<void()> PrinterSetupDialog;
  std::function<void()> Print; // the lines, titled with the caption
  std::function<void()> CloseWindow;
  // The data browser's node of this window takes the full file name.
  std::function<void(const std::string& pathName)> RenameNode;
  // Handles one event of the program, waiting for it (the paused debugger's idle step).
  std::function<void()> WaitForEvent;
  std::function<void()> Changed;  // caption, output, status, active line or breakpoints changed
  std::function<void()> Finished; // a run ended

  void FormCreate();
  void Open(const std::string& fileName);
  bool compileWithDebug();
  bool executeWithDebug();

  void New1Click();
  // The chosen file, nothing when the question or the dialog was cancelled.
  std::optional<std::string> Open1Click();
  // False when the text was not written (Save As cancelled).
  bool Save1Click();
  bool Saveas1Click();
  // Closes the window after its save question; a script or menu procedure still running stops.
  void Close1Click();
  bool FormCloseQuery(); // true: the window may close
  void Print1Click();
  void Printersetup1Click();
  TEditMenuState Edit1Click() const;
  void Cut1Click() { ScriptEditor.CutToClipboard(); }
  void Copy1Click() { ScriptEditor.CopyToClipboard(); }
  void Paste1Click() { ScriptEditor.PasteFromClipboard(); }
  void Delete1Click() { ScriptEditor.ClearSelection(); }
  void Undo1Click() { ScriptEditor.Undo(); }
  void Redo1Click() { ScriptEditor.Redo(); }
  void Selectall1Click() { ScriptEditor.SelectAll(); }
  void Help1Click();

  // Runs a procedure of the compiled script for one of its menu entries, shown as a run of this
  // window (its Reset and its closing stop it). Errors as for ScriptEngine::Call.
  ScriptRunResult CallMenuProcedure(const std::string& procedure);

  void Run2Click();
  // Run as the user asks it (menu, F9): first the program's question (ConfirmScriptRun); a
  // paused run resumes unasked.
  void RunAfterWarning();
  void Reset1Click();
  void Compile1Click();
  void StepOverClick();
  void StepInto1Click();
  void BreakPointMenuClick();
  TScriptLineColours ScriptEditorSpecialLineColors(int line) const;
  void ScriptEditorStatusChange();

  // Engine events.
  void ceLineInfo(int row);
  void ceBreakpoint(int row) { ShowActiveLine(row); }
  void ceIdle();
  void ceAfterExecute();

private:
  // Save question for a modified text; false: cancelled (or the save did not happen).
  bool SaveChangesAsked();
  void StartStepping();
  void ShowActiveLine(int row);
  void Notify() const {
    if (Changed) Changed();
  }

  int FActiveLine = 0;
  bool fresume = false;
  bool executing_ = false;
  bool compiling_ = false;
  bool pendingOutput_ = false; // the last output line is still open (Write without Writeln)
  std::set<int> breakpoints_;
  ScriptEngine ce;
};

// The save question of every script window with unsaved text, in the order they were made, as
// the program's exit asks it: false as soon as one is cancelled (or its save did not happen), so
// that the exit keeps them all.
bool ScriptWindowsCloseQuery();
// Stops the script running in any script window (its Reset), as the program's exit does.
void ResetScriptWindows();

} // namespace quelmar
