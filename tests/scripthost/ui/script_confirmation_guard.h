// The wiring installed by a test asks the user before a script runs by hand; it must not outlive
// the test, or a later test's script window in the same process stops at that question.
#pragma once

#include <functional>
#include <string>

#include "netdata/script_run_confirmation.h"

namespace quelmar {

class ScopedScriptConfirmation {
public:
  ScopedScriptConfirmation() : saved_(ConfirmScriptRun) {}
  ~ScopedScriptConfirmation() { ConfirmScriptRun = saved_; }
  ScopedScriptConfirmation(const ScopedScriptConfirmation&) = delete;
  ScopedScriptConfirmation& operator=(const ScopedScriptConfirmation&) = delete;

private:
  std::function<bool(const std::string&)> saved_;
};

} // namespace quelmar
