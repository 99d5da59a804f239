// The one place where the project file hands over to the solver-settings section that follows
// the layer names: the writer appends it, the reader reads it from the open project file, both
// with the values of other windows in ProjectSolverData. Failures are reported in FileErrorText.
#pragma once

#include <string>

namespace quelmar {

class PascalTextReader;
class PascalTextWriter;
class SolverSectionHost;

void WriteProjectSolverSection(PascalTextWriter& w, const std::string& fileName);
// `host` serves the section's load commands; null gives a headless host.
void ReadProjectSolverSection(PascalTextReader& r, const std::string& fileName, SolverSectionHost* host);
// The project's "//CMDLOADWGCALIBRATION=": the calibration window loads the file; the error text.
std::string LoadProjectCalibration(const std::string& name);

} // namespace quelmar
