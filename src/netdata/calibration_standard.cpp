/*
 * Turns a file the user picks into a calibration standard, keeping the window's controls in step
 * with each outcome.
 */
#include "netdata/calibration_standard.h"

#include <optional>

#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"

namespace quelmar {

// The index is cleared before the chooser opens, so cancelling also drops a standard loaded
// earlier. A successful read appends to the store: with three sources afterwards, the index
// becomes 2.
bool LoadStandardSource(const TStandardSlot& slot, const TFileChooser& choose, const TStandardReader& read,
                        std::string& statusText) {
  *slot.index = -1;
  const std::optional<std::string> path = choose ? choose("") : std::nullopt;
  if (!path) {
    if (slot.box) *slot.box = false;
    return false;
  }
  *slot.caption = slot.prefix + *path;
  if (slot.box) *slot.box = true;
  std::string error;
  if (!read(*path, error)) {
    MessageDlg("Unable to open " + *path + ": " + error, mtWarning, {mbOK}, 0);
    if (slot.box) *slot.box = false;
    return false;
  }
  *slot.index = static_cast<int>(ExtDataSources.size()) - 1;
  FmDataBrowser.AddSourceOnList(*path);
  statusText = slot.status;
  return true;
}

} // namespace quelmar
