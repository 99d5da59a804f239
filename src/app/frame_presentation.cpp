#include "app/frame_presentation.h"

#include "app/startup.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "platform/message_log.h"

namespace quelmar {

TFramePresentation FramePresentation;

bool TFramePresentation::ShowsMainForm() const {
  return FmMainWindow.ShowMainForm;
}
bool TFramePresentation::EmbeddedMode() const {
  return quelmar::EmbeddedMode;
}

void TFramePresentation::SetProgressCaption(const std::string& text) {
  ProgressForm.Caption = text;
  ProgressForm.NotifyChanged();
}

void TFramePresentation::SetProgressVisible(bool visible) {
  if (visible)
    ProgressForm.Show();
  else
    ProgressForm.Hide();
}

void TFramePresentation::SetStopMenuVisible(bool visible) {
  FmMainWindow.StopPausesimulation1Visible = visible;
  FmMainWindow.NotifyChanged();
}

void TFramePresentation::SetCurrentBar(const TProgressBarState& bar) {
  ProgressForm.CurrentProgressBar = bar;
  ProgressForm.NotifyChanged();
}

void TFramePresentation::SetOverallBar(const TProgressBarState& bar) {
  ProgressForm.OverallProgressBar = bar;
  ProgressForm.NotifyChanged();
}

void TFramePresentation::StepOverallBar() {
  StepIt(ProgressForm.OverallProgressBar);
  ProgressForm.NotifyChanged();
}

void TFramePresentation::SetProgressStatus(const std::string& text) {
  ProgressForm.StatusBar1Panel0 = text;
  ProgressForm.NotifyChanged();
}

void TFramePresentation::SetTimeToTerminate(const std::string& text) {
  ProgressForm.LbTimeToTerminate = text;
  ProgressForm.NotifyChanged();
}

void TFramePresentation::SetTimeTerminate(const std::string& text) {
  ProgressForm.LbTimeTerminate = text;
  ProgressForm.NotifyChanged();
}

void TFramePresentation::PlotData(bool anyway) {
  FmDataBrowser.PlotData(anyway);
}

// Called only when the run produced results.
void TFramePresentation::Make3DPlot() {
  FmDataBrowser.Make3DPLot(static_cast<int>(ListaPorte.size()), true);
}

void TFramePresentation::SetApplicationTitle(const std::string& text) {
  FmMainWindow.TrayHint = text;
  FmMainWindow.NotifyChanged();
}

void TFramePresentation::SetCurrentProgressMax(int max) {
  ProgressForm.CurrentProgressBar.Max = max;
  ProgressForm.NotifyChanged();
}

void TFramePresentation::StepCurrentProgress() {
  StepIt(ProgressForm.CurrentProgressBar);
  ProgressForm.NotifyChanged();
}

} // namespace quelmar
