// What a long solver operation tells the outside while it runs: the progress window's
// current-frequency bar and the automation host's status dialog. The solver calls it on the one
// user-interface thread between box modes; the progress window and the automation server
// implement it, tests record it. The base class does nothing (a run without a window).
#pragma once

#include <optional>

namespace quelmar {

class RunObserver {
public:
  virtual ~RunObserver() = default;

  // Maximum of the current-frequency bar (CurrentProgressBar): the number of x mode indices.
  virtual void SetCurrentProgressMax(int /*max*/) {}
  // Advances the current-frequency bar by one x mode index.
  virtual void StepCurrentProgress() {}
  // While serving an automation client without showing the main window: the host status
  // dialog's answer to UserHasTerminated. Otherwise no answer (the abort flag stays as it is).
  // A failing call to the host propagates its error.
  virtual std::optional<bool> HostUserHasTerminated() { return std::nullopt; }
};

} // namespace quelmar
