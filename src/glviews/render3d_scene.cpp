// The build of TRender3DView's scene: slabs, walls, box, shape prisms with their current
// textures and arrows, and the legend.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "glviews/render3d_window.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "numerics/geometry.h"
#include "numerics/scalar_helpers.h"
#include "platform/events.h"
#include "platform/number_text.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr int TextureCells = 50; // samples per face side and per side edge
constexpr int TextureWidth = 100;

// The slab colours in layer order, then the two wall colours.
const std::array<std::uint32_t, 11> SlabColours = {
    0x70DB93, // aquamarine
    0x32CD32, // lime green
    0x800000, // maroon
    0xEAEAAE, // medium goldenrod
    0x426F42, // medium sea green
    0x7F00FF, // medium slate blue
    0xDB7093, // medium violet
    0xFF7F00, // orange
    0x8FBC8F, // pale green
    0xBC8F8F, // pink
    0x8E6B23, // sienna
};
constexpr std::uint32_t SymmetryWallColour = 0x70DB93;
constexpr std::uint32_t MagneticWallColour = 0xFF7F00;

// Red is the highest of the three bytes: 0x32CD32 gives 50/255, 205/255 and 50/255.
TColor4 FromRgb(std::uint32_t rgb, double alpha = 1) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

// Overwrites the alpha, so it has to come after the colour is assigned.
void MakeTransparent(TSceneMaterial& m) {
  m.Transparent = true;
  m.Colour.A = 0.5;
}

// Restores the re-entry guard however the build ends (an exception from a source or a parse).
struct TUpdatingGuard {
  bool& flag;
  ~TUpdatingGuard() { flag = false; }
};

// Reads a plain number, not an expression; text that is none throws, which ends a build or refuses
// a range field.
double NumberOf(const std::string& text) {
  double v = 0;
  if (!TryStrToFloat(text, v)) throw std::runtime_error("'" + text + "' is not a valid floating point value");
  return v;
}

// The extremes as the value fields show them.
std::string RangeText(double v) {
  return FloatToStrF(v, FloatFormat::General, 8, 3);
}

} // namespace

// The box is added before anything else and so is the root's first child. UpdateScene relies on
// this when it erases all children but the first.
TRender3DView::TRender3DView() {
  Scene.Background = {223 / 255.0, 223 / 255.0, 0, 1};
  Scene.Camera.Orthogonal = true;
  Scene.Camera.FocalLength = 16;
  Scene.Camera.DepthOfView = 100;
  Scene.Camera.Position = {0.6, -2.5, 2};
  Scene.Light = {0.5, 1, 1};
  Cube1 = &Scene.Root.Add(TSceneKind::Cube);
  Cube1->Visible = false;
  Cube1->Width = 4;
  Cube1->Height = 4;
  Cube1->Depth = 1;
  Cube1->Material.Colour = {0.7, 0.7, 0.7, 0.5};
  Cube1->Material.Transparent = true;
}

// Height of the underside of layer n above that of layer 2, in unscaled units. In 2.5D mode a
// layer counts only if NSubs - i - 1 is even: with NSubs = 6 these are layers 3 and 5, so
// LayerHeight(5) is HLayer[3] alone.
double TRender3DView::LayerHeight(int n) {
  double h = 0;
  for (int i = 2; i <= n - 1 && i <= MaxLayers; ++i)
    if (!Mode25D || (NSubs - i - 1) % 2 == 0) h += HLayer[i];
  return h;
}

// In scene units, so sy_ must be set first. Layers that LayerHeight leaves out in 2.5D mode get
// the minimum 0.01, as do very thin ones, which keeps them visible as solids.
double TRender3DView::ShapeThickness(int layer) const {
  if (Mode25D && (NSubs - layer - 1) % 2 != 0) return 0.01;
  return std::max(HLayer[layer] / sy_, 0.01);
}

bool TRender3DView::ResultsAvailable() const {
  return (ShowCurrents1 || ShowVectorCurrents1) && ResultsShown && Source != nullptr;
}

// Rebuilds the whole scene: scales first, then the value range, the shapes and the closing parts.
// ProcessMessages can lead back here while a build runs; the flag makes such a nested call return
// at once.
void TRender3DView::UpdateScene() {
  if (updatingScene) return;
  updatingScene = true;
  TUpdatingGuard guard{updatingScene};

  Scene.Textures.clear();
  // Cleared before messages are processed, so a true value found later was set during this build.
  quit = false;
  const double stackHeight = LayerHeight(NSubs - 2);
  if (KeepActualRatio1) {
    // One common scale keeps the proportions: the box is at most 4 units wide and the stack at
    // most 1 high before magnification. BoxDimX = 20 with a stack of 8 gives s = 8, so 2.5 by 1. A
    // factor of 2 halves the divisor and doubles the drawn size.
    const double s = std::max(BoxDimX / 4, stackHeight);
    sx_ = s / magFactx;
    sy_ = s / magFacty;
    sz_ = s / magFactz;
  } else {
    // Without the ratio each direction is scaled by itself, to 4 by 4 units and a height of 1.
    sx_ = BoxDimX / (4 * magFactx);
    sz_ = BoxDimZ / (4 * magFactz);
    sy_ = stackHeight / magFacty;
  }
  // A stack without height (or a box without size) would divide by zero below.
  if (!(sx_ > 0)) sx_ = 1;
  // The negated comparison catches NaN as well as zero and negative scales.
  if (!(sy_ > 0)) sy_ = 1;
  if (!(sz_ > 0)) sz_ = 1;

  // Everything but the box goes.
  Scene.Root.Children.erase(Scene.Root.Children.begin() + 1, Scene.Root.Children.end());
  // Its node has just been erased; the pointer stays null until ClosingSteps adds the axes again.
  DummyCube2 = nullptr;
  const std::string caption = Caption;

  bool results = ResultsAvailable();
  double pmin = 0, pmax = 0, emin = 0, emax = 0;
  try {
    if (results) {
      Caption = "...Please, Wait while updating; it may take a while";
      PanelStatusVisible = true;
      if (Progress) Progress(0, int(ListaOggetti.size()));
      if (BuildStateChanged) BuildStateChanged();
      // Found extremes go into the text fields and are read back from them below, so a found and a
      // typed range take the same path and the colours match the numbers shown.
      if (!CBSetRange) {
        Source->FindRange(false, pmin, pmax);
        Eymax = RangeText(pmax);
        EyMin = RangeText(pmin);
        LabMax = "Max: " + Eymax;
        Labmin = "Min: " + EyMin;
        if (SenseLayerOn) {
          Source->FindRange(true, emin, emax);
          EEfieldMax = RangeText(emax);
          EEfieldMin = RangeText(emin);
          LabMaxField = "Max: " + EEfieldMax;
          LabMinField = "Min: " + EEfieldMin;
        }
      }
      ProcessMessages();
      // The sense layer's fields are shown as electric field but coloured by current density,
      // hence the division: 100 V/m at a resistivity of 50 gives 2. The floor avoids dividing by
      // zero.
      const double rho = std::max(std::abs(SenseLayerResistivity), 1e-10);
      pmin = NumberOf(EyMin);
      pmax = NumberOf(Eymax);
      emin = NumberOf(EEfieldMin) / rho;
      emax = NumberOf(EEfieldMax) / rho;
      // Kept for PlotLegend, which is drawn separately from the build.
      gPMax = pmax;
      gPMin = pmin;
      gEMax = emax;
      gEmin = emin;
      // This animation mode colours the shapes over -pmax..pmax; the legend's gPMin keeps the
      // value stored above.
      if (RadioAnimate == 0 && Animating) pmin = -pmax;
      // Quitting ends the build before the shapes and the closing parts. Both current switches go
      // off, so the next rebuild does not start the long evaluation again.
      if (quit) {
        Caption = caption;
        quit = false;
        ShowCurrents1 = ShowVectorCurrents1 = false;
        PanelStatusVisible = false;
        if (BuildStateChanged) BuildStateChanged();
        return;
      }
    }
    BuildShapes(results, pmin, pmax, emin, emax);
  } catch (...) {
    // The scene still gets its walls, box and axes before the error goes on, and the caption and
    // status panel are put back.
    Caption = caption;
    PanelStatusVisible = false;
    if (BuildStateChanged) BuildStateChanged();
    ClosingSteps();
    throw;
  }
  Caption = caption;
  PanelStatusVisible = false;
  if (BuildStateChanged) BuildStateChanged();
  ClosingSteps();
}

void TRender3DView::BuildShapes(bool results, double pmin, double pmax, double emin, double emax) {
  const double stackHeight = LayerHeight(NSubs - 2);
  for (std::size_t index = 0; index < ListaOggetti.size(); ++index) {
    const TMyShape& shape = *ListaOggetti[index];
    const int L = shape.DLayer;
    if (L < 1 || L > MaxLayers || HiddenLayers[L]) continue;
    // The field source counts levels from the other end of the stack: with NSubs = 6, layer 4 is
    // level 1.
    const int n = NSubs - L - 1;
    const TColor4 colour = ColourFromBgr(shape.StdColor);
    const bool sense = SenseLayerOn && L == NSubs - 2;
    const double rmin = sense ? emin : pmin, rmax = sense ? emax : pmax;

    TSceneNode& group = Scene.Root.Add(TSceneKind::Group);
    // One-based, so that 0 can mean a node that is no shape. SetLayerVisible finds the shape again
    // through this number.
    group.Tag = int(index) + 1;
    const double y = LayerHeight(L) / sy_, t = ShapeThickness(L);
    const int N = shape.numPoints();
    std::vector<TVec3> P(N);
    // The outline's second coordinate is the box's depth and becomes the scene's Y; the scene's Z
    // is the height.
    for (int k = 0; k < N; ++k)
      P[k] = {shape.RPoints[k].x / sx_, shape.RPoints[k].y / sz_, 0};
    // Texture coordinates of a point [m] across the bounding rectangle, v from its near edge.
    auto topUV = [&](const TVec3& p) {
      // Called just for painted shapes, whose Dimx and Dimz have been found positive.
      return std::pair{(p.X * sx_ - shape.Posx) / shape.Dimx, (p.Y * sz_ - shape.Posy) / shape.Dimz};
    };

    TSceneNode& top = group.Add(TSceneKind::Polygon);
    for (const TVec3& p : P)
      top.Nodes.push_back({p.X, p.Y, y + t});
    top.Material.Colour = colour;
    if (ShowVectorCurrents1 && results && !quit) {
      MakeTransparent(top.Material);
      PlotcurrentArrowsInShape(shape, y, n, rmax, rmin, group);
    }
    TBitmap32 bmp;
    const bool paint = ShowCurrents1 && results && shape.Dimx > 0 && shape.Dimz > 0;
    if (paint && !quit) {
      // The picture is 100 or 200 pixels high; a square face gives a ratio of 100 and so 200
      // pixels.
      const int ratio = std::max(RoundHalfEven(100 * shape.Dimz / shape.Dimx), 1);
      bmp = TBitmap32(TextureWidth, std::min(ratio * 100, 200));
      // The top shows the uppermost slice of the layer, the bottom further down slice 0.
      PlotcurrentsInCanvas(shape.Posx, shape.Posy, shape.Dimx, shape.Dimz, n, NfyLayer[L] - 1, rmax, rmin,
                           bmp);
      // One bitmap serves the top, the bottom and the sides in turn, so each painting is handed
      // over before the next one covers it.
      top.Material.Texture = Scene.AddTexture(bmp);
      for (const TVec3& p : P)
        top.TexCoords.push_back(topUV(p));
      if (Progress) Progress(int(index) + 1, int(ListaOggetti.size()));
    }
    TSceneNode& bottom = group.Add(TSceneKind::Polygon);
    // The reversed outline makes the bottom face away from the top.
    for (int k = N - 1; k >= 0; --k)
      bottom.Nodes.push_back({P[k].X, P[k].Y, y});
    bottom.Material.Colour = colour;
    if (ShowVectorCurrents1) MakeTransparent(bottom.Material);
    // The bitmap has a width only if the top was painted; a quit before that leaves the lower
    // faces plain.
    const bool lowerFaces = paint && bmp.Width > 0 && !CBOnlyUSurface;
    if (lowerFaces && !quit) {
      PlotcurrentsInCanvas(shape.Posx, shape.Posy, shape.Dimx, shape.Dimz, n, 0, rmax, rmin, bmp);
      bottom.Material.Texture = Scene.AddTexture(bmp);
      for (const TVec3& p : bottom.Nodes)
        bottom.TexCoords.push_back(topUV(p));
    }
    for (int k = 0; k < N; ++k) {
      // Side k runs from P[k] to P[k+1]; the last one closes the outline back to P[0].
      const int a = k, b = (k + 1) % N;
      TSceneNode& side = group.Add(TSceneKind::Polygon);
      side.Nodes = {
          {P[b].X, P[b].Y, y}, {P[b].X, P[b].Y, y + t}, {P[a].X, P[a].Y, y + t}, {P[a].X, P[a].Y, y}};
      side.Material.Colour = colour;
      if (ShowVectorCurrents1) MakeTransparent(side.Material);
      if (lowerFaces && !quit) {
        // The picture's column j holds sample j from P[a] towards P[b], slice 0 at the bottom.
        const TRealPoint &s0 = shape.RPoints[a], &s1 = shape.RPoints[b];
        Plotcurrents_VertSlice_InCanvas(s0.x, s0.y, s1.x, s1.y, n, rmax, rmin, bmp);
        side.Material.Texture = Scene.AddTexture(bmp);
        // In the order of the four corners: u is 1 at P[b] and 0 at P[a], v is 0 at the bottom and
        // 1 at the top.
        side.TexCoords = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
      }
    }
    // Shape coordinates start at the box's corner; this shift puts the middle of the box and of
    // the stack at the origin.
    group.Position = {-BoxDimX / (2 * sx_), -BoxDimZ / (2 * sz_), -stackHeight / (2 * sy_)};
  }
}

// Adds what does not depend on results, which is why it also runs after a failed build. It needs
// the scales that UpdateScene sets.
void TRender3DView::ClosingSteps() {
  const double stackHeight = LayerHeight(NSubs - 2);
  const double fullHeight = std::max(LayerHeight(NSubs) / sy_, 0.01);
  const double centre = -stackHeight / (2 * sy_);
  auto wall = [&](bool symmetry) {
    TSceneNode& plane = Scene.Root.Add(TSceneKind::Plane);
    plane.Material.Colour = FromRgb(symmetry ? SymmetryWallColour : MagneticWallColour);
    MakeTransparent(plane.Material);
    plane.Depth = 2 * fullHeight; // planes are axis-aligned rectangles: one extent is zero
    return &plane;
  };
  if (RightWallPMC && ShowLayers1) {
    TSceneNode* p = wall(RightWallSymmetry);
    p->Width = 0;
    p->Height = 2 * BoxDimZ / sz_;
    p->Position = {BoxDimX / (2 * sx_), 0, 0};
  }
  if (LowerWallPMC && ShowLayers1) {
    TSceneNode* p = wall(LowerWallSymmetry);
    p->Width = 2 * BoxDimX / sx_;
    p->Height = 0;
    p->Position = {0, BoxDimZ / (2 * sz_), 0};
  }
  if (ShowLayers1)
    for (int i = 2; i <= NSubs - 1; ++i) {
      TSceneNode& slab = Scene.Root.Add(TSceneKind::Cube);
      // The colours repeat after eleven layers: layer 13 has that of layer 2.
      slab.Material.Colour = FromRgb(SlabColours[(i - 2) % 11]);
      MakeTransparent(slab.Material);
      slab.Material.LinesOnly = true;
      slab.Width = BoxDimX / sx_;
      slab.Height = BoxDimZ / sz_;
      slab.Depth = ShapeThickness(i);
      slab.Position = {0, 0, (LayerHeight(i) + HLayer[i] / 2) / sy_ + centre};
    }
  Cube1->Width = BoxDimX / sx_;
  Cube1->Height = BoxDimZ / sz_;
  Cube1->Depth = fullHeight;
  // LayerHeight(2) adds up no layer, so the floor of 0.01 is what lifts the box's underside.
  Cube1->Position = {0, 0, std::max(LayerHeight(2) / sy_, 0.01) + fullHeight / 2 + centre};
  Cube1->Visible = ShowWaveguideWalls1;
  TSceneNode& axes = Scene.Root.Add(TSceneKind::Group);
  axes.Position = {-BoxDimX / (2 * sx_), -BoxDimZ / (2 * sz_), Cube1->Position.Z};
  axes.ShowAxes = ShowAxes1;
  DummyCube2 = &axes;
}

// Paints a 50 by 50 raster of samples, taken at the cell centres, over the bounding rectangle.
// Corners outside the outline are painted too; the polygon's texture coordinates decide what is
// seen.
void TRender3DView::PlotcurrentsInCanvas(double startx, double startz, double dimx, double dimz,
                                         int whatLayer, int whatSlice, double pmax, double pmin,
                                         TBitmap32& bmp) {
  if (quit || Source == nullptr || !(dimx > 0) || !(dimz > 0)) return;
  const double dx = dimx / TextureCells, dz = dimz / TextureCells;
  const int ww = bmp.Width, hh = bmp.Height;
  std::vector<double> px, pz;
  for (int i = 0; i < TextureCells; ++i)
    for (int j = 0; j < TextureCells; ++j) {
      px.push_back(startx + i * dx + dx / 2);
      pz.push_back(startz + j * dz + dz / 2);
    }
  // All points go to the source in one call; the answers come back in the same order, so cell (i,
  // j) is at i * 50 + j.
  const std::vector<double> values = Source->Values(whatLayer, whatSlice, px, pz);
  for (int i = 0; i < TextureCells; ++i)
    for (int j = 0; j < TextureCells; ++j) {
      if (quit) return;
      const double xs = startx + i * dx, zs = startz + j * dz;
      const double v = values[std::size_t(i * TextureCells + j)];
      // Bitmap rows count downwards while z counts upwards, so z is flipped: in a picture 200 high
      // the nearest cells, j = 0, fill rows 196 to 200.
      bmp.FillRect(RoundHalfEven((xs - startx) * ww / dimx),
                   RoundHalfEven((dimz - (zs - startz) - dz) * hh / dimz),
                   RoundHalfEven((xs + dx - startx) * ww / dimx),
                   RoundHalfEven((dimz - (zs - startz)) * hh / dimz), Source->Colour(v, pmin, pmax));
    }
}

// Paints one side face, with the way along the edge across the picture and the layer's slices
// upwards.
void TRender3DView::Plotcurrents_VertSlice_InCanvas(double startx, double startz, double endx, double endz,
                                                    int whatLayer, double pmax, double pmin, TBitmap32& bmp) {
  if (quit || Source == nullptr) return;
  // Turns the source's level back into the layer number, the inverse of the conversion in
  // BuildShapes.
  const int L = NSubs - whatLayer - 1;
  if (L < 1 || L > MaxLayers) return;
  const int slices = std::max(NfyLayer[L], 1);
  const int ww = bmp.Width, hh = bmp.Height;
  // Samples step along the edge itself, so they stay on it whichever way it runs.
  std::vector<double> px, pz;
  for (int j = 0; j < TextureCells; ++j) {
    // Samples sit at the start of their cells, from 0 to 0.98 of the edge, so the end point is
    // left to the next side.
    const double f = double(j) / TextureCells;
    px.push_back(startx + f * (endx - startx));
    pz.push_back(startz + f * (endz - startz));
  }
  for (int s = 0; s < slices; ++s) {
    const std::vector<double> values = Source->Values(whatLayer, s, px, pz);
    for (int j = 0; j < TextureCells; ++j) {
      if (quit) return;
      const double v = values[std::size_t(j)];
      // Slice 0 lies at the bottom: of four slices in 200 rows it fills 150 to 200. The
      // conversions to double prevent an integer division.
      bmp.FillRect(RoundHalfEven(j * double(ww) / TextureCells),
                   RoundHalfEven(double(slices - s - 1) * hh / slices),
                   RoundHalfEven((j + 1) * double(ww) / TextureCells),
                   RoundHalfEven(double(slices - s) * hh / slices), Source->Colour(v, pmin, pmax));
    }
  }
}

void TRender3DView::PlotcurrentArrowsInShape(const TMyShape& s, double y, int whatLayer, double pmax,
                                             double pmin, TSceneNode& group) {
  if (quit || Source == nullptr) return;
  const double startx = s.Posx, startz = s.Posy, dimx = s.Dimx, dimz = s.Dimz;
  // The spacing is the box divided by the wanted number of arrows, taken as at least 1 and at most
  // 300.
  double dx = std::max(BoxDimX / std::max(SpArrX, 1), BoxDimX / 300);
  double dz = std::max(BoxDimZ / std::max(SpArrZ, 1), BoxDimZ / 300);
  // A shape narrower than one spacing still gets three positions across.
  if (dimx < dx) dx = dimx / 3;
  if (dimz < dz) dz = dimz / 3;
  if (!(dx > 0) || !(dz > 0)) return;
  const int nx = RoundHalfEven(dimx / dx), nz = RoundHalfEven(dimz / dz);
  // A single arrow is centred by widening its cell to the whole shape: a width of 7 at spacing 5
  // rounds to one arrow, at 3.5.
  if (nx == 1) dx = dimx;
  if (nz == 1) dz = dimz;
  const int L = NSubs - whatLayer - 1;
  if (L < 1 || L > MaxLayers) return;
  const double h = HLayer[L], f = NfFactorLayer[L];
  const int slices = NfyLayer[L];
  // A range without span would give arrows of infinite length; they then take the log floor.
  const double span = 2 * std::abs(pmax - pmin);
  // Arrow thickness follows the tighter of the two scaled spacings, so neighbours do not merge on
  // a dense grid.
  const double q = 2 * std::min(dx / sx_, dz / sz_);
  std::vector<double> pxs, pzs;
  for (int i = 0; i < nx; ++i)
    for (int k = 0; k < nz; ++k) {
      const double px = startx + i * dx + dx / 2, pz = startz + k * dz + dz / 2;
      // The raster covers the bounding rectangle; points outside the outline or on it are dropped
      // before the source is asked.
      if (!PointStrictlyInPolygon(px, pz, s.RPoints.data(), s.numPoints())) continue;
      pxs.push_back(px);
      pzs.push_back(pz);
    }
  for (int sl = 0; sl < slices; ++sl) {
    const std::vector<TVec3> vectors = Source->Vectors(whatLayer, sl, pxs, pzs);
    for (std::size_t p = 0; p < pxs.size(); ++p) {
      if (quit) return;
      const double px = pxs[p], pz = pzs[p];
      const TVec3 J = vectors[p];
      const double a = std::sqrt(J.X * J.X + J.Y * J.Y + J.Z * J.Z);
      // Skips points without current, whose direction would be a division by zero, and NaN as
      // well.
      if (!(a > 1e-80)) continue;
      double z;
      // The outer slices take the fraction f of the layer's thickness each. With three slices and
      // f = 0.1 the arrows sit at 0.05, 0.5 and 0.95 of the thickness.
      if (sl == 0)
        z = y + h * f / (2 * sy_);
      else if (sl < slices - 1)
        z = y + h * (f + (sl - 0.5) * (1 - 2 * f)) / sy_;
      else
        z = y + h * (1.5 * f + (sl - 1) * (1 - 2 * f)) / sy_;
      TSceneNode& arrow = group.Add(TSceneKind::ArrowLine);
      arrow.Position = {px / sx_, pz / sz_, z};
      arrow.Radius *= q;
      arrow.HeadLength *= q;
      arrow.HeadRadius *= q;
      // With pmin = 0 an arrow at pmax has a / span = 0.5: length 0.5 on the linear scale and
      // about 0.47 on the logarithmic one. The latter spans 100 dB; weaker currents take the floor
      // 0.1 / 200.
      if (span > 0)
        arrow.Length = GrScaleType == 0 ? a / span : std::max(100 + 20 * SafeLog10(a / span), 0.1) / 200;
      else
        arrow.Length = 0.1 / 200;
      const std::uint32_t c = Source->Colour(a, pmin, pmax);
      // The saturation factor can push a channel above 1, hence the limit.
      arrow.Material.Colour = {std::min(SpSaturation * ((c >> 16) & 0xFF) / 255.0, 1.0),
                               std::min(SpSaturation * ((c >> 8) & 0xFF) / 255.0, 1.0),
                               std::min(SpSaturation * (c & 0xFF) / 255.0, 1.0), 1};
      // The source's Y component is the vertical one and goes to the scene's Z; dividing by a
      // gives a unit vector.
      arrow.Direction = {J.X / a, J.Z / a, J.Y / a};
    }
  }
}

// Asks for the points one by one. The answers keep the order of the points, which the painting
// loops index by; surplus entries of the longer list are ignored.
std::vector<double> TRenderFieldSource::Values(int level, int slice, const std::vector<double>& xs,
                                               const std::vector<double>& zs) {
  std::vector<double> out;
  for (std::size_t p = 0; p < std::min(xs.size(), zs.size()); ++p)
    out.push_back(Value(level, slice, xs[p], zs[p]));
  return out;
}

std::vector<TVec3> TRenderFieldSource::Vectors(int level, int slice, const std::vector<double>& xs,
                                               const std::vector<double>& zs) {
  std::vector<TVec3> out;
  for (std::size_t p = 0; p < std::min(xs.size(), zs.size()); ++p)
    out.push_back(Vector(level, slice, xs[p], zs[p]));
  return out;
}

// Draws 100 bands of two rows, the highest value on top. Until currents are shown with results it
// returns the plain background and no texts.
TBitmap32 TRender3DView::PlotLegend(std::uint32_t background, std::vector<TLegendText>& texts) const {
  texts.clear();
  TBitmap32 bmp(137, 200, background | 0xFF000000u);
  if (!ShowCurrents1 || !ResultsShown || quit || Source == nullptr) return bmp;
  double lo = gPMin, hi = gPMax;
  std::string unit = " A/m^2";
  if (Legend != TLegendKind::Currents) {
    // Undoes the division by the resistivity made in UpdateScene, so that the legend reads in
    // field units.
    lo = gEmin * SenseLayerResistivity;
    hi = gEMax * SenseLayerResistivity;
    unit = " V/m";
  }
  for (int i = 0; i < 100; ++i) {
    // Dividing by 99 makes the last band exactly lo. Labels stand at rows 0, 40, 80, 120 and 160.
    const double v = hi - (hi - lo) * i / 99;
    bmp.FillRect(0, 2 * i, 27, 2 * i + 2, Source->Colour(v, lo, hi));
    if (i % 20 == 0) texts.push_back({2 * i, FloatToStrF(v, FloatFormat::General, 4, 5) + unit});
  }
  return bmp;
}

void TRender3DView::InitializeListOfPorts(int numPorts) {
  ComboPort.clear();
  for (int i = 1; i <= numPorts; ++i)
    ComboPort.push_back(IntToStr(i));
  ComboPortIndex = numPorts > 0 ? 0 : -1;
  CFrequency.Clear();
}

// Rebuilds only when a listed frequency is selected and currents are on display; the bare geometry
// does not depend on it.
void TRender3DView::CFrequencyChange() {
  if (CFrequency.Index < 0 || CFrequency.Index >= int(CFrequency.Items.size())) return;
  if (!ShowCurrents1 && !ShowVectorCurrents1) return;
  UpdateScene();
}

// The text is checked before it is stored, so a refused one leaves the field unchanged. The
// rebuild then reads the number from the field.
void TRender3DView::RangeFieldExit(std::string& field, const std::string& text) {
  NumberOf(text);
  field = text;
  CFrequencyChange();
}

// If the text does not evaluate, the field returns to the phase in force, converted to degrees: pi
// / 2 shows as 90.
void TRender3DView::EFaseExit(const std::string& text) {
  double degrees = 0;
  try {
    degrees = EvaluateExpression(text);
  } catch (const std::exception&) {
    EFase = FloatToStrF(fase * 180 / std::numbers::pi, FloatFormat::General, 8, 3);
    throw std::runtime_error("Phase: wrong format");
  }
  EFase = text;
  fase = degrees * std::numbers::pi / 180;
  UpdateScene();
}

// In perspective the camera moves 1% closer; an orthogonal view does not change with distance, so
// there the focal length grows instead.
void TRender3DView::ZoomIn() {
  if (Perspective)
    Scene.Camera.AdjustDistanceToTarget(0.99);
  else
    Scene.Camera.FocalLength += 0.5;
}

void TRender3DView::ZoomOut() {
  if (Perspective)
    Scene.Camera.AdjustDistanceToTarget(1.01);
  else
    Scene.Camera.FocalLength = std::max(Scene.Camera.FocalLength - 0.5, 0.0);
}

// The factors show at the next UpdateScene, which derives the scales from them; the camera moves
// at once.
void TRender3DView::AutoView() {
  magFactx = magFacty = magFactz = 1;
  Scene.Camera.Position = {1, 1, 3};
}

// Switches the existing groups without a rebuild and records the choice for the next one. The
// bounds check covers a shape list that has become shorter since the build.
void TRender3DView::SetLayerVisible(int layer, bool visible) {
  if (layer < 1 || layer > MaxLayers) return;
  HiddenLayers[layer] = !visible;
  for (auto& child : Scene.Root.Children)
    if (child->Tag > 0 && std::size_t(child->Tag) <= ListaOggetti.size() &&
        ListaOggetti[child->Tag - 1]->DLayer == layer)
      child->Visible = visible;
}

} // namespace quelmar
