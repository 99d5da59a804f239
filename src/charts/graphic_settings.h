// The graphic-settings file (".gos") beside a project: how its x-y charts, Smith and polar
// charts and rendered structure views were set up, so that a reopened project shows them again.
// Text, CR LF, one "//KEY=value" a line after "VERSION="; reals in the 23-character form; yes/no
// as "YES" and "NO"; colours as the 32-bit signed colour values of the original format
// (0x00BBGGRR, system colours negative). The reader parses the whole file into the settings
// model below before any window is touched, so a file is checked (every count and index
// against what it may refer to) without side effects; every field the reader reached carries
// a value, so the windows read before a format error are rebuilt as far as the file went.
// Format errors are GraphFormat_read_exception; nothing else escapes the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "charts/plot_form.h"
#include "netdata/data_browser.h"

namespace quelmar {

class PascalTextReader;

// A format error at a line of the file (line < 0: no line sentence).
class GraphFormat_read_exception : public std::runtime_error {
public:
  GraphFormat_read_exception(const std::string& err_msg, int line);
  int line_number;
};

// One trace block. x-y traces use every field, Smith traces only the ports, the antenna keys,
// EN_DEEMBED and the look.
struct TGosTrace {
  std::optional<int> IndexTrace, FromPort, ToPort, FromPortB, ToPortB;
  std::optional<std::string> Ang, Voltage, Distance;
  std::optional<int> FreqIndex, AntennaTypeM;
  std::optional<bool> MultiExcitation, TimeDomain;
  std::optional<std::string> KBeta; // the text as written
  std::optional<bool> UseKB, ViewStimulus;
  std::optional<std::string> Stimulus, FromTime, ToTime, NumTimePoints;
  std::optional<int> TypeMatrix;
  std::optional<bool> DB, EnDeembed;
  std::optional<int> KindPlot;
  std::optional<int> KindMarker; // point kind of the plot (0..6)
  std::optional<bool> ShowMarker;
  std::optional<std::int32_t> LineColor;
  std::optional<int> LineThickness, LineStyle; // pen style 0 solid .. 5 clear, 6 inside frame
  std::optional<std::int32_t> BorderColor, MarkerColor;
  std::optional<int> MarkerSize;
  std::optional<std::string> NameTrace;
};

struct TGosXYPlot {
  std::optional<std::string> Name;
  std::optional<bool> AutoLimitsX;
  std::optional<double> MinX, MaxX;
  std::optional<bool> AutoLimitsY;
  std::optional<double> MinY, MaxY;
  std::optional<int> StepX, StepY;
  std::optional<bool> ShowGridX, ShowGridY;
  std::optional<std::int32_t> FieldColor, Color;
  std::optional<bool> ShowLegend;
  std::optional<int> LegPosX, LegPosY;
  std::optional<std::string> LeftFormat, BottomFormat;
  std::vector<TGosTrace> Traces; // the last one may be cut short
};

struct TGosSmithPlot {
  bool Polar = false;
  std::optional<std::string> Name;
  std::optional<bool> ShowLegend;
  std::vector<TGosTrace> Traces;
};

struct TGos3DView {
  std::optional<std::string> Name;
  std::optional<bool> ShowCurrents, ShowVectorCurrents;
  std::optional<std::int32_t> BackgroundColor;
};

struct TGraphicSettings {
  int Version = 8;
  std::vector<TGosXYPlot> XYPlots;
  std::vector<TGosSmithPlot> SmithPlots;
  std::vector<TGos3DView> Views;
};

// What the indices of a file may refer to: entries of the first x-y chart's source choice and
// of its measurement choice.
struct TGosLimits {
  int SourceEntries = 1;
  int MeasurementEntries = static_cast<int>(BuiltInMeasurements.size());
};

// The file's text, always version 8 with every line.
std::string GraphicSettingsText(const TGraphicSettings& settings);

// Reads a file into `into` (which holds what was read when an error is raised). False when the
// first line is no "VERSION=" with 5, 6, 7 or 8: the file is ignored.
bool ReadGraphicSettings(PascalTextReader& file, const TGosLimits& limits, TGraphicSettings& into);

// Colours: the file's values and the charts' 0xRRGGBB.
std::int32_t ColorValueOf(std::uint32_t rgb);
std::uint32_t RgbOfColorValue(std::int32_t value);

// The settings of an x-y chart and back. Applying follows the order of the file: caption, axes,
// look, then per trace (the first one in place, the others added) source, ports, panel fields,
// measurement and look, each trace stored and recomputed once its name is in. Throws the
// parser's error for a Kaiser beta text that does not evaluate.
TGosXYPlot SettingsOfPlot(const TPlotForm1& form, const std::string& caption);
void ApplyPlotSettings(const TGosXYPlot& settings, TPlotForm1& form);

// An x-y chart window as the settings file sees it.
class TPlotFormDocument : public TDocumentWindow {
public:
  virtual TPlotForm1& Form() = 0;
  virtual void Refresh() = 0; // redraw from the model
  // The animation's point mark over point xpos of trace `trace`: a second mark at the same
  // point takes it away.
  virtual void MarkPoint(int /*xpos*/, int /*trace*/) {}
};

// Smith and polar charts and rendered structure views take their blocks through these when
// their windows are built.
class TSmithSettingsDocument {
public:
  virtual ~TSmithSettingsDocument() = default;
  virtual TGosSmithPlot GraphicSettings() const = 0;
  virtual void ApplyGraphicSettings(const TGosSmithPlot& settings) = 0;
};
class T3DViewSettingsDocument {
public:
  virtual ~T3DViewSettingsDocument() = default;
  virtual TGos3DView GraphicSettings() const = 0;
  virtual void ApplyGraphicSettings(const TGos3DView& settings) = 0;
};

// Writes the settings of the browser's windows (atomically: a failed write keeps the previous
// file). Throws std::runtime_error with the I/O message when the file cannot be written.
void SaveInfoToFIle(TFmDataBrowser& browser, const std::string& filename);
// Rebuilds the windows of a file over what RemoveAllGraphics left; nothing when the file does
// not exist or is ignored. A format error (or a text that does not evaluate) is shown in a
// warning box after the windows read so far are set up; an I/O error passes to the caller as
// std::runtime_error.
void LoadInfoFromFIle(TFmDataBrowser& browser, const std::string& filename);

} // namespace quelmar
