#include "layout/mesh_overlays.h"

#include "layout/cells.h"
#include "layout/shape.h"
#include "layout/state.h"

namespace quelmar {

namespace {

bool Shown(int dLayer) {
  return ShowAlllayers1Checked || dLayer == CurrentDLayer;
}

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

std::string ActiveSets(bool a1, bool a2) {
  return std::string(" ") + (a1 ? "a1" : "") + (a2 ? "a2" : "");
}

} // namespace

TMeshOverlay DumpMeshX() {
  TMeshOverlay o;
  for (std::size_t n = 0; n < ListaJx.size(); ++n) {
    const TElListaJx& c = *ListaJx[n];
    if (!Shown(c.mDLayer)) continue;
    Rect(o, c.Infx, c.Sup2x, c.infz, c.supz);
    Label(o, c.Infx, c.infz, std::to_string(n) + ActiveSets(c.MActive1, c.MActive2));
  }
  for (std::size_t n = 0; n < ListaSpecialJx.size(); ++n) {
    const TElListaSpecialJx& c = *ListaSpecialJx[n];
    if (!Shown(c.mDLayer)) continue;
    const double x0 = c.halfLeft ? c.Infx : c.Supx;
    const double x1 = c.halfLeft ? c.Supx : c.Sup2x;
    Label(o, x0, c.infz, (c.halfLeft ? "L" : "R") + std::to_string(n));
    Rect(o, x0, x1, c.infz, c.supz);
  }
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
  for (std::size_t n = 0; n < ListaJz.size(); ++n) {
    const TElListaJz& c = *ListaJz[n];
    if (!Shown(c.mDLayer)) continue;
    Rect(o, c.Infx, c.Supx, c.infz, c.Sup2z);
    Label(o, c.Infx, c.infz, std::to_string(n) + ActiveSets(c.MActive1, c.MActive2));
  }
  for (std::size_t n = 0; n < ListaSpecialJz.size(); ++n) {
    const TElListaSpecialJz& c = *ListaSpecialJz[n];
    if (!Shown(c.mDLayer)) continue;
    const double z0 = c.halfTop ? c.infz : c.supz;
    const double z1 = c.halfTop ? c.supz : c.Sup2z;
    Label(o, c.Infx, z0, (c.halfTop ? "HT" : "HB") + std::to_string(n));
    Rect(o, c.Infx, c.Supx, z0, z1);
  }
  return o;
}

} // namespace quelmar
