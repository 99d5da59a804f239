// libFuzzer harness for the graphic-settings reader: the first byte sets how many data sources
// and custom measurements the charts list, the rest is the file. What was read is then applied
// to a chart model, as reopening a project does. Built and run briefly under ASan/UBSan by
// scripts/fuzz.
#include <cstdint>
#include <exception>
#include <string>

#include "charts/graphic_settings.h"
#include "platform/pascal_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int shape = size ? data[0] : 0;
  quelmar::TGosLimits limits;
  limits.SourceEntries = 1 + (shape & 3);
  limits.MeasurementEntries = 9 + (shape >> 4);
  std::string text;
  if (size > 1) text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  quelmar::PascalTextReader file = quelmar::PascalTextReader::FromString(text);
  quelmar::TGraphicSettings settings;
  try {
    quelmar::ReadGraphicSettings(file, limits, settings);
  } catch (const quelmar::GraphFormat_read_exception&) {
  }
  for (const quelmar::TGosXYPlot& plot : settings.XYPlots) {
    quelmar::TPlotForm1 form;
    form.DataSourceItems.resize(static_cast<std::size_t>(limits.SourceEntries), "source");
    form.MeasurementItems.resize(static_cast<std::size_t>(limits.MeasurementEntries), "custom");
    try {
      quelmar::ApplyPlotSettings(plot, form);
    } catch (const std::exception&) { // a text that does not evaluate; the reader reports it
    }
    quelmar::GraphicSettingsText({8, {quelmar::SettingsOfPlot(form, "chart")}, {}, {}});
  }
  return 0;
}
