// What the program makes of a computation's results outlives the results only while they stand: a
// fit's coefficients are saved only while the results it was fitted on are held as they were, and
// a parametric set is exported, loaded, charted and saved only with results of its own structure,
// its summary telling the run's verdict as every other road tells it. Every road goes through the
// desktop's own commands on real files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/adaptive_sweep.h"
#include "design/interpolated_data_set.h"
#include "design/optimizer_window.h"
#include "design/parametric_window.h"
#include "frame_host_fixture.h"
#include "layout/layout_services.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "netdata/stored_results.h"
#include "platform/events.h"
#include "platform/files.h"
#include "project/substrate_window.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// The two-port example's text with some of its lines (0-based) replaced.
std::string EditedExample(const std::map<int, std::string>& changes) {
  std::ifstream file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                     std::ios::binary);
  std::istringstream in(std::string(std::istreambuf_iterator<char>(file), {}));
  std::string text;
  int index = 0;
  for (std::string line; std::getline(in, line); ++index) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const auto it = changes.find(index); it != changes.end()) line = it->second;
    text += line + "\r\n";
  }
  return text;
}

class ProductsOfResultsRoads : public FrameHostTest {
protected:
  void SetUp() override {
    FrameHostTest::SetUp();
    // The desktop's design tools run the frame's computation command.
    DesignServices.Compute = [] { FmMainWindow.RunCommand("Computation1"); };
    FmInterpolate = TFmInterpolate{};
    FmParametric = TFmParametric{};
  }
  void TearDown() override {
    SetProcessMessagesHook(nullptr);
    DesignServices.Compute = nullptr;
    FmInterpolate.ResetToDefaults();
    FmParametric = TFmParametric{};
    FrameHostTest::TearDown();
  }
  // The project's text in a folder of its own, opened as the desktop opens a project named on its
  // command line; the folder, with its trailing separator.
  std::string OpenIn(const std::string& name, const std::string& text) {
    const std::string folder = (std::filesystem::path(folder_.Path()) / name).string() + "/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "p.kvx", std::ios::binary) << text;
    EXPECT_EQ(FrameRunCommandLine({folder + "p.kvx"}), 0);
    return folder;
  }
  // The Abort button pressed once the first frequency is in.
  static void AbortAfterTheFirstFrequency() {
    SetProcessMessagesHook([] {
      if (SimulationRunning() && ProjectResults.ResultsAvailable) AbortRequested = true;
    });
  }
  static void EditTheStrip() {
    ListaOggetti.front()->Dimz *= 1.2; // wider
    InvalidateResults();
  }
  // Save Coefficients: the file a.txt it left in the folder ("" when none) and its boxes.
  std::string SaveCoefficients(const std::string& folder, std::vector<std::string>& boxes) {
    dialogs_.Clear();
    FmInterpolate.SaveCoeff();
    boxes = dialogs_.Texts();
    std::string text;
    ReadFileBytes(folder + "a.txt", text);
    std::filesystem::remove(folder + "a.txt");
    std::filesystem::remove(folder + "b.txt");
    return text;
  }
};

// After a fit (the adaptive sweep's or the charts' interpolation of the results), an edit and a
// new computation leave the results current again, of another structure: Save Coefficients says
// so and writes nothing, whether the computation went through or was stopped part-way.
TEST_F(ProductsOfResultsRoads, SaveCoefficientsWritesNoFitOfTheStructureBeforeAnEdit) {
  const struct {
    const char* fit;
    std::function<void()> make;
  } fits[] = {
      {"the adaptive sweep",
       [] {
         FmInterpolate.EMaxIterToFit = 1;
         FmInterpolate.BRunClick();
       }},
      {"the charts' interpolation",
       [] {
         ASSERT_TRUE(
             AddInterpolatedDataSet(FmInterpolate, 50, {0, "Current EM Simulation", false, false, false}));
       }},
  };
  for (const auto& f : fits)
    for (const bool stopped : {false, true}) {
      SCOPED_TRACE(std::string(f.fit) + (stopped ? ", the new computation stopped" : ""));
      const std::string folder = OpenIn(std::string(f.fit) + (stopped ? " stopped" : ""), EditedExample({}));
      ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
      f.make();
      ASSERT_TRUE(SimulationResultsCurrent());
      std::vector<std::string> boxes;
      const std::string fitted = SaveCoefficients(folder, boxes);
      EXPECT_GT(fitted.size(), 2u); // a line of coefficients
      EXPECT_TRUE(boxes.empty());

      EditTheStrip();
      if (stopped) AbortAfterTheFirstFrequency();
      ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
      SetProcessMessagesHook(nullptr);
      AbortRequested = false;
      ASSERT_TRUE(SimulationResultsCurrent());
      EXPECT_EQ(SaveCoefficients(folder, boxes), "");
      EXPECT_EQ(boxes, std::vector<std::string>{FitOfReplacedResultsText});
    }
}

// A parametric set's file, data source and saved project carry the results of the set's structure
// or nothing: the summary tells each set's end as the run's verdict is told on every road.
TEST_F(ProductsOfResultsRoads, AParametricSetIsExportedOnlyWithResultsOfItsOwn) {
  struct Case {
    const char* name;
    std::map<int, std::string> changes;
    std::function<void()> before;  // on the open project, before the parametric run
    bool abort;                    // the user's Abort after the set's first frequency
    std::vector<std::string> memo; // the summary's lines about the set
    bool exported, saved;
  };
  const std::string refusal = "Nothing exported or saved for S: its computation was refused";
  const std::vector<Case> cases = {
      {"sound",
       {},
       {},
       false,
       {"Exported file touchstone to <folder>S.s2p", "Saved whole simulation to S0p.kvx"},
       true,
       true},
      // The band changed after a computation to one that cannot be computed: the results held
      // are the band's before.
      {"refused",
       {},
       [] {
         ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
         DataForm.EStartf.SetText("20");
         DataForm.EStartfExit();
         DataForm.EStop.SetText("20.00001");
         DataForm.EStopExit();
       },
       false,
       {refusal},
       false,
       false},
      // Line 91: the substrate's permittivity, undefined from 4.5 GHz on.
      {"cut short",
       {{90, "eps2=10.2+0*sqrt(4.5e9-f)"}},
       {},
       false,
       {"Exported file touchstone to <folder>S.s2p",
        "Caution: the computation of S ended with errors: the sweep ended in an error: the permittivity of "
        "layer "
        "2 (\"10.2+0*sqrt(4.5e9-f)\") cannot be evaluated at 5 GHz: Invalid floating point operation; the "
        "network parameters at 5, 6 GHz were asked and not computed; the file holds the results computed",
        "Saved whole simulation to S0p.kvx"},
       true,
       true},
      // Lines 120 and 121: the left and right reference planes meet; the raw results stand.
      {"planes meet",
       {{119, "/DEMBL= 5.00000000000000E-0003"}, {120, "/DEMBR= 5.00000000000000E-0003"}},
       {},
       false,
       {"Nothing exported for S: no file was written (the log says why)",
        "Saved whole simulation to S0p.kvx"},
       false,
       true},
      // Line 81: a sweep long enough that the stop comes before its end.
      {"aborted",
       {{80, "NSTEP=400"}},
       {},
       true,
       {"Nothing exported or saved for S: its computation was stopped before its end"},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = OpenIn(c.name, EditedExample(c.changes));
    if (c.before) c.before();
    FmParametric = TFmParametric{};
    FmParametric.SetList = {"S:w=1;"};
    FmParametric.cbAutoSave = true;
    if (c.abort) AbortAfterTheFirstFrequency();
    dialogs_.Clear();
    FmParametric.BRunParametricSClick();
    SetProcessMessagesHook(nullptr);
    AbortRequested = false;

    // The summary's own lines about the set (the log's lines are copied in between).
    std::vector<std::string> memo;
    for (const std::string& line : FmParametric.Memo1)
      for (const char* head : {"Exported file touchstone to ", "Caution: the computation of ",
                               "Nothing exported", "Saved whole simulation to "})
        if (line.starts_with(head)) memo.push_back(line);
    std::vector<std::string> expected;
    for (const std::string& line : c.memo) {
      std::string l = line;
      if (const auto at = l.find("<folder>"); at != std::string::npos) l.replace(at, 8, folder);
      expected.push_back(l);
    }
    EXPECT_EQ(memo, expected);
    EXPECT_EQ(std::filesystem::exists(folder + "S.s2p"), c.exported);
    EXPECT_EQ(DataSourceNamed("S.S2P"), c.exported);
    EXPECT_EQ(std::filesystem::exists(folder + "S0p.kvx"), c.saved);
    EXPECT_FALSE(ParametricRunning);
  }
}

} // namespace
} // namespace quelmar
