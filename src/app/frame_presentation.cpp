#include "app/frame_presentation.h"

#include "app/startup.h"
#include "charts/graphic_settings.h"
#include "charts/trace_settings.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/line_param_window.h"
#include "platform/message_log.h"

namespace quelmar {

TFramePresentation FramePresentation;

namespace {
// The editor's commands changed state: its window and the frame's menu entries follow.
void EditorCommandsChanged() {
  FmEditShape.NotifyChanged();
  FmMainWindow.NotifyChanged();
}
} // namespace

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

// A run sets it at every frequency; the percentage changes about a hundred times a sweep.
void TFramePresentation::SetApplicationTitle(const std::string& text) {
  if (FmMainWindow.TrayHint == text) return;
  FmMainWindow.TrayHint = text;
  FmMainWindow.NotifyChanged();
}

void TFramePresentation::SetEditorStatus(const std::string& text) {
  FmEditShape.StatusPanel1 = text;
  FmEditShape.NotifyChanged();
}

// Off: "&Graph" alone; on: the entry and the tool button that shares its command.
void TFramePresentation::SetGraphEnabled(bool enabled) {
  FmEditShape.Control("Graph1").Enabled = enabled;
  if (enabled) FmEditShape.Control("ToolBPlot2D").Enabled = true;
  EditorCommandsChanged();
}

// The first x-y chart turns to the S parameters of the run and comes into view.
void TFramePresentation::ShowSParameterChart() {
  auto* chart = dynamic_cast<TPlotFormDocument*>(FmDataBrowser.First(TDocumentKind::RectPlot));
  if (chart == nullptr) return;
  TPlotForm1& form = chart->Form();
  form.ComboTypeMatrix = MeasS;
  form.ComboTypeMatrixChange();
  chart->Refresh();
  chart->ShowDocument();
}

void TFramePresentation::Set3DGraphEnabled(bool enabled) {
  FmEditShape.Control("N3DGraph1").Enabled = enabled;
  FmEditShape.Control("ToolBCurrents").Enabled = enabled;
  EditorCommandsChanged();
}

// The feeding-line window offers the sides the run stored a standard for; with none, its
// commands go off and the window goes away.
void TFramePresentation::SetLineParameterPorts(const std::vector<std::string>& items) {
  TFmPlotLineParam& lines = FmPlotLineParam;
  lines.ComboPortItems.clear();
  lines.ComboPortSides.clear();
  lines.ComboModeItems.clear();
  static const char* const sides[4] = {"Left Port", "Right Port", "Top Port", "Bottom Port"};
  for (const std::string& item : items)
    for (int s = 0; s < 4; ++s)
      if (item == sides[s]) {
        lines.ComboPortItems.push_back(item);
        lines.ComboPortSides.push_back(s);
      }
  const bool any = !lines.ComboPortItems.empty();
  FmEditShape.Control("DeembeddingLineparameters1").Enabled = any;
  FmEditShape.Control("ToolBDeEmb").Enabled = any;
  if (any) {
    lines.ComboPort = 0;
    lines.ComboTypeParam = 0;
    lines.ComboPortChange(0);
  } else {
    lines.ComboPort = -1;
    lines.Hide();
  }
  EditorCommandsChanged();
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
