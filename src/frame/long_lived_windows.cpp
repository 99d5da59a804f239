/*
 * Keeps one optional creation function per window class name, in a vector parallel to the fixed
 * name order, and runs them once in that order. Install has to come before CreateAll: a function
 * installed afterwards is stored and reported by Installed, but no longer run. Created reads the
 * log that CreateAll fills.
 */
#include "frame/long_lived_windows.h"

#include <algorithm>

namespace quelmar {

const std::vector<std::string>& LongLivedWindowOrder() {
  static const std::vector<std::string> order = {
      "TFmMainWindow",    "TFmVariables",       "TFmCalculator",
      "TFmOptimizer",     "TFmInterpolate",     "TFmDifferentialCreator",
      "TDialogDownload",  "TFmTuner",           "TFmMacroModel",
      "TFmParametric",    "TfmPrintPreview",    "TFmSysInfo",
      "TFormDescription", "TFmView3D",          "TGridForm1",
      "TDataForm",        "TFmMeshOption",      "TFmPreferences",
      "TFmDataBrowser",   "TDLGBoxDim",         "TFmEvents",
      "TProgressForm",    "TFmTraceProperties", "TFmWaveguide",
      "TFmPlotLineParam", "TFmImportDLG",       "TOKRightDlg",
      "TResistDlg1",      "TFmMeasEditor",      "TFmEditShape",
      "TFmGIFMake",       "TPortDialog",        "TFAxisLmtsDlg",
      "TFmPlotSetup",     "TDlgPolygon",        "TFmDialogExportDXF",
      "TFmCircleDLG",     "TAboutBox",          "TFmSlantingDialog",
      "TFmDeleteDialog",  "TAnimForm",          "TFmDialogTransl"};
  return order;
}

LongLivedWindows::LongLivedWindows() : create_(LongLivedWindowOrder().size()) {}

int LongLivedWindows::IndexOf(const std::string& className) const {
  const auto& order = LongLivedWindowOrder();
  auto it = std::find(order.begin(), order.end(), className);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

bool LongLivedWindows::Install(const std::string& className, std::function<void()> create) {
  const int i = IndexOf(className);
  if (i < 0) return false;
  // A second installation for the same class replaces the first.
  create_[static_cast<std::size_t>(i)] = std::move(create);
  return true;
}

bool LongLivedWindows::Installed(const std::string& className) const {
  const int i = IndexOf(className);
  return i >= 0 && static_cast<bool>(create_[static_cast<std::size_t>(i)]);
}

void LongLivedWindows::CreateAll(const std::function<void()>& afterMainGroup) {
  if (done_) return;
  // Set before the loop, so a creation that calls CreateAll itself returns at once.
  done_ = true;
  const auto& order = LongLivedWindowOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (create_[i]) {
      create_[i]();
      // Logged once the function has returned, so a window does not count as created during its
      // own creation.
      log_.push_back(order[i]);
    }
    // The index starts at 0: for position 12 this runs after i = 11, "TFmSysInfo", even when that
    // slot is empty.
    if (i + 1 == static_cast<std::size_t>(MainWindowVisibilityAfter) && afterMainGroup) afterMainGroup();
  }
}

bool LongLivedWindows::Created(const std::string& className) const {
  return std::find(log_.begin(), log_.end(), className) != log_.end();
}

} // namespace quelmar
