// Puts the results flag where a finished run leaves it (or where an edit leaves it), for fixtures
// that need results without computing them: the program says it only through the run's verdict.
#pragma once

#include "layout/state.h"

namespace quelmar {

struct TRunVerdictForTests {
  static void SetResultsValid(bool valid) { TRunVerdict::SetResultsValid(valid); }
};

} // namespace quelmar
