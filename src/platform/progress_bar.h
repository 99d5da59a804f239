// What a progress bar shows: its range, the step StepIt advances by and the position. Held by
// the progress window's model and handed by a run to its presentation; no drawing here.
#pragma once

namespace quelmar {

struct TProgressBarState {
  int Min = 0;
  int Max = 100;
  int Step = 1;
  int Position = 0;
};

} // namespace quelmar
