// Store and flag set-up shared by the chart tests: the network-data store emptied around each
// test, no simulation results, no sense layer, an empty message log.
#pragma once

#include <gtest/gtest.h>

#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/message_log.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

class ChartTest : public ::testing::Test {
protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    CreateResultLists();
    ProjectResults.ResultsAvailable = false;
    SenseLayerOn = false;
    FmEvents.ClearWindow1Click();
  }
};

// The store keeps a solved run of no structure whose sense layer is on or off: the antenna
// patterns look at the run's sense layer.
inline void KeepRunWithSenseLayer(bool on) {
  TSolvedRunData d;
  d.SenseLayerOn = on;
  KeepSolvedRun(TSolvedRun(std::move(d)));
}

// A 1 x 1 matrix.
inline OwnedComplexMatrix Scalar(Complesso v) {
  OwnedComplexMatrix m(1, 1);
  m[0][0] = v;
  return m;
}

// The admittance of a one-port whose reflection at 50 ohm is s: y = (1 - s) / (1 + s) / 50.
inline Complesso AdmittanceOfReflection(Complesso s) {
  Complesso num{1 - s.Re, -s.Im}, den{1 + s.Re, s.Im}, y;
  CDIV(num, den, y);
  CRMULT(y, 1.0 / 50, y);
  return y;
}

} // namespace quelmar
