// The painted 3D view of the layered structure: every plane, wall and shape the editor describes
// (T3DShape, metres) becomes a prism scaled into a box of 100 units, projected with two view
// angles and painted far to near with axes in front of or behind it. This is the view's state and
// geometry without any drawing: the window paints the prisms in PaintOrder() and the AxisLines()
// with its own painter. Coordinates: X = layout x, Y = layout depth (z), Z = height; screen pixels
// grow right and down. Nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/edit_shape_window.h"
#include "numerics/geometry.h"

namespace quelmar {

struct T3DPoint {
  double X = 0, Y = 0, Z = 0;
};
inline T3DPoint Make3DPoint(double x, double y, double z) {
  return {x, y, z};
}
inline double PointDistance2(const T3DPoint& a, const T3DPoint& b) {
  return (a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z);
}

struct T3DPrism {
  std::vector<T3DPoint> PrismPoints;   // bottom of vertex i at 2i, top at 2i + 1 [scaled units]
  std::vector<TPoint> ProjectedPoints; // the same order, screen pixels
  int ShapeIndex = 0;
  double PlanarDistance = 0; // smallest squared horizontal distance of a vertex from the viewpoint
  double HeightDistance = 0; // squared vertical distance of the first bottom point, rounded
  TKindShape PrismKind = TKindShape::kConductor;
  TColor PrismColor = 0;
  int VertexCount = 0;
};

enum class TMouseControl { mcNone, mcMove, mcRotate, mcZoom };

// One of the five axis lines, projected; `Behind` when it lies behind the structure.
struct TAxisLine {
  TPoint From, To;
  std::string Label;  // empty for the two far edges
  int LabelShift = 0; // [px] to the right of the end
  bool Behind = false;
};

class T3DView {
public:
  T3DView() { SetSize(100, 100); }

  // --- data from the editor ---
  void AddConductor(T3DShape s);
  void ClearConductors();
  const std::vector<T3DShape>& Conductors() const { return conductors_; }

  // --- size and properties ---
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Theta() const; // [deg]
  int Phi() const;   // [deg]
  void SetTheta(int degrees);
  void SetPhi(int degrees);
  double ZoomX() const { return zoomX_; }
  double ZoomY() const { return zoomY_; }
  void SetZoomX(double z); // clamped to 0.1 .. 10
  void SetZoomY(double z); // clamped to 0.1 .. 3
  double MagFactx() const { return magX_; }
  double MagFacty() const { return magY_; }
  double MagFactz() const { return magZ_; }
  void SetMagFactx(double m); // <= 0 is stored as 1e-4
  void SetMagFacty(double m);
  void SetMagFactz(double m);
  bool KeepRatio() const { return keepRatio_; }
  void SetKeepRatio(bool on);
  bool DrawAxes = true;
  bool ShowFrame = true;
  bool UseColors = false;
  bool refreshOnModify = true;
  TMouseControl MouseControl = TMouseControl::mcNone;
  std::string Caption, LabelX = "X", LabelY = "Z", LabelZ = "Y";
  TPoint Offset() const { return offset_; }
  void SetOffset(TPoint offset);
  int ViewPercentage() const { return viewPercentage_; }
  void SetViewPercentage(int percent); // clamped to 1 .. 100

  // --- commands ---
  void Rotate(double deltaTheta, double deltaPhi); // [deg]
  void Zoom(int deltaX, int deltaY);               // [px]
  void CenterPlot();
  void Clear() { prisms_.clear(); }

  // --- what the window paints ---
  // Rebuilds, rescales, recentres, re-sorts and re-projects what the changes since the last call
  // require; the window calls it at the start of each paint.
  void PrepareView();
  // Nearest first (by height, then by horizontal distance from the viewpoint).
  const std::vector<T3DPrism>& Prisms() const { return prisms_; }
  // The indices to paint, far to near, as many as ViewPercentage asks for.
  std::vector<std::size_t> PaintOrder() const;
  std::vector<TAxisLine> AxisLines() const;
  TPoint ProjectToScreen(const T3DPoint& p) const;
  const T3DPoint& Centroid() const { return avgs_; }

  // --- mouse (left button) ---
  void MouseDown(TPoint at);
  // A drag step by the mouse mode; true when the picture changed.
  bool MouseMove(TPoint at);
  // Button release or the pointer leaving: true when a drag ended (repaint fully).
  bool MouseUp();
  void Resized(int width, int height);

private:
  void BuildPrisms();
  void UpdateScales();
  void UpdateViewPoint();
  void SortPrisms();
  void ProjectPrisms();
  void SetAngle(double& radians, double& c, double& s, int degrees);

  std::vector<T3DShape> conductors_;
  std::vector<T3DPrism> prisms_;
  T3DPoint avgs_, viewPoint_{1, 1, 1};
  bool dataChanged_ = true, didInit_ = false, keepRatio_ = false;
  double magX_ = 1, magY_ = 1, magZ_ = 1;
  double theta_ = 0, phi_ = 0, cosTheta_ = 1, sinTheta_ = 0, cosPhi_ = 1, sinPhi_ = 0;
  TPoint offset_, plotOrigin_;
  double xScale_ = 0.5, yScale_ = 0.5;
  int viewPercentage_ = 100;
  double zoomX_ = 0.55, zoomY_ = 0.55;
  int width_ = 0, height_ = 0;
  bool zoomChanged_ = true, offsetChanged_ = true, anglesChanged_ = true;
  TPoint oldMouse_;
  bool executeAction_ = false;
};

} // namespace quelmar

namespace quelmar {

// "Scale Dimensions by Magnification Factors": x the layout width, y the height, z the layout
// depth. Each field is any expression of the project's variables; a factor is at least 0.01.
struct TMagnificationFactors {
  double Mx = 1, My = 1, Mz = 1;
};
// Evaluates all three before any is used: the parser's error for the first field that fails.
TMagnificationFactors EvaluateMagnificationFactors(const std::string& ex, const std::string& ey,
                                                   const std::string& ez);
// The fields' texts for factors shown in the dialog.
std::string MagnificationText(double factor);

// "3D View": the standing structure view and its options.
struct TFmView3D {
  T3DView View3DStructure;
  std::string LabMode = "View mode: rotate";
  bool CbDrawAxis = true, CBKeepRatio = false, CbRefreshOnModify = true, CbShowWalls = false;
  bool Timer1Enabled = false;                // "Auto Rotate", every 100 ms
  static constexpr int Timer1Interval = 100; // [ms]
  std::function<void()> Changed;

  TFmView3D();
  void SetMouseControl(TMouseControl mode); // with its LabMode text
  void CbDrawAxisClick();
  void CBKeepRatioClick();
  void CbRefreshOnModifyClick();
  void CbShowWallsClick(); // the editor refills the view, with the box walls while checked
  void ZoomIn1Click() { View3DStructure.Zoom(50, 50); }
  void ZoomOut1Click() { View3DStructure.Zoom(-50, -50); }
  void AutoRotate1Click() { Timer1Enabled = !Timer1Enabled; }
  void Timer1Timer() { View3DStructure.Rotate(5, 0); }
  // Zoom and magnification back to their start, the angles kept.
  void AutoView1Click();
  // The dialog's fields in layout terms; the view's Y is the layout depth, its Z the height.
  void SetMagnification(const TMagnificationFactors& f);
  TMagnificationFactors Magnification() const;
  // The editor's prisms replace the view's.
  void Refill(const std::vector<T3DShape>& prisms);
};
extern TFmView3D FmView3D;

} // namespace quelmar
