// The animation window's help: the "&Help [F1]" button, the F1 key and the pop-up's "Help" open
// its topic; the pop-up's "Stay On Top" keeps the window above the others. Leaving a frame combo
// the user did not edit refuses nothing; a typed text that is no number is refused.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "glviews/ui/anim_window.h"
#include "layout/layout_services.h"
#include "layout_services_scope.h"
#include "platform/dialogs.h"

namespace quelmar {
namespace {

TEST(AnimationWindow, HelpButtonKeyAndPopUpOpenItsTopic) {
  TAnimForm form;
  TAnimWindow window(form);
  HelpTopicServices help;
  const LayoutServicesScope scope(help);
  auto* button = window.findChild<QPushButton*>("BHelp");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "&Help [F1]");
  button->click();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  QTest::keyClick(&window, Qt::Key_F1);
  auto* menu = window.findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  for (QAction* a : menu->actions()) {
    if (a->text() == "Help") a->trigger();
    if (a->text() == "Stay On Top") a->trigger();
  }
  EXPECT_EQ(help.Topics, (std::vector<int>{1250, 1250, 1250}));
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(AnimationWindow, LeavingAnUntouchedFrameComboRefusesNothing) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  TAnimForm form;
  TAnimWindow window(form);
  auto* start = window.findChild<QComboBox*>("ComboStart");
  ASSERT_NE(start, nullptr);
  emit start->lineEdit()->editingFinished(); // focus leaves the empty combo
  EXPECT_TRUE(dialogs.Texts().empty());
  QTest::keyClicks(start->lineEdit(), "x");
  emit start->lineEdit()->editingFinished();
  ASSERT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_EQ(dialogs.Texts().front(), "Format error");
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
