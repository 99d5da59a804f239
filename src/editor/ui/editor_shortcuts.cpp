#include "editor/ui/editor_shortcuts.h"

#include <QAction>
#include <QWidget>

namespace quelmar {

const std::map<std::string, std::vector<QKeySequence>>& EditorExtraShortcuts() {
  // Ctrl+Y is not among Redo's keys: Y with any modifier mirrors the selected shape. Ctrl+A stays
  // "Show All layers".
  static const std::map<std::string, std::vector<QKeySequence>> table{
      {"Undo1", {QKeySequence("Ctrl+Z")}},
      {"Redo1", {QKeySequence("Ctrl+Shift+Z")}},
      {"Removeconductor1", {QKeySequence(Qt::Key_Delete)}},
      // Within the editor only: in the script window F5 sets a breakpoint.
      {"Computation1", {QKeySequence(Qt::Key_F5)}},
  };
  return table;
}

void ApplyEditorExtraShortcuts(QWidget* form, const std::map<std::string, QAction*>& actions) {
  for (const auto& [name, extra] : EditorExtraShortcuts()) {
    const auto it = actions.find(name);
    if (it == actions.end()) continue;
    QAction* action = it->second;
    QList<QKeySequence> keys = action->shortcuts();
    for (const QKeySequence& k : extra)
      if (!keys.contains(k)) keys.append(k);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    form->addAction(action);
  }
}

} // namespace quelmar
