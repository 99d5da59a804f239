/*
 * Turns the layer tables and wall flags of the shared project state into bands, hover items and
 * list entries, without painting anything itself. DrawDielectricStack finds a scale in two passes
 * over the thicknesses, stacks the inner layers upwards from the bottom edge, and lets AddWall
 * close the picture at both ends. The state is read anew at each call, so a picture goes stale
 * when a layer or wall changes. FindImageItem resolves a point against the items and depends on
 * the order in which they were added.
 */
#include "project/stack_picture.h"

#include <algorithm>
#include <cmath>

#include "layout/state.h"
#include "numerics/geometry.h"
#include "platform/number_text.h"
#include "project/project_state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// LayerNames counts from 0 and layers from 1. Layer 0 wraps round to a huge index, so the one
// comparison with size() catches both ends.
bool IsNullLayer(int layer) {
  const auto at = static_cast<std::size_t>(layer - 1);
  return at < LayerNames.size() && LayerNames[at] == NullLayerName;
}

std::string LayerName(int layer) {
  const auto at = static_cast<std::size_t>(layer - 1);
  return at < LayerNames.size() ? LayerNames[at] : std::string();
}

// Counts downwards from the top inner layer: with NSubs = 6, layer 5 is number 0 and layer 2 is
// number 3.
int DisplayNumber(int layer) {
  return NSubs - layer - 1;
}

// In 2.5D mode the odd display numbers are the zero-thickness path layers.
bool IsPathLayer(int layer) {
  return Mode25D && DisplayNumber(layer) % 2 != 0;
}

std::string Shortest(const std::string& expr, double value) {
  return expr.empty() ? ShortestText(value) : expr;
}
std::string Exponent4(const std::string& expr, double value) {
  return expr.empty() ? FloatToStrF(value, FloatFormat::Exponent, 4, 2) : expr;
}

// The material data of one layer, as the hover labels show them.
void LayerData(TImageItem& item, int layer) {
  const auto L = static_cast<std::size_t>(layer);
  item.er = Shortest(EpsExpr[L], EpsLayer[L].Re);
  item.mu = Shortest(MuExpr[L], MuLayer[L].Re);
  item.sigma = Exponent4(SigmaExpr[L], SigmaLayer[L]);
  item.tand = Exponent4(TandExpr[L], TandLayer[L]);
  item.index = layer;
}

TImageItem PerfectWall(bool magnetic, int layer) {
  TImageItem item;
  item.tipo = magnetic ? "Perfect Magnetic Conductor" : "Perfect Electric Conductor";
  item.er = "1.0";
  item.tand = "0";
  item.mu = "1";
  item.sigma = "infinity";
  item.t = "infinity";
  item.Ny = "not needed";
  item.index = layer;
  return item;
}

TImageItem MaterialWall(bool open, const char* side, int layer) {
  TImageItem item;
  LayerData(item, layer);
  item.tipo = open ? "Approx. Open" : std::string("Dielectric Filling Infinite Waveguide (") + side + ")";
  item.t = "infinity";
  item.Ny = "not needed";
  return item;
}

std::string ListCaption(int layer, bool withSuffix) {
  const int k = DisplayNumber(layer);
  std::string caption = "Layer " + IntToStr(k) + "; " + LayerName(layer);
  if (!withSuffix) return caption;
  if (k == 0) return caption + " (no object can be placed in layer 0)";
  if (Mode25D) caption += k % 2 != 0 ? "; path layer" : "; via layer";
  return caption;
}

void AddWall(TStackPicture& p, const TPixelRect& band, bool closed, bool magnetic, bool open,
             const char* side, int layer, bool drawMaterial) {
  // Closed wins when both flags are set: the style and PerfectWall's argument both test it.
  if (closed || magnetic) {
    p.Bands.push_back({band, closed ? TBandStyle::ConductorWall : TBandStyle::MagneticWall, {}, 0});
    p.ImageItems.push_back(PerfectWall(!closed, layer));
  } else {
    if (drawMaterial) p.Bands.push_back({band, TBandStyle::Wall, {}, 0});
    p.ImageItems.push_back(MaterialWall(open, side, layer));
  }
  p.ImageItems.back().rect = band;
}

} // namespace

TStackPicture DrawDielectricStack(int width, int height, int hmin, int hmax, int textHeight) {
  TStackPicture p;
  p.Width = width;
  p.Height = height;
  const int W = width, H = height;

  // Proportional heights, but a layer thinner than tmin is drawn as if it were tmin thick so
  // that it stays hmin pixels high; stacks with no thickness at all draw every layer at hmin.
  double S1 = 0;
  for (int L = 2; L <= NSubs - 1; ++L)
    if (!IsNullLayer(L) && !IsPathLayer(L)) S1 += HLayer[static_cast<std::size_t>(L)];
  const double scale1 = S1 > 0 ? std::abs(H - 40) / S1 : 0;
  // The thickness that takes hmin pixels at the first scale. With H = 220, hmin = 30 and layers of
  // 1 and 9, scale1 is 180 / 10 = 18 and tmin 1.67; S2 becomes 10.67 and the final scale 18.75, so
  // the layers get 18 (raised to 30) and 168 pixels.
  const double tmin = scale1 > 0 ? hmin / scale1 : 0;
  double S2 = 0;
  for (int L = 2; L <= NSubs - 1; ++L)
    if (!IsNullLayer(L)) S2 += std::max(HLayer[static_cast<std::size_t>(L)], tmin);
  const double scale = S2 > 0 ? std::abs(H - 20) / S2 : 0;

  for (int L = NSubs - 1; L >= 2; --L) {
    if (IsNullLayer(L)) continue;
    const int k = DisplayNumber(L);
    // Number 0 gives -1 % 6 = -1, the value for no icon; the others cycle through six.
    p.ListView1.push_back({ListCaption(L, true), (k - 1) % 6, L});
  }

  int y = 10;
  for (int L = 2; L <= NSubs - 1; ++L) {
    if (IsNullLayer(L)) continue;
    const auto at = static_cast<std::size_t>(L);
    const double drawn = IsPathLayer(L) ? tmin : HLayer[at];
    // std::clamp needs a lower bound that is not above the upper one, hence the max for an hmax
    // below hmin.
    const int h = std::clamp(static_cast<int>(std::trunc(drawn * scale)), hmin, std::max(hmin, hmax));
    TImageItem item;
    LayerData(item, L);
    item.tipo = ListCaption(L, L != NSubs - 1);
    if (L == NSubs - 1) {
      item.Ny = "not needed";
    } else {
      item.Ny = IntToStr(NfyLayer[at]);
      if (NfyLayer[at] > 0 && !IsEqualRel(NfFactorLayer[at], 1.0 / NfyLayer[at])) item.Ny += " (Non Uniform)";
    }
    item.t =
        HExpr[at].empty() ? FloatToStrF(HLayer[at] / LengthUnit, FloatFormat::Exponent, 4, 2) : HExpr[at];
    item.rect = {1, H - y - h, W - 1, H - y};
    p.Bands.push_back({item.rect, TBandStyle::Layer, item.tipo, H - y - textHeight - 2});
    // Moved last, because the band above still copies the item's rectangle and caption.
    p.ImageItems.push_back(std::move(item));
    y += h;
  }

  AddWall(p, {1, std::max(H - y - 10, 0), W - 1, H - y}, TopWallClosed, TopWallPMC, TopWallOpen, "Top", NSubs,
          true);
  // A material bottom draws nothing, but hovering its strip still tells what lies below.
  AddWall(p, {1, H - 10, W - 1, H}, BottomWallClosed, BottomWallPMC, BottomWallOpen, "Bottom", 1, false);
  return p;
}

int FindImageItem(const std::vector<TImageItem>& items, int x, int y) {
  // Searched from the back because neighbouring rectangles share an edge row: there the upper
  // layer wins over the lower, and a wall over the layer it touches.
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    const TPixelRect& r = items[static_cast<std::size_t>(i)].rect;
    if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom) return i;
  }
  return -1;
}

} // namespace quelmar
