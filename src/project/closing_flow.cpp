#include "project/closing_flow.h"

#include "layout/state.h"
#include "platform/dialogs.h"

namespace quelmar {

bool closing = false;

std::string UnsavedDocumentQuestion(const TUnsavedDocument& doc) {
  switch (doc.Kind) {
  case TUnsavedKind::Circuit:
    return "Circuit " + doc.Caption + " not saved; save now?";
  case TUnsavedKind::SpiceModel:
    return "Spice model " + doc.Caption + " not saved; save now?";
  default:
    return "Material definition " + doc.Caption + " not saved; save now?";
  }
}

bool FormClose(TClosingHost& host, std::optional<int> saveAnswer) {
  bool allow = true;
  if (saveAnswer || ProjectModified()) {
    if (!saveAnswer) Beep(BeepKind::Question);
    // Unattended, no one can choose a file name: the close is refused rather than losing work.
    const int answer =
        saveAnswer ? *saveAnswer : MessageDlg(SaveBeforeCloseQuestion, mtWarning, mbYesNoCancel, 0, mrCancel);
    if (answer == mrYes) {
      // A cancelled or failed save leaves the project modified: the window stays open.
      host.ToolBSaveClick();
      allow = !ProjectModified();
    } else if (answer != mrNo) {
      allow = false;
    }
  }
  // A script typed and never saved is work as much as the project is.
  if (allow && !host.ScriptsCloseQuery()) allow = false;
  closing = allow;
  host.WritePreferences(); // on every path, also a refused close
  for (const TUnsavedDocument& doc : host.UnsavedDocuments())
    if (MessageDlg(UnsavedDocumentQuestion(doc), mtInformation, mbYesNo, 0, mrNo) == mrYes && doc.Save)
      doc.Save();
  if (closing) host.ResetScripts();
  return allow;
}

} // namespace quelmar
