// Puts the results flag where a finished run leaves it (or where an edit leaves it), for fixtures
// that need results without computing them: the program says it only through the run's verdict.
#pragma once

#include <cstdint>

#include "layout/state.h"

namespace quelmar {

struct TRunVerdictForTests {
  static void SetResultsValid(bool valid) { TRunVerdict::SetResultsValid(valid); }
  // As a run does: valid for the inputs its input was taken with.
  static void SetResultsComputedFrom(std::uint64_t inputs) { TRunVerdict::SetResultsComputedFrom(inputs); }
};

} // namespace quelmar
