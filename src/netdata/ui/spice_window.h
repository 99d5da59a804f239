// The SPICE extractor window over TFmSpiceDialog: the netlist text, the data-source panel at the
// bottom and the menu bar; and its document adapter, which keeps the source list and the
// "De-Embedded" box in step with the data browser.
#pragma once

#include <QWidget>

#include "frame/ui/slot_guard.h"
#include "netdata/spice_window.h"
#include "netdata/ui/mdi_document.h"

class QPlainTextEdit;
class QComboBox;

namespace quelmar {

class ModelBinding;

class SpiceWindow : public QWidget {
public:
  explicit SpiceWindow(QWidget* parent = nullptr);
  TFmSpiceDialog& Model() { return model_; }
  void Pull();
  void Save(); // Save with its dialog

private:
  TFmSpiceDialog model_;
  ModelBinding* binding_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QComboBox* source_ = nullptr;
  bool pulling_ = false;
};

class SpiceDocument : public MdiDocument {
public:
  explicit SpiceDocument(MainWindow* main);
  SpiceWindow* Window() const { return static_cast<SpiceWindow*>(widget_.data()); }
  bool HasSourceSelector() const override { return true; }
  std::vector<std::string> SourceItems() const override;
  void SetSourceItems(const std::vector<std::string>& items) override;
  void AppendSource(const std::string& name) override;
  void ShowSources() override;
  void SourceRemoved(int k) override;
  void SetDeembedBox(bool enabledAndChecked) override;
  bool DeembedBoxEnabled() const override;
  bool Unsaved() override { return Window() && Window()->Model().CircuitModified; }
  // A save that fails says why and leaves the text unsaved; the other questions still come.
  void SaveUnsaved() override {
    RunGuarded([this] {
      if (Window()) Window()->Save();
    });
  }
};

} // namespace quelmar
