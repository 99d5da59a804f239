/*
 * Lets the canvas field windows feed the animation form with frames. The animate command prepares
 * the window's state, wraps the window in a sender on the stack, runs AnimForm.PrepareData with it
 * and then restores the state. Drawing may process messages and so destroy the window, which is
 * why the command and the senders hold it by QPointer and test it before each use. The preparing
 * flag and the phase cache are static, hence shared by the windows of a class.
 * InstallFieldWindowAnimation has to run before the windows can animate.
 */
#include "glviews/ui/field_anim_senders.h"

#include <QApplication>
#include <QCursor>
#include <stdexcept>
#include <type_traits>

#include "fieldviews/ui/field_document.h"
#include "fieldviews/ui/pressure_plot_window.h"
#include "glviews/ui/scene_renderer.h"
#include "netdata/ui/mdi_document.h"
#include "platform/dialogs.h"
#include "project/result_window_commands.h"

namespace quelmar {

namespace {

// Every sender call may come after the window was closed during the preparation's message
// processing; a missing window reads as an empty one.
template <class W> TFieldWindowModel* ModelOf(const QPointer<W>& w) {
  // QPointer turns null by itself when the window is destroyed, so a caller gets either a live
  // model or nullptr.
  return w ? &w->Model() : nullptr;
}

std::vector<std::string> Frequencies(const TFieldWindowModel* m) {
  return m ? m->CFrequency.Items : std::vector<std::string>{};
}

// "&Animate" of either kind; a second click while preparing stops the preparation.
template <class W> void AnimateWindow(W& window, bool contour) {
  // The flag belongs to the class, not to the window, so a click in another window of the same
  // class also stops the running preparation.
  if (W::AnimationPreparing) {
    AnimForm.Aborting = true; // the running preparation stops and cleans up
    return;
  }
  // Asked before any state is changed, so a refusal can simply return.
  if (contour &&
      MessageDlg("Preparation of the animation may take a while; you can stop processing at any time "
                 "from the popup menu. Continue?",
                 mtInformation, {mbOK, mbCancel}, 0) != mrOk)
    return;
  // m refers into the window, so from here on it may be touched only while self is set.
  QPointer<W> self(&window);
  TFieldWindowModel& m = window.Model();
  constexpr bool graph = std::is_same_v<W, CurrentPlotWindow>;
  AnimForm.selectedPlot =
      BrowserIndex(graph                                        ? TDocumentKind::CurrentPlot
                   : qobject_cast<PressurePlotWindow*>(&window) ? TDocumentKind::PressurePlot
                                                                : TDocumentKind::ContourPlot,
                   &window);
  // Set before the first drawing, so that a click handled during it takes the stop branch above
  // instead of starting a second preparation.
  W::AnimationPreparing = true;
  AnimForm.Timer1Enabled = false;
  window.ShowPreparing(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Runs on the normal and on the failing path. Qt stacks override cursors, so the one set above
  // needs exactly one restore; the class flag is reset even when the window is gone.
  auto cleanUp = [&] {
    QApplication::restoreOverrideCursor();
    W::AnimationPreparing = false;
    if (self) m.CBSetRange = false;
    if (self) window.ShowPreparing(false);
  };
  try {
    if (m.RadioAnimate == TFieldDisplay::OverPhase) {
      // The phase frames keep the magnitude display's range (the contour plot's mirrored to
      // [-max, max]); a window closed meanwhile ends the command.
      m.CBSetRange = false;
      m.RadioAnimate = TFieldDisplay::Frequency;
      window.Make3DPlot();
      // The empty exception only leads to the handler below, which finds the window gone, cleans
      // up and returns without passing it on.
      if (!self) throw std::runtime_error("");
      m.CBSetRange = true;
      // The limits are texts, so the mirrored one is made by prefixing a minus: a maximum of
      // "12.5" gives a minimum of "-12.5".
      if (contour) m.EyMin = "-" + m.Eymax;
      m.RadioAnimate = TFieldDisplay::OverPhase;
    }
    if constexpr (!std::is_same_v<W, CurrentPlotWindow>) {
      // The sender reads the picture's size once, in its constructor, so a picture has to exist
      // before the sender does.
      if (window.Picture().isNull()) window.Make3DPlot(); // the frames take the picture's size
      if (!self) throw std::runtime_error("");
    }
    if constexpr (std::is_same_v<W, CurrentPlotWindow>) {
      // The sender lives in this block only, so its destructor has detached it from AnimForm and
      // dropped the phase cache before cleanUp runs.
      TCurrentPlotAnimSender sender(window);
      AnimForm.PrepareData(sender);
    } else {
      TContourAnimSender sender(window);
      AnimForm.PrepareData(sender);
    }
  } catch (...) {
    cleanUp();
    // With the window still open the failure is a real one and goes on to the caller; otherwise
    // the command just ends.
    if (self) throw;
    return;
  }
  cleanUp();
  if constexpr (std::is_same_v<W, CurrentPlotWindow>) {
    if (self && m.RadioAnimate == TFieldDisplay::Frequency) RaiseFirstRectPlot();
  }
  if (ResultWindows.AnimForm) ResultWindows.AnimForm(false);
  // cleanUp has already released the fixed range, so this drawing is not held to the animation's
  // limits.
  if (contour && self) window.Make3DPlot(); // back to the picture of the chosen phase
}

} // namespace

// Origin and size are taken now, while the window surely exists, because neither can be asked of
// it after it closes.
TContourAnimSender::TContourAnimSender(ContourPlotWindow& window)
    : w_(&window), origin_(qobject_cast<PressurePlotWindow*>(&window) ? TAnimOrigin::PressurePlot
                                                                      : TAnimOrigin::ContourPlot),
      width_(window.Picture().width()), height_(window.Picture().height()) {
  // A window closed during the preparation's message processing stops it at once.
  QObject::connect(&window, &QObject::destroyed, &lifetime_, [this] { AnimForm.SenderDestroyed(*this); });
}
// AnimForm must not keep a sender that has gone out of scope. If the window closed first, this is
// the second such call for the same sender.
TContourAnimSender::~TContourAnimSender() {
  AnimForm.SenderDestroyed(*this);
}
// None tells the caller that the window has gone, whatever kind it was.
TAnimOrigin TContourAnimSender::Origin() const {
  return w_ ? origin_ : TAnimOrigin::None;
}
int TContourAnimSender::RadioAnimate() const {
  return w_ ? int(w_->Model().RadioAnimate) : 0;
}
std::vector<std::string> TContourAnimSender::FrequencyTexts() const {
  return Frequencies(ModelOf(w_));
}
// Like SetFase, this only stores the choice in the model; the picture follows at the next
// RenderFrame.
void TContourAnimSender::SelectFrequency(int index) {
  if (w_) w_->Model().CFrequency.Index = index;
}
int TContourAnimSender::NumPhaseSteps() const {
  return w_ ? w_->Model().numPhaseSteps : 0;
}
double TContourAnimSender::StartFase() const {
  return w_ ? w_->Model().StartFase : 0;
}
void TContourAnimSender::SetFase(double fase) {
  if (w_) w_->Model().Fase = fase;
}
void TContourAnimSender::SetAnimating(bool on) {
  if (w_) w_->Model().animating = on;
}
void TContourAnimSender::SetRefreshing(bool on) {
  if (w_) w_->Model().Refreshing = on;
}
void TContourAnimSender::SetStatus(const std::string& text) {
  if (w_) w_->ShowStatus(text);
}
void TContourAnimSender::SetProgress(int position, int maximum) {
  if (w_) w_->ShowProgress(position, maximum);
}
int TContourAnimSender::PictureWidth() const {
  return width_;
}
int TContourAnimSender::PictureHeight() const {
  return height_;
}
// The window is tested again after drawing, since Make3DPlot may have processed the message that
// closed it. The fallback bitmap uses the size stored at construction.
TBitmap32 TContourAnimSender::RenderFrame() {
  QPointer<ContourPlotWindow> w = w_;
  if (w) w->Make3DPlot();
  return w ? ToBitmap(w->Picture()) : TBitmap32(width_, height_);
}

TCurrentPlotAnimSender::TCurrentPlotAnimSender(CurrentPlotWindow& window)
    : w_(&window), width_(window.Picture().width()), height_(window.Picture().height()) {
  QObject::connect(&window, &QObject::destroyed, &lifetime_, [this] { AnimForm.SenderDestroyed(*this); });
}
// Passing true drops the cached entries whatever kind of animation was prepared.
TCurrentPlotAnimSender::~TCurrentPlotAnimSender() {
  AnimForm.SenderDestroyed(*this);
  // A preparation ended by a closed window never freed the cache; later frames must not reuse it.
  EndPhaseCache(true);
}
int TCurrentPlotAnimSender::RadioAnimate() const {
  return w_ ? int(w_->Model().RadioAnimate) : 0;
}
std::vector<std::string> TCurrentPlotAnimSender::FrequencyTexts() const {
  return Frequencies(ModelOf(w_));
}
void TCurrentPlotAnimSender::SelectFrequency(int index) {
  if (w_) w_->Model().CFrequency.Index = index;
}
int TCurrentPlotAnimSender::NumPhaseSteps() const {
  return w_ ? w_->Model().numPhaseSteps : 0;
}
double TCurrentPlotAnimSender::StartFase() const {
  return w_ ? w_->Model().StartFase : 0;
}
void TCurrentPlotAnimSender::SetFase(double fase) {
  if (w_) w_->Model().Fase = fase;
}
// With the window gone, this and the two time texts read "0", which still parses as a number.
std::string TCurrentPlotAnimSender::NumTimePointsText() const {
  return w_ ? w_->Model().ENumTimePoints : "0";
}
std::string TCurrentPlotAnimSender::FromTimeText() const {
  return w_ ? w_->Model().EFromTime : "0";
}
std::string TCurrentPlotAnimSender::ToTimeText() const {
  return w_ ? w_->Model().EToTime : "0";
}
// The render that follows reads the time from this text, so it has to be set before each time
// frame.
void TCurrentPlotAnimSender::SetCurrentTimeText(const std::string& text) {
  if (w_) w_->Model().ECurrentTime = text;
}
void TCurrentPlotAnimSender::SetAnimating(bool on) {
  if (w_) w_->Model().animating = on;
}
void TCurrentPlotAnimSender::SetRefreshing(bool on) {
  if (w_) w_->Model().Refreshing = on;
}
void TCurrentPlotAnimSender::SetStatus(const std::string& text) {
  if (w_) w_->ShowStatus(text);
}
void TCurrentPlotAnimSender::SetProgress(int position, int maximum) {
  if (w_) w_->ShowProgress(position, maximum);
}
// Entries left from an earlier preparation are dropped before caching is requested.
// PhaseCacheFilled marks the cache as complete later, and EndPhaseCache closes the sequence.
void TCurrentPlotAnimSender::BeginPhaseCache() {
  TCurrentPlot::PhaseCache.clear();
  TCurrentPlot::PhaseCacheWanted = true;
}
// Both flags are lowered in either case; the entries are freed only for a phase animation.
void TCurrentPlotAnimSender::EndPhaseCache(bool phaseAnimation) {
  if (phaseAnimation) TCurrentPlot::PhaseCache.clear();
  TCurrentPlot::PhaseCacheWanted = TCurrentPlot::PhaseCacheFilled = false;
}
int TCurrentPlotAnimSender::PictureWidth() const {
  return width_;
}
int TCurrentPlotAnimSender::PictureHeight() const {
  return height_;
}
// Follows the contour sender's pattern: draw, test the window again, then copy its picture or
// return a blank frame.
TBitmap32 TCurrentPlotAnimSender::RenderFrame() {
  QPointer<CurrentPlotWindow> w = w_;
  if (w) w->Make3DPlot();
  return w ? ToBitmap(w->Picture()) : TBitmap32(width_, height_);
}

namespace {
// The cast yields null for a document of another type, or for a null one, which then counts as not
// showing the window.
template <class W> bool Shows(TDocumentWindow* document, const QWidget* window) {
  auto* d = dynamic_cast<FieldDocument<W>*>(document);
  return d != nullptr && d->View() == window;
}
} // namespace

// A document may hold its window as an MDI widget or as the view of a field document, so each
// entry is tried both ways. The first match gives the index, counted from 0.
int BrowserIndex(TDocumentKind kind, const QWidget* window) {
  const auto& list = FmDataBrowser.List(kind);
  for (std::size_t i = 0; i < list.size(); ++i) {
    TDocumentWindow* d = list[i].get();
    const auto* mdi = dynamic_cast<MdiDocument*>(d);
    if ((mdi != nullptr && mdi->Widget() == window) || Shows<CurrentPlotWindow>(d, window) ||
        Shows<ContourPlotWindow>(d, window) || Shows<PressurePlotWindow>(d, window))
      return static_cast<int>(i);
  }
  return -1;
}

// Body-force windows come through the contour handler too; AnimateWindow tells them apart by
// qobject_cast. The true flag brings the confirmation, the mirrored range and the final redraw.
void InstallFieldWindowAnimation() {
  ContourPlotWindow::AnimateHandler = [](ContourPlotWindow& w) { AnimateWindow(w, true); };
  CurrentPlotWindow::AnimateHandler = [](CurrentPlotWindow& w) { AnimateWindow(w, false); };
}

} // namespace quelmar
