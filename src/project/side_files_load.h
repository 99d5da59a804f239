// The files saved beside a project, loaded after the project is read: the stored results (rebuilt
// from the currents of its ".dat" when the file belongs to the project), the asymptotic matrices
// (".~mp"), the description (".des") and the charts' settings (".gos"). The desktop's Open and the
// command line's tail load them through the one LoadSideFiles; what differs between them is the
// policy (whether the user is asked before the rebuild) and the host that carries the work out.
#pragma once

#include <string>
#include <vector>

namespace quelmar {

class TComputationHost;

// What loading the side files asks of its caller.
class TSideFilesHost {
public:
  virtual ~TSideFilesHost() = default;
  virtual bool FileExists(const std::string& file) const = 0;
  // The result commands go off until a run or a rebuild gives them something to show.
  virtual void DisableResultCommands() = 0;
  virtual void SetOutFileName(const std::string& name) = 0; // DataForm.EOutFileName
  // Mesh, build the standards and rebuild the results from the stored currents; false when no
  // results came of it (the reason is logged).
  virtual bool RebuildStoredResults() = 0;
  // The main window's title names the project again (a rebuild titles it as a run does).
  virtual void ShowProjectTitle(const std::string& file) = 0;
  // Whether this program keeps the asymptotic information with a project at all.
  virtual bool KeepsAsymptoticInfo() = 0;
  virtual void LoadAsymptoticInfo(const std::string& file) = 0; // sets FileErrorText on failure
  virtual void LoadDescription(const std::string& file) = 0;
  virtual void LoadGraphicSettings(const std::string& file) = 0;
};

struct TSideFilesPolicy {
  // Asked (OK/Cancel) before the stored results are rebuilt; empty: rebuilt without asking.
  std::string resultsQuestion;
};

// Loads the side files of the project `file`; false when stored results that belong to the
// project could not be rebuilt.
bool LoadSideFiles(const std::string& file, const TSideFilesPolicy& policy, TSideFilesHost& host);

// The rebuild of the stored results through the computation command's host: mesh, standards,
// then the run in its results-from-file mode. A failure is logged and gives false.
bool RebuildStoredResults(TComputationHost& host);

// The frequencies of the project's sweep (its own list while "Define a Frequency List" is ticked),
// and those of them the store holds no result for (none while it holds no result at all). [GHz]
std::vector<double> SweepFrequencies();
std::vector<double> SweepFrequenciesNotStored();

} // namespace quelmar
