// The main window's model (FmMainWindow): the help folder, the default arrangement of the three
// standing child windows (the other shown windows: window_arrangement.h), the tray items other code
// changes, and the commands the frame's menus run. Sizes in pixels; integer divisions truncate
// toward zero.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/window_arrangement.h"

namespace quelmar {

inline constexpr const char* ApplicationTitle = "Orlix 12";
inline constexpr const char* MainWindowCaption = "Orlix Electromagnetic 3D Solver";
inline constexpr const char* HelpFileName = "ELECTROMAGNETIC.CHM";
inline constexpr int MainWindowHelpContext = 10;
inline constexpr int TrayAnimationMilliseconds = 120;
inline constexpr int TrayAnimationFrames = 8; // one turn of the ring

// Folder of the help file and the tutorial pages, with its trailing separator, and the help file
// every window's help context resolves against (HelpFolder + HelpFileName).
extern std::string HelpFolder;
extern std::string ApplicationHelpFile;

// The first line of "HELPPATH.CFG" (config folder, then beside the program), used unchanged;
// the program's folder when the file is absent, unreadable or empty.
std::string ReadHelpFolder();

// Where the default arrangement puts the standing children of a main window of outer size W x H:
// the editor in the left three quarters, the 3D view in the top right third and the data browser
// below it. The rendering view, when it is placed, takes the 3D view's geometry. The 15 and 70
// pixels leave room for the frame's borders, menu and scroll bars. While other windows are shown
// the editor ends higher, above the band that holds them (ArrangeOthers).
struct DefaultArrangementGeometry {
  WindowGeometry View3D;
  WindowGeometry DataBrowser;
  WindowGeometry Editor;
};
DefaultArrangementGeometry DefaultArrangement(int outerWidth, int outerHeight);

class TFmMainWindow {
public:
  // The application shows its main window: false while serving an automation host, until the
  // host opens the server's editor.
  bool ShowMainForm = true;
  // Tray menu "Stop/Pause simulation": shown by the computation driver while a run goes on.
  bool StopPausesimulation1Visible = false;
  std::string TrayHint;                // empty: the application title
  bool TrayAdaptiveSweepIcons = false; // the tray's second icon set, while an adaptive sweep runs

  // The frame's commands, by the name of their menu entry ("Open1", "Computation1",
  // "Messages1"). Whoever serves a command installs it (the core wiring the project commands,
  // a subsystem's window installation the commands that show its windows); an entry whose
  // command is not installed, or whose Enabled says no, is disabled.
  struct TFrameCommand {
    std::function<void()> Run;
    std::function<bool()> Enabled = {}; // empty: enabled whenever installed
    // An entry with numbered sub-items (the recent-files list): their captions, and the run of
    // the item of that tag (its index).
    std::function<std::vector<std::string>()> ItemCaptions = {};
    std::function<void(int tag)> RunItem = {};
  };
  void InstallCommand(const std::string& name, TFrameCommand command);
  bool CommandEnabled(const std::string& name) const;
  // Runs the command (or its item `tag`) when it is enabled; false when it did not run.
  bool RunCommand(const std::string& name);
  bool RunCommandItem(const std::string& name, int tag);
  std::vector<std::string> CommandItems(const std::string& name) const;

  // The editor's closing routine, which may ask to save and refuse the close; installed by the
  // editor. Without it the program closes.
  std::function<bool()> EditorFormClose;
  // Whether the rendering view the preferences create for new projects is placed by the
  // default arrangement (the preference is checked and the data browser holds such a view).
  std::function<bool()> AllocateRendering;

  void FormCreate(); // sets HelpFolder
  // The close request: true when the program may close.
  bool FormClose() { return EditorFormClose ? EditorFormClose() : true; }
  // A close asked for while a computation goes is answered at once and stops the computation, but
  // completes only once the computation has handed back: the window asks to close again then.
  enum class TCloseWait { None, WhileComputing, Ready };
  std::function<TCloseWait()> CloseWaitsForRun;
  TCloseWait CloseWait() const { return CloseWaitsForRun ? CloseWaitsForRun() : TCloseWait::None; }
  // The abort request of the progress window.
  void StopPausesimulation1Click();

  // Set by the window: shows (maximised, in front) or hides the main window itself.
  std::function<void(bool shown)> SetShown;
  void ShowWindow(bool shown) {
    if (SetShown) SetShown(shown);
  }

  // Set by the window: re-read the model after code changed it.
  std::function<void()> Changed;
  void NotifyChanged() {
    if (Changed) Changed();
  }

private:
  std::map<std::string, TFrameCommand> commands_;
};

extern TFmMainWindow FmMainWindow;

} // namespace quelmar
