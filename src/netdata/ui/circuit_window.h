// The circuit window over TFmCircuitDialog: the netlist editor (with its pop-up menu), the
// "Run Settings" box and the menu bar; and its document adapter for the data browser.
#pragma once

#include <QWidget>

#include "frame/ui/slot_guard.h"
#include "netdata/circuit_window.h"
#include "netdata/ui/mdi_document.h"

class QPlainTextEdit;

namespace quelmar {

class ModelBinding;

class CircuitWindow : public QWidget {
public:
  explicit CircuitWindow(QWidget* parent = nullptr);
  TFmCircuitDialog& Model() { return model_; }
  void Pull();
  void SaveAs(); // Save As with the netlist dialog

private:
  void BuildMenus(QWidget* menuBar);
  void ShowPopup(const QPoint& at);
  TFmCircuitDialog model_;
  ModelBinding* binding_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  bool pulling_ = false;
};

class CircuitDocument : public MdiDocument {
public:
  explicit CircuitDocument(MainWindow* main);
  CircuitWindow* Window() const { return static_cast<CircuitWindow*>(widget_.data()); }
  TFmCircuitDialog* Circuit() override { return Window() ? &Window()->Model() : nullptr; }
  bool Unsaved() override { return Window() && Window()->Model().circuitModified; }
  // A save that fails says why and leaves the text unsaved; the other questions still come.
  void SaveUnsaved() override {
    RunGuarded([this] {
      if (Window()) Window()->SaveAs();
    });
  }

protected:
  void CaptionChanged(const std::string& caption) override;
};

} // namespace quelmar
