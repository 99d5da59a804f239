// The program's questions and its project file dialogs open in front of a window that stays on
// top (the batch planner), not under it beside the frame that happens to be active.
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/ui/desktop_program.h"
#include "app/ui/qt_platform.h"
#include "design/ui/run_windows.h"
#include "frame/ui/dialog_owner.h"
#include "frame/ui/on_screen.h"
#include "platform/files.h"
#include "temp_folder.h"
#include "ui_fixture.h"

namespace quelmar {
namespace {

// Runs `ask` while a timer closes the modal dialog it opens, and gives that dialog's owner.
QWidget* OwnerOfDialog(const std::function<void()>& ask) {
  QWidget* owner = nullptr;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    owner = modal->parentWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal))
      box->button(QMessageBox::No)->click();
    else if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
  });
  timer.start();
  ask();
  return owner;
}

TEST_F(UiTest, DialogsOpenInFrontOfAWindowThatStaysOnTop) {
  QWidget frame;
  frame.show();
  BatchPlannerWindow planner; // stays on top of the frame
  planner.show();
  frame.activateWindow();
  if (!QTest::qWaitForWindowActive(&frame)) GTEST_SKIP() << "this platform does not activate windows";
  InstallQtPlatform();
  const auto question = [] { MessageDlg("Save changes?", mtConfirmation, {mbYes, mbNo}, 0); };
  TDesktopProjectServices services;
  const auto saveAs = [&services] { services.ChooseSaveName("two.kvx"); };
  const auto open = [&services] { services.ChooseOpenName(""); };
  EXPECT_EQ(OwnerOfDialog(question), &planner);
  EXPECT_EQ(OwnerOfDialog(saveAs), &planner);
  EXPECT_EQ(OwnerOfDialog(open), &planner);
  // Without a window on top they belong to the active window, as before.
  planner.hide();
  for (const std::function<void()>& ask : {std::function<void()>(question), std::function<void()>(saveAs)}) {
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    EXPECT_EQ(OwnerOfDialog(ask), &frame);
  }
  UninstallQtPlatform();
}

// A question asked right after the window on top hid itself (the run's question about the
// incomplete matrix once Abort hid the progress window) belongs to the frame and opens centred on
// it, whether it was made for the hidden window or asked with that window still the active one.
TEST_F(UiTest, AQuestionAfterTheWindowOnTopHidItselfOpensOnTheFrame) {
  KeepWindowsOnScreen();
  QWidget frame;
  frame.setObjectName("FmMainWindow");
  frame.setGeometry(100, 100, 900, 700);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  BatchPlannerWindow progress; // stays on top of the frame, away from its centre
  progress.setGeometry(120, 120, 300, 200);
  progress.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
  InstallQtPlatform();
  const auto ask = [](QWidget* parent) {
    return [parent] {
      QMessageBox box(QMessageBox::Information, "Information", "The MoM Matrix may be incomplete",
                      QMessageBox::Yes | QMessageBox::No, parent ? parent : DialogOwner());
      box.exec();
    };
  };
  struct Road {
    const char* what;
    std::function<void()> open;
  } roads[] = {{"made for the hidden window", ask(&progress)}, {"made for the active window", ask(nullptr)}};
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    progress.show();
    progress.activateWindow();
    // Where the platform activates windows, the window hidden next is the active one when asked.
    static_cast<void>(QTest::qWaitForWindowActive(&progress));
    progress.hide();
    QRect opened;
    QWidget* owner = nullptr;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      opened = box->frameGeometry();
      owner = DialogOwnerFor(box->parentWidget(), box);
      box->button(QMessageBox::No)->click();
    });
    timer.start();
    road.open();
    EXPECT_EQ(owner, &frame);
    EXPECT_LE((opened.center() - frame.frameGeometry().center()).manhattanLength(), 2);
  }
  UninstallQtPlatform();
}

// The project file dialog shows its columns whole: the name, the size, the type ("plain text
// document") and the date.
TEST_F(UiTest, TheOpenDialogShowsItsColumnsWhole) {
  KeepWindowsOnScreen();
  PrivateTempFolder folder;
  const std::string project = folder.Path() + "a_project_with_a_name.kvx";
  ASSERT_EQ(SaveFileAtomically(project, "[x]\n"), 0);
  InstallQtPlatform();
  bool checked = false;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    auto* view = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(view, nullptr);
    if (view->model()->rowCount(view->rootIndex()) == 0) return; // still reading the folder
    view->setVisible(true);
    QApplication::processEvents();
    for (int column = 0; column < 4; ++column)
      EXPECT_GE(view->header()->sectionSize(column),
                static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column))
          << column << " "
          << view->model()->index(0, column, view->rootIndex()).data().toString().toStdString();
    checked = true;
    dialog->reject();
  });
  timer.start();
  TDesktopProjectServices services;
  services.ChooseOpenName(project);
  EXPECT_TRUE(checked);
  UninstallQtPlatform();
}

} // namespace
} // namespace quelmar
