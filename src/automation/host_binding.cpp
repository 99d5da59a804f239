/*
 * Latches two decisions across calls: which caller owns the server, and whether the run must end.
 */
#include "automation/host_binding.h"

#include "solver/run_reports.h"

namespace quelmar {

HRESULT TCallerBinding::Admit(const std::string& caller) {
  // An empty owner_ means unbound, so an empty name must never become the owner.
  if (caller.empty()) return E_ACCESSDENIED;
  if (owner_.empty()) owner_ = caller;
  return caller == owner_ ? S_OK : E_ACCESSDENIED;
}

TTerminationPoll::TTerminationPoll(IMWOStatusDlg& dialog, Clock clock)
    : dialog_(dialog), clock_(std::move(clock)) {}

bool TTerminationPoll::UserHasTerminated() {
  if (terminated_) return true;
  const auto now = clock_();
  // Until asked_ is set, last_ holds no real time; afterwards 249 ms returns false, 250 ms asks
  // again.
  if (asked_ && now - last_ < PollInterval) return false;
  asked_ = true;
  last_ = now;
  bool answer = false;
  const std::int32_t hr = dialog_.UserHasTerminated(answer);
  terminated_ = hr < 0 || answer;
  return terminated_;
}

} // namespace quelmar
