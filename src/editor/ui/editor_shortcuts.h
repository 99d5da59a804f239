// The desktop's usual keys beside the editor's own: one table keyed by the action's name. The
// specified key of an entry stays its first; the others are added after it.
#pragma once

#include <QKeySequence>
#include <map>
#include <string>
#include <vector>

class QAction;
class QWidget;

namespace quelmar {

// The extra keys of each editor action, in the order they are added.
const std::map<std::string, std::vector<QKeySequence>>& EditorExtraShortcuts();

// Adds the extra keys to the named actions and makes every key of those actions work while the
// focus is inside `form` (not in other windows of the frame, whose own Ctrl+Z must not clash).
void ApplyEditorExtraShortcuts(QWidget* form, const std::map<std::string, QAction*>& actions);

} // namespace quelmar
