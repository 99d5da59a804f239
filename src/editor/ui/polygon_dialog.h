// The Qt face of Polygon Properties (DlgPolygon): the vertex list one vertex at a time with its
// coordinate fields, the vertex operations, the unit list, the displacement panel and the layer
// list, and OK, Apply and Cancel (which close only when the model lets them).
#pragma once

#include <QDialog>

namespace quelmar {

class ModelBinding;
class TDlgPolygon;

class PolygonDialog : public QDialog {
public:
  PolygonDialog(QWidget* parent, TDlgPolygon& model);
  // Shows the dialog modally over `parent`; the model's modal result.
  static int Show(QWidget* parent, TDlgPolygon& model);

private:
  TDlgPolygon& model_;
  ModelBinding* binding_ = nullptr;
};

} // namespace quelmar
