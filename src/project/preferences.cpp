/*
 * Reads and writes the preferences as a purely positional text: apart from the last line, which is
 * known by its key, a value is recognised by its place alone, so the reading and the writing
 * function must name the same values in the same order. Reading fills the shared globals straight
 * away and has effects on the way, such as importing global scripts and changing the process
 * priority. Writing builds the whole text from the same globals first and then hands it over to be
 * saved in one step. Work that belongs to other parts of the program goes through optional hooks,
 * which are tested before they are called.
 */
#include "project/preferences.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/resource.h>

#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFmPreferences FmPreferences;
TPreferenceValues PreferenceValues;
TPreferenceServices PreferenceServices;

namespace {

// Set by the first failed save and not reset here, so later failures, even for another path, show
// only in the returned code.
bool writeFailureLogged = false;

// Gives 0 or an errno value, whether the hook or the system call did the work, so the caller can
// pass the result to strerror. The 0 given as the process means the calling one.
int SetNiceValue(int nice) {
  if (PreferenceServices.SetNice) return PreferenceServices.SetNice(nice);
  return setpriority(PRIO_PROCESS, 0, nice) == 0 ? 0 : errno;
}

class PreferencesReader {
public:
  explicit PreferencesReader(PascalTextReader& r) : r_(r) {}
  // Takes exactly one line per value: whatever follows the number is dropped with the line, which
  // keeps the next read at the start of its own line.
  int Integer() {
    const int v = r_.ReadInteger();
    r_.Readln();
    return v;
  }
  bool Box() { return Integer() != 0; }
  TColor Colour() { return static_cast<TColor>(Integer()); }
  bool More() { return !r_.Eof(); }
  std::string Line() { return r_.ReadLine(); }

private:
  PascalTextReader& r_;
};

// A global script recorded with its folder; a script moved into the project's folder (the
// program's folder at start-up) is found there.
void LoadGlobalScript(std::string path, bool autoRun) {
  if (!FileExists(path)) {
    std::string folder = ExtractFilePath(ProjectFileName);
    if (folder.empty()) folder = ProgramFolder;
    path = folder + ExtractFileName(path);
  }
  if (!FileExists(path)) {
    const std::string text = "Unable to locate the global script file " + path + "; script not loaded";
    MessageDlg(text, mtError, {mbOK}, 0);
    return;
  }
  // The auto-run flag goes to the newest script, so it is set only after an import that succeeded;
  // otherwise it would land on a script loaded earlier.
  if (PreferenceServices.ImportGlobalScript && PreferenceServices.ImportGlobalScript(path) &&
      PreferenceServices.SetAutoRunOfNewest)
    PreferenceServices.SetAutoRunOfNewest(autoRun);
}

} // namespace

bool IsHttpsAddress(const std::string& address) {
  constexpr std::string_view scheme = "https://";
  if (address.size() <= scheme.size() || address.size() > 2048) return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
  // The host part must be there; blanks and control characters never belong to an address.
  if (address[scheme.size()] == '/') return false;
  for (const char c : address) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // refused as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  return true;
}

int PriorityNice(int itemIndex) {
  switch (itemIndex) {
  case 0:
    return 19;
  case 2:
    return -5;
  case 3:
    return -10;
  // Takes item 1 and any index out of range, which a file can hold: a stored 255 gives nice 0.
  default:
    return 0;
  }
}

void TFmPreferences::BSetPriorityClick() {
  const int err = SetNiceValue(PriorityNice(radioPriority.ItemIndex));
  if (err != 0)
    LogAdd("The process priority could not be changed (" + std::string(std::strerror(err)) +
           "); it stays as it was");
}

void ReadPreferencesFile(const std::string& path) {
  if (!FileExists(path)) return;
  PascalTextReader file = PascalTextReader::OpenFile(path);
  PreferencesReader in(file);
  TPreferenceValues& v = PreferenceValues;
  TFmPreferences& p = FmPreferences;
  v.EditorBackColor = in.Colour();
  v.ViewBackColor = in.Colour();
  v.GraphBackColor = in.Colour();
  const int align = in.Integer();
  // An alignment outside 1 to 4 leaves the present one: a 0 in the file keeps the toolbar at the
  // top by default.
  if (align >= 1 && align <= 4) v.ToolBarAlign = align;
  v.metricType = in.Integer();
  v.metricIndex = in.Integer();
  AutoResizeRects = in.Box();
  CbAutoresizeChecked = AutoResizeRects;
  v.SolverChoice = in.Integer();
  // The choice goes into the radio group too, since that is what the writer saves.
  p.RadioSolver.ItemIndex = v.SolverChoice;
  // The order of this list is the file's order; it must stay equal to the list in
  // PreferencesFileText, or boxes would swap values without an error.
  for (bool* box : {&p.CbuniformPolygon, &p.CbUniformRectangle, &p.CbUniformCircles, &p.cbUniformSpirals,
                    &p.CbBorderxPolygon, &p.CbBorderxRectangle, &p.CbBorderxCircle, &p.CbBorderxSpiral,
                    &p.CbBorderzPolygon, &p.CbBorderzRectangle, &p.CbBorderzCircle, &p.CbBorderzSpiral,
                    &p.CBUniformRing, &p.CbBorderxRing, &p.CbBorderzRing})
    *box = in.Box();
  v.ContourBackColor = in.Colour();
  int undo = in.Integer();
  // Only a negative count falls back to 10; 0 is kept as it is.
  if (undo < 0) undo = 10;
  p.UndoMaxStackSize = undo;
  p.EUndoLevels = IntToStr(undo);

  if (in.More()) in.Line(); // reserved
  if (in.More()) {
    p.CbAllocateRendering = in.Box();
    p.CbZentrix = in.Box();
  }
  if (in.More()) RadioCalibrationIndex = in.Integer();
  if (in.More()) p.cbAutocorrectCal = in.Box();
  if (in.More()) {
    v.WarnAboutScripts = in.Box();
    p.cbWarnsAboutScripts = v.WarnAboutScripts;
    const int n = in.Integer();
    // The end-of-file test stops the loop when the count promises more scripts than the file
    // holds; a count of 0 or less loads none.
    for (int i = 0; i < n && in.More(); ++i) {
      std::string script = in.Line();
      const bool autoRun = in.Box();
      LoadGlobalScript(std::move(script), autoRun);
    }
  }
  if (in.More()) {
    p.CbRememberPriority = in.Box();
    // The priority line is always written; it is applied only when remembered.
    if (in.More()) {
      // Read before the box is looked at, because the line has to be consumed either way for the
      // address line to be next.
      const int priority = in.Integer();
      if (p.CbRememberPriority) {
        p.radioPriority.ItemIndex = priority;
        p.BSetPriorityClick();
      }
    }
  }
  if (in.More()) {
    const std::string line = in.Line();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test; a
    // line without the key leaves the address unchanged.
    if (line.rfind(kUpdateAddressKey, 0) == 0) {
      // An address that is not plain https is ignored: the update check never falls back to an
      // unencrypted or odd address because a file said so.
      const std::string address = line.substr(std::string(kUpdateAddressKey).size());
      if (IsHttpsAddress(address)) v.UpdateAddress = address;
    }
  }
}

std::string PreferencesFileText() {
  const TPreferenceValues& v = PreferenceValues;
  const TFmPreferences& p = FmPreferences;
  PascalTextWriter w;
  auto line = [&w](std::int64_t value) { w.WriteInteger(value).Writeln(); };
  auto colour = [&line](TColor c) { line(static_cast<std::int32_t>(c)); };
  colour(v.EditorBackColor);
  colour(v.ViewBackColor);
  colour(v.GraphBackColor);
  line(v.ToolBarAlign);
  line(v.metricType);
  line(v.metricIndex);
  line(CbAutoresizeChecked ? 1 : 0);
  line(p.RadioSolver.ItemIndex);
  for (bool box :
       {p.CbuniformPolygon, p.CbUniformRectangle, p.CbUniformCircles, p.cbUniformSpirals, p.CbBorderxPolygon,
        p.CbBorderxRectangle, p.CbBorderxCircle, p.CbBorderxSpiral, p.CbBorderzPolygon, p.CbBorderzRectangle,
        p.CbBorderzCircle, p.CbBorderzSpiral, p.CBUniformRing, p.CbBorderxRing, p.CbBorderzRing})
    line(box ? 1 : 0);
  colour(v.ContourBackColor);
  std::int32_t undo = 0;
  // The edit field's text is what gets saved, not UndoMaxStackSize; text that is no integer is
  // stored as 0.
  line(TryStrToInt(p.EUndoLevels, undo) ? undo : 0);
  // Fills the line the reader skips; without it each later value would be read one line off.
  w.Writeln("0");
  line(p.CbAllocateRendering ? 1 : 0);
  line(p.CbZentrix ? 1 : 0);
  line(RadioCalibrationIndex & 0xFF);
  line(p.cbAutocorrectCal ? 1 : 0);
  line(v.WarnAboutScripts ? 1 : 0);
  const std::vector<ScriptReference> scripts =
      PreferenceServices.GlobalScripts ? PreferenceServices.GlobalScripts() : std::vector<ScriptReference>{};
  // The count tells the reader how many pairs of path and flag follow: two scripts take five lines
  // with the count itself.
  line(static_cast<std::int64_t>(scripts.size()));
  for (const ScriptReference& s : scripts) {
    w.Writeln(s.PathName);
    line(s.AutoRun ? 1 : 0);
  }
  line(p.CbRememberPriority ? 1 : 0);
  // Only the low byte is stored, so an index of -1 is written as 255.
  line(p.radioPriority.ItemIndex & 0xFF);
  w.Writeln(kUpdateAddressKey + v.UpdateAddress);
  return w.Take();
}

int WritePreferencesFile(const std::string& path) {
  const std::string folder = ExtractFileDir(path);
  // A bare file name has no folder to check; a missing folder is reported as such and no write is
  // tried.
  int code = folder.empty() || DirectoryExists(folder) ? 0 : IoCode::kPathNotFound;
  if (code == 0) code = SaveFileAtomically(path, PreferencesFileText());
  if (code != 0 && !writeFailureLogged) {
    writeFailureLogged = true;
    LogAdd("Error: the preferences could not be saved in " + path + ": " + IOErrorMessage(code));
  }
  return code;
}

} // namespace quelmar
