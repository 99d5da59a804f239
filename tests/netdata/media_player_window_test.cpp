/*
 * Tests the media window against a fake player that logs its commands and throws where a real one
 * might refuse. The window sets the player's FileName, opens it and passes button presses on. What
 * the player throws comes back as a dialog text, so the tests read the log, the window's fields
 * and the dialogs together.
 */
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netdata/media_player_window.h"
#include "platform/dialogs.h"

namespace quelmar {
namespace {

using Strings = std::vector<std::string>;

// A player that opens the files it is told are media and records every command.
class FakePlayer : public TMediaPlayerControl {
public:
  void Open() override {
    // Throws before logging, so a refused file leaves no entry in the log.
    if (FileName.find(".txt") != std::string::npos) throw std::runtime_error("unknown format");
    log.push_back("open " + FileName);
  }
  void Close() override { log.push_back("close"); }
  void Play() override {
    // An empty FileName stands for no open media, the state the window leaves behind after Close.
    if (FileName.empty()) throw std::runtime_error("No media is open");
    log.push_back("play");
  }
  void Pause() override { log.push_back("pause"); }
  void Stop() override { log.push_back("stop"); }
  void Next() override { log.push_back("next"); }
  void Prev() override { log.push_back("prev"); }
  void Step() override { log.push_back("step"); }
  void Back() override { log.push_back("back"); }
  void Eject() override { log.push_back("eject"); }
  Strings log;
};

class AviPlayerTest : public ::testing::Test {
protected:
  void SetUp() override { previous = SetDialogService(&dialogs); }
  void TearDown() override { SetDialogService(previous); }
  HeadlessDialogs dialogs;
  DialogService* previous = nullptr;
  // Must be declared before the window, which is constructed from it.
  FakePlayer player;
  TFmAviPlayer window{player};
};

TEST_F(AviPlayerTest, LoadingAFileReplacesTheDocumentWithoutPlayingIt) {
  // As the data browser made it for a project's document.
  window.SetDocument("/p/anim.avi");
  window.Caption = "Multimedia doc /p/anim.avi";
  window.Loadmediafromfile1Click([] { return std::optional<std::string>("/p/other.avi"); });
  EXPECT_EQ(window.Caption, "Media document /p/other.avi");
  EXPECT_EQ(window.pathname, "/p/other.avi");
  // This is the whole log: neither SetDocument nor the load sent a play command, and only the
  // chosen file was opened.
  EXPECT_EQ(player.log, (Strings{"open /p/other.avi"}));
  window.Loadmediafromfile1Click([] { return std::nullopt; }); // cancelled
  EXPECT_EQ(window.pathname, "/p/other.avi");
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(AviPlayerTest, AFileThePlayerRefusesIsReportedAndThePreviousDocumentStays) {
  window.Loadmediafromfile1Click([] { return std::optional<std::string>("/p/anim.avi"); });
  window.Loadmediafromfile1Click([] { return std::optional<std::string>("/p/notes.txt"); });
  // The text after the prefix is the message of the exception thrown by Open.
  EXPECT_EQ(dialogs.Texts(), (Strings{"Media Player error: unknown format"}));
  EXPECT_EQ(window.Caption, "Media document /p/anim.avi");
  EXPECT_EQ(window.pathname, "/p/anim.avi");
  // FileName has to return to the earlier document as well, or a later command would act on the
  // refused file.
  EXPECT_EQ(player.FileName, "/p/anim.avi");
  EXPECT_EQ(player.log.back(), "open /p/anim.avi"); // taken back into the player

  // Buttons reach the player; a refusal is reported the same way.
  for (TMediaButton b : {TMediaButton::Play, TMediaButton::Step, TMediaButton::Back, TMediaButton::Stop})
    window.Press(b);
  // Only the last four entries are compared, since the log still holds the earlier opens.
  EXPECT_EQ(Strings(player.log.end() - 4, player.log.end()), (Strings{"play", "step", "back", "stop"}));
  window.Close();
  EXPECT_TRUE(player.FileName.empty());
  // Close emptied FileName, so the fake now refuses to play.
  window.Press(TMediaButton::Play);
  EXPECT_EQ(dialogs.Texts().back(), "Media Player error: No media is open");
}

} // namespace
} // namespace quelmar
