// The results a project file on disk names: the stamp of its results file ("//RESULTSSTAMP=") and
// its Touchstone outputs with their sums ("//RESULTSFILE="), read from the file alone, so that a
// save over another project's file knows which files beside it were that project's without
// opening it. A file names nothing when it is no project (an unknown tag, a geometry that does not
// read) or names no results (never computed, or saved before the sums were kept).
#pragma once

#include <cstdint>
#include <string>

#include "project/result_file_stamps.h"

namespace quelmar {

struct TNamedResults {
  std::uint64_t ResultsStamp = 0; // 0: no results file named
  TResultFileStamps Files;        // file name (no folder), sum
};

TNamedResults NamedResultsOfProjectFile(const std::string& path);

} // namespace quelmar
