#include "frame/ui/slot_guard.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "platform/dialogs.h"

namespace quelmar {

namespace {
void ReportError(const std::string& text) noexcept {
  try {
    MessageDlg(text, mtError, {mbOK}, 0);
  } catch (...) {
    // The box itself failed: stderr is the last place left to say it.
    std::fprintf(stderr, "quelmar: %s\n", text.c_str());
  }
}
} // namespace

namespace {
std::function<void()>& AfterHandler() {
  static std::function<void()> after;
  return after;
}
int depth = 0; // guarded handlers running, one inside another

void RunReporting(const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& e) {
    ReportError(e.what());
  } catch (...) {
    ReportError("Unknown error");
  }
}
} // namespace

void RunGuarded(const std::function<void()>& handler) noexcept {
  ++depth;
  RunReporting(handler);
  --depth;
  if (depth == 0 && AfterHandler()) RunReporting(AfterHandler());
}

void SetAfterGuardedHandler(std::function<void()> after) {
  AfterHandler() = std::move(after);
}

} // namespace quelmar
