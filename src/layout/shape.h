// Layout shapes: one conductor, dielectric brick or active brick on one interface of the stack,
// a rectangle or a polygon with its mesh options and material (TMyShape), and a group holding
// other shapes without owning them (TGroupShape). Lengths in metres, x to the right, z (a point's
// y) downwards; pixel bounds follow the editor's drawing image (Image1). The shape owns its three
// vertex arrays; painting belongs to the editor's view, which reads these fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout/state.h"
#include "numerics/geometry.h"

namespace quelmar {

enum class TNewShapeType { stNRectangle, stNPolygon };

// Colours as 0x00BBGGRR values.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clShapeFill = 0x00FF80; // light green fill of a new shape

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum class TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

struct TPen {
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::psSolid;
  int Width = 1;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TPixelRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// Half-to-even rounding of the platform's round(); NaN gives 0 and values beyond +-2^28 pin there
// (pixels of absurd coordinates stay outside any picture without overflowing later sums).
int RoundHalfEven(double v);
// A pixel count cut toward zero, pinned like RoundHalfEven.
int TruncatePixels(double v);

class TMyShape {
public:
  TMyShape();
  virtual ~TMyShape() = default;
  TMyShape(const TMyShape&) = delete;
  TMyShape& operator=(const TMyShape&) = delete;

  virtual void Assign(const TMyShape& source);
  void AssignRPoints(const TRealPoint* rPts, int numPts, double scalex, double scalez);
  void AssignIPoints(const TPoint* iPts, int numPts, double scalex, double scalez, int gridx, int gridy,
                     int wx, int wy, double a, double b);
  void AssignItsRect();
  TPixelRect GetFittingRect() const;
  TPixelRect SetFittingRect();
  void MoveToNewPos(int x, int y, const TImageBounds& image);
  void MoveToNewSpacePos(double x, double y);

  // Properties.
  TNewShapeType Shape() const { return fShape; }
  void SetShape(TNewShapeType v);
  int numPoints() const { return fnumPOints; }
  void SetnumPoints(int v) { fnumPOints = v; }
  TPen& Pen() { return fPen; }
  const TPen& Pen() const { return fPen; }
  TBrush& Brush() { return fBRush; }
  const TBrush& Brush() const { return fBRush; }
  bool HighlightVertex() const { return fHighlightVertex; }
  void SetHighlightVertex(bool v);
  int HVertexIndex() const { return fHVertexIndex; }
  void SetHVertexIndex(int v);
  bool Active() const { return fActive; }
  void SetActive(bool v);
  bool HorizChan() const { return fHorizChan; }
  void SetHorizChan(bool v);
  double ctrlPlane() const { return fctrlPlane; }
  void SetctrlPlane(double v);

  // The control part: pixel bounds on the editor's panel, visibility and hint.
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Visible = false;
  int Tag = 0; // 1 while the editor has it selected
  std::string Hint;
  int RepaintCount = 0; // repaint requests of the setters (the view repaints on change)

protected:
  void Repaint() { ++RepaintCount; }

  TNewShapeType fShape = TNewShapeType::stNRectangle;
  int fnumPOints = 0;
  TPen fPen;
  TBrush fBRush;
  bool fHighlightVertex = false;
  bool fActive = false;
  bool fHorizChan = false;
  int fHVertexIndex = 0;
  double fctrlPlane = 0.0; // [m] x when fHorizChan, else z

public:
  TPointArray IPoints;           // pixel vertices relative to the control's top-left corner
  TRealPointArray RPoints;       // [m] vertices (x, z)
  TExpPointArray SPoints;        // typed expressions per vertex coordinate (empty = number)
  double Posx = 0.0, Posy = 0.0; // [m] left x, top z of the bounding rectangle
  double Dimx = 0.0, Dimz = 0.0; // [m] width and depth of the bounding rectangle
  // [m] the shape's own extent for edge meshing; a stretched end records the neighbour's edge.
  double BorderxL = 0.0, BorderxR = 0.0, BorderyT = 0.0, BorderyB = 0.0;
  double Optdx = 1e12, Optdy = 1e12;             // [m] smallest steps over slanted edges; 1e12 = none
  double FracLambdax = 0.0, FracLambdaz = 0.0;   // [m] target cell length
  double BorderRatiox = 0.0, BorderRatioz = 0.0; // edge cell = box length / ratio
  double Resistivity = 0.0;                      // [ohm m]
  double epsr = 0.0;
  double scaleFact = 0.0;
  double gm = 0.0;  // [S] transconductance of an active brick
  double tau = 0.0; // [s] channel delay
  double tand = 0.0;
  std::string ResistivityExp, epsrExp, gmExp, tauExp, tandExp;
  std::string PosxExp, PosyExp, DimxExp, DimzExp;
  std::uint8_t DrawBorderx = 0, DrawBorderz = 0;
  std::uint8_t scaleResistivity = 0;
  std::uint8_t ForceSkinEffect = 0;
  int Material = 0; // 1 = dielectric brick, else conductor
  int INIx = 0, INIy = 0;
  int PortL = -1, PortR = -1, PortT = -1, PortB = -1;
  int ViaPort = -1;
  int InternalPortV = -1, InternalPortH = -1;
  int DLayer = 0;
  int ctrlLayer = 1;
  bool UniformMesh = false;
  bool noShadowMesh = false;
  int numCellx = 0, numCellz = 0;
  TColor StdColor = clShapeFill;
  TColor UnselColor = clYellow;
};

class TGroupShape : public TMyShape {
public:
  TGroupShape() = default;
  void SetShapeRect();
  std::vector<TMyShape*>& ListofShapes() { return fListofShapes; }
  // Drops a member that is being released elsewhere.
  void RemoveShape(const TMyShape* shape);

private:
  std::vector<TMyShape*> fListofShapes; // not owned: members stay in the editor's shape list
};

// Height of interface n above the top of layer 1 as the 3D view stacks it: the sum of
// max(HLayer, 1e-6) over layers 2..n-1 (in 2.5D only layers with NSubs - i odd).
double GetLayerY(int n);
// Plain sum of HLayer over layers 2..n-1: the substrate thickness below interface n.
double GetLayerYAll(int n);

} // namespace quelmar
