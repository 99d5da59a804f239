/*
 * Passes the data browser's requests on to the contour window and its model. Requests that follow
 * a change of ports or results first replace the model's run with a new snapshot, then refresh the
 * lists, and draw last. The frame and the window are guarded pointers that turn null when Qt
 * deletes their objects, so the methods test them before use.
 */
#include "fieldviews/ui/contour_document.h"

#include <QMdiSubWindow>

#include "frame/ui/hide_on_close.h"
#include "frame/ui/main_window.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/number_text.h"

namespace quelmar {

ContourDocument::ContourDocument(MainWindow& main) : window_(new ContourPlotWindow) {
  sub_ = main.AddChild(window_);
  sub_->installEventFilter(new HideOnClose(sub_));
  sub_->resize(window_->size());
}

ContourDocument::~ContourDocument() {
  // A drawing that pumps messages finds the window gone through its guard and stops.
  if (sub_) {
    // The frame vanishes at once, but its deletion waits for the event loop, so code of the window
    // still on the call stack is not cut off here.
    sub_->hide();
    sub_->deleteLater();
  }
}

std::string ContourDocument::Caption() const {
  return window_ ? window_->windowTitle().toStdString() : std::string();
}

void ContourDocument::SetCaption(const std::string& caption) {
  if (!window_) return;
  window_->setWindowTitle(QString::fromStdString(caption));
  if (sub_) sub_->setWindowTitle(QString::fromStdString(caption));
}

void ContourDocument::ShowDocument() {
  if (!sub_) return;
  sub_->showNormal();
  sub_->raise();
}

void ContourDocument::SendToBack() {
  if (sub_) sub_->lower();
}

void ContourDocument::SetUp(TDocumentWindow* first) {
  if (!window_) return;
  TFmContourPlot& m = window_->Model();
  m.Run = SnapshotSolvedRun();
  m.InitializeListOfPorts(static_cast<int>(ListaPorte.size()));
  // An existing document supplies its frequency texts, so both list the same entries. Otherwise
  // the texts are appended from FrequencyList, which counts on a model whose list is still empty.
  if (first) {
    m.CFrequencyItems = first->FrequencyItems();
  } else {
    for (double f : FrequencyList)
      m.CFrequencyItems.push_back(ShortestText(f));
  }
  m.PrepareRefresh(m.Run.PortCount());
  if (m.Run.HasResults()) window_->Make3DPlot();
}

std::vector<std::string> ContourDocument::FrequencyItems() const {
  return window_ ? window_->Model().CFrequencyItems : std::vector<std::string>{};
}

void ContourDocument::SetFrequencyItems(const std::vector<std::string>& items) {
  if (!window_) return;
  window_->Model().CFrequencyItems = items;
  // The first entry becomes the selected one; -1 marks an empty list.
  window_->Model().CFrequencyIndex = items.empty() ? -1 : 0;
}

void ContourDocument::InsertFrequency(int where, const std::string& text) {
  if (window_) window_->Model().InsertFrequency(where, text);
}

void ContourDocument::InitializeListOfPorts(int numPorts) {
  if (!window_) return;
  window_->Model().Run = SnapshotSolvedRun();
  window_->Model().InitializeListOfPorts(numPorts);
}

void ContourDocument::ResultsReady(int portCount, bool availDataPlot) {
  if (!window_) return;
  TFmContourPlot& m = window_->Model();
  // The new run must be in place before PrepareRefresh and the drawing, which work on the model.
  m.Run = SnapshotSolvedRun();
  m.PrepareRefresh(portCount);
  if (availDataPlot) window_->Make3DPlot();
}

} // namespace quelmar
