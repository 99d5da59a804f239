/*
 * Turns a borrowed sender into a stored list of pictures and steps through that list. PrepareData
 * chooses phase, frequency or time, sets the sender's parameter for frame i and stores the
 * rendered picture, then switches the timer on. Timer1Timer and BNextClick both go through
 * ShowFrame, which builds the status text and advances AnimCurrentFrame, so that field names the
 * frame to be shown next. The combo handlers check a new range or rate before storing it, and
 * SaveToAvi passes the chosen range to WriteAviFile.
 */
#include "glviews/anim_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "glviews/avi_writer.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/number_text.h"
#include "project/result_window_commands.h"
#include "solver_settings/expression.h"

namespace quelmar {

TAnimForm AnimForm;

namespace {
constexpr double TwoPi = 6.283185307179586;

// Clears the sender's animating flag and the stop request however the loop ends, and returns
// the borrowed sender: its later destruction must not stop the next preparation.
struct TPreparationGuard {
  TAnimForm& form;
  // A reference to the form's own pointer, so when SenderDestroyed clears it during the loop the
  // destructor sees null and leaves the dead sender alone.
  TAnimSender*& sender;
  ~TPreparationGuard() {
    if (sender) sender->SetAnimating(false);
    sender = nullptr;
    form.Aborting = false;
  }
};
} // namespace

void TAnimForm::PrepareData(TAnimSender& sender) {
  const TAnimOrigin origin = sender.Origin();
  if (origin == TAnimOrigin::None) return;
  animSaved = false;
  Origin = origin;
  sender_ = &sender;
  TPreparationGuard guard{*this, sender_};
  sender.SetAnimating(true);
  AnimCurrentFrame = AnimStartFrame = AnimMarkedFrame = 0;
  ImageWidth = sender.PictureWidth();
  ImageHeight = sender.PictureHeight();
  Timer1Enabled = false;
  Shown = -1;
  AnimFrames.clear();
  freqTexts_ = sender.FrequencyTexts();
  phaseSteps_ = sender.NumPhaseSteps();
  const bool graph = origin == TAnimOrigin::CurrentPlot || origin == TAnimOrigin::CurrentPlotGL;
  const bool timeCapable = graph || origin == TAnimOrigin::Render3DView;

  mode_ = sender.RadioAnimate();
  // Time needs a graph or the rendered view; another origin that asks for it falls back to phase.
  if (mode_ == 2 && !timeCapable) mode_ = 0;
  int N = 0;
  if (mode_ == 1) {
    // N is the index of the last frame, not a count: an empty frequency list gives -1 and the loop
    // below renders nothing.
    N = int(freqTexts_.size()) - 1;
    AnimatedOverFreq = true;
    animatedOverTime = false;
  } else if (mode_ == 2) {
    N = int(EvaluateExpression(sender.NumTimePointsText()));
    initt = EvaluateExpression(sender.FromTimeText());
    endt = EvaluateExpression(sender.ToTimeText());
    // N intervals make N + 1 frames: 0 to 5 ns with N = 10 gives steps of 0.5 ns and frames 0..10.
    // The max avoids a division by zero when N is 0, which renders the single frame at initt.
    deltat = (endt - initt) / std::max(N, 1);
    t = initt;
    AnimatedOverFreq = false;
    animatedOverTime = true;
  } else {
    mode_ = 0;
    // The closing frame is included: 36 steps give frames 0..36, 10 degrees apart, and frame 36
    // has the same phase as frame 0.
    N = phaseSteps_;
    AnimatedOverFreq = animatedOverTime = false;
    if (graph) sender.BeginPhaseCache();
  }
  AnimLastFrame = N;
  ComboStart.clear();
  ComboStop.clear();
  sender.SetStatus("preparing data...");
  sender.SetProgress(0, std::max(N, 0));
  if (origin != TAnimOrigin::Render3DView) sender.SetRefreshing(true);

  for (int i = 0; i <= N && !Aborting && sender_; ++i) {
    if (mode_ == 1)
      sender.SelectFrequency(i);
    else if (mode_ == 2) {
      t = initt + i * deltat;
      sender.SetCurrentTimeText(FloatToStr(t));
    } else
      sender.SetFase((origin == TAnimOrigin::Render3DView ? 0 : sender.StartFase()) +
                     i * TwoPi / phaseSteps_);
    AnimFrames.push_back(sender.RenderFrame());
    if (graph && mode_ != 1) sender.PhaseCacheFilled();
    ComboStart.push_back(IntToStr(i));
    ComboStop.push_back(IntToStr(i));
    // Handlers run here may set Aborting or call SenderDestroyed. After the latter the `sender`
    // reference is dangling, so sender_ is tested before the next use.
    ProcessMessages();
    if (!sender_) break;
    sender.SetProgress(i + 1, std::max(N, 0));
    // One frame only (N = 0) is all done.
    sender.SetStatus(IntToStr(N > 0 ? std::int64_t(std::nearbyint(i * 100.0 / N)) : 100) + "% done");
  }
  if (sender_) {
    if (graph) sender.EndPhaseCache(mode_ == 0);
    if (origin != TAnimOrigin::Render3DView) sender.SetRefreshing(false);
    // The bar goes back to the start: "100% done" beside an empty bar would contradict it.
    sender.SetProgress(0, std::max(N, 0));
    sender.SetStatus("");
  }
  // Start and stop can only name frames that exist.
  AnimLastFrame = int(AnimFrames.size()) - 1;
  // An aborted run keeps the frames it finished: after 12 of 37 the last frame is 11, and the stop
  // frame and both combo lists end there. With no frames AnimLastFrame is -1 while the stop frame
  // stays at 0.
  AnimStopFrame = std::max(AnimLastFrame, 0);
  ComboStartText = ComboStart.empty() ? "" : ComboStart.front();
  ComboStopText = ComboStop.empty() ? "" : ComboStop[AnimStopFrame];
  // Derives the timer interval from the rate text before the timer is switched on; the initial "5"
  // gives 200 ms in place of the field's default 100.
  ComboFPSChange(ComboFPS);
  const bool any = !AnimFrames.empty();
  BPlayEnabled = false;
  BPauseEnabled = any;
  BNextEnabled = false;
  BSaveToGIFEnabled = any;
  Timer1Enabled = any;
  if (!any) Status = "Status: waiting";
  Notify();
  if (ResultWindows.AnimationCommandsEnabled) ResultWindows.AnimationCommandsEnabled(true);
}

// A different sender is ignored, so closing another field window does not stop the preparation in
// progress. Aborting is reset by the guard when PrepareData returns.
void TAnimForm::SenderDestroyed(const TAnimSender& sender) {
  if (sender_ != &sender) return;
  sender_ = nullptr;
  Aborting = true;
}

void TAnimForm::DiscardData() {
  Timer1Enabled = false;
  AnimFrames.clear();
  Shown = -1;
  BPlayEnabled = BNextEnabled = BSaveToGIFEnabled = false;
  Notify();
}

// Shows AnimCurrentFrame and then advances it; callers must afterwards bring it back into range.
// The labels are computed from the frame number: with 36 phase steps frame 3 reads 3 * 360 / 36 =
// 30 degrees.
void TAnimForm::ShowFrame() {
  Shown = std::min(AnimCurrentFrame, int(AnimFrames.size()) - 1);
  if (mode_ == 1) {
    const int f = AnimCurrentFrame;
    Status = "f= " + (f < int(freqTexts_.size()) ? freqTexts_[f] : std::string()) + " GHz";
    // AnimMarkedFrame still holds the frame shown before, whose mark is to be erased; it is
    // updated only after this call.
    if (MarkChartPoint) MarkChartPoint(AnimMarkedFrame, AnimCurrentFrame);
  } else if (mode_ == 2) {
    Status = "Time= " + FloatToStrF(initt + AnimCurrentFrame * deltat, FloatFormat::Fixed, 8, 3) + " nS";
  } else {
    Status = "Phase= " +
             FloatToStrF(AnimCurrentFrame * 360.0 / std::max(phaseSteps_, 1), FloatFormat::Fixed, 3, 0) +
             " Degrees";
  }
  AnimMarkedFrame = AnimCurrentFrame;
  ++AnimCurrentFrame;
}

void TAnimForm::Timer1Timer() {
  if (AnimFrames.empty()) {
    Timer1Enabled = false;
    Notify();
    return;
  }
  ShowFrame();
  // ShowFrame has already advanced the counter. With range 2..5, showing frame 5 leaves it at 6:
  // cycling returns it to 2, otherwise playback stops and also rewinds to 2, ready for Play.
  if (AnimCurrentFrame <= AnimStopFrame || CBCycle) {
    if (AnimCurrentFrame > AnimStopFrame) AnimCurrentFrame = AnimStartFrame;
  } else {
    Timer1Enabled = false;
    BPlayEnabled = true;
    BPauseEnabled = false;
    BNextEnabled = true;
    AnimCurrentFrame = AnimStartFrame;
  }
  Notify();
}

// AnimCurrentFrame is left as it is, so playback resumes where a pause or a single step left it.
void TAnimForm::BPlayClick() {
  if (AnimFrames.empty()) return;
  Timer1Enabled = true;
  BPlayEnabled = false;
  BPauseEnabled = true;
  BNextEnabled = false;
  Notify();
}

void TAnimForm::BPauseClick() {
  const bool any = !AnimFrames.empty();
  Timer1Enabled = false;
  BPlayEnabled = any;
  BPauseEnabled = false;
  BNextEnabled = any;
  Notify();
}

void TAnimForm::BNextClick() {
  if (AnimFrames.empty()) return;
  ShowFrame();
  if (AnimCurrentFrame > AnimStopFrame) AnimCurrentFrame = 0;
  Notify();
}

void TAnimForm::CBCycleClick() {
  // The timer reads CBCycle at each tick, so the changed choice needs no handling here beyond
  // starting playback.
  BPlayClick();
}

void TAnimForm::FormClose() {
  // Pausing first stops the timer from ticking for a hidden window; the frames are kept.
  BPauseClick();
  Visible = false;
  Notify();
}

namespace {
// On failure the message has been shown and `value` is untouched, so callers just return false.
bool ParseCombo(const std::string& text, int& value) {
  std::int32_t v = 0;
  if (!TryStrToInt(text, v)) {
    MessageDlg("Format error", mtError, {mbOK}, 0);
    return false;
  }
  value = v;
  return true;
}
void Refuse(const std::string& text) {
  MessageDlg(text, mtError, {mbOK}, 0);
}
} // namespace

bool TAnimForm::ComboStartChange(const std::string& text) {
  int a = 0;
  if (!ParseCombo(text, a)) return false;
  // The range must span at least two frames, so a one-frame animation (stop 0) accepts no start
  // edit. A negative start passes this test and is caught by the next. Refusals leave the old
  // range and text in place.
  if (a >= AnimStopFrame) return Refuse("Start frame MUST be less than stop frame"), false;
  if (a < 0 || a > AnimLastFrame)
    return Refuse("Start frame MUST be >=0 and <" + IntToStr(AnimStopFrame)), false;
  AnimStartFrame = AnimCurrentFrame = a;
  ComboStartText = text;
  Notify();
  return true;
}

bool TAnimForm::ComboStopChange(const std::string& text) {
  int b = 0;
  if (!ParseCombo(text, b)) return false;
  if (b <= AnimStartFrame) return Refuse("Stop frame MUST be grater than start frame"), false;
  if (b <= 0 || b > AnimLastFrame)
    return Refuse("Stop frame MUST be >0 and <=" + IntToStr(AnimLastFrame)), false;
  AnimStopFrame = b;
  // Rewinds because the current frame may lie beyond the new stop frame.
  AnimCurrentFrame = AnimStartFrame;
  ComboStopText = text;
  Notify();
  return true;
}

bool TAnimForm::ComboFPSChange(const std::string& text) {
  int n = 0;
  if (!ParseCombo(text, n)) return false;
  if (n < 1 || n > 30) return Refuse("Value must range between 1 and 30"), false;
  // Whole milliseconds, rounded down: 30 frames a second gives 33 ms. The range check above has
  // already excluded a zero divisor.
  Timer1Interval = 1000 / n;
  ComboFPS = text;
  Notify();
  return true;
}

int TAnimForm::Fps() const {
  std::int32_t n = 1;
  if (!TryStrToInt(ComboFPS, n)) n = 1;
  // The same limits as TAviWriter::Create applies; unreadable text counts as 1.
  return std::clamp<int>(n, 1, 255);
}

void TAnimForm::SaveToAvi(const std::string& fileName) {
  if (fileName.empty()) return;
  if (AnimFrames.empty()) throw TAviError("There is no animation to save");
  std::string error;
  if (!WriteAviFile(fileName, AnimFrames, AnimStartFrame, AnimStopFrame, ImageWidth, ImageHeight, Fps(),
                    error))
    throw TAviError(error);
  animSaved = true;
}

} // namespace quelmar
