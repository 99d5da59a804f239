/*
 * Edits a circuit netlist as one text, runs it over a frequency sweep and registers the result as
 * a Y-parameter data set. Sweep edits feed the limits and point count, from which the step is
 * derived; a run splits the text into lines, parses them, prepares the topology once, then solves
 * and converts one matrix per frequency. Changes made through the text setter or by appending
 * lines pass through one change handler, which marks the netlist as modified, while opening a file
 * bypasses it. Subcircuit lines take two steps: a menu command arms a flag, and the next pick in
 * the data browser consumes it.
 */
#include "netdata/circuit_window.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "layout/layout_services.h"
#include "netdata/circuit_solver.h"
#include "netdata/net_conversions.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"

namespace quelmar {

namespace {

std::string TimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // "%H:%M:%S" gives 8 characters, such as 13:05:09, plus the terminating null, so 16 bytes are
  // enough.
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
  return buf;
}

} // namespace

TFmCircuitDialog::TFmCircuitDialog() {
  CircuitDescription = "; circuit netlist: one element a line (R, L, C, G, TL, P, X, N)";
  EfStart.SetText("1.0");
  EfStop.SetText("2.0");
  EnumPoints.SetText("2");
  // The browser's list holds a raw pointer to this dialog, so the destructor has to take it out
  // again.
  FmDataBrowser.SourcePickers.push_back(this);
}

TFmCircuitDialog::~TFmCircuitDialog() {
  auto& pickers = FmDataBrowser.SourcePickers;
  pickers.erase(std::remove(pickers.begin(), pickers.end(), this), pickers.end());
}

// Splits at LF and drops CR. The remainder after the last LF is pushed even when empty, so an
// empty text gives one empty line and "a\nb" gives two lines.
std::vector<std::string> TFmCircuitDialog::Lines() const {
  std::vector<std::string> lines;
  std::string line;
  for (char c : CircuitDescription) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}

void TFmCircuitDialog::SetText(const std::string& text) {
  CircuitDescription = text;
  CircuitDescriptionChange();
}

void TFmCircuitDialog::CircuitDescriptionChange() {
  circuitModified = true;
  Notify();
}

void TFmCircuitDialog::AppendLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // The separator goes before each line, not after it, so the text gains no empty last line and
    // an empty text no empty first one.
    if (!CircuitDescription.empty()) CircuitDescription += "\n";
    CircuitDescription += line;
  }
  CircuitDescriptionChange();
}

void TFmCircuitDialog::AddLine1Click() {
  AppendLines({"; use: TL <n1> <n2> <L> <Zo> <Eeff>, where <n> are nodes, <L> length in meters, <Zo> in Ohm, "
               "and <Eeff> effective dielectric permittivity",
               "; no units have to be specified in TL", "TL 1 2 1e-2 100.0 4.0"});
}

void TFmCircuitDialog::AddSubcircuit1Click() {
  MessageDlg("Please, click on the desired Subcircuit from the Data Browser \"Ext. Data Files\" folder",
             mtInformation, {mbOK}, 0);
  selectingSubcircuit = true;
}

void TFmCircuitDialog::AddNegatemultiport1Click() {
  MessageDlg(
      "Please, click on the desired Subcircuit to be negated from the Data Browser \"Ext. Data Files\" "
      "folder",
      mtInformation, {mbOK}, 0);
  SelectingNegateCircuit = true;
}

void TFmCircuitDialog::PopupMenu1Popup() {
  // Opening the menu drops a pick that was armed but not made, so a later click in the browser
  // adds no line.
  selectingSubcircuit = SelectingNegateCircuit = false;
}

// Does nothing unless a pick is armed. The nodes are numbered from 1 as a starting point for
// editing: two ports and the name a.s2p give "X 1 2  subckt a.s2p".
void TFmCircuitDialog::SourcePicked(int /*k*/, const std::string& name, int portCount) {
  if (!selectingSubcircuit && !SelectingNegateCircuit) return;
  std::string line = selectingSubcircuit ? "X " : "N ";
  for (int i = 1; i <= portCount; ++i)
    line += std::to_string(i) + " ";
  line += " subckt " + name;
  // Clearing both flags makes one menu command yield at most one line.
  selectingSubcircuit = SelectingNegateCircuit = false;
  AppendLines({line});
}

// --- sweep ---

void TFmCircuitDialog::UpdateStep() {
  // n points span n - 1 intervals: 1 to 2 GHz with 5 points gives 0.25 GHz. Below two points the
  // step is 0, which avoids a division by zero.
  cdeltaf = cnstep >= 2 ? (cfmax - Cfmin) / (cnstep - 1) : 0;
  LabfStep = "Step " + FloatToStrF(cdeltaf, FloatFormat::General, 8, 0) + " GHz";
  Notify();
}

void TFmCircuitDialog::EfStartChange() {
  try {
    Cfmin = EvaluateExpressionText(EfStart.Text);
  } catch (const std::exception&) {
    return; // a text still being typed: nothing changes
  }
  UpdateStep();
}

void TFmCircuitDialog::EfStopChange() {
  try {
    cfmax = EvaluateExpressionText(EfStop.Text);
  } catch (const std::exception&) {
    return;
  }
  UpdateStep();
}

void TFmCircuitDialog::EnumPointsChange() {
  std::int32_t n = 0;
  if (!TryStrToInt(EnumPoints.Text, n)) return;
  // Zero and negative counts are accepted here; BRunClick refuses them before solving.
  cnstep = n;
  UpdateStep();
}

void TFmCircuitDialog::TakeSweep(const std::string& start, const std::string& stop,
                                 const std::string& points) {
  EfStart.SetText(start);
  EfStartChange();
  EfStop.SetText(stop);
  EfStopChange();
  EnumPoints.SetText(points);
  EnumPointsChange();
}

// --- run ---

std::string TFmCircuitDialog::RunFileName(int ports) const {
  const std::string tail = ".y" + std::to_string(ports) + "p";
  std::string name = ChangeFileExt(Caption, "") + tail;
  // A name is taken if the store has a data source under its upper-cased file name or if a file of
  // that name exists on disk.
  auto taken = [&](const std::string& candidate) {
    const std::string key = UpperAscii(ExtractFileName(candidate));
    return DataSourceNamed(key) || FileExists(candidate);
  };
  for (int k = 1; taken(name); ++k)
    name = Caption + std::to_string(k) + tail;
  return name;
}

void TFmCircuitDialog::BRunClick() {
  ListaComponenti.clear();
  std::string error;
  ListaComponenti = ParseNetlist(Lines(), error);
  // Must run once before the solver, which relies on ports standing first in the list and on
  // junction elements replacing nodes of three or more terminals.
  if (error.empty()) PrepareCircuitTopology(ListaComponenti, error);
  // A sweep without points would register an empty data set.
  if (error.empty() && cnstep < 1) error = "The number of points must be at least 1";
  if (!error.empty()) {
    Beep();
    MessageDlg(error, mtError, {mbOK}, 0);
    return;
  }
  BRunEnabled = false;
  LabEvaluating = true;
  Notify();
  MatrixList matrices;
  std::vector<double> frequencies;
  int ports = 0;
  const TCircuitSources& sources = StoreSources();
  double f = Cfmin;
  for (int i = 0; i < cnstep && error.empty(); ++i, f += cdeltaf) {
    OwnedComplexMatrix S = SolveCircuitAtFrequency(ListaComponenti, f, ports, error, sources);
    // On failure the solver returns an empty matrix, so the loop has to stop before the conversion
    // reads it.
    if (!error.empty()) break;
    OwnedComplexMatrix Y(ports, ports);
    PComplexMatrix y = Y.Get();
    // The 50 ohm here must match the reference impedance of the solver's scattering matrices.
    ConvertSToY(y, S.Get(), ports, {50.0, 0.0});
    matrices.push_back(std::move(Y));
    // Matrices and frequencies grow together, so equal indices belong to the same sweep point.
    frequencies.push_back(f);
  }
  // Reached after success and after a solver error alike, so the button is enabled again before
  // either outcome is reported.
  BRunEnabled = true;
  LabEvaluating = false;
  if (!error.empty()) {
    Notify();
    Beep();
    MessageDlg("Evaluation aborted: " + error, mtError, {mbOK}, 0);
    return;
  }
  const std::string name = RunFileName(ports);
  const bool written = StoreYDataSet(name, std::move(matrices), std::move(frequencies), ports);
  // A comment line, so it does not disturb later runs.
  if (written)
    AppendLines({"; successfully completed @ " + TimeText() +
                 "; results available in the External Data List " + name});
  else
    AppendLines({"; completed @ " + TimeText() + "; results kept in the External Data List as " + name +
                 ", but the file could not be written"});
}

// --- files ---

void TFmCircuitDialog::Renamed(const std::string& file) {
  if (SetNodeText) SetNodeText(ChangeFileExt(ExtractFileName(file), ""));
}

void TFmCircuitDialog::Open(const std::string& file) {
  std::string bytes;
  // Both failures throw before any member is changed, so the netlist already in the dialog stays
  // as it was.
  if (const int code = ReadFileBytes(file, bytes, kMaxNetlistBytes); code == IoCode::kFileTooLarge)
    throw std::runtime_error("The netlist " + file + " is larger than a netlist may be (" +
                             std::to_string(kMaxNetlistBytes >> 20) + " MB): it is not opened");
  else if (code != 0)
    throw std::runtime_error(IOErrorMessage(code));
  fileName = file;
  DataFilename = ChangeFileExt(file, "");
  Caption = DataFilename;
  Renamed(file);
  // Lines end in LF or CR LF; the text keeps LF.
  std::string text;
  for (char c : bytes)
    if (c != '\r') text += c;
  // One final LF is removed because Lines would turn it into an extra empty line, which the next
  // save would write out.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  // The text is the file's: there is nothing to save until it is edited.
  CircuitDescription = std::move(text);
  circuitModified = false;
  Notify();
}

void TFmCircuitDialog::WriteNetlist(const std::string& file) {
  PascalTextWriter out;
  for (const std::string& line : Lines())
    out.Writeln(line);
  const int code = out.SaveTo(file);
  // Throwing keeps callers from reaching the line that clears circuitModified, so a failed save
  // still counts as unsaved.
  if (code != 0) throw std::runtime_error(IOErrorMessage(code));
}

bool TFmCircuitDialog::ConfirmOverwrite(const std::string& file) const {
  // Writing to the netlist's own current file needs no question.
  if (!FileExists(file) || SameFileName(file, fileName)) return true;
  return MessageDlg("File " + file + " does exist: overwrite? ", mtWarning, {mbOK, mbCancel}, 0) == mrOk;
}

void TFmCircuitDialog::Save1Click(const TFileChooser& choose) {
  // A netlist that has its own file is written there again (a renamed node does not move it).
  if (ExtractFileName(fileName) != "Circuit1.net") {
    WriteNetlist(fileName);
    circuitModified = false;
    Notify();
    return;
  }
  SaveAAs1Click(choose);
}

void TFmCircuitDialog::SaveAAs1Click(const TFileChooser& choose) {
  const std::optional<std::string> chosen = choose ? choose(ChangeFileExt(Caption, ".net")) : std::nullopt;
  // A missing chooser, a cancelled choice and a refused overwrite all end here, with names and
  // text unchanged.
  if (!chosen || !ConfirmOverwrite(*chosen)) return;
  fileName = *chosen;
  DataFilename = ChangeFileExt(*chosen, "");
  WriteNetlist(*chosen);
  Caption = *chosen;
  circuitModified = false;
  Renamed(*chosen);
  Notify();
}

} // namespace quelmar
