// A QCustomPlot chart saved to a file as the user sees it: SVG when the name ends in ".svg", else
// PNG, through the program's one file writer (a link at the name is replaced, never written
// through). Returns whether the file was written.
#pragma once

#include <QString>

class QCustomPlot;

namespace quelmar {

bool SavePlotView(QCustomPlot& plot, const QString& fileName);

} // namespace quelmar
