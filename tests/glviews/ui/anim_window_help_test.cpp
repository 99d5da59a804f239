// The animation window's help: the "&Help [F1]" button, the F1 key and the pop-up's "Help" open
// its topic; the pop-up's "Stay On Top" keeps the window above the others.
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "glviews/ui/anim_window.h"
#include "layout/layout_services.h"

namespace quelmar {
namespace {

TEST(AnimationWindow, HelpButtonKeyAndPopUpOpenItsTopic) {
  TAnimForm form;
  TAnimWindow window(form);
  std::vector<int> topics;
  LayoutServices.ShowHelpTopic = [&](int t) { topics.push_back(t); };
  auto* help = window.findChild<QPushButton*>("BHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), "&Help [F1]");
  help->click();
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
  EXPECT_EQ(topics, (std::vector<int>{1250, 1250, 1250}));
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  LayoutServices.ShowHelpTopic = nullptr;
}

} // namespace
} // namespace quelmar
