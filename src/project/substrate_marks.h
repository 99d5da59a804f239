// What an edit of the substrate window or of the stack marks: the project changed, the stored
// results no longer valid, the file format the current one, no stored frequencies, and the
// asymptotic information dropped. Each handler marks only what its change makes stale.
#pragma once

namespace quelmar {

enum TChangeEffect : unsigned {
  kModified = 1,            // ProjectModified
  kResultsInvalid = 2,      // ResultsValid false
  kVersion = 4,             // FileVersion 15
  kNoResultFrequencies = 8, // ResultFrequencyCount 0
  kClearAsymptotic = 16,    // ClearAsymptoticInfo
  kAllEffects = 31,
};

void MarkProjectChanged(unsigned effects);

} // namespace quelmar
