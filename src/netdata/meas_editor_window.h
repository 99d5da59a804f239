// FmMeasEditor, caption "Frequency Domain Measurement Editor": the user's named measurements,
// each one line "identifier:expression" over the scattering parameters ("ReS1_2", "ImS2_1",
// ports from 1). The list is kept in "CustomMeas.prf" (one definition a line, CR LF) in the
// user's config folder and is offered, after the nine built-in kinds, in the measurement list of
// every x-y chart; the charts evaluate a definition with this window's own parser. Edits reach
// the charts and the file only on OK. Handlers throw only std::exception (a file that cannot be
// written: its I/O message).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/exprparser.h"

namespace quelmar {

inline constexpr const char* CustomMeasFileName = "CustomMeas.prf";
inline constexpr const char* DuplicateMeasurementMessage = "Measurement already defined; not added ";
inline constexpr int MeasEditorHelpContext = 8000;

class TFmMeasEditor {
public:
  // --- controls ---
  std::vector<std::string> ListCustomMeas; // the definitions, in the charts' order
  std::vector<int> ListSelection;          // selected entries, ascending
  int ListItemIndex = -1;                  // the entry with the focus
  std::string ListHint;
  bool BDeleteEnabled = false;
  std::string EIdentifier = "Custom Measurement 1";
  std::string EExpression = "ReS1_1";

  // The charts set the scattering parameters as its variables and evaluate with it.
  TParser CustomMeasParser;

  // --- handlers ---
  void FormCreate();
  void LoadMeasurements();
  void SaveMeasurements() const;
  // Every x-y chart's measurement list becomes the built-in kinds and then ListCustomMeas.
  void UpdateMeasurements() const;
  void ListCustomMeasClick();
  void BAddClick();
  void BDeleteClick();
  void BClearClick();
  // Charts, then the file; true when the window closes (a failed write throws and keeps it).
  bool BOkClick();

  std::function<void()> Changed;

private:
  void Notify() const {
    if (Changed) Changed();
  }
};

extern TFmMeasEditor FmMeasEditor;

// The expression of a definition: the text after the first colon, the whole line without one.
std::string MeasurementExpression(const std::string& definition);

} // namespace quelmar
