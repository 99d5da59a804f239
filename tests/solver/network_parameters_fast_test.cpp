// The fast port solves against the reference ones inside a real sweep: two meshed coupled
// microstrip lines (four ports) with both sides' standards, where every solve of the main
// structure and of each standard runs both ways on copies of the same filled matrix. Y, the
// saved currents and Yd agree to 1e-10, and a singular or non-finite matrix gives the same
// outcome, log lines and beeps, for the Cholesky and the Gauss preference.
#include "numerics/blas_threads.h"
#include "platform/message_log.h"
#include "solver/network_parameters_fast.h"
#include "solver/network_parameters_fast_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "layout/contacts.h"
#include "layout/layout_services.h"
#include "layout/mesh_rectangle.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "env_guard.h"
#include "layer_stack_edit.h"
#include "meshed_structures.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// Sets a solver setting for a scope and puts it back after, also when an assertion ends a test.
template <typename T> class SettingScope {
public:
  SettingScope(T& which, T value) : which_(which), was_(which) { which = value; }
  ~SettingScope() { which_ = was_; }
  SettingScope(const SettingScope&) = delete;
  SettingScope& operator=(const SettingScope&) = delete;

private:
  T& which_;
  T was_;
};

namespace fs = std::filesystem;
constexpr double mm = 1e-3;

enum class Fault { None, SingularRow, NotFinite };
enum class Target { Main, Standards };

struct Square {
  Square(PComplexMatrix src, int n) : n(n) {
    AllocComplexMatrix(m, n, n);
    for (int i = 0; i < n; ++i)
      std::copy(src[i], src[i] + n, m[i]);
  }
  ~Square() { FreeComplexMatrix(m, n, n); }
  int n;
  PComplexMatrix m = nullptr;
};

// Largest |a - b| over the largest |b| (0 when both are zero).
double RelativeDifference(PComplexMatrix a, PComplexMatrix b, int rows, int cols) {
  double diff = 0, scale = 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      diff = std::max(diff, std::hypot(a[i][j].Re - b[i][j].Re, a[i][j].Im - b[i][j].Im));
      scale = std::max(scale, std::hypot(b[i][j].Re, b[i][j].Im));
    }
  return scale > 0 ? diff / scale : diff;
}

// x against the solution of another path: within `tolerance` relative, or bit for bit with 0.
void ExpectSolution(PComplexMatrix x, PComplexMatrix other, int rows, int cols, double tolerance) {
  if (tolerance > 0) {
    EXPECT_LT(RelativeDifference(x, other, rows, cols), tolerance);
  } else {
    EXPECT_EQ(0,
              std::memcmp(ComplexMatrixBase(x), ComplexMatrixBase(other), sizeof(Complesso) * rows * cols));
  }
}

// What one solve left behind, to compare the two paths.
struct Trace {
  int outcome = -1;
  std::vector<std::string> logs;
  int beeps = 0;
  bool solving = false;
  int pumps = 0; // message pumps: the reference pumps per column and per solve, the fast path per block
  std::vector<std::vector<Complesso>> currents;
};

class FastSolveTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = temp_.Dir();
    savedBox_ = {BoxDimX, BoxDimZ};
    savedModes_ = {NMax, MMax, NMaxApp, MMaxApp};
    InitSolverDefaults();
    ProjectFileName = (folder_ / "proj.kvx").string();
    DataFileName = (folder_ / "proj.dat").string();
    SetMicrostripStack(1 * mm, 1 * mm);
    EditLayerStack([&](TLayerStack& ls) { ls.EpsLayer[2].Re = 4.4; });
    NumConductorLevels = 1;
    EditFrequencyPlan([&](TFrequencyPlan& fp) {
      fp.FMinGHz = fp.FMaxGHz = 2;
      fp.NStep = 1;
      fp.UserFrequencyList.clear();
    });
    EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = false; });
    ProjectTailCache.AsymptoticAvailable = false;
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
    StartPlainMeshedRun();
    BoxDimX = BoxDimZ = 10 * mm;
    EditModeCounts([&](TModeCounts& mc) {
      mc.NMax = mc.MMax = 20;
      mc.NMaxApp = mc.MMaxApp = 5;
    });
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();
    NetworkServices = {};
    NetworkServices.Beep = [this] { ++beeps_; };
    NetworkServices.InsertCurrentVector = [this](double, int, PComplexArray J, int, int n) {
      currents_.emplace_back(J, J + n);
    };
    SetDialogService(&dialogs_);
    SetUnattended(false);
    MeshCoupledLinesWithStandards();
    RunServices = TRunServices{};
    RunServices.Store = &store_;
    RunServices.Kernel = ComparingKernel();
    // The structures here are small: every lossy one takes the single factor.
    savedMixedOrder_ = MixedPrecisionFromOrder;
    MixedPrecisionFromOrder = 1;
  }
  void TearDown() override {
    UseFastSolve = true;
    UseRealReactiveSolve = true;
    UseMixedPrecisionSolve = true;
    MixedPrecisionFromOrder = savedMixedOrder_;
    SetProcessMessagesHook({});
    SetDialogService(nullptr);
    RunServices = TRunServices{};
    NetworkServices = {};
    InstallProgramLayoutServices(nullptr);
    BoxDimX = savedBox_[0];
    BoxDimZ = savedBox_[1];
    EditModeCounts([&](TModeCounts& mc) {
      mc.NMax = savedModes_[0];
      mc.MMax = savedModes_[1];
      mc.NMaxApp = savedModes_[2];
      mc.MMaxApp = savedModes_[3];
    });
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = false; });
    SideHasPorts = {};
    ClearMeshedStructures();
    ReleaseTailMatrices();
  }

  // Two coupled 10 mm lines across the box on 1 mm of eps 4.4, ports at both walls, and for each
  // side a 2 mm standard of both lines mirrored about its 1 mm reference plane (meshed as the
  // standard generation meshes it: two wall ports and one plane port per line, so the standard
  // also solves a pair excitation).
  static void MeshCoupledLinesWithStandards(double resistivity = 1.7e-8) {
    ListaOggetti.clear();
    ListaPorte.clear();
    for (double z : {3.0 * mm, 5.5 * mm}) {
      auto line = std::make_unique<TMyShape>();
      line->Posx = 0;
      line->Posy = z;
      line->Dimx = 10 * mm;
      line->Dimz = 1 * mm;
      line->BorderxL = 0;
      line->BorderxR = 10 * mm;
      line->BorderyT = z;
      line->BorderyB = z + 1 * mm;
      line->FracLambdax = line->FracLambdaz = 0.6 * mm;
      line->BorderRatiox = line->BorderRatioz = 20;
      line->Resistivity = resistivity;
      line->DLayer = 3;
      line->AssignItsRect();
      line->PortL = static_cast<int>(ListaPorte.size());
      ListaPorte.push_back(std::make_unique<TEdgePort>());
      line->PortR = static_cast<int>(ListaPorte.size());
      ListaPorte.push_back(std::make_unique<TEdgePort>());
      ListaOggetti.push_back(std::move(line));
    }
    MeshLayout();

    TPortList* walls[2] = {&ListaPorteDL, &ListaPorteDR};
    TPortList* planes[2] = {&ListaPortePlaneDL, &ListaPortePlaneDR};
    TContactLists contacts;
    BuildPolygonContactLists(ListaOggetti, contacts, true);
    for (int s = 0; s < 2; ++s) {
      walls[s]->clear();
      planes[s]->clear();
      for (int i = 0; i < 2; ++i) {
        TMyShape copy;
        CutStandardPiece(copy, *ListaOggetti[static_cast<std::size_t>(i)], 2 * mm);
        // The end on the side's own wall first, then the mirrored end.
        int& own = s == 0 ? copy.PortL : copy.PortR;
        int& other = s == 0 ? copy.PortR : copy.PortL;
        own = static_cast<int>(walls[s]->size());
        walls[s]->push_back(std::make_unique<TEdgePort>());
        other = static_cast<int>(walls[s]->size());
        walls[s]->push_back(std::make_unique<TEdgePort>());
        planes[s]->push_back(std::make_unique<TEdgePort>());
        MeshSideStandard(s, copy, contacts, 2 * mm, i, i);
      }
    }
    SideHasPorts = {true, true, false, false};
    StdLength = {2 * mm, 2 * mm, 0, 0};
    StdUseMainModes = {false, false, false, false};
  }

  void Inject(Target target, PComplexMatrix Z, int n) const {
    const int k = n / 2;
    if (target != faultTarget_) return;
    if (fault_ == Fault::SingularRow) {
      // Row and column k vanish: Cholesky meets an exactly zero diagonal, Gauss finds no pivot.
      for (int i = 0; i < n; ++i)
        Z[i][k] = Z[k][i] = ComplexZero;
    } else if (fault_ == Fault::NotFinite) {
      Z[k][k + 1] = Z[k + 1][k] = {std::nan(""), 0.0};
    }
  }

  // Runs `solve` with the given path and records what it left behind.
  template <typename Solve> Trace Run(bool fast, Solve solve) {
    UseFastSolve = fast;
    Trace t;
    const std::size_t logsBefore = FmEvents.Memo1.Lines.All().size();
    beeps_ = 0;
    currents_.clear();
    SolvingSystem = false;
    SetProcessMessagesHook([&t] { ++t.pumps; });
    t.outcome = solve();
    SetProcessMessagesHook({});
    t.logs.assign(FmEvents.Memo1.Lines.All().begin() + static_cast<std::ptrdiff_t>(logsBefore),
                  FmEvents.Memo1.Lines.All().end());
    t.beeps = beeps_;
    t.solving = SolvingSystem;
    t.currents = currents_;
    UseFastSolve = true;
    return t;
  }

  void ExpectSameTrace(const Trace& fast, const Trace& ref, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(fast.outcome, ref.outcome);
    EXPECT_EQ(fast.logs, ref.logs);
    EXPECT_EQ(fast.beeps, ref.beeps);
    EXPECT_EQ(fast.solving, ref.solving);
    if (ref.outcome == 0) {
      EXPECT_LT(fast.pumps, ref.pumps) << "the fast path ran";
    }
    ASSERT_EQ(fast.currents.size(), ref.currents.size());
    for (std::size_t p = 0; p < ref.currents.size(); ++p) {
      std::vector<Complesso> f = fast.currents[p], r = ref.currents[p];
      PComplexArray fr = f.data(), rr = r.data();
      EXPECT_LT(RelativeDifference(&fr, &rr, 1, static_cast<int>(r.size())), 1e-10)
          << "currents of port " << p;
    }
  }

  // The solver's kernel, except that each solve runs on a copy with the reference path first and
  // then on the driver's own matrix with the fast path, whose results the run keeps.
  TRunKernel ComparingKernel() {
    TRunKernel k = DefaultRunKernel();
    k.ComputeNetworkParameters =
        [this](const TFrequencyState& fs, PComplexMatrix Z, int n, const TUnknownNumbering& numbering,
               const TStructureCells& cells, PComplexMatrix Y, PComplexArray x, PComplexArray b, bool,
               bool fromFile, const std::string& file, const TPortList& ports, int fi) {
          const int P = static_cast<int>(ports.size());
          Inject(Target::Main, Z, n);
          Square Zref(Z, n), Yref(Y, P);
          const Trace ref = Run(false, [&] {
            return static_cast<int>(ComputeNetworkParameters(fs, Zref.m, n, numbering, cells, Yref.m, x, b,
                                                             true, fromFile, file, ports, fi));
          });
          const Trace fast = Run(true, [&] {
            return static_cast<int>(ComputeNetworkParameters(fs, Z, n, numbering, cells, Y, x, b, true,
                                                             fromFile, file, ports, fi));
          });
          ExpectSameTrace(fast, ref, "main structure");
          EXPECT_LT(RelativeDifference(Y, Yref.m, P, P), 1e-10) << "Y at " << fs.freqGHz << " GHz";
          ++mainSolves_;
          return static_cast<TSolveOutcome>(fast.outcome);
        };
    k.DeembedStandard = [this](const TFrequencyState& fs, PComplexMatrix Z, PComplexMatrix Yd,
                               PComplexArray x, PComplexArray b, int n, const TUnknownNumbering& numbering,
                               const TStructureCells& cells, const TPortList& wall, const TPortList& plane,
                               int fi, int side) {
      const int P = static_cast<int>(wall.size());
      Inject(Target::Standards, Z, n);
      Square Zref(Z, n), Ydref(Yd, P);
      const Trace ref = Run(false, [&] {
        return static_cast<int>(
            DeembedFilledStandard(fs, Zref.m, Ydref.m, x, b, n, numbering, cells, wall, plane, fi, side));
      });
      const Trace fast = Run(true, [&] {
        return static_cast<int>(
            DeembedFilledStandard(fs, Z, Yd, x, b, n, numbering, cells, wall, plane, fi, side));
      });
      ExpectSameTrace(fast, ref, "standard");
      EXPECT_LT(RelativeDifference(Yd, Ydref.m, P, P), 1e-10)
          << "Yd of side " << side << " at " << fs.freqGHz;
      ++standardSolves_;
      return static_cast<TDeembedOutcome>(fast.outcome);
    };
    return k;
  }

  // How the solves of a sweep went with real arithmetic and single factors allowed against the
  // complex double factorisations alone.
  struct RealPathRecord {
    int real = 0, mixed = 0, complex = 0; // solves in real arithmetic, from a single factor, neither
    double worst = 0;                     // largest relative difference of Y or Yd from the complex path
    bool identical = true;                // every Y and Yd bit for bit the complex path's
    void Compare(PComplexMatrix a, PComplexMatrix b, int P) {
      worst = std::max(worst, RelativeDifference(a, b, P, P));
      for (int i = 0; i < P; ++i)
        identical = identical && std::equal(a[i], a[i] + P, b[i], [](const Complesso& u, const Complesso& v) {
                      return std::memcmp(&u, &v, sizeof u) == 0;
                    });
    }
    void Probe(const TFrequencyState& fs, const TStructureCells& cells, PComplexMatrix Z, int n) {
      Square copy(Z, n);
      TFastSystem system(UseGaussSolver(fs, cells));
      system.Factor(copy.m, n);
      ++(system.RealArithmetic() ? real : system.MixedPrecision() ? mixed : complex);
    }
  };

  // The solver's kernel, except that every solve of the main structure and of the standards runs
  // on a copy of its matrix with the complex double factorisations alone first, then on the
  // driver's matrix with real arithmetic and single factors allowed, whose results the run keeps.
  TRunKernel RealComparingKernel(RealPathRecord& record) {
    TRunKernel k = DefaultRunKernel();
    k.ComputeNetworkParameters = [&record](const TFrequencyState& fs, PComplexMatrix Z, int n,
                                           const TUnknownNumbering& numbering, const TStructureCells& cells,
                                           PComplexMatrix Y, PComplexArray x, PComplexArray b, bool save,
                                           bool fromFile, const std::string& file, const TPortList& ports,
                                           int fi) {
      const int P = static_cast<int>(ports.size());
      record.Probe(fs, cells, Z, n);
      Square Zc(Z, n), Yc(Y, P);
      UseRealReactiveSolve = UseMixedPrecisionSolve = false;
      ComputeNetworkParameters(fs, Zc.m, n, numbering, cells, Yc.m, x, b, false, fromFile, file, ports, fi);
      UseRealReactiveSolve = UseMixedPrecisionSolve = true;
      const TSolveOutcome outcome =
          ComputeNetworkParameters(fs, Z, n, numbering, cells, Y, x, b, save, fromFile, file, ports, fi);
      record.Compare(Y, Yc.m, P);
      return outcome;
    };
    k.DeembedStandard = [&record](const TFrequencyState& fs, PComplexMatrix Z, PComplexMatrix Yd,
                                  PComplexArray x, PComplexArray b, int n, const TUnknownNumbering& numbering,
                                  const TStructureCells& cells, const TPortList& wall, const TPortList& plane,
                                  int fi, int side) {
      const int P = static_cast<int>(wall.size());
      record.Probe(fs, cells, Z, n);
      Square Zc(Z, n), Ydc(Yd, P);
      UseRealReactiveSolve = UseMixedPrecisionSolve = false;
      DeembedFilledStandard(fs, Zc.m, Ydc.m, x, b, n, numbering, cells, wall, plane, fi, side);
      UseRealReactiveSolve = UseMixedPrecisionSolve = true;
      const TDeembedOutcome outcome =
          DeembedFilledStandard(fs, Z, Yd, x, b, n, numbering, cells, wall, plane, fi, side);
      record.Compare(Yd, Ydc.m, P);
      return outcome;
    };
    return k;
  }

  TempFolder temp_;
  fs::path folder_;
  std::array<double, 2> savedBox_{};
  std::array<int, 4> savedModes_{};
  SweepCountingStore store_; // the comparisons happen in the kernel below
  HeadlessDialogs dialogs_;
  Fault fault_ = Fault::None;
  Target faultTarget_ = Target::Main;
  int beeps_ = 0;
  std::vector<std::vector<Complesso>> currents_;
  int mainSolves_ = 0, standardSolves_ = 0;
  int savedMixedOrder_ = 0;
};

TEST_F(FastSolveTest, SweepAgreesWithTheReferenceForBothSolvers) {
  for (bool gauss : {false, true}) {
    SCOPED_TRACE(gauss ? "Gauss" : "Cholesky");
    NetworkServices.GaussSolverChosen = [gauss] { return gauss; };
    store_ = SweepCountingStore{};
    mainSolves_ = standardSolves_ = 0;
    RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
    EXPECT_EQ(store_.freqs, (std::vector<double>{2.0}));
    EXPECT_EQ(store_.sideMatrices, 2);
    EXPECT_EQ(mainSolves_, 1);
    EXPECT_EQ(standardSolves_, 2);
  }
}

// A vanishing row and column (Cholesky meets a zero diagonal, Gauss no pivot) or a NaN, in the
// main structure's matrix or in the standards'.
TEST_F(FastSolveTest, SingularAndNonFiniteMatricesFailTheSameWay) {
  for (Target target : {Target::Main, Target::Standards})
    for (Fault fault : {Fault::SingularRow, Fault::NotFinite})
      for (bool gauss : {false, true}) {
        SCOPED_TRACE(std::string(gauss ? "Gauss, " : "Cholesky, ") +
                     (fault == Fault::NotFinite ? "not finite, " : "singular, ") +
                     (target == Target::Main ? "main" : "standards"));
        fault_ = fault;
        faultTarget_ = target;
        NetworkServices.GaussSolverChosen = [gauss] { return gauss; };
        mainSolves_ = standardSolves_ = 0;
        FmEvents.Memo1.Lines.Clear();
        RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
        EXPECT_EQ(mainSolves_, 1);
        // A failed main solve skips the standards; a numerical error in a side ends the pass.
        const int sides = target == Target::Main ? 0 : (fault == Fault::NotFinite ? 1 : 2);
        EXPECT_EQ(standardSolves_, sides);
        if (fault == Fault::SingularRow) {
          // Both paths, each once per port with Gauss, once per structure with Cholesky.
          const std::string line = "Error while computing network parameters @2 GHz: No solution does exist";
          EXPECT_EQ(std::count(FmEvents.Memo1.Lines.All().begin(), FmEvents.Memo1.Lines.All().end(), line),
                    2 * (gauss ? 4 : 1) * std::max(sides, 1));
        }
      }
}

// A lossless structure (strips without resistance, loss-free dielectrics, a closed box) fills a
// purely imaginary matrix, which is factored in real arithmetic. A lossy one is factored in
// single precision for Cholesky, its solution refined in double to a backward-stable residual,
// and keeps the double factorisations bit for bit with Gauss.
TEST_F(FastSolveTest, EachStructureTakesItsSolvePath) {
  enum class Path { Real, Mixed, Double };
  struct Case {
    const char* name;
    bool stripline;
    bool gauss;
    double resistivity; // of the strips
    double tand;        // of the dielectric
    Path path;
  };
  const Case cases[] = {
      {"microstrip, Cholesky", false, false, 0, 0, Path::Real},
      {"microstrip, Gauss", false, true, 0, 0, Path::Real},
      {"stripline, Cholesky", true, false, 0, 0, Path::Real},
      {"stripline, Gauss", true, true, 0, 0, Path::Real},
      {"copper strips, Cholesky", false, false, 1.7e-8, 0, Path::Mixed},
      {"copper strips, Gauss", false, true, 1.7e-8, 0, Path::Double},
      {"lossy stripline dielectric, Cholesky", true, false, 0, 2e-4, Path::Mixed},
      {"lossy stripline dielectric, Gauss", true, true, 0, 2e-4, Path::Double},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditLayerStack([&](TLayerStack& ls) {
      for (std::size_t l = 2; l <= 4; ++l) {
        const bool filled = l == 2 || c.stripline;
        ls.EpsLayer[l] = {filled ? 4.4 : 1.0, 0};
        ls.TandLayer[l] = filled ? c.tand : 0;
      }
    });
    ClearMeshedStructures();
    MeshCoupledLinesWithStandards(c.resistivity);
    NetworkServices.GaussSolverChosen = [&c] { return c.gauss; };
    RealPathRecord record;
    RunServices.Kernel = RealComparingKernel(record);
    store_ = SweepCountingStore{};
    RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
    EXPECT_EQ(store_.freqs, (std::vector<double>{2.0}));
    EXPECT_EQ(store_.sideMatrices, 2);
    // The main structure and both standards.
    EXPECT_EQ(record.real, c.path == Path::Real ? 3 : 0);
    EXPECT_EQ(record.mixed, c.path == Path::Mixed ? 3 : 0);
    EXPECT_EQ(record.complex, c.path == Path::Double ? 3 : 0);
    if (c.path == Path::Double) {
      EXPECT_TRUE(record.identical);
    } else {
      EXPECT_LT(record.worst, 1e-12);
    }
  }
}

// The decision is Z's own: one real part anywhere the factorisation reads keeps the complex
// path, and the results are then the complex path's bit for bit. Cholesky reads only the lower
// triangle.
TEST(FastSystem, OneRealPartKeepsTheComplexFactorisation) {
  // The choice between real and complex arithmetic alone: no single factor for the lossy rows.
  const SettingScope doubleOnly(UseMixedPrecisionSolve, false);
  struct Case {
    bool gauss;
    int row, col; // where a real part of 1e-300 goes (-1: none)
    bool real;
  };
  const Case cases[] = {{false, -1, -1, true}, {true, -1, -1, true}, {false, 30, 5, false},
                        {false, 7, 7, false},  {true, 5, 30, false}, {true, 30, 5, false},
                        {false, 5, 30, true}};
  constexpr int n = 40, P = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.gauss ? "Gauss " : "Cholesky ") << c.row << ", " << c.col);
    // i B with B symmetric and indefinite, as a box of inductive and capacitive couplings gives.
    OwnedComplexMatrix z(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        z[i][j] = {0.0, i == j ? (i % 3 == 0 ? -2.0 : 3.0) * n : std::cos(1.0 + i + j)};
    if (c.row >= 0) z[c.row][c.col].Re = 1e-300;
    OwnedComplexMatrix b(P, n);
    for (int r = 0; r < P; ++r)
      for (int j = 0; j < n; ++j)
        b[r][j] = {std::sin(1.0 + r * j), std::cos(2.0 * j - r)};
    OwnedComplexMatrix complexZ = OwnedComplexMatrix::CopyOf(z.Get(), n, n), x(P, n), complexX(P, n);

    TFastSystem system(c.gauss);
    ASSERT_EQ(system.Factor(z.Get(), n), 0);
    EXPECT_EQ(system.RealArithmetic(), c.real);
    ASSERT_EQ(system.Solve(P, b.Get(), x.Get()), 0);
    UseRealReactiveSolve = false;
    TFastSystem complexSystem(c.gauss);
    ASSERT_EQ(complexSystem.Factor(complexZ.Get(), n), 0);
    ASSERT_EQ(complexSystem.Solve(P, b.Get(), complexX.Get()), 0);
    UseRealReactiveSolve = true;
    EXPECT_FALSE(complexSystem.RealArithmetic());
    ExpectSolution(x.Get(), complexX.Get(), P, n, c.real ? 1e-13 : 0);
  }
}

// A lossy matrix for Cholesky is factored in single precision and its solution refined in double
// to the double factorisation's accuracy (orders across the factor's blocks). One too
// ill-conditioned for single precision, or with entries beyond its range, gives way to the double
// factorisation on Z as it was, bit for bit.
TEST(FastSystem, ASingleFactorIsRefinedOrGivesWayToDouble) {
  struct Case {
    const char* name;
    int n;
    int fromOrder;   // the smallest order that takes a single factor
    double smallest; // the smallest |eigenvalue| of Z, the largest being about 3
    double huge;     // an entry of Z beyond single precision's range, or 0
    bool factored;   // in single precision
    bool refined;    // to the end, without giving way
  };
  const Case cases[] = {{"well conditioned", 450, 1, 1.0, 0, true, true},
                        {"small", 7, 1, 1.0, 0, true, true},
                        {"below the order where it pays", 7, 8, 1.0, 0, false, false},
                        {"condition beyond single precision", 200, 1, 1e-10, 0, true, false},
                        {"entry beyond single precision", 40, 1, 1.0, 1e31, false, false}};
  constexpr int P = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingScope order(MixedPrecisionFromOrder, c.fromOrder);
    const int n = c.n;
    // Z = V D V^T with V a real reflection and D complex: complex symmetric, lossy, with the
    // chosen conditioning.
    std::vector<double> v(static_cast<std::size_t>(n));
    double vv = 0;
    for (int i = 0; i < n; ++i)
      vv += (v[static_cast<std::size_t>(i)] = std::cos(0.7 * i + 0.3)) * v[static_cast<std::size_t>(i)];
    const auto V = [&](int i, int j) {
      return (i == j ? 1.0 : 0.0) - 2 * v[static_cast<std::size_t>(i)] * v[static_cast<std::size_t>(j)] / vv;
    };
    std::vector<Complesso> d(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
      d[static_cast<std::size_t>(k)] =
          k == n / 2 ? Complesso{c.smallest, 0.1 * c.smallest}
                     : Complesso{0.2 + 0.1 * std::sin(k), (k % 2 ? 1.0 : -1.0) * (1.0 + 2.0 * k / n)};
    OwnedComplexMatrix z(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        Complesso e;
        for (int k = 0; k < n; ++k) {
          const double w = V(i, k) * V(j, k);
          e = {e.Re + w * d[static_cast<std::size_t>(k)].Re, e.Im + w * d[static_cast<std::size_t>(k)].Im};
        }
        z[i][j] = z[j][i] = e;
      }
    if (c.huge != 0) z[n - 1][0] = z[0][n - 1] = {c.huge, 1.0};
    OwnedComplexMatrix b(P, n), x(P, n), doubleX(P, n);
    for (int r = 0; r < P; ++r)
      for (int j = 0; j < n; ++j)
        b[r][j] = {std::sin(1.0 + r * j), std::cos(2.0 * j - r)};
    OwnedComplexMatrix doubleZ = OwnedComplexMatrix::CopyOf(z.Get(), n, n);

    TFastSystem system(false);
    ASSERT_EQ(system.Factor(z.Get(), n), 0);
    EXPECT_EQ(system.MixedPrecision(), c.factored);
    ASSERT_EQ(system.Solve(P, b.Get(), x.Get()), 0);
    EXPECT_EQ(system.MixedPrecision(), c.refined);
    {
      const SettingScope doubleOnly(UseMixedPrecisionSolve, false);
      TFastSystem doubleSystem(false);
      ASSERT_EQ(doubleSystem.Factor(doubleZ.Get(), n), 0);
      EXPECT_FALSE(doubleSystem.MixedPrecision());
      ASSERT_EQ(doubleSystem.Solve(P, b.Get(), doubleX.Get()), 0);
    }
    ExpectSolution(x.Get(), doubleX.Get(), P, n, c.refined ? 1e-13 : 0);
  }
}

// The single factor, its refinement and the solution have the same bits on one thread as on every
// core, each product on as many threads as it likes: the products run in panels fixed by the order.
TEST(FastSystem, AMixedSolveHasTheSameBitsOnAnyNumberOfThreads) {
  const test::UserThreadCountsCleared counts;
  const int cores = ThreadCeiling();
  if (cores < 2) GTEST_SKIP() << "needs two CPUs this process may run on, has " << cores;
  const SettingScope order(MixedPrecisionFromOrder, 1);
  const SettingScope policy(BlasThreadPolicy, TBlasThreadPolicy::OneThread);
  const int savedLimit = BlasThreadLimit();
  constexpr int n = 700, P = 3;
  const auto solve = [&](TBlasThreadPolicy how) {
    BlasThreadPolicy = how;
    SetBlasThreadLimit(cores);
    OwnedComplexMatrix z(n, n), b(P, n), x(P, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        z[i][j] = z[j][i] = i == j ? Complesso{0.5 + 0.01 * i, 3.0 + std::sin(i)}
                                   : Complesso{0.01 * std::cos(i * 0.37 + j), 0.02 * std::sin(i - 0.5 * j)};
    for (int r = 0; r < P; ++r)
      for (int j = 0; j < n; ++j)
        b[r][j] = {std::sin(1.0 + r * j), std::cos(2.0 * j - r)};
    TFastSystem system(false);
    EXPECT_EQ(system.Factor(z.Get(), n), 0);
    EXPECT_EQ(system.Solve(P, b.Get(), x.Get()), 0);
    EXPECT_TRUE(system.MixedPrecision());
    std::vector<Complesso> out;
    for (int r = 0; r < P; ++r)
      out.insert(out.end(), x[r], x[r] + n);
    return out;
  };
  const std::vector<Complesso> one = solve(TBlasThreadPolicy::OneThread);
  const std::vector<Complesso> every = solve(TBlasThreadPolicy::AllCores);
  SetBlasThreadLimit(savedLimit);
  ParkBlasThreads();
  ASSERT_EQ(every.size(), one.size());
  EXPECT_EQ(std::memcmp(every.data(), one.data(), one.size() * sizeof(Complesso)), 0);
}

// A standard's matrix singular to working precision: in the real LDL^T its last pivot cancels to
// an exact zero, in the complex Cholesky only to rounding, and the complex factorisation has
// always solved it. The real factorisation gives way to the complex one on Z as it was, bit for
// bit.
TEST(FastSystem, AnExactlyZeroRealPivotFallsBackToTheComplexFactorisation) {
  constexpr int n = 5, P = 2;
  const double b[n][n] = {{0.0079400005339496475, -0.00018679399310288591, -0.0083135885201554207,
                           -0.0039603411554614172, 0.003696174557045487},
                          {-0.00018679399310288591, 0.010876400289615342, -0.00018679399310288721,
                           -0.007954942998102274, -0.0079549429981022671},
                          {-0.0083135885201554207, -0.00018679399310288721, 0.0079400005339496458,
                           0.0036961745570454844, -0.0039603411554614155},
                          {-0.0039603411554614172, -0.007954942998102274, 0.0036961745570454844,
                           0.013564994671860195, -0.0026885943822448494},
                          {0.003696174557045487, -0.0079549429981022671, -0.0039603411554614155,
                           -0.0026885943822448494, 0.013564994671860198}};
  OwnedComplexMatrix z(n, n), rhs(P, n), x(P, n), complexX(P, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      z[i][j] = {0.0, b[i][j]};
  for (int r = 0; r < P; ++r)
    for (int j = 0; j < n; ++j)
      rhs[r][j] = {r == 0 && j == 0 ? 1.0 : 0.0, r == 1 && j == 3 ? 1.0 : 0.0};
  OwnedComplexMatrix complexZ = OwnedComplexMatrix::CopyOf(z.Get(), n, n);
  TFastSystem system(false);
  const std::uint8_t status = system.Factor(z.Get(), n);
  EXPECT_FALSE(system.RealArithmetic());
  UseRealReactiveSolve = false;
  TFastSystem complexSystem(false);
  const std::uint8_t complexStatus = complexSystem.Factor(complexZ.Get(), n);
  UseRealReactiveSolve = true;
  ASSERT_EQ(status, 0);
  ASSERT_EQ(complexStatus, 0);
  ASSERT_EQ(system.Solve(P, rhs.Get(), x.Get()), 0);
  ASSERT_EQ(complexSystem.Solve(P, rhs.Get(), complexX.Get()), 0);
  ExpectSolution(x.Get(), complexX.Get(), P, n, 0);

  // A row and column of zeros: both factorisations fail, the complex one on Z put back.
  for (bool gauss : {false, true}) {
    OwnedComplexMatrix singular(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        singular[i][j] = {0.0, i == 2 || j == 2 ? 0.0 : b[i][j]};
    TFastSystem failing(gauss);
    EXPECT_EQ(failing.Factor(singular.Get(), n), 2) << (gauss ? "Gauss" : "Cholesky");
    EXPECT_FALSE(failing.RealArithmetic());
  }
}

} // namespace
} // namespace quelmar
