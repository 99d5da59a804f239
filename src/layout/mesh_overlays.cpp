/*
 * Turns mesh cells into rectangles and text labels in image pixels. The functions for x and z
 * rooftops share one template, whose family type supplies a cell's extents along and across its
 * current. Vertical cells have a plain loop of their own. Coordinates stay in box lengths until a
 * command is pushed, where they are scaled and rounded. Each call fills a new overlay and leaves
 * the cell lists as they are.
 */
#include "layout/mesh_overlays.h"

#include "layout/cells.h"
#include "layout/rooftop_family.h"
#include "layout/shape.h"
#include "layout/state.h"

namespace quelmar {

namespace {

bool Shown(int dLayer) {
  return ShowAlllayers1Checked || dLayer == CurrentDLayer;
}

// The box length fills the image width: with a 0.01 box and 500 pixels, x = 0.002 lands on pixel
// 100. BoxDimX must not be zero.
int PixelX(double x) {
  return RoundHalfEven(x * Image1.Width / BoxDimX);
}
int PixelZ(double z) {
  return RoundHalfEven(z * Image1.Height / BoxDimZ);
}

void Rect(TMeshOverlay& o, double x0, double x1, double z0, double z1) {
  o.push_back({TOverlayCommand::TKind::Rectangle, PixelX(x0), PixelZ(z0), PixelX(x1), PixelZ(z1), {}});
}

void Label(TMeshOverlay& o, double x0, double z0, std::string text) {
  o.push_back({TOverlayCommand::TKind::Label, PixelX(x0), PixelZ(z0), 0, 0, std::move(text)});
}

// The blank stays even when neither set is active; both together give " a1a2".
std::string ActiveSets(bool a1, bool a2) {
  return std::string(" ") + (a1 ? "a1" : "") + (a2 ? "a2" : "");
}

} // namespace

namespace {

// Rectangles and labels of one rooftop family, given along and across its current; F places them
// in x and z. A rooftop is labelled with its position and active sets, a half with its tag (first
// cell kept or second) and position.
template <class F>
void DumpRooftops(TMeshOverlay& o, const std::vector<std::unique_ptr<typename F::Roof>>& roofs,
                  const std::vector<std::unique_ptr<typename F::Half>>& halves, const char* firstTag,
                  const char* secondTag, bool standard = false) {
  auto rect = [&o](double a0, double a1, double c0, double c1) {
    if (F::kHorizontal)
      Rect(o, a0, a1, c0, c1);
    else
      Rect(o, c0, c1, a0, a1);
  };
  auto label = [&o](double a, double c, std::string text) {
    if (F::kHorizontal)
      Label(o, a, c, std::move(text));
    else
      Label(o, c, a, std::move(text));
  };
  // Hidden cells still advance n, so a label remains the cell's index in its list when other
  // layers are filtered out.
  for (std::size_t n = 0; n < roofs.size(); ++n) {
    const typename F::Roof& c = *roofs[n];
    if (!standard && !Shown(c.mDLayer)) continue;
    rect(F::Inf(c), F::Sup2(c), F::CrossInf(c), F::CrossSup(c));
    label(F::Inf(c), F::CrossInf(c),
          std::to_string(n) + (standard ? "" : ActiveSets(c.MActive1, c.MActive2)));
  }
  for (std::size_t n = 0; n < halves.size(); ++n) {
    const typename F::Half& c = *halves[n];
    if (!standard && !Shown(c.mDLayer)) continue;
    // A half covers one cell of the pair, Inf to Sup or Sup to Sup2, so its label sits at the
    // corner of that cell.
    const bool first = F::KeepsFirstCell(c);
    const double a0 = first ? F::Inf(c) : F::Sup(c);
    const double a1 = first ? F::Sup(c) : F::Sup2(c);
    label(a0, F::CrossInf(c), (first ? firstTag : secondTag) + std::to_string(n));
    rect(a0, a1, F::CrossInf(c), F::CrossSup(c));
  }
}

} // namespace

TMeshOverlay DumpMeshX() {
  TMeshOverlay o;
  DumpRooftops<XRooftopFamily>(o, ListaJx, ListaSpecialJx, "L", "R");
  return o;
}

TMeshOverlay DumpMeshY() {
  TMeshOverlay o;
  for (std::size_t n = 0; n < ListaJy.size(); ++n) {
    const TElListaJy& c = *ListaJy[n];
    if (!Shown(c.mDLayer)) continue;
    Rect(o, c.Infx, c.Supx, c.infz, c.supz);
    Label(o, c.Infx, c.infz, std::to_string(n) + (c.MActive ? " A" : ""));
  }
  return o;
}

TMeshOverlay DumpMeshZ() {
  TMeshOverlay o;
  DumpRooftops<ZRooftopFamily>(o, ListaJz, ListaSpecialJz, "HT", "HB");
  return o;
}

// Passing true skips the layer test and the active-set suffix; the pixel scale still comes from
// BoxDimX and BoxDimZ.
TMeshOverlay DumpStandardX(const TJxList& roofs, const TSpecialJxList& halves) {
  TMeshOverlay o;
  DumpRooftops<XRooftopFamily>(o, roofs, halves, "L", "R", true);
  return o;
}

TMeshOverlay DumpStandardZ(const TJzList& roofs, const TSpecialJzList& halves) {
  TMeshOverlay o;
  DumpRooftops<ZRooftopFamily>(o, roofs, halves, "T", "B", true);
  return o;
}

} // namespace quelmar
