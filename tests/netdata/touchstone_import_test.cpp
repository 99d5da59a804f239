#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "netdata/net_conversions.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_import.h"
#include "temp_folder.h"
#include "watchdog.h"

#include <sys/stat.h>

namespace quelmar {

namespace {

namespace fs = std::filesystem;

class TouchstoneReader : public ::testing::Test {
protected:
  void SetUp() override {
    CreateResultLists();
    dir_ = temp_.Dir();
  }
  void TearDown() override { CreateResultLists(); }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // Loads text as file name and returns the error text.
  std::string Load(const std::string& name, const std::string& text) {
    std::string error = "unset";
    LoadNetMatrixFromFile(Write(name, text), error);
    return error;
  }
  TempFolder temp_;
  fs::path dir_;
};

// Entry (i, j) of the source's point k turned back into S with reference r.
Complesso SBack(int source, int k, int i, int j, double r = 50) {
  const int p = ExtDataSources[static_cast<std::size_t>(source)].PortCount;
  OwnedComplexMatrix s(p, p);
  PComplexMatrix sp = s.Get();
  ConvertYToS(sp,
              ExtDataSources[static_cast<std::size_t>(source)].Matrices[static_cast<std::size_t>(k)].Get(), p,
              {r, 0});
  return s[i][j];
}

} // namespace

TEST_F(TouchstoneReader, TwoPortDbFileInMegahertzBecomesOneAdmittanceSource) {
  std::string error = "unset";
  LoadNetMatrixFromFile(std::string(QUELMAR_TEST_DATA) + "/netdata/amp.s2p", error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(ExtDataSources.size(), 1u);
  EXPECT_EQ(ExtDataSources[0].FileName, "AMP.S2P");
  EXPECT_EQ(ExtDataSources[0].PortCount, 2);
  ASSERT_EQ(ExtDataSources[0].Frequencies.size(), 1u);
  EXPECT_DOUBLE_EQ(ExtDataSources[0].Frequencies[0], 1.0);
  // The second pair is S21: -20 dB at 10 degrees.
  const double a = 10 * std::numbers::pi / 180;
  const Complesso s21 = SBack(0, 0, 1, 0);
  EXPECT_NEAR(s21.Re, 0.1 * std::cos(a), 1e-12);
  EXPECT_NEAR(s21.Im, 0.1 * std::sin(a), 1e-12);
  const Complesso s12 = SBack(0, 0, 0, 1);
  EXPECT_NEAR(s12.Re, 0.1 * std::cos(a), 1e-12);
}

TEST_F(TouchstoneReader, UnitsFormatsAndKindsAreAllConvertedToGigahertzAndAdmittance) {
  // The same one-port reflection 0.5 at 0 degrees in every format; S with R = 50 gives
  // Y = (1 - 0.5) / (1 + 0.5) / 50.
  struct Case {
    std::string option;
    std::string data;
    double fGHz;
    Complesso y;
  } cases[] = {
      {"# GHZ S RI R 50", "2 0.5 0", 2, {1.0 / 150, 0}},
      {"# MHZ S MA R 50", "2000 0.5 0", 2, {1.0 / 150, 0}},
      {"# KHZ S DB R 50", "2e6 -6.020599913279624 0", 2, {1.0 / 150, 0}},
      {"# HZ S RI R 50", "2E9 0.5 0.0", 2, {1.0 / 150, 0}},
      {"# THZ S RI R 50", "0.002 .5 0", 2, {1.0 / 150, 0}},
      {"# ghz s ri r 50", "1 0.5 0", 1, {1.0 / 150, 0}},    // words in any case
      {"# GHZ S MA 50", "1 0.5 0", 1, {1.0 / 150, 0}},      // last item is the reference
      {"# GHZ Y RI R 1", "1 0.02 -0.01", 1, {0.02, -0.01}}, // the program's own Y files
      {"# GHZ Y RI R 50", "1 1 0", 1, {0.02, 0}},           // normalised admittance
      {"# GHZ Z RI R 50", "1 2 0", 1, {0.01, 0}},           // normalised impedance 2
      {"# GHZ Z MA R 1", "1 100 90", 1, {0, -0.01}},        // j100 ohm
  };
  for (const auto& c : cases) {
    CreateResultLists();
    ASSERT_EQ(Load("one.s1p", c.option + "\n" + c.data + "\n"), "") << c.option;
    ASSERT_EQ(ExtDataSources.at(0).Frequencies.size(), 1u) << c.option;
    EXPECT_NEAR(ExtDataSources[0].Frequencies[0], c.fGHz, 1e-12) << c.option;
    const Complesso y = ExtDataSources[0].Matrices[0][0][0];
    EXPECT_NEAR(y.Re, c.y.Re, 1e-12) << c.option;
    EXPECT_NEAR(y.Im, c.y.Im, 1e-12) << c.option;
  }
}

TEST_F(TouchstoneReader, PairOrderIsColumnFirstForTwoPortsAndRowFirstOtherwise) {
  const std::string nums = "1 2 0 3 0 4 0 5 0"; // four entries, Y RI R 1
  ASSERT_EQ(Load("a.y2p", "# GHZ Y RI R 1\n" + nums + "\n"), "");
  EXPECT_EQ(ExtDataSources[0].Matrices[0][1][0].Re, 3); // 11, 21, 12, 22
  EXPECT_EQ(ExtDataSources[0].Matrices[0][0][1].Re, 4);
  // Three ports, row by row, continued over several lines with a comment between them.
  ASSERT_EQ(Load("b.y3p", "# GHZ Y RI R 1\n1 11 0 12 0 13 0 ! first row\n"
                          "  21 0 22 0 23 0\n! a comment line inside the point\n 31 0 32 0 33 0\n"),
            "");
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(ExtDataSources[1].Matrices[0][i][j].Re, 10 * (i + 1) + (j + 1));
}

TEST_F(TouchstoneReader, CommentsLineEndsAndOddPointsAreHandled) {
  ASSERT_EQ(Load("c.Y1P",
                 "\r\n! header comment\r\n  indented remark\r\n# GHZ Y RI R 1\r\n"
                 "! between\r\n3 1 0 ! end-of-line comment\r\n"
                 "-1 9 9\r\n"           // negative frequency: the line is skipped
                 "TEXT 9 9\r\n"         // text line: skipped
                 "1 0 0\r\n"            // all zeros: an open port, kept
                 "2\t2 0\r\n\r\n\r\n"), // tab separated; trailing line ends make no point
            "");
  EXPECT_EQ(ExtDataSources[0].FileName, "C.Y1P");
  EXPECT_EQ(ExtDataSources[0].Frequencies, (std::vector<double>{3, 1, 2})); // file order, not sorted
  EXPECT_EQ(ExtDataSources[0].Matrices[1][0][0].Re, 0);
  // An option line without points, the last line of the file without a line end.
  ASSERT_EQ(Load("d.s1p", "# GHZ S RI R 75"), "");
  EXPECT_TRUE(ExtDataSources[1].Frequencies.empty());
  // The same file twice gives two sources of the same name.
  ASSERT_EQ(Load("d.s1p", "# GHZ S RI R 75"), "");
  EXPECT_EQ(ExtDataSources[2].FileName, "D.S1P");
}

// The network data of a two-port file end where the frequency stops rising: a block of noise
// parameters (frequency, minimum noise figure, optimum reflection, resistance) may follow.
TEST_F(TouchstoneReader, TwoPortNoiseBlockEndsTheNetworkData) {
  ASSERT_EQ(Load("n.s2p", "# GHZ S MA R 50\r\n"
                          "1 0.5 10 2 20 0.1 30 0.4 40\r\n"
                          "2 0.5 11 2 21 0.1 31 0.4 41\r\n"
                          "! noise parameters\r\n"
                          "1 0.8 0.3 45 0.2\r\n"
                          "2 0.9 0.35 50 0.25\r\n"),
            "");
  EXPECT_EQ(ExtDataSources[0].Frequencies, (std::vector<double>{1, 2}));
  EXPECT_NEAR(SBack(0, 1, 1, 0).Re, 2 * std::cos(21 * std::numbers::pi / 180), 1e-12); // S21 of 2 GHz
}

TEST_F(TouchstoneReader, MalformedFilesGiveTheirErrorTextAndLeaveTheStoreUnchanged) {
  struct Case {
    std::string name;
    std::string text;
    std::string error;
  } cases[] = {
      {"noext", "# GHZ S RI R 50\n", "The file needs a standard extension, e.g. \".s2p\" etc."},
      {"x.s", "# GHZ S RI R 50\n", "The file needs a standard extension, e.g. \".s2p\" etc."},
      {"dot.", "# GHZ S RI R 50\n", "The file needs a standard extension, e.g. \".s2p\" etc."},
      {"x.sxp", "# GHZ S RI R 50\n", "Invalid port number"},
      {"x.txt", "# GHZ S RI R 50\n", "Invalid port number"},
      {"x.s0p", "# GHZ S RI R 50\n", "Invalid port number"},
      {"x.s99999p", "# GHZ S RI R 50\n", "Invalid port number"},
      {"x.s2p", "", "Invalid file format"},
      {"x.s2p", "! only\n\n! comments", "Invalid file format"},
      {"x.s2p", "! only comments\n", "Invalid file format"},
      {"x.s2p", "[Version] 2.0\n# GHZ S RI R 50\n", "Invalid file format"},
      {"x.s2p", "#\n", "Invalid Format"},
      {"x.s2p", "#    \n", "Invalid Format"},
      {"x.s2p", "# GHZ S RI\n", "Invalid format: unknown parameter RI"},
      {"x.s2p", "# GHZ S RI R fifty\n", "Invalid format: unknown parameter  fifty"},
      {"x.s2p", "# GHZ G RI R 50\n", "Unable to handle parameter format G"},
      {"x.s2p", "# GIGA S RI R 50\n", "Invalid format: unknown parameter GIGA"},
      // A tab does not separate: the words shift and the format word R is reported last.
      {"x.s2p", "# GHZ\tS RI R 50\n", "Invalid format: unknown parameter R"},
      {"x.z1p", "# GHZ Z RI R 1\n1 0 0\n", "Error while converting Z to Y: singular Matrix"},
      {"x.s1p", "# GHZ S RI R 50\n1 0.5 0\n2 0.5 zero\n", "Wrong file format"}, // word inside a point
      {"x.s2p", "# GHZ S RI R 50\n1 0.5 0 0.1 0\n", "Wrong file format"},       // cut short
      {"x.s1p", "# GHZ S RI R 50\n1 1e999 0\n", "Wrong file format"},           // beyond a Double
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Load(c.name, c.text), c.error) << c.name << ": " << c.text;
    EXPECT_TRUE(ExtDataSources.empty()) << c.name << ": " << c.text;
  }
  std::string error;
  LoadNetMatrixFromFile((dir_ / "missing.txt").string(), error);
  EXPECT_EQ(error, "File not found"); // the open failure wins over the extension
  LoadNetMatrixFromFile(dir_.string() + "/", error);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(ExtDataSources.empty());
}

// A project's load command may name anything: the reader opens only regular files of a
// sane size and nothing at all under a refused name, so none of these can hang a headless run.
TEST_F(TouchstoneReader, PipesDevicesAndHugeFilesAreRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe.s2p").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir_ / "pipe.txt").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir_ / "zero.s2p");
  {
    std::ofstream huge(dir_ / "huge.s2p", std::ios::binary);
    huge << "# GHZ S RI R 50\n";
  }
  fs::resize_file(dir_ / "huge.s2p", MaxTouchstoneFileBytes + 1); // sparse: no disk is used
  const struct Case {
    const char* name;
    const char* error;
  } cases[] = {{"pipe.s2p", "Access denied"},
               {"pipe.txt", "Invalid port number"},
               {"zero.s2p", "Access denied"},
               {"huge.s2p", "File too large"}};
  for (const Case& c : cases) {
    const std::string path = (dir_ / c.name).string();
    const std::optional<std::string> error = test::RunWithWatchdog(
        [&] {
          std::string e;
          LoadNetMatrixFromFile(path, e);
          return e;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(error.has_value()) << c.name << " was still being read after 10 s";
    EXPECT_EQ(*error, c.error) << c.name;
  }
}

} // namespace quelmar
