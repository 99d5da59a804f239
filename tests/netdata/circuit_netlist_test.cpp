/*
 * Checks the path from netlist text to the scattering matrix of a single element. ParseNetlist
 * turns lines into a device list or reports the first fault through an error string, and
 * ComponentMatrix turns one device into a matrix at a given frequency in GHz, with its size as a
 * second output. Both signal failure through that string, paired with an empty list or a null
 * matrix, so the tests check the message and the result together.
 */
#include "netdata/circuit_netlist.h"

#include <gtest/gtest.h>

namespace quelmar {
namespace {

// The whole netlist is given, not just the faulty line, so a case can place valid or skipped lines
// before the fault and show how lines are counted.
struct ParseErrorCase {
  std::vector<std::string> lines;
  std::string error;
};

TEST(ParseNetlist, RefusesLinesWithTheirMessageAndZeroBasedLineNumber) {
  const std::vector<ParseErrorCase> cases = {
      {{".end"}, "Unknown component type at line 0"},
      {{"; comment", "Q 1 2 3"}, "Unknown component type at line 1"},
      {{"R"}, "Missing nodes at line 0"},
      {{"R 1"}, "Missing Component Value at line 0"},
      {{"R 1 2"}, "Wrong Component Value at line 0"},
      {{"R 1 2 50k"}, "Wrong Component Value at line 0"},
      {{"C 1 0 1.0pF"}, "Wrong Component Value at line 0"},
      {{"T 1"}, "Missing Length value at line 0"},
      {{"T 1 2"}, "Wrong Component Value at line 0; no units has to be specified in TLine"},
      {{"T 1 2 1cm 50 1"}, "Wrong Component Value at line 0; no units has to be specified in TLine"},
      {{"T 1 2 0 50 1"}, "Wrong Value of Length at line 0: it cannot be zero"},
      {{"T 1 2 0.01"}, "Wrong Zo Value at line 0; no units has to be specified in TLine"},
      {{"T 1 2 0.01 0 1"}, "Wrong Value of Zo at line 0: it cannot be zero"},
      {{"T 1 2 0.01 50"}, "Wrong Value of EEff at line 0"},
      {{"T 1 2 0.01 50 x"}, "Wrong Value of EEff at line 0"},
      {{"T 1 2 0.01 50 -1"}, "Wrong Value of EEff at line 0: it cannot be zero or negative"},
      {{"P"}, "Missing nodes at line 0"},
      {{"X 1 2 a.s2p"}, "Missing SUBCKT symbol at line 0"},
      {{"X 1 2SUBCKT a.s2p"}, "Missing SUBCKT symbol at line 0"},
      {{"X 1 2 SUBCKT"}, "No name specified for subcircuit at line 0"},
      {{"N 0 gnd SUBCKT a.s2p"}, "No node specified for subcircuit a.s2p at line 0"},
      // Elements that would have no terminal to join or no node for a port's wave.
      {{"R 0 GND 50"}, "Both nodes on ground at line 0"},
      {{"T 0 0 0.01 50 1"}, "Both nodes on ground at line 0"},
      {{"P 1", "P gnd"}, "Port on ground at line 1"},
  };
  for (const auto& c : cases) {
    std::string error;
    const TDeviceList list = ParseNetlist(c.lines, error);
    EXPECT_EQ(error, c.error) << c.lines.back();
    // A fault discards the devices already read: in the last case "P 1" is valid, yet the refusal
    // of "P gnd" leaves nothing in the list.
    EXPECT_TRUE(list.empty());
  }
}

// One netlist covers the accepted spellings: names with digits or extra letters (R1, TL),
// lower-case kinds and keywords, exponents, and trailing text.
TEST(ParseNetlist, ReadsElementsNodesValuesAndNames) {
  std::string error;
  const TDeviceList list =
      ParseNetlist({"", "* title", "/ note", "  ; remark", "R1 1 0 50", "c12 a B 1.0 pF", "C 1 0 1.0 PF",
                    "L 1 2 1.0 uH junk", "TL 1 2 1e-2 100.0 4.0", "P 1 rest",
                    "X 1 2 subckt C:\\data\\amp.s2p", "N 1 0 3 SUBCKT my set  "},
                   error);
  ASSERT_EQ(error, "");
  // Twelve lines go in; the blank one and those starting with *, / or ; (even after spaces) yield
  // no device, which leaves eight. The indices below count devices, not lines.
  ASSERT_EQ(list.size(), 8u);
  const TDevice& r = *list[0];
  EXPECT_EQ(r.fKind, 'R');
  // The line names nodes 1 and 0, but 0 is ground and is not stored, so a grounded resistor has a
  // single connection.
  EXPECT_EQ(r.fConnectionList, std::vector<std::string>({"1"}));
  EXPECT_EQ(r.fValue, 50);
  EXPECT_EQ(list[1]->fConnectionList, std::vector<std::string>({"a", "B"}));
  // Just the prefix letter of "pF" is kept, and fValue is not checked here; UnitPrefixFactor
  // supplies the scale.
  EXPECT_EQ(list[1]->fUnit, 'p');
  EXPECT_EQ(UnitPrefixFactor(list[1]->fUnit), 1e-12);
  EXPECT_EQ(UnitPrefixFactor(list[2]->fUnit), 1.0); // prefixes are case-sensitive: P is none
  // The word "junk" after the unit is ignored, just as "rest" is after the port's node below.
  EXPECT_EQ(list[3]->fUnit, 'u');
  const TDevice& t = *list[4];
  EXPECT_EQ(t.fKind, 'T');
  EXPECT_EQ(t.fValue, 1e-2);
  EXPECT_EQ(t.fValue2, 100.0);
  EXPECT_EQ(t.fValue3, 4.0);
  EXPECT_EQ(list[5]->fConnectionList, std::vector<std::string>({"1"}));
  EXPECT_EQ(list[6]->fName, "C:\\data\\amp.s2p");
  EXPECT_EQ(list[6]->fConnectionList, std::vector<std::string>({"1", "2"}));
  // Blanks inside and after the name belong to it; ground words are dropped from the nodes.
  EXPECT_EQ(list[7]->fName, "my set  ");
  EXPECT_EQ(list[7]->fConnectionList, std::vector<std::string>({"1", "3"}));
}

TEST(ParseNetlist, EmptyOrCommentOnlyTextGivesAnEmptyList) {
  // Starts with old text to prove that a successful parse clears the string; callers test it for
  // emptiness, so a leftover message would read as a failure.
  std::string error = "old";
  EXPECT_TRUE(ParseNetlist({}, error).empty());
  EXPECT_EQ(error, "");
  EXPECT_TRUE(ParseNetlist({"; a", "*b"}, error).empty());
  EXPECT_EQ(error, "");
}

// These lines all parse; the refusal comes when the matrix is built, since it can depend on the
// frequency. The 1 pF capacitor is refused because f is 0, where its admittance 2*pi*f*C vanishes,
// while the resistor is refused at 1 GHz for its own value.
TEST(ComponentMatrix, RefusesValuesThatGiveNoAdmittance) {
  const struct {
    std::string line;
    double f;
    std::string error;
  } cases[] = {
      {"C 1 0 1 pF", 0.0, "Zero capacitance: not allowed"},
      {"L 1 2 1 nH", 0.0, "Zero inductance: not allowed"},
      {"R 1 2 0", 1.0, "Zero resistance: not allowed"},
      {"G 1 2 0", 1.0, "Zero conductance: not allowed"},
      {"T 1 2 0.01 50 1", 0.0, "singularity of Y matrix @0 GHz"},
      {"X 1 SUBCKT c:/x/none.s1p", 1.0,
       "Subcircuit c:/x/none.s1p not found between currently available data files"},
  };
  // Holds no sources, so the subcircuit's name cannot be found.
  const TCircuitSources none;
  for (const auto& c : cases) {
    std::string error;
    const TDeviceList list = ParseNetlist({c.line}, error);
    // Stops the test if parsing failed, because the list would then be empty and list[0] below
    // invalid.
    ASSERT_EQ(error, "");
    int size = -1;
    const OwnedComplexMatrix S = ComponentMatrix(*list[0], c.f, size, error, none);
    EXPECT_EQ(error, c.error) << c.line;
    EXPECT_EQ(S.Get(), nullptr);
  }
}

TEST(ComponentMatrix, JunctionAndPortMatricesAreIdeal) {
  const TCircuitSources none;
  // Built by hand rather than parsed; the matrix takes its size from the number of connections,
  // here three.
  TDevice j;
  j.fKind = 'I';
  j.fConnectionList = {"IN1", "IN2", "IN3"};
  int size = 0;
  std::string error;
  const OwnedComplexMatrix S = ComponentMatrix(j, 1.0, size, error, none);
  ASSERT_EQ(size, 3);
  // Three equal lines meeting: reflection (2 - 3)/3, transmission 2/3.
  EXPECT_DOUBLE_EQ(S[1][1].Re, -1.0 / 3);
  EXPECT_DOUBLE_EQ(S[0][2].Re, 2.0 / 3);
  TDevice port;
  port.fKind = 'P';
  port.fConnectionList = {"1"};
  const OwnedComplexMatrix P = ComponentMatrix(port, 1.0, size, error, none);
  EXPECT_EQ(size, 1);
  // A zero reflection means the port absorbs the wave that reaches it, as a matched termination
  // does.
  EXPECT_EQ(P[0][0], ComplexZero);
}

} // namespace
} // namespace quelmar
