// The substrate window's dialogs and the shape dialogs over their models: the layer dialog
// (OKRightDlg), the layer deletion (FmDeleteDialog), the mesh options (FmMeshOption) and the
// shapes' material dialog (ResistDlg1, also in its de-embedding distance guise). Each is shown
// modally through Run(), which returns the model's modal result (1 OK, 2 Cancel, 12 "all");
// OK is refused while the model refuses it.
#pragma once

#include <QDialog>

namespace quelmar {

class ModelBinding;

class ModelDialog : public QDialog {
public:
  explicit ModelDialog(QWidget* parent);
  // Shows the dialog modally; `result` gives the model's modal result afterwards.
  int Run();
  void Pull();

protected:
  ModelBinding* binding_ = nullptr;
  std::function<int()> result_;
  std::function<void()> reset_;
};

class LayerDialog : public ModelDialog {
public:
  explicit LayerDialog(QWidget* parent = nullptr);
};

class DeleteLayerDialog : public ModelDialog {
public:
  explicit DeleteLayerDialog(QWidget* parent = nullptr);
};

class MeshOptionsDialog : public ModelDialog {
public:
  explicit MeshOptionsDialog(QWidget* parent = nullptr);
};

class MaterialDialog : public ModelDialog {
public:
  explicit MaterialDialog(QWidget* parent = nullptr);
};

} // namespace quelmar
