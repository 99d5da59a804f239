// A field window as a document of the data browser: the browser owns it through this adapter,
// which holds the window's MDI frame and hands the browser's requests to the window's model,
// each time with the store's solved run taken anew. Window: a QWidget with Model() (a
// TFieldWindowModel) and Make3DPlot().
#pragma once

#include <QMdiSubWindow>
#include <QPointer>

#include "fieldviews/field_window.h"
#include "fieldviews/ui/field_window_commands.h"
#include "frame/ui/main_window.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"

namespace quelmar {

template <class Window> class FieldDocument : public TDocumentWindow {
public:
  explicit FieldDocument(MainWindow& main) : window_(new Window) {
    sub_ = main.AddChild(window_);
    sub_->resize(window_->size());
  }
  ~FieldDocument() override {
    // A drawing that lets messages through keeps its model alive and finds the window gone.
    if (sub_) {
      sub_->hide();
      sub_->deleteLater();
    }
  }
  Window* View() const { return window_; }

  std::string Caption() const override {
    return window_ ? CaptionWithoutMark(window_->windowTitle().toStdString()) : std::string();
  }
  void SetCaption(const std::string& caption) override {
    if (!window_) return;
    const QString title = QString::fromStdString(CaptionWithMark(caption, outOfDate_));
    window_->setWindowTitle(title);
    if (sub_) sub_->setWindowTitle(title);
  }
  void SetResultsOutOfDate(bool outOfDate) override {
    if (outOfDate == outOfDate_) return;
    const std::string caption = Caption();
    outOfDate_ = outOfDate;
    SetCaption(caption);
  }
  void ShowDocument() override {
    if (!sub_) return;
    sub_->showNormal();
    sub_->raise();
  }
  void SendToBack() override {
    if (sub_) sub_->lower();
  }
  void SetUp(TDocumentWindow*) override {
    if (!window_) return;
    auto& m = window_->Model();
    m.Run = StoredSolvedRun();
    m.InitializeListOfPorts(static_cast<int>(ListaPorte.size()));
    m.PrepareRefresh(m.Run.PortCount());
    if (m.Run.HasResults()) window_->Make3DPlot(TDrawCause::Program);
  }
  std::vector<std::string> PortItems() const override {
    return window_ ? window_->Model().ComboPortItems : std::vector<std::string>{};
  }
  std::vector<std::string> FrequencyItems() const override {
    return window_ ? window_->Model().CFrequency.Items : std::vector<std::string>{};
  }
  void InsertFrequency(int where, const std::string& text) override {
    if (window_) window_->Model().InsertFrequency(where, text);
  }
  void InitializeListOfPorts(int numPorts) override {
    if (!window_) return;
    window_->Model().Run = StoredSolvedRun();
    window_->Model().InitializeListOfPorts(numPorts);
  }
  void UncheckFixedRange() override {
    if (window_) window_->Model().CBSetRange = false;
  }
  void ResultsReady(int portCount, bool availDataPlot) override {
    if (!window_) return;
    auto& m = window_->Model();
    m.Run = StoredSolvedRun();
    m.PrepareRefresh(portCount);
    if (availDataPlot) window_->Make3DPlot(TDrawCause::Program);
  }

private:
  bool outOfDate_ = false;
  QPointer<QMdiSubWindow> sub_;
  QPointer<Window> window_;
};

} // namespace quelmar
