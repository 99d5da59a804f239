/*
 * Checks the conversions between admittance and scattering matrices against closed-form values, by
 * round trip and on bad input. The conversions write through a PComplexMatrix taken from an owning
 * matrix, and the tests read the result from that owner. Failures arrive outside the matrices: a
 * singular solve in the FmEvents log, a wrong port count at the box hook. Both outlive a test, so
 * each test that uses one clears it at its end.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/layout_services.h"
#include "layout_services_scope.h"
#include "netdata/net_conversions.h"
#include "netdata/net_reports.h"
#include "platform/message_log.h"

namespace quelmar {

namespace {

constexpr Complesso Z50{50, 0};

// Entries are taken row by row, so for n = 3 element [1][2] is entry 5; fewer than n * n values
// would be read past the end.
OwnedComplexMatrix MatrixOf(int n, std::vector<Complesso> entries) {
  OwnedComplexMatrix m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      m[i][j] = entries[static_cast<std::size_t>(i * n + j)];
  return m;
}

void ExpectNear(Complesso a, Complesso b, double tol, const std::string& what) {
  EXPECT_NEAR(a.Re, b.Re, tol) << what;
  EXPECT_NEAR(a.Im, b.Im, tol) << what;
}

// The port members PortReferencesOf works with; the result of an evaluated expression is expected
// back in Zo.
struct PortData {
  Complesso Zo{50, 0};
  std::string ZoExpRe;
  std::string ZoExpIm;
};

} // namespace

TEST(NetConversions, OnePortClosedForms) {
  struct Case {
    Complesso y;
    Complesso s;
  } cases[] = {
      {{0.02, 0}, {0, 0}},        // matched load
      {{0, 0}, {1, 0}},           // open
      {{0.04, 0}, {-1.0 / 3, 0}}, // 25 ohm: (50 - 25) / ... = (y0 - y)/(y0 + y)
  };
  for (const auto& c : cases) {
    // Built afresh for each case because the conversion overwrites it: y = 0.04 gives Z0 y = 2,
    // and (1 - 2)/(1 + 2) = -1/3 is read from the same element.
    OwnedComplexMatrix m = MatrixOf(1, {c.y});
    PComplexMatrix s = m.Get();
    ConvertYToS(s, m.Get(), 1, Z50); // output aliases the input
    ExpectNear(m[0][0], c.s, 1e-15, "Y->S");
  }
  OwnedComplexMatrix s = MatrixOf(1, {{0, 0}});
  OwnedComplexMatrix y(1, 1);
  PComplexMatrix yp = y.Get();
  ConvertSToY(yp, s.Get(), 1, Z50);
  ExpectNear(y[0][0], {0.02, 0}, 1e-17, "S=0 -> Y");
}

TEST(NetConversions, QuarterWaveMatchedLineTransmitsFully) {
  // Lossless 50-ohm line, 90 degrees long: Y11 = -j cot(theta)/Z0 = 0, Y21 = j/(Z0 sin theta).
  // Matched on both sides: S11 = 0 and S21 = exp(-j theta) = -j.
  OwnedComplexMatrix y = MatrixOf(2, {{0, 0}, {0, 0.02}, {0, 0.02}, {0, 0}});
  OwnedComplexMatrix s(2, 2);
  PComplexMatrix sp = s.Get();
  ConvertYToS(sp, y.Get(), 2, Z50);
  ExpectNear(s[0][0], {0, 0}, 1e-15, "S11");
  ExpectNear(s[1][0], {0, -1}, 1e-15, "S21");
  ExpectNear(s[0][1], {0, -1}, 1e-15, "S12");
  EXPECT_EQ(y[1][0].Im, 0.02); // input untouched
}

TEST(NetConversions, RoundTripYToSToYRecoversAThreePort) {
  OwnedComplexMatrix y = MatrixOf(3, {{0.03, 0.01},
                                      {-0.01, 0.002},
                                      {0.004, -0.001},
                                      {-0.01, 0.002},
                                      {0.02, -0.03},
                                      {-0.005, 0.0},
                                      {0.004, -0.001},
                                      {-0.005, 0.0},
                                      {0.01, 0.02}});
  OwnedComplexMatrix s(3, 3), back(3, 3);
  PComplexMatrix sp = s.Get(), bp = back.Get();
  // The imaginary part matters to the work-space check below: for entry [1][2] it expects (50 +
  // 5j)(-0.005) = -0.25 - 0.025j.
  const Complesso zref{50, 5};
  ConvertYToS(sp, y.Get(), 3, zref);
  ConvertSToY(bp, sp, 3, zref);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      ExpectNear(back[i][j], y[i][j], 1e-15, "entry");
  // S was work space: it now holds Zref * Y.
  Complesso zy;
  CMULT(zref, y[1][2], zy);
  ExpectNear(s[1][2], zy, 1e-14, "S as work space");
}

TEST(NetConversions, HugeAdmittancePartsAreClippedBeforeConversion) {
  OwnedComplexMatrix huge = MatrixOf(1, {{3e9, -5e12}});
  OwnedComplexMatrix clipped = MatrixOf(1, {{1e9, -1e9}});
  OwnedComplexMatrix s1(1, 1), s2(1, 1);
  PComplexMatrix a = s1.Get(), b = s2.Get();
  ConvertYToS(a, huge.Get(), 1, Z50);
  ConvertYToS(b, clipped.Get(), 1, Z50);
  // Exact equality carries this test: Re S is about -1 with or without the limit, but the
  // unclipped value would differ from s2 by roughly 2e-11.
  EXPECT_EQ(s1[0][0], s2[0][0]);
  EXPECT_NEAR(s1[0][0].Re, -1, 1e-9);
}

TEST(NetConversions, SingularSToYIsLoggedAndCompletes) {
  // The log is shared between tests, so it is emptied first; the single line counted below then
  // belongs to this conversion.
  FmEvents.ClearWindow1Click();
  OwnedComplexMatrix s = MatrixOf(1, {{-1, 0}}); // I + S singular: a short
  OwnedComplexMatrix y(1, 1);
  PComplexMatrix yp = y.Get();
  ConvertSToY(yp, s.Get(), 1, Z50);
  ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 1);
  EXPECT_EQ(FmEvents.Memo1.Lines[0], "Error while converting S matrix to Y matrix: No solution does exist");
  FmEvents.ClearWindow1Click();
}

TEST(NetConversions, PerPortReferenceFollowsPortExpressions) {
  std::vector<std::string> boxes;
  SetNetErrorBoxHook([&](const std::string& t) { boxes.push_back(t); });
  struct : TLayoutServices {
    double EvaluateAtFrequency(const std::string& text, double fHz) override {
      // Fails for any other text, so a port with empty expressions must not be sent to the
      // evaluator.
      EXPECT_EQ(text, "50 + f/1e9");
      return 50 + fHz / 1e9;
    }
  } evaluator;
  const LayoutServicesScope scope(evaluator);
  OwnedComplexMatrix y = MatrixOf(2, {{0.03, 0.01}, {-0.01, 0.002}, {-0.01, 0.002}, {0.02, -0.03}});
  std::vector<PortData> portData(2);
  std::vector<PortData*> ports = {&portData[0], &portData[1]};

  // Zo = 50 on every port matches the single-reference conversion.
  OwnedComplexMatrix s(2, 2), ref(2, 2);
  PComplexMatrix sp = s.Get(), rp = ref.Get();
  ConvertYToSPerPort(sp, y.Get(), 2, PortReferencesOf(ports), 1.0);
  ConvertYToS(rp, y.Get(), 2, Z50);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      ExpectNear(s[i][j], ref[i][j], 1e-14, "Zo 50");

  // An expression in f (Hz) gives 52 ohm at 2 GHz and stays in the port.
  portData[1].ZoExpRe = "50 + f/1e9";
  // The frequency is passed in GHz but evaluated in Hz: 2.0 arrives as 2e9, and 50 + 2e9/1e9 is
  // exactly 52.
  ConvertYToSPerPort(sp, y.Get(), 2, PortReferencesOf(ports), 2.0);
  EXPECT_EQ(portData[1].Zo.Re, 52);
  EXPECT_EQ(portData[0].Zo.Re, 50);

  // A size mismatch reports and leaves S as it was.
  const Complesso before = s[0][0];
  ports.pop_back();
  ConvertYToSPerPort(sp, y.Get(), 2, PortReferencesOf(ports), 2.0);
  EXPECT_EQ(s[0][0], before);
  // One box in total also shows that the earlier conversions reported nothing.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error: The size of the S matrix does not match the number of ports");
  // The hook captures boxes by reference, so it must be removed before that vector is destroyed.
  SetNetErrorBoxHook(nullptr);
}

} // namespace quelmar
