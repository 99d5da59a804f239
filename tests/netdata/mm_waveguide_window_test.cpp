/*
 * Runs the multimode waveguide calibration window from its standards to the finished calibration
 * file. The fixture computes a Thru, a matched and a shorted standard for a known box and writes
 * them as Touchstone files. The tests load these through the window's handlers, press create and
 * compare the result with the known box. Each loaded file takes the next index in the global list
 * of data sources, and the window keeps those indexes as links, so the order of loading matters.
 */
#include "netdata/mm_waveguide_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "layout/state.h"
#include "multimode_fixture.h"
#include "netdata/network_store.h"
#include "netdata/touchstone.h"
#include "netdata/waveguide_calibration.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so line ends count in comparisons. A file that cannot be opened gives an empty
// string.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class MMWaveguideTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs);
    FmDataBrowser.RemoveAllDataSources();
    CreateResultLists();
    FmEvents.ClearWindow1Click();
    LengthUnit = 1e-3;
    dir = scratch.Dir();
    // These sizes must match those given to ShortedModeAdmittances below, or the window would
    // solve for another guide than the one in the files.
    w.a_wg = 0.02;
    w.b_wg = 0.01;
    w.d_wg2 = 0.006;
    // The standards of the known box over two frequencies: Thru, matched guide, shorted guide.
    for (std::size_t k = 0; k < freqs.size(); ++k) {
      // Two modes are used. The short's admittances depend on the frequency and the guide's sizes;
      // those of the match are filled from the mode count alone.
      std::vector<Complesso> match, shorted;
      FillMatchAdmittances(2, match);
      ShortedModeAdmittances(2, freqs[k], 0.02, 0.01, 0.006, 1, 1, shorted);
      const OwnedComplexMatrix T = fx.Thru(), M = fx.Terminated(match), S = fx.Terminated(shorted);
      // k > 0 is false at the first frequency, which starts the file, and true at the second,
      // which adds its point. The Thru has four ports, two for each side, while a terminated
      // standard keeps two.
      ASSERT_TRUE(WriteTouchstone((dir / "thru.y4p").string(), k > 0, 'Y', T.Get(), 4, freqs[k], false));
      ASSERT_TRUE(WriteTouchstone((dir / "match.y2p").string(), k > 0, 'Y', M.Get(), 2, freqs[k], false));
      ASSERT_TRUE(WriteTouchstone((dir / "short.y2p").string(), k > 0, 'Y', S.Get(), 2, freqs[k], false));
    }
  }
  void TearDown() override {
    FmDataBrowser.RemoveAllDataSources();
    SetDialogService(previous_);
  }
  static TFileChooser Pick(const fs::path& path) {
    // The path is captured by value because callers pass temporaries. The name proposed by the
    // window is ignored.
    return [path](const std::string&) { return std::optional<std::string>(path.string()); };
  }
  // A new window over no data sources, with the guide's sizes and the report asked for, and its
  // standards loaded (the second one too when asked).
  void StartAnew(bool second) {
    FmDataBrowser.RemoveAllDataSources();
    w = TFmMMWaveguide{};
    w.a_wg = 0.02;
    w.b_wg = 0.01;
    w.d_wg2 = 0.006;
    w.cbReport = true;
    LoadStandards(second);
  }
  // The order fixes the indexes: Thru 0, match 1 and second standard 2. The calibration file then
  // becomes 2 without the second standard and 3 with it.
  void LoadStandards(bool second) {
    w.CbThruClick(Pick(dir / "thru.y4p"));
    w.CbMatchClick(Pick(dir / "match.y2p"));
    if (second) w.cbShort2Click(Pick(dir / "short.y2p"));
  }
  TempFolder scratch;
  fs::path dir;
  HeadlessDialogs dialogs;
  DialogService* previous_ = nullptr;
  TFmMMWaveguide w;
  MultimodeFixture fx;
  const std::vector<double> freqs{10, 11};
};

TEST_F(MMWaveguideTest, BothMethodsWriteTheGeneralizedAdmittanceFileAndLoadIt) {
  // The run without the second standard must come first: it expects no report in the folder, and
  // the second run leaves one there.
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "eigenvalue method" : "square-root method");
    FmDataBrowser.RemoveAllDataSources();
    dialogs.Clear();
    LoadStandards(second);
    ASSERT_TRUE(w.BCreateEnabled);
    w.cbReport = true;
    const fs::path out = dir / (second ? "two.y4p" : "one.y4p");
    w.BCreateClick(Pick(out));
    ASSERT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();
    ASSERT_EQ(w.IndexCalibration, second ? 3 : 2);
    EXPECT_EQ(w.StatusText, "Calibration Std. added as data source");
    // Two points of four lines; the planar block is -Yodd = -A, the coupling recovers B per mode.
    const std::string text = Bytes(out);
    // The inner find locates the first line end and the outer one the second. Adding 2 each time
    // steps over CR LF, so exactly two lines are cut out.
    EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("\r\n") + 2) + 2),
              "# GHZ Y RI R 1\r\n!Output Multimode Calibration file Created by  Orlix 12.1.4\r\n");
    const MatrixList& cal = ExtDataSources[static_cast<std::size_t>(w.IndexCalibration)].Matrices;
    ASSERT_EQ(cal.size(), 2u);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        EXPECT_NEAR(cal[0][i][j].Re, -fx.A[i][j].Re, 1e-13);
        // Column 2 + j lies in the coupling block. Absolute values on both sides leave the sign of
        // the coupling open.
        EXPECT_NEAR(std::abs(cal[1][i][2 + j].Re), std::abs(fx.B[i][j].Re), 1e-10);
      }
    // The report only with the second standard, beside the file.
    EXPECT_EQ(fs::exists(dir / "Eigenvalues.txt"), second);
  }
}

TEST_F(MMWaveguideTest, RefusalsWriteAndLoadNothing) {
  // Each case starts from a window with valid Thru and match standards, and setUp then spoils one
  // thing.
  struct Case {
    const char* name;
    std::function<void(TFmMMWaveguide&, const fs::path&)> setUp;
    std::string message; // the box shown, empty: none
  };
  const std::string invalid = ";  your current selection is invalid";
  const Case cases[] = {
      {"a 2-port standard 1 against a 2-port Thru",
       [](TFmMMWaveguide& w, const fs::path& d) { w.CbThruClick(Pick(d / "match.y2p")); },
       "the number of ports of the network files Thru and Match [or short] does not appear to be consistent" +
           invalid},
      {"a standard 2 of fewer points",
       [](TFmMMWaveguide& w, const fs::path& d) {
         // A file with one point, against the two points of the Thru.
         OwnedComplexMatrix one(2, 2);
         one[0][0] = one[1][1] = {0.01, 0};
         ASSERT_TRUE(WriteTouchstone((d / "few.y2p").string(), false, 'Y', one.Get(), 2, 10, false));
         w.cbShort2Click(Pick(d / "few.y2p"));
       },
       "the number of frequency points of the two network files (short2 and Thru) is not equal" + invalid},
      {"a termination from file that was never loaded",
       [](TFmMMWaveguide& w, const fs::path&) { w.CbLoad1Click(); },
       "the termination data of standard 1 are not loaded" + invalid},
      {"a second short at distance 0",
       [](TFmMMWaveguide& w, const fs::path& d) {
         w.cbShort2Click(Pick(d / "short.y2p"));
         w.d_wg2 = 0;
       },
       "the short distance of standard 2 cannot be zero" + invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the second standard, so that the cases which need one load it themselves.
    StartAnew(false);
    c.setUp(w, dir);
    const fs::path out = dir / "MultiCal.y4p";
    // The old content makes any write to the file visible. The temporary stream closes at the end
    // of the statement, before the window gets to the file.
    std::ofstream(out) << "old";
    dialogs.Clear();
    dialogs.QueueAnswer(mrCancel);
    // Counted after setUp, which may itself have loaded a source.
    const std::size_t sources = ExtDataSources.size();
    w.BCreateClick(Pick(out));
    ASSERT_FALSE(dialogs.Texts().empty());
    // Only the last box is compared, so an overwrite question asked before it does not matter.
    EXPECT_EQ(dialogs.Texts().back(), c.message);
    EXPECT_EQ(Bytes(out), "old");
    EXPECT_EQ(ExtDataSources.size(), sources);
    // -1 means that no calibration file is linked.
    EXPECT_EQ(w.IndexCalibration, -1);
    EXPECT_FALSE(fs::exists(dir / "Eigenvalues.txt"));
  }
}

// Cancel at the overwrite question writes nothing (neither the file nor the report) and goes on
// by loading the file already there as a new data source, as it would load a file just written.
TEST_F(MMWaveguideTest, RefusedOverwriteLoadsTheFileAlreadyThere) {
  const fs::path out = dir / "MultiCal.y4p";
  // The Thru's bytes serve as a readable four-port file of two points; the other content cannot be
  // parsed.
  const struct {
    const char* name;
    std::string existing;
    bool loads;
  } cases[] = {
      {"a calibration file", Bytes(dir / "thru.y4p"), true},
      {"a file that does not read", "old", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartAnew(true);
    std::ofstream(out, std::ios::binary) << c.existing;
    dialogs.Clear();
    dialogs.QueueAnswer(mrCancel);
    w.BCreateClick(Pick(out));
    ASSERT_FALSE(dialogs.Texts().empty());
    // The overwrite question has to come first, ahead of any message about loading.
    EXPECT_EQ(dialogs.Texts().front(), "File " + out.string() + " does exist: overwrite? ");
    EXPECT_EQ(Bytes(out), c.existing);
    EXPECT_FALSE(fs::exists(dir / "Eigenvalues.txt"));
    if (c.loads) {
      EXPECT_EQ(dialogs.Texts().size(), 1u);
      // Three standards and the file that was already there, which therefore gets index 3.
      ASSERT_EQ(ExtDataSources.size(), 4u);
      EXPECT_EQ(w.IndexCalibration, 3);
      EXPECT_EQ(w.StatusText, "Calibration Std. added as data source");
      EXPECT_EQ(ExtDataSources[3].Matrices.size(), 2u);
    } else {
      // The question and then the failure to read.
      ASSERT_EQ(dialogs.Texts().size(), 2u);
      // rfind with position 0 tests for a prefix, so the reason after the colon is left open.
      EXPECT_EQ(dialogs.Texts()[1].rfind("Unable to open " + out.string() + ": ", 0), 0u);
      EXPECT_EQ(ExtDataSources.size(), 3u);
      EXPECT_EQ(w.IndexCalibration, -1);
    }
  }
}

TEST_F(MMWaveguideTest, RemovingASourceRenumbersEveryLink) {
  // The browser reaches the window through this list when a source is removed.
  FmDataBrowser.LinkHolders.push_back(&w);
  LoadStandards(true);
  w.BCreateClick(Pick(dir / "cal.y4p"));
  ASSERT_EQ(w.IndexCalibration, 3);
  // Child 1 is the match standard, the second file loaded.
  FmDataBrowser.Selected = FmDataBrowser.Fixed(TFixedNode::ExtDataFiles).Children[1].get();
  FmDataBrowser.NoRemovalPrompt = true;
  FmDataBrowser.RemoveDataSource1Click();
  FmDataBrowser.NoRemovalPrompt = false;
  // An index below the removed one stays, the removed one becomes -1 and those above drop by one:
  // the second standard goes from 2 to 1 and the calibration from 3 to 2.
  EXPECT_EQ(w.IndexThruStd, 0);
  EXPECT_EQ(w.IndexMatchStd, -1);
  // Without its match standard the window must not offer to create a calibration.
  EXPECT_FALSE(w.CbMatch || w.BCreateEnabled);
  EXPECT_EQ(w.StatusText, "Link to calibration file deleted by user");
  EXPECT_EQ(w.IndexShort2Std, 1);
  EXPECT_EQ(w.IndexCalibration, 2);
  // The list is global and w belongs to the fixture, so the pointer has to go before w is
  // destroyed.
  std::erase(FmDataBrowser.LinkHolders, &w);
}

} // namespace
} // namespace quelmar
