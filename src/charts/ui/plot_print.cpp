#include "charts/ui/plot_print.h"

#include <QAction>
#include <QMenu>
#include <qcustomplot.h>

#include "charts/ui/plot_window.h"
#include "frame/ui/print_preview_window.h"
#include "frame/ui/slot_guard.h"

namespace quelmar {

void PrintPlotWindow(PlotWindow& window) {
  QCustomPlot* plot = window.Plot();
  const int f = fmPrintPreview.resolutionfactor;
  const QImage picture = plot->toPixmap(plot->width() * f, plot->height() * f).toImage();
  PrintPicture(
      &window, [w = &window] { PrintPlotWindow(*w); }, picture);
}

void RegisterPlotPrint(PlotWindow& window) {
  QAction* print = new QAction("Print", &window);
  print->setObjectName("Print2");
  QObject::connect(print, &QAction::triggered, &window,
                   [w = &window] { RunGuarded([w] { PrintPlotWindow(*w); }); });
  if (QMenu* popup = window.PopupMenu()) popup->addAction(print);
  const void* owner = &window;
  QObject::connect(&window, &QObject::destroyed, [owner] { fmPrintPreview.UnregisterPageGenerator(owner); });
}

} // namespace quelmar
