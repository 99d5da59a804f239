/*
 * Renders a chart larger than on screen for the print preview, together with a routine that can
 * render it again.
 */
#include "charts/ui/plot_print.h"

#include <qcustomplot.h>

#include "charts/ui/plot_window.h"
#include "frame/ui/print_preview_window.h"

namespace quelmar {

void PrintPlotWindow(PlotWindow& window) {
  QCustomPlot* plot = window.Plot();
  const int f = fmPrintPreview.resolutionfactor;
  const QImage picture = plot->toPixmap(plot->width() * f, plot->height() * f).toImage();
  PrintPicture(
      &window, [w = &window] { PrintPlotWindow(*w); }, picture);
}

void RegisterPlotPrint(PlotWindow& window) {
  // Kept as a bare address, used as a key: when destroyed is emitted, the PlotWindow part of the
  // object is already gone.
  const void* owner = &window;
  QObject::connect(&window, &QObject::destroyed, [owner] { fmPrintPreview.UnregisterPageGenerator(owner); });
}

} // namespace quelmar
