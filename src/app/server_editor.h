// The automation server's editor: the program's frame, shown while the host lets the user edit
// the structure. Opening shows the main window with the editor's "Cl&ose Server Editor" item;
// that item's command (after the save question) hides both again, which is what the waiting
// server call watches for. Models only: the window itself follows FmMainWindow.
#pragma once

#include <functional>

namespace quelmar {

inline constexpr const char* ServerEditorInfoText =
    "In order to come back to the client application DO NOT CLOSE Orlix, but select \"EDIT/CLOSE SERVER "
    "EDITOR\"";
inline constexpr const char* CloseServerEditorQuestion =
    "Your modifications will not appear in the client editor, while they will be effective and stored "
    "automatically; However any editing in the client editor will overwrite the ones done here. Hence saving "
    "into the native format is recommended: Save now?";

// Shows the frame and the editor's close item, then tells the user how to come back.
void ShowServerEditor();
// Whether the editor's "Cl&ose Server Editor" item is shown: the host is waiting.
bool ServerEditorOpen();
// "Cl&ose Server Editor": with unsaved changes asks whether to save (Yes saves as, Cancel keeps
// the editor open); then hides the frame and the item and calls ServerEditorClosed.
void CloseServerEditor1Click();
// Told when the item was hidden (the waiting server call returns).
extern std::function<void()> ServerEditorClosed;

} // namespace quelmar
