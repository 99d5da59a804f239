#include "platform/events.h"

#include <utility>

namespace quelmar {

namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
} // namespace

void ProcessMessages() {
  if (auto& hook = Hook()) hook();
}

void SetProcessMessagesHook(std::function<void()> hook) {
  Hook() = std::move(hook);
}

} // namespace quelmar
