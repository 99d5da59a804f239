#include "app/ui/desktop_program.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include "app/frame_host.h"
#include "app/single_instance.h"
#include "app/ui/app_windows.h"
#include "app/ui/help_service.h"
#include "app/ui/info_windows.h"
#include "app/ui/qt_platform.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "frame/ui/dialog_owner.h"
#include "frame/ui/main_window.h"
#include "frame/ui/on_screen.h"
#include "frame/ui/slot_guard.h"
#include "glviews/ui/glviews_windows.h"
#include "layout/layout_services.h"
#include "platform/dialogs.h"
#include "project/project_services.h"

namespace quelmar {

void CreateDesktopWindows(WindowFrame& frame, const StartupPlan& plan,
                          const std::vector<WindowInstaller>& installers) {
  InstallHelpService();
  KeepWindowsOnScreen();
  InstallAppWindows(frame);
  for (WindowInstaller install : installers)
    install(frame);
  // The editor's tutorials are pages of the help folder.
  FmEditShape.HelpPageExists = [](const std::string& page) { return HelpFolderPage(page).has_value(); };
  FmEditShape.ShowHelpPage = [](const std::string& page) { ShowHelpFolderPage(page); };
  frame.CreateWindows([&] {
    if (plan.ShowMainWindow) frame.Main()->showMaximized();
  });
  // The default arrangement needs the frame's final, maximised size.
  MainWindow* main = frame.Main();
  main->WhenSized([main] { main->Default1Click(); });
}

namespace {
// A modal project file dialog; nothing when cancelled. The Save As command asks its own
// overwrite question.
std::optional<std::string> ChooseProjectFile(QFileDialog::AcceptMode mode, const std::string& initialName) {
  QFileDialog dialog(DialogOwner(), mode == QFileDialog::AcceptSave ? "Save As" : "Open");
  dialog.setAcceptMode(mode);
  dialog.setNameFilter("Electromagnetic Shape (*.kvx *.KVX)");
  dialog.setDefaultSuffix("KVX");
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // A project opened by a relative name (the command line's) is offered in its own folder, not
  // in the folder the program started in.
  if (!initialName.empty())
    dialog.selectFile(QFileInfo(QString::fromStdString(initialName)).absoluteFilePath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}
} // namespace

std::optional<std::string> TDesktopProjectServices::ChooseSaveName(const std::string& initialName) {
  return ChooseProjectFile(QFileDialog::AcceptSave, initialName);
}
std::optional<std::string> TDesktopProjectServices::ChooseOpenName(const std::string& initialName) {
  return ChooseProjectFile(QFileDialog::AcceptOpen, initialName);
}
bool TDesktopProjectServices::AnimationPending() {
  return ProjectAnimationPending();
}
bool TDesktopProjectServices::SaveAnimation(const std::string& aviName) {
  return SaveProjectAnimation(aviName);
}
void TDesktopProjectServices::AddNewProjectRenderedView() {
  quelmar::AddNewProjectRenderedView();
}

// The out-of-date marks are set once the edit's handler has finished (it may mark several times),
// once for a burst of edits.
void TDesktopLayoutServices::ProjectChanged() {
  static bool pending = false;
  if (pending) return;
  pending = true;
  QTimer::singleShot(0, [] {
    pending = false;
    ShowResultsFreshness();
  });
}
void TDesktopLayoutServices::ShowHelpTopic(int topic) {
  quelmar::ShowHelpTopic(topic);
}

void InstallDesktopWiring() {
  InstallFrameWiring();
  static TDesktopProjectServices projectServices;
  InstallProgramProjectServices(&projectServices);
  static TDesktopLayoutServices layoutServices;
  InstallProgramLayoutServices(&layoutServices);
  SetAfterGuardedHandler(ShowResultsFreshnessIfChanged);
}

void PostCommandLine(const std::vector<std::string>& arguments, MainWindow* main) {
  QTimer::singleShot(0, [arguments, main] {
    RunGuarded([&] {
      // The first activation reads the preferences the last session's closing wrote.
      FmEditShape.LoadStartupPreferences();
      FrameRunCommandLine(arguments);
      FmMainWindow.NotifyChanged(); // the title names the project the command line opened
    });
    // A project the command line opened made its charts after the start-up arrangement, or
    // before the frame had its size: they are arranged as Window > Default arranges them.
    if (main != nullptr && !arguments.empty()) main->WhenSized([main] { main->Default1Click(); });
  });
}

int RunDesktop(QApplication& application, const StartupPlan& plan,
               const std::vector<WindowInstaller>& installers) {
  InstanceMarker marker; // a second instance is not refused
  EmbeddedMode = plan.EmbeddedMode;
  FmMainWindow.ShowMainForm = plan.ShowMainWindow;
  // Nobody answers questions for an automation host.
  SetUnattended(plan.EmbeddedMode);
  InstallQtPlatform();
  ShowStartupWindows(plan.ShowSplash, plan.ShowStartupInfo);
  // The name only: as the display name it would follow every window's caption.
  QApplication::setApplicationName(ApplicationTitle);
  // Windows hidden in embedded mode must not end the program when a box closes: the loop
  // ends when the main window's close is accepted.
  QApplication::setQuitOnLastWindowClosed(false);
  WindowFrame frame;
  CreateDesktopWindows(frame, plan, installers);
  InstallDesktopWiring();
  PostCommandLine(plan.Arguments, frame.Main());
  const int code = application.exec();
  UninstallQtPlatform();
  return code;
}

} // namespace quelmar
