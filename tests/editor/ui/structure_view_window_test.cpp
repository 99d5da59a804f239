// The standing structure view takes its background from the preferences, also when they are
// read after the window was made.
#include "editor/ui/structure_view_window.h"

#include <QPalette>
#include <gtest/gtest.h>

#include "editor/edit_shape_window.h"
#include "project/preferences.h"

namespace quelmar {
namespace {

TEST(StructureViewWindow, BackgroundFollowsThePreferences) {
  const TPreferenceValues saved = PreferenceValues;
  FmEditShape.FormCreate();
  PreferenceValues.ViewBackColor = 0xDFDF; // $BBGGRR
  View3DWindow window;
  const auto background = [&window] { return window.View()->palette().color(QPalette::Window); };
  EXPECT_EQ(background(), QColor(0xDF, 0xDF, 0));
  PreferenceValues.ViewBackColor = 0x804020; // as a preferences file read later holds it
  FmEditShape.ApplyPreferences();
  EXPECT_EQ(background(), QColor(0x20, 0x40, 0x80));
  PreferenceValues = saved;
}

} // namespace
} // namespace quelmar
