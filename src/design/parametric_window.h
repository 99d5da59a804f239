// parametric analysis (FmParametric): runs the project once per parameter set. A set line is
//   SetName:name1=value1;name2=value2;
// and each run assigns the set's variables through the variable sheet, computes, exports the
// results as SetName.{y,z,s}<ports>p beside the project, loads that file back as a data source,
// shows it as a trace of the first x-y chart and, when asked, saves the whole project under a
// name derived from the set. Set names are one plain file-name component (no separators, no
// ".."), checked when a set is added and when a set file is read. A set whose computation was
// refused, stopped or left no current results of the set's structure gets no file, no data source,
// no trace and no save, and the memo says why; one whose run ended with errors is exported with
// what it computed, and the memo says what is missing. The work around the core is reached through
// TParametricHost, which tests replace.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netdata/stored_results.h"
#include "project/computation_command.h"

namespace quelmar {

// How a set's computation ended, as the run acts on it.
struct TSetComputation {
  bool HasResults = false; // the store holds current results of the set's structure
  // Without results: why (the memo's words). With results: what the run left undone, "" when
  // nothing.
  std::string Why;
};
// The judgement of a computation command's recorded end and of the store's results after it.
TSetComputation SetComputationOf(std::optional<TComputationOutcome> outcome,
                                 const std::optional<TRunEndReport>& run, TStoredResults stored);

class TParametricHost {
public:
  virtual ~TParametricHost() = default;
  // The computation command on the project as it stands, and how it ended.
  virtual TSetComputation Compute();
  virtual int PortCount() const;
  // Writes the stored results as Touchstone; the kind index follows the window's list (Y, Z, S,
  // then kinds exported as Y). False when no file was written (the log says why).
  virtual bool ExportTouchstone(const std::string& path, bool deEmb, bool toPort, bool te10, int kind);
  // Loads the file as a data source; the reader's error text, empty on success.
  virtual std::string LoadDataSource(const std::string& path);
  virtual void AddTrace(const std::string& setName, int kind);
  virtual bool SaveProjectAs(const std::string& path);
  virtual bool FileExists(const std::string& path) const;
};

// The first x-y chart's trace for a loaded set (the desktop installs it; headless there is no chart).
struct TParametricServices {
  std::function<void(const std::string& setName, int kind)> AddTraceOnFirstChart;
};
extern TParametricServices ParametricServices;

class TFmParametric {
public:
  std::vector<std::string> SetList;
  std::vector<int> SelectedSets;
  std::vector<std::string> Memoparams;
  std::string ESet = "Set ";
  bool BDeleteEnabled = false;
  std::string SetListHint;
  int ComboTypeMatrix = 2; // "Y ", "Z", "S", "Q (Quality Factor)", ... (0..8)
  bool CkDeEmb = true, CkDeembedToPort = false, CbTE10 = false;
  bool cbAutoSave = false;
  int ProgressBar1Max = 0, ProgressBar1Position = 0;
  std::vector<std::string> Memo1{"Summary of events during parametric simulation"};
  std::string BRunCaption = "Run Parametric Simulation";
  bool quit = false;
  std::function<void()> Changed;

  // Assigns the set's variables; the error text, empty on success.
  std::string ExtractSetInfo(const std::string& parametricString);
  void BAddClick();
  void BDeleteClick();
  void SetListClick(std::vector<int> selected);
  void ESetExit();
  // The set file: its lines replace the list (refused whole when a set name is unsafe).
  void Openparametricset1Click(const std::string& fileName);
  void Saveparametricset1Click(const std::string& fileName) const;
  void BRunParametricSClick(TParametricHost& host);
  void BRunParametricSClick();

  void NotifyChanged() {
    if (Changed) Changed();
  }

private:
  // One set with its variables assigned: computed, then exported, loaded, charted and saved as
  // its computation allows.
  void ComputeSet(TParametricHost& host, const std::string& setName);
};

extern TFmParametric FmParametric;

// The set name of a line (text before its first ":").
std::string SetNameOf(const std::string& line);
// A set name that can name files beside the project: not empty, no ":" "=" "/" "\" or control
// characters, not "." or "..", no leading or trailing blank.
bool SafeSetName(const std::string& name);
// "y", "z" or "s" + port count + "p".
std::string ParametricExtension(int kind, int ports);

inline constexpr const char* EmptySetListText =
    "List of sets empty; please add a set of parameters to be simulated";
// Each set changes the variables, and with them the structure, before it is computed.
inline constexpr const char* ParametricWhileRunningText =
    "The parametric analysis cannot start while a computation runs: stop it or wait for its end";

} // namespace quelmar
