#include "netdata/circuit_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "circuit_fixtures.h"
#include "numerics/physical_constants.h"
#include "platform/number_text.h"

namespace quelmar {
namespace {

using Cx = std::complex<double>;
const double kC = 1 / std::sqrt(Mu0Eps0); // the speed of light of the element formulas [m/s]

TEST(PrepareCircuitTopology, JunctionsPortsFirstAndMessages) {
  std::string error;
  TDeviceList list = ParseNetlist({"R 1 0 50", "r 1 0 50", "R 1 0 50", "P 2", "R 2 1 10", "P 1"}, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(PrepareCircuitTopology(list, error), 5);
  EXPECT_EQ(error, "");
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0]->fKind, 'P');
  EXPECT_EQ(list[0]->fConnectionList[0], "2");
  EXPECT_EQ(list[1]->fKind, 'P');
  EXPECT_EQ(list[1]->fConnectionList[0], "IN5"); // the port was the fifth terminal on node 1
  EXPECT_EQ(list.back()->fKind, 'I');
  EXPECT_EQ(list.back()->fConnectionList, std::vector<std::string>({"IN1", "IN2", "IN3", "IN4", "IN5"}));

  const struct {
    std::vector<std::string> lines;
    std::string error;
  } cases[] = {
      {{"P 1", "R 1 2 50", "R 3 0 50"}, "Node 3 is floating"}, // the last floating node is named
      {{"R 1 2 50", "R 2 0 50"}, "No ports specified!"},
      {{"R 1 2 50"}, "No ports specified!"},
  };
  for (const auto& c : cases) {
    TDeviceList l = ParseNetlist(c.lines, error);
    PrepareCircuitTopology(l, error);
    EXPECT_EQ(error, c.error);
  }
}

TEST(PrepareCircuitTopology, JunctionNamesSkipTheUsersNodeNames) {
  std::string error;
  TDeviceList list = ParseNetlist({"P in1", "R in1 0 50", "R in1 0 50"}, error);
  PrepareCircuitTopology(list, error);
  EXPECT_EQ(list.back()->fConnectionList, std::vector<std::string>({"IN2", "IN3", "IN4"}));
  // Solved correctly: 25 ohm to ground.
  const Solved s =
      SolveNetlist({"P in1", "R in1 0 50", "R in1 0 50", "R 1 in2 5", "R in2 0 5", "R 1 0 5"}, 1.0);
  ASSERT_EQ(s.Error, "");
  EXPECT_NEAR(s(0, 0).real(), (25.0 - 50) / (25.0 + 50), 1e-12);
}

// Lumped one-ports against the load's reflection (Z - 50)/(Z + 50), on both solution paths.
TEST(SolveCircuitAtFrequency, LumpedLoadsMatchTheirReflection) {
  const double f = 1.5;
  const double w = 2 * std::numbers::pi * f * 1e9;
  const struct {
    std::vector<std::string> lines;
    Cx z;
  } cases[] = {
      {{"P 1", "R 1 0 50"}, 50},
      {{"P 1", "R 1 0 100"}, 100},
      {{"P 1", "R 1 0 50", "R 1 0 50", "R 1 gnd 50"}, 50.0 / 3}, // three on one node: a junction
      {{"P a", "R A 0 50"}, 50},                                 // node names match in any case
      {{"P 1", "R 1 1 30", "R 1 0 50"}, 50},                     // a resistor shorted on itself
      {{"P 1", "G 1 0 10 m"}, 100},
      {{"P 1", "L 1 0 2 nH"}, Cx(0, w * 2e-9)},
      {{"P 1", "C 1 0 1.0 pF"}, Cx(0, -1 / (w * 1e-12))},
      {{"P 1", "R 1 2 20", "L 2 3 1 nH", "C 3 0 2 pF"}, Cx(20, w * 1e-9 - 1 / (w * 2e-12))},
  };
  for (const auto& c : cases)
    for (CircuitSolvePath path : {CircuitSolvePath::Fast, CircuitSolvePath::Reference}) {
      const Solved s = SolveNetlist(c.lines, f, path);
      ASSERT_EQ(s.Error, "") << c.lines[1];
      ASSERT_EQ(s.Ports, 1);
      const Cx expected = (c.z - 50.0) / (c.z + 50.0);
      EXPECT_NEAR(std::abs(s(0, 0) - expected), 0, 1e-9) << c.lines[1];
    }
}

// A lossless line of impedance z = Zo/50 (normalised) and electrical length theta between two
// 50 ohm ports: with D = 2 cos(theta) + j (z + 1/z) sin(theta),
// S11 = S22 = j (z - 1/z) sin(theta) / D and S21 = S12 = 2 / D.
TEST(SolveCircuitAtFrequency, LineBetweenTwoPortsMatchesTheClosedForm) {
  const double Zo = 100, eeff = 4, fq = 2.5; // quarter wave at 2.5 GHz
  const double len = kC / (fq * 1e9 * std::sqrt(eeff)) / 4;
  const std::vector<std::string> net = {
      "P 1", "TL 1 2 " + FloatToStrF(len, FloatFormat::General, 17, 0) + " 100 4", "P 2"};
  for (double f : {fq, 1.0, 3.7}) {
    const double theta = 2 * std::numbers::pi * f * 1e9 * std::sqrt(eeff) * len / kC;
    const double z = Zo / 50;
    const Cx D = 2 * std::cos(theta) + Cx(0, (z + 1 / z) * std::sin(theta));
    const Cx s11 = Cx(0, (z - 1 / z) * std::sin(theta)) / D, s21 = 2.0 / D;
    const Solved s = SolveNetlist(net, f);
    ASSERT_EQ(s.Error, "");
    EXPECT_NEAR(std::abs(s(0, 0) - s11), 0, 1e-9) << f;
    EXPECT_NEAR(std::abs(s(1, 1) - s11), 0, 1e-9) << f;
    EXPECT_NEAR(std::abs(s(1, 0) - s21), 0, 1e-9) << f;
    EXPECT_NEAR(std::abs(s(0, 1) - s21), 0, 1e-9) << f;
  }
  // At the quarter wave: S11 = (z - 1/z)/(z + 1/z) = 0.6, S21 = -0.8 j.
  const Solved q = SolveNetlist(net, fq);
  EXPECT_NEAR(q(0, 0).real(), 0.6, 1e-12);
  EXPECT_NEAR(q(1, 0).imag(), -0.8, 1e-12);
  // A line with one end on ground is a shorted stub: at a quarter wave an open circuit.
  const Solved stub = SolveNetlist({"P 1", net[1].substr(0, 5) + "0" + net[1].substr(6)}, fq);
  ASSERT_EQ(stub.Error, "");
  EXPECT_NEAR(std::abs(stub(0, 0) - 1.0), 0, 1e-9);
}

// 100 ohm in series, then 100 ohm to ground, between two 50 ohm ports. By hand: the input sees
// 100 + (100 || 50) = 133.33 ohm, S11 = 83.33/183.33 = 5/11; with a source of 2 V behind 50 ohm
// the output node carries 2 * 33.33/183.33 = 4/11 = S21. Seen from port 2: 50 || (100 + 50) gives
// 37.5 ohm... in parallel with the 100 ohm: 100 || 150 = 60 ohm, S22 = 10/110 = 1/11.
TEST(SolveCircuitAtFrequency, ResistiveDividerMatchesTheHandResultInPortOrder) {
  const Solved s = SolveNetlist({"P 1", "R 1 2 100", "R 2 0 100", "P 2"}, 1.0);
  ASSERT_EQ(s.Error, "");
  EXPECT_NEAR(s(0, 0).real(), 5.0 / 11, 1e-12);
  EXPECT_NEAR(s(1, 0).real(), 4.0 / 11, 1e-12);
  EXPECT_NEAR(s(0, 1).real(), 4.0 / 11, 1e-12);
  EXPECT_NEAR(s(1, 1).real(), 1.0 / 11, 1e-12);
  // Ports listed as P 2 then P 1: the first row and column belong to node 2; element order
  // does not matter.
  const Solved r = SolveNetlist({"R 2 0 100", "P 2", "R 1 2 100", "P 1"}, 1.0);
  ASSERT_EQ(r.Error, "");
  EXPECT_NEAR(r(0, 0).real(), 1.0 / 11, 1e-12);
  EXPECT_NEAR(r(1, 1).real(), 5.0 / 11, 1e-12);
}

TEST(SolveCircuitAtFrequency, SubcircuitsExactInterpolatedNegatedAndRefused) {
  TestSources src;
  // A conductance growing linearly with frequency: interpolation is then exact.
  src.AddOnePort("LOAD.Y1P", {1.0, 2.0, 3.0}, [](double f) { return Cx(0.01 * f, 0.002); });
  src.AddOnePort("BAD.Y1P", {1.0, 3.0, 2.0}, [](double) { return Cx(0.02, 0); });
  auto gamma = [](Cx y) { return (1.0 - 50.0 * y) / (1.0 + 50.0 * y); };
  for (double f : {1.0, 1.5, 2.0, 2.75}) {
    const Solved s = SolveNetlist({"P 1", "X 1 SUBCKT /data/load.y1p"}, f, src.View());
    ASSERT_EQ(s.Error, "");
    EXPECT_NEAR(std::abs(s(0, 0) - gamma(Cx(0.01 * f, 0.002))), 0, 1e-9) << f;
  }
  // A multiport and its negation in parallel cancel.
  const Solved cancel =
      SolveNetlist({"P 1", "X 1 SUBCKT load.y1p", "N 1 SUBCKT load.y1p", "R 1 0 50"}, 1.5, src.View());
  ASSERT_EQ(cancel.Error, "");
  EXPECT_NEAR(std::abs(cancel(0, 0)), 0, 1e-9);

  const struct {
    std::vector<std::string> lines;
    double f;
    std::string error;
  } refused[] = {
      {{"P 1", "X 1 SUBCKT load.y1p "},
       1.0,
       "Subcircuit load.y1p  not found between currently available data files"},
      {{"P 1", "X 1 2 SUBCKT load.y1p", "R 2 0 5"}, 1.0, "Subcircuit load.y1p: Unmatched number of ports"},
      {{"P 1", "X 1 SUBCKT load.y1p"},
       3.1,
       "Subcircuit load.y1p: Data for required frequency interval not available"},
      {{"P 1", "X 1 SUBCKT bad.y1p"}, 1.5, "Subcircuit bad.y1p: frequencies of the data set do not ascend"},
      {{"P 1", "C 1 0 1 pF"}, 0.0, "Zero capacitance: not allowed"},
  };
  for (const auto& c : refused) {
    const Solved s = SolveNetlist(c.lines, c.f, src.View());
    EXPECT_EQ(s.Error, c.error);
    EXPECT_EQ(s.S.Get(), nullptr);
  }
}

TEST(SolveCircuitAtFrequency, SingularConnectionIsReported) {
  // Two open ends (conductances too small to change S = 1) joined at a node that nothing else
  // touches: the waves between them are not determined.
  const Solved s = SolveNetlist({"P 1", "R 1 0 50", "G 2 0 1e-30", "G 2 0 1e-30"}, 1.0);
  EXPECT_EQ(s.Error, "Unable to complete circuit calculation @ 1 GHz: singular matrix");
}

// The fast path (pairwise joins) and the reference path (the whole connection matrix inverted)
// agree to round-off on circuits with junctions, lines, subcircuits and several ports.
TEST(SolveCircuitAtFrequency, FastPathAgreesWithTheReferencePath) {
  TestSources src;
  src.AddOnePort("A.Y1P", {0.5, 4.0}, [](double f) { return Cx(0.003 * f, -0.01 / f); });
  const std::vector<std::vector<std::string>> nets = {
      {"P 1", "L 1 2 3 nH", "C 2 0 1 pF", "L 2 3 3 nH", "C 3 0 1 pF", "T 3 4 0.02 70 2.2", "P 4"},
      {"P 1", "P 2", "P 3", "R 1 2 10", "R 2 3 20", "R 3 1 30", "C 1 0 1 pF", "X 2 SUBCKT a.y1p"},
      {"P 1", "R 1 2 25", "R 1 2 75", "T 2 0 0.01 40 3", "L 2 5 1 nH", "N 5 SUBCKT a.y1p", "P 2"},
      {"P 1", "R 1 2 25", "R 1 2 75", "P 2"}, // parallel elements: 18.75 ohm in series
  };
  for (const auto& net : nets)
    for (double f : {0.7, 2.0, 3.3}) {
      const Solved a = SolveNetlist(net, f, src.View(), CircuitSolvePath::Fast);
      const Solved b = SolveNetlist(net, f, src.View(), CircuitSolvePath::Reference);
      ASSERT_EQ(a.Error, "");
      ASSERT_EQ(b.Error, "");
      ASSERT_EQ(a.Ports, b.Ports);
      for (int i = 0; i < a.Ports; ++i)
        for (int k = 0; k < a.Ports; ++k)
          EXPECT_NEAR(std::abs(a(i, k) - b(i, k)), 0, 1e-11) << net[1] << " f=" << f;
    }
}

} // namespace
} // namespace quelmar
