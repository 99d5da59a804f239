// The adaptive sweep against a stand-in computation that stores a known two-port's Y at each
// requested frequency: a series trap (R + sL in series with a tank resonant at 8.3 GHz) between
// two ports, each port with a shunt conductance. |Y21| has its notch at the tank's resonance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "design/adaptive_sweep.h"
#include "design/interpolated_data_set.h"
#include "design_fixture.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/stored_results.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/computation_command.h"
#include "project/project_services.h"
#include "project/solver_section_link.h"
#include "project/substrate_window.h"
#include "solver/settings_section.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

using cplx = std::complex<double>;

cplx TrapY(int i, int k, double fGHz) {
  const cplx s(0, fGHz);
  const double f0 = 8.3, R = 0.5, L = 0.3, L2 = 1.0, C2 = 1.0 / (f0 * f0);
  const cplx t = 1.0 / (R + s * L + s * L2 / (1.0 + s * s * L2 * C2));
  return i == k ? 0.01 + t : -t;
}

// Stores the trap's Y at f, scaled by `scale` (1: the structure's own results).
void StoreTrapResult(double f, double scale = 1) {
  int index = 0;
  if (FrequencyIndexExists(f, index)) return;
  OwnedComplexMatrix y(2, 2);
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k) {
      const cplx v = scale * TrapY(i, k, f);
      y[i][k] = {v.real(), v.imag()};
    }
  InsertResultMatrix(f, index, y.Get(), 2);
  ProjectResults.ResultsAvailable = true;
}

class FakeSweepHost : public TAdaptiveSweepHost {
public:
  bool Compute() override {
    EXPECT_TRUE(ZentrixRunning);
    ++calls;
    if (storesNothing) return true;
    for (double f : UserFrequencyList)
      StoreTrapResult(f);
    // As a run's end: the results held are those of the project as it stands.
    TRunVerdictForTests::SetResultsValid(true);
    if (calls == abortAtCall) AbortRequested = true;
    return true;
  }
  int PortCount() const override { return 2; }
  void AddTraceOnFirstChart(const std::string& name) override { traces.push_back(name); }
  void SetTraySweepIcons(bool on) override { tray.push_back(on); }

  int calls = 0;
  int abortAtCall = 0;
  bool storesNothing = false;
  std::vector<std::string> traces;
  std::vector<bool> tray;
};

class AdaptiveSweepTest : public FittingTest {
protected:
  void SetUp() override {
    FittingTest::SetUp();
    EditFrequencyPlan([&](TFrequencyPlan& fp) {
      fp.FMinGHz = 6;
      fp.FMaxGHz = 11;
    });
    ProjectFileName = folder_.Path("amp.kvx");
    TRunVerdictForTests::SetResultsValid(true); // whatever the store holds is this band's
  }

  // The data set the last sweep stored, against the closed form on its grid.
  static double WorstErrorOfLastSet() {
    const MatrixList& set = ExtDataSources.back().Matrices;
    const std::vector<double>& f = ExtDataSources.back().Frequencies;
    double worst = 0;
    for (std::size_t g = 0; g < f.size(); ++g)
      for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k) {
          const cplx want = TrapY(i, k, f[g]);
          const cplx got(set[g][i][k].Re, set[g][i][k].Im);
          worst = std::max(worst, std::abs(got - want) / std::abs(want));
        }
    return worst;
  }

  FakeSweepHost host_;
};

TEST_F(AdaptiveSweepTest, RefinesAtTheNotchAndStoresTheFittedSet) {
  std::vector<bool> buttonShown;
  InterpolateServices.Changed = [&buttonShown] { buttonShown.push_back(FmInterpolate.BRunEnabled); };
  FmInterpolate.BRunClick(host_);
  InterpolateServices.Changed = nullptr;
  EXPECT_EQ(buttonShown, (std::vector<bool>{false, true}));
  EXPECT_EQ(FmInterpolate.LastResult, FitOk);
  EXPECT_FALSE(ZentrixRunning);
  EXPECT_TRUE(FmInterpolate.BRunEnabled);
  EXPECT_EQ(host_.tray, (std::vector<bool>{true, false}));
  EXPECT_TRUE(dialogs_.Texts().empty());
  // Few full-wave points, the grid point nearest the notch among them.
  EXPECT_LE(FrequencyList.size(), 10u);
  const double nearest = 6 + std::round((8.3 - 6) / (5.0 / 49)) * (5.0 / 49);
  int index = 0;
  EXPECT_TRUE(FrequencyIndexExists(nearest, index));
  // The data set: the 50-point grid of the band, the fit exact for this rational Y.
  ASSERT_EQ(ExtDataSources.size(), 1u);
  EXPECT_EQ(ExtDataSources.back().FileName, "AMP~.Y2P");
  EXPECT_EQ(ExtDataSources.back().PortCount, 2);
  ASSERT_EQ(ExtDataSources.back().Frequencies.size(), 50u);
  EXPECT_DOUBLE_EQ(ExtDataSources.back().Frequencies.front(), 6);
  EXPECT_NEAR(ExtDataSources.back().Frequencies.back(), 11, 1e-12);
  EXPECT_LT(WorstErrorOfLastSet(), 1e-6);
  EXPECT_TRUE(std::filesystem::exists(folder_.Path("amp~.y2p")));
  EXPECT_EQ(FmInterpolate.LastDataFile, folder_.Path("amp~.y2p"));
  EXPECT_EQ(FmDataBrowser.SourceNames().back(), folder_.Path("amp~.y2p"));
  EXPECT_EQ(host_.traces, std::vector<std::string>{"amp~.y2p"});
  // "Save Coefficients" writes beside the project, not into the process's working folder.
  FmInterpolate.SaveCoeff();
  EXPECT_TRUE(std::filesystem::exists(folder_.Path("a.txt")));
  EXPECT_TRUE(std::filesystem::exists(folder_.Path("b.txt")));

  // A second and a third sweep do not replace the first set or its file.
  FmInterpolate.BRunClick(host_);
  std::filesystem::remove(folder_.Path("amp~.y2p")); // still loaded: the name stays taken
  FmInterpolate.BRunClick(host_);
  EXPECT_EQ(DataSourceNames(), (std::vector<std::string>{"AMP~.Y2P", "AMP1~.Y2P", "AMP2~.Y2P"}));
  // A file of that name on disk alone also takes the name.
  std::filesystem::copy_file(folder_.Path("amp1~.y2p"), folder_.Path("other~.y2p"));
  EXPECT_EQ(TFmInterpolate::DataFileName(folder_.Path("other.kvx"), 2), folder_.Path("other1~.y2p"));
}

TEST_F(AdaptiveSweepTest, StartPointsFastModeAndIterationLimit) {
  // Two start points: the first computation has the band edges only.
  FmInterpolate.EnumStartP = 2;
  FmInterpolate.EMaxIterToFit = 1;
  std::vector<double> firstRequest;
  struct Recording : FakeSweepHost {
    std::vector<double>* first;
    bool Compute() override {
      if (calls == 0) *first = UserFrequencyList;
      return FakeSweepHost::Compute();
    }
  } host;
  host.first = &firstRequest;
  FmInterpolate.BRunClick(host);
  EXPECT_EQ(firstRequest, (std::vector<double>{6, 11}));
  // One pass that added a frequency: the loop ends there with the caution; the set is stored.
  EXPECT_EQ(host.calls, 2);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{IterationsExceededText});
  EXPECT_EQ(ExtDataSources.size(), 1u);

  // Fast mode follows [0][0] only and skips the largest-change test: no more points than the
  // full search, and still the exact fit.
  FmInterpolate.EnumStartP = 3;
  FmInterpolate.EMaxIterToFit = 20;
  std::size_t points[2] = {};
  for (const bool faster : {false, true}) {
    CreateResultLists();
    FmInterpolate.CbFaster = faster;
    FakeSweepHost sweep;
    FmInterpolate.BRunClick(sweep);
    EXPECT_EQ(FmInterpolate.LastResult, FitOk);
    EXPECT_LT(WorstErrorOfLastSet(), 1e-6);
    points[faster] = FrequencyList.size();
  }
  EXPECT_LE(points[1], points[0]);
}

// Save Coefficients writes the sweep's last fit only while the results it was fitted on are held
// as they were: after a computation of the edited structure (current results again, of another
// structure), one that added a frequency, or the store emptied, it is refused with a box and
// writes nothing. A computation that ran nothing keeps the fit.
TEST_F(AdaptiveSweepTest, SaveCoefficientsWritesOnlyAFitOfTheResultsHeld) {
  const struct {
    const char* road;
    std::function<void()> after;
    bool written;
  } cases[] = {
      {"nothing since the sweep", [] {}, true},
      {"an edit and a new computation",
       [] {
         MarkProjectModified(StaleComputed);
         EmptySimulationLists();
         for (const double f : {6.0, 8.5, 11.0})
           StoreTrapResult(f, 2);
         TRunVerdictForTests::SetResultsValid(true);
       },
       false},
      {"a computation that added a frequency", [] { StoreTrapResult(7.77); }, false},
      {"the store emptied", [] { EmptySimulationStore(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    CreateResultLists();
    FmInterpolate.BRunClick(host_);
    ASSERT_EQ(FmInterpolate.LastResult, FitOk);
    c.after();
    dialogs_.Clear();
    FmInterpolate.SaveCoeff();
    EXPECT_EQ(std::filesystem::exists(folder_.Path("a.txt")), c.written);
    EXPECT_EQ(std::filesystem::exists(folder_.Path("b.txt")), c.written);
    EXPECT_EQ(dialogs_.Texts(),
              c.written ? std::vector<std::string>{} : std::vector<std::string>{FitOfReplacedResultsText});
    std::filesystem::remove(folder_.Path("a.txt"));
    std::filesystem::remove(folder_.Path("b.txt"));
  }
}

TEST_F(AdaptiveSweepTest, FailuresAndAbort) {
  // Nothing computed: reported, nothing stored.
  host_.storesNothing = true;
  FmInterpolate.BRunClick(host_);
  EXPECT_EQ(FmInterpolate.LastResult, FitNoData);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{NotEnoughDataText});
  EXPECT_TRUE(ExtDataSources.empty());
  EXPECT_FALSE(ZentrixRunning);

  // An abort in the second computation ends the loop; the last fit is still stored.
  dialogs_.Clear();
  FakeSweepHost aborted;
  aborted.abortAtCall = 2;
  FmInterpolate.BRunClick(aborted);
  EXPECT_EQ(aborted.calls, 2);
  EXPECT_EQ(ExtDataSources.size(), 1u);
  AbortRequested = false;

  // A tolerance that is no number throws out of the sweep; the flag and the button come back.
  FmInterpolate.ErelErr = "tight";
  FakeSweepHost throwing;
  EXPECT_ANY_THROW(FmInterpolate.BRunClick(throwing));
  EXPECT_FALSE(ZentrixRunning);
  EXPECT_TRUE(throwing.tray.empty()); // it threw before the sweep began
  EXPECT_TRUE(FmInterpolate.BRunEnabled);
}

// A sweep stops at its first refused computation with that one box, whoever asked for it (the menu
// command, or the computation command with "Invoke automatically Zentrix" ticked), and fits,
// stores and writes nothing: the store's results of another band or of the structure before an
// edit, which it still holds out of date, are not this sweep's. Starting points the store cannot
// tell apart are the sweep's own fault, said in its terms before anything is computed.
TEST_F(AdaptiveSweepTest, RefusedComputationEndsTheSweepWithOneBoxAndNoDataSet) {
  struct Sweeps : TProjectServices {
    void StartAdaptiveSweep() override { FmInterpolate.BRunClick(); }
  };
  struct F5 : TComputationHost {
    using TComputationHost::TComputationHost;
    bool MainFormShown() const override { return true; }
  };
  struct Case {
    const char* cause;
    double fmin, fmax; // the band of the sweep
    bool port;         // the layout has a port (without one the computation is refused)
    bool earlier;      // the store holds results of an earlier run, out of date
    std::string box;
  };
  const Case cases[] = {
      {"another band, its starting points too close", 20, 20.0001, true, true,
       StartPointsTooCloseText(20, 20.00005, 20, 20.0001)},
      {"the structure edited, its computation refused", 6, 11, false, true, NoPortText},
      {"no earlier run, its computation refused", 6, 11, false, false, NoPortText},
  };
  for (const Case& c : cases)
    for (const bool automatic : {false, true}) {
      SCOPED_TRACE(std::string(c.cause) + (automatic ? ", F5 with the automatic sweep" : ", the menu"));
      CreateResultLists();
      dialogs_.Clear();
      ListaPorte.clear();
      if (c.port) ListaPorte.push_back(std::make_unique<TEdgePort>());
      // Results of the band 6 to 11 GHz, out of date since the edit or the band's change.
      EditFrequencyPlan([&](TFrequencyPlan& fp) {
        fp.FMinGHz = 6;
        fp.FMaxGHz = 11;
      });
      if (c.earlier)
        for (const double f : {6.0, 8.5, 11.0})
          StoreTrapResult(f);
      MarkProjectModified(StaleResults | StaleResultFrequencies);
      EditFrequencyPlan([&](TFrequencyPlan& fp) {
        fp.FMinGHz = c.fmin;
        fp.FMaxGHz = c.fmax;
      });
      if (automatic) {
        Sweeps services;
        F5 host(services);
        DataForm.SetCbAutoZentrix(true);
        EXPECT_EQ(Computation1Click(host), TComputationOutcome::HandedToAdaptiveSweep);
        DataForm.SetCbAutoZentrix(false);
      } else {
        FmInterpolate.BRunClick();
      }
      EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{c.box});
      EXPECT_TRUE(FmInterpolate.Refused);
      EXPECT_LE(FmInterpolate.ComputationsRun, 1);
      EXPECT_TRUE(ExtDataSources.empty());
      EXPECT_TRUE(FmInterpolate.LastDataFile.empty());
      EXPECT_FALSE(std::filesystem::exists(folder_.Path("amp~.y2p")));
      EXPECT_FALSE(ZentrixRunning);
      EXPECT_TRUE(FmInterpolate.BRunEnabled);
    }
  ListaPorte.clear();
}

// A computation that ran but left its results out of date (the project changed while it computed)
// gives the sweep nothing of this structure to fit: it stops with one box that says so.
TEST_F(AdaptiveSweepTest, ResultsLeftOutOfDateByAComputationAreNotFitted) {
  struct ChangedWhileComputed : FakeSweepHost {
    bool Compute() override {
      FakeSweepHost::Compute();
      MarkResultsStale(StaleResults); // as the computation command marks them then
      return true;
    }
  } host;
  FmInterpolate.BRunClick(host);
  EXPECT_EQ(host.calls, 1);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{SweepResultsNotValidText});
  EXPECT_FALSE(FmInterpolate.Refused);
  EXPECT_TRUE(ExtDataSources.empty());
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("amp~.y2p")));
}

// What reached the sync hook: the file names, each with the passes run by then. A name ending in
// "fail" fails its sync.
struct SyncRecord {
  std::string name;
  int passes;
  bool operator==(const SyncRecord&) const = default;
};
std::vector<SyncRecord> syncs;
int passesRun = 0;
int RecordSync(const std::string& path) {
  syncs.push_back({std::filesystem::path(path).filename().string(), passesRun});
  return path.ends_with("fail") ? EIO : 0;
}

// Every pass rewrites its result files whole; only the last pass's contents need the disk, and
// they get it when the passes end, however they end. The data set's own file is synced as it is
// written, as always.
TEST_F(AdaptiveSweepTest, PassFilesReachTheDiskOnceWhenThePassesEnd) {
  struct Case {
    const char* name;
    int throwAtCall; // 0: the sweep ends normally
    const char* fileName;
    bool logged; // the failed sync is in the message log
  };
  const Case cases[] = {
      {"ends normally", 0, "Yamp.Y2p", false},
      {"throws in its second pass", 2, "Yamp.Y2p", false},
      {"cannot sync", 0, "Yamp.fail", true},
  };
  struct WritingHost : FakeSweepHost {
    std::string file;
    int throwAtCall = 0;
    bool Compute() override {
      if (calls + 1 == throwAtCall) throw std::runtime_error("pass failed");
      FakeSweepHost::Compute();
      passesRun = calls;
      EXPECT_EQ(SaveFileAtomically(file, "pass " + std::to_string(calls)), 0);
      return true;
    }
  };
  SetSyncFaultHook(RecordSync);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateResultLists();
    FmEvents.Memo1.Lines.Clear();
    syncs.clear();
    passesRun = 0;
    WritingHost host;
    host.file = folder_.Path(c.fileName);
    host.throwAtCall = c.throwAtCall;
    if (c.throwAtCall > 0) {
      EXPECT_THROW(FmInterpolate.BRunClick(host), std::runtime_error);
    } else {
      FmInterpolate.BRunClick(host);
      EXPECT_EQ(FmInterpolate.LastResult, FitOk);
      EXPECT_GE(host.calls, 3);
    }
    std::vector<SyncRecord> want{{c.fileName, host.calls}};
    if (c.throwAtCall == 0) want.push_back({ExtractFileName(FmInterpolate.LastDataFile), host.calls});
    EXPECT_EQ(syncs, want);
    std::string contents;
    EXPECT_EQ(ReadFileBytes(host.file, contents), 0);
    EXPECT_EQ(contents, "pass " + std::to_string(host.calls));
    const std::vector<std::string>& log = FmEvents.Memo1.Lines.All();
    EXPECT_EQ(
        std::count(log.begin(), log.end(),
                   "Error: the result files could not all be written to disk: Error while writing to disk"),
        c.logged ? 1 : 0);
  }
  SetSyncFaultHook(nullptr);
}

TEST_F(AdaptiveSweepTest, ToleranceFieldAndProjectValues) {
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"1e-3", "0.001"}, {"1e-9", "1E-6"}, {"-0.5", "1E-6"}, {"abc", "abc"}};
  for (const auto& c : cases) {
    FmInterpolate.ErelErr = c.typed;
    FmInterpolate.ErelErrExit();
    EXPECT_EQ(FmInterpolate.ErelErr, c.shown) << c.typed;
  }
  // Files of hosts without the window hold zeros: the defaults stand.
  SolverSectionData data;
  FmInterpolate.ShowSolverData(data);
  EXPECT_EQ(FmInterpolate.ErelErr, "1e-4");
  EXPECT_EQ(FmInterpolate.EMaxIterToFit, 20);
  EXPECT_EQ(FmInterpolate.EnumInterpPInSF, 50);
  FmInterpolate.ErelErr = "0.002";
  FmInterpolate.EMaxIterToFit = 7;
  FmInterpolate.EnumInterpPInSF = 120;
  FmInterpolate.CbFaster = true;
  // Through the project file's solver section and back.
  struct : TProjectServices {
    void CollectInterpolationSettings(SolverSectionData& d) override { FmInterpolate.CollectSolverData(d); }
    void ShowInterpolationSettings(const SolverSectionData& d) override { FmInterpolate.ShowSolverData(d); }
  } windows;
  PascalTextWriter out;
  WriteProjectSolverSection(out, windows);
  FmInterpolate = TFmInterpolate{};
  PascalTextReader in = PascalTextReader::FromString(out.Take());
  ReadProjectSolverSection(in, ProjectFileName, windows);
  EXPECT_EQ(FmInterpolate.ErelErr, "0.002");
  EXPECT_EQ(FmInterpolate.EMaxIterToFit, 7);
  EXPECT_EQ(FmInterpolate.EnumInterpPInSF, 120);
  EXPECT_TRUE(FmInterpolate.CbFaster);
}

TEST_F(AdaptiveSweepTest, ComputationHandsOverWhenAutomaticSweepIsTicked) {
  struct Sweeps : TProjectServices {
    void StartAdaptiveSweep() override { ++started; }
    int started = 0;
  } services;
  struct Shown : TComputationHost {
    using TComputationHost::TComputationHost;
    bool MainFormShown() const override { return true; }
  } host(services);
  DataForm.SetCbAutoZentrix(true);
  EXPECT_EQ(Computation1Click(host), TComputationOutcome::HandedToAdaptiveSweep);
  EXPECT_EQ(services.started, 1);
  DataForm.SetCbAutoZentrix(false);
}

} // namespace
} // namespace quelmar
