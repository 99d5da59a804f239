// Who may drive the server and how often the host is asked about termination. The server serves
// the connection of its first caller only; later callers are refused. The host's "user has
// terminated" answer is asked at most every PollInterval: a solver calls between box modes, far
// more often than a host can answer. A failed or timed-out answer counts as "terminated", so a
// host that vanished stops the run at its next check.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "automation/automation_types.h"

namespace quelmar {

class IMWOStatusDlg;

class TCallerBinding {
public:
  // S_OK for the first caller and every later call of the same one, E_ACCESSDENIED otherwise.
  HRESULT Admit(const std::string& caller);
  const std::string& Owner() const { return owner_; }
  bool Bound() const { return !owner_.empty(); }

private:
  std::string owner_;
};

class TTerminationPoll {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds PollInterval{250};

  explicit TTerminationPoll(
      IMWOStatusDlg& dialog, Clock clock = [] { return std::chrono::steady_clock::now(); });
  bool UserHasTerminated();
  // The host is gone: every later question answers "terminated" without asking it.
  void HostGone() { terminated_ = true; }

private:
  IMWOStatusDlg& dialog_;
  Clock clock_;
  bool asked_ = false;
  bool terminated_ = false;
  std::chrono::steady_clock::time_point last_{};
};

} // namespace quelmar
