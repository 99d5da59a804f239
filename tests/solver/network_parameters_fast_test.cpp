// The fast port solves against the reference ones inside a real sweep: two meshed coupled
// microstrip lines (four ports) with both sides' standards, where every solve of the main
// structure and of each standard runs both ways on copies of the same filled matrix. Y, the
// saved currents and Yd agree to 1e-10, and a singular or non-finite matrix gives the same
// outcome, log lines and beeps, for the Cholesky and the Gauss preference.
#include "platform/message_log.h"
#include "solver/network_parameters_fast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

#include "layer_stack_edit.h"
#include "meshed_structures.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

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
    AsymptoticAvailable = false;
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
  }
  void TearDown() override {
    UseFastSolve = true;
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
  static void MeshCoupledLinesWithStandards() {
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
      line->Resistivity = 1.7e-8;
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

} // namespace
} // namespace quelmar
