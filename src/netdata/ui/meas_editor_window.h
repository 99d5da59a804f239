// The measurement editor ("Frequency Domain Measurement Editor") over FmMeasEditor: the list of
// definitions with its delete and clear buttons, the "New Measurement" group with identifier,
// expression and "Add to List", and OK, which sends the list to the charts and the file. Shown
// modally by the "Measurement Editor" command; hidden, not freed, between uses.
#pragma once

#include <QDialog>

class QListWidget;

namespace quelmar {

class ModelBinding;

class MeasEditorWindow : public QDialog {
public:
  explicit MeasEditorWindow(QWidget* parent = nullptr);
  ~MeasEditorWindow() override; // the model outlives the window: its hook must not
  // Writes the model into the widgets.
  void Pull();

private:
  ModelBinding* binding_ = nullptr;
  QListWidget* list_ = nullptr;
};

} // namespace quelmar
