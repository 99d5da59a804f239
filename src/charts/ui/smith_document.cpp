/*
 * Wraps one SmithPlotWindow in an MDI child and gives the rest of the program a set of calls on
 * it. Changes go to the window's TSmithPlot model, and most end in Redraw, which asks for a paced
 * refresh instead of painting at once. The constructor places a hold on recomputation, and SetUp
 * ends it unless another hold was there first. The window may no longer be there, so the methods
 * test their pointers and then do nothing or return an empty value.
 */
#include "charts/ui/smith_document.h"

#include <utility>

#include <QMdiSubWindow>

#include "frame/ui/main_window.h"
#include "frame/ui/print_preview_window.h"
#include "netdata/network_store.h"
#include "platform/number_text.h"

namespace quelmar {

SmithDocument::SmithDocument(MainWindow& main, bool polar) : chart_(new SmithPlotWindow(polar)) {
  sub_ = main.AddChild(chart_);
  sub_->resize(chart_->size());
  // The browser's set-up of a new chart (its sources, its frequencies, its de-embedding box) asks
  // for the trace several times: it is computed once, as the set-up ends, so that a message of
  // the computation (a calibration that does not fit) is shown once. A chart made while saved
  // settings are read stays held until its traces are restored.
  TRecomputationHold& hold = chart_->Model().RecomputationHold;
  // Has to be read before Hold below, which would make the answer true every time. It tells SetUp
  // whether the hold is this document's own to end.
  setUpEndsHold_ = !hold.Held();
  hold.Hold();
}

SmithDocument::~SmithDocument() {
  // The window goes with the next event round; its page routine goes now.
  if (chart_) fmPrintPreview.UnregisterPageGenerator(chart_.data());
  if (sub_) {
    sub_->hide();
    sub_->deleteLater();
  }
}

void SmithDocument::Redraw() {
  if (chart_) chart_->PullPaced();
}

std::string SmithDocument::Caption() const {
  // The caption is given without the out-of-date mark, so callers can store it or pass it back to
  // SetCaption without doubling the mark.
  return chart_ ? CaptionWithoutMark(chart_->windowTitle().toStdString()) : std::string();
}

void SmithDocument::SetCaption(const std::string& caption) {
  if (!chart_) return;
  const QString title = QString::fromStdString(CaptionWithMark(caption, outOfDate_));
  chart_->setWindowTitle(title);
  if (sub_) sub_->setWindowTitle(title);
}

void SmithDocument::SetResultsOutOfDate(bool outOfDate) {
  if (outOfDate == outOfDate_) return;
  // The caption is read first and set again after the flag has changed, because SetCaption decides
  // from outOfDate_ whether to add the mark.
  const std::string caption = Caption();
  outOfDate_ = outOfDate;
  SetCaption(caption);
}

void SmithDocument::ShowDocument() {
  if (!sub_) return;
  sub_->showNormal();
  sub_->raise();
}

void SmithDocument::SendToBack() {
  if (sub_) sub_->lower();
}

void SmithDocument::SetUp(TDocumentWindow* first) {
  if (!chart_) return;
  TSmithPlot& m = chart_->Model();
  // With a first document, the frequencies and the source change are left alone and just the
  // de-embedding check runs.
  const auto setUp = [&m, first] {
    if (!first) {
      m.FrequencyItems.clear();
      for (double f : FrequencyList)
        m.FrequencyItems.push_back(ShortestText(f));
      // Index -1 means no choice, for an empty list; otherwise the first frequency is chosen.
      m.CFrequency = m.FrequencyItems.empty() ? -1 : 0;
      m.CDataSourceChange(); // a copy of the first chart's sources has done this already
    }
    m.CheckDEembedAvailability();
  };
  // The exchange clears the flag, so a second SetUp runs the steps directly and does not try to
  // end the hold again.
  if (std::exchange(setUpEndsHold_, false))
    m.RestoreTraces(setUp);
  else
    setUp();
  Redraw();
}

std::vector<std::string> SmithDocument::SourceItems() const {
  return chart_ ? chart_->Model().DataSourceItems : std::vector<std::string>{};
}

void SmithDocument::SetSourceItems(const std::vector<std::string>& items) {
  // An empty list leaves the present sources and choice as they are.
  if (!chart_ || items.empty()) return;
  TSmithPlot& m = chart_->Model();
  m.DataSourceItems = items;
  // The former index may not fit the new list, so the first source is chosen before the change
  // routine runs.
  m.CDataSource = 0;
  m.CDataSourceChange();
  Redraw();
}

void SmithDocument::AppendSource(const std::string& name) {
  // Nothing is redrawn here, so several names can be added in a row; ShowSources then brings them
  // to the screen.
  if (chart_) chart_->Model().DataSourceItems.push_back(name);
}

void SmithDocument::ShowSources() {
  Redraw();
}

void SmithDocument::SourceRemoved(int k) {
  if (!chart_) return;
  chart_->Model().DataSourceRemoved(k);
  Redraw();
}

std::vector<std::string> SmithDocument::FrequencyItems() const {
  return chart_ ? chart_->Model().FrequencyItems : std::vector<std::string>{};
}

void SmithDocument::SetFrequencyItems(const std::vector<std::string>& items) {
  if (!chart_) return;
  TSmithPlot& m = chart_->Model();
  m.FrequencyItems = items;
  m.CFrequency = items.empty() ? -1 : 0;
  Redraw();
}

void SmithDocument::InsertFrequency(int where, const std::string& text) {
  if (!chart_) return;
  chart_->Model().InsertFrequency(where, text);
  Redraw();
}

void SmithDocument::InitializeListOfPorts(int numPorts) {
  if (!chart_) return;
  chart_->Model().InitializeListOfPorts(numPorts);
  Redraw();
}

void SmithDocument::PortsRestored(int numPorts) {
  if (!chart_) return;
  chart_->Model().PortsRestored(numPorts);
  Redraw();
}

bool SmithDocument::RefreshesDuringRun() const {
  return chart_ && chart_->Model().RefreshData;
}

void SmithDocument::PlotCurrentSimulationTraces() {
  if (!chart_) return;
  // No Redraw is needed, since the window marks its traces stale and asks its pacer itself.
  chart_->RefreshCurrentSimulationTraces();
}

void SmithDocument::SetDeembedBox(bool enabledAndChecked) {
  if (!chart_) return;
  chart_->Model().SetDeembedBox(enabledAndChecked); // enabled; the tick is the trace's
  Redraw();
}

bool SmithDocument::DeembedBoxEnabled() const {
  return chart_ && chart_->Model().CkDeEmbEnabled;
}

void SmithDocument::CheckDEembedAvailability() {
  if (!chart_) return;
  chart_->Model().CheckDEembedAvailability();
  Redraw();
}

void SmithDocument::SetTE10BoxVisible(bool visible) {
  if (!chart_) return;
  chart_->Model().CbTE10Visible = visible;
  Redraw();
}

void SmithDocument::DeleteAllTrace() {
  if (!chart_) return;
  chart_->Model().DeleteAllTrace();
  Redraw();
}

TGosSmithPlot SmithDocument::GraphicSettings() const {
  if (!chart_) return {};
  return SettingsOfSmithPlot(chart_->Model(), Caption());
}

void SmithDocument::ApplyGraphicSettings(const TGosSmithPlot& settings) {
  if (!chart_) return;
  // A missing name keeps the present caption. A given one passes through SetCaption, so the
  // out-of-date mark is kept.
  if (settings.Name) SetCaption(*settings.Name);
  ApplySmithPlotSettings(settings, chart_->Model());
  Redraw();
}

} // namespace quelmar
