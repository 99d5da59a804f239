/*
 * Saves and loads the chart windows' settings through the global FmDataBrowser; a standard
 * exception while saving is logged and turned into false, whereas one raised while loading passes
 * on to the caller.
 */
#include "charts/charts_wiring.h"

#include <exception>
#include <string>

#include "charts/graphic_settings.h"
#include "netdata/data_browser.h"
#include "platform/message_log.h"

namespace quelmar {

bool SaveProjectGraphicSettings(const std::string& gosName) {
  if (!FmDataBrowser.CanCreate(TDocumentKind::RectPlot)) return false;
  try {
    SaveInfoToFIle(FmDataBrowser, gosName);
    return true;
  } catch (const std::exception& e) {
    LogAdd("Error: the graphic settings could not be saved as " + gosName + ": " + e.what());
    return false;
  }
}

void LoadProjectGraphicSettings(const std::string& gosName) {
  LoadInfoFromFIle(FmDataBrowser, gosName);
}

} // namespace quelmar
