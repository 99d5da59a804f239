// The x-y chart window as a document of the data browser: the browser owns it through this
// adapter, which holds the window's MDI frame (freed with the adapter) and passes the browser's
// requests to the chart's model, then redraws. Closing the frame only hides it; the browser's
// delete command or reset frees it.
#pragma once

#include <QPointer>

#include "charts/graphic_settings.h"
#include "charts/ui/plot_window.h"

class QMdiSubWindow;

namespace quelmar {

class MainWindow;

class PlotDocument : public TPlotFormDocument {
public:
  explicit PlotDocument(MainWindow& main);
  ~PlotDocument() override;
  PlotWindow* Window() const { return chart_; }
  TPlotForm1& Form() override { return chart_ ? chart_->Model() : orphan_; }
  void Refresh() override { Redraw(); }
  void MarkPoint(int xpos, int trace) override {
    if (chart_) chart_->MarkPoint(xpos, trace);
  }

  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;
  void SetResultsOutOfDate(bool outOfDate) override;
  void ShowDocument() override;
  void SendToBack() override;
  void SetUp(TDocumentWindow* first) override;
  bool HasSourceSelector() const override { return true; }
  std::vector<std::string> SourceItems() const override;
  void SetSourceItems(const std::vector<std::string>& items) override;
  void AppendSource(const std::string& name) override;
  void ShowSources() override;
  void SourceRemoved(int k) override;
  std::vector<std::string> FrequencyItems() const override;
  void SetFrequencyItems(const std::vector<std::string>& items) override;
  void InsertFrequency(int where, const std::string& text) override;
  void InitializeListOfPorts(int numPorts) override;
  void PortsRestored(int numPorts) override;
  bool RefreshesDuringRun() const override;
  void PlotCurrentSimulationTraces() override;
  void SetDeembedBox(bool enabledAndChecked) override;
  bool DeembedBoxEnabled() const override;
  void SetTE10BoxVisible(bool visible) override;
  void CheckDEembedAvailability() override;
  void DeleteAllTrace() override;
  void BExportClick() override;
  void SetCustomMeasurements(const std::vector<std::string>& definitions) override;

private:
  bool outOfDate_ = false;
  bool setUpEndsHold_ = false; // the chart's computations wait for the end of SetUp

  void Redraw();
  QPointer<QMdiSubWindow> sub_;
  QPointer<PlotWindow> chart_;
  TPlotForm1 orphan_; // what Form() gives once the window is gone
};

} // namespace quelmar
