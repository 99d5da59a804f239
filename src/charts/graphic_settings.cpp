/*
 * Saves the look of the open chart and view windows as a line-based text of KEY=value pairs and
 * rebuilds the windows from it. Saving collects a TGraphicSettings from the browser's documents,
 * GosWriter turns it into text, and the file is replaced in one step. Loading runs the other way:
 * GosParser fills the same model, then the windows are reused or created and the model is applied
 * to them trace by trace. Key order is the contract between writer and parser, so a key added to
 * one must go to the same place in the other. Model fields are optional, and an unset one leaves
 * the window's own value alone.
 */
#include "charts/graphic_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"
#include "solver/settings_section.h"

namespace quelmar {

namespace {

constexpr const char* kLineSentence =
    "Error occured at or near line number of the file .gos (Graphic Options/Settings) ";
constexpr const char* kUnlinkedSource = "Unable to link with the proper data source graph being specified";
constexpr const char* kNoPlotCount =
    "Invalid format: specification about the number of rectangular plots not found";
constexpr const char* kNoSmithCount =
    "Invalid format: specification about the number of Smith plots not found";
constexpr const char* kNoViewCount = "Invalid format: specification about the number of 3D Views not found";

constexpr int kPointKinds = 7; // rectangle, ellipse, diamond, cross, ball, triangle, down triangle
constexpr int kPenStyles = 7;  // solid, dash, dot, dash-dot, dash-dot-dot, clear, inside frame
constexpr int kPenInsideFrame = 6;
// Exclusive upper ends for Index: KINDPLOT and ANTENNATYPEM accept 0 to 3, and 4 already counts as
// a format error.
constexpr int kPlotParts = 4;
constexpr int kAntennaKinds = 4;

// The kind of block being read. It chooses the ending of an error message and also which keys a
// trace must or may have.
enum class Block { XY, Smith, View };

std::string NotFound(const std::string& key, Block block) {
  std::string name = key.substr(2, key.size() - 3); // "//NAME=" -> "NAME"
  // The message names this key LINEATTR, so the text differs here from the key in the file.
  if (name == "LINETHICKNESS") name = "LINEATTR";
  const char* suffix = block == Block::XY      ? " of rectangular plot not found"
                       : block == Block::Smith ? " of Smith plot not found"
                                               : " of 3D View not found";
  return "Invalid format: specification about " + name + suffix;
}

// Reads the file line by line with the project file's key rules; keys are compared upper-cased.
class GosParser {
public:
  GosParser(PascalTextReader& file, const TGosLimits& limits) : file_(file), limits_(limits) {}

  // Returns false, without a message, when the first line is not a version from 5 to 8. Later
  // format errors throw instead. Each block is appended to the model before it is read, so after a
  // throw the model still holds what was read up to the bad line, and LoadInfoFromFIle applies
  // that part.
  bool Read(TGraphicSettings& s) {
    Next();
    if (key_ != "VERSION=" || status_ != 0 || int_ < 5 || int_ > 8) return false;
    s.Version = version_ = int_;
    const int plots = Count("//NUMRECTANGULARPLOTS=", kNoPlotCount);
    // The end of the file also ends the loop, so a count larger than the number of blocks does not
    // by itself append empty plots without limit.
    for (int o = 0; o < plots && !file_.Eof(); ++o)
      ReadPlot(s.XYPlots.emplace_back());
    const int smiths = Count("//NUMSMITHPLOTS=", kNoSmithCount);
    for (int o = 0; o < smiths && !file_.Eof(); ++o)
      ReadSmith(s.SmithPlots.emplace_back());
    // A version 5 text has no 3D view section, so asking for its count there would fail on a valid
    // file.
    if (version_ >= 6) {
      const int views = Count("//NUM3DVIEWS=", kNoViewCount);
      for (int o = 0; o < views && !file_.Eof(); ++o)
        ReadView(s.Views.emplace_back());
    }
    Next(); // the end marker, not looked at
    return true;
  }

private:
  // Moves to the next line and overwrites the whole parser state: key, text, number, status and
  // line number. A value must be taken from these fields before the next call.
  void Next() { ReadKeyValueLine(file_, real_, int_, status_, key_, value_, line_); }
  [[noreturn]] void Fail(const std::string& text) const { throw GraphFormat_read_exception(text, line_); }
  void Require(const std::string& key, Block block) const {
    if (key_ != key) Fail(NotFound(key, block));
  }
  void Expect(const std::string& key, Block block) {
    Next();
    Require(key, block);
  }
  // Anything other than exactly YES reads as false; it is not reported as a format error.
  bool Yes() const { return value_ == "YES"; }

  // Reads a section's count line. Zero is valid and gives an empty section; a wrong key or a
  // negative number stops the parse with the given message.
  int Count(const char* key, const char* message) {
    Next();
    if (key_ != key || int_ < 0) Fail(message);
    return int_;
  }
  // An index the file gives must lie in [0, end); a count or size must not be negative.
  int Index(const std::string& key, Block block, int value, int end) const {
    if (value < 0 || value >= end) Fail(NotFound(key, block));
    return value;
  }
  // The end is exclusive, so the largest accepted value is INT32_MAX - 1.
  int Whole(const std::string& key, Block block) const { return Index(key, block, int_, INT32_MAX); }
  // A port of a trace; a chart of a project without ports has none to choose and is written -1.
  int Port(const std::string& key, Block block) const { return int_ == -1 ? -1 : Whole(key, block); }
  // Refuses infinity and NaN, which would otherwise reach the chart as axis limits.
  double Finite(const std::string& key, Block block) const {
    if (!std::isfinite(real_)) Fail(NotFound(key, block));
    return real_;
  }

  void ReadPlot(TGosXYPlot& p) {
    const Block b = Block::XY;
    Next();
    Require("//NAME=", b);
    p.Name = value_;
    // The comma runs Expect first, so the value assigned belongs to the key just checked. The same
    // pattern is used throughout the block readers.
    Expect("//AUTOLIMITSX=", b), p.AutoLimitsX = Yes();
    Expect("//MINX=", b), p.MinX = Finite("//MINX=", b);
    Expect("//MAXX=", b), p.MaxX = Finite("//MAXX=", b);
    Expect("//AUTOLIMITSY=", b), p.AutoLimitsY = Yes();
    Expect("//MINY=", b), p.MinY = Finite("//MINY=", b);
    Expect("//MAXY=", b), p.MaxY = Finite("//MAXY=", b);
    // Only the low byte is kept, with no error for larger numbers: 260 is read as 4.
    Expect("//STEPX=", b), p.StepX = int_ & 0xFF;
    Expect("//STEPY=", b), p.StepY = int_ & 0xFF;
    Expect("//SHOWGRIDX=", b), p.ShowGridX = Yes();
    Expect("//SHOWGRIDY=", b), p.ShowGridY = Yes();
    // Colours are kept as signed values, because a system colour has its top bit set and is
    // therefore negative. RgbOfColorValue resolves them when they are applied.
    Expect("//FIELDCOLOR=", b), p.FieldColor = int_;
    Expect("//COLOR=", b), p.Color = int_;
    Expect("//SHOWLEGEND=", b), p.ShowLegend = Yes();
    Expect("//LEGPOSX=", b), p.LegPosX = int_;
    Expect("//LEGPOSY=", b), p.LegPosY = int_;
    Expect("//LEFTFORMAT=", b), p.LeftFormat = value_;
    Expect("//BOTTOMFORMAT=", b), p.BottomFormat = value_;
    Expect("//NUMTRACES=", b);
    const int traces = Whole("//NUMTRACES=", b);
    for (int j = 0; j < traces; ++j)
      ReadTrace(p.Traces.emplace_back(), b);
  }

  void ReadSmith(TGosSmithPlot& p) {
    const Block b = Block::Smith;
    Next();
    // From version 7 on, a line before the name tells the two chart kinds apart by its key alone;
    // its value is not used. Any key other than //POLARPLOT= gives a Smith chart. Older texts
    // begin directly with the name, so no extra line may be consumed for them.
    if (version_ >= 7) {
      p.Polar = key_ == "//POLARPLOT=";
      Next();
    }
    Require("//NAME=", b);
    p.Name = value_;
    Expect("//SHOWLEGEND=", b), p.ShowLegend = Yes();
    Expect("//NUMTRACES=", b);
    const int traces = Whole("//NUMTRACES=", b);
    for (int j = 0; j < traces; ++j)
      ReadTrace(p.Traces.emplace_back(), b);
  }

  void ReadView(TGos3DView& v) {
    const Block b = Block::View;
    Next();
    Require("//NAME=", b);
    v.Name = value_;
    Expect("//SHOWCURRENTS=", b), v.ShowCurrents = Yes();
    Expect("//SHOWVECTORCURRENTS=", b), v.ShowVectorCurrents = Yes();
    Expect("//BACKGROUNDCOLOR=", b), v.BackgroundColor = int_;
  }

  // Takes the current line if its key matches and then reads the next one; otherwise it leaves the
  // line for the following call. A chain of calls thus skips absent keys but needs the present
  // ones in the written order. With only //ANG= and //FREQINDEX= in an x-y trace, the calls for
  // voltage and distance pass over the second line untouched. The value is a callable so that it
  // is only range-checked when the key is there.
  template <class T, class F> void Optional(const char* key, std::optional<T>& field, F value) {
    if (key_ != key) return;
    field = value();
    Next();
  }

  // Reads one trace with a line of look-ahead: from the second port pair on, the next line is
  // already loaded when its key is tested. That is why the first mandatory key after the optional
  // ones is checked with Require, while Expect would skip a line.
  void ReadTrace(TGosTrace& t, Block b) {
    Expect("//INDEXTRACE=", b);
    // The index must name an entry of the data source list whose length was passed in through the
    // limits. It has a message of its own because the file may be well formed and yet belong to a
    // project with fewer sources.
    if (int_ < 0 || int_ >= limits_.SourceEntries) Fail(kUnlinkedSource);
    t.IndexTrace = int_;
    Expect("//FROMPORT=", b), t.FromPort = Port("//FROMPORT=", b);
    Expect("//TOPORT=", b), t.ToPort = Port("//TOPORT=", b);
    Next();
    // The second port pair is optional in every version, but only for rectangular plots. Once
    // //FROMPORTB= is present, //TOPORTB= must follow.
    if (b == Block::XY && key_ == "//FROMPORTB=") {
      t.FromPortB = Port("//FROMPORTB=", b);
      Expect("//TOPORTB=", b), t.ToPortB = Port("//TOPORTB=", b);
      Next();
    }
    // Versions 5 and 6 go straight from the ports to the mandatory keys, so an optional key in
    // such a text fails the Require below.
    if (version_ >= 7) {
      auto text = [this] { return value_; };
      auto yes = [this] { return Yes(); };
      Optional("//ANG=", t.Ang, text);
      if (b == Block::XY) {
        Optional("//VOLTAGE=", t.Voltage, text);
        Optional("//DISTANCE=", t.Distance, text);
      }
      // A chart whose frequency list is empty (after New or an import) has no choice: -1.
      Optional("//FREQINDEX=", t.FreqIndex, [&] { return int_ == -1 ? -1 : Whole("//FREQINDEX=", b); });
      Optional("//ANTENNATYPEM=", t.AntennaTypeM,
               [&] { return Index("//ANTENNATYPEM=", b, int_, kAntennaKinds); });
      Optional("//MULTIEXCITATION=", t.MultiExcitation, yes);
      if (b == Block::XY) {
        Optional("//TIMEDOMAIN=", t.TimeDomain, yes);
        Optional("//KBETA=", t.KBeta, text);
        Optional("//USEKB=", t.UseKB, yes);
        Optional("//VIEWSTIMULUS=", t.ViewStimulus, yes);
        Optional("//STIMULUS=", t.Stimulus, text);
        Optional("//FROMTIME=", t.FromTime, text);
        Optional("//TOTIME=", t.ToTime, text);
        Optional("//NUMTIMEPOINTS=", t.NumTimePoints, text);
      }
    }
    if (b == Block::XY) {
      Require("//TYPEMATRIX=", b);
      t.TypeMatrix = Index("//TYPEMATRIX=", b, int_, limits_.MeasurementEntries);
      Expect("//DB=", b), t.DB = Yes();
      Expect("//EN_DEEMBED=", b), t.EnDeembed = Yes();
      Expect("//KINDPLOT=", b), t.KindPlot = Index("//KINDPLOT=", b, int_, kPlotParts);
    } else {
      Require("//EN_DEEMBED=", b);
      t.EnDeembed = Yes();
    }
    // The mask comes before the range check, so only the low byte is judged: 257 is accepted as
    // kind 1, while 7 is refused.
    Expect("//KINDMARKER=", b), t.KindMarker = Index("//KINDMARKER=", b, int_ & 0xFF, kPointKinds);
    Expect("//SHOWMARKER=", b), t.ShowMarker = Yes();
    Expect("//LINECOLOR=", b), t.LineColor = int_;
    Expect("//LINETHICKNESS=", b), t.LineThickness = int_ & 0xFFFF;
    Expect("//LINESTYLE=", b), t.LineStyle = Index("//LINESTYLE=", b, int_ & 0xFF, kPenStyles);
    Expect("//BORDERCOLOR=", b), t.BorderColor = int_;
    Expect("//MARKERCOLOR=", b), t.MarkerColor = int_;
    Expect("//MARKERSIZE=", b), t.MarkerSize = Whole("//MARKERSIZE=", b);
    Expect("//NAMETRACE=", b), t.NameTrace = value_;
  }

  PascalTextReader& file_;
  TGosLimits limits_;
  int version_ = 8;
  double real_ = 0;
  int int_ = 0, status_ = 0, line_ = 0;
  std::string key_, value_;
};

// Writes each line of a settings model; every field is expected to hold its value.
class GosWriter {
public:
  std::string Take() { return out_.Take(); }

  // All other overloads end here, so the flattening covers every line written. Each CR and each LF
  // becomes one space, so a CR LF pair leaves two.
  void Line(const char* key, const std::string& text) {
    // A line end inside a caption or an expression would start a line of its own.
    std::string flat = text;
    std::replace_if(
        flat.begin(), flat.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    out_.Write(key).Writeln(flat);
  }
  void Line(const char* key, const std::optional<std::string>& v) { Line(key, v.value_or("")); }
  // An unset number is written as 0, and an unset text or flag as empty or NO. A model that was
  // only partly filled therefore comes back from the file with those values set, no longer unset.
  void Line(const char* key, const std::optional<int>& v) { Line(key, IntToStr(v.value_or(0))); }
  void Line(const char* key, const std::optional<bool>& v) {
    // The explicit std::string selects the text overload. A bare character pointer converts to
    // std::string, to the optional text and to the optional bool alike, and the call would be
    // ambiguous.
    Line(key, std::string(v.value_or(false) ? "YES" : "NO"));
  }
  void Line(const char* key, const std::optional<double>& v) { Line(key, RealText23(v.value_or(0))); }

  void Plot(const TGosXYPlot& p) {
    Line("//NAME=", p.Name);
    Line("//AUTOLIMITSX=", p.AutoLimitsX);
    Line("//MINX=", p.MinX);
    Line("//MAXX=", p.MaxX);
    Line("//AUTOLIMITSY=", p.AutoLimitsY);
    Line("//MINY=", p.MinY);
    Line("//MAXY=", p.MaxY);
    Line("//STEPX=", p.StepX);
    Line("//STEPY=", p.StepY);
    Line("//SHOWGRIDX=", p.ShowGridX);
    Line("//SHOWGRIDY=", p.ShowGridY);
    Line("//FIELDCOLOR=", p.FieldColor);
    Line("//COLOR=", p.Color);
    Line("//SHOWLEGEND=", p.ShowLegend);
    Line("//LEGPOSX=", p.LegPosX);
    Line("//LEGPOSY=", p.LegPosY);
    Line("//LEFTFORMAT=", p.LeftFormat);
    Line("//BOTTOMFORMAT=", p.BottomFormat);
    Line("//NUMTRACES=", IntToStr(static_cast<std::int64_t>(p.Traces.size())));
    for (const TGosTrace& t : p.Traces)
      Trace(t, true);
  }

  void Smith(const TGosSmithPlot& p) {
    // The line carries its meaning in the key and has an empty value. ReadSmith expects it ahead
    // of the name from version 7 on.
    Line(p.Polar ? "//POLARPLOT=" : "//SMITHCHART=", std::string());
    Line("//NAME=", p.Name);
    Line("//SHOWLEGEND=", p.ShowLegend);
    Line("//NUMTRACES=", IntToStr(static_cast<std::int64_t>(p.Traces.size())));
    for (const TGosTrace& t : p.Traces)
      Trace(t, false);
  }

  void View(const TGos3DView& v) {
    Line("//NAME=", v.Name);
    Line("//SHOWCURRENTS=", v.ShowCurrents);
    Line("//SHOWVECTORCURRENTS=", v.ShowVectorCurrents);
    Line("//BACKGROUNDCOLOR=", v.BackgroundColor);
  }

private:
  // Writes the optional keys even when they are unset, in the order ReadTrace tests them. With xy
  // false it leaves out the keys that a Smith or polar trace does not accept; writing one there
  // would make the text unreadable.
  void Trace(const TGosTrace& t, bool xy) {
    Line("//INDEXTRACE=", t.IndexTrace);
    Line("//FROMPORT=", t.FromPort);
    Line("//TOPORT=", t.ToPort);
    if (xy) {
      Line("//FROMPORTB=", t.FromPortB);
      Line("//TOPORTB=", t.ToPortB);
    }
    Line("//ANG=", t.Ang);
    if (xy) {
      Line("//VOLTAGE=", t.Voltage);
      Line("//DISTANCE=", t.Distance);
    }
    Line("//FREQINDEX=", t.FreqIndex);
    Line("//ANTENNATYPEM=", t.AntennaTypeM);
    Line("//MULTIEXCITATION=", t.MultiExcitation);
    if (xy) {
      Line("//TIMEDOMAIN=", t.TimeDomain);
      Line("//KBETA=", t.KBeta);
      Line("//USEKB=", t.UseKB);
      Line("//VIEWSTIMULUS=", t.ViewStimulus);
      Line("//STIMULUS=", t.Stimulus);
      Line("//FROMTIME=", t.FromTime);
      Line("//TOTIME=", t.ToTime);
      Line("//NUMTIMEPOINTS=", t.NumTimePoints);
      Line("//TYPEMATRIX=", t.TypeMatrix);
      Line("//DB=", t.DB);
    }
    Line("//EN_DEEMBED=", t.EnDeembed);
    if (xy) Line("//KINDPLOT=", t.KindPlot);
    Line("//KINDMARKER=", t.KindMarker);
    Line("//SHOWMARKER=", t.ShowMarker);
    Line("//LINECOLOR=", t.LineColor);
    Line("//LINETHICKNESS=", t.LineThickness);
    Line("//LINESTYLE=", t.LineStyle);
    Line("//BORDERCOLOR=", t.BorderColor);
    Line("//MARKERCOLOR=", t.MarkerColor);
    Line("//MARKERSIZE=", t.MarkerSize);
    Line("//NAMETRACE=", t.NameTrace);
  }

  PascalTextWriter out_;
};

// The look of the system colours (values 0x80000000 + index) on a default desktop.
constexpr std::array<std::uint32_t, 25> kSystemColors = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
    0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xFFFFE1};

// Copies a value only if the file supplied it, so settings missing from an older or cut-short text
// keep what the window already has.
template <class T> void Set(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}

// Fits a saved index to a list of count entries. Index 5 of a project with 2 ports becomes 1, -1
// stays -1, and an empty list gives -1. It serves the frequency list as well.
int ClampedPort(int value, int count) {
  return count > 0 ? std::min(value, count - 1) : -1;
}

// Plays one saved trace through the form's panel as a user would: select the trace, fill the
// controls, store them into the trace, then set the drawing style on its series. It returns early
// where the saved block was cut short. The first saved trace goes to the form's entry 0, and later
// ones are appended.
void ApplyTrace(const TGosTrace& t, int j, TPlotForm1& f) {
  if (j > 0)
    f.AddTrace1Click(false); // appends the trace and selects it
  else
    f.ComboTracesIndex = 0;
  // Kept because the selection is changed again further down, while the series and the caption
  // must still be those of this trace.
  const int k = f.ComboTracesIndex;
  if (t.IndexTrace) {
    // The source goes in and its change handler runs before the other controls are filled, so the
    // values from the file are the last ones written.
    f.CDataSource = *t.IndexTrace;
    f.CDataSourceChange();
  }
  // The numbering is crossed: the "from" port belongs to ComboPort2 and the "to" port to
  // ComboPort1, and the second pair follows the same rule.
  if (t.FromPort) f.ComboPort2 = ClampedPort(*t.FromPort, f.PortCount);
  if (t.ToPort) f.ComboPort1 = ClampedPort(*t.ToPort, f.PortCount);
  if (t.FromPortB) f.ComboPort2b = ClampedPort(*t.FromPortB, f.PortCount);
  if (t.ToPortB) f.ComboPort1b = ClampedPort(*t.ToPortB, f.PortCount);
  Set(f.EAngle, t.Ang);
  Set(f.EVoltage, t.Voltage);
  Set(f.EDistance, t.Distance);
  if (t.FreqIndex) f.CFrequency = ClampedPort(*t.FreqIndex, static_cast<int>(f.FrequencyItems.size()));
  Set(f.CAntennaTypeM, t.AntennaTypeM);
  Set(f.CbMultiPortExcitation, t.MultiExcitation);
  Set(f.cbTDR, t.TimeDomain);
  Set(f.EBeta, t.KBeta);
  Set(f.cbKaiserBeta, t.UseKB);
  Set(f.cbViewStimulus, t.ViewStimulus);
  Set(f.EStimulusExpression, t.Stimulus);
  Set(f.EFromTime, t.FromTime);
  Set(f.EToTime, t.ToTime);
  Set(f.ENumTimePoints, t.NumTimePoints);
  // The panel is stored once the ports are read (a block cut short before them stores nothing).
  if (!t.ToPort || (t.FromPortB && !t.ToPortB)) return;
  f.SetSettingToTrace();
  Set(f.ComboTypeMatrix, t.TypeMatrix);
  Set(f.CheckDB, t.DB);
  if (t.EnDeembed) f.SetCkDeEmb(*t.EnDeembed);
  Set(f.PartPlotGroup, t.KindPlot);
  if (k < 0 || k >= static_cast<int>(f.Traces.size())) return;
  TTraceSeries& s = f.Traces[static_cast<std::size_t>(k)];
  Set(s.PointKind, t.KindMarker);
  Set(s.PointsVisible, t.ShowMarker);
  if (t.LineColor) s.LineColor = RgbOfColorValue(*t.LineColor);
  Set(s.LineWidth, t.LineThickness);
  // The inside-frame style is accepted from the file but drawn as style 0, solid, so a later save
  // writes 0 for it.
  if (t.LineStyle) s.PenStyle = *t.LineStyle == kPenInsideFrame ? 0 : *t.LineStyle;
  if (t.BorderColor) s.PointBorder = RgbOfColorValue(*t.BorderColor);
  if (t.MarkerColor) s.PointFill = RgbOfColorValue(*t.MarkerColor);
  Set(s.PointSize, t.MarkerSize);
  // The name is the last key of a trace, so its absence means the block was cut short. Such a
  // trace keeps what was set above but is not stored a second time or plotted from here.
  if (!t.NameTrace) return;
  s.Legend = *t.NameTrace;
  f.ComboTraces[static_cast<std::size_t>(k)] = *t.NameTrace;
  // Selects the last entry, which for an appended trace is the one just named. The panel is then
  // stored again, because the matrix, dB, de-embedding and part choices went in after the first
  // store.
  f.ComboTracesIndex = static_cast<int>(f.ComboTraces.size()) - 1;
  f.SetSettingToTrace();
  f.ComboTracesChange();
  f.PlotData();
}

} // namespace

// A negative line number means that no position is known, and the message is then used alone.
// Otherwise a second line names the place in the file.
GraphFormat_read_exception::GraphFormat_read_exception(const std::string& err_msg, int line)
    : std::runtime_error(line < 0 ? err_msg : err_msg + "\r\n" + kLineSentence + std::to_string(line)),
      line_number(line) {}

// Swaps the red and blue bytes, from 0xRRGGBB to 0xBBGGRR: 0x0078D7 becomes 0xD77800. The top byte
// is dropped, so the result is never negative and cannot be taken for a system colour.
std::int32_t ColorValueOf(std::uint32_t rgb) {
  return static_cast<std::int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// Inverse of ColorValueOf for plain colours. A negative value is a system colour, whose low byte
// indexes the table: 0x8000000D gives entry 13, 0x0078D7. Indexes past the table fall back to
// 0xF0F0F0. The resolved colour is what a later save writes, so the link to the system colour is
// not kept.
std::uint32_t RgbOfColorValue(std::int32_t value) {
  if (value < 0) {
    const auto index = static_cast<std::size_t>(value & 0xFF);
    return index < kSystemColors.size() ? kSystemColors[index] : 0xF0F0F0;
  }
  const auto v = static_cast<std::uint32_t>(value);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

std::string GraphicSettingsText(const TGraphicSettings& s) {
  GosWriter w;
  // The newest layout that Read accepts. It obliges the text to have the chart-kind line before
  // each Smith or polar name and the 3D view section at the end.
  w.Line("VERSION=", std::string("8"));
  w.Line("//NUMRECTANGULARPLOTS=", IntToStr(static_cast<std::int64_t>(s.XYPlots.size())));
  for (const TGosXYPlot& p : s.XYPlots)
    w.Plot(p);
  // The mixed case still matches the parser's //NUMSMITHPLOTS=, since keys are compared
  // upper-cased.
  w.Line("//NUMSmithPLOTS=", IntToStr(static_cast<std::int64_t>(s.SmithPlots.size())));
  for (const TGosSmithPlot& p : s.SmithPlots)
    w.Smith(p);
  w.Line("//NUM3DVIEWS=", IntToStr(static_cast<std::int64_t>(s.Views.size())));
  for (const TGos3DView& v : s.Views)
    w.View(v);
  w.Line("//CMDDATAINFO_=", std::string("END_SECTION"));
  return w.Take();
}

bool ReadGraphicSettings(PascalTextReader& file, const TGosLimits& limits, TGraphicSettings& into) {
  return GosParser(file, limits).Read(into);
}

TGosXYPlot SettingsOfPlot(const TPlotForm1& f, const std::string& caption) {
  TGosXYPlot p;
  p.Name = caption;
  // One flag stands for both ends of the axis: it is taken from AutoMin here, and
  // ApplyPlotSettings gives it to AutoMin and AutoMax together.
  p.AutoLimitsX = f.BottomAxis.AutoMin;
  p.MinX = f.BottomAxis.Min;
  p.MaxX = f.BottomAxis.Max;
  p.AutoLimitsY = f.LeftAxis.AutoMin;
  p.MinY = f.LeftAxis.Min;
  p.MaxY = f.LeftAxis.Max;
  p.StepX = f.BottomAxis.TicksCount;
  p.StepY = f.LeftAxis.TicksCount;
  p.ShowGridX = f.BottomAxis.GridVisible;
  p.ShowGridY = f.LeftAxis.GridVisible;
  p.FieldColor = ColorValueOf(f.FieldColor);
  p.Color = ColorValueOf(f.Color);
  p.ShowLegend = f.showLegend;
  p.LegPosX = f.dsx;
  p.LegPosY = f.dsy;
  p.LeftFormat = f.LeftAxis.LabelFormat;
  p.BottomFormat = f.BottomAxis.LabelFormat;
  // The setups and the drawn series are parallel lists joined by position; an entry without a
  // partner in the other list is not saved.
  const std::size_t n = std::min(f.Traces.size(), f.SettingToTrace.size());
  for (std::size_t k = 0; k < n; ++k) {
    const TIndexSetup& s = f.SettingToTrace[k];
    const TTraceSeries& series = f.Traces[k];
    TGosTrace& t = p.Traces.emplace_back();
    t.IndexTrace = s.source, t.FromPort = s.FPort, t.ToPort = s.TPort;
    t.FromPortB = s.FPortb, t.ToPortB = s.TPortb;
    t.Ang = s.AngleStr, t.Voltage = s.VoltageStr, t.Distance = s.DistanceStr;
    t.FreqIndex = s.FrIndex, t.AntennaTypeM = s.AntennaMes, t.MultiExcitation = s.exciteMultiPort;
    t.TimeDomain = s.timedomain, t.KBeta = RealText23(s.kBeta), t.UseKB = s.useKB;
    t.ViewStimulus = s.viewStimulus, t.Stimulus = s.StimulusStr, t.FromTime = s.FromtimeStr;
    t.ToTime = s.toTimeStr, t.NumTimePoints = s.numTimePointsStr;
    t.TypeMatrix = s.TMatrix, t.DB = s.dB, t.EnDeembed = s.deembed, t.KindPlot = s.kindPlot;
    t.KindMarker = series.PointKind, t.ShowMarker = series.PointsVisible;
    t.LineColor = ColorValueOf(series.LineColor), t.LineThickness = series.LineWidth;
    t.LineStyle = series.PenStyle, t.BorderColor = ColorValueOf(series.PointBorder);
    t.MarkerColor = ColorValueOf(series.PointFill), t.MarkerSize = series.PointSize;
    t.NameTrace = series.Legend;
  }
  return p;
}

// Axes, colours and legend go in first, then the traces. Fields the file did not give leave the
// form as it is.
void ApplyPlotSettings(const TGosXYPlot& p, TPlotForm1& f) {
  auto axis = [](TPlotAxis& a, const std::optional<bool>& autoLimits, const std::optional<double>& min,
                 const std::optional<double>& max) {
    // Without a saved flag the axis keeps its own mode, and that mode decides whether the saved
    // limits are used.
    if (autoLimits) a.AutoMin = a.AutoMax = *autoLimits;
    // Fixed limits only: automatic ones follow the traces.
    if (a.AutoMin) return;
    Set(a.Min, min);
    Set(a.Max, max);
  };
  axis(f.BottomAxis, p.AutoLimitsX, p.MinX, p.MaxX);
  axis(f.LeftAxis, p.AutoLimitsY, p.MinY, p.MaxY);
  Set(f.BottomAxis.TicksCount, p.StepX);
  Set(f.LeftAxis.TicksCount, p.StepY);
  Set(f.BottomAxis.GridVisible, p.ShowGridX);
  Set(f.LeftAxis.GridVisible, p.ShowGridY);
  if (p.FieldColor) f.FieldColor = RgbOfColorValue(*p.FieldColor);
  if (p.Color) f.Color = RgbOfColorValue(*p.Color);
  Set(f.showLegend, p.ShowLegend);
  Set(f.dsx, p.LegPosX);
  Set(f.dsy, p.LegPosY);
  Set(f.LeftAxis.LabelFormat, p.LeftFormat);
  Set(f.BottomAxis.LabelFormat, p.BottomFormat);
  // Each trace is computed once, after all are set up.
  f.RestoreTraces([&p, &f] {
    for (std::size_t j = 0; j < p.Traces.size(); ++j)
      ApplyTrace(p.Traces[j], static_cast<int>(j), f);
  });
}

// Gathers the whole model before writing anything. Documents that do not offer the settings
// interface are passed over, and since the counts come from the collected lists they still match
// the blocks written. A failed write throws with the text of the I/O error.
void SaveInfoToFIle(TFmDataBrowser& browser, const std::string& filename) {
  TGraphicSettings s;
  for (const auto& w : browser.List(TDocumentKind::RectPlot))
    if (auto* d = dynamic_cast<TPlotFormDocument*>(w.get()))
      s.XYPlots.push_back(SettingsOfPlot(d->Form(), d->Caption()));
  for (const auto& w : browser.List(TDocumentKind::SmithPlot))
    if (auto* d = dynamic_cast<TSmithSettingsDocument*>(w.get()))
      s.SmithPlots.push_back(d->GraphicSettings());
  for (const auto& w : browser.List(TDocumentKind::ViewRendering))
    if (auto* d = dynamic_cast<T3DViewSettingsDocument*>(w.get())) s.Views.push_back(d->GraphicSettings());
  if (const int code = SaveFileAtomically(filename, GraphicSettingsText(s)))
    throw std::runtime_error(IOErrorMessage(code));
}

// A missing file, or one with an unsupported version, leaves the windows as they are without a
// message. I/O errors throw before any window is touched. A format error is held back until the
// part already read has been applied.
void LoadInfoFromFIle(TFmDataBrowser& browser, const std::string& filename) {
  if (!FileExists(filename)) return;
  PascalTextReader file = PascalTextReader::OpenFile(filename);
  if (const int code = file.IOResult()) throw std::runtime_error(IOErrorMessage(code));
  auto* first = dynamic_cast<TPlotFormDocument*>(browser.First(TDocumentKind::RectPlot));
  TGosLimits limits;
  // Indexes in the file are checked against the lists of the first rectangular chart, for Smith
  // and polar traces too. Without that chart the default limits apply.
  if (first) {
    limits.SourceEntries = static_cast<int>(first->Form().DataSourceItems.size());
    limits.MeasurementEntries = static_cast<int>(first->Form().MeasurementItems.size());
  }
  TGraphicSettings s;
  std::string error;
  try {
    if (!ReadGraphicSettings(file, limits, s)) return;
  } catch (const GraphFormat_read_exception& e) {
    error = e.what();
  }
  if (const int code = file.IOResult()) throw std::runtime_error(IOErrorMessage(code));

  // The "dB" and "Plot" handlers stay passive while the settings go in; every chart made
  // clears the flag, so it is set again after each one.
  struct SyncGuard {
    // The destructor clears the flag on every way out, including an exception, so the handlers do
    // not stay passive after a load.
    SyncGuard() { TraceSyncBusy = true; }
    ~SyncGuard() { TraceSyncBusy = false; }
  } guard;
  int notShown = 0;
  // A chart made here computes nothing as it is set up: its traces are computed once restored.
  const auto make = [](auto create) {
    // The hold lasts only until create returns; applying the settings happens after it has ended.
    const TRecomputationHold::NewChartsScope held;
    return create();
  };
  // A text of the file that does not evaluate (a hand-edited Kaiser beta) stops the rebuild
  // there, like a format error: the project stays open with what was set up so far.
  try {
    for (std::size_t o = 0; o < s.XYPlots.size(); ++o) {
      // The first saved plot reuses the chart that is already open, and only the later ones create
      // new charts. If there is no open chart, the first plot is counted as not shown.
      auto* d = o == 0 ? first : dynamic_cast<TPlotFormDocument*>(make([&browser] {
        return browser.AddRectangularNetworkPlot1Click();
      }));
      TraceSyncBusy = true;
      if (!d) {
        ++notShown;
        continue;
      }
      if (s.XYPlots[o].Name) d->SetCaption(*s.XYPlots[o].Name);
      ApplyPlotSettings(s.XYPlots[o], d->Form());
      d->Refresh();
    }
    for (const TGosSmithPlot& p : s.SmithPlots) {
      if (p.Polar && !SenseLayerOn) {
        // Saved before the sense layer went: the pattern has nothing to come from.
        LogAdd("Graphic settings " + filename + ": the antenna polar plot \"" + p.Name.value_or("") +
               "\" is not reopened: the project has no sense layer");
        continue;
      }
      auto* d = dynamic_cast<TSmithSettingsDocument*>(make([&browser, &p] {
        return browser.AddDocument(p.Polar ? TDocumentKind::PolarPlot : TDocumentKind::SmithPlot);
      }));
      if (d)
        d->ApplyGraphicSettings(p);
      else
        ++notShown;
    }
    for (const TGos3DView& v : s.Views) {
      auto* d = dynamic_cast<T3DViewSettingsDocument*>(browser.AddDocument(TDocumentKind::ViewRendering));
      if (d)
        d->ApplyGraphicSettings(v);
      else
        ++notShown;
    }
  } catch (const std::exception& e) {
    error = e.what(); // it stopped the rebuild before any later format error
  }
  // Logged before the error message, so the count of skipped windows is recorded even when an
  // error ends the load.
  if (notShown > 0)
    LogAdd("Graphic settings " + filename + ": " + std::to_string(notShown) +
           " chart or view window(s) of the file cannot be shown by this program");
  if (!error.empty()) {
    MessageDlg(error, mtWarning, {mbOK}, 0);
    return;
  }
  // The nodes take the captions the file gave their windows.
  for (TBrowserNode* node : browser.Nodes()) {
    const std::optional<TDocumentKind> kind = browser.KindOf(node->Window);
    // An empty kind equals none of these values, so a node without a document kind is passed over
    // before its window is used. Nodes of 3D views keep their text.
    if (kind == TDocumentKind::RectPlot || kind == TDocumentKind::SmithPlot ||
        kind == TDocumentKind::PolarPlot)
      node->Text = node->Window->Caption();
  }
  if (browser.Changed) browser.Changed();
}

} // namespace quelmar
