#include "solver/feed_box_mode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace quelmar {
namespace {

using cd = std::complex<double>;

constexpr double C0 = 299792458.0;

// A stack of the given inner layers (height [m], relative permittivity) between two thin end
// layers under conducting covers, at fGHz.
TFrequencyState Stack(double fGHz, std::initializer_list<std::pair<double, cd>> layers) {
  TFrequencyState fs;
  fs.walls.TopWallClosed = fs.walls.BottomWallClosed = true;
  fs.freqGHz = fGHz;
  fs.k0 = 2 * std::numbers::pi * fGHz * 1e9 / C0;
  fs.k0Squared = fs.k0 * fs.k0;
  int i = 1;
  fs.hLayer[1] = 1e-8, fs.epsLayer[1] = {1, 0}, fs.muLayer[1] = {1, 0};
  for (const auto& [h, eps] : layers) {
    ++i;
    fs.hLayer[i] = h, fs.epsLayer[i] = {eps.real(), eps.imag()}, fs.muLayer[i] = {1, 0};
  }
  ++i;
  fs.hLayer[i] = 1e-8, fs.epsLayer[i] = {1, 0}, fs.muLayer[i] = {1, 0};
  fs.nSubs = i;
  return fs;
}

// A box filled with one dielectric between conducting covers carries the TEM mode of the
// parallel plates, kt = k0 sqrt(eps): across a width w it is the rectangular guide's TE10 mode,
// which dies as sqrt((pi / w)^2 - kt^2) below its cutoff and propagates above it. A magnetic side
// wall (a symmetry plane) doubles the width the mode stands across.
TEST(FeedBoxMode, AFilledBoxIsTheRectangularGuide) {
  const struct {
    double fGHz, width;
    bool magnetic;
  } cases[] = {{3, 0.008, false}, {9, 0.008, false}, {9, 0.012, false}, {6, 0.008, true}, {20, 0.008, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fGHz << " GHz, " << c.width << " m, magnetic " << c.magnetic);
    const TFrequencyState fs = Stack(c.fGHz, {{0.003, 4.0}});
    const double kw = std::numbers::pi / (c.magnetic ? 2 * c.width : c.width);
    const double below = kw * kw - 4.0 * fs.k0Squared;
    EXPECT_NEAR(FeedModeDecayRatio(fs, c.width, c.magnetic), below > 0 ? std::sqrt(below) / kw : 0.0, 1e-9);
  }
}

// A substrate under air: the mode is the root of the transverse resonance of the two layers between
// the covers, (g1 / e1) tan(g1 h1) + (g2 / e2) tan(g2 h2) = 0 with g = sqrt(k0^2 e - kt^2), which the
// dielectric pulls above the quasi-static kt (the layers in series) as the frequency rises; lossy,
// the same with a complex kt. 16 mm wide, the box's mode propagates at 12 GHz.
TEST(FeedBoxMode, ALayeredStackHoldsItsTransverseResonance) {
  const struct {
    double fGHz, width;
    cd eps;
  } cases[] = {{12, 0.008, 10.2}, {6, 0.008, 10.2}, {6, 0.010, {10.2, -60}}, {12, 0.008, {10.2, -15}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fGHz << " GHz, " << c.width << " m, eps " << c.eps);
    const double h1 = 0.000635, h2 = 0.003;
    const TFrequencyState fs = Stack(c.fGHz, {{h1, c.eps}, {h2, 1.0}});
    const double q = FeedModeDecayRatio(fs, c.width, false);
    ASSERT_GT(q, 0.0);
    ASSERT_LT(q, 1.0);
    const double kw = std::numbers::pi / c.width;
    // The ratio gives Re of the attenuation only; lossless, kt follows from it.
    if (c.eps.imag() == 0) {
      const double kt2 = kw * kw * (1 - q * q);
      const cd g1 = std::sqrt(cd(fs.k0Squared * c.eps.real() - kt2)), g2 = std::sqrt(cd(fs.k0Squared - kt2));
      const cd residual = g1 / c.eps * std::tan(g1 * h1) + g2 * std::tan(g2 * h2);
      EXPECT_LT(std::abs(residual), 1e-6 * std::abs(g2 * std::tan(g2 * h2))) << residual;
      EXPECT_GT(kt2, fs.k0Squared * (h1 + h2) / (h1 / c.eps.real() + h2));
    }
  }
  EXPECT_EQ(FeedModeDecayRatio(Stack(12, {{0.000635, 10.2}, {0.003, 1.0}}), 0.016, false), 0.0);
}

// The mode's propagation along the feed: sqrt(kt^2 - kw^2) of the filled box's TEM mode once it
// propagates, 0 below its cutoff (where it dies instead). Its tangential share: a homogeneous stack
// between conductors carries a TEM mode with no horizontal field, the thin layer a stripline is
// drawn with between its two dielectrics barely changes that, and microstrip's mode has one that
// grows with the frequency.
TEST(FeedBoxMode, ThePropagationAlongTheFeedAndTheTangentialShare) {
  const TFrequencyState filled = Stack(20, {{0.003, 4.0}});
  const double kw = std::numbers::pi / 0.008;
  const TFeedMode above = FeedMode(filled, 0.008, false);
  EXPECT_NEAR(above.along.real(), std::sqrt(4.0 * filled.k0Squared - kw * kw), 1e-9 * kw);
  EXPECT_NEAR(above.along.imag(), 0.0, 1e-9 * kw);
  EXPECT_LT(above.tangentialShare, 1e-9);
  EXPECT_NEAR(FeedMode(Stack(3, {{0.003, 4.0}}), 0.008, false).along.real(), 0.0, 1e-9 * kw);

  const TFeedMode stripline = FeedMode(Stack(12, {{0.0005, 2.2}, {1e-8, 1.0}, {0.0005, 2.2}}), 0.008, false);
  EXPECT_LT(stripline.tangentialShare, 1e-5);
  // The height the mode's vertical field spreads over: sum(h / eps) between the end walls (the end
  // layers beyond them not counted), a lossy substrate's by its complex permittivity's size.
  EXPECT_NEAR(above.electricHeight, 0.003 / 4.0, 1e-12);
  EXPECT_NEAR(stripline.electricHeight, 2 * 0.0005 / 2.2 + 1e-8, 1e-12);
  EXPECT_NEAR(FeedMode(Stack(6, {{0.000635, 10.2}, {0.003, 1.0}}), 0.008, false).electricHeight,
              0.000635 / 10.2 + 0.003, 1e-12);
  EXPECT_NEAR(FeedMode(Stack(6, {{0.000635, {10.2, -60}}, {0.003, 1.0}}), 0.008, false).electricHeight,
              std::abs(0.000635 / cd(10.2, -60) + 0.003), 1e-12);
  double last = 0;
  for (const double f : {1.0, 6.0, 12.0}) {
    const double share = FeedMode(Stack(f, {{0.000635, 10.2}, {0.003, 1.0}}), 0.008, false).tangentialShare;
    EXPECT_GT(share, 0.01 * f) << f;
    EXPECT_GT(share, last) << f;
    last = share;
  }
}

// Each end is taken as the fill takes it. A top that is neither a conductor, a magnetic wall nor
// open lets the air go on without end: over 0.635 mm of permittivity 10.2 the mode is the grounded
// slab's surface wave, (g1 / e1) tan(g1 h1) = sqrt(kt^2 - k0^2), farther below its cutoff than
// under a cover 3 mm up, which pulls kt up. The open end's 377 ohm is yet another.
TEST(FeedBoxMode, EachEndIsTakenAsTheFillTakesIt) {
  TFrequencyState covered = Stack(12, {{0.000635, 10.2}, {0.003, 1.0}});
  TFrequencyState endless = covered, open = covered;
  endless.walls.TopWallClosed = false;
  open.walls.TopWallClosed = false, open.walls.TopWallOpen = true;
  const double width = 0.008, kw = std::numbers::pi / width;
  const double rc = FeedModeDecayRatio(covered, width, false), re = FeedModeDecayRatio(endless, width, false),
               ro = FeedModeDecayRatio(open, width, false);
  EXPECT_GT(re, rc + 0.05);
  EXPECT_NE(ro, rc);
  EXPECT_NE(ro, re);
  const double kt2 = kw * kw * (1 - re * re);
  const cd g1 = std::sqrt(cd(endless.k0Squared * 10.2 - kt2));
  const double air = std::sqrt(kt2 - endless.k0Squared);
  EXPECT_NEAR((g1 / 10.2 * std::tan(g1 * 0.000635)).real(), air, 1e-6 * air);
}

// Nothing to stand across, or no stack between the covers: no mode to speak of. A value that is
// not finite gives NaN.
TEST(FeedBoxMode, DegenerateBoxesAndStacks) {
  EXPECT_EQ(FeedModeDecayRatio(Stack(6, {{0.003, 4.0}}), 0.0, false), 1.0);
  TFrequencyState ends = Stack(6, {});
  EXPECT_EQ(FeedModeDecayRatio(ends, 0.008, false), 1.0);
  TFrequencyState broken = Stack(6, {{0.003, 4.0}});
  broken.epsLayer[2].Re = std::nan("");
  EXPECT_TRUE(std::isnan(FeedModeDecayRatio(broken, 0.008, false)));
}

} // namespace
} // namespace quelmar
