// The contour plot as a document of the data browser: the browser owns it through this adapter,
// which holds the window's MDI frame and hands the browser's requests to the window's model,
// each time with the program's run taken anew.
#pragma once

#include <QPointer>

#include "fieldviews/ui/contour_plot_window.h"
#include "netdata/data_browser.h"

class QMdiSubWindow;

namespace quelmar {

class MainWindow;

class ContourDocument : public TDocumentWindow {
public:
  explicit ContourDocument(MainWindow& main);
  ~ContourDocument() override;
  ContourPlotWindow* Window() const { return window_; }

  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;
  void ShowDocument() override;
  void SendToBack() override;
  void SetUp(TDocumentWindow* first) override;
  std::vector<std::string> FrequencyItems() const override;
  void SetFrequencyItems(const std::vector<std::string>& items) override;
  void InsertFrequency(int where, const std::string& text) override;
  void InitializeListOfPorts(int numPorts) override;
  void ResultsReady(int portCount, bool availDataPlot) override;

private:
  QPointer<QMdiSubWindow> sub_;
  QPointer<ContourPlotWindow> window_;
};

} // namespace quelmar
