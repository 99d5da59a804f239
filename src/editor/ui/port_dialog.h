// The Qt face of the port dialog ("Port", PortDialog): the reference impedance as two expression
// fields, for an internal port the side of its positive terminal and its position inside the
// conductor, for an edge port the button to its wall's reference plane. The model decides what
// is shown; OK closes only when the port took every field.
#pragma once

#include <QDialog>

namespace quelmar {

class ModelBinding;
class TPortDialog;
class TEdgePort;

class PortDialog : public QDialog {
public:
  PortDialog(QWidget* parent, TPortDialog& model, TEdgePort& port);
  // Shows the dialog modally over `parent` and returns the model's modal result (1 OK, 2 Cancel).
  static int Show(QWidget* parent, TPortDialog& model, TEdgePort& port);

private:
  void Ok();
  TPortDialog& model_;
  TEdgePort& port_;
  ModelBinding* binding_ = nullptr;
};

} // namespace quelmar
