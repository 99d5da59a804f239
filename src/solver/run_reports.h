// What a simulation run shows while it works and when it ends: the progress window (caption, two
// bars, status line, time labels), the editor's status line and menus, the application title and
// tray hint, the message log, the asymptotic-information indicator and, while the program serves
// an automation host, the host's status dialog. The run calls one TRunReports method per report,
// in the order of its steps; the texts and figures are made here, the windows are reached through
// TRunPresentation, which the desktop program implements and tests record (the log's lines are
// written with LogAdd, the program's one message log).
// Times are in milliseconds; frequencies in GHz. A failed call of the host's status dialog throws
// EHostStatusError, which leaves the run.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/progress_bar.h"
#include "solver/current_file.h" // TwoDigits

namespace quelmar {

// The hosting application's status dialog. Each call returns a COM-style result: 0 or positive
// for success, negative for failure. The run reports through the first four; the automation
// server starts the dialog and asks it whether the user terminated. A transport answers every
// call within a time-out; a host that does not answer reports a failure, and UserHasTerminated
// then answers "terminated" so that a running simulation stops.
class IMWOStatusDlg {
public:
  virtual ~IMWOStatusDlg() = default;
  virtual std::int32_t AddLogText(const std::string& text) = 0;
  virtual std::int32_t SetCompositeGaugeText(const std::string& text) = 0;
  virtual std::int32_t IncrementCurrentTask() = 0;
  virtual std::int32_t EndCurrentTask() = 0;
  virtual std::int32_t IsStatusDlgInUse() { return 0; }
  virtual std::int32_t Start(const std::string& /*title*/, std::int32_t /*sumChildLengths*/,
                             std::int32_t /*numGauges*/) {
    return 0;
  }
  virtual std::int32_t SetSimTimeFileName(const std::string& /*fileName*/) { return 0; }
  virtual std::int32_t SetCurrentTask(const std::string& /*description*/, std::int32_t /*length*/) {
    return 0;
  }
  virtual std::int32_t SetCurrentTaskProgress(std::int32_t /*complete*/) { return 0; }
  virtual std::int32_t Stop() { return 0; }
  virtual std::int32_t TerminateCurrentClient() { return 0; }
  virtual std::int32_t UserHasTerminated(bool& terminated) {
    terminated = false;
    return 0;
  }
  virtual std::int32_t ClearLogWindow() { return 0; }
};

class EHostStatusError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// State of the substrate window's asymptotic-information indicator, and the hints it shows.
enum class AsymIndicatorState { NotAvailable, Loading, Available };
inline constexpr const char* AsymptoticInfoAvailableHint = "Asymptotic information available";
inline constexpr const char* AsymptoticInfoNotAvailableHint = "Asymptotic information NOT available";

// The windows and controls a run changes. Defaults do nothing, as for a program without windows.
class TRunPresentation {
public:
  virtual ~TRunPresentation() = default;
  virtual bool ShowsMainForm() const { return false; } // the application shows its main window
  virtual bool EmbeddedMode() const { return false; }  // serving an automation host
  virtual IMWOStatusDlg* HostStatusDialog() { return nullptr; }
  // The message log's lines as they stand: a run serving a hidden host sends them at its start.
  virtual std::vector<std::string> MessageLogLines() const { return {}; }

  // Progress window (ProgressForm) and the tray entry "Stop/Pause simulation".
  virtual void SetProgressCaption(const std::string& /*text*/) {}
  virtual void SetProgressVisible(bool /*visible*/) {} // shown parented to the main window
  virtual void SetStopMenuVisible(bool /*visible*/) {}
  virtual void SetCurrentBar(const TProgressBarState& /*bar*/) {}
  virtual void SetOverallBar(const TProgressBarState& /*bar*/) {}
  virtual void StepOverallBar() {}
  virtual void SetProgressStatus(const std::string& /*text*/) {}
  virtual void SetTimeToTerminate(const std::string& /*text*/) {} // LbTimeToTerminate
  virtual void SetTimeTerminate(const std::string& /*text*/) {}   // LbTimeTerminate

  // Editor window, application title and tray icon.
  virtual void SetEditorStatus(const std::string& /*text*/) {}
  virtual void SetApplicationTitle(const std::string& /*text*/) {} // the tray hint follows it
  virtual void SetGraphEnabled(bool /*enabled*/) {}                // Graph1 (and ToolBPlot2D when on)
  virtual void ShowSParameterChart() {}                            // first x-y chart: measurement "S", shown
  virtual void Set3DGraphEnabled(bool /*enabled*/) {}              // N3DGraph1 and ToolBCurrents

  // Data browser.
  virtual void PlotData(bool /*anyway*/) {}
  virtual void Make3DPlot() {} // may throw; the run ignores its errors

  // Line-parameter window: its port combo gets the items; with none the window is hidden and its
  // menu entry and tool button are disabled, else they are enabled, item 0 of the port and
  // parameter combos is selected and the port-change handler runs.
  virtual void SetLineParameterPorts(const std::vector<std::string>& /*items*/) {}

  // The substrate window's asymptotic-information indicator: its colour, the discard button
  // (enabled for Available) and the hint.
  virtual void ShowAsymptoticState(AsymIndicatorState /*state*/, const std::string& /*hint*/) {}
};

enum class TDeembedSide { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// How a run ended, as every road tells it (RunCompletionOf, simulation_driver.h).
enum class TRunCompletion {
  Complete,        // every frequency asked for was computed and written, a de-embedding asked for exported
  Aborted,         // stopped by the user or the host
  EndedWithErrors, // anything else: RunShortfalls says what
};

// A log line saying a Touchstone output was exported, and that output's name as the line gives it.
struct TExportReport {
  std::string Line;
  std::string File;
};

class TRunReports {
public:
  explicit TRunReports(TRunPresentation& view) : view_(view) {}

  // From here on the lines saying an output was exported go to `held` instead of the log, for a
  // caller that places the outputs later to log once they are in place.
  void HoldExportReports(std::vector<TExportReport>& held) { heldExports_ = &held; }
  // From here on those lines say instead that the outputs wait for the project's save: a stopped
  // run's, written under hidden names that only the save places (unless they are held).
  void ExportsWaitForSave() { waitForSave_ = true; }
  // From here on the run lacks frequencies it was asked for: the export lines say that the files
  // hold the frequencies computed only.
  void Incomplete() { incomplete_ = true; }

  // Hosted: serving an automation host without showing the main window.
  bool Hosted() const { return view_.EmbeddedMode() && !view_.ShowsMainForm(); }

  void RunStarted();
  void ProgressCaption(bool resultsFromFile, const std::string& dataFileName);
  void ProgressShown(int nMax, int nStep, int userFrequencyCount);
  // Hosted only: the mode counts, the unknowns and the lines the presentation's log holds.
  void RunHeader(int nMax, int mMax, std::int64_t numUnknowns);
  void FrequencyStarted();
  void FillStarted(double freqGHz, int nMax);
  void Solving();
  void InvertingDespiteAbort(double freqGHz);
  void SolvingSystem();
  void RunBrokenOff();
  void DeembeddingSide(TDeembedSide side, double freqGHz);
  void StandardFillProgress(int xModes);
  void StandardFileMissing(TDeembedSide side, const std::string& out);
  void StandardFileError(const std::string& fileErrorText);
  // passMs = the mean time of a pass so far (TPassTimes: frequencies computed side by side arrive
  // together, so the time of the last one alone would make the estimate jump), remainingPasses =
  // frequencies still to come, nowMs = clock time of day. The time left is their product.
  void TimeEstimate(std::int64_t passMs, int remainingPasses, std::int64_t nowMs, bool zentrixRunning);
  void AsymptoticInfoAvailable();
  // The run dropped the stored tail of its cache (it did not fit the mesh, or its copies failed).
  void AsymptoticInfoDropped();
  void PassFinished(int advancedCounter, int totalPasses); // counter after advancing
  void SavingFiles();
  // The sweep is over: the progress window and the stop entry go.
  void ProgressDone();
  // The run's verdict, once everything it covers is known: the progress status and the host's log
  // say "Done", "Aborted" or "Ended with errors", the last with each shortfall (RunShortfalls);
  // with logVerdict the message log gets a line saying it too.
  void Done(TRunCompletion completion, const std::vector<std::string>& shortfalls, bool logVerdict);
  void TitleDone(TRunCompletion completion = TRunCompletion::Complete);
  void ComputationTime(std::int64_t elapsedMs);
  // rawFailedFile: the raw results file that could not be written, else empty.
  void RawExport(const std::string& out, int ports, const std::string& rawFailedFile);
  // caution: how far off the exported results may be and why (the standards' loss), said with them.
  void DeembeddedExport(const std::string& folder, const std::string& out, int ports, bool exported,
                        const std::string& caution = {});
  // A caution on the de-embedded results (how far off they may be, where and why): the message log
  // once (a rebuild of the saved results judges them again) and the host's log.
  void DeembeddingWarning(const std::string& line);
  // The de-embedding failed its checks (the log has said why): nothing was exported in `file`.
  void DeembeddedNotExported(const std::string& file);
  // passCounter is the run's pass counter k; sideUsable tells per side (left, right, top,
  // bottom) that it stored a de-embedding matrix and its wall-port list has more than one entry.
  void ViewsRefreshed(int passCounter, bool resultsAvailable, const std::array<bool, 4>& sideUsable);
  void ProgressClosed();
  void EstimateCleared();
  void RunEnded();
  // A frequency the run does not compute, with the reason: the message log and the host's log.
  void FrequencyNotComputed(const std::string& line);

private:
  void HostLog(const std::string& text);
  void Exported(const std::string& what, const std::string& file);
  static void Check(std::int32_t result, const char* operation);

  TRunPresentation& view_;
  TProgressBarState current_;
  TProgressBarState overall_;
  std::vector<TExportReport>* heldExports_ = nullptr;
  bool waitForSave_ = false;
  bool incomplete_ = false;
};

} // namespace quelmar
