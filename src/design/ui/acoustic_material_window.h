// The acoustic material window over TFmAcousticMat: the layer grid, the material's name and its
// linked variables, the lumped-analysis box, the comments and the File menu; and its document
// adapter for the data browser.
#pragma once

#include <QWidget>

#include "design/acoustic_material.h"
#include "netdata/ui/mdi_document.h"

class QPlainTextEdit;
class QTableWidget;

namespace quelmar {

class ModelBinding;

class AcousticMaterialWindow : public QWidget {
public:
  explicit AcousticMaterialWindow(QWidget* parent = nullptr);
  TFmAcousticMat& Model() { return model_; }
  void Pull();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void PullGrid();
  void DeleteSelectedRows();
  TFmAcousticMat model_;
  ModelBinding* binding_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  bool pulling_ = false;
};

class AcousticMaterialDocument : public MdiDocument, public TAcousticMaterialWindow {
public:
  explicit AcousticMaterialDocument(MainWindow* main);
  ~AcousticMaterialDocument() override;
  AcousticMaterialWindow* Window() const { return static_cast<AcousticMaterialWindow*>(widget_.data()); }
  TFmAcousticMat& Material() override { return Window()->Model(); }
  void UpdateVariable(double fGHz) override { Material().UpdateVariable(fGHz); }

protected:
  void CaptionChanged(const std::string& caption) override;
};

} // namespace quelmar
