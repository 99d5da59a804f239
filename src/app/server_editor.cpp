/*
 * Opens and closes the editor by changing the frame and its close item together. That item's
 * Visible flag is the whole open state: opening sets it, ServerEditorOpen reads it, and closing
 * clears it before the callback runs.
 */
#include "app/server_editor.h"

#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "project/project_commands.h"

namespace quelmar {

std::function<void()> ServerEditorClosed;

namespace {
constexpr const char* kCloseItem = "CloseServerEditor1";

void SetCloseItemVisible(bool visible) {
  FmEditShape.Control(kCloseItem).Visible = visible;
  FmEditShape.NotifyChanged();
}
} // namespace

void ShowServerEditor() {
  FmMainWindow.ShowMainForm = true;
  FmEditShape.DrawShapes(true);
  FmMainWindow.ShowWindow(true);
  SetCloseItemVisible(true);
  FmMainWindow.NotifyChanged();
  MessageDlg(ServerEditorInfoText, mtInformation, {mbOK}, 0);
}

bool ServerEditorOpen() {
  // The item is looked up only once it is known to exist.
  return FmEditShape.HasControl(kCloseItem) && FmEditShape.Control(kCloseItem).Visible;
}

void CloseServerEditor1Click() {
  if (ProjectModified()) {
    Beep(BeepKind::Question);
    const int answer = MessageDlg(CloseServerEditorQuestion, mtInformation, mbYesNoCancel, 0);
    // Nothing has changed yet, so the item stays visible and a waiting caller keeps waiting.
    if (answer == mrCancel) return;
    if (answer == mrYes) ToolBSaveClick();
  }
  FmMainWindow.ShowMainForm = false;
  FmMainWindow.ShowWindow(false);
  SetCloseItemVisible(false);
  if (ServerEditorClosed) ServerEditorClosed();
}

} // namespace quelmar
