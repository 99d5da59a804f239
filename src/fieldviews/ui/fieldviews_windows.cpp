/*
 * Gives the data browser a factory for each field window kind, which wraps a new window in a
 * FieldDocument on request.
 */
#include "fieldviews/ui/fieldviews_windows.h"

#include "fieldviews/ui/contour_plot_window.h"
#include "fieldviews/ui/current_plot_window.h"
#include "fieldviews/ui/field_document.h"
#include "frame/ui/window_frame.h"

namespace quelmar {

namespace {
template <class Window> void RegisterFieldWindow(WindowFrame& frame, TDocumentKind kind) {
  // The factory holds frame by reference, so the frame must outlive it; with no main window yet,
  // it makes no document.
  FmDataBrowser.RegisterDocumentKind(kind, [&frame](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
    if (!frame.Main()) return nullptr;
    return std::make_unique<FieldDocument<Window>>(*frame.Main());
  });
}
} // namespace

void InstallFieldviewsWindows(WindowFrame& frame) {
  // The data browser makes, numbers, lists, refreshes and frees the field windows.
  RegisterFieldWindow<ContourPlotWindow>(frame, TDocumentKind::ContourPlot);
  RegisterFieldWindow<CurrentPlotWindow>(frame, TDocumentKind::CurrentPlot);
}

} // namespace quelmar
