// Whose results the network-data store holds: emptied as at start-up by every road that loads a
// project or makes a new one, and asked by every reader that exports, fits or hands the current
// simulation's results to a caller, so that none takes another project's, another band's or an
// edited structure's results for the open structure's. The charts and field views may keep
// drawing out-of-date results, marked as such (ResultsOutOfDate, layout/state.h).
#pragma once

namespace quelmar {

// Empties the current simulation's part of the store as at start-up (frequencies, raw, standards'
// and de-embedded matrices, current vectors, the solved run, the withheld de-embedding, the
// caution and the frequencies asked and not computed) and marks it as holding no results. A
// project loaded afterwards holds no results but those it rebuilds from its own files. The
// external data sources go with their windows.
void EmptySimulationStore();

// The store's answer to "are these results the open project's, for what a run of it reads as it
// stands?": none held; held but computed from other inputs (ResultsValid, layout/state.h: the
// structure, the stack, a linked material, a variable read, the band or a setting of the run
// changed since, or the project changed under its run); or current.
enum class TStoredResults { None, OutOfDate, Current };
TStoredResults StoredSimulationResults();
bool SimulationResultsCurrent();

// What a reader that refuses out-of-date results says.
inline constexpr const char* ResultsOutOfDateText =
    "The results held were computed before the structure, its stack, its materials, its band or the "
    "analysis settings changed: compute the project again to use them";

// Throws ResultsOutOfDateText while the results held are out of date (ResultsOutOfDate). The field
// views keep drawing such currents, marked; what they export to a file is refused, before a file
// is asked for.
void RefuseOutOfDateResults();

} // namespace quelmar
