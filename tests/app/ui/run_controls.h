// The controls a computation turns off while it goes: the frame's Edit, Settings and Action
// menus whole, then the editor's entries and buttons of the given names (null where the editor
// has none), and what each of them shows.
#pragma once

#include <QAction>
#include <QMenuBar>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "editor/ui/edit_form.h"
#include "frame/ui/main_window.h"

namespace quelmar {

using NamedActions = std::vector<std::pair<std::string, QAction*>>;

inline NamedActions RunLockedControls(MainWindow& main, const EditForm& editor,
                                      std::initializer_list<const char*> editorNames) {
  NamedActions controls;
  for (const char* title : {"&Edit", "&Settings", "&Action"})
    for (QAction* menu : main.menuBar()->actions())
      if (menu->text() == title) controls.emplace_back(title, menu);
  for (const char* name : editorNames)
    controls.emplace_back(name, editor.Action(name));
  return controls;
}

inline std::vector<bool> EnabledStates(const NamedActions& controls) {
  std::vector<bool> enabled;
  for (const auto& [name, action] : controls)
    enabled.push_back(action->isEnabled());
  return enabled;
}

} // namespace quelmar
