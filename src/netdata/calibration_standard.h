// What the waveguide calibration windows do alike when the user picks a standard: the file is
// chosen, read as a data source and listed in the data browser, and the standard's check box,
// caption, store position and the status line follow.
#pragma once

#include <functional>
#include <string>

#include "netdata/circuit_window.h"

namespace quelmar {

// One standard's controls in its window's model.
struct TStandardSlot {
  int* index;           // its store position, -1 none
  bool* box;            // its check box; nullptr when the standard has none of its own
  std::string* caption; // "<prefix><file>" once a file was chosen
  const char* prefix;
  const char* status; // the status line after a load
};

// Reads `path` into the store (last); false with `error` set and the store as it was.
using TStandardReader = std::function<bool(const std::string& path, std::string& error)>;

// Cancelled: the box is cleared. Otherwise the caption names the file and the box is set; a file
// that cannot be read shows "Unable to open <file>: <reason>" and clears the box; a file read
// becomes the standard (store position, data browser's list, status). True when read.
bool LoadStandardSource(const TStandardSlot& slot, const TFileChooser& choose, const TStandardReader& read,
                        std::string& statusText);

} // namespace quelmar
