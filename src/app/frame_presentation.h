// What a simulation run changes in the frame's windows, for the solver's run reports and matrix
// fill: the progress window's bars and texts, the tray item and hint, the automation host's
// status dialog, the editor's status text and result commands, the first x-y chart and the
// feeding-line window. Works on the models only, so runs behave the same with and without Qt.
#pragma once

#include "app/program_presentation.h"
#include "solver/run_observer.h"

namespace quelmar {

class TFramePresentation : public TProgramPresentation, public RunObserver {
public:
  // Set by the automation server while a host with a status dialog drives the run.
  IMWOStatusDlg* HostStatus = nullptr;

  bool ShowsMainForm() const override;
  bool EmbeddedMode() const override;
  IMWOStatusDlg* HostStatusDialog() override { return HostStatus; }

  void SetProgressCaption(const std::string& text) override;
  void SetProgressVisible(bool visible) override;
  void SetStopMenuVisible(bool visible) override;
  void SetCurrentBar(const TProgressBarState& bar) override;
  void SetOverallBar(const TProgressBarState& bar) override;
  void StepOverallBar() override;
  void SetProgressStatus(const std::string& text) override;
  void SetTimeToTerminate(const std::string& text) override;
  void SetTimeTerminate(const std::string& text) override;
  void SetEditorStatus(const std::string& text) override;
  void SetApplicationTitle(const std::string& text) override;
  void SetGraphEnabled(bool enabled) override;
  void ShowSParameterChart() override;
  void Set3DGraphEnabled(bool enabled) override;
  void PlotData(bool anyway) override;
  void Make3DPlot() override;
  void SetLineParameterPorts(const std::vector<std::string>& items) override;

  // RunObserver: the current-frequency bar during the matrix fill.
  void SetCurrentProgressMax(int max) override;
  void StepCurrentProgress() override;
};

extern TFramePresentation FramePresentation;

} // namespace quelmar
