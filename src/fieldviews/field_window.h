// The frame every field window shares: the stimulus port, termination, frequency, level, slice,
// component and display selectors, the phase and animation-step fields with their validation,
// and the fixed value range. Selector items are texts as shown; the level selector shows level
// numbers, the frequency selector the frequencies of the window's solved run in GHz, each entry
// with its index in that run. Handlers throw std::runtime_error with the
// user's message when a field is refused (the previous value stays in force).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fieldviews/field_evaluation.h"
#include "netdata/solved_run.h"

namespace quelmar {

enum class TTermination { Short = 0, Loads = 1 };

// The current graphs' start phase typed in degrees (an expression), in radians; a text that is
// no number beeps and throws "Invalid numeric format".
double StartPhaseOfText(const std::string& degrees);

inline constexpr const char* NoResultWarning = "No result to display; 3D Graph will be not updated";

// A field window's export of its currents writes what the window draws: results out of date
// (ResultsOutOfDateText) and a window with none to draw (a project never computed:
// NoResultsToExportText, as the charts' exports say) are refused, by an exception, before a file
// is asked for.
void RefuseCurrentsExport(bool runHasResults);

// The time display's group of the current graphs: the interval [ns] and number of frames an
// animation over time runs through, the Kaiser window over the frequencies, the time shown [ns]
// and the stimulus spectrum u(f).
struct TTimeDisplayFields {
  std::string EFromTime = "0", EToTime = "1", ENumTimePoints = "20", EBeta = "6", ECurrentTime = "0.5";
  std::string EStimulusExpression = "1";
  bool cbKaiserBeta = true;

  // The synthesis at the time shown, normalised by the window's weights; the expressions are
  // evaluated now (an error throws).
  TTimeSynthesis Synthesis(TTermination termination) const;
};

class TFieldWindowModel {
public:
  virtual ~TFieldWindowModel() = default;

  // Selectors: items and the selected index (-1 = none).
  std::vector<std::string> ComboPortItems, CCLayerItems, CNyLayerItems;
  int ComboPortIndex = -1, CCLayerIndex = -1, CNyLayerIndex = -1;
  TRunFrequencySelector CFrequency;
  TTermination GTermination = TTermination::Short;
  bool GTerminationEnabled = true;
  TFieldComponent CJcomp = TFieldComponent::Total;
  TFieldDisplay RadioAnimate = TFieldDisplay::Frequency;
  std::string EFase = "90", ESteps = "36";
  bool CBSetRange = false;
  std::string Eymax = "0", EyMin = "0";
  std::string LabMax = "0", Labmin = "0";

  double Fase = 1.5707963267948966;      // [rad] phase of the phase display
  double StartFase = 1.5707963267948966; // [rad]
  int numPhaseSteps = 36;
  bool animating = false;
  bool Refreshing = false;
  bool StayOnTop = false;

  // The run the window draws from: the store's, taken anew on every refresh.
  TSolvedRun Run;

  // Ports 1..numPorts, frequencies cleared, the non-empty levels of the run and the slices of
  // level 1; first entries selected.
  void InitializeListOfPorts(int numPorts);
  // A frequency the run in progress delivered: listed, drawn once the run has handed it over.
  void InsertFrequency(int where, const std::string& text);
  // After a run (Run: the run's solved run): its frequencies listed, the first selected, its
  // levels listed when they changed, "Short" and disabled for one port.
  void PrepareRefresh(int portCount);
  // Level chosen: its slices 1..n, the first selected.
  void CCLayerChange();
  // Phase field left: Fase := StartFase := value in radians; refused with "Phase: wrong format".
  void EFaseExit();
  // Steps field left: an integer 2..100; refused with "Steps: Out of Range [2,100]".
  void EStepsExit();
  // "Stay on Top": toggles StayOnTop, then the first port, the total, the first frequency and
  // the first level with its first slice are selected; nothing is redrawn.
  void StayOnTopClick();

  // The selected level (the number the level selector shows), 0 when none.
  int SelectedLevel() const;
  int SelectedSlice() const { return CNyLayerIndex < 0 ? 0 : CNyLayerIndex; }
  int SelectedPort() const { return ComboPortIndex < 0 ? 0 : ComboPortIndex; }
  // The selected frequency's index in Run, -1 when none is selected or it is not in Run yet.
  int SelectedFrequency() const { return CFrequency.Selected(); }
  double SelectedFrequencyGHz() const;

  // The non-empty levels of Run, as the level selector lists them.
  std::vector<std::string> RunLevels() const;

  // Announces every change of the fields to the view.
  std::function<void()> Changed;

protected:
  // The levels of Run listed, the first with its slices selected.
  void ListLevels();
  void Notify() {
    if (Changed) Changed();
  }
};

} // namespace quelmar
