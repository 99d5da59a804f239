#include "netdata/touchstone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/number_text.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TouchstoneTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = temp_.Dir();
    FileErrorText.clear();
  }
  std::string Base() const { return (dir_ / "out").string(); }

  struct Matrix {
    explicit Matrix(int n) : n(n) { AllocComplexMatrix(m, n, n); }
    ~Matrix() { FreeComplexMatrix(m, n, n); }
    int n;
    PComplexMatrix m = nullptr;
  };
  TempFolder temp_;
  std::filesystem::path dir_;
};

// What a run of reads leaves after every call: the matrix bits, the line counter and the text.
struct ReadStep {
  std::vector<Complesso> m;
  int counter = 0;
  std::string error;
};

// Reads `calls` frequencies in turn (the first a fresh start) at 1, 2, 3 ... GHz.
std::vector<ReadStep> ReadAll(const std::string& base, int ports, int calls, bool keep) {
  UseNetworkDataReadCache = keep;
  std::vector<ReadStep> steps;
  PComplexMatrix m = nullptr;
  AllocComplexMatrix(m, ports, ports);
  ZeroComplexMatrix(m, ports, ports);
  int counter = 0;
  for (int f = 0; f < calls; ++f) {
    FileErrorText.clear();
    ReadNetworkDataFile(base, f > 0, 'y', m, ports, 1.0 + f, true, counter);
    ReadStep step;
    for (int i = 0; i < ports; ++i)
      step.m.insert(step.m.end(), m[i], m[i] + ports);
    step.counter = counter;
    step.error = FileErrorText;
    steps.push_back(step);
  }
  FreeComplexMatrix(m, ports, ports);
  UseNetworkDataReadCache = true;
  return steps;
}

} // namespace

TEST(SolverRealText, FixedWidthScientificWithFourDigitExponent) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, " 1.00000000000000E+0000"},
      {1e-3, " 1.00000000000000E-0003"},
      {0.0, " 0.00000000000000E+0000"},
      {-0.25, "-2.50000000000000E-0001"},
      {12.9, " 1.29000000000000E+0001"},
      {1e-300, " 1.00000000000000E-0300"},
      {9.999999999999999e99, " 1.00000000000000E+0100"}, // rounds up into the next decade
      {20.958447283302906, " 2.09584472833029E+0001"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RealText23(c.value), c.text) << c.value;
}

// Golden texts: every number is width 23, followed by one blank except the very last of a
// 2-port line; 11, 21, 12, 22 order for 2 ports; at most four pairs per line otherwise, each row
// starting on a new line, continuation lines indented by 7 blanks, early line ends keeping the
// trailing blank.
TEST_F(TouchstoneTest, TwoPortGoldenTextWithCrLf) {
  Matrix s(2);
  s.m[0][0] = {0.5, -0.25};
  s.m[1][0] = {1, 0};
  s.m[0][1] = {1e-3, 2};
  s.m[1][1] = {-1.5e-10, 0};
  ASSERT_TRUE(WriteTouchstone(Base(), false, 'S', s.m, 2, 1.0, true));
  const std::string expected = "# GHZ S RI R 50\r\n"
                               "!Output file by  Orlix 12.1.4\r\n"
                               " 1.00000000000000E+0000  5.00000000000000E-0001 -2.50000000000000E-0001"
                               "  1.00000000000000E+0000  0.00000000000000E+0000  1.00000000000000E-0003"
                               "  2.00000000000000E+0000 -1.50000000000000E-0010  0.00000000000000E+0000\r\n";
  EXPECT_EQ(ReadBytes(Base() + ".S2p"), expected);

  // Appending adds one line and no header; a Y file is referred to 1 ohm.
  ASSERT_TRUE(WriteTouchstone(Base(), true, 'S', s.m, 2, 1.5, true));
  EXPECT_EQ(ReadBytes(Base() + ".S2p").size(), expected.size() + 9 * 24 + 1);
  ASSERT_TRUE(WriteTouchstone(Base(), false, 'Y', s.m, 2, 1.0, true));
  EXPECT_EQ(ReadBytes(Base() + ".Y2p").substr(0, 17), "# GHZ Y RI R 1\r\n!");
}

TEST_F(TouchstoneTest, FivePortWrapsAfterFourPairsAndAtEveryRow) {
  Matrix y(5);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c)
      y.m[r][c] = {double(r + 1), double(c)};
  ASSERT_TRUE(WriteTouchstone(Base(), false, 'Y', y.m, 5, 2.0, true));
  const std::string n[] = {" 0.00000000000000E+0000", " 1.00000000000000E+0000", " 2.00000000000000E+0000",
                           " 3.00000000000000E+0000", " 4.00000000000000E+0000", " 5.00000000000000E+0000"};
  auto pair = [&](int r, int c) { return n[r + 1] + " " + n[c] + " "; };
  std::string expected = "# GHZ Y RI R 1\r\n!Output file by  Orlix 12.1.4\r\n" + n[2] + " ";
  for (int r = 0; r < 5; ++r) {
    if (r > 0) expected += "       ";
    expected += pair(r, 0) + pair(r, 1) + pair(r, 2) + pair(r, 3) + "\r\n";
    expected += "       " + pair(r, 4) + "\r\n";
  }
  EXPECT_EQ(ReadBytes(Base() + ".Y5p"), expected);
}

TEST_F(TouchstoneTest, LinesPerFrequencyForOneThreeAndFourPorts) {
  const struct {
    int ports;
    int lines;
    int pairsOnFirstLine;
  } cases[] = {{1, 1, 1}, {3, 3, 3}, {4, 4, 4}};
  for (const auto& c : cases) {
    Matrix m(c.ports);
    ASSERT_TRUE(WriteTouchstone(Base(), false, 'Z', m.m, c.ports, 1.0, true));
    std::istringstream text(ReadBytes(Base() + ".Z" + std::to_string(c.ports) + "p"));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(text, line))
      lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u + c.lines) << c.ports;
    // frequency + pairs, each 24 characters with its blank, plus the CR
    EXPECT_EQ(lines[2].size(), 24u * (1 + 2 * c.pairsOnFirstLine) + 1) << c.ports;
    for (int k = 3; k < 2 + c.lines; ++k)
      EXPECT_EQ(lines[k].substr(0, 8), "        ") << c.ports;
  }
}

TEST_F(TouchstoneTest, ReaderTakesBackFrequencyAfterFrequency) {
  for (int ports : {2, 5}) {
    SCOPED_TRACE(ports);
    Matrix w(ports), r(ports);
    const double freqs[] = {1.0, 1.5, 2.0};
    for (int f = 0; f < 3; ++f) {
      for (int i = 0; i < ports; ++i)
        for (int j = 0; j < ports; ++j)
          w.m[i][j] = {f + 0.1 * i + 0.01 * j, -(i * 7.0 + j)};
      ASSERT_TRUE(WriteTouchstone(Base(), f > 0, 'Y', w.m, ports, freqs[f], true));
    }
    int counter = 0;
    for (int f = 0; f < 3; ++f) {
      FileErrorText.clear();
      ReadNetworkDataFile(Base(), f > 0, 'Y', r.m, ports, freqs[f], true, counter);
      ASSERT_EQ(FileErrorText, "") << f;
      for (int i = 0; i < ports; ++i)
        for (int j = 0; j < ports; ++j) {
          EXPECT_DOUBLE_EQ(r.m[i][j].Re, f + 0.1 * i + 0.01 * j);
          EXPECT_EQ(r.m[i][j].Im, -(i * 7.0 + j));
        }
    }
    EXPECT_EQ(counter, 2 + 3 * (ports == 2 ? 1 : 10));
    // A fourth frequency is not there.
    ReadNetworkDataFile(Base(), true, 'Y', r.m, ports, 2.5, true, counter);
    EXPECT_EQ(FileErrorText, "File " + Base() + ".Y" + std::to_string(ports) + "p: Incorrect size");
  }
}

TEST_F(TouchstoneTest, ReaderErrors) {
  Matrix m(2);
  m.m[1][0] = {3, 4};
  ASSERT_TRUE(WriteTouchstone(Base(), false, 'Y', m.m, 2, 1.0, true));
  // The run writes ".Y2p" and reads ".y2p": the name is found whatever its letter case.
  const std::string name = Base() + ".y2p";

  // Another frequency (1e-4 relative) is reported, but the matrix is read all the same.
  Matrix r(2);
  int counter = 0;
  ReadNetworkDataFile(Base(), false, 'y', r.m, 2, 1.0001, true, counter);
  EXPECT_EQ(FileErrorText, "FIle " + name + " may have not been calculated from the loaded file");
  EXPECT_EQ(r.m[1][0].Re, 3);
  EXPECT_EQ(r.m[1][0].Im, 4);

  FileErrorText.clear();
  counter = 0;
  ReadNetworkDataFile(Base() + "x", false, 'y', r.m, 2, 1.0, true, counter);
  EXPECT_EQ(FileErrorText, "File " + Base() + "x.y2p invalid or not found");

  // A damaged number, and a line cut short.
  for (const char* body : {" 1.0 0.5 0.x5 1 1 1 1 1 1\r\n", " 1.0 0.5 0.5 1 1\r\n"}) {
    std::ofstream(name, std::ios::binary) << "# GHZ Y RI R 1\r\n!c\r\n" << body;
    FileErrorText.clear();
    counter = 0;
    ReadNetworkDataFile(Base(), false, 'y', r.m, 2, 1.0, true, counter);
    EXPECT_EQ(FileErrorText, "File " + name + ": wrong format") << body;
  }
}

TEST_F(TouchstoneTest, ReadingOnFromTheLastCallGivesWhatReadingFromTheStartGives) {
  // Files as the writer makes them and as a damaged or edited file may come: every call must
  // leave the same matrix bits, line counter and text either way, one call past the end included.
  const std::string head = "# GHZ Y RI R 1\r\n!c\r\n";
  const std::string p3 = " 1 2 3 4 5 6\r\n 7 8 9 10 11 12\r\n 13 14 15 16 17 18\r\n";
  const struct {
    const char* name;
    int ports;
    std::string body;
  } cases[] = {
      {"three frequencies", 3, " 1.0" + p3 + " 2.0" + p3 + " 3.0" + p3},
      {"two ports", 2, " 1 1 2 3 4 5 6 7 8\r\n 2 9 8 7 6 5 4 3 2\r\n 3 0 0 0 0 0 0 0 1\r\n"},
      {"LF line ends, no final line end", 2, " 1 1 2 3 4 5 6 7 8\n 2 9 8 7 6 5 4 3 2\n 3 0 0 0 0 0 0 0 1"},
      // a pair moved to the next line: the read runs on into the lines the count keeps for later
      {"pair on the next line", 3, " 1.0 1 2 3 4\r\n 5 6 7 8 9 10 11 12\r\n 13 14 15 16 17 18\r\n 2.0" + p3},
      {"damaged number", 3, " 1.0" + p3 + " 2.0 1 2 x 4 5 6\r\n 7 8 9 10 11 12\r\n 13 14 15 16 17 18\r\n"},
      {"last frequency cut short", 3, " 1.0" + p3 + " 2.0 1 2 3 4 5 6\r\n 7 8\r\n"},
      {"blank lines between frequencies", 2, " 1 1 2 3 4 5 6 7 8\r\n\r\n 2 9 8 7 6 5 4 3 2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(Base() + ".y" + std::to_string(c.ports) + "p", std::ios::binary) << head << c.body;
    const std::vector<ReadStep> full = ReadAll(Base(), c.ports, 5, false);
    const std::vector<ReadStep> kept = ReadAll(Base(), c.ports, 5, true);
    for (std::size_t k = 0; k < full.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(kept[k].counter, full[k].counter);
      EXPECT_EQ(kept[k].error, full[k].error);
      EXPECT_EQ(std::memcmp(kept[k].m.data(), full[k].m.data(), full[k].m.size() * sizeof(Complesso)), 0);
    }
  }
}

TEST_F(TouchstoneTest, ReaderFollowsAFileThatChangesBetweenCalls) {
  Matrix w(3), r(3);
  const auto write = [&](bool append, double value, double freq) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        w.m[i][j] = {value + i, -(value + j)};
    ASSERT_TRUE(WriteTouchstone(Base(), append, 'Y', w.m, 3, freq, true));
  };
  write(false, 10, 1.0);
  int counter = 0;
  ReadNetworkDataFile(Base(), false, 'y', r.m, 3, 1.0, true, counter);
  EXPECT_EQ(r.m[2][1].Re, 12);
  // The next frequency is appended after the first was read.
  write(true, 20, 2.0);
  ReadNetworkDataFile(Base(), true, 'y', r.m, 3, 2.0, true, counter);
  EXPECT_EQ(FileErrorText, "");
  EXPECT_EQ(r.m[2][1].Re, 22);
  EXPECT_EQ(r.m[2][1].Im, -21);
  // A new run over a file rewritten with other numbers of the same width reads the new ones.
  write(false, 30, 1.0);
  counter = 0;
  ReadNetworkDataFile(Base(), false, 'y', r.m, 3, 1.0, true, counter);
  EXPECT_EQ(FileErrorText, "");
  EXPECT_EQ(r.m[0][0].Re, 30);
  EXPECT_EQ(counter, 5);
}

} // namespace quelmar
