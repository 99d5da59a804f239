// The rendered view's long build shows its status panel with "Abort", which stops the build at
// the next message round and leaves the currents unchecked; the pop-up's help opens the view's
// topic.
#include <QPushButton>

#include <gtest/gtest.h>

#include "glviews/ui/render3d_window.h"
#include "layout/layout_services.h"
#include "layout_services_scope.h"
#include "platform/dialogs.h"
#include "platform/events.h"

namespace quelmar {
namespace {

// The same value everywhere: enough for a build to find a range.
class FlatSource : public TRenderFieldSource {
public:
  double Value(int, int, double, double) override { return 1; }
  TVec3 Vector(int, int, double, double) override { return {1, 0, 0}; }
  void FindRange(bool, double& lo, double& hi) override {
    lo = 0;
    hi = 1;
  }
  std::uint32_t Colour(double, double, double) override { return 0xFFFF0000u; }
};

TEST(Render3DWindow, AbortStopsALongBuildAndHelpOpensTheViewsTopic) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  FlatSource source;
  TRender3DView view;
  view.Source = &source;
  view.ResultsShown = true;
  view.ShowCurrents1 = true;
  TRender3DWindow window(view);
  auto* panel = window.findChild<QWidget*>("PanelStatus");
  auto* abort = window.findChild<QPushButton*>("BAbort");
  ASSERT_TRUE(panel && abort);
  EXPECT_TRUE(panel->isHidden());

  bool shownWhileBuilding = false;
  QString captionWhileBuilding;
  SetProcessMessagesHook([&] {
    if (panel->isHidden()) return;
    shownWhileBuilding = true;
    captionWhileBuilding = window.windowTitle();
    abort->click();
  });
  window.Refresh();
  SetProcessMessagesHook({});
  EXPECT_TRUE(shownWhileBuilding);
  EXPECT_EQ(captionWhileBuilding, "...Please, Wait while updating; it may take a while");
  EXPECT_TRUE(panel->isHidden());
  EXPECT_FALSE(view.ShowCurrents1); // the stopped build leaves the currents off
  EXPECT_FALSE(view.quit);
  EXPECT_EQ(window.windowTitle(), "3D Rendering");

  HelpTopicServices help;
  const LayoutServicesScope scope(help);
  for (QAction* a : window.actions())
    if (a->text() == "&Help") a->trigger();
  EXPECT_EQ(help.Topics, std::vector<int>{4200});
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
