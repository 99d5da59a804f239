// Closing the program's main window: the project's save question, the script windows' save
// questions, the preferences file, the save questions of unsaved circuits, SPICE models and acoustic material
// definitions, and the reset of running scripts. The windows and writers are reached through TClosingHost. A
// close goes ahead only when nothing unsaved is lost by it: a save that is cancelled or fails refuses the
// close.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quelmar {

enum class TUnsavedKind { Circuit, SpiceModel, AcousticMaterial };

struct TUnsavedDocument {
  TUnsavedKind Kind;
  std::string Caption;
  std::function<void()> Save; // the window's own save command
};

class TClosingHost {
public:
  virtual ~TClosingHost() = default;
  // Save As with its dialog; true when the project was written.
  virtual bool ToolBSaveClick() { return false; }
  virtual void WritePreferences() {}
  // Modified circuit windows, SPICE extractor windows and material windows, each in list order.
  virtual std::vector<TUnsavedDocument> UnsavedDocuments() { return {}; }
  virtual void ResetScripts() {}
  // The save questions of the script windows with unsaved text; false when one was cancelled.
  virtual bool ScriptsCloseQuery() { return true; }
};

// Set when the close goes ahead.
extern bool closing;

// "Circuit X not saved; save now?" and its two siblings.
std::string UnsavedDocumentQuestion(const TUnsavedDocument& doc);

// The close handler: true lets the window close, false refuses (the platform's caNone). A close
// asked for while a computation went had its save question answered then (`saveAnswer`: mrYes,
// mrNo or mrCancel); it is not asked again.
bool FormClose(TClosingHost& host, std::optional<int> saveAnswer = std::nullopt);

inline constexpr const char* SaveBeforeCloseQuestion = "Current file not saved: Save now?";

} // namespace quelmar
