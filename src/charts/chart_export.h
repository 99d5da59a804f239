// Touchstone files written from a chart: the current simulation as the chart's measurement
// asks (Z for Z, S for S, Y for every other measurement), and the macro model as Y. A file is
// published only when it was written completely: the data go to a private temporary file first
// and replace the target in one rename, so a failed write leaves the old file (or none) and
// never a truncated one. Failures raise std::runtime_error with the text the user sees.
#pragma once

#include <string>

#include "charts/plot_data.h"

namespace quelmar {

// The export's kind (0 Y, 1 Z, 2 S) and file-name letter ('y', 'z', 's') for a measurement.
int ExportKindOf(int measurement);
char ExportLetterOf(int measurement);
// "<letter><n>p", the extension the save dialog offers.
std::string ExportExtension(int measurement, int ports);

// While a computation goes the current simulation holds only the frequencies computed so far:
// its export is refused, and the refusal is shown to the user who asked (also while the run
// holds the other boxes). True when refused.
inline constexpr const char* ExportDuringRunText =
    "The simulation is still running: export its results when it has finished.";
bool RefuseExportDuringRun();
// Without stored results (a project never computed, or its results not loaded) there is nothing to
// write, and results computed before the structure's last edit are not its own: the export is
// refused before a file is chosen, naming that cause. True when refused.
inline constexpr const char* NoResultsToExportText =
    "There are no computed results to export: compute the project first";
bool RefuseExportWithoutResults();

// The current simulation with the chart's options (de-embedded, referred to the port, TE10
// reference) into fileName. A trace that asks for a de-embedding the store does not offer
// (DeembeddingDrawn) exports the raw results it draws, and the user is told so and why.
void ExportChartSimulation(const std::string& fileName, int measurement, bool deEmb, bool toPort, bool te10,
                           const TraceEnvironment& env);

// What the user is told when fileName got the raw results of a trace that asks for the
// de-embedding.
std::string RawExportText(const std::string& fileName);

// The name the macro-model export writes: the chosen name without its extension, then
// ".y<n>p" (whatever extension the user typed).
std::string MacroModelFileName(const std::string& chosen, int ports);

// Every frequency of the macro model, as Y, into fileName (already the final name).
void ExportMacroModel(const std::string& fileName, const MacroModelSource& model);

} // namespace quelmar
