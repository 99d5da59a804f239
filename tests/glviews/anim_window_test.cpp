// The animation window's preparation and playback with a fake sender.
#include <gtest/gtest.h>

#include <filesystem>

#include "glviews/anim_window.h"
#include "platform/dialogs.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// Takes the place of the view an animation is prepared from: fields set before PrepareData choose
// the mode and its inputs, and the overrides record what the form calls. The defaults give a phase
// animation of 36 steps; radio 1 steps through the frequencies and 2 through time.
class FakeSender : public TAnimSender {
public:
  TAnimOrigin origin = TAnimOrigin::CurrentPlotGL;
  // abortAfter is compared with the number of parameter values set so far, so -1 never matches and
  // no stop is requested.
  int radio = 0, steps = 36, abortAfter = -1;
  std::vector<std::string> freqs{"1", "2", "3"};
  std::string timePoints = "20";
  TAnimForm* form = nullptr;
  std::vector<double> fases;
  std::vector<std::string> statuses, times;
  int progress = -1; // the bar's last position
  std::vector<int> selected;
  bool animating = false, cacheBegun = false, cacheFreed = false;
  int filled = 0;

  TAnimOrigin Origin() const override { return origin; }
  int RadioAnimate() const override { return radio; }
  std::vector<std::string> FrequencyTexts() const override { return freqs; }
  void SelectFrequency(int i) override { selected.push_back(i); }
  int NumPhaseSteps() const override { return steps; }
  double StartFase() const override { return 1; }
  void SetFase(double f) override { fases.push_back(f); }
  std::string NumTimePointsText() const override { return timePoints; }
  std::string FromTimeText() const override { return "0"; }
  std::string ToTimeText() const override { return "1"; }
  void SetCurrentTimeText(const std::string& t) override { times.push_back(t); }
  void SetAnimating(bool on) override { animating = on; }
  void SetStatus(const std::string& s) override { statuses.push_back(s); }
  void SetProgress(int position, int) override { progress = position; }
  void BeginPhaseCache() override { cacheBegun = true; }
  void PhaseCacheFilled() override { ++filled; }
  // Keeps the argument rather than the mere fact of a call, so cacheFreed is true only if the last
  // call passed true.
  void EndPhaseCache(bool phase) override { cacheFreed = phase; }
  int PictureWidth() const override { return 32; }
  int PictureHeight() const override { return 16; }
  TBitmap32 RenderFrame() override {
    // The modes record into different lists, so the sum counts the parameter values set so far
    // whichever mode runs; in a phase animation the third render sees n = 3.
    const int n = int(fases.size() + selected.size() + times.size());
    if (form && n == abortAfter) form->Aborting = true;
    // Opaque, with n in the low bits, so successive frames differ in colour.
    return TBitmap32(32, 16, 0xFF000000u | std::uint32_t(n));
  }
};

class AnimWindow : public ::testing::Test {
protected:
  void SetUp() override {
    // The service is shared between tests and dialogs dies with the fixture, so the earlier
    // pointer is kept for TearDown to put back; otherwise later code could reach a destroyed
    // object.
    previous = SetDialogService(&dialogs);
    sender.form = &form;
  }
  void TearDown() override { SetDialogService(previous); }
  // Status texts of `ticks` playback ticks.
  std::vector<std::string> Play(int ticks) {
    std::vector<std::string> out;
    // Ends early once the form turns its timer off, so the result can be shorter than ticks; tests
    // that index it rely on playback still running.
    for (int i = 0; i < ticks && form.Timer1Enabled; ++i) {
      form.Timer1Timer();
      out.push_back(form.Status);
    }
    return out;
  }
  HeadlessDialogs dialogs;
  DialogService* previous = nullptr;
  TAnimForm form;
  FakeSender sender;
};

TEST_F(AnimWindow, PhaseAnimationRendersStepsPlusOneFramesWithTheCacheProtocol) {
  form.PrepareData(sender);
  // Both ends of the turn are rendered, 0 and 360 degrees, so 36 steps give 37 frames and the last
  // index is 36.
  ASSERT_EQ(form.AnimFrames.size(), 37u);
  EXPECT_EQ(form.AnimStopFrame, 36);
  EXPECT_DOUBLE_EQ(sender.fases[1], 1 + 6.283185307179586 / 36); // start phase plus one step
  EXPECT_TRUE(sender.cacheBegun);
  EXPECT_EQ(sender.filled, 37);
  EXPECT_TRUE(sender.cacheFreed);
  EXPECT_FALSE(sender.animating);
  // The last frame reads 100 %; then the bar goes back to the start and the text with it.
  ASSERT_GE(sender.statuses.size(), 2u);
  EXPECT_EQ(sender.statuses[sender.statuses.size() - 2], "100% done");
  EXPECT_EQ(sender.statuses.back(), "");
  EXPECT_EQ(sender.progress, 0);
  EXPECT_TRUE(form.Timer1Enabled);
  EXPECT_EQ(form.Timer1Interval, 200); // 5 frames a second
  // One full pass. The labels count from 0 although the start phase is 1 radian: frame k reads k *
  // 360 / 36 degrees, so frame 1 gives 10.
  const auto labels = Play(37);
  EXPECT_EQ(labels[0], "Phase= 0 Degrees");
  EXPECT_EQ(labels[1], "Phase= 10 Degrees");
  EXPECT_EQ(labels[36], "Phase= 360 Degrees");
}

TEST_F(AnimWindow, RenderedViewPhaseIgnoresTheStartPhaseAndTimeAndFrequencyModesStepTheirParameter) {
  sender.origin = TAnimOrigin::Render3DView;
  sender.steps = 4;
  form.PrepareData(sender);
  EXPECT_DOUBLE_EQ(sender.fases[0], 0);
  EXPECT_FALSE(sender.cacheBegun);

  // A new sender for each mode keeps the recorded lists apart, while the shared form shows that a
  // preparation replaces the frames of the one before.
  FakeSender time;
  time.radio = 2;
  form.PrepareData(time);
  ASSERT_EQ(form.AnimFrames.size(), 21u);
  // 20 intervals between 0 and 1 make 21 frames, 1 / 20 = 0.05 apart.
  EXPECT_EQ(time.times[1], "0.05");
  EXPECT_EQ(Play(2)[1], "Time= 0.050 nS");

  FakeSender one;
  one.radio = 2;
  one.timePoints = "0"; // one frame at the start time, progress without a division by zero
  form.PrepareData(one);
  EXPECT_EQ(form.AnimFrames.size(), 1u);
  EXPECT_DOUBLE_EQ(form.deltat, 1);
  EXPECT_EQ(one.statuses[one.statuses.size() - 2], "100% done");

  FakeSender freq;
  freq.radio = 1;
  std::vector<std::pair<int, int>> marks;
  // Records the pair passed on each tick: the point to erase is the one marked before, and the
  // first tick, with none before it, passes 0 for both.
  form.MarkChartPoint = [&](int erase, int mark) { marks.push_back({erase, mark}); };
  form.PrepareData(freq);
  EXPECT_EQ(freq.selected, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(freq.filled, 0);
  EXPECT_EQ(Play(2), (std::vector<std::string>{"f= 1 GHz", "f= 2 GHz"}));
  EXPECT_EQ(marks, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
}

TEST_F(AnimWindow, StopRequestKeepsTheFramesMadeAndCombosNeverPassThem) {
  // The request is raised inside the third render and that frame is still kept, so three frames
  // remain and the last index is 2.
  sender.abortAfter = 3;
  form.PrepareData(sender);
  ASSERT_EQ(form.AnimFrames.size(), 3u);
  EXPECT_EQ(form.AnimStopFrame, 2);
  EXPECT_TRUE(form.Timer1Enabled);
  EXPECT_FALSE(form.Aborting);
  EXPECT_FALSE(form.ComboStopChange("30"));
  EXPECT_EQ(dialogs.Texts().back(), "Stop frame MUST be >0 and <=2");
  EXPECT_EQ(form.AnimStopFrame, 2);
}

TEST_F(AnimWindow, PlaybackBetweenStartAndStopCyclicOrOnce) {
  form.PrepareData(sender);
  ASSERT_TRUE(form.ComboStopChange("5"));
  ASSERT_TRUE(form.ComboStartChange("3"));
  for (int i = 0; i < 7; ++i)
    form.Timer1Timer();
  EXPECT_EQ(form.Shown, 3); // 3 4 5 3 4 5 3
  form.CBCycle = false;
  // Seven ticks leave the position past the start frame, so it is set back by hand for a single
  // pass over 3 4 5.
  form.AnimCurrentFrame = 3;
  Play(10);
  EXPECT_FALSE(form.Timer1Enabled);
  EXPECT_TRUE(form.BPlayEnabled);
  EXPECT_TRUE(form.BNextEnabled);
  EXPECT_EQ(form.AnimCurrentFrame, 3);
  // Next past the stop frame goes to frame 0, not to the start frame.
  form.AnimCurrentFrame = 5;
  // Next shows the current frame first and advances afterwards, so Shown is 5 while the position
  // has already moved on.
  form.BNextClick();
  EXPECT_EQ(form.Shown, 5);
  EXPECT_EQ(form.AnimCurrentFrame, 0);
}

TEST_F(AnimWindow, ComboMessages) {
  form.PrepareData(sender);
  struct Case {
    bool (TAnimForm::*change)(const std::string&);
    std::string text, message;
  };
  // Each case is refused, so the range stays 0 to 36 and no case affects the next. A start of 36
  // equals the stop frame and gets another message than -1, which lies outside the frames.
  for (const Case& c : {Case{&TAnimForm::ComboStartChange, "36", "Start frame MUST be less than stop frame"},
                        Case{&TAnimForm::ComboStartChange, "-1", "Start frame MUST be >=0 and <36"},
                        Case{&TAnimForm::ComboStopChange, "0", "Stop frame MUST be grater than start frame"},
                        Case{&TAnimForm::ComboStopChange, "x", "Format error"},
                        Case{&TAnimForm::ComboFPSChange, "0", "Value must range between 1 and 30"},
                        Case{&TAnimForm::ComboFPSChange, "31", "Value must range between 1 and 30"}}) {
    // The inner parentheses are required, because a call binds tighter than the .* operator.
    EXPECT_FALSE((form.*c.change)(c.text)) << c.text;
    EXPECT_EQ(dialogs.Texts().back(), c.message);
  }
  EXPECT_EQ(form.Timer1Interval, 200);
  EXPECT_TRUE(form.ComboFPSChange("30"));
  // 1000 / 30 ms, cut to a whole number.
  EXPECT_EQ(form.Timer1Interval, 33);
}

TEST_F(AnimWindow, NoFrameMeansNoPlaybackNoNextAndNoSave) {
  sender.radio = 1;
  // Without frequency texts this mode has nothing to render. The clicks and the tick below must
  // then neither start the timer nor show a frame, and Shown stays -1.
  sender.freqs.clear();
  form.PrepareData(sender);
  EXPECT_TRUE(form.AnimFrames.empty());
  EXPECT_FALSE(form.Timer1Enabled);
  EXPECT_FALSE(form.BSaveToGIFEnabled);
  EXPECT_EQ(form.Status, "Status: waiting");
  form.BPlayClick();
  form.BNextClick();
  form.Timer1Timer();
  EXPECT_FALSE(form.Timer1Enabled);
  EXPECT_EQ(form.Shown, -1);
  EXPECT_THROW(form.SaveToAvi("/tmp/never.avi"), std::exception);
}

TEST_F(AnimWindow, SenderDeletedDuringPreparationEndsItAndPlaybackStillLabels) {
  struct Vanishing : FakeSender {
    TBitmap32 RenderFrame() override {
      // Here form is the pointer inherited from FakeSender, not the fixture's member, so it has to
      // be set on v below. The notice arrives during the second render, whose bitmap is still
      // kept.
      if (fases.size() == 2) form->SenderDestroyed(*this);
      return FakeSender::RenderFrame();
    }
  } v;
  v.form = &form;
  form.PrepareData(v);
  EXPECT_EQ(form.AnimFrames.size(), 2u);
  EXPECT_EQ(Play(1)[0], "Phase= 0 Degrees");
}

TEST_F(AnimWindow, SenderDestroyedAfterItsPreparationLeavesTheNextWhole) {
  form.PrepareData(sender);
  // A notice about a sender whose preparation is over must not act as a stop request for the next
  // one: 4 steps still give all 5 frames.
  form.SenderDestroyed(sender); // the window closed later
  FakeSender next;
  next.steps = 4;
  form.PrepareData(next);
  EXPECT_EQ(form.AnimFrames.size(), 5u);
}

TEST_F(AnimWindow, SaveToAviCancelledWritesNothingAndSuccessMarksSaved) {
  TempFolder folder;
  form.PrepareData(sender);
  // An empty path counts as a cancelled choice: no exception, no message box.
  form.SaveToAvi("");
  EXPECT_FALSE(form.animSaved);
  EXPECT_TRUE(dialogs.Texts().empty());
  const std::string file = folder.Path() + "/anim.avi";
  form.SaveToAvi(file);
  EXPECT_TRUE(form.animSaved);
  EXPECT_TRUE(std::filesystem::exists(file));
  // Reset because the successful save left it true, which would hide whether the failing one sets
  // it.
  form.animSaved = false;
  EXPECT_THROW(form.SaveToAvi(folder.Path() + "/missing/anim.avi"), std::exception);
  EXPECT_FALSE(form.animSaved);
}

} // namespace
} // namespace quelmar
