// The checks of the frequencies a project names for its stored results that its roads' test
// (tests/app/stored_frequencies_roads_test.cpp) does not reach: a frequency named twice, a results
// file or raw results file that holds more frequencies than named, and the raw results of a
// project of more than two ports, whose frequencies span several lines each.
#include "project/stored_frequencies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netdata/touchstone.h"
#include "numerics/complex_matrix.h"
#include "platform/pascal_text.h"

namespace quelmar {
namespace {

TStoredFrequencies Sound() {
  TStoredFrequencies s;
  s.Project = "p.kvx";
  s.Frequencies = {1, 2, 3, 4};
  s.Lines = {{10, "/F=1"}, {11, "/F=2"}, {12, "/F=3"}, {13, "/F=4"}};
  s.HeaderCount = 4;
  s.DataFile = "p.dat";
  s.DataFileFrequencies = 4;
  s.RawFile = "Yp.Y2p";
  s.RawFrequencies = std::vector<double>{1, 2, 3, 4};
  return s;
}

TEST(StoredFrequencies, EachFaultIsNamed) {
  const std::string refused = "Error: the stored results of p.kvx are not loaded: ";
  const struct {
    const char* name;
    void (*edit)(TStoredFrequencies&);
    std::string fault;
  } rows[] = {
      {"sound", [](TStoredFrequencies&) {}, ""},
      // A run stopped while a standard was missing writes its raw results up to there.
      {"raw results of the first frequencies", [](TStoredFrequencies& s) { s.RawFrequencies->pop_back(); },
       ""},
      {"no raw results stamped", [](TStoredFrequencies& s) { s.RawFrequencies.reset(); }, ""},
      // A results file cut short is its reader's to tell.
      {"results file cut short", [](TStoredFrequencies& s) { s.DataFileFrequencies = 3; }, ""},
      {"a frequency named twice, to the store's tolerance",
       [](TStoredFrequencies& s) { s.Frequencies[2] = 2.000001; },
       refused + "line 12 (\"/F=3\") names the frequency of line 11 (\"/F=2\") again"},
      {"the results file holds more", [](TStoredFrequencies& s) { s.DataFileFrequencies = 5; },
       refused +
           "the results file p.dat holds the currents of 5 frequencies, lines 10 to 13 name 4 frequencies"},
      {"the raw results hold more", [](TStoredFrequencies& s) { s.RawFrequencies->push_back(5); },
       refused + "its raw results Yp.Y2p hold 5 frequencies, lines 10 to 13 name 4 frequencies"},
      {"lines that are not those read are not named",
       [](TStoredFrequencies& s) {
         s.Lines.pop_back();
         s.Frequencies[1] = -2;
       },
       refused + "frequency 2 of the list (-2 GHz) names no positive frequency in GHz"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TStoredFrequencies s = Sound();
    row.edit(s);
    EXPECT_EQ(StoredFrequenciesFault(s), row.fault);
  }
}

TEST(StoredFrequencies, LinesAreTheSectionsResultsLinesElseItsList) {
  const std::string head = "ORLIX_11_1\r\n/F=9\r\n* starting section about dielectric stack, frequencies\r\n";
  const std::string list = head + "FMIN=1\r\n/f=1\r\n/F=2\r\n/FASYMP=3\r\n";
  const std::vector<TStoredFrequencyLine> listed = StoredFrequencyLines(list);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].Number, 5u);
  EXPECT_EQ(listed[0].Text, "/f=1");
  EXPECT_EQ(listed[1].Number, 6u);
  const std::vector<TStoredFrequencyLine> apart = StoredFrequencyLines(list + "//RESULTSFREQUENCY=1\n");
  ASSERT_EQ(apart.size(), 1u);
  EXPECT_EQ(apart[0].Number, 8u);
}

TEST(StoredFrequencies, RawResultsFrequenciesOfAnyPortCount) {
  for (const int ports : {1, 2, 3, 5}) {
    SCOPED_TRACE(ports);
    OwnedComplexMatrix m(ports, ports);
    for (int i = 0; i < ports; ++i)
      for (int j = 0; j < ports; ++j)
        m[i][j] = {0.5 + i, -0.25 * j};
    PascalTextWriter out;
    for (const double f : {1.5, 2.5, 7.0})
      AppendTouchstoneFrequency(out, f == 1.5, 'Y', m.Get(), ports, f);
    out.Writeln(NotComputedCommentLine({9}));
    const std::string text = out.Take();
    EXPECT_EQ(TouchstoneDataFrequencies(text, ports), (std::vector<double>{1.5, 2.5, 7.0}));
    // A frequency cut short, or a token that is no number, is no such file.
    EXPECT_EQ(TouchstoneDataFrequencies(text.substr(0, text.rfind("7.0") + 40), ports), std::nullopt);
  }
  EXPECT_EQ(TouchstoneDataFrequencies("# GHZ Y RI R 1\r\n1 a 2 3 4 5 6 7 8\r\n", 2), std::nullopt);
}

} // namespace
} // namespace quelmar
