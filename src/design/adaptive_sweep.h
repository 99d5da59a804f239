// Adaptive frequency sweep (Zentrix) and the interpolation options window FmInterpolate. The
// sweep computes the structure at a few frequencies, fits every Y element with the rational fit
// on a dense grid of the project's band, adds the grid frequencies where a fitted magnitude has
// an extremum (and, once those are all computed, where element [0][0] changed most since the
// previous fit) and repeats until no frequency is added, the iteration limit is reached or the
// user aborts. The fitted Y matrices on the grid become a new external data set, written as a
// Touchstone Y file beside the project and shown on the first x-y chart. Frequencies in GHz.
//
// Each computation is the program's computation command with ZentrixRunning set: it computes
// the frequencies of UserFrequencyList that the store does not hold yet and keeps the others.
// The sweep stops at the first computation that is refused, with that refusal's box alone, and
// fits only the results of the frequencies it asked for and its computations left valid: results
// of another band or of the structure before an edit, which the store may still hold, never
// enter a fit, a data set or its file.
// The sweep's computations share one mesh and one set of de-embedding standards (and so the
// asymptotic tail that fits them) while nothing changes the project between them.
// What lies around the core (the computation, the first chart) is reached through
// TAdaptiveSweepHost, which tests replace.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "design/rational_fit.h"

namespace quelmar {

struct SolverSectionData;

class TAdaptiveSweepHost {
public:
  virtual ~TAdaptiveSweepHost() = default;
  // The computation command on the project as it stands (the desktop program's, with its windows).
  // True when its run went; false when it was refused before computing anything (its own box
  // said why), or when nothing ran at all.
  virtual bool Compute();
  virtual int PortCount() const; // the editor's port list
  // The new data set (the store's last source, named setName without folder) as a trace of the
  // first x-y chart; nothing when no x-y chart is open.
  virtual void AddTraceOnFirstChart(const std::string& setName);
  // The tray's icon set of a running sweep, on at the start and off at the end.
  virtual void SetTraySweepIcons(bool on);
};

// How the desktop program shows a new data set on its first x-y chart; unset headless.
struct TInterpolateServices {
  std::function<void(const std::string& setName)> AddTraceOnFirstChart;
  std::function<void(bool on)> SetTraySweepIcons;
  std::function<void()> Changed; // the window's controls changed under it (a run started or ended)
};
extern TInterpolateServices InterpolateServices;

inline constexpr const char* NotEnoughDataText = "Not enough data to interpolate (min 2 freq points)";
inline constexpr const char* InterpolationFailedText =
    "Unable to evaluate interpolation for some elements of the Y matrix";
inline constexpr const char* IterationsExceededText =
    "Caution: max number of iterations exceeded; intepolation could not be reliable";
// Starting points a and b [GHz] of the band fmin to fmax that the store could not tell apart:
// nothing is computed.
std::string StartPointsTooCloseText(double a, double b, double fmin, double fmax);
// A computation that ran but left results not valid for the structure (changed while computed).
inline constexpr const char* SweepResultsNotValidText =
    "The Zentrix simulation stopped: the results of its last computation are not valid for the "
    "structure; no data set is written";
inline constexpr const char* LargeInputQuestion =
    "Caution: your input data set seems too large;  just as general suggestion, the number of input points "
    "should be less than 50. Do you want to proceed anyway?";

class TFmInterpolate : public TRationalFit {
public:
  static constexpr int ClientWidth = 409, ClientHeight = 333, HelpContext = 5000;

  TFmInterpolate();

  // Controls, with their defaults.
  int ENumInterpPoints = 50; // points of the charts' interpolated data sets, 5 to 10000
  int EnumInterpPInSF = 50;  // points of the sweep's fitting grid, 5 to 10000
  int EnumStartP = 3;        // frequencies of the first computation, 2 to 30
  int EMaxIterToFit = 20;    // refinement passes, 1 to 100
  std::string ErelErr = "1e-4";
  bool CbFaster = false; // follow element [0][0] only, without the largest-change test
  bool CbReduce = false; // hidden: prune the computed frequencies after the loop
  bool BRunEnabled = true;

  int iter = 0;             // pass counter of the last sweep
  int LastResult = FitOk;   // fit code that ended the last sweep
  std::string LastDataFile; // Touchstone file of the last sweep's data set, "" when none
  int ComputationsRun = 0;  // computation commands the last sweep issued
  int MeshesKept = 0;       // of those, the ones that kept the mesh of the one before
  int TailPasses = 0;       // frequency passes of those that computed the asymptotic tail
  bool Refused = false;     // the last sweep stopped at a refused computation

  // "Run Zentrix simulation": the button is off while the sweep runs, also when it throws.
  void BRunClick();
  void BRunClick(TAdaptiveSweepHost& host);
  // The sweep. Throws when the tolerance text is not a number (ZentrixRunning is cleared first).
  void ZentrixEMFit2(TAdaptiveSweepHost& host);
  // The tolerance field's exit: a number is written back as max(value, 1e-6), 8 significant
  // digits; other text stays as typed.
  void ErelErrExit();
  // The user's changes of the values the project file keeps: a change marks the project modified
  // and keeps its results (the settings act on the next sweep).
  void SetEnumInterpPInSF(int points);
  void SetEMaxIterToFit(int passes);
  void SetCbFaster(bool checked);
  void ErelErrEdited();
  // "Save Coefficients": the last fit's coefficients appended to a.txt and b.txt in the
  // project's folder; a failure is reported in a message box. A fit whose results are out of
  // date, or no longer held as they were fitted (Origin: computed again, reloaded, emptied or
  // unloaded since), is refused with a box saying so, and nothing is written.
  using TRationalFit::SaveCoeff;
  void SaveCoeff();

  // The values the project file keeps; read values outside a control's range give its default.
  void CollectSolverData(SolverSectionData& data) const;
  void ShowSolverData(const SolverSectionData& data);
  void ResetToDefaults(); // New and Open: the values the project file keeps, and no fit

  // The name of the sweep's data file for a project and port count: the project name without
  // extension + "~.y<ports>p", or with 1, 2, ... after the name while a data set of that name is
  // loaded or a file of that name exists.
  static std::string DataFileName(const std::string& projectFile, int ports);

private:
  // The fit of the results stored at `computed` (the sweep's own frequencies) alone.
  int Fit(int ports, const std::vector<double>& computed, const std::vector<double>& grid,
          const std::vector<PComplexMatrix>& fitted);
};

extern TFmInterpolate FmInterpolate;

} // namespace quelmar
