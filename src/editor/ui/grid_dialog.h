// The Qt face of Grid (GridForm1): fit and show check boxes and the two cell counts, checked
// against the picture when a field is left; OK closes only when the model accepts the counts.
#pragma once

#include <QDialog>

namespace quelmar {

class TGridForm1;

class GridDialog : public QDialog {
public:
  GridDialog(QWidget* parent, TGridForm1& model, int pictureWidth, int pictureHeight);
  static int Show(QWidget* parent, TGridForm1& model, int pictureWidth, int pictureHeight);
};

} // namespace quelmar
