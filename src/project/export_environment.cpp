/*
 * Reads the project's current export settings afresh on each call: per-side de-embedding flags,
 * the near-resonance option and the calibration window's state, which is asked about ports 1 and 2
 * separately.
 */
#include "project/export_environment.h"

#include "netdata/waveguide_window.h"
#include "project/deembed_standards.h"
#include "project/project_state.h"

namespace quelmar {

ExportEnvironment ProjectExportEnvironment() {
  ExportEnvironment env;
  env.AutoDeEmb = AutoDeEmb;
  env.CorrectNearResonance = ProjectSolverData.cbCorrect;
  env.CbCalibration = FmWaveguide.CbCalibration;
  env.CalibratePort1 = FmWaveguide.CalibrationAtPort(1);
  env.CalibratePort2 = FmWaveguide.CalibrationAtPort(2);
  env.IndexCalibration = FmWaveguide.IndexCalibration;
  env.CalibrationOK = FmWaveguide.CalibrationOK();
  return env;
}

} // namespace quelmar
