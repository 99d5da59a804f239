// The Smith and polar chart control without its painter: the chart square and point mapping,
// the grid as a list of drawing primitives (pixel exact, integer device units), the legend box,
// the marker shapes and the point series. Points are polar: an angle [rad] and a magnitude,
// 1 on the outer circle. On the Smith grid the angle runs counter-clockwise from the right
// (a reflection coefficient); on the polar grid clockwise from the top. The Qt control paints
// these primitives and installs the repaint hooks; nothing here draws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quelmar {

struct TPixel {
  int x = 0, y = 0;
  friend bool operator==(const TPixel&, const TPixel&) = default;
};

struct TChartRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TChartRect&, const TChartRect&) = default;
};

// Where the chart square lies: the control's position in its parent and its size. Every
// drawing starts its square at (Left, Top), on whatever canvas it draws.
struct TSmithGeometry {
  int Left = 0, Top = 0, Width = 100, Height = 100;
  bool PolarPlot = false;
  int D() const;                           // min(Width, Height) - 20
  int r() const { return D() / 2; }        // truncating division
  int getXPoint(double x, double y) const; // x: angle [rad], y: magnitude
  int getYPoint(double x, double y) const;
};

// One drawing step of the grid. Arcs run counter-clockwise (as seen on screen) from Start to
// End on the ellipse in Box, each end taken where the ray from the box centre meets the ellipse.
struct TGridItem {
  enum Kind { Ellipse, Arc, Line, Text } kind = Line;
  TChartRect Box;       // Ellipse, Arc
  TPixel Start, End;    // Arc, Line
  TPixel At;            // Text: top-left corner
  std::string Caption;  // Text
  bool Outline = false; // drawn with the black pen (outer circle); the rest grey
  bool Filled = true;   // drawn with the solid background brush
};

// The grid of the chart: the outer circle, then the Smith circles, arcs and real axis or the
// polar rings and spokes, with their labels when `labels` is set. fontHeight: |axis font
// height| [px], which places the reactance labels.
std::vector<TGridItem> SmithGrid(const TSmithGeometry& g, bool labels, int fontHeight);

// The legend box for n active series whose widest text is maxTextWidth and whose line height
// (text height of "|" + 2) is lh, in the client rectangle; false when it does not fit.
bool LegendBox(const TChartRect& client, int dsx, int dsy, int maxTextWidth, int lh, int n, TChartRect& box);
// The first marker sample rectangle of a legend box.
TChartRect LegendMarkerRect(const TChartRect& box, int lh);

// Point kinds of the marker painters.
enum TPointKind : int {
  ptRectangle = 0,
  ptEllipse = 1,
  ptDiamond = 2,
  ptCross = 3,
  ptCustom = 4,
  ptTriangle = 5,
  ptDownTriangle = 6,
};

struct TLineAttr {
  bool Visible = true;
  std::uint32_t Color = 0x000000; // 0xRRGGBB
  int Width = 1;                  // [px]
  int PenStyle = 0;               // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear
};

struct TPointAttr {
  bool Visible = false;
  int Kind = ptRectangle;
  int HSize = 5, VSize = 5; // half sizes sx = s div 2, sx1 = sx + 1
  std::uint32_t BorderColor = 0x000000;
  int BorderWidth = 1;
  std::uint32_t FillColor = 0xFFFFFF;
  int sx() const { return HSize / 2; }
  int sx1() const { return sx() + 1; }
  int sy() const { return VSize / 2; }
  int sy1() const { return sy() + 1; }
};

// A marker as drawn by its painter: a rectangle or ellipse in Box, a polygon, or two lines.
struct TMarkerShape {
  enum Kind { Rectangle, Ellipse, Polygon, Lines } kind = Rectangle;
  TChartRect Box;
  std::vector<TPixel> Points; // Polygon: corners; Lines: two pairs of end points
};
TMarkerShape MarkerShape(const TPointAttr& attr, int x, int y);

class TSmithDataSeries;

// The chart's state: its series (not owned, drawn in list order), labels, legend, mode, and the
// hooks through which its painter is asked to repaint (Invalidate: later, Update: now).
class TSmithChart {
public:
  TSmithChart() = default;
  ~TSmithChart();
  TSmithChart(const TSmithChart&) = delete;
  TSmithChart& operator=(const TSmithChart&) = delete;

  std::vector<TSmithDataSeries*> fSeries;
  std::string plotname;
  int dsx = 6, dsy = 6;
  std::string AxisFontName = "Arial";
  int AxisFontHeight = 12; // [px]
  std::string LegendFontName;
  int LegendFontHeight = 0; // 0: the platform's default

  TSmithGeometry Geometry; // position and size of the control

  bool AxisDisplay() const { return IAxisDisplay; }
  bool LegendVisible() const { return fLegendVisible; }
  bool PolarPlot() const { return Geometry.PolarPlot; }
  void SetAxisDisplay(bool on);   // always repaints
  void SetLegendVisible(bool on); // repaints on a change
  void SetPolarPlot(bool on);     // repaints on a change

  void AddSeries(TSmithDataSeries* item);
  void RemoveSeries(TSmithDataSeries* ds);
  int getXPoint(double x, double y) const { return Geometry.getXPoint(x, y); }
  int getYPoint(double x, double y) const { return Geometry.getYPoint(x, y); }

  void Invalidate() const {
    if (OnInvalidate) OnInvalidate();
  }
  void Update() const {
    if (OnUpdate) OnUpdate();
  }
  std::function<void()> OnInvalidate, OnUpdate;

private:
  bool IAxisDisplay = false;
  bool fLegendVisible = false;
};

class TSmithDataSeries {
public:
  TSmithDataSeries() = default;
  virtual ~TSmithDataSeries();
  TSmithDataSeries(const TSmithDataSeries&) = delete;
  TSmithDataSeries& operator=(const TSmithDataSeries&) = delete;

  TSmithChart* Plot() const { return fPlot; }
  void SetPlot(TSmithChart* plot);
  bool Active() const { return fActive; }
  void SetActive(bool on) { fActive = on; } // no repaint
  const std::string& Legend() const { return fLegend; }
  void SetLegend(const std::string& text); // shows at the next repaint
  void BringToFront();
  void SendToBack();

private:
  friend class TSmithChart;
  TSmithChart* fPlot = nullptr;
  bool fActive = true;
  std::string fLegend;
};

class TPolarDataSeries : public TSmithDataSeries {
public:
  TPolarDataSeries();

  int Count() const { return fPN; }
  int Capacity() const { return fCapacity; }
  double XAt(int i) const { return XV[static_cast<std::size_t>(i)]; } // angle [rad]
  double YAt(int i) const { return YV[static_cast<std::size_t>(i)]; } // magnitude
  std::size_t ArraySize() const { return XV.size(); }

  double XMin = 5e-324, XMax = 1.7e308, YMin = 5e-324, YMax = 1.7e308;
  bool ValidMinMax = false;

  const TLineAttr& LineAttr() const { return fLineAttr; }
  const TPointAttr& PointAttr() const { return fPA; }
  void SetLineAttr(const TLineAttr& a);   // copies, then AttrChanged
  void SetPointAttr(const TPointAttr& a); // copies, then AttrChanged
  bool LockInvalidate() const { return fLockInvalidate; }
  void SetLockInvalidate(bool on);

  // Painter of ptCustom points: (series, angle, magnitude, px, py).
  std::function<void(TPolarDataSeries&, double, double, int, int)> OnDrawCustomPoint;

  void AddXY(double aX, double aY);
  void AddXYArrays(const double* pX, const double* pY, int n);
  void InsertXY(int i, double aX, double aY);
  void ReplaceXY(int i, double aX, double aY);
  void Delete(int i);
  void DeleteRange(int a, int b);
  void Clear();
  void SetCapacity(int c);
  void AdjustCapacity();

private:
  void Grow(int highest);
  void UpdateBounds(double x, double y);
  void InvalidateChart() const; // when active and attached
  void Repaint() const;         // unless locked, when attached: invalidate and update now
  void InvalidateUnlocked() const;

  int fPN = 0;
  int fCapacity = 32;
  int fInc = 32;
  std::vector<double> XV, YV;
  TLineAttr fLineAttr;
  bool fLockInvalidate = false;
  TPointAttr fPA;
};

} // namespace quelmar
