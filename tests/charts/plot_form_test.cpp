#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/chart_export.h"
#include "charts/plot_form.h"
#include "charts/smith_plot.h"
#include "layout/port.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "solver_settings/solver_state.h"

#include "chart_fixture.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

class PlotFormTest : public ChartTest {
protected:
  void SetUp() override {
    ChartTest::SetUp();
    previous = SetDialogService(&dialogs);
    FmTraceProperties = TTraceProperties{};
    // Data set 1: a 3-port (zero admittances at 1 and 2 GHz); data set 2: a 1-port.
    for (int n : {3, 1}) {
      MatrixList list;
      list.emplace_back(n, n);
      list.emplace_back(n, n);
      AppendDataSet(std::move(list), {1, 2}, n, "SET" + std::to_string(n));
    }
    form.DataSourceItems = {"Current EM Simulation", "SET3", "SET1"};
  }
  void TearDown() override {
    SetDialogService(previous);
    ChartTest::TearDown();
  }
  HeadlessDialogs dialogs;
  DialogService* previous = nullptr;
  TPlotForm1 form;
};

TEST_F(PlotFormTest, AddedTracesCycleSixteenColoursAndSixMarkersAndKeepTheOfferedName) {
  for (int k = 0; k < 17; ++k)
    form.AddTrace1Click(false);
  ASSERT_EQ(form.Traces.size(), 18u);
  ASSERT_EQ(form.SettingToTrace.size(), 18u);
  ASSERT_EQ(form.ComboTraces.size(), 18u);
  // The first added trace is green (entry 1); the 17th added wraps to the same colour.
  EXPECT_EQ(form.Traces[1].LineColor, 0x008000u);
  EXPECT_EQ(form.Traces[17].LineColor, form.Traces[1].LineColor);
  // Markers advance before use and never reach "Ball": Rectangle, Diamond, ... Triangle.
  EXPECT_EQ(form.Traces[1].PointKind, PointKindOfMarker[MarkerRectangle]);
  EXPECT_EQ(form.Traces[7].PointKind, form.Traces[1].PointKind);
  EXPECT_EQ(form.ComboTraces[2], "Trace 3");
  EXPECT_EQ(form.Selected(), 17);
  EXPECT_TRUE(form.DeleteTraceVisible);

  // Once a default name is set every later trace is offered it.
  form.DefaultTraceName = "SET3";
  form.AddTrace1Click(false);
  form.AddTrace1Click(false);
  EXPECT_EQ(form.ComboTraces.back(), "SET3");
  EXPECT_EQ(form.ComboTraces[form.ComboTraces.size() - 2], "SET3");

  // A cancelled dialog adds nothing, but the colour has moved on.
  form.ShowTraceProperties = [](TTraceProperties&) { return false; };
  const int colour = form.currentColorIndex;
  form.AddTrace1Click(true);
  EXPECT_EQ(form.Traces.size(), 20u);
  EXPECT_EQ(form.currentColorIndex, (colour + 1) % 16);

  form.DeleteAllTrace();
  EXPECT_EQ(form.Traces.size(), 1u);
  EXPECT_EQ(form.currentColorIndex, 0);
  EXPECT_EQ(FmTraceProperties.MarkerItem, 0);
  EXPECT_TRUE(dialogs.Texts().empty()); // deleting them all asks nothing
}

// "Add Data Source (Touchstone file)": a loaded file gets a trace named after it that shows its S;
// a cancelled file choice or trace dialog leaves the traces and the selector as they were.
TEST_F(PlotFormTest, AddingADataSourceAddsATraceOfTheLoadedFile) {
  const auto load = [this](const std::string& name) {
    return [this, name] {
      MatrixList list;
      list.emplace_back(2, 2);
      AppendDataSet(std::move(list), {1}, 2, ExtractFileName(name));
      form.DataSourceItems.push_back(name); // what the data browser does for every chart
    };
  };
  const struct {
    const char* what;
    std::function<void()> addSource;
    bool accept;
    std::size_t traces;
    std::string name;
  } cases[] = {
      {"file chosen", load("/data/amp.s2p"), true, 2, "amp.s2p"},
      {"no file chosen", [] {}, true, 2, "amp.s2p"},
      {"trace dialog cancelled", load("/data/filter.s2p"), false, 2, "amp.s2p"},
  };
  for (const auto& c : cases) {
    form.ComboTypeMatrix = 0;
    form.ShowTraceProperties = [&c](TTraceProperties&) { return c.accept; };
    form.AddDataSource1Click(c.addSource);
    ASSERT_EQ(form.Traces.size(), c.traces) << c.what;
    EXPECT_EQ(form.ComboTraces.back(), c.name) << c.what;
    EXPECT_EQ(form.SettingToTrace.back().source, 3) << c.what;
    EXPECT_EQ(form.CDataSource, 3) << c.what;
    EXPECT_EQ(form.ComboTypeMatrix, c.what == std::string("file chosen") ? MeasS : 0) << c.what;
  }
}

TEST_F(PlotFormTest, DeletingATraceAsksAndKeepsTheListsInStep) {
  form.AddTrace1Click(false);
  dialogs.QueueAnswer(mrCancel);
  form.DeleteTrace1Click();
  EXPECT_EQ(form.Traces.size(), 2u);
  EXPECT_EQ(dialogs.Texts().back(), "Do you want to delete trace Trace 2?");
  dialogs.QueueAnswer(mrOk);
  form.DeleteTrace1Click();
  EXPECT_EQ(form.Traces.size(), 1u);
  EXPECT_EQ(form.SettingToTrace.size(), 1u);
  EXPECT_EQ(form.ComboTraces, (std::vector<std::string>{"Trace 1"}));
  EXPECT_EQ(form.Selected(), -1);
  EXPECT_FALSE(form.DeleteTraceVisible);
}

TEST_F(PlotFormTest, DataSourceChangeClampsThePortsAndEmptiesThemWithoutPorts) {
  form.SelectDataSource(1);
  EXPECT_EQ(form.PortCount, 3);
  form.ComboPort1 = 2;
  form.ComboPort2 = 1;
  form.ComboPort1Change();
  EXPECT_EQ(form.Traces[0].X, (std::vector<double>{1, 2}));
  form.SelectDataSource(2); // a 1-port: every port index falls to 0
  EXPECT_EQ(form.PortCount, 1);
  EXPECT_EQ(form.ComboPort1, 0);
  EXPECT_EQ(form.ComboPort2, 0);
  EXPECT_EQ(form.SettingToTrace[0].TPort, 0);
  EXPECT_EQ(form.SettingToTrace[0].source, 2);
  EXPECT_EQ(form.StatusText, "SET1");
  form.SelectDataSource(0); // the editor holds no port
  EXPECT_EQ(form.PortCount, 0);
  EXPECT_EQ(form.ComboPort1, -1);
}

// A run after an edit rebuilds trace 1 on the current simulation, named after the project: each
// chart's trace 1 keeps its own measurement, part, dB and ports while the run's ports include
// them (whichever trace the panel shows), and starts again on the first ports otherwise.
TEST_F(PlotFormTest, ARunKeepsTraceOnesMeasurementAndPortsWhileThoseExist) {
  const auto editorPorts = [](int n) {
    ListaPorte.clear();
    for (int p = 0; p < n; ++p)
      ListaPorte.push_back(std::make_unique<TEdgePort>());
  };
  struct Case {
    const char* what;
    int source;       // trace 1's before the run
    int ports;        // the run's
    bool secondShown; // the panel shows an added trace on Z11, Re
    int to, from;     // trace 1's afterwards
  };
  const Case cases[] = {
      {"the same ports", 0, 2, false, 1, 0},        {"a port more", 0, 3, false, 1, 0},
      {"port 2 gone", 0, 1, false, 0, 0},           {"the panel on another trace", 0, 2, true, 1, 0},
      {"trace 1 on a data set", 1, 2, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editorPorts(2);
    TPlotForm1 xy;
    xy.DataSourceItems = form.DataSourceItems;
    TSmithPlot smith(false);
    smith.DataSourceItems = form.DataSourceItems;
    xy.SelectDataSource(c.source);
    xy.ComboPort1 = 1; // S21 in dB
    xy.ComboPort2 = 0;
    xy.ComboPort1Change();
    xy.SetDB(true);
    smith.SelectDataSource(c.source);
    smith.ComboPort1 = 1;
    smith.ComboPort1Change();
    if (c.secondShown) {
      xy.AddTrace1Click(false);
      xy.ComboPort1 = 0;
      xy.ComboPort1Change();
      xy.SetMeasurement(MeasZ);
      xy.SetPart(PartRe);
      xy.SetDB(false);
      smith.AddTrace1Click(false);
      smith.ComboPort1 = 0;
      smith.ComboPort1Change();
    }
    editorPorts(c.ports);
    xy.InitializeListOfPorts(c.ports);
    smith.InitializeListOfPorts(c.ports);

    const TIndexSetup& trace = xy.SettingToTrace.front();
    EXPECT_EQ(trace.source, 0);
    EXPECT_EQ(trace.TMatrix, MeasS);
    EXPECT_EQ(trace.kindPlot, PartMag);
    EXPECT_TRUE(trace.dB);
    EXPECT_EQ(trace.TPort, c.to);
    EXPECT_EQ(trace.FPort, c.from);
    EXPECT_EQ(smith.SettingToTrace.front().source, 0);
    EXPECT_EQ(smith.SettingToTrace.front().TPort, c.to);
    EXPECT_EQ(smith.SettingToTrace.front().FPort, c.from);
    // Trace 1 selected and shown in the panel, on the run's port lists.
    EXPECT_EQ(xy.Selected(), 0);
    EXPECT_EQ(xy.PortCount, c.ports);
    EXPECT_EQ(xy.ComboTypeMatrix, MeasS);
    EXPECT_EQ(xy.PartPlotGroup, PartMag);
    EXPECT_TRUE(xy.CheckDB);
    EXPECT_EQ(xy.ComboPort1, c.to);
    EXPECT_EQ(xy.ComboPort2, c.from);
    EXPECT_EQ(smith.Selected(), 0);
    EXPECT_EQ(smith.PortCount, c.ports);
    EXPECT_EQ(smith.ComboPort1, c.to);
    // An added trace is not the run's to change.
    if (c.secondShown) {
      EXPECT_EQ(xy.SettingToTrace[1].TMatrix, MeasZ);
      EXPECT_EQ(xy.SettingToTrace[1].kindPlot, PartRe);
      EXPECT_FALSE(xy.SettingToTrace[1].dB);
      EXPECT_EQ(xy.SettingToTrace[1].TPort, 0);
    }
  }
  ListaPorte.clear();
}

// Ports given back by Undo or Redo: each chart keeps trace 1 as it is, panel included, while every
// port it names exists; once one is gone trace 1 starts again on the first ports.
TEST_F(PlotFormTest, PortsGivenBackLeaveTraceOneAloneWhileItsPortsExist) {
  const auto editorPorts = [](int n) {
    ListaPorte.clear();
    for (int p = 0; p < n; ++p)
      ListaPorte.push_back(std::make_unique<TEdgePort>());
  };
  for (const int ports : {3, 2, 1}) {
    SCOPED_TRACE(ports);
    const bool kept = ports >= 2;
    editorPorts(2);
    TSmithPlot smith(false);
    smith.SelectDataSource(0);
    smith.ComboPort1 = 1;
    smith.ComboPort1Change();
    form.SelectDataSource(0);
    form.ComboPort1 = 1; // S21 in dB
    form.ComboPort2 = 0;
    form.ComboPort1Change();
    form.SetDB(true);
    editorPorts(ports);
    form.PortsRestored(ports);
    smith.PortsRestored(ports);
    EXPECT_EQ(form.SettingToTrace.front().TPort, kept ? 1 : 0);
    EXPECT_EQ(form.ComboPort1, kept ? 1 : 0);
    EXPECT_TRUE(form.SettingToTrace.front().dB);
    EXPECT_EQ(form.PortCount, ports);
    EXPECT_EQ(smith.SettingToTrace.front().TPort, kept ? 1 : 0);
    EXPECT_EQ(smith.ComboPort1, kept ? 1 : 0);
    EXPECT_EQ(smith.PortCount, ports);
  }
  ListaPorte.clear();
}

TEST_F(PlotFormTest, RemovingASourceLeavesNoTraceOnAMissingOrMovedSource) {
  // Traces: 0 on SET3, 1 on SET1, 2 on SET3, 3 on SET1.
  form.SelectDataSource(1);
  for (int source : {2, 1, 2}) {
    form.AddTrace1Click(false);
    form.SelectDataSource(source);
  }
  RemoveDataSet(0);
  form.DataSourceRemoved(1);
  ASSERT_EQ(form.Traces.size(), 2u);
  EXPECT_EQ(form.SettingToTrace[0].source, 0); // the one that stays shows the simulation
  EXPECT_EQ(form.SettingToTrace[1].source, 1); // SET1 moved down to source 1
  EXPECT_EQ(form.DataSourceItems, (std::vector<std::string>{"Current EM Simulation", "SET1"}));
  EXPECT_EQ(form.CDataSource, 0);
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(PlotFormTest, SynchronisedChangesReachEveryTraceAndKeepTheSelection) {
  form.SelectDataSource(1);
  form.AddTrace1Click(false);
  form.AddTrace1Click(false);
  form.SelectTrace(1);
  form.SetPart(PartRe); // only trace 2
  EXPECT_EQ(form.SettingToTrace[1].kindPlot, PartRe);
  EXPECT_EQ(form.SettingToTrace[0].kindPlot, PartMag);
  form.CbSync = true;
  form.SetMeasurement(MeasVSWR);
  form.SetDB(true);
  for (const TIndexSetup& s : form.SettingToTrace) {
    EXPECT_EQ(s.TMatrix, MeasVSWR);
    EXPECT_TRUE(s.dB);
  }
  EXPECT_EQ(form.SettingToTrace[1].kindPlot, PartRe); // each trace keeps its other settings
  EXPECT_EQ(form.Selected(), 1);
  for (const TTraceSeries& t : form.Traces)
    EXPECT_EQ(t.X.size(), 2u); // each recomputed
  // Selecting another trace loads its record and writes nothing into the others.
  form.cbTDR = true;
  form.cbTDRClick();
  form.SelectTrace(0);
  EXPECT_FALSE(form.cbTDR);
  EXPECT_TRUE(form.SettingToTrace[1].timedomain);
  EXPECT_FALSE(form.SettingToTrace[0].timedomain);
}

// During a computation the current simulation is unfinished: both charts' exports (the x-y
// chart's also runs the data browser's "Export EM Results to Touchstone File") refuse before
// the file dialog, and the refusal is shown, not answered in the log under the run's hold.
TEST_F(PlotFormTest, ExportOfTheCurrentSimulationIsRefusedDuringARun) {
  struct Running {
    Running() { SetSimulationRunning(true); }
    ~Running() { SetSimulationRunning(false); }
  } running;
  const TRunDialogHold held;
  int dialogsOpened = 0;
  const auto saveDialog = [&](const std::string&, const std::string&, const std::string&) {
    ++dialogsOpened;
    return std::optional<std::string>();
  };
  TSmithPlot smith;
  form.SaveDialog = saveDialog;
  smith.SaveDialog = saveDialog;
  const std::function<void()> roads[] = {[&] { form.BExportClick(); }, [&] { smith.ExportToFile1Click(); }};
  for (const auto& road : roads) {
    dialogs.Clear();
    dialogs.QueueAnswer(mrOk); // the user at the screen, when the box is shown
    road();
    EXPECT_EQ(dialogsOpened, 0);
    ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{ExportDuringRunText});
    EXPECT_FALSE(dialogs.Records().front().answeredUnattended);
  }
}

// A project never computed (a new one) has nothing to export: refused before a file is chosen,
// with that cause, not as a write that failed.
TEST_F(PlotFormTest, ExportWithoutResultsIsRefusedWithThatCause) {
  ListaPorte.clear();
  int dialogsOpened = 0;
  TempFolder folder;
  const std::string target = folder.Path("Untitled.s0p");
  const auto saveDialog = [&](const std::string&, const std::string&, const std::string&) {
    ++dialogsOpened;
    return std::optional<std::string>(target);
  };
  TSmithPlot smith;
  form.SaveDialog = saveDialog;
  smith.SaveDialog = saveDialog;
  const std::function<void()> roads[] = {[&] { form.BExportClick(); }, [&] { smith.ExportToFile1Click(); }};
  for (const auto& road : roads) {
    dialogs.Clear();
    road();
    EXPECT_EQ(dialogsOpened, 0);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{NoResultsToExportText});
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(PlotFormTest, MacroModelExportAsksBeforeReplacingTheFileItWrites) {
  const TempFolder temp;
  const fs::path dir = temp.Dir();
  const std::string written = (dir / "model.y2p").string();
  ASSERT_EQ(SaveFileAtomically(written, "kept\r\n"), 0);
  MatrixList matrices;
  matrices.emplace_back(2, 2);
  std::vector<double> freqs = {1.5};
  form.Environment = [&] {
    TraceEnvironment env;
    env.MacroModel.Available = true;
    env.MacroModel.Matrices = &matrices;
    env.MacroModel.Frequencies = &freqs;
    env.MacroModel.Ports = 2;
    return env;
  };
  // The user types another extension: the question names the ".y2p" file really written.
  form.SaveDialog = [&](const std::string&, const std::string& ext, const std::string&) {
    EXPECT_EQ(ext, "y2p");
    return std::optional<std::string>((dir / "model.txt").string());
  };
  dialogs.QueueAnswer(mrCancel);
  form.ExportMacromodelsimulationtofile1Click();
  EXPECT_EQ(dialogs.Texts().back(), "File " + written + " does exist: overwrite? ");
  std::string bytes;
  ASSERT_EQ(ReadFileBytes(written, bytes), 0);
  EXPECT_EQ(bytes, "kept\r\n");
  dialogs.QueueAnswer(mrOk);
  form.ExportMacromodelsimulationtofile1Click();
  ASSERT_EQ(ReadFileBytes(written, bytes), 0);
  EXPECT_NE(bytes.find("# GHZ y RI R 1"), std::string::npos);
  fs::remove_all(dir);

  form.Environment = {};
  form.ExportMacromodelsimulationtofile1Click();
  EXPECT_EQ(dialogs.Texts().back(), "macro-model not available");
}

} // namespace
} // namespace quelmar

namespace quelmar {
namespace {

TEST_F(PlotFormTest, ThePanelShowsWhatEachMeasurementReads) {
  struct Case {
    int measurement;
    bool from, plot, path, antenna, source, to;
  } cases[] = {
      {MeasY, true, true, false, false, true, true},
      {MeasS, true, true, false, false, true, true},
      {FirstCustomMeasurement, true, true, false, false, true, true},
      {MeasQ, false, false, false, false, true, true},
      {MeasGroupDelay, true, false, false, false, true, true},
      {MeasPhaseDifference, true, false, true, false, true, true},
      {MeasLosses, false, false, false, false, true, true},
      {MeasVSWR, false, false, false, false, true, true},
      {MeasAntenna, false, true, false, true, false, true},
  };
  form.MeasurementItems.push_back("Mine");
  for (const Case& c : cases) {
    form.SetMeasurement(c.measurement);
    EXPECT_EQ(form.FromPortVisible, c.from) << c.measurement;
    EXPECT_EQ(form.PlotGroupVisible, c.plot) << c.measurement;
    EXPECT_EQ(form.GrPathVisible, c.path) << c.measurement;
    EXPECT_EQ(form.GrAntennaVisible, c.antenna) << c.measurement;
    EXPECT_EQ(form.DataSourceVisible, c.source) << c.measurement;
    EXPECT_EQ(form.ToPortVisible, c.to) << c.measurement;
  }
  // The antenna sweep is over angles; the group delay's axis is time.
  EXPECT_EQ(form.Units, " Deg. ");
  EXPECT_EQ(form.BottomAxisCaption, "Angle [Deg]");
  form.SetMeasurement(MeasGroupDelay);
  EXPECT_EQ(form.BottomAxisCaption, "Time [nS]");
  // With every port excited the antenna needs no "To Port".
  form.CbMultiPortExcitation = true;
  form.CbMultiPortExcitationClick();
  form.SetMeasurement(MeasAntenna);
  EXPECT_FALSE(form.ToPortVisible);
}

TEST_F(PlotFormTest, DeembeddingIsCheckedOnlyWhenEverySideWithPortsHasStandards) {
  const auto saved = SideHasPorts;
  SideHasPorts = {true, true, false, false};
  OwnedComplexMatrix s(2, 2);
  InsertDeembedMatrix(1, 0, s.Get(), 2, 0); // the left side has its standard, the right not yet
  form.CkDeEmbEnabled = true;
  form.CheckDEembedAvailability();
  // Unavailable: unchecked, then checked again because the box stays enabled.
  EXPECT_TRUE(form.CkDeEmb);
  EXPECT_TRUE(form.CkDeembedToPortEnabled);
  // A disabled box is left alone.
  form.CkDeEmb = false;
  form.CkDeEmbEnabled = false;
  form.CheckDEembedAvailability();
  EXPECT_FALSE(form.CkDeEmb);
  SideHasPorts = saved;
}

// The "De-Embedded" box of either chart kind follows the store's verdict: after a trace edit, or
// with a trace chosen again, it is enabled while the de-embedding is available and stays disabled
// while the store withholds it (the run refused it), however complete the standards' lists are.
TEST_F(PlotFormTest, DeembeddedBoxOfEveryChartKindStaysDisabledWhileTheDeembeddingIsWithheld) {
  const auto saved = SideHasPorts;
  SideHasPorts = {true, false, false, false};
  OwnedComplexMatrix s(2, 2);
  InsertDeembedMatrix(1, 0, s.Get(), 2, 0);
  TSmithPlot smith;
  const struct {
    const char* chart;
    std::function<bool()> editTrace, chooseTrace; // each returns the box's enabled state
  } charts[] = {
      {"x-y",
       [&] {
         form.SetSettingToTrace();
         return form.CkDeEmbEnabled;
       },
       [&] {
         form.GetSettingToTrace();
         return form.CkDeEmbEnabled;
       }},
      {"Smith",
       [&] {
         smith.SetSettingToTrace();
         return smith.CkDeEmbEnabled;
       },
       [&] {
         smith.GetSettingToTrace();
         return smith.CkDeEmbEnabled;
       }},
  };
  for (const auto& c : charts)
    for (const bool withheld : {false, true, false}) {
      SCOPED_TRACE(std::string(c.chart) + (withheld ? ", withheld" : ", available"));
      WithholdDeembedding(withheld);
      EXPECT_EQ(c.editTrace(), !withheld);
      EXPECT_EQ(c.chooseTrace(), !withheld);
    }
  WithholdDeembedding(false);
  SideHasPorts = saved;
}

} // namespace
} // namespace quelmar
