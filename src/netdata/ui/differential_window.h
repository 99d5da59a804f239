// The "Differential ports" window over TFmDifferentialCreator (one for the program's life): the
// port grid, the data-source choice, the hint and the buttons; and the symmetry wizard's window
// over TFmSymmetryHandler ("Post-Processor for symmetric structures"), made on first use.
#pragma once

#include <QWidget>

#include "netdata/differential_ports.h"
#include "netdata/symmetry_handler.h"

class QTableWidget;
class QTextEdit;

namespace quelmar {

class ModelBinding;

class DifferentialWindow : public QWidget {
public:
  explicit DifferentialWindow(QWidget* parent = nullptr);
  TFmDifferentialCreator& Model() { return model_; }
  void Pull();

private:
  TFmDifferentialCreator model_;
  ModelBinding* binding_ = nullptr;
  QTableWidget* grid_ = nullptr;
  bool pulling_ = false;
};

class SymmetryWizardWindow : public QWidget {
public:
  explicit SymmetryWizardWindow(QWidget* parent = nullptr);
  TFmSymmetryHandler& Model() { return model_; }
  void Pull();

private:
  TFmSymmetryHandler model_;
  ModelBinding* binding_ = nullptr;
  QTextEdit* page_ = nullptr;
};

// Asks where to save a Touchstone file of the given extension ("y4p"), starting at initial.
TFileChooser TouchstoneSaveChooser(QWidget* parent, const std::string& extension);

// The double click on the browser's tool nodes, the editor's commands: show the window (the
// wizard is made and started on first use). parent: the window the wizard belongs to.
void ShowDifferentialPorts();
void ShowSymmetryWizard(QWidget* parent);

} // namespace quelmar
