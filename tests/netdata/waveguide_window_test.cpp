/*
 * Drives the waveguide calibration window without a screen: small Touchstone files are written to
 * a temporary folder, handed over through fake file choosers, and the window's public state is
 * read back. Standards and calibrations become entries in the shared ExtDataSources store, and the
 * window keeps only their indices, so much of the checking is about those indices staying right as
 * sources are added, refused or removed. The store, the browser and the dialog service outlive
 * each test, which is why the fixture empties or restores them on both sides.
 */
#include "netdata/waveguide_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "layer_stack_edit.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

// A Touchstone Y file of p ports with the given frequencies [GHz] and made-up admittances.
std::string WriteY(const fs::path& path, int p, const std::vector<double>& fs, double base) {
  // Binary mode keeps the written line ends as they are on every platform. The stream closes when
  // the function returns, so the caller can open the file at once.
  std::ofstream out(path, std::ios::binary);
  out << "# GHZ Y RI R 1\r\n";
  for (std::size_t k = 0; k < fs.size(); ++k) {
    // Each element gets its own value: with base 0.01, the fourth element (i = 3) at the second
    // frequency (k = 1) is 0.0131 - 0.012j.
    out << RealText23(fs[k]);
    for (int i = 0; i < p * p; ++i)
      out << " " << RealText23(base * (1 + 0.1 * i + 0.01 * k)) << " " << RealText23(-base * 0.3 * (i + 1));
    out << "\r\n";
  }
  return path.string();
}

class WaveguideWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs);
    FmDataBrowser.RemoveAllDataSources();
    CreateResultLists();
    LengthUnit = 1e-3;
    EditLayerStack([&](TLayerStack& ls) {
      ls.EpsLayer[2] = {1, 0};
      ls.MuLayer[2] = {1, 0};
    });
    w.awg = 0.02;
    w.shortLength = 0.004;
    dir = scratch.Dir();
  }
  // The dialog service points at a member of this fixture, so the previous one must be back before
  // the fixture is destroyed.
  void TearDown() override {
    FmDataBrowser.RemoveAllDataSources();
    SetDialogService(previous_);
  }
  // Stands in for the file dialog: it ignores its argument and returns the given path, which it
  // holds by value.
  static TFileChooser Pick(std::optional<std::string> path) {
    return [path](const std::string&) { return path; };
  }
  TempFolder scratch;
  fs::path dir;
  HeadlessDialogs dialogs;
  DialogService* previous_ = nullptr;
  TFmWaveguide w;
  const std::vector<double> freqs{9, 10, 11};
};

TEST_F(WaveguideWindowTest, BuiltCalibrationBecomesTheActiveCalibration) {
  w.CbThruClick(Pick(WriteY(dir / "thru.y2p", 2, freqs, 0.01)));
  // A Thru alone is not enough; a load standard is needed as well.
  EXPECT_FALSE(w.BCreateEnabled);
  w.CBReactiveClick(Pick(WriteY(dir / "short.y1p", 1, freqs, 0.008)));
  EXPECT_TRUE(w.BCreateEnabled && w.GroupLengthVisible);
  EXPECT_EQ(w.CBReactiveCaption, "Short Std: " + (dir / "short.y1p").string());
  // The matched load replaces the short.
  w.CbMatchClick(Pick(WriteY(dir / "match.y1p", 1, freqs, 0.007)));
  EXPECT_TRUE(w.CbMatch && !w.CBReactive);
  EXPECT_EQ(w.indexReactiveStd, -1);
  // Index 2, not 1: replacing the short drops the link to it but leaves its data source in the
  // store. The calibration therefore becomes number 3.
  EXPECT_EQ(w.IndexMatchStd, 2);
  ASSERT_TRUE(w.readyToCreateCalibration());

  const std::string cal = (dir / "Cal.y2p").string();
  w.BCreateClick(Pick(cal));
  // The message is evaluated only when the check fails, that is when there is a text, so front()
  // does not touch an empty list.
  EXPECT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();
  EXPECT_TRUE(w.CbCalibration);
  EXPECT_EQ(w.CalFile, cal);
  EXPECT_EQ(w.IndexCalibration, 3);
  EXPECT_EQ(w.StatusText, "Calibration Std. added as data source");
  EXPECT_EQ(ExtDataSources[3].Frequencies, freqs);
  // Loading a calibration makes the port commands available but applies it to neither port; that
  // takes a click.
  EXPECT_TRUE(w.EnableCalibrationatPort1Enabled && !w.LbCal1Visible);
  w.EnableCalibrationatPort2Click();
  EXPECT_TRUE(w.LbCal2Visible && !w.LbCal1Visible);

  // Applied only while the simulation's frequencies are the calibration's.
  ProjectResults.ResultsAvailable = true;
  FrequencyList = freqs;
  EXPECT_TRUE(w.CalibrationOK());
  // The count is the same and a single point differs, so the values themselves must be compared.
  FrequencyList = {9, 10, 11.5};
  EXPECT_FALSE(w.CalibrationOK());
  ProjectResults.ResultsAvailable = false;

  // Refusing the overwrite leaves the file and the sources as they were.
  const auto before = fs::last_write_time(cal);
  // Answers the overwrite question that comes up because the file now exists.
  dialogs.QueueAnswer(mrCancel);
  w.BCreateClick(Pick(cal));
  EXPECT_EQ(fs::last_write_time(cal), before);
  EXPECT_EQ(ExtDataSources.size(), 4u);
}

TEST_F(WaveguideWindowTest, RefusesMismatchedFrequenciesAndWrongPortCounts) {
  w.CbThruClick(Pick(WriteY(dir / "thru.y2p", 2, freqs, 0.01)));
  w.CbMatchClick(Pick(WriteY(dir / "match.y1p", 1, {9, 10}, 0.007)));
  const std::string cal = (dir / "Cal.y2p").string();
  w.BCreateClick(Pick(cal));
  ASSERT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_EQ(dialogs.Texts()[0], "Thru std. and Matched Std. (or Short Std.) are not defined over the same "
                                "frequency points: unable to process calibration file");
  EXPECT_FALSE(fs::exists(cal));

  // A 1-port file cannot be a Thru nor a calibration: refused, nothing added to the store.
  dialogs.Clear();
  const std::size_t sources = ExtDataSources.size();
  const std::string onePort = WriteY(dir / "one.y1p", 1, freqs, 0.01);
  w.CbThruClick(Pick(onePort));
  // The valid Thru linked earlier is gone as well: a refused file leaves the box unchecked and the
  // index at -1.
  EXPECT_FALSE(w.CbThru);
  EXPECT_EQ(w.IndexThruStd, -1);
  std::string error;
  w.LoadCalFile(onePort, error);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(w.CbCalibration);
  EXPECT_EQ(ExtDataSources.size(), sources);
  // Only the Thru click raised a dialog; LoadCalFile reports through its error argument instead.
  ASSERT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_EQ(dialogs.Texts()[0].rfind("Unable to open " + onePort + ": ", 0), 0u);

  // A zero short distance is refused.
  w.Ed.UserEdit("0");
  w.EdExit();
  // The fallback is one length unit, 1.0 * 1e-3, and not the 0.004 set before the edit.
  EXPECT_EQ(w.Ed.Text, "1.0");
  EXPECT_EQ(w.shortLength, 1e-3);
}

TEST_F(WaveguideWindowTest, RemovingSourcesRenumbersLinksAndDropsALostCalibration) {
  // The browser tells registered holders about removals. It keeps a bare pointer, so the window
  // must be taken out again before it is destroyed.
  FmDataBrowser.LinkHolders.push_back(&w);
  // An unrelated source takes index 0, in the store and in the browser's list alike, so that
  // removing it has to shift both links.
  AppendDataSet({}, {}, 2, "OTHER.S2P");
  FmDataBrowser.AddSourceOnList("other.s2p");
  w.CbThruClick(Pick(WriteY(dir / "thru.y2p", 2, freqs, 0.01)));
  std::string error;
  w.LoadCalFile(WriteY(dir / "cal.y2p", 2, freqs, 0.02), error);
  w.EnableCalibrationatPort1Click();
  ASSERT_EQ(w.IndexThruStd, 1);
  ASSERT_EQ(w.IndexCalibration, 2);

  auto removeSource = [](int k) {
    FmDataBrowser.Selected =
        FmDataBrowser.Fixed(TFixedNode::ExtDataFiles).Children[static_cast<std::size_t>(k)].get();
    FmDataBrowser.NoRemovalPrompt = true;
    FmDataBrowser.RemoveDataSource1Click();
    FmDataBrowser.NoRemovalPrompt = false;
  };
  removeSource(0);
  EXPECT_EQ(w.IndexThruStd, 0);
  EXPECT_EQ(w.IndexCalibration, 1);
  EXPECT_TRUE(w.CbCalibration && w.LbCal1Visible);
  // The calibration moved from 2 to 1 with the first removal, so this removes the calibration
  // itself.
  removeSource(1);
  EXPECT_EQ(w.IndexCalibration, -1);
  EXPECT_FALSE(w.CbCalibration || w.LbCal1Visible || w.EnableCalibrationatPort1Enabled);
  EXPECT_TRUE(w.CalFile.empty());
  EXPECT_TRUE(w.CbThru);
  std::erase(FmDataBrowser.LinkHolders, &w);
}

// Removing the data source a link points to gives its box back its caption, unchecked, and the
// status bar says which link went; a standard's cut also decides the create button again.
TEST_F(WaveguideWindowTest, ACutLinkRestoresItsCaptionAndSaysSoInTheStatusBar) {
  FmDataBrowser.LinkHolders.push_back(&w);
  const struct {
    const char* what;
    std::function<void()> load;
    // Box and caption are references into the window, so the loop sees their state after each load
    // and each removal.
    const bool& box;
    const std::string& caption;
    const char* restored;
    const char* status;
  } cases[] = {
      {"thru", [&] { w.CbThruClick(Pick(WriteY(dir / "thru.y2p", 2, freqs, 0.01))); }, w.CbThru,
       w.CbThruCaption, "Thru Standard ", "Link to Thru Std. file deleted by user"},
      {"matched load", [&] { w.CbMatchClick(Pick(WriteY(dir / "match.y1p", 1, freqs, 0.02))); }, w.CbMatch,
       w.CbMatchCaption, "Matched Load Standard ", "Link to Matched Std. file deleted by user"},
      {"short", [&] { w.CBReactiveClick(Pick(WriteY(dir / "short.y1p", 1, freqs, 0.03))); }, w.CBReactive,
       w.CBReactiveCaption, "Short Standard ", "Link to Short Std. file deleted by user"},
      {"calibration",
       [&] {
         std::string error;
         w.LoadCalFile(WriteY(dir / "cal.y2p", 2, freqs, 0.04), error);
       },
       w.CbCalibration, w.CbCalibrationCaption, "Calibration: ", "Link to calibration file deleted by user"},
  };
  for (const auto& c : cases) {
    c.load();
    ASSERT_TRUE(c.box) << c.what;
    // Loading must have changed the caption, or finding the default text later would prove
    // nothing.
    ASSERT_NE(c.caption, c.restored) << c.what;
    // The newest source is last in the list, so this is the one just loaded.
    FmDataBrowser.Selected = FmDataBrowser.Fixed(TFixedNode::ExtDataFiles).Children.back().get();
    FmDataBrowser.NoRemovalPrompt = true;
    FmDataBrowser.RemoveDataSource1Click();
    FmDataBrowser.NoRemovalPrompt = false;
    EXPECT_FALSE(c.box) << c.what;
    EXPECT_EQ(c.caption, c.restored) << c.what;
    EXPECT_EQ(w.StatusText, c.status) << c.what;
    EXPECT_FALSE(w.BCreateEnabled) << c.what;
  }
  std::erase(FmDataBrowser.LinkHolders, &w);
}

} // namespace
} // namespace quelmar
