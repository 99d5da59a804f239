/*
 * Passes a message to the installed hook or, without one, to the message log; errors and warnings
 * have separate hooks.
 */
#include "netdata/net_reports.h"

#include <utility>

#include "platform/message_log.h"

namespace quelmar {

namespace {
// A static inside a function is built on first use, so a hook can be set even during program
// start-up.
std::function<void(const std::string&)>& ErrorBoxHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}
std::function<void(const std::string&)>& WarningBoxHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}
} // namespace

void ShowNetErrorBox(const std::string& text) {
  if (auto& hook = ErrorBoxHook())
    hook(text);
  else
    LogAdd(text);
}

std::function<void(const std::string&)> SetNetErrorBoxHook(std::function<void(const std::string&)> hook) {
  // Passing an empty function brings back logging.
  return std::exchange(ErrorBoxHook(), std::move(hook));
}

void ShowNetWarningBox(const std::string& text) {
  if (auto& hook = WarningBoxHook())
    hook(text);
  else
    LogAdd(text);
}

std::function<void(const std::string&)> SetNetWarningBoxHook(std::function<void(const std::string&)> hook) {
  return std::exchange(WarningBoxHook(), std::move(hook));
}

} // namespace quelmar
