/*
 * Composes the caption, finds the help folder, computes the default window places and runs the
 * frame's commands from a map keyed by name. RunCommand and RunCommandItem both ask CommandEnabled
 * first, so callers need no check of their own. The two help globals stay empty until FormCreate
 * fills them.
 */
#include "frame/main_window_model.h"

#include <fstream>

#include "frame/main_window_title.h"
#include "frame/progress_form.h"
#include "layout/state.h"
#include "platform/config.h"
#include "platform/files.h"

namespace quelmar {

std::string HelpFolder;
std::string ApplicationHelpFile;
TFmMainWindow FmMainWindow;

std::string MainWindowTitle(const std::string& applicationTitle, const std::string& projectFileName,
                            bool resultsOutOfDate) {
  const char* const dash = " \u2014 ";
  const std::size_t first = applicationTitle.find_first_not_of(' ');
  const std::size_t last = applicationTitle.find_last_not_of(' ');
  // A title of nothing but spaces counts as empty.
  std::string status = first == std::string::npos ? std::string(ApplicationTitle)
                                                  : applicationTitle.substr(first, last - first + 1);
  if (resultsOutOfDate) status += ResultsOutOfDateMark;
  const std::string name = ExtractFileName(projectFileName);
  if (name.empty() || status.find(name) != std::string::npos) return MainWindowCaption + (dash + status);
  return MainWindowCaption + (dash + name) + dash + status;
}

std::string ReadHelpFolder() {
  if (auto path = FindReadOnlyConfigFile("HELPPATH.CFG")) {
    // A regular file of a few lines only: a pipe or a device in its place is not read.
    std::string bytes;
    if (ReadFileBytes(*path, bytes, 1 << 16) == 0) {
      std::string line = bytes.substr(0, bytes.find('\n'));
      // A file with CRLF line ends would otherwise leave a carriage return in the path.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) return line;
    }
  }
  return ExecutableFolder();
}

// For W = 1600 and H = 900 the editor is 1185 by 830, and both right-hand windows are 400 wide
// from Left 1185, its right edge. The 3D view is 300 high; the browser starts there and is 530
// high, ending level with the editor at 830.
DefaultArrangementGeometry DefaultArrangement(int W, int H) {
  DefaultArrangementGeometry g;
  g.View3D.Width = W / 4;
  g.View3D.Height = H / 3;
  g.View3D.Left = W - g.View3D.Width - 15;
  g.View3D.Top = 0;
  g.DataBrowser.Width = W / 4;
  g.DataBrowser.Height = (2 * H) / 3 - 70;
  g.DataBrowser.Left = W - g.DataBrowser.Width - 15;
  g.DataBrowser.Top = H / 3;
  g.Editor.Width = (3 * W) / 4 - 15;
  g.Editor.Height = H - 70;
  g.Editor.Left = 0;
  g.Editor.Top = 0;
  return g;
}

void TFmMainWindow::FormCreate() {
  HelpFolder = ReadHelpFolder();
  ApplicationHelpFile = HelpFolder + HelpFileName;
}

void TFmMainWindow::InstallCommand(const std::string& name, TFrameCommand command) {
  commands_[name] = std::move(command);
  NotifyChanged();
}

bool TFmMainWindow::CommandEnabled(const std::string& name) const {
  const auto it = commands_.find(name);
  // Either function is enough here, so the two run methods each test their own again.
  return it != commands_.end() && (it->second.Run || it->second.RunItem) &&
         (!it->second.Enabled || it->second.Enabled());
}

bool TFmMainWindow::RunCommand(const std::string& name) {
  if (!CommandEnabled(name)) return false;
  // A copy: the command may install commands itself.
  const std::function<void()> run = commands_[name].Run;
  if (!run) return false;
  run();
  return true;
}

bool TFmMainWindow::RunCommandItem(const std::string& name, int tag) {
  if (!CommandEnabled(name)) return false;
  // Copied as in RunCommand, so replacing this entry during the run does not destroy the function
  // being executed.
  const std::function<void(int)> run = commands_[name].RunItem;
  if (!run) return false;
  run(tag);
  return true;
}

std::vector<std::string> TFmMainWindow::CommandItems(const std::string& name) const {
  const auto it = commands_.find(name);
  return it != commands_.end() && it->second.ItemCaptions ? it->second.ItemCaptions()
                                                          : std::vector<std::string>{};
}

void TFmMainWindow::StopPausesimulation1Click() {
  // Same path as the progress window's button: the user has to confirm, and nothing happens when
  // no simulation runs.
  ProgressForm.BAbortClick();
}

} // namespace quelmar
