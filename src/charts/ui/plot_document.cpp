/*
 * Carries the data browser's requests to the model of one chart window and asks the window for a
 * paced redraw where the chart has to follow. Both the window and its frame are held by QPointer,
 * which turns null if Qt destroys them first, so the methods test the pointer and then do nothing
 * or return an empty answer. The constructor puts the model's computations on hold and the first
 * SetUp ends that hold, unless another hold was already in force. The title carries a mark for
 * outdated results that Caption strips and SetCaption adds.
 */
#include "charts/ui/plot_document.h"

#include <utility>

#include <QEvent>
#include <QMdiSubWindow>

#include "charts/trace_settings.h"
#include "charts/ui/plot_window.h"
#include "frame/ui/main_window.h"
#include "frame/ui/print_preview_window.h"
#include "netdata/network_store.h"
#include "platform/number_text.h"

namespace quelmar {

PlotDocument::PlotDocument(MainWindow& main) : chart_(new PlotWindow()) {
  sub_ = main.AddChild(chart_);
  sub_->resize(chart_->size());
  // The browser's set-up of a new chart (its sources, its frequencies, its de-embedding box) asks
  // for the trace several times: it is computed once, as the set-up ends, so that a message of
  // the computation (a calibration that does not fit) is shown once. A chart made while saved
  // settings are read stays held until its traces are restored.
  TRecomputationHold& hold = chart_->Model().RecomputationHold;
  // Read before this chart's own Hold, after which Held could no longer tell whether somebody else
  // was holding. If so, SetUp must not end the hold.
  setUpEndsHold_ = !hold.Held();
  hold.Hold();
}

PlotDocument::~PlotDocument() {
  // The window goes with the next event round; its page routine goes now.
  if (chart_) fmPrintPreview.UnregisterPageGenerator(chart_.data());
  if (sub_) {
    sub_->hide();
    sub_->deleteLater();
  }
}

// Asks the window's pacer for a pull instead of drawing at once.
void PlotDocument::Redraw() {
  if (chart_) chart_->PullPaced();
}

std::string PlotDocument::Caption() const {
  return chart_ ? CaptionWithoutMark(chart_->windowTitle().toStdString()) : std::string();
}

void PlotDocument::SetCaption(const std::string& caption) {
  if (!chart_) return;
  const QString title = QString::fromStdString(CaptionWithMark(caption, outOfDate_));
  chart_->setWindowTitle(title);
  if (sub_) sub_->setWindowTitle(title);
}

void PlotDocument::SetResultsOutOfDate(bool outOfDate) {
  if (outOfDate == outOfDate_) return;
  // Caption gives the title without its mark. Setting it again after the flag has changed adds the
  // mark or leaves it off, and the mark cannot pile up.
  const std::string caption = Caption();
  outOfDate_ = outOfDate;
  SetCaption(caption);
}

void PlotDocument::ShowDocument() {
  if (!sub_) return;
  sub_->showNormal();
  sub_->raise();
}

void PlotDocument::SendToBack() {
  if (sub_) sub_->lower();
}

// A null first means that this is the first chart: it fills its frequency list from FrequencyList.
// With another chart given, the list is left alone here and the measurement is set to MeasS.
void PlotDocument::SetUp(TDocumentWindow* first) {
  if (!chart_) return;
  TPlotForm1& m = chart_->Model();
  const auto setUp = [&m, first] {
    if (!first) {
      // The first chart follows the current simulation's frequencies directly.
      for (double f : FrequencyList)
        m.FrequencyItems.push_back(ShortestText(f));
      // Index -1 stands for no selection when there are no frequencies.
      m.CFrequency = m.FrequencyItems.empty() ? -1 : 0;
    }
    m.CDataSourceChange();
    if (first) m.SetMeasurement(MeasS);
    m.CheckDEembedAvailability();
  };
  // The flag is read and cleared in one step, so the first call runs the set-up inside
  // RestoreTraces, and a later one runs it directly.
  if (std::exchange(setUpEndsHold_, false))
    m.RestoreTraces(setUp);
  else
    setUp();
  Redraw();
}

std::vector<std::string> PlotDocument::SourceItems() const {
  return chart_ ? chart_->Model().DataSourceItems : std::vector<std::string>{};
}

void PlotDocument::SetSourceItems(const std::vector<std::string>& items) {
  // An empty list is ignored and the chart keeps the sources it has. Otherwise the first new
  // source is selected, since the old index may not fit the new list.
  if (!chart_ || items.empty()) return;
  TPlotForm1& m = chart_->Model();
  m.DataSourceItems = items;
  m.CDataSource = 0;
  m.CDataSourceChange();
  Redraw();
}

void PlotDocument::AppendSource(const std::string& name) {
  // Does not redraw, so several sources can be appended before ShowSources asks for it.
  if (chart_) chart_->Model().DataSourceItems.push_back(name);
}

void PlotDocument::ShowSources() {
  Redraw();
}

void PlotDocument::SourceRemoved(int k) {
  if (!chart_) return;
  chart_->Model().DataSourceRemoved(k);
  Redraw();
}

std::vector<std::string> PlotDocument::FrequencyItems() const {
  return chart_ ? chart_->Model().FrequencyItems : std::vector<std::string>{};
}

void PlotDocument::SetFrequencyItems(const std::vector<std::string>& items) {
  if (!chart_) return;
  TPlotForm1& m = chart_->Model();
  m.FrequencyItems = items;
  m.CFrequency = items.empty() ? -1 : 0;
  Redraw();
}

void PlotDocument::InsertFrequency(int where, const std::string& text) {
  if (!chart_) return;
  chart_->Model().InsertFrequency(where, text);
  Redraw();
}

void PlotDocument::InitializeListOfPorts(int numPorts) {
  if (!chart_) return;
  chart_->Model().InitializeListOfPorts(numPorts);
  Redraw();
}

void PlotDocument::PortsRestored(int numPorts) {
  if (!chart_) return;
  chart_->Model().PortsRestored(numPorts);
  Redraw();
}

bool PlotDocument::RefreshesDuringRun() const {
  return chart_ && chart_->Model().RefreshData;
}

void PlotDocument::PlotCurrentSimulationTraces() {
  if (!chart_) return;
  // Needs no Redraw here, because the window's own method already puts in a request.
  chart_->RefreshCurrentSimulationTraces();
}

void PlotDocument::SetDeembedBox(bool enabledAndChecked) {
  if (!chart_) return;
  chart_->Model().SetDeembedBox(enabledAndChecked); // enabled; the tick is the trace's
  Redraw();
}

bool PlotDocument::DeembedBoxEnabled() const {
  return chart_ && chart_->Model().CkDeEmbEnabled;
}

void PlotDocument::SetTE10BoxVisible(bool visible) {
  if (!chart_) return;
  chart_->Model().CbTE10Visible = visible;
  Redraw();
}

void PlotDocument::CheckDEembedAvailability() {
  if (!chart_) return;
  chart_->Model().CheckDEembedAvailability();
  Redraw();
}

void PlotDocument::DeleteAllTrace() {
  if (!chart_) return;
  chart_->Model().DeleteAllTrace();
  Redraw();
}

void PlotDocument::BExportClick() {
  if (chart_) chart_->Model().BExportClick();
}

void PlotDocument::SetCustomMeasurements(const std::vector<std::string>& definitions) {
  if (!chart_) return;
  chart_->Model().SetCustomMeasurements(definitions);
  Redraw();
}

} // namespace quelmar
