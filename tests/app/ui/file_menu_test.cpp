// The frame's File menu on the desktop program's wiring: the save question of Open saves through
// the file dialog and goes on, the recent-files list reopens, Exit runs the closing flow.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "../config_dir_fixture.h"
#include "app/ui/desktop_program.h"
#include "frame/ui/main_window.h"
#include "project/preferences.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "solver/simulation_driver.h"
#include "ui_fixture.h"

namespace quelmar {
namespace {

class FileMenuTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    ClearProjectModified();
    CreateDesktopWindows(frame_, PlanStartup({}, true));
    InstallDesktopWiring();
  }
  void TearDown() override {
    ProjectServices.ChooseOpenName = nullptr;
    ProjectServices.ChooseSaveName = nullptr;
    RunServices.Presentation = nullptr;
    ClearProjectModified();
    FmPreferences = TFmPreferences{};
    UiTest::TearDown();
  }
  std::string CopyExample(const std::string& name) {
    const std::string target = folder_.Path() + name + ".kvx";
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/" + name + ".kvx", target);
    return target;
  }
  // Answers the next file dialogs, in order, with these paths.
  void AnswerFileDialogs(std::vector<std::string> paths) {
    auto* timer = new QTimer(frame_.Main());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, paths]() mutable {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || paths.empty()) return;
      dialog->selectFile(QString::fromStdString(paths.front()));
      paths.erase(paths.begin());
      QMetaObject::invokeMethod(dialog, "accept");
      if (paths.empty()) timer->stop();
    });
    timer->start();
  }
  QAction* Entry(const char* name) { return frame_.Main()->Entry(name); }

  ScopedConfigDir config_;
  PrivateTempFolder folder_;
  WindowFrame frame_;
};

TEST_F(FileMenuTest, SaveNowOnOpenSavesThroughTheDialogThenOpensAndTheListReopens) {
  EXPECT_EQ(Entry("Open1")->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(Entry("Save2")->shortcut(), QKeySequence("Ctrl+S"));
  const std::string first = CopyExample("microstrip_through");
  const std::string second = CopyExample("open_stub_notch");
  const std::string saved = folder_.Path() + "saved.kvx";
  ASSERT_TRUE(ToolBOpenClick(first));
  MarkProjectModified();

  dialogs_.QueueAnswer(mrYes);
  AnswerFileDialogs({saved, second});
  Entry("Open1")->trigger();
  EXPECT_EQ(dialogs_.Texts().front(), "The current work has not been saved: Save now?");
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(ProjectFileName, second);
  EXPECT_TRUE(frame_.Main()->windowTitle().endsWith("ORLIX: open_stub_notch.kvx"));

  // Reopen: first, saved, second in the order they were used.
  QMenu* reopen = Entry("Reopen1")->menu();
  ASSERT_TRUE(Entry("Reopen1")->isEnabled());
  emit reopen->aboutToShow();
  ASSERT_EQ(reopen->actions().size(), 3);
  EXPECT_EQ(reopen->actions()[1]->text().toStdString(), "&1:" + saved);
  reopen->actions()[1]->trigger();
  EXPECT_EQ(ProjectFileName, saved);
}

TEST_F(FileMenuTest, ExitClosesThroughTheClosingFlowAndTheNextStartReadsThePreferences) {
  ASSERT_TRUE(Entry("Exit1")->isEnabled());
  FmPreferences.CbZentrix = true;
  MarkProjectModified();
  dialogs_.QueueAnswer(mrCancel);
  Entry("Exit1")->trigger();
  EXPECT_TRUE(frame_.Main()->isVisible()); // the user kept the program open
  EXPECT_TRUE(std::filesystem::exists(PreferencesFilePath()));
  dialogs_.QueueAnswer(mrNo);
  Entry("Exit1")->trigger();
  EXPECT_FALSE(frame_.Main()->isVisible());
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>(2, "Current file not saved: Save now?"));

  FmPreferences = TFmPreferences{};
  PostCommandLine({}); // the next session's first activation
  EXPECT_TRUE(QTest::qWaitFor([] { return FmPreferences.CbZentrix; }, 5000));
}

} // namespace
} // namespace quelmar
