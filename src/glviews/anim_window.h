// TAnimForm, caption "Animation": renders a sequence of frames from one field window (over the
// phase of the time-harmonic field, over the computed frequencies or over time [ns]), keeps them
// as pictures and plays them back at 1..30 frames a second between a start and a stop frame, once
// or cyclically, or frame by frame; writes them to an AVI file. The sender is borrowed through
// TAnimSender for one preparation; the labels of playback use what was read from it then, so a
// sender deleted afterwards leaves playback intact. The playback timer is a pair of fields the
// window's view follows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "glviews/scene.h"

namespace quelmar {

// The five kinds of field window that animate.
enum class TAnimOrigin {
  None = 0,
  CurrentPlot = 1,
  ContourPlot = 2,
  CurrentPlotGL = 3,
  PressurePlot = 4,
  Render3DView = 5
};

// What a field window offers the animation: its display choice, its parameters and a picture of
// its present state.
class TAnimSender {
public:
  virtual ~TAnimSender() = default;
  virtual TAnimOrigin Origin() const = 0;
  virtual int RadioAnimate() const = 0; // 0 over phase, 1 frequency, 2 time
  virtual std::vector<std::string> FrequencyTexts() const = 0;
  // Selects a frequency entry without running the selector's handler.
  virtual void SelectFrequency(int index) = 0;
  virtual int NumPhaseSteps() const = 0;
  virtual double StartFase() const = 0; // [rad]; the rendered view has none
  virtual void SetFase(double fase) = 0;
  virtual std::string NumTimePointsText() const { return "0"; }
  virtual std::string FromTimeText() const { return "0"; }
  virtual std::string ToTimeText() const { return "0"; }
  virtual void SetCurrentTimeText(const std::string&) {}
  virtual void SetAnimating(bool on) = 0;
  virtual void SetRefreshing(bool) {}
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetProgress(int position, int maximum) = 0;
  // The phase cache of the current graphs: allocated with the wanted flag before frame 0, marked
  // filled after each frame that is not over frequency, freed (phase) and cleared after the loop.
  virtual void BeginPhaseCache() {}
  virtual void PhaseCacheFilled() {}
  virtual void EndPhaseCache(bool /*phaseAnimation*/) {}
  virtual int PictureWidth() const = 0;
  virtual int PictureHeight() const = 0;
  // Draws the frame of the present parameter and returns its picture.
  virtual TBitmap32 RenderFrame() = 0;
};

class TAnimForm {
public:
  // --- public fields ---
  bool Aborting = false;
  bool AnimatedOverFreq = false;
  bool animatedOverTime = false;
  bool animSaved = false;
  double t = 0, initt = 0, deltat = 0, endt = 0; // [ns]
  int selectedPlot = 0;
  TAnimOrigin Origin = TAnimOrigin::None;

  // --- frames and playback ---
  std::vector<TBitmap32> AnimFrames;
  int AnimLastFrame = 0, AnimStartFrame = 0, AnimStopFrame = 0, AnimCurrentFrame = 0, AnimMarkedFrame = 0;
  int ImageWidth = 0, ImageHeight = 0; // AnimImage1's size, the sender's picture's
  int Shown = -1;                      // the frame AnimImage1 holds, -1 none

  // --- controls ---
  std::vector<std::string> ComboStart, ComboStop;
  std::string ComboStartText, ComboStopText, ComboFPS = "5";
  bool CBCycle = true;
  bool BPlayEnabled = false, BPauseEnabled = true, BNextEnabled = false, BSaveToGIFEnabled = false;
  std::string Status = "Status: waiting";
  bool Timer1Enabled = false;
  int Timer1Interval = 100; // [ms]
  bool Visible = false;

  // The point mark of the first x-y chart: (frame to erase or -1, frame to mark).
  std::function<void(int erase, int mark)> MarkChartPoint;
  std::function<void()> Changed;

  // Renders the frames from the sender and starts playback. Senders of no animating kind are
  // ignored.
  void PrepareData(TAnimSender& sender);
  // The sender is going away: a preparation in progress stops at the next frame and nothing
  // reads the sender again.
  void SenderDestroyed(const TAnimSender& sender);
  void DiscardData();

  void Timer1Timer();
  void BPlayClick();
  void BPauseClick();
  void BNextClick();
  void CBCycleClick();
  void FormClose();
  // Combo edits: false (with the message shown) when refused.
  bool ComboStartChange(const std::string& text);
  bool ComboStopChange(const std::string& text);
  bool ComboFPSChange(const std::string& text);

  // Writes the start-to-stop frames to the file (empty: nothing written, no error). Throws
  // TAviError when the file cannot be written; animSaved is set only after success.
  void SaveToAvi(const std::string& fileName);
  // The frame rate of the rate combo, at least 1.
  int Fps() const;

private:
  TAnimSender* sender_ = nullptr;
  int mode_ = 0; // 0 phase, 1 frequency, 2 time
  int phaseSteps_ = 36;
  std::vector<std::string> freqTexts_;
  void ShowFrame();
  void Notify() {
    if (Changed) Changed();
  }
};

extern TAnimForm AnimForm;

} // namespace quelmar
