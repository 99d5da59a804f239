// The editor window's shape-tool commands: the tool buttons and Action-menu entries of the
// polygon, circle, spiral, ring, curve and slanting-line tools, mirror, merge, align and layer
// translation, and the tools' dialogs shown over the editor. Commands that act on a shape take
// the selected one (the last marked shape of the layout).
#pragma once

class QMenu;

namespace quelmar {

class EditForm;

// Adds the entries to `actionMenu`, sets the tool buttons' handlers and installs the dialogs.
void AddShapeToolCommands(EditForm& form, QMenu* actionMenu);
// The dialogs stop being shown over the form (it is going away).
void RemoveShapeToolDialogs();

} // namespace quelmar
