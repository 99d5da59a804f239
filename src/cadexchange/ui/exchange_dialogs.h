// The Qt dialogs over FmImportDLG and FmDialogExportDXF: widgets named as the model's controls,
// bound both ways; each Show runs the dialog modally and answers mrOk or mrCancel.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QRadioButton;

namespace quelmar {

class TFmImportDLG;
class TFmDialogExportDXF;

class ImportDialog : public QDialog {
public:
  ImportDialog(QWidget* parent, TFmImportDLG& model);
  static int Show(QWidget* parent, TFmImportDLG& model);
  void Pull();

private:
  void Run(const std::function<void()>& change);
  TFmImportDLG& m_;
  QListWidget *layers_, *skipped_, *structures_;
  QComboBox *emLayer_, *structureChoice_, *units_;
  QGroupBox* group_;
  QCheckBox *metric_, *asImage_, *discard_, *skipOverlap_, *autoMap_;
  bool pulling_ = false;
};

class ExportDialog : public QDialog {
public:
  ExportDialog(QWidget* parent, TFmDialogExportDXF& model);
  static int Show(QWidget* parent, TFmDialogExportDXF& model);
  void Pull();

private:
  void Run(const std::function<void()>& change);
  TFmDialogExportDXF& m_;
  QListWidget* layers_;
  QGroupBox *radio_, *units_;
  QRadioButton *lines_, *polygons_;
  QComboBox* unitList_;
  QCheckBox* metric_;
  bool pulling_ = false;
};

} // namespace quelmar
