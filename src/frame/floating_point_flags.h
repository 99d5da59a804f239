// Keeps the floating-point exception flags across a stretch of window work. A run tests the
// flags after each frequency to find invalid, divide-by-zero and overflow results; arithmetic
// done by the windows while the run pumps messages or redraws (layout, painting, progress
// percentages) must not raise them on the run's behalf, nor clear flags the run has raised.
#pragma once

#include <cfenv>

namespace quelmar {

class KeepFloatingPointFlags {
public:
  KeepFloatingPointFlags() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~KeepFloatingPointFlags() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
  KeepFloatingPointFlags(const KeepFloatingPointFlags&) = delete;
  KeepFloatingPointFlags& operator=(const KeepFloatingPointFlags&) = delete;

private:
  std::fexcept_t saved_{};
};

} // namespace quelmar
