// Interpolated data sets from the charts: a source sampled at a few frequencies, fitted and
// evaluated on a uniform grid, becomes a new external data set and a Touchstone Y file beside its
// origin. The sources are lumped networks whose Y is rational in s = j f, which the fit
// reproduces: ports tied to ground by 0.02 S and to each other by series R-L(-C) branches.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "charts/chart_services.h"
#include "charts/plot_form.h"
#include "charts/smith_plot.h"
#include "design/adaptive_sweep.h"
#include "design/interpolated_data_set.h"
#include "design_fixture.h"
#include "netdata/circuit_netlist.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/stored_results.h"
#include "netdata/touchstone_import.h"
#include "scikit_rf.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;
using cplx = std::complex<double>;

// Branch between ports i and k: R + sL, with a series C (resonant at 8.3 GHz) when resonant.
cplx BranchY(int i, int k, double fGHz, bool resonant) {
  const cplx s(0, fGHz);
  const double R = 1 + i + k, L = 0.3 + 0.1 * i * k;
  const cplx z = R + s * L + (resonant ? 1.0 / (s / (8.3 * 8.3 * L)) : 0.0);
  return 1.0 / z;
}

cplx NetworkY(int i, int k, int ports, double fGHz, bool resonant) {
  if (i != k) return -BranchY(i, k, fGHz, resonant);
  cplx y = 0.02;
  for (int m = 0; m < ports; ++m)
    if (m != i) y += BranchY(i, m, fGHz, resonant);
  return y;
}

OwnedComplexMatrix NetworkMatrix(int ports, double fGHz, bool resonant) {
  OwnedComplexMatrix y(ports, ports);
  for (int i = 0; i < ports; ++i)
    for (int k = 0; k < ports; ++k) {
      const cplx v = NetworkY(i, k, ports, fGHz, resonant);
      y[i][k] = {v.real(), v.imag()};
    }
  return y;
}

std::vector<double> Band(double f0, double f1, int n) {
  std::vector<double> f;
  for (int q = 0; q < n; ++q)
    f.push_back(f0 + (f1 - f0) * q / (n - 1));
  return f;
}

// The largest error of a stored set against the network, relative to each element.
double WorstError(std::size_t set, bool resonant) {
  const int ports = ExtDataSources[set].PortCount;
  double worst = 0;
  for (std::size_t g = 0; g < ExtDataSources[set].Frequencies.size(); ++g)
    for (int i = 0; i < ports; ++i)
      for (int k = 0; k < ports; ++k) {
        const cplx want = NetworkY(i, k, ports, ExtDataSources[set].Frequencies[g], resonant);
        const Complesso got = ExtDataSources[set].Matrices[g][i][k];
        worst = std::max(worst, std::abs(cplx(got.Re, got.Im) - want) / std::abs(want));
      }
  return worst;
}

// An x-y chart the data browser lists, without a screen.
class ChartDocument : public TDocumentWindow {
public:
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  bool HasSourceSelector() const override { return true; }
  std::vector<std::string> SourceItems() const override { return chart.DataSourceItems; }
  void AppendSource(const std::string& name) override { chart.DataSourceItems.push_back(name); }
  TPlotForm1 chart;

private:
  std::string caption_;
};

// A Smith chart the data browser lists, without a screen.
class SmithChartDocument : public TDocumentWindow {
public:
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  bool HasSourceSelector() const override { return true; }
  std::vector<std::string> SourceItems() const override { return chart.DataSourceItems; }
  void SetSourceItems(const std::vector<std::string>& items) override { chart.DataSourceItems = items; }
  void AppendSource(const std::string& name) override { chart.DataSourceItems.push_back(name); }
  TSmithPlot chart;

private:
  std::string caption_;
};

class InterpolatedDataSetTest : public FittingTest {
protected:
  void SetUp() override {
    FittingTest::SetUp();
    ProjectFileName = folder_.Path("filter.kvx");
    for (int p = 0; p < 2; ++p)
      ListaPorte.push_back(std::make_unique<TEdgePort>());
  }
  void TearDown() override {
    ChartServices.AddInterpolatedDataSet = nullptr;
    FmDataBrowser.RemoveAllGraphics();
    FmDataBrowser.RemoveAllDataSources();
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::SmithPlot, nullptr);
    CreateResultLists();
    ProjectResults.ResultsAvailable = false;
    DesignTest::TearDown();
  }

  // The two-port with the series resonance, computed at these frequencies.
  static void Simulate(const std::vector<double>& freqs) {
    for (double f : freqs) {
      int index = 0;
      FrequencyIndexExists(f, index);
      InsertResultMatrix(f, index, NetworkMatrix(2, f, true).Get(), 2);
    }
    ProjectResults.ResultsAvailable = true;
    TRunVerdictForTests::SetResultsValid(true); // as a run of the project as it stands
  }

  // A loaded data source of the network (or of zero matrices) under a file name in the folder.
  void LoadSet(const std::string& file, int ports, const std::vector<double>& freqs, bool singular = false) {
    MatrixList matrices;
    for (double f : freqs)
      matrices.push_back(singular ? OwnedComplexMatrix(ports, ports) : NetworkMatrix(ports, f, false));
    AppendDataSet(std::move(matrices), freqs, ports, UpperAscii(file));
    FmDataBrowser.AddSourceOnList(folder_.Path(file));
  }

  bool Interpolate(int source, bool fromZ = false, int points = 5) {
    const std::string text = source == 0 ? "Current EM Simulation" : FmDataBrowser.SourceNames()[source - 1];
    return AddInterpolatedDataSet(FmInterpolate, points, {source, text, false, false, fromZ});
  }
};

TEST(InterpolationGridTest, EqualStepsFromTheFirstToTheLastFrequency) {
  const struct {
    double f0, f1;
    int points;
    std::vector<double> grid;
  } cases[] = {
      {6, 11, 5, {6, 7.25, 8.5, 9.75, 11}},
      {11, 6, 5, {11, 9.75, 8.5, 7.25, 6}},     // a list in falling order keeps its order
      {3.5, 3.5, 5, {3.5, 3.5, 3.5, 3.5, 3.5}}, // one frequency: no step
      {1, 2, 2, {1, 1.25, 1.5, 1.75, 2}},       // never fewer than five points
  };
  for (const auto& c : cases) {
    const std::vector<double> grid = InterpolationGrid(c.f0, c.f1, c.points);
    ASSERT_EQ(grid.size(), c.grid.size()) << c.f0 << " " << c.f1;
    for (std::size_t q = 0; q < grid.size(); ++q)
      EXPECT_NEAR(grid[q], c.grid[q], 1e-12) << c.f0 << " " << c.f1 << " point " << q;
    EXPECT_EQ(grid.back(), c.f1); // exactly the band edge
  }
  // A fine grid does not run past its end by adding up rounding.
  const std::vector<double> fine = InterpolationGrid(0.1, 0.7, 10000);
  EXPECT_EQ(fine.size(), 10000u);
  EXPECT_EQ(fine.back(), 0.7);
  EXPECT_LT(fine[9998], 0.7);
}

TEST_F(InterpolatedDataSetTest, CurrentSimulationBecomesAFittedSetBesideTheProject) {
  Simulate(Band(6, 11, 7));
  // A macro-model build keeping its own coefficients must not get this fit's (nor overflow).
  FmInterpolate.storeCoeff = true;
  ASSERT_TRUE(Interpolate(0, false, 50));
  EXPECT_TRUE(FmInterpolate.storeCoeff);
  EXPECT_TRUE(FmInterpolate.AM.empty());
  EXPECT_TRUE(dialogs_.Texts().empty());

  ASSERT_EQ(DataSourceNames(), std::vector<std::string>{"FILTER~.Y2P"});
  EXPECT_EQ(ExtDataSources[0].PortCount, 2);
  ASSERT_EQ(ExtDataSources[0].Frequencies.size(), 50u);
  EXPECT_EQ(ExtDataSources[0].Frequencies.front(), 6);
  EXPECT_EQ(ExtDataSources[0].Frequencies.back(), 11);
  EXPECT_LT(WorstError(0, true), 1e-6);
  const std::string file = folder_.Path("filter~.y2p");
  EXPECT_EQ(FmDataBrowser.SourceNames(), std::vector<std::string>{file});

  // Our Touchstone reader takes the file back as the same data.
  std::string error;
  LoadNetMatrixFromFile(file, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(ExtDataSources.size(), 2u);
  ASSERT_EQ(ExtDataSources[1].Frequencies.size(), 50u);
  for (std::size_t g = 0; g < 50; ++g) {
    EXPECT_NEAR(ExtDataSources[1].Frequencies[g], ExtDataSources[0].Frequencies[g], 1e-12);
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 2; ++k) {
        const Complesso a = ExtDataSources[0].Matrices[g][i][k], b = ExtDataSources[1].Matrices[g][i][k];
        EXPECT_NEAR(std::hypot(b.Re - a.Re, b.Im - a.Im), 0, 1e-13 * std::hypot(a.Re, a.Im));
      }
  }

  if (!scikit_rf::Present()) GTEST_SKIP() << "python3-scikit-rf is not installed";
  scikit_rf::ReadBack read;
  ASSERT_TRUE(scikit_rf::Read(file, read));
  EXPECT_EQ(read.parameter, "y");
  ASSERT_EQ(read.freqs.size(), 50u);
  for (std::size_t g = 0; g < 50; g += 7) {
    EXPECT_NEAR(read.freqs[g], ExtDataSources[0].Frequencies[g] * 1e9, 1e-3);
    const Complesso y = ExtDataSources[0].Matrices[g][1][0];
    EXPECT_NEAR(std::abs(read.matrices[g][2] - cplx(y.Re, y.Im)), 0, 1e-12 * std::hypot(y.Re, y.Im));
  }
}

TEST_F(InterpolatedDataSetTest, OneComputedFrequencyGivesAFlatSetAndNamesStayUnique) {
  Simulate({7.5});
  ASSERT_TRUE(Interpolate(0));
  ASSERT_EQ(ExtDataSources[0].Frequencies.size(), 5u);
  for (std::size_t g = 0; g < 5; ++g) {
    EXPECT_EQ(ExtDataSources[0].Frequencies[g], 7.5);
    const Complesso y = ExtDataSources[0].Matrices[g][0][1];
    const cplx want = NetworkY(0, 1, 2, 7.5, true);
    EXPECT_NEAR(std::abs(cplx(y.Re, y.Im) - want), 0, 1e-9 * std::abs(want));
  }
  // The next names skip a name already loaded (its file gone) and a file already on the disk.
  fs::remove(folder_.Path("filter~.y2p"));
  std::ofstream(folder_.Path("filter2~.y2p")) << "someone else's file\n";
  ASSERT_TRUE(Interpolate(0));
  ASSERT_TRUE(Interpolate(0));
  EXPECT_EQ(DataSourceNames(), (std::vector<std::string>{"FILTER~.Y2P", "FILTER1~.Y2P", "FILTER3~.Y2P"}));
  EXPECT_TRUE(fs::exists(folder_.Path("filter3~.y2p")));
  // A loaded file's set is named after that file, beside it.
  LoadSet("pair.s2p", 2, Band(1, 3, 6));
  ASSERT_TRUE(Interpolate(4));
  EXPECT_EQ(ExtDataSources.back().FileName, "PAIR~.Y2P");
  EXPECT_EQ(FmDataBrowser.SourceNames().back(), folder_.Path("pair~.y2p"));
}

// The charts' interpolation leaves its fit as the last: Save Coefficients writes it while what it
// fitted is held as it was, a loaded data set until it is removed and the simulation's results
// until a computation replaces them, whatever else changes meanwhile.
TEST_F(InterpolatedDataSetTest, SaveCoefficientsFollowsTheSourceTheFitWasMadeOf) {
  const struct {
    const char* road;
    int source; // 0: the simulation, 1: the loaded set
    std::function<void()> after;
    bool written;
  } cases[] = {
      {"a loaded set, still loaded", 1, [] { Simulate({12}); }, true},
      {"a loaded set, removed", 1, [] { FmDataBrowser.RemoveAllDataSources(); }, false},
      {"the simulation, another set loaded", 0, [this] { LoadSet("more.s2p", 2, Band(1, 2, 5)); }, true},
      {"the simulation, computed again", 0, [] { Simulate({12}); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    FmDataBrowser.RemoveAllDataSources();
    CreateResultLists();
    Simulate(Band(6, 11, 7));
    LoadSet("pair.s2p", 2, Band(1, 3, 6));
    ASSERT_TRUE(Interpolate(c.source));
    c.after();
    dialogs_.Clear();
    FmInterpolate.SaveCoeff();
    EXPECT_EQ(fs::exists(folder_.Path("a.txt")), c.written);
    EXPECT_EQ(dialogs_.Texts(),
              c.written ? std::vector<std::string>{} : std::vector<std::string>{FitOfReplacedResultsText});
    fs::remove(folder_.Path("a.txt"));
    fs::remove(folder_.Path("b.txt"));
  }
}

TEST_F(InterpolatedDataSetTest, FourPortSetGivesAFourPortFileFromYAndFromZ) {
  LoadSet("meas.s4p", 4, Band(2, 4, 10));
  ASSERT_TRUE(Interpolate(1, false, 20));
  ASSERT_TRUE(Interpolate(1, true, 20));
  EXPECT_TRUE(dialogs_.Texts().empty());
  EXPECT_EQ(DataSourceNames(), (std::vector<std::string>{"MEAS.S4P", "MEAS~.Y4P", "MEAS1~.Y4P"}));
  for (std::size_t set : {1u, 2u}) {
    EXPECT_EQ(ExtDataSources[set].PortCount, 4);
    ASSERT_EQ(ExtDataSources[set].Matrices.size(), 20u);
    EXPECT_EQ(ExtDataSources[set].Matrices[0].Rows(), 4);
    EXPECT_LT(WorstError(set, false), 1e-6) << "set " << set;
  }
  // The file holds four-port matrices: our reader takes it back at four ports.
  std::string error;
  LoadNetMatrixFromFile(folder_.Path("meas1~.y4p"), error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(ExtDataSources.back().PortCount, 4);
  EXPECT_LT(WorstError(3, false), 1e-6);
}

TEST_F(InterpolatedDataSetTest, FailuresAreToldAndLeaveNothingBehind) {
  LoadSet("short.s2p", 2, Band(1, 2, 4), true); // every Y zero: no Z to fit
  LoadSet("many.s2p", 2, Band(1, 2, 120));
  const struct {
    const char* name;
    std::function<void()> prepare;
    int source;
    bool fromZ;
    std::vector<std::string> texts;
  } cases[] = {
      {"no results", [] {}, 0, false, {"No data available for interpolation"}},
      // A port added since is another structure: its results are out of date.
      {"more ports than the results hold",
       [] {
         Simulate({7, 8});
         ListaPorte.push_back(std::make_unique<TEdgePort>());
       },
       0,
       false,
       {ResultsOutOfDateText}},
      {"singular Y fitted as Z",
       [] {},
       1,
       true,
       {"Unable to evaluate interpolation for some elements of the Y matrix"}},
      {"large set declined", [] { FmInterpolate.ConfirmLargeInput = [] { return false; }; }, 2, false, {}},
      // Results computed before the structure changed, still drawn by the chart.
      {"results out of date",
       [] {
         Simulate({7, 8});
         TRunVerdictForTests::SetResultsValid(false);
       },
       0,
       false,
       {ResultsOutOfDateText}},
  };
  for (const auto& c : cases) {
    dialogs_.Clear();
    c.prepare();
    EXPECT_FALSE(Interpolate(c.source, c.fromZ)) << c.name;
    EXPECT_EQ(dialogs_.Texts(), c.texts) << c.name;
    EXPECT_EQ(DataSourceNames(), (std::vector<std::string>{"SHORT.S2P", "MANY.S2P"})) << c.name;
    EXPECT_EQ(FmDataBrowser.SourceNames().size(), 2u) << c.name;
  }
  for (const char* file : {"filter~.y2p", "short~.y2p", "many~.y2p"})
    EXPECT_FALSE(fs::exists(folder_.Path(file))) << file;
}

TEST_F(InterpolatedDataSetTest, AFailedWriteIsToldAndKeepsTheSetInTheProgram) {
  Simulate({7, 8, 9});
  fs::create_directory(folder_.Path("filter~.y2p")); // no file can take its place
  ASSERT_TRUE(Interpolate(0));
  EXPECT_EQ(dialogs_.Texts(),
            std::vector<std::string>{"Writing of file " + folder_.Path("filter~.y2p") + " failed"});
  EXPECT_EQ(DataSourceNames(), std::vector<std::string>{"FILTER~.Y2P"});
  EXPECT_EQ(ExtDataSources[0].Matrices.size(), 5u);
  EXPECT_EQ(FmDataBrowser.SourceNames(), std::vector<std::string>{folder_.Path("filter~.y2p")});
  EXPECT_TRUE(fs::is_directory(folder_.Path("filter~.y2p")));
}

TEST_F(InterpolatedDataSetTest, ChartCommandAddsATraceOfTheNewSet) {
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot,
                                     [](TDocumentKind) { return std::make_unique<ChartDocument>(); });
  std::vector<bool> fromZ;
  ChartServices.AddInterpolatedDataSet = [&fromZ](const TInterpolatedSetRequest& request) {
    fromZ.push_back(request.FromZ);
    return AddInterpolatedDataSet(FmInterpolate, FmInterpolate.ENumInterpPoints, request);
  };
  TPlotForm1& chart = static_cast<ChartDocument*>(FmDataBrowser.AddRectangularNetworkPlot1Click())->chart;
  bool accept = true;
  chart.ShowTraceProperties = [&accept](TTraceProperties&) { return accept; };
  LoadSet("zero.s2p", 2, Band(1, 2, 4), true); // no Z to fit
  LoadSet("pair.s2p", 2, Band(1, 2, 6));

  // A failed fit from Z: the flag is down again, nothing added.
  chart.SelectDataSource(1);
  chart.AddInterpolatedDataSetfromZ1Click();
  EXPECT_FALSE(chart.InterpFromZ);
  EXPECT_EQ(chart.Traces.size(), 1u);
  EXPECT_EQ(ExtDataSources.size(), 2u);
  ASSERT_EQ(dialogs_.Texts().size(), 2u);
  EXPECT_EQ(
      dialogs_.Texts()[0].rfind("This procedure will generate an interpolated data set from the currently "
                                "selected data source, namely " +
                                    folder_.Path("zero.s2p") + ";",
                                0),
      0u);

  chart.SelectDataSource(2);
  chart.AddInterpolatedDataSet1Click();
  EXPECT_EQ(fromZ, (std::vector<bool>{true, false}));
  ASSERT_EQ(chart.Traces.size(), 2u);
  EXPECT_EQ(chart.ComboTraces.back(), "pair~.y2p");
  EXPECT_EQ(chart.SettingToTrace.back().source, 3);
  EXPECT_EQ(chart.CDataSource, 3);
  EXPECT_EQ(chart.Traces.back().X.size(), 50u);

  // A cancelled trace dialog keeps the set and leaves the shown trace on its source.
  accept = false;
  chart.SelectTrace(0);
  chart.SelectDataSource(2);
  chart.AddInterpolatedDataSet1Click();
  EXPECT_EQ(ExtDataSources.back().FileName, "PAIR1~.Y2P");
  EXPECT_EQ(chart.DataSourceItems.size(), 5u);
  EXPECT_EQ(chart.Traces.size(), 2u);
  EXPECT_EQ(chart.SettingToTrace[0].source, 2);
  EXPECT_EQ(chart.CDataSource, 2);
}

TEST_F(InterpolatedDataSetTest, SmithChartCommandFitsYAndShowsTheNewSetAsATrace) {
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::SmithPlot,
                                     [](TDocumentKind) { return std::make_unique<SmithChartDocument>(); });
  std::vector<bool> fromZ;
  ChartServices.AddInterpolatedDataSet = [&fromZ](const TInterpolatedSetRequest& request) {
    fromZ.push_back(request.FromZ);
    return AddInterpolatedDataSet(FmInterpolate, FmInterpolate.ENumInterpPoints, request);
  };
  TSmithPlot& chart = static_cast<SmithChartDocument*>(FmDataBrowser.AddSmithChart1Click())->chart;
  bool accept = true;
  chart.ShowTraceProperties = [&accept](TTraceProperties&) { return accept; };
  LoadSet("pair.s2p", 2, Band(1, 2, 6));
  chart.SelectDataSource(1);
  chart.AddInterpolatedDataSet1Click();
  EXPECT_EQ(fromZ, std::vector<bool>{false});
  ASSERT_EQ(chart.Traces.size(), 2u);
  EXPECT_EQ(chart.ComboTraces.back(), "pair~.y2p");
  EXPECT_EQ(chart.SettingToTrace.back().source, 2);
  EXPECT_EQ(chart.CDataSource, 2);
  EXPECT_EQ(chart.Traces.back()->Count(), 50);
  EXPECT_TRUE(fs::exists(folder_.Path("pair~.y2p")));

  // Cancelling the trace dialog keeps the new set, without a trace.
  accept = false;
  chart.SelectTrace(0);
  chart.SelectDataSource(1);
  chart.AddInterpolatedDataSet1Click();
  EXPECT_EQ(ExtDataSources.back().FileName, "PAIR1~.Y2P");
  EXPECT_EQ(chart.DataSourceItems.size(), 4u);
  EXPECT_EQ(chart.Traces.size(), 2u);
  EXPECT_EQ(chart.CDataSource, 1);
}

} // namespace
} // namespace quelmar
