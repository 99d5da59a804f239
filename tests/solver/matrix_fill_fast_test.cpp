// The fast fill against the reference fill on meshed structures: the same matrix (and tail
// matrices) to round-off, the same progress, pump and abort behaviour, and after an abort the
// same prefix of the mode order.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../layout/layout_fixture.h"
#include "layout/mesh_structure.h"
#include "numerics/blas_threads.h"
#include "platform/events.h"
#include "program_level_tables.h"
#include "solver/asymptotic_tail.h"
#include "solver/basis_transforms.h"
#include "solver/matrix_fill.h"
#include "solver/matrix_fill_fast.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "env_guard.h"
#include "fill_structures.h"
#include "layer_stack_edit.h"

namespace quelmar {
namespace {

constexpr double mm = 1e-3;

class CountingObserver : public RunObserver {
public:
  void SetCurrentProgressMax(int max) override { progressMax = max; }
  void StepCurrentProgress() override { ++steps; }
  int progressMax = -1, steps = 0;
};

struct Case {
  std::string name;
  bool planar = false; // 2.5D stack with a via level, else sub-levels on both levels
  bool rightPMC = false, lowerPMC = false;
  bool tailPass = false;  // estimate on: this fill computes the tail
  bool laterPass = false; // estimate on: a stored tail is re-added
  bool active = false;    // controlled sources on x, half x and z cells
  int chunk = 64;         // modes per product
  int MMax = 7;           // z mode indices
  bool lossless = false;  // no loss tangent: reactive weights, each block one real product
};

// What one fill leaves behind.
struct FillOutput {
  std::vector<Complesso> Z, M1, M2, M3;
  TFillResult result;
  int pumps = 0, steps = 0, progressMax = 0;
};

class FastFillTest : public LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    saved_ = {TopWallClosed, BottomWallClosed, RightWallPMC, LowerWallPMC, AbortRequested};
    savedStack_ = {EpsLayer, MuLayer};
    savedReal_ = {NfFactorLayer, HLayer};
    savedEvanescent_ = EvanescentFactor;
    savedThreads_ = BlasThreadLimit();
    savedLevels_ = {NSubs, NumConductorLevels};
    savedNfy_ = NfyLayer;
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.TopWallClosed = ew.BottomWallClosed = true; });
    EditSolverOptions([&](TSolverOptions& so) { so.EvanescentFactor = 3; });
  }
  void TearDown() override {
    SetProcessMessagesHook({});
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.TopWallClosed = saved_[0], ew.BottomWallClosed = saved_[1], ew.RightWallPMC = saved_[2];
      ew.LowerWallPMC = saved_[3];
    });
    AbortRequested = saved_[4];
    EditLayerStack([&](TLayerStack& ls) {
      ls.EpsLayer = savedStack_[0], ls.MuLayer = savedStack_[1];
      ls.NfFactorLayer = savedReal_[0], ls.HLayer = savedReal_[1];
    });
    EditSolverOptions([&](TSolverOptions& so) { so.EvanescentFactor = savedEvanescent_; });
    SetBlasThreadLimit(savedThreads_);
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = savedLevels_[0], NumConductorLevels = savedLevels_[1];
      ls.NfyLayer = savedNfy_;
    });
    if (z_ != nullptr) FreeComplexMatrix(z_, n_, n_);
    LayoutTest::TearDown();
  }

  // General stack: six layers, levels 1 (layer 4, three unequal sub-sections) and 2 (layer 3,
  // two sub-sections); an x strip from the left wall and a z strip from the wall z = 0 on level
  // 1 (so half rooftops of both kinds), a wider patch on level 2. Planar (2.5D) stack: seven
  // 1 mm layers, two strips on levels 1 and 3 joined by a via on level 2.
  void Build(const Case& c) {
    BoxDimX = 10 * mm, BoxDimZ = 8 * mm;
    if (c.planar) {
      EditLayerStack([&](TLayerStack& ls) {
        ls.NSubs = 7, NumConductorLevels = 3, Mode25D = true;
        for (int l = 1; l <= 7; ++l) {
          ls.HLayer[static_cast<std::size_t>(l)] = 1 * mm;
          ls.EpsLayer[static_cast<std::size_t>(l)] = {l == 2 ? 4.4 : 1.0, l == 2 ? -0.08 : 0.0};
        }
      });
      AddResistiveRect(0, 3.5 * mm, 10 * mm, 1 * mm, 5, 1 * mm);
      AddResistiveRect(4.75 * mm, 3.75 * mm, 0.5 * mm, 0.5 * mm, 4, 1 * mm);
      AddResistiveRect(0, 3.5 * mm, 10 * mm, 1 * mm, 3, 1 * mm);
    } else {
      SetTwoLevelStack();
      AddResistiveRect(0, 3.5 * mm, 7 * mm, 1 * mm, 4, 1 * mm);
      AddResistiveRect(8 * mm, 0, 1 * mm, 5 * mm, 4, 1 * mm);
      AddResistiveRect(2 * mm, 5.5 * mm, 5 * mm, 1.5 * mm, 3, 1 * mm);
    }
    EditLayerStack([&](TLayerStack& ls) {
      for (std::size_t l = 1; l <= static_cast<std::size_t>(ls.NSubs); ++l) {
        ls.MuLayer[l] = {1, 0};
        if (c.lossless) ls.EpsLayer[l].Im = 0;
      }
    });
    MeshLayout();
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.RightWallPMC = c.rightPMC, ew.LowerWallPMC = c.lowerPMC; // the mesher's, before it meshes
    });
    SetFrequency(6);

    cells_ = MainStructureCells();
    levels_ = ProgramLevelTables();
    n_ = CountUnknowns(cells_.VDimx, cells_.VDimY, cells_.VDimz, num_.UnknownOffsetX, num_.UnknownOffsetY,
                       num_.UnknownOffsetZ, ProgramLevelTables());
    const int numX = static_cast<int>(ListaJx.size() + ListaSpecialJx.size());
    const int numY = static_cast<int>(ListaJy.size());
    const int numZ = static_cast<int>(ListaJz.size() + ListaSpecialJz.size());
    UnknownBlockOffsets(numX, numY, numZ, cells_.VDimx, cells_.VDimY, cells_.VDimz, num_.CellOffsetX,
                        num_.CellOffsetY, num_.CellOffsetZ, ProgramLevelTables());
    UnknownOffsets(cells_.VDimx, cells_.VDimY, cells_.VDimz, cells_.VNdimx, cells_.VNDimz, num_.ListOffsetJx,
                   num_.ListOffsetJy, num_.ListOffsetJz, num_.ListOffsetSpecialJx, num_.ListOffsetSpecialJz,
                   ProgramLevelTables());
    const std::size_t cellCount = static_cast<std::size_t>(numX + numY + numZ);
    coefficients_.assign(cellCount, 0.0);
    activeCoefficients_.assign(cellCount, 0.0);
    flags_.assign(cellCount, 0);
    delays_.assign(static_cast<std::size_t>(n_), 0.0);
    rq_ = {};
    rq_.frequency = &fs_;
    rq_.cells = &cells_, rq_.levels = &levels_, rq_.numbering = &num_;
    rq_.cancel = &cancel_; // the abort button of these tests
    rq_.N = n_, rq_.numX = numX, rq_.numY = numY, rq_.numZ = numZ;
    rq_.NMax = 9, rq_.MMax = c.MMax, rq_.NMaxApp = 4, rq_.MMaxApp = 3;
    rq_.a = BoxDimX, rq_.b = BoxDimZ;
    rq_.rightWallPMC = c.rightPMC, rq_.lowerWallPMC = c.lowerPMC;
    rq_.K0 = fs_.k0, rq_.K0Squared = fs_.k0Squared;
    rq_.K0Asymp = fs_.k0, rq_.K0AsympSquared = fs_.k0Squared;
    rq_.CellModeCoefficients = coefficients_;
    if (c.active) MakeActive();
    AllocComplexMatrix(z_, n_, n_);
    rq_.tuning.chunkModes = rq_.tuning.tailChunkModes = c.chunk;
    rq_.asymptoticOn = c.tailPass || c.laterPass;
    if (rq_.asymptoticOn) {
      m1_.Allocate(n_), m2_.Allocate(n_), m3_.Allocate(n_);
      if (c.laterPass) { // the stored tail, computed by the reference at another frequency
        SetFrequency(4);
        rq_.K0Asymp = fs_.k0, rq_.K0AsympSquared = fs_.k0Squared;
        rq_.tuning.fast = false;
        FillOutput tail = Fill();
        ASSERT_TRUE(tail.result.tailComputed);
        rq_.asymptoticAvailable = true;
        SetFrequency(6);
      }
    }
  }

  void SetFrequency(double f) {
    fs_ = FrequencyStateAt(RunSettings, f);
    rq_.frequency = &fs_;
    rq_.K0 = fs_.k0, rq_.K0Squared = fs_.k0Squared;
  }

  // Controlled sources: a level-1 x rooftop (first set, controlled from level 2), the x half at
  // the left wall (controlled from level 1), and a z rooftop through its second set.
  void MakeActive() {
    ASSERT_FALSE(ListaJx.empty() || ListaSpecialJx.empty() || ListaJz.empty());
    TElListaJx& x = *ListaJx[2];
    x.MActive1 = x.HorizChan1 = true, x.gm1 = 0.05, x.tau1 = 4e-12, x.ctrlLayer1 = 2, x.ctrlPlane1 = 3 * mm;
    TElListaSpecialJx& h = *ListaSpecialJx[0];
    h.MActive = h.HorizChan = true, h.gm = 0.02, h.tau = 2e-12, h.ctrlLayer = 1, h.ctrlPlane = 1 * mm;
    TElListaJz& z = *ListaJz[3];
    z.MActive2 = true, z.HorizChan2 = false, z.gm2 = 0.03, z.tau2 = 3e-12, z.ctrlLayer2 = 1;
    z.ctrlPlane2 = 2 * mm;
    rq_.activeTerms = true;
    MarkActiveCells(flags_, cells_.VDimx, cells_.VDimY, cells_.VDimz, cells_.VNdimx, cells_.VNDimz,
                    num_.CellOffsetX, num_.CellOffsetY, num_.CellOffsetZ, ListaJx, ListaSpecialJx, ListaJy,
                    ListaJz, ListaSpecialJz, levels_);
    FillUnknownDelays(delays_, cells_.VDimx, cells_.VDimY, cells_.VDimz, cells_.VNdimx, cells_.VNDimz,
                      num_.ListOffsetJx, num_.ListOffsetJy, num_.ListOffsetJz, num_.ListOffsetSpecialJx,
                      num_.ListOffsetSpecialJz, ListaJx, ListaSpecialJx, ListaJy, ListaJz, ListaSpecialJz,
                      levels_, num_.UnknownOffsetX, num_.UnknownOffsetY, num_.UnknownOffsetZ);
    rq_.CellActiveCoefficients = activeCoefficients_;
    rq_.ActiveCellFlags = flags_;
    rq_.UnknownDelays = delays_;
  }

  // One fill from a zero Z (and zero tail matrices when this pass computes them); the abort
  // button is pressed during pump number abortAtPump (0: never).
  // unfitted: the reference fill alone, a tail over frequency left as it sums at this one.
  FillOutput Fill(int abortAtPump = 0, bool unfitted = false) {
    FillOutput out;
    ZeroComplexMatrix(z_, n_, n_);
    if (rq_.asymptoticOn && !rq_.asymptoticAvailable)
      for (AsymptoticMatrix* m : {&m1_, &m2_, &m3_})
        m->Zero();
    std::fill(activeCoefficients_.begin(), activeCoefficients_.end(), 0.0);
    AbortRequested = false;
    SetProcessMessagesHook([&] {
      if (++out.pumps == abortAtPump) AbortRequested = true;
    });
    CountingObserver observer;
    out.result = unfitted ? FillGreenMatrixReference(z_, m1_, m2_, m3_, rq_, observer)
                          : FillGreenMatrix(z_, m1_, m2_, m3_, rq_, observer);
    SetProcessMessagesHook({});
    out.steps = observer.steps, out.progressMax = observer.progressMax;
    const auto copy = [&](PComplexMatrix m, std::vector<Complesso>& v) {
      if (m == nullptr) return;
      for (int i = 0; i < n_; ++i)
        v.insert(v.end(), m[i], m[i] + n_);
    };
    copy(z_, out.Z);
    copy(m1_.FullRows(), out.M1), copy(m2_.FullRows(), out.M2), copy(m3_.FullRows(), out.M3);
    return out;
  }

  // One fill the way a run asks for it: its kernel's Fill with the run's tuning, from the same
  // structure and tails as rq_.
  FillOutput FillThroughRunKernel(const TFillTuning& tuning) {
    FillOutput out;
    ZeroComplexMatrix(z_, n_, n_);
    if (rq_.asymptoticOn && !rq_.asymptoticAvailable)
      for (AsymptoticMatrix* m : {&m1_, &m2_, &m3_})
        m->Zero();
    TRunFill f;
    f.frequency = &fs_, f.levels = &levels_, f.Z = z_, f.M1 = &m1_, f.M2 = &m2_, f.M3 = &m3_;
    f.cells = &cells_, f.numbering = &num_, f.N = n_;
    f.numX = rq_.numX, f.numY = rq_.numY, f.numZ = rq_.numZ;
    f.NMax = rq_.NMax, f.MMax = rq_.MMax, f.NMaxApp = rq_.NMaxApp, f.MMaxApp = rq_.MMaxApp;
    f.a = rq_.a, f.b = rq_.b;
    f.AsymptoticTail = rq_.asymptoticOn, f.AsymptoticAvailable = rq_.asymptoticAvailable;
    f.CellModeCoefficients = coefficients_;
    f.activeTerms = rq_.activeTerms;
    f.cancel = &cancel_;
    f.tuning = tuning;
    SetProcessMessagesHook([&] { ++out.pumps; });
    CountingObserver observer;
    out.result.modesComplete = DefaultRunKernel().Fill(f, observer).modesComplete;
    SetProcessMessagesHook({});
    for (int i = 0; i < n_; ++i)
      out.Z.insert(out.Z.end(), z_[i], z_[i] + n_);
    return out;
  }

  FillOutput Run(bool fast, int abortAtPump = 0) {
    rq_.tuning.fast = fast;
    return Fill(abortAtPump);
  }

  // max |a - b| / max |b|, and the largest relative difference of an entry above 1e-4 max |b|
  // and of one above 1e-6 max |b| (smaller entries come out of larger terms cancelling).
  struct Difference {
    double global = 0, entry = 0, smallEntry = 0;
  };
  static Difference Compare(const std::vector<Complesso>& a, const std::vector<Complesso>& b) {
    using cd = std::complex<double>;
    double scale = 0, diff = 0;
    for (std::size_t k = 0; k < b.size(); ++k) {
      scale = std::max(scale, std::abs(cd(b[k].Re, b[k].Im)));
      diff = std::max(diff, std::abs(cd(a[k].Re - b[k].Re, a[k].Im - b[k].Im)));
    }
    Difference d;
    if (scale == 0) return d;
    d.global = diff / scale;
    for (std::size_t k = 0; k < b.size(); ++k) {
      const double m = std::abs(cd(b[k].Re, b[k].Im));
      const double relative = std::abs(cd(a[k].Re - b[k].Re, a[k].Im - b[k].Im)) / m;
      if (m > 1e-4 * scale) d.entry = std::max(d.entry, relative);
      if (m > 1e-6 * scale) d.smallEntry = std::max(d.smallEntry, relative);
    }
    return d;
  }

  // M1 / f + M2 f entry by entry, as the tail is re-added at f [GHz].
  static std::vector<Complesso> ReaddedTail(const FillOutput& out, double f) {
    std::vector<Complesso> tail(out.M2.size());
    for (std::size_t k = 0; k < tail.size(); ++k)
      tail[k] = {out.M1[k].Re / f + out.M2[k].Re * f, out.M1[k].Im / f + out.M2[k].Im * f};
    return tail;
  }

  bool FitsTailInPass(const FillOutput& ref) const {
    return rq_.tuning.fitsTailInPass && ref.result.tailComputed && rq_.numY > 0 && !rq_.activeTerms;
  }

  // Z, M1, M3 and the tail re-added from M1 and M2, entry by entry, equal to round-off.
  void ExpectSameToRoundOff(const FillOutput& fast, const FillOutput& ref, const std::string& what) const {
    const double f = fs_.freqGHz; // [GHz]
    ASSERT_EQ(fast.Z.size(), ref.Z.size());
    const Difference z = Compare(fast.Z, ref.Z);
    EXPECT_LT(z.global, 1e-12) << what;
    EXPECT_LT(z.entry, 1e-12) << what;
    EXPECT_LT(z.smallEntry, 1e-10) << what;
    // M2's entries of the vertical-current blocks are fitted from two nearly equal tails, so
    // their round-off is that of M1 over the difference: M2 is compared as it is re-added, in
    // the tail at this frequency and at twice it.
    const std::vector<Complesso> fastTail = ReaddedTail(fast, f), refTail = ReaddedTail(ref, f);
    const std::vector<Complesso> fastHigh = ReaddedTail(fast, 2 * f), refHigh = ReaddedTail(ref, 2 * f);
    for (const auto& [f, r, name] :
         {std::tuple{&fast.M1, &ref.M1, "M1"}, std::tuple{&fastTail, &refTail, "tail"},
          std::tuple{&fastHigh, &refHigh, "tail at 2 f"}, std::tuple{&fast.M3, &ref.M3, "M3"}}) {
      const Difference m = Compare(*f, *r);
      EXPECT_LT(m.global, 1e-12) << what << " " << name;
      EXPECT_LT(m.entry, 1e-12) << what << " " << name;
      EXPECT_LT(m.smallEntry, 1e-10) << what << " " << name;
    }
    for (const Complesso& v : fast.Z)
      ASSERT_TRUE(std::isfinite(v.Re) && std::isfinite(v.Im)) << what;
  }

  void ExpectSame(const FillOutput& fast, const FillOutput& ref, const std::string& what) const {
    ExpectSameToRoundOff(fast, ref, what);
    EXPECT_EQ(fast.result.modesComplete, ref.result.modesComplete) << what;
    EXPECT_EQ(fast.result.tailComputed, ref.result.tailComputed) << what;
    EXPECT_EQ(fast.result.tailAdded, ref.result.tailAdded) << what;
    EXPECT_EQ(fast.result.stackStatus, ref.result.stackStatus) << what;
    // A tail fitted over frequency: the reference sums every mode once more at half the
    // frequency, the fast fill fits it in its one pass over the modes.
    const int fills = FitsTailInPass(ref) ? 2 : 1;
    EXPECT_EQ(fills * fast.pumps, ref.pumps) << what;
    EXPECT_EQ(fills * fast.steps, ref.steps) << what;
    EXPECT_EQ(fast.progressMax, ref.progressMax) << what;
  }

  std::array<bool, 5> saved_{};
  std::array<LayerComplexArray, 2> savedStack_{};
  std::array<LayerRealArray, 2> savedReal_{};
  double savedEvanescent_ = 0;
  TFrequencyState fs_;
  int savedThreads_ = 0;
  std::array<int, 2> savedLevels_{};
  LayerIntArray savedNfy_{};

  TStructureCells cells_;
  TUnknownNumbering num_;
  TLevelTables levels_{};
  std::vector<double> coefficients_, activeCoefficients_, delays_;
  std::vector<std::uint8_t> flags_;
  TFillRequest rq_;
  const TCancel cancel_{AbortRequested};
  AsymptoticMatrix m1_, m2_, m3_;
  PComplexMatrix z_ = nullptr;
  int n_ = 0;
};

TEST_F(FastFillTest, FastFillEqualsTheReferenceToRoundOff) {
  const Case cases[] = {
      {"sub-levels", false, false, false, false, false, false, 64},
      {"sub-levels, one mode per product", false, false, false, false, false, false, 1},
      {"planar with via", true, false, false, false, false, false, 5},
      {"magnetic wall x = a", false, true, false, false, false, false, 7},
      {"magnetic wall z = b", false, false, true, false, false, false, 64},
      {"tail pass", false, false, false, true, false, false, 6},
      {"later pass with stored tail", false, false, false, false, true, false, 64},
      {"active bricks", false, false, false, false, false, true, 8},
      {"active bricks, tail pass", false, true, false, true, false, true, 64},
      {"active bricks, later pass", false, false, false, false, true, true, 3},
      {"no z modes: loop 2 only", false, false, false, false, false, false, 4, 0},
      {"lossless", false, false, false, false, false, false, 64, 7, true},
      {"lossless planar with via", true, false, false, false, false, false, 5, 7, true},
      {"lossless, tail pass", false, false, false, true, false, false, 6, 7, true},
      {"lossless, active bricks, tail pass", false, true, false, true, false, true, 64, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Build(c);
    ASSERT_GT(n_, 100) << c.name;
    const FillOutput ref = Run(false);
    const FillOutput fast = Run(true);
    ASSERT_TRUE(ref.result.modesComplete);
    ExpectSame(fast, ref, c.name);
  }
}

// Small tiles give every block many, shared by the threads in whatever order they come: each
// entry must still sum the same terms in the same order, so the matrices match bit for bit. The
// user's thread counts are set aside, so that the threads are there to share the tiles. Tiles
// of other widths sum the same terms, but through products of other widths, and OpenBLAS picks
// the kernel (and with it the order of a product's sums) by the processor and the width: those
// matrices agree to round-off, not bit for bit.
TEST_F(FastFillTest, FillIsTheSameBitForBitOnAnyNumberOfThreads) {
  const test::UserThreadCountsCleared counts;
  const Case cases[] = {
      {"sub-levels", false, false, false, false, false, false, 64},
      {"planar with via", true, false, false, false, false, false, 5},
      {"tail pass", false, false, false, true, false, false, 6},
      {"active bricks, tail pass", false, true, false, true, false, true, 64},
      {"lossless, tail pass", false, false, false, true, false, false, 6, 7, true},
  };
  const auto sameBits = [](const std::vector<Complesso>& a, const std::vector<Complesso>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Complesso)) == 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Build(c);
    rq_.tuning.tileRows = 16, rq_.tuning.tileColumns = 24;
    SetBlasThreadLimit(1);
    const FillOutput one = Run(true);
    for (int threads : {3, 8}) {
      SetBlasThreadLimit(threads);
      const FillOutput many = Run(true);
      EXPECT_TRUE(sameBits(many.Z, one.Z)) << threads << " threads";
      EXPECT_TRUE(sameBits(many.M1, one.M1) && sameBits(many.M2, one.M2) && sameBits(many.M3, one.M3))
          << threads << " threads";
    }
    for (int columns : {7, 64, 512}) {
      rq_.tuning.tileColumns = columns;
      ExpectSameToRoundOff(Run(true), one, c.name + std::string(", ") + std::to_string(columns) + " columns");
    }
    ExpectSame(one, Run(false), c.name);
  }
}

// Loop 1 has 7 modes, loop 2 9, loop 3 63 (rows of 7). The abort button is pressed in a given
// pump; both fills must then hold exactly the modes visited so far, whether the abort falls
// inside a chunk of modes or on its boundary, in the ordinary chunk or the tail chunk. The
// structure has vertical currents: with the tail fitted by a second fill, both fills go the
// same way; fitted in the pass, Z holds the modes visited so far, its tail re-added at the fill's
// frequency, as the reference's one fill without the fit leaves it.
TEST_F(FastFillTest, AbortLeavesTheModesVisitedSoFar) {
  struct Abort {
    int pump, chunk;
    bool active;
  };
  const Abort aborts[] = {
      {3, 2, false},  // loop 1, on a chunk boundary
      {12, 64, true}, // loop 2, inside the one chunk
      {16, 5, false}, // the last mode of loop 2
      {33, 8, true},  // loop 3 in row 3: 2 ordinary modes, the rest of the row in the tail
      {40, 8, false}, // a chunk boundary inside row 4
      {58, 64, true}, // loop 3, tail rows
  };
  for (const Abort& a : aborts) {
    const std::string name = "abort at pump " + std::to_string(a.pump) + ", chunk " + std::to_string(a.chunk);
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    Build({name, false, false, false, true, false, a.active, a.chunk});
    ASSERT_GT(rq_.numY, 0);
    rq_.tuning.fitsTailInPass = false;
    const FillOutput ref = Run(false, a.pump);
    const FillOutput fast = Run(true, a.pump);
    ASSERT_EQ(ref.pumps, a.pump);
    ASSERT_FALSE(ref.result.modesComplete);
    ExpectSame(fast, ref, name);
    if (a.active) continue; // active bricks keep the second fill
    rq_.tuning.fitsTailInPass = true;
    const FillOutput onePass = Run(true, a.pump);
    const FillOutput unfitted = Fill(a.pump, true);
    EXPECT_EQ(onePass.pumps, a.pump);
    EXPECT_FALSE(onePass.result.modesComplete);
    const Difference z = Compare(onePass.Z, unfitted.Z);
    EXPECT_LT(z.global, 1e-12);
    EXPECT_LT(z.entry, 1e-12);
  }
}

// Rows exchanged by pointer are not in memory order for the products: the fill is the
// reference's, bit for bit.
TEST_F(FastFillTest, MatrixWithExchangedRowsIsFilledTheReferenceWay) {
  Build({"rows exchanged", false, false, false, false, false, false, 64});
  std::swap(z_[0], z_[1]);
  const FillOutput ref = Run(false);
  const FillOutput fast = Run(true);
  for (std::size_t k = 0; k < ref.Z.size(); ++k)
    ASSERT_EQ(fast.Z[k], ref.Z[k]) << k;
}

// A run's fills do their sums as the run's input says, never as a program-wide switch would: the
// run kernel's fill with a tuning is its request's fill with that tuning, bit for bit and pump
// for pump. The tail pass of a structure with vertical currents tells the fills apart: the fast
// fill that fits the tail in its pass visits every mode once, the others twice (once more at half
// the frequency).
TEST_F(FastFillTest, RunKernelFillsAsTheRunsTuningSays) {
  Build({"tail pass", false, false, false, true, false, false, 6});
  ASSERT_GT(rq_.numY, 0);
  fs_.k0Asymp = rq_.K0Asymp, fs_.k0AsympSquared = rq_.K0AsympSquared;
  struct Tuned {
    const char* name;
    TFillTuning tuning;
    int visits; // passes over the modes
  };
  const Tuned cases[] = {
      {"defaults", {}, 1},
      {"reference fill", {.fast = false}, 2},
      {"tail fitted by a second fill", {.fitsTailInPass = false}, 2},
      {"small chunks and tiles, both parts",
       {.chunkModes = 3, .tailChunkModes = 5, .tileRows = 16, .tileColumns = 7, .onePartProducts = false},
       1},
  };
  int modes = 0;
  for (const Tuned& c : cases) {
    SCOPED_TRACE(c.name);
    rq_.tuning = c.tuning;
    const FillOutput asked = Fill();
    const FillOutput run = FillThroughRunKernel(c.tuning);
    ASSERT_TRUE(asked.result.modesComplete && run.result.modesComplete);
    ASSERT_EQ(run.Z.size(), asked.Z.size());
    EXPECT_EQ(std::memcmp(run.Z.data(), asked.Z.data(), asked.Z.size() * sizeof(Complesso)), 0);
    EXPECT_EQ(run.pumps, asked.pumps);
    if (modes == 0) modes = run.pumps;
    EXPECT_EQ(run.pumps, c.visits * modes);
  }
}

} // namespace
} // namespace quelmar
