// "Spice Model <n>": the document window of one broadband SPICE model. The user picks a network
// data set in CDataSource (the current simulation, optionally de-embedded, or an external data
// source), Extract appends the subcircuit netlist of that data to the text, and Save writes the
// text as a ".cir" file. Dialog answers come through the platform's dialogs; a file that cannot
// be written throws std::runtime_error with the platform's message.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netdata/circuit_window.h"

namespace quelmar {

class TFmSpiceDialog {
public:
  TFmSpiceDialog();

  // --- controls ---
  std::string Memo1; // the netlist text, lines separated by "\n"
  std::vector<std::string> SourceItems;
  int CDataSource = 0;
  bool CkDeEmbEnabled = false, CkDeEmbChecked = false;
  std::string Caption;
  bool StayOnTop = false;

  bool CircuitModified = false;
  // Solve every fit by Gauss-Jordan elimination only (the interpolation options' choice).
  bool NoSvd = false;

  std::function<void(const std::string&)> SetNodeText;
  std::function<void()> Changed;

  // --- handlers ---
  void SetText(const std::string& text); // Memo1Change
  void CDataSourceChange(int item);
  void BExtractClick() { EstraiFoster(); }
  void EstraiFoster();
  // The save dialog gets the project's base name; the chosen file (".cir" added when the name
  // has no extension) is written after the overwrite question.
  void Save1Click(const TFileChooser& choose);
  void StayonTop1Click();

private:
  void Notify() const {
    if (Changed) Changed();
  }
};

} // namespace quelmar
