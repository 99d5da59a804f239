// The one guard every Qt handler runs through: an exception that escapes a handler is shown in
// an error box with its message (through the dialog service, so unattended runs log it instead)
// and the program stays usable. Nothing escapes into Qt's event loop.
#pragma once

#include <functional>
#include <utility>

namespace quelmar {

void RunGuarded(const std::function<void()>& handler) noexcept;

// Runs after each outermost guarded handler, whatever it did: a look at what any handler may have
// changed (the program installs the results' out-of-date marks here, since whether results are
// current follows from the project's inputs, not from which handler ran). An exception from it
// is shown as a handler's is.
void SetAfterGuardedHandler(std::function<void()> after);

// Wraps a handler for QObject::connect: Guarded([this] { model.Click(); }).
template <class Handler> auto Guarded(Handler handler) {
  return [handler = std::move(handler)](auto&&... args) {
    RunGuarded([&] { handler(std::forward<decltype(args)>(args)...); });
  };
}

} // namespace quelmar
