#include "solver/feed_box_mode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "numerics/physical_constants.h"

namespace quelmar {

namespace {

using C = std::complex<double>;

C Of(const Complesso& z) {
  return {z.Re, z.Im};
}

// sin(t) / t, 1 at 0.
C Sinc(C t) {
  return std::abs(t) < 1e-6 ? 1.0 - t * t / 6.0 : std::sin(t) / t;
}

bool Finite(C z) {
  return std::isfinite(z.real()) && std::isfinite(z.imag());
}

// An end of the stack as the fill terminates it: a conductor, a magnetic wall, the 377 ohm of an
// open end, or the end layer going on as a half-space.
enum class End { Electric, Magnetic, Open, HalfSpace };

struct Stack {
  double k0sq = 0;
  int first = 0, last = -1; // the layers between the end walls
  const TFrequencyState* fs = nullptr;
  End top = End::Electric, bottom = End::Electric;
};

// The wave immittance (TM, over omega eps0) of an open end's half-space: its field dies away
// from the stack.
C OpenEnd(const Stack& s, int layer, C x) {
  const C eps = s.fs->epsLayer[static_cast<std::size_t>(layer)].Re;
  C g = std::sqrt(s.k0sq * eps * Of(s.fs->muLayer[static_cast<std::size_t>(layer)]).real() - x);
  if (g.imag() > 0) g = -g;
  return g / eps;
}

// The wave immittance of an end (over omega eps0, as the chain carries it): the open end's 377 ohm,
// or the end layer's half-space.
C EndImmittance(const Stack& s, End end, int layer, C x) {
  if (end == End::Open) return OpenWallImmittance * OmegaEps0PerGHz * s.fs->freqGHz;
  return OpenEnd(s, layer, x);
}

// The transverse resonance of TM fields with kt^2 = x: zero at a mode of the layered stack. The
// chain matrix of the layers from the bottom wall to the top one, closed by the two ends; its
// entries are entire in each layer's gamma, so no branch of a root is chosen inside the stack.
C Resonance(const Stack& s, C x) {
  C a = 1, b = 0, c = 0, d = 1;
  double height = 0;
  for (int i = s.first; i <= s.last; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double h = s.fs->hLayer[k];
    const C eps = Of(s.fs->epsLayer[k]), mu = Of(s.fs->muLayer[k]);
    const C g2 = s.k0sq * eps * mu - x;
    const C t = std::sqrt(g2) * h, cs = std::cos(t), sc = Sinc(t);
    const C zs = C(0, 1) * g2 / eps * h * sc, sz = C(0, 1) * eps * h * sc;
    const C na = a * cs + b * sz, nb = a * zs + b * cs, nc = c * cs + d * sz, nd = c * zs + d * cs;
    a = na, b = nb, c = nc, d = nd;
    height += h;
  }
  C v = b, i = d; // a short at the top wall
  if (s.top == End::Magnetic) v = a, i = c;
  if (s.top == End::Open || s.top == End::HalfSpace) {
    const C z = EndImmittance(s, s.top, s.last + 1, x);
    v = a * z + b, i = c * z + d;
  }
  if (s.bottom == End::Magnetic) return i * height;
  if (s.bottom == End::Open || s.bottom == End::HalfSpace)
    return (v + EndImmittance(s, s.bottom, s.first - 1, x) * i) / height;
  return v / height;
}

// The largest |v| over |i| sqrt(|x|) at the stack's interfaces, walking down from the top end's
// state (v the tangential electric field, i the tangential magnetic one, as the chain above
// carries them).
double TangentialShare(const Stack& s, C x) {
  C v = 0, i = 1;
  if (s.top == End::Magnetic) v = 1, i = 0;
  if (s.top == End::Open || s.top == End::HalfSpace) v = EndImmittance(s, s.top, s.last + 1, x), i = 1;
  double vMax = std::abs(v), iMax = std::abs(i);
  for (int k = s.last; k >= s.first; --k) {
    const auto u = static_cast<std::size_t>(k);
    const double h = s.fs->hLayer[u];
    const C eps = Of(s.fs->epsLayer[u]), mu = Of(s.fs->muLayer[u]);
    const C g2 = s.k0sq * eps * mu - x;
    const C t = std::sqrt(g2) * h, cs = std::cos(t), sc = Sinc(t);
    const C nv = v * cs + i * (C(0, 1) * g2 / eps * h * sc), ni = v * (C(0, 1) * eps * h * sc) + i * cs;
    v = nv, i = ni;
    vMax = std::max(vMax, std::abs(v)), iMax = std::max(iMax, std::abs(i));
  }
  const double scale = iMax * std::sqrt(std::abs(x));
  return scale > 0 && std::isfinite(vMax) ? vMax / scale : 1.0;
}

} // namespace

TFeedMode FeedMode(const TFrequencyState& fs, double width, bool magneticSideWall) {
  const int n = std::min(fs.nSubs, MaxLayers);
  TFeedMode mode;
  if (n < 3 || !(width > 0)) return mode;
  Stack s;
  s.fs = &fs;
  s.k0sq = fs.k0Squared;
  s.first = 2, s.last = n - 1;
  const auto end = [](bool closed, bool magnetic, bool open) {
    return closed ? End::Electric : magnetic ? End::Magnetic : open ? End::Open : End::HalfSpace;
  };
  s.top = end(fs.walls.TopWallClosed, fs.walls.TopWallPMC, fs.walls.TopWallOpen);
  s.bottom = end(fs.walls.BottomWallClosed, fs.walls.BottomWallPMC, fs.walls.BottomWallOpen);
  // The quasi-static TM0 mode (the layers in series for the field across them, side by side for
  // the current along them) starts the search; where none is found near it, it stands.
  C across = 0, along = 0;
  for (int i = s.first; i <= s.last; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const C eps = Of(fs.epsLayer[k]), mu = Of(fs.muLayer[k]);
    if (!Finite(eps) || !Finite(mu) || !std::isfinite(fs.hLayer[k])) {
      mode.decayRatio = std::numeric_limits<double>::quiet_NaN();
      return mode;
    }
    if (eps == 0.0) return mode;
    across += fs.hLayer[k] / eps, along += fs.hLayer[k] * mu;
  }
  if (across == 0.0) return mode;
  mode.electricHeight = std::abs(across);
  const C start = s.k0sq * along / across;
  C x0 = start, x1 = start * 1.001, f0 = Resonance(s, x0), f1 = Resonance(s, x1);
  bool found = false;
  for (int it = 0; it < 60 && Finite(f0) && Finite(f1) && f1 != f0; ++it) {
    const C x2 = x1 - f1 * (x1 - x0) / (f1 - f0);
    x0 = x1, f0 = f1, x1 = x2, f1 = Resonance(s, x1);
    if (std::abs(x1 - x0) <= 1e-12 * std::abs(x1)) {
      found = Finite(x1);
      break;
    }
  }
  // Another root than the TM0 mode's (far from the start) is no better than the start itself.
  const C kt2 = found && std::abs(x1 - start) < std::abs(start) ? x1 : start;
  const double kw = std::numbers::pi / (magneticSideWall ? 2.0 * width : width);
  const C below = std::sqrt(C(kw * kw) - kt2); // alpha + j beta: Re >= 0
  mode.decayRatio = std::clamp(below.real() / kw, 0.0, 1.0);
  mode.along = C(below.imag() < 0 ? -below.imag() : below.imag(), -below.real());
  mode.tangentialShare = TangentialShare(s, kt2);
  return mode;
}

double FeedModeDecayRatio(const TFrequencyState& fs, double width, bool magneticSideWall) {
  return FeedMode(fs, width, magneticSideWall).decayRatio;
}

} // namespace quelmar
