// "Differential ports": new ports from the admittances of the current simulation or of a data
// source. Each system port gets a user number u (u != 0, |u| <= R): ports with the same number
// are tied in parallel (push-push), a number -u forms a differential pair with +u (push-pull,
// worked in Z: the pair's port voltage is V_D - V_E at current +I/-I). The result, ports 1..K
// in user order, is written as a Touchstone Y file and becomes a new data source. Numbering
// errors are dialogs; failed Y/Z inversions are message-log lines.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "netdata/circuit_window.h"
#include "netdata/data_browser.h"

namespace quelmar {

// What the algebra reports besides the matrices: an error text, for a dialog or for the log.
struct TDifferentialOutcome {
  std::string Error;
  bool LogOnly = false;
};

// The result matrices (K x K, one per input matrix) of the user numbers of ports 1..R.
TDifferentialOutcome DifferentialMatrices(const MatrixList& Y, int R, const std::vector<int>& user,
                                          MatrixList& out, int& K);

class TFmDifferentialCreator : public TDifferentialPortsPeer {
public:
  TFmDifferentialCreator();
  ~TFmDifferentialCreator() override;
  TFmDifferentialCreator(const TFmDifferentialCreator&) = delete;
  TFmDifferentialCreator& operator=(const TFmDifferentialCreator&) = delete;

  // --- controls ---
  std::vector<std::array<std::string, 2>> GridPorts; // row 0: the column headers
  std::vector<std::string> SourceItems;
  int CDataSource = 0;
  bool CkDeEmbEnabled = false, CkDeEmbChecked = false;
  std::string StatusBar1 = "Source: current EM simulation";
  std::string Hint;
  bool Visible = false;
  static const std::vector<std::string> Memo1;

  std::function<void()> Changed;

  // --- handlers ---
  void FormCreate();
  void InitializeListOfPorts(int numPorts) override;
  void AppendSource(const std::string& name) override;
  void ShowSources() override;
  void SourceRemoved(int k) override;
  void CDataSourceChange(int item);
  void BCreateClick(const TFileChooser& choose);
  void BCancelClick();

private:
  void Notify() const {
    if (Changed) Changed();
  }
};

extern TFmDifferentialCreator* FmDifferentialCreator;

} // namespace quelmar
