// The export settings the open project asks for: the automatic de-embedding sides and the
// project's "Correct calibration near resonance", and the waveguide calibration window's state. Every road
// that writes or shows de-embedded results (export command, charts, parametric runs, optimizer, scripts)
// builds them here, so a setting saved with the project reaches all of them alike.
#pragma once

#include "netdata/touchstone_export.h"

namespace quelmar {

ExportEnvironment ProjectExportEnvironment();

} // namespace quelmar
