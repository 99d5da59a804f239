// The one door for "the project changed": what each kind of change drops, and that a change of
// no computed quantity keeps every result.
#include <gtest/gtest.h>

#include "layout/layout_services.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "layout_services_scope.h"
#include "run_verdict.h"

namespace quelmar {
namespace {

TEST(ProjectModified, EachChangeDropsOnlyWhatItMakesStale) {
  // Pairs one mask for MarkProjectModified with the state it must leave; a field still at its
  // starting value (true, 4, 9, false) marks something that change must not touch.
  struct Row {
    const char* change;
    unsigned stale;
    bool resultsValid;
    int resultFrequencies;
    int fileVersion;
    bool asymptoticCleared;
  };
  const Row rows[] = {
      {"chart, window or document", StaleNone, true, 4, 9, false},
      {"shown currents only", StaleResults, false, 4, 9, false},
      {"frequencies to compute again", StaleResultFrequencies, true, 0, 9, false},
      {"written anew", StaleFileVersion, true, 4, 15, false},
      {"tail only", StaleAsymptotic, true, 4, 9, true},
      {"computed structure", StaleComputed, false, 0, 9, true},
      {"everything", StaleAll, false, 0, 15, true},
  };
  for (const Row& r : rows) {
    // Set again for each row because the one before may have zeroed the count or moved the version
    // from 9 to 15; leftovers would hide or fake a drop.
    ClearProjectModified();
    TRunVerdictForTests::SetResultsValid(true);
    ResultFrequencyCount = 4;
    FileVersion = 9;
    struct : TLayoutServices {
      void ClearAsymptoticInfo() override { cleared = true; }
      bool cleared = false;
    } services;
    // Has to be in place before the mark, so that the clearing call reaches this local override,
    // which alone sets cleared.
    const LayoutServicesScope scope(services);
    MarkProjectModified(r.stale);
    // Expected for StaleNone too: being modified is separate from having stale results.
    EXPECT_TRUE(ProjectModified()) << r.change;
    EXPECT_EQ(ResultsValid(), r.resultsValid) << r.change;
    EXPECT_EQ(ResultFrequencyCount, r.resultFrequencies) << r.change;
    EXPECT_EQ(FileVersion, r.fileVersion) << r.change;
    EXPECT_EQ(services.cleared, r.asymptoticCleared) << r.change;
  }
  ResetLayoutState();
  EXPECT_FALSE(ProjectModified());
}

} // namespace
} // namespace quelmar
