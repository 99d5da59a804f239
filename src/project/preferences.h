// The preferences window's model (FmPreferences) and the preferences file "Quelmar9.prf" of the
// user's config folder: one value a line, CR LF, lines 1 to 25 always, then optional blocks
// (reserved line, rendering and default-solver boxes, calibration box size, calibration
// correction, global scripts, remembered process priority) that older, shorter files lack.
// Reading never fails: missing lines among 1 to 25 read as 0, missing blocks are not applied,
// input errors end the reading quietly. Writing failures are logged once, never raised.
// Values of other windows that the file stores are held in PreferenceValues until those
// windows exist; the auto-resize flag and the calibration box size are the layout's own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "layout/shape.h"
#include "solver/settings_section.h"

namespace quelmar {

inline constexpr const char* kPreferencesFileName = "Quelmar9.prf";
// The last line of the file: this key, then the update check's address.
inline constexpr const char* kUpdateAddressKey = "//UPDATEADDRESS=";

// An absolute https address with a host, without blanks or control characters.
bool IsHttpsAddress(const std::string& address);

struct TRadioGroup {
  int ItemIndex = 0;
};

class TFmPreferences {
public:
  // CbAutoresize is the layout's CbAutoresizeChecked; RadioCalibration its RadioCalibrationIndex.
  TRadioGroup RadioSolver; // 0 Cholesky, 1 Gauss
  // Default mesh options of the parametric shape tools: polygons are meshed at their edges only,
  // the other shapes uniformly as well.
  bool CbuniformPolygon = false, CbUniformRectangle = true, CbUniformCircles = true, cbUniformSpirals = true;
  bool CbBorderxPolygon = true, CbBorderxRectangle = true, CbBorderxCircle = true, CbBorderxSpiral = true;
  bool CbBorderzPolygon = true, CbBorderzRectangle = true, CbBorderzCircle = true, CbBorderzSpiral = true;
  bool CBUniformRing = true, CbBorderxRing = true, CbBorderzRing = true;
  std::string EUndoLevels = "10";
  int UndoMaxStackSize = 10;
  bool CbAllocateRendering = false; // "Create a 3D view  with rendering for new projects"
  bool CbZentrix = false;           // "Use Zentrix as default"
  bool cbAutocorrectCal = true;     // "Auto-Correct calibration  at resonances"
  bool cbWarnsAboutScripts = true;  // "Issue a Warning before running a script"
  bool CbRememberPriority = false;  // "Remember this priority "
  TRadioGroup radioPriority{1};     // 0 Idle, 1 Normal, 2 High, 3 Real-Time

  // Applies radioPriority to this process as a nice value (see PriorityNice). Raising the
  // priority needs a privilege the program usually lacks: the failure is logged and ignored.
  void BSetPriorityClick();
};
extern TFmPreferences FmPreferences;

// Values of the editor and of other windows that the preferences file stores.
// The canvas colour of a first start, before any preferences file exists: dark olive.
constexpr TColor kDefaultEditorBackColor = 0x404000;

struct TPreferenceValues {
  TColor EditorBackColor = kDefaultEditorBackColor; // the editor's ColorDialog1.Color
  TColor ViewBackColor = 0xDFDF;
  TColor GraphBackColor = 0xFF0000;
  TColor ContourBackColor = 0;
  int ToolBarAlign = 1; // 1 top, 2 bottom, 3 left, 4 right
  int metricType = 0;   // 0 metric, 1 imperial
  int metricIndex = 2;
  int SolverChoice = 0;
  bool WarnAboutScripts = true;
  // Where the update check fetches the version file (https only).
  std::string UpdateAddress = "https://www.quelmar.org/files/verinfoorlix.txt";
};
extern TPreferenceValues PreferenceValues;

// The nice value of a priority item: Idle 19, Normal 0, High -5, Real-Time -10. No real-time
// scheduling class is ever requested: a runaway solve must not be able to freeze the machine.
int PriorityNice(int itemIndex);

// Hooks: the global scripts of the data browser, importing one (false when not loaded) and
// setting the newest one's auto-run flag, and the nice setter (0 or an errno).
struct TPreferenceServices {
  std::function<std::vector<ScriptReference>()> GlobalScripts;
  std::function<bool(const std::string& path)> ImportGlobalScript;
  std::function<void(bool autoRun)> SetAutoRunOfNewest;
  std::function<int(int nice)> SetNice;
  // The file was read: the windows that exist take their stored values.
  std::function<void()> Loaded;
};
extern TPreferenceServices PreferenceServices;

std::string PreferencesFilePath();
// The two ends of a session: reading the file of the config folder at the first activation,
// writing it (creating the config folder) when the editor closes.
void LoadPreferences();
int SavePreferences();

// Reads the preferences file at `path` (nothing when it does not exist) and applies it.
void ReadPreferencesFile(const std::string& path);
// The file's text from the present preferences: 35 + 2n lines for n global scripts.
std::string PreferencesFileText();
// Writes the file; a failure is logged once. Returns 0 or the I/O result code.
int WritePreferencesFile(const std::string& path);

} // namespace quelmar
