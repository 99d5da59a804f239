// The "Data File" viewer over TFmViewDataFile: a read-only text area filling the window, both
// scroll bars, no wrapping, and a menu with "Close". Closing the window frees it.
#pragma once

#include <QWidget>

#include "netdata/view_data_file_window.h"

namespace quelmar {

class ViewDataFileWindow : public QWidget {
public:
  explicit ViewDataFileWindow(const TFmViewDataFile& model, QWidget* parent = nullptr);
};

// Opens a viewer of fileName as a child of the main window (parent: the MDI area's owner).
ViewDataFileWindow* ShowDataFile(QWidget* mainWindow, const std::string& fileName);

} // namespace quelmar
