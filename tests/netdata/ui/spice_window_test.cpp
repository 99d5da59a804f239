// The SPICE extractor window's hidden "Stay on Top": each trigger toggles its check, keeps the
// window's frame in the multiple-document area above the others or not, and selects the current
// simulation in the source list.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include "netdata/ui/spice_window.h"

namespace quelmar {
namespace {

TEST(SpiceWindow, StayOnTopTogglesTheFramesStyleAndSelectsTheCurrentSimulation) {
  QMdiArea area;
  auto* window = new SpiceWindow();
  QMdiSubWindow* frame = area.addSubWindow(window);
  area.show();
  frame->show();
  window->Model().SourceItems = {"Current EM Simulation", "/data/amp.s2p"};
  auto* onTop = window->findChild<QAction*>("StayonTop1");
  ASSERT_NE(onTop, nullptr);
  EXPECT_FALSE(onTop->isVisible());
  for (bool expected : {true, false}) {
    window->Model().CDataSource = 1;
    onTop->trigger();
    EXPECT_EQ(window->Model().StayOnTop, expected);
    EXPECT_EQ(onTop->isChecked(), expected);
    EXPECT_EQ(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint), expected);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(window->Model().CDataSource, 0);
  }
}

} // namespace
} // namespace quelmar
