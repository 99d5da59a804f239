// The pseudo-3D line graph: a sampled field given as rows (TGraphLine) becomes quadrilaterals
// (trapezes) between neighbouring rows and samples, scaled to 0..100 on each axis, projected
// obliquely (theta turns about the vertical value axis, phi tilts), coloured by ten value
// bands or one colour, sorted by horizontal distance from the eye and painted far to near so
// that nearer cells cover farther ones. Building, scaling, sorting and projecting are here;
// painting goes through TGraphCanvas. Pixels: x right, y down. Errors are std::runtime_error
// with the control's fixed texts; the state stays as it was, except that a failed build leaves
// no trapezes and is tried again by the next Draw.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quelmar {

struct T3DPoint {
  float X = 0, Y = 0, Z = 0;
};
T3DPoint MakeGraphPoint(float X, float Y, float Z);
// Horizontal squared distance: Z plays no part in the depth order.
float GraphPointDistance2(T3DPoint A, T3DPoint B);

// One sampled row: NoOfValues samples equally spaced from StartPoint to StopPoint.
class TGraphLine {
public:
  explicit TGraphLine(int nVals);
  float Vals(int index) const;
  void SetVal(int index, float v);
  float X(int index) const;
  float Y(int index) const;
  int NoOfValues() const { return static_cast<int>(values_.size()); }
  T3DPoint StartPoint, StopPoint;

private:
  void Check(int index) const;
  std::vector<float> values_;
};

struct TScreenPoint {
  int x = 0, y = 0;
  friend bool operator==(const TScreenPoint&, const TScreenPoint&) = default;
};

struct TGraphTrapeze {
  std::array<T3DPoint, 4> Corners; // (i, j), (i, j+1), (i+1, j+1), (i+1, j), scaled
  std::array<TScreenPoint, 4> ScreenPoints;
  int LineIndex = 0;
  float Distance = 0;
  T3DPoint Centre;
  std::uint32_t Color = 0;
};

enum class TWaterlevel { wlNone, wlAbove, wlBelow };
enum class TMouseControl { mcNone, mcMove, mcRotate, mcZoom };

struct TIsodose {
  float Percent = 0;
  std::uint32_t Color = 0;
  bool Active = true;
};

// Where the graph is painted (colours red + 256 green + 65536 blue).
class TGraphCanvas {
public:
  virtual ~TGraphCanvas() = default;
  virtual void Fill(std::uint32_t color) = 0;
  // A closed polygon outlined in `pen`, filled white when `solid`, else not filled.
  virtual void Polygon(const std::array<TScreenPoint, 4>& points, std::uint32_t pen, bool solid) = 0;
  virtual void Line(TScreenPoint a, TScreenPoint b, std::uint32_t color, bool dashed) = 0;
  virtual void Text(TScreenPoint at, const std::string& text, std::uint32_t color) = 0;
  virtual void Frame(int width, int height) = 0;
};

inline constexpr std::uint32_t clNone = 0x1FFFFFFF;

class TGraph3D {
public:
  TGraph3D();

  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  void AddLine(std::unique_ptr<TGraphLine> line);
  void Clear();
  int NoOfLines() const { return static_cast<int>(lines_.size()); }
  const std::vector<TGraphTrapeze>& Trapezes() const { return trapezes_; }

  // The whole picture: background, frame, caption, axes behind, the trapezes far to near,
  // the axes in front, the frame again.
  void Draw(TGraphCanvas& canvas);
  void UpdateGraph();
  // The projected centroid on the centre of the control; a surface that fits the control but
  // would then run past an edge is centred by its extent instead.
  void CenterPlot();
  void Rotate(double deltaTheta, double deltaPhi);
  void Zoom(int dx, int dy);
  TScreenPoint ProjectPoint(T3DPoint p) const;

  void SetIsodose(int index, float percent, std::uint32_t color);
  float GetIsodoseValue(int index) const;
  std::uint32_t GetIsodoseColor(int index) const;
  void ResetColors();
  void SetWaterLevel(TWaterlevel kind, float percent);

  // Properties.
  int Theta() const;
  void SetTheta(int degrees);
  int Phi() const;
  void SetPhi(int degrees);
  float ZoomX() const { return zoomX_; }
  float ZoomY() const { return zoomY_; }
  void SetZoomX(float v);
  void SetZoomY(float v);
  TScreenPoint Offset() const { return offset_; }
  void SetOffset(TScreenPoint offset);
  int ViewPercentage() const { return viewPercentage_; }
  void SetViewPercentage(int v);
  int FirstLine() const { return firstLine_; }
  int LastLine() const { return lastLine_; }
  void SetFirstLine(int v);
  void SetLastLine(int v);
  bool KeepRatio() const { return keepRatio_; }
  void SetKeepRatio(bool on);
  bool UseColors() const { return useColors_; }
  void SetUseColors(bool on);
  void SetCaption(const std::string& caption);

  // Mouse: left button down, move, up (or leaving the control).
  void MouseDown(int x, int y);
  // True when the whole picture should be drawn again (else only the axes changed).
  bool MouseMove(int x, int y);
  bool MouseUp();

  std::uint32_t Color = 0xFF0000; // background
  std::uint32_t DataColor = 0;
  std::uint32_t AxesColor = 0x00FFFF;
  bool ShowFrame = true;
  bool DrawAxes = true;
  bool DrawHiddenLines = true;
  std::string LabelX = "X", LabelY = "Z", LabelZ = "Val", Caption;
  TMouseControl MouseControl = TMouseControl::mcNone;
  bool refreshOnModify = true;
  std::string LabMaxcaption, LabMincaption, Eymaxtext, Eymintext;
  bool fixedRange = false;
  TWaterlevel WaterlevelType = TWaterlevel::wlNone;
  float Waterlevel = 95;

private:
  void BuildTrapezes();
  void ColourTrapezes();
  void SortTrapezes();
  void ProjectTrapezes();
  // The corner as projected: raised to or cut at the water level when one is set.
  T3DPoint AtWaterLevel(T3DPoint p) const;
  void Rescale();
  void DrawAxisLines(TGraphCanvas& canvas, bool behind);

  int width_ = 100, height_ = 100;
  int lineDim_ = 50;
  std::vector<std::unique_ptr<TGraphLine>> lines_;
  std::vector<TGraphTrapeze> trapezes_;
  T3DPoint avgs_;
  bool dataChanged_ = true, didInit_ = false, keepRatio_ = false;
  float theta_ = 0, phi_ = 0;
  float cosTheta_ = 1, sinTheta_ = 0, cosPhi_ = 1, sinPhi_ = 0;
  float xscale_ = 0.5f, yscale_ = 0.5f;
  int viewPercentage_ = 100;
  T3DPoint viewPoint_{1, 1, 1};
  bool zoomChanged_ = false, offsetChanged_ = false, anglesChanged_ = false, waterLevelChanged_ = false,
       colorsChanged_ = false;
  TScreenPoint origin_{50, 50};
  TScreenPoint offset_{0, -10};
  float zoomX_ = 0.55f, zoomY_ = 0.55f;
  int firstLine_ = -10, lastLine_ = -9;
  bool useColors_ = false;
  std::array<TIsodose, 10> isodoses_;
  // A drag in progress.
  TScreenPoint oldMouse_;
  bool executeAction_ = false;
};

} // namespace quelmar
