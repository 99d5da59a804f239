/*
 * Supplies the working parts of the retained scene: filling picture rectangles, growing and
 * walking the node tree, sampling height fields into vertex grids, and moving the camera. The
 * camera moves share one scheme: they take the offset from target to position, scale or rotate it,
 * and add it back to the target, so the target itself stays put. The small vector helpers in the
 * unnamed namespace carry that arithmetic.
 */
#include "glviews/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quelmar {

void TBitmap32::FillRect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, Width);
  y1 = std::min(y1, Height);
  for (int y = y0; y < y1; ++y)
    std::fill(Pixels.begin() + std::ptrdiff_t(y) * Width + x0,
              Pixels.begin() + std::ptrdiff_t(y) * Width + x1, colour);
}

// The reference stays valid while siblings are added, because the vector holds pointers and only
// those move when it grows.
TSceneNode& TSceneNode::Add(TSceneKind kind) {
  Children.push_back(std::make_unique<TSceneNode>(kind));
  return *Children.back();
}

void TSceneNode::ForEach(const std::function<void(const TSceneNode&)>& visit) const {
  for (const auto& c : Children) {
    visit(*c);
    c->ForEach(visit);
  }
}

// Hidden nodes count too, since the walk ignores Visible; this node itself does not.
int TSceneNode::CountKind(TSceneKind kind) const {
  int n = 0;
  ForEach([&](const TSceneNode& node) { n += node.Kind == kind; });
  return n;
}

THeightFieldMesh BuildHeightFieldMesh(const THeightFieldSpec& spec) {
  THeightFieldMesh mesh;
  // Written as negated comparisons so that a NaN step is refused along with zero and negative
  // ones.
  if (!spec.GetHeight || !(spec.XStep > 0) || !(spec.YStep > 0)) return mesh;
  // The vertex count follows from the scales; a half-step tolerance keeps the last vertex that
  // round-off would otherwise drop.
  mesh.Columns = int(std::floor((spec.XMax - spec.XMin) / spec.XStep + 0.5)) + 1;
  mesh.Rows = int(std::floor((spec.YMax - spec.YMin) / spec.YStep + 0.5)) + 1;
  if (mesh.Columns <= 0 || mesh.Rows <= 0) return {};
  mesh.Vertices.reserve(std::size_t(mesh.Columns) * mesh.Rows);
  mesh.Colours.reserve(mesh.Vertices.capacity());
  for (int j = 0; j < mesh.Rows; ++j)
    for (int i = 0; i < mesh.Columns; ++i) {
      // With a range of 0 to 1 and a step of 0.35 there are 4 vertices, the last at 1.05, so the
      // callback can be asked beyond the maximum.
      const double x = spec.XMin + i * spec.XStep, y = spec.YMin + j * spec.YStep;
      double z = 0;
      TColor4 c{0.5, 0.5, 0.5, 1};
      spec.GetHeight(x, y, z, c);
      mesh.Vertices.push_back({x, y, z});
      mesh.Colours.push_back(c);
    }
  return mesh;
}

namespace {
TVec3 Sub(TVec3 a, TVec3 b) {
  return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
TVec3 AddV(TVec3 a, TVec3 b) {
  return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
TVec3 Scale(TVec3 a, double s) {
  return {a.X * s, a.Y * s, a.Z * s};
}
double Dot(TVec3 a, TVec3 b) {
  return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
TVec3 Cross(TVec3 a, TVec3 b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
// A zero vector comes back unchanged, which MoveAroundTarget relies on to detect a missing pitch
// axis.
TVec3 Normalised(TVec3 a) {
  const double n = std::sqrt(Dot(a, a));
  return n > 0 ? Scale(a, 1 / n) : a;
}
// Rodrigues' rotation of v about the unit axis k by angle a [rad].
TVec3 Rotate(TVec3 v, TVec3 k, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return AddV(AddV(Scale(v, c), Scale(Cross(k, v), s)), Scale(k, Dot(k, v) * (1 - c)));
}
constexpr double DegToRad = std::numbers::pi / 180;
} // namespace

double TCamera::DistanceToTarget() const {
  const TVec3 d = Sub(Position, Target);
  return std::sqrt(Dot(d, d));
}

void TCamera::AdjustDistanceToTarget(double factor) {
  Position = AddV(Target, Scale(Sub(Position, Target), factor));
}

void TCamera::MoveAroundTarget(double pitchDeg, double turnDeg) {
  TVec3 d = Sub(Position, Target);
  const TVec3 up = Normalised(Up);
  d = Rotate(d, up, turnDeg * DegToRad);
  const TVec3 right = Normalised(Cross(d, up));
  // Near the pole the cross product vanishes; the pitch then has no axis and is skipped.
  if (Dot(right, right) > 0.5) {
    const TVec3 pitched = Rotate(d, right, pitchDeg * DegToRad);
    // A pitch across the pole reverses the right-hand axis and is dropped whole, not clamped: from
    // 80 degrees elevation, 20 more changes nothing, while the turn still applies.
    if (Dot(Normalised(Cross(pitched, up)), right) > 0) d = pitched;
  }
  Position = AddV(Target, d);
}

void TCamera::Roll(double deg) {
  const TVec3 axis = Normalised(Sub(Target, Position));
  Up = Rotate(Up, axis, deg * DegToRad);
}

TColor4 ColourFromBgr(std::uint32_t bgr, double alpha) {
  // Red sits in the lowest byte: 0x00FF8000 gives R 0, G 0.502, B 1. The top byte is ignored.
  return {(bgr & 0xFF) / 255.0, ((bgr >> 8) & 0xFF) / 255.0, ((bgr >> 16) & 0xFF) / 255.0, alpha};
}

} // namespace quelmar
