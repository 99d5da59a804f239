// What the two waveguide calibration windows share in their standards' panel: the file dialog
// that picks a standard or names the calibration to write, and a standard's check box with its
// "Load" menu entry.
#pragma once

#include <functional>
#include <string>

#include "netdata/circuit_window.h"

class QAction;
class QCheckBox;
class QWidget;

namespace quelmar {

class ModelBinding;

// The filter "Touchstone|*.s2p; *.z2p" as a Qt name filter "Touchstone (*.s2p *.z2p)".
std::string QtNameFilter(const std::string& delphiFilter);

// `filter` and `defaultExt` are read when the dialog opens: the model sets them in the click that
// asks for the file. An empty defaultExt adds none. A save dialog leaves the overwrite question
// to the model.
TFileChooser StandardFileChooser(QWidget* parent, bool save, const std::string& filter,
                                 const std::string& defaultExt);

// The box and the entry both load the standard; the box shows the model's state, which the load
// decides (a click on a ticked box opens the dialog again).
void BindStandard(ModelBinding& binding, QCheckBox* box, QAction* entry, std::function<bool()> state,
                  std::function<void()> load);

} // namespace quelmar
