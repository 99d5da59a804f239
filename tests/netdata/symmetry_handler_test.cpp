/*
 * Checks how the matrices of an even and an odd case become one Touchstone file with twice the
 * ports, first by calling the writer directly, then by clicking through the wizard. Constant
 * supplies values that can be checked by hand, and FileLines and Numbers take the written text
 * apart. The wizard picks from a global list of data sets by position, so the order of the Add
 * calls fixes the indices, and each click acts on the step the previous one left.
 */
#include "netdata/symmetry_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

// Element [r][c] of point k is (base + r + 0.1 c + k, -base). Lists with bases 3 and 1 therefore
// differ by (2, -2) everywhere, and half the difference is (1, -1) in every element.
MatrixList Constant(int n, int points, double base) {
  MatrixList list;
  for (int k = 0; k < points; ++k) {
    OwnedComplexMatrix m(n, n);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c)
        m[r][c] = {base + r + 0.1 * c + k, -base};
    list.push_back(std::move(m));
  }
  return list;
}

std::vector<std::string> FileLines(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_FALSE(line.empty() || line.back() != '\r') << "lines end in CR LF";
    if (!line.empty()) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Counts exponent letters, one per written real, so it suits data lines only: an E in the words of
// a comment line would count too.
int Numbers(const std::string& line) {
  int count = 0;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == 'E') ++count;
  return count;
}

class SymmetryTest : public ::testing::Test {
protected:
  void SetUp() override { dir = scratch.Dir(); }
  void TearDown() override {}
  TempFolder scratch;
  fs::path dir;
};

// Layout of the whole structure's file: 2N = 2 on one line per point, 2N = 4 one row a line,
// 2N = 6 each row on two lines (four elements, then two), continuation lines begin with seven
// blanks; every number is the width-23 real.
TEST_F(SymmetryTest, WriterLaysOutTheWholeMatrix) {
  // This variable shares its name with the namespace alias; fs::path still compiles because lookup
  // before :: ignores variables.
  const std::vector<double> fs = {1.0, 1.5, 2.0};
  const fs::path file = dir / "Complete.y2p";
  ASSERT_EQ(WriteSymmetricTouchstone(file.string(), Constant(1, 3, 3.0), Constant(1, 3, 1.0), fs, 1), 0);
  auto lines = FileLines(file);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "# GHZ Y RI R 1");
  EXPECT_EQ(lines[1], "!Symmetric Structure Analyzed by considering Odd/Even excitations; file automatically "
                      "Created by  Orlix 12.1.4");
  EXPECT_EQ(Numbers(lines[2]), 9);
  // Y11 = (Ye + Yo)/2 = (3 + 1)/2, Y21 = (Ye - Yo)/2 = 1; imaginary parts (-3 - 1)/2 and -1.
  EXPECT_EQ(lines[2], RealText23(1.0) + " " + RealText23(2.0) + " " + RealText23(-2.0) + " " +
                          RealText23(1.0) + " " + RealText23(-1.0) + " " + RealText23(1.0) + " " +
                          RealText23(-1.0) + " " + RealText23(2.0) + " " + RealText23(-2.0));

  // Two matrices per list against three frequencies: the line count below shows that the lists set
  // the number of points. The file name is used as given, without an added extension.
  ASSERT_EQ(WriteSymmetricTouchstone((dir / "c4").string(), Constant(2, 2, 3.0), Constant(2, 2, 1.0), fs, 2),
            0);
  lines = FileLines(dir / "c4");
  ASSERT_EQ(lines.size(), 2u + 2 * 4);
  EXPECT_EQ(Numbers(lines[2]), 9);
  for (int k = 3; k < 6; ++k) {
    EXPECT_EQ(lines[k].substr(0, 7), "       ");
    EXPECT_EQ(Numbers(lines[k]), 8);
  }
  EXPECT_EQ(lines[4].back(), ' '); // a full line keeps the blank after its last number
  EXPECT_NE(lines[5].back(), ' '); // the point's last number ends the line

  ASSERT_EQ(WriteSymmetricTouchstone((dir / "c6").string(), Constant(3, 1, 3.0), Constant(3, 1, 1.0), fs, 3),
            0);
  lines = FileLines(dir / "c6");
  ASSERT_EQ(lines.size(), 2u + 12);
  const int expected[12] = {9, 4, 8, 4, 8, 4, 8, 4, 8, 4, 8, 4};
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(Numbers(lines[2 + k]), expected[k]) << k;
}

class SymmetryWizardTest : public SymmetryTest {
protected:
  void SetUp() override {
    SymmetryTest::SetUp();
    previous_ = SetDialogService(&dialogs);
    CreateResultLists();
  }
  // Undoes SetUp in reverse order; the previous service must be back before the dialogs member is
  // destroyed with the fixture.
  void TearDown() override {
    CreateResultLists();
    SetDialogService(previous_);
    SymmetryTest::TearDown();
  }
  void Add(int n, std::vector<double> fs, const std::string& name) {
    AppendDataSet(Constant(n, static_cast<int>(fs.size()), 1.0), fs, n, name);
  }
  HeadlessDialogs dialogs;
  DialogService* previous_ = nullptr;
  TFmSymmetryHandler w;
};

TEST_F(SymmetryWizardTest, PagesCheckTheChoicesAndWriteTheFile) {
  // The sets get indices 0 to 4. Each of the last three departs from the odd set in one property
  // only (port count, number of points, last frequency), so each reaches its own message.
  Add(2, {1, 2, 3}, "ODD.Y2P");
  Add(2, {1, 2, 3}, "EVEN.Y2P");
  Add(3, {1, 2, 3}, "THREE.Y3P");
  Add(2, {1, 2}, "SHORT.Y2P");
  Add(2, {1, 2, 3.5}, "SHIFTED.Y2P");
  w.BNextClick(); // welcome
  EXPECT_EQ(w.step, 1);
  w.BNextClick(); // odd page
  EXPECT_TRUE(w.selectingOdd);
  EXPECT_FALSE(w.BNextEnabled);
  w.SourcePicked(-1, "not a source", 0);
  EXPECT_FALSE(w.BNextEnabled);
  w.SourcePicked(0, "odd.y2p", 2);
  EXPECT_TRUE(w.BNextEnabled);
  w.BNextClick(); // even page
  EXPECT_TRUE(w.selectingEven);

  const struct {
    int even;
    std::string error;
  } refused[] = {
      {2,
       "the number of ports of the two network files (even and odd) MUST be equal; your current selection is "
       "invalid"},
      {3,
       "the number of frequency points of the two network files (even and odd) MUST be equal; your current "
       "selection is invalid"},
      {4, "the frequency points of the two network files (even and odd) MUST be equal; your current "
          "selection is "
          "invalid"},
  };
  for (const auto& c : refused) {
    dialogs.Clear();
    // Name and last argument are the same in every case, so the refusal has to come from the
    // stored set at this index.
    w.SourcePicked(c.even, "x", 2);
    w.BNextClick(); // the check
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>({c.error}));
    EXPECT_EQ(w.step, 2);
    EXPECT_TRUE(w.selectingEven);
    EXPECT_FALSE(w.BNextEnabled);
    // A refusal leaves step at 2, so another click must open the even page before the next pick;
    // the handler runs although BNextEnabled is false.
    w.BNextClick(); // the even page once more
  }
  w.SourcePicked(1, "even.y2p", 2);
  w.BNextClick();
  EXPECT_EQ(w.step, 4);
  EXPECT_TRUE(w.BCreateVisible);
  // The odd file was picked once, before the refusals, and still holds. Both names appear as
  // picked, not in the upper case of the stored sets.
  EXPECT_NE(
      w.RichEdit1.find("SUMMARY of your selections: \nEven case file: even.y2p\nOdd case file: odd.y2p"),
      std::string::npos);
  std::string offered;
  // The callback receives the proposed name and returns the chosen path; .y4p is then added to it,
  // since two cases of 2 ports give 4.
  w.BNextClick([&](const std::string& initial) {
    offered = initial;
    return std::optional<std::string>((dir / "Complete").string());
  });
  EXPECT_EQ(offered, "Complete");
  EXPECT_TRUE(fs::exists(dir / "Complete.y4p"));
  EXPECT_EQ(w.step, 0);
  EXPECT_EQ(w.indexEven, -1);
  EXPECT_FALSE(w.BCreateVisible);
  EXPECT_EQ(w.RichEdit1, TFmSymmetryHandler::Page(0));
}

} // namespace
} // namespace quelmar
