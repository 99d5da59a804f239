// What a long computation reports while it runs: the progress window implements it. The driver
// shows it at the start, steps the two bars (current frequency, whole sweep), writes the time
// estimates and the status text, pumps window messages itself and polls AbortRequested, and
// hides it at the end.
#pragma once

#include <string>

namespace quelmar {

class RunProgress {
 public:
  virtual ~RunProgress() = default;
  virtual void ShowProgress() = 0;
  virtual void SetCurrentProgress(int position, int maximum) = 0;  // box modes of the matrix fill
  virtual void SetOverallProgress(int position, int maximum) = 0;  // frequencies of the sweep
  virtual void SetTimeTexts(const std::string& timeToTerminate, const std::string& timeTerminate) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void HideProgress() = 0;
};

}  // namespace quelmar
