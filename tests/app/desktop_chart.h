// An x-y chart as the desktop's window holds it, over the chart's own model: a run rebuilds its
// first trace, the project's chart file sets it up and its save writes it from it, and the data
// browser's export of the results goes through it.
#pragma once

#include <string>
#include <vector>

#include "charts/graphic_settings.h"
#include "netdata/data_browser.h"

namespace quelmar {

class DesktopChart : public TPlotFormDocument {
public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  bool HasSourceSelector() const override { return true; }
  std::vector<std::string> SourceItems() const override { return form.DataSourceItems; }
  void SetSourceItems(const std::vector<std::string>& items) override { form.DataSourceItems = items; }
  void AppendSource(const std::string& name) override { form.DataSourceItems.push_back(name); }
  void InitializeListOfPorts(int numPorts) override { form.InitializeListOfPorts(numPorts); }
  void PortsRestored(int numPorts) override { form.PortsRestored(numPorts); }
  void DeleteAllTrace() override { form.DeleteAllTrace(); }
  TPlotForm1& Form() override { return form; }
  void BExportClick() override { form.BExportClick(); }
  void Refresh() override {}
  std::string caption;
  TPlotForm1 form;
};

} // namespace quelmar
