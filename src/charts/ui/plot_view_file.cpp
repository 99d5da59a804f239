/*
 * Renders a plot in memory first, as a picture or as SVG text, and then writes the result to the
 * file in one call.
 */
#include "charts/ui/plot_view_file.h"

#include <QBuffer>
#include <QSvgGenerator>
#include <qcustomplot.h>

#include "frame/ui/picture_files.h"

namespace quelmar {

bool SavePlotView(QCustomPlot& plot, const QString& fileName) {
  if (!fileName.endsWith(".svg", Qt::CaseInsensitive))
    return SavePictureFile(fileName, plot.toPixmap(0, 0, 1.0).toImage(), "PNG") == 0;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(plot.size());
  svg.setViewBox(plot.rect());
  QCPPainter painter;
  if (!painter.begin(&svg)) return false;
  plot.toPainter(&painter, plot.width(), plot.height());
  // Ending the painter completes the SVG text, so it must come before the bytes are written.
  return painter.end() && SaveBytesFile(fileName, bytes) == 0;
}

} // namespace quelmar
