// File dialogs for the open project's files start in the project's folder, whatever folder the
// program was started from and whichever folder an earlier dialog visited: a bare name typed
// there lands beside the project.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "cadexchange/ui/cadexchange_windows.h"
#include "desktop_fixture.h"
#include "editor/ui/edit_form.h"
#include "frame/ui/main_window.h"
#include "netdata/data_browser.h"
#include "netdata/ui/circuit_window.h"
#include "netdata/ui/data_browser_window.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

class ProjectFileDialogsTest : public DesktopTest {
protected:
  std::vector<WindowInstaller> Installers() const override {
    return {InstallChartsWindows, InstallNetdataWindows, InstallEditorWindows, InstallCadexchangeWindows};
  }
  void TearDown() override {
    FmDataBrowser.FormDestroy();
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::CircuitSolver, nullptr);
    DesktopTest::TearDown();
  }
  // The folder the file dialog `road` opens shows first (it is cancelled at once).
  static std::string FolderShownBy(const std::function<void()>& road) {
    std::string shown = "(no dialog)";
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&shown] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        shown = dialog->directory().canonicalPath().toStdString();
        dialog->reject();
      }
    });
    poll.start();
    road();
    return shown;
  }
};

TEST_F(ProjectFileDialogsTest, StartInTheProjectsFolder) {
  ASSERT_TRUE(ToolBOpenClick(CopyExample("microstrip_through")));
  const std::string folder = std::filesystem::canonical(folder_.Path()).string();
  ASSERT_NE(std::filesystem::current_path(), folder); // the program started elsewhere
  auto* editor = frame_.WindowAs<EditForm>("TFmEditShape");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(FmMainWindow.RunCommand("AddCircuitSolver1"));
  auto* circuit =
      dynamic_cast<CircuitDocument*>(FmDataBrowser.List(TDocumentKind::CircuitSolver).back().get());
  ASSERT_NE(circuit, nullptr);
  ASSERT_NE(circuit->Window(), nullptr);
  const auto circuitAction = [circuit](const char* name) {
    return circuit->Window()->findChild<QAction*>(name);
  };
  const struct {
    const char* road;
    QAction* action;
  } roads[] = {
      {"editor's Export", editor->Action("Export1")},
      {"editor's Import", editor->Action("Import1")},
      {"circuit's Save", circuitAction("Save1")},
      {"circuit's Open", circuitAction("Open1")},
  };
  for (const auto& r : roads) {
    ASSERT_NE(r.action, nullptr) << r.road;
    EXPECT_EQ(FolderShownBy([&] { r.action->trigger(); }), folder) << r.road;
  }
}

// A project named on the command line relative to the folder the program started in: Save As
// offers it in its own folder.
TEST_F(ProjectFileDialogsTest, SaveAsOfAProjectOpenedByARelativeNameStartsInItsFolder) {
  const std::filesystem::path project = CopyExample("microstrip_through");
  const std::filesystem::path started = std::filesystem::current_path();
  std::filesystem::current_path(project.parent_path().parent_path());
  const std::string relative = (project.parent_path().filename() / project.filename()).string();
  const bool opened = ToolBOpenClick(relative);
  std::string shown;
  if (opened) shown = FolderShownBy([&] { frame_.Main()->Entry("Save1")->trigger(); });
  std::filesystem::current_path(started);
  ASSERT_TRUE(opened);
  EXPECT_EQ(shown, std::filesystem::canonical(project.parent_path()).string());
}

} // namespace
} // namespace quelmar
