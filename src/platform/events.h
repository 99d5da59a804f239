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

// Lets pending window events run and waits until the display server has drawn what they sent. A
// run calls it before it looks at how busy the machine is: the server drawing this program's own
// windows (the progress window just shown) is no other work to leave cores to. Headless it only
// runs the installed hook, as ProcessMessages does.
void SettleDisplay();
void SetSettleDisplayHook(std::function<void()> hook);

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
