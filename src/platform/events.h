// Message pumping for long loops on the one user-interface thread. The core calls
// ProcessMessages() where the desktop program must stay responsive; headless there is no
// loop to pump and the call only runs the installed hook (tests count pumps with it).
#pragma once

#include <functional>

namespace quelmar {

// Lets pending window events run. Only the abort flag may change during the call.
void ProcessMessages();

// The Qt program installs a hook that runs QCoreApplication::processEvents; tests install
// counters. An empty hook restores the headless no-op.
void SetProcessMessagesHook(std::function<void()> hook);

// While one lives on a thread, ProcessMessages does nothing there: a worker thread computing for
// the user-interface thread must not run window events (nor the hook, which belongs to that
// thread); the user-interface thread pumps while it waits for the worker.
class TNoMessagePumping {
public:
  TNoMessagePumping();
  ~TNoMessagePumping();
  TNoMessagePumping(const TNoMessagePumping&) = delete;
  TNoMessagePumping& operator=(const TNoMessagePumping&) = delete;

private:
  bool saved_;
};

} // namespace quelmar
