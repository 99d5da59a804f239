#include "charts/chart_export.h"

#include <stdexcept>

#include "netdata/network_store.h"
#include "netdata/stored_results.h"
#include "netdata/touchstone.h"
#include "platform/config.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Runs write(tempName) on a file of a private folder, then publishes it as target atomically.
template <class Write> void PublishAtomically(const std::string& target, Write write) {
  const std::string failed = "Writing of file " + target + " failed";
  PrivateTempFolder folder;
  if (folder.Path().empty()) throw std::runtime_error(failed);
  const std::string temp = IncludeTrailingPathDelimiter(folder.Path()) + "export" + ExtractFileExt(target);
  write(temp);
  std::string bytes;
  if (ReadFileBytes(temp, bytes) != 0) throw std::runtime_error(failed);
  if (const int code = SaveFileAtomically(target, bytes))
    throw std::runtime_error(failed + ": " + WriteErrorText(target, code));
}

} // namespace

int ExportKindOf(int measurement) {
  return measurement == MeasZ ? 1 : measurement == MeasS ? 2 : 0;
}

char ExportLetterOf(int measurement) {
  return "yzs"[ExportKindOf(measurement)];
}

std::string ExportExtension(int measurement, int ports) {
  return std::string(1, ExportLetterOf(measurement)) + std::to_string(ports) + "p";
}

bool RefuseExportDuringRun() {
  if (!SimulationRunning()) return false;
  const TRunDialogPass askedByTheUser;
  MessageDlg(ExportDuringRunText, mtInformation, {mbOK}, 0);
  return true;
}

bool RefuseExportWithoutResults() {
  if (FrequencyList.empty() || ListRawMatrices.empty()) {
    MessageDlg(NoResultsToExportText, mtInformation, {mbOK}, 0);
    return true;
  }
  // Results computed before the structure's last edit: refused before a file is chosen too.
  if (StoredSimulationResults() != TStoredResults::OutOfDate) return false;
  MessageDlg(ResultsOutOfDateText, mtInformation, {mbOK}, 0);
  return true;
}

namespace {

// Why a file holds the raw results.
std::string RawReason() {
  const std::string& reason = DeembeddingWithheldReason();
  return DeembeddingWithheld() ? "the de-embedding of this computation was refused" +
                                     (reason.empty() ? std::string() : " (" + reason + ")")
                               : std::string("this computation has no de-embedded results");
}

} // namespace

std::string RawExportText(const std::string& fileName) {
  return fileName + " holds the raw results, not de-embedded ones: " + RawReason();
}

void ExportChartSimulation(const std::string& fileName, int measurement, bool deEmb, bool toPort, bool te10,
                           const TraceEnvironment& env) {
  // A file of results is the open structure's: those computed before its last edit are not.
  if (StoredSimulationResults() == TStoredResults::OutOfDate) throw std::runtime_error(ResultsOutOfDateText);
  const ExportInputs inputs = env.Inputs ? env.Inputs(env.Export) : CurrentExportInputs(env.Export);
  // The file holds what the chart draws.
  const bool deembedded = DeembeddingDrawn(deEmb, inputs);
  // What the file holds short of what was asked for is said in it, as comment lines after the
  // data as the run's own files end, and in the log: raw results where the trace asks for the
  // de-embedding or the run refused it, and the frequencies the run was asked for and did not
  // compute.
  const bool raw = deEmb != deembedded || (!deembedded && DeembeddingWithheld());
  const std::vector<double>& missing = FrequenciesNotComputed();
  // De-embedded results the run found uncertain say how far, as the run's own file does.
  const std::string caution = deembedded ? DeembeddedResultsCaution() : std::string();
  PascalTextWriter notes;
  if (raw) notes.Writeln("! Raw results, not de-embedded: " + RawReason());
  if (!missing.empty()) notes.Writeln(NotComputedCommentLine(missing));
  if (!caution.empty()) notes.Writeln("! These de-embedded results may be " + caution);
  PublishAtomically(fileName, [&](const std::string& temp) {
    try {
      ExportTouchstone(temp, deembedded, toPort, te10, ExportKindOf(measurement), env.awg, true, inputs);
      if ((raw || !missing.empty() || !caution.empty()) && notes.AppendTo(temp) != 0)
        throw std::runtime_error("");
    } catch (const std::runtime_error&) {
      throw std::runtime_error("Writing of file " + fileName + " failed");
    }
  });
  if (!missing.empty())
    LogAdd("Warning: " + fileName + " holds the computed frequencies only: the network parameters at " +
           FrequenciesText(missing) + " were asked and not computed");
  if (!caution.empty()) LogAdd("Warning: the de-embedded results in " + fileName + " may be " + caution);
  if (!raw) return;
  const std::string text = RawExportText(fileName);
  LogAdd("Warning: " + text);
  // The user who asked for the de-embedding by the chart's box hears of it at once.
  if (deEmb != deembedded) MessageDlg(text, mtWarning, {mbOK}, 0);
}

std::string MacroModelFileName(const std::string& chosen, int ports) {
  return TouchstoneFileName(ChangeFileExt(chosen, ""), 'y', ports, true);
}

void ExportMacroModel(const std::string& fileName, const MacroModelSource& model) {
  if (!model.Matrices || !model.Frequencies) throw std::runtime_error("macro-model not available");
  PublishAtomically(fileName, [&](const std::string& temp) {
    const std::size_t count = std::min(model.Matrices->size(), model.Frequencies->size());
    for (std::size_t i = 0; i < count; ++i)
      if (!WriteTouchstone(temp, i > 0, 'y', (*model.Matrices)[i].Get(), model.Ports, (*model.Frequencies)[i],
                           false))
        throw std::runtime_error("Writing of file " + fileName + " failed");
  });
}

} // namespace quelmar
