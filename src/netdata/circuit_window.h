// "Circuit": the document window of one netlist. Holds the netlist text, the sweep fields
// (start and stop [GHz] as expressions of project variables, number of points), the file the
// netlist lives in, and the run that solves the circuit at every point of the sweep and keeps
// the result as a new data source of the store (admittances, a Touchstone Y file beside the
// netlist) registered with the data browser. Errors are shown in dialogs; file failures throw
// std::runtime_error with the platform's message.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netdata/circuit_netlist.h"
#include "netdata/data_browser.h"
#include "platform/edit_field.h"

namespace quelmar {

// The most a netlist file may hold: a netlist is a line per element, and one far beyond this
// would keep the editor laying its text out for minutes. A larger file is refused before it is
// read.
inline constexpr std::uint64_t kMaxNetlistBytes = std::uint64_t{1} << 20; // [B]

// Asks for a file name, starting from the given one; nothing when cancelled.
using TFileChooser = std::function<std::optional<std::string>(const std::string& initial)>;

class TFmCircuitDialog : public TSourcePicker {
public:
  TFmCircuitDialog();
  ~TFmCircuitDialog() override;
  TFmCircuitDialog(const TFmCircuitDialog&) = delete;
  TFmCircuitDialog& operator=(const TFmCircuitDialog&) = delete;

  // --- controls ---
  std::string CircuitDescription; // the netlist, lines separated by "\n"
  TEditField EfStart, EfStop, EnumPoints;
  std::string LabfStep = "Step: 1 GHz";
  bool LabEvaluating = false; // "Evaluating...Please wait" shown
  bool BRunEnabled = true;
  std::string Caption;

  // --- fields ---
  double Cfmin = 1.0;   // [GHz]
  double cfmax = 2.0;   // [GHz]
  double cdeltaf = 1.0; // [GHz]
  int cnstep = 2;
  std::string fileName = "Circuit1.net";
  std::string DataFilename = "Circuit";
  TDeviceList ListaComponenti;
  bool selectingSubcircuit = false;
  bool SelectingNegateCircuit = false;
  bool circuitModified = false;

  // The browser node of this window gets a new text (set by the window's adapter).
  std::function<void(const std::string&)> SetNodeText;
  std::function<void()> Changed;

  // --- handlers ---
  void SetText(const std::string& text); // the user edited the netlist
  void EfStartChange();
  void EfStopChange();
  void EnumPointsChange();
  // A new window takes the project's sweep texts, through the change handlers.
  void TakeSweep(const std::string& start, const std::string& stop, const std::string& points);
  void BRunClick();
  // The open dialog confirmed this file. The text is the file's, not modified. A file that cannot
  // be read, or is larger than kMaxNetlistBytes, throws std::runtime_error naming it, and the
  // window keeps its netlist.
  void Open(const std::string& file);
  void Save1Click(const TFileChooser& choose);
  void SaveAAs1Click(const TFileChooser& choose);
  void AddResistor1Click() { AppendLines({"R 1 0 1.0 kOhm"}); }
  void AddInductance1Click() { AppendLines({"L 1 0 1.0 uH"}); }
  void AddCapacitor1Click() { AppendLines({"C 1 0 1.0 pF"}); }
  void AddLine1Click();
  void AddPort1Click() { AppendLines({"P 1 "}); }
  void AddSubcircuit1Click();
  void AddNegatemultiport1Click();
  void PopupMenu1Popup();
  void SourcePicked(int k, const std::string& name, int portCount) override;

  std::vector<std::string> Lines() const;

private:
  void CircuitDescriptionChange();
  void AppendLines(const std::vector<std::string>& lines);
  void UpdateStep();
  void WriteNetlist(const std::string& file);
  bool ConfirmOverwrite(const std::string& file) const;
  void Renamed(const std::string& file);
  std::string RunFileName(int ports) const;
  void Notify() const {
    if (Changed) Changed();
  }
};

} // namespace quelmar
