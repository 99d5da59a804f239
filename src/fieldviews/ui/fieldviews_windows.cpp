#include "fieldviews/ui/fieldviews_windows.h"

#include "fieldviews/ui/contour_document.h"
#include "frame/ui/main_window.h"
#include "frame/ui/window_frame.h"
#include "netdata/data_browser.h"

namespace quelmar {

void InstallFieldviewsWindows(WindowFrame& frame) {
  // The data browser makes, numbers, lists, refreshes and frees the field windows.
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::ContourPlot,
                                     [&frame](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
                                       if (!frame.Main()) return nullptr;
                                       return std::make_unique<ContourDocument>(*frame.Main());
                                     });
}

} // namespace quelmar
