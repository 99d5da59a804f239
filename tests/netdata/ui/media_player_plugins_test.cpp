// The media player on a system whose GStreamer lacks its plug-ins: the window still opens, and
// loading a file or pressing a button is refused with the reason instead of crashing the program.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "netdata/ui/media_player_window.h"
#include "platform/dialogs.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

TEST(MediaPlayerPlugins, WithoutGStreamerPlugInsTheWindowRefusesMediaWithTheReason) {
  TempFolder scratch;
  const std::string empty = scratch.Path("plugins");
  std::filesystem::create_directory(empty);
  // GStreamer reads these once, when it starts: this process sees no plug-in at all.
  setenv("QT_MEDIA_BACKEND", "gstreamer", 1);
  setenv("GST_PLUGIN_SYSTEM_PATH_1_0", empty.c_str(), 1);
  setenv("GST_PLUGIN_PATH_1_0", empty.c_str(), 1);
  setenv("GST_PLUGIN_PATH", empty.c_str(), 1);
  setenv("GST_REGISTRY_1_0", scratch.Path("registry.bin").c_str(), 1);
  setenv("GST_REGISTRY", scratch.Path("registry.bin").c_str(), 1);
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    MediaPlayerWindow window;
    EXPECT_EQ(window.Control().Player(), nullptr);
    window.Model().Loadmediafromfile1Click(
        [&] { return std::optional<std::string>(scratch.Path("anim.avi")); });
    window.Model().Press(TMediaButton::Play);
    ASSERT_EQ(dialogs.Texts().size(), 2u);
    for (const std::string& text : dialogs.Texts()) {
      EXPECT_EQ(text.rfind("Media Player error: This system lacks the GStreamer plug-ins", 0), 0u) << text;
      EXPECT_NE(text.find("videoconvert"), std::string::npos) << text;
    }
    EXPECT_TRUE(window.Model().pathname.empty());
    EXPECT_EQ(window.Control().StateText(), "No media");
  }
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
