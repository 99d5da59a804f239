// The retained scene the 3D views draw: a tree of nodes (groups, polygons, cubes, planes, arrow
// lines, height fields, texts) under one root, a camera aimed at a target, one light and the
// textures the faces use. Plain data with a few camera moves; drawing it is the GL view's job.
// Scene units are whatever the building window chose; angles in degrees; colours RGBA in 0..1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quelmar {

struct TVec3 {
  double X = 0, Y = 0, Z = 0;
};

struct TColor4 {
  double R = 0, G = 0, B = 0, A = 1;
};

// A picture of 32-bit pixels 0xAARRGGBB, row 0 at the top (the layout of a 32-bit QImage).
struct TBitmap32 {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  TBitmap32() = default;
  TBitmap32(int w, int h, std::uint32_t fill = 0xFF000000u)
      : Width(w), Height(h), Pixels(std::size_t(w) * h, fill) {}
  std::uint32_t& At(int x, int y) { return Pixels[std::size_t(y) * Width + x]; }
  std::uint32_t At(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
  // Fills [x0, x1) x [y0, y1) clipped to the picture.
  void FillRect(int x0, int y0, int x1, int y1, std::uint32_t colour);
};

// Lines: Nodes taken in pairs as segments (grids).
enum class TSceneKind { Group, Polygon, Cube, Plane, ArrowLine, HeightField, Text, Lines };

struct TSceneMaterial {
  TColor4 Colour{0.8, 0.8, 0.8, 1}; // front ambient/diffuse colour
  bool Transparent = false;         // blended, alpha 0.5 front and back
  bool LinesOnly = false;           // drawn as edges (the layer slabs)
  bool Emission = true;             // height fields: vertex colours lit by themselves
  int Texture = -1;                 // index into TScene::Textures, -1 none
  // Texture coordinates from scene coordinates: u = X * ScaleX + OffsetX, v = Y * ScaleY + OffsetY.
  double TexScaleX = 1, TexScaleY = 1, TexOffsetX = 0, TexOffsetY = 0;
};

// The vertex grid of a height field: (Nx + 1) x (Ny + 1) samples of (x, y) from the sampling
// scales; the callback gives each vertex its height and colour.
struct THeightFieldSpec {
  double XMin = -1, XMax = 1, XStep = 0.1, YMin = -1, YMax = 1, YStep = 0.1;
  std::function<void(double x, double y, double& z, TColor4& colour)> GetHeight;
};

struct THeightFieldMesh {
  int Columns = 0, Rows = 0; // vertices along x and y
  std::vector<TVec3> Vertices;
  std::vector<TColor4> Colours;
};

class TSceneNode {
public:
  explicit TSceneNode(TSceneKind kind) : Kind(kind) {}
  TSceneKind Kind;
  int Tag = 0;
  bool Visible = true;
  bool ShowAxes = false;
  TVec3 Position;           // offset from the parent
  double TurnAngle = 0;     // about the parent's Z axis [deg]
  double RollAngle = 0;     // about the parent's X axis [deg]
  std::vector<TVec3> Nodes; // polygon vertices, in order
  // Texture coordinates per vertex (u across, v up from the picture's bottom row).
  std::vector<std::pair<double, double>> TexCoords;
  double Width = 1, Height = 1, Depth = 1; // cube and plane extents along X, Y and Z
  TVec3 Direction{0, 0, 1};                // arrow axis (unit); a height field's heights point along it
  TVec3 UpVector{0, 1, 0};                 // a height field's sampling y axis (its x is UpVector x Direction)
  double Length = 1;                       // arrow length
  double Radius = 0.1;                     // arrow shaft radius
  double HeadLength = 0.2, HeadRadius = 0.2;
  std::string Text; // text nodes
  double TextScale = 1;
  TSceneMaterial Material;
  THeightFieldSpec Field; // height fields
  std::vector<std::unique_ptr<TSceneNode>> Children;

  TSceneNode& Add(TSceneKind kind);
  // Every node below this one, depth first (this one excluded).
  void ForEach(const std::function<void(const TSceneNode&)>& visit) const;
  int CountKind(TSceneKind kind) const;
};

// Samples the field's callback at every vertex; an empty mesh without a callback.
THeightFieldMesh BuildHeightFieldMesh(const THeightFieldSpec& spec);

struct TCamera {
  TVec3 Position{3, 4, 8};
  TVec3 Target;
  TVec3 Up{0, 0, 1};
  bool Orthogonal = false;
  double FocalLength = 125; // perspective: larger is narrower; orthogonal: larger is closer
  double DepthOfView = 100;

  double DistanceToTarget() const;
  // The position's distance to the target times factor.
  void AdjustDistanceToTarget(double factor);
  // Turns around the target: pitch about the horizontal axis across the view, turn about Up.
  void MoveAroundTarget(double pitchDeg, double turnDeg);
  void Roll(double deg);
};

struct TScene {
  TSceneNode Root{TSceneKind::Group};
  TCamera Camera;
  TVec3 Light{30, 50, 100};
  TColor4 Background{0, 0, 0, 1};
  std::vector<TBitmap32> Textures;
  int AddTexture(TBitmap32 image) {
    Textures.push_back(std::move(image));
    return int(Textures.size()) - 1;
  }
};

// 0x00BBGGRR (the layout's colours) to RGBA in 0..1.
TColor4 ColourFromBgr(std::uint32_t bgr, double alpha = 1);

} // namespace quelmar
