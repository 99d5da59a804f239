// Macro model (FmMacroModel, "MacroModel Builder Ver. 1.0"): a fast stand-in for the
// electromagnetic analysis in two variables, frequency and one project variable. The builder
// runs the analysis at a few values of the variable and keeps, per value, the rational-fit
// coefficients of every Y element fitted from Y and from Z. Evaluating the model interpolates
// each coefficient over the variable (natural cubic spline or straight lines) and then the
// rational functions at any frequency; where the Y- and Z-based results disagree, the one whose
// nearest denominator root lies farther from the frequency is taken. The charts, the tuner and
// the optimizer can work on the model instead of the analysis. What lies around the core (the
// computation command, the adaptive sweep, the stored results) is reached through
// TMacroModelHost, which tests replace.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "design/macro_model_file.h"
#include "netdata/network_store.h"

namespace quelmar {

class TMacroModelHost {
public:
  virtual ~TMacroModelHost() = default;
  // The adaptive sweep at the variable's upper bound; its frequencies become the model's. Without
  // a sweep installed in DesignServices, the plain computation command.
  virtual void AdaptiveSweep();
  // The computation command on the project as it stands (at UserFrequencyList).
  virtual void Compute();
  virtual int PortCount() const;
  // The stored results the fits take: frequencies [GHz] and Y, de-embedded when the project has
  // de-embedding data; false when the store holds no current results or a matrix cannot be had.
  virtual bool StoredResults(std::vector<double>& f, MatrixList& Y);
};

class TFmMacroModel {
public:
  // The model (built or loaded) and its state.
  TMacroModelData model;
  bool macromodelAvailable = false;
  bool macromodelEvaluated = false;
  bool PossiblyCorruptedResult = false;
  std::string macroModelFIleName;
  // Coefficients interpolated at the last evaluated parameter, from the Y and the Z fits.
  TCoeffMatrix iAM, iAiM, iBM, iBiM, iAMz, iAiMz, iBMz, iBiMz;
  // Roots (real, imaginary) of the denominators of the interpolated Y- and Z-based fits, in X.
  std::vector<std::pair<double, double>> PoleYList, PoleZList;
  // The model's Y on its frequency grid for the charts.
  MatrixList MacroModelMatrixList;
  std::vector<double> MacromodelfrequencyList; // [GHz]
  int pnumporte = 0;                           // port count of the matrices in the list

  // Controls.
  std::vector<std::string> ComboVarItems;
  int ComboVarIndex = -1;
  std::string ComboVar; // the combo's text
  std::string ComboStep = "3";
  std::string ELowerB, EUpperB;
  int EnumInterpPInSF = 250; // points of the charts' model grid, 5..10000
  bool CbCorrectbyZ = true;
  std::string Ethereshold = "1e-3";
  bool cbLinear = true;
  bool CbZ = false; // always take the Z-based result (hidden)
  bool ProgressVisible = false;
  int ProgressMax = 0, ProgressPosition = 0;
  std::function<void()> Changed;

  void BRefreshClick();
  void ComboVarChange();
  void BCreateMacroModelClick(TMacroModelHost& host);
  void BCreateMacroModelClick();
  // Interpolates every coefficient at parameter; false without a model or when the spline
  // refuses the steps.
  bool EvaluateMacroModel(double parameter);
  // The model's Y at freq [GHz] for the last evaluated parameter; success false (and an empty
  // matrix) before an evaluation or without a model.
  OwnedComplexMatrix GetMacroModeledY(double freq, bool& success);
  // The charts' lists at the variable's current value over FMinGHz..FMaxGHz.
  void FillMacroModelMatrixList();
  // New and Open: the previous project's model goes, and the windows that offer it hide their
  // boxes.
  void ResetMacroModel();
  void SaveMacroModelToFile(const std::string& filename);
  // Loads the model; on any failure the previous model stays as it was and the reason is shown.
  void GetMacroModelFromFile(const std::string& filename);
  void EtheresholdExit();
  void cbLinearClick();

  // The boxes of the tuner, the optimizer and the charts follow the model's availability.
  void ShowModelBoxes();
  void NotifyChanged() {
    if (Changed) Changed();
  }

private:
  void RefillVariableItems();
  void FreeChartLists();
  // The build's confirmations and checks of the step count and the bounds; false when refused.
  bool AcceptBuildRequest(int& steps, double& lower, double& upper);
  // The computation and the fits at every step of the variable; false when aborted or a step
  // gave no model.
  bool SimulateAndFitSteps(TMacroModelHost& host, TMacroModelData& m, const std::vector<double>& frequencies);
  double CurrentParameter() const;
};

extern TFmMacroModel FmMacroModel;

// The windows around the model: the charts' boxes "Use MacroModel as source" follow its
// availability (installed by the chart windows' program).
struct TMacroModelServices {
  std::function<void()> AvailabilityChanged;
};
extern TMacroModelServices MacroModelServices;

// Installs the model's source for the charts.
void InstallMacroModelServices();
// The project save's ".mmd": whether it was written (a failure is logged).
bool SaveMacroModelBeside(const std::string& mmdName);

inline constexpr const char* MacroModelLoadedText =
    "A macro model is available in this project and correctly loaded; you can tune a parameter by using the "
    "tuning slider and see real-time modification of the parameter in any chart, if the selected datasource "
    "is \"Current EM Simulation\" and  you have selected \"Use Macromodel as source\"";

} // namespace quelmar
