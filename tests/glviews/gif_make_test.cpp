// The "Make AVI" window's model: the recorder's settings from the animation, the preview, and the
// export's refusals, questions and failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "glviews/avi_writer.h"
#include "glviews/gif_make.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// Builds a finished animation by hand, without a sender or PrepareData. Frame i is filled with a
// colour that carries i, so frames can be told apart; with 0 frames the stop frame becomes -1.
TAnimForm Animation(int frames) {
  TAnimForm a;
  for (int i = 0; i < frames; ++i)
    a.AnimFrames.emplace_back(16, 8, 0xFF000000u | std::uint32_t(i));
  a.ImageWidth = 16;
  a.ImageHeight = 8;
  a.AnimStopFrame = frames - 1;
  return a;
}

class GifMake : public ::testing::Test {
protected:
  void SetUp() override { previous = SetDialogService(&dialogs); }
  void TearDown() override { SetDialogService(previous); }
  HeadlessDialogs dialogs;
  DialogService* previous = nullptr;
  TFmGIFMake form;
  TempFolder folder;
  int asked = 0;
  // Makes a file chooser that returns a fixed answer, nullopt meaning cancelled, and counts its
  // calls in asked, so a test can tell whether the dialog was reached. The answer is copied into
  // the lambda because the parameter is gone by the time it runs.
  TFileChooser Choose(std::optional<std::string> answer) {
    return [this, answer](const std::string&) {
      ++asked;
      return answer;
    };
  }
};

TEST_F(GifMake, SettingsFollowTheAnimationWithinItsFrames) {
  struct Case {
    int frames, start, stop;
    std::string fps;
    int first, last, rate;
  };
  // A stop frame past the frames is cut to them; a rate below 1 is raised to 1.
  for (const Case& c : {Case{37, 3, 5, "5", 3, 5, 5}, Case{10, 0, 99, "30", 0, 9, 30},
                        Case{4, 0, 3, "0", 0, 3, 1}, Case{4, 0, 3, "-7", 0, 3, 1}}) {
    TAnimForm a = Animation(c.frames);
    a.AnimStartFrame = c.start;
    a.AnimStopFrame = c.stop;
    a.ComboFPS = c.fps;
    // The range is inclusive, so 10 frames with a stop of 99 give 9 as the last index.
    const TAviExportSettings s = TFmGIFMake::Settings(a);
    EXPECT_EQ(s.First, c.first) << c.fps;
    EXPECT_EQ(s.Last, c.last) << c.fps;
    EXPECT_EQ(s.FPS, c.rate) << c.fps;
    EXPECT_EQ(s.Width, 16);
    EXPECT_EQ(s.Height, 8);
  }
}

TEST_F(GifMake, PreviewIsACopyOfFrameZero) {
  TAnimForm a = Animation(5);
  // A start frame other than 0 shows that the preview does not follow it.
  a.AnimStartFrame = 3;
  form.Show(a);
  EXPECT_TRUE(form.Visible);
  EXPECT_EQ(form.ImageAnimate.Pixels, a.AnimFrames[0].Pixels);
  a.AnimFrames[0].FillRect(0, 0, 16, 8, 0xFFFFFFFFu); // a copy, not a view
  EXPECT_NE(form.ImageAnimate.Pixels, a.AnimFrames[0].Pixels);
  form.BCloseClick();
  EXPECT_FALSE(form.Visible);
  // An animation without frames empties the preview, so the picture shown before does not remain.
  form.Show(Animation(0));
  EXPECT_EQ(form.ImageAnimate.Width, 0);
}

TEST_F(GifMake, RefusalsBeforeTheDialogAndQuietCancels) {
  TAnimForm a = Animation(3);
  // A text that is no number is refused, not raised to 1 as "0" is. This and the animation without
  // frames both fail before the chooser is called, so asked stays 0.
  a.ComboFPS = "fast";
  EXPECT_THROW(form.BSaveAVIClick(a, Choose(folder.Path("a.avi"))), EConvertError);
  TAnimForm none = Animation(0);
  EXPECT_THROW(form.BSaveAVIClick(none, Choose(folder.Path("a.avi"))), TAviError);
  EXPECT_EQ(asked, 0);
  // Cancelled: nothing written, no box, not saved.
  a.ComboFPS = "5";
  EXPECT_FALSE(form.BSaveAVIClick(a, Choose(std::nullopt)));
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_FALSE(a.animSaved);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(GifMake, AnExistingFileIsOverwrittenOnlyAfterOk) {
  TAnimForm a = Animation(3);
  const std::string file = folder.Path("a.avi");
  // The temporary stream closes at the end of the statement, so the four bytes are on disk before
  // the click.
  std::ofstream(file) << "keep";
  // Queued before the click because the question is put, and needs its answer, during that call.
  dialogs.QueueAnswer(mrCancel);
  EXPECT_FALSE(form.BSaveAVIClick(a, Choose(file)));
  ASSERT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_EQ(dialogs.Texts()[0], "File " + file + " does exist: overwrite? ");
  EXPECT_EQ(std::filesystem::file_size(file), 4u);
  EXPECT_FALSE(a.animSaved);
  dialogs.QueueAnswer(mrOk);
  EXPECT_TRUE(form.BSaveAVIClick(a, Choose(file)));
  EXPECT_GT(std::filesystem::file_size(file), 4u);
  EXPECT_TRUE(a.animSaved);
}

TEST_F(GifMake, AFailureNamesTheFileLeavesNoneAndKeepsUnsaved) {
  TAnimForm a = Animation(3);
  // The folder does not exist, so there is no file to ask about and no answer is queued; the
  // failure comes from the writing itself.
  const std::string file = folder.Path("missing/a.avi");
  try {
    form.BSaveAVIClick(a, Choose(file));
    ADD_FAILURE();
  } catch (const TAviError& e) {
    EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(a.animSaved);
}

} // namespace
} // namespace quelmar
