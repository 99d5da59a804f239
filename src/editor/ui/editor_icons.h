// The editor's button and menu pictures: one table keyed by the action's name. Each tool button
// has its own small SVG shipped inside the program; file and edit commands take the desktop
// theme's standard icon where the theme has one, with our SVG as fallback.
#pragma once

#include <QIcon>
#include <map>
#include <string>

namespace quelmar {

struct TEditorIcon {
  const char* Svg;   // picture under ":/editor/icons/", without extension
  const char* Theme; // freedesktop icon name tried first; empty: ours only
};

// Every action with a picture, tool buttons and menu entries alike.
const std::map<std::string, TEditorIcon>& EditorIcons();

// The picture of the named action; a null icon when the table has none.
QIcon EditorIcon(const std::string& name);

} // namespace quelmar
