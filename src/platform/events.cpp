/*
 * Keeps two process-wide hooks, one for pumping events and one for settling the display, and a
 * per-thread flag; while a scoped guard has the flag up, both calls return on that thread without
 * running their hook.
 */
#include "platform/events.h"

#include <utility>

namespace quelmar {

namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
std::function<void()>& SettleHook() {
  static std::function<void()> hook;
  return hook;
}
thread_local bool pumpingOff = false;
} // namespace

void ProcessMessages() {
  if (pumpingOff) return;
  if (auto& hook = Hook()) hook();
}

TNoMessagePumping::TNoMessagePumping() : saved_(pumpingOff) {
  pumpingOff = true;
}

// Puts back the saved value, not false, so the end of an inner guard leaves an outer one in force.
TNoMessagePumping::~TNoMessagePumping() {
  pumpingOff = saved_;
}

void SetProcessMessagesHook(std::function<void()> hook) {
  Hook() = std::move(hook);
}

void SettleDisplay() {
  if (pumpingOff) return;
  if (auto& hook = SettleHook()) hook();
}

void SetSettleDisplayHook(std::function<void()> hook) {
  SettleHook() = std::move(hook);
}

} // namespace quelmar
