// TFarFieldPlotGL, caption "3D Plot": the far field of the sense-layer currents over 50
// elevations (theta from -90 deg in pi/50 steps) by 50 azimuths (phi from -180 deg in 2 pi/50
// steps), shown as a height field: E-theta, E-phi or the two circular components, as real part,
// imaginary part or modulus, linear or in dB [V/m]. The matrices are indexed [theta][phi].
#pragma once

#include <array>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "charts/far_field.h"
#include "glviews/scene.h"
#include "netdata/solved_run.h"

namespace quelmar {

enum class TFarFieldQuantity { RealPart, ImaginaryPart, Modulus };
enum class TFarFieldComponent { Etheta, Ephi, ELHCP, ERHCP };

class TFarFieldPlotGL {
public:
  static constexpr int GridSize = 50;
  static double Theta(int i) { return i * 0.06283185307179587 - 1.5707963267948966; } // [rad]
  static double Phi(int j) { return j * 0.12566370614359174 - 3.141592653589793; }    // [rad]

  TFarFieldPlotGL();

  using TMatrix = std::vector<std::complex<double>>; // GridSize x GridSize, [i * GridSize + j]
  TMatrix Eteta, Ephi, ELHCP, ERHCP;
  double rmassimoEteta = 0, rmassimoEphi = 0, rminimoEteta = 0, rminimoEphi = 0;
  double imassimoEteta = 0, imassimoEphi = 0, iminimoEteta = 0, iminimoEphi = 0;
  double mmassimoEteta = 0, mmassimoEphi = 0, mminimoEteta = 0, mminimoEphi = 0;
  double massimo = 0; // the plot range [V/m or dB]
  // Rows of the last plot: row r (azimuth j = r) holds 50 values over the elevation index.
  std::vector<std::vector<double>> Array2D;
  std::array<std::string, 10> SpaceTexts; // the height scale, -range .. range

  // --- controls ---
  TFarFieldQuantity Quantity = TFarFieldQuantity::Modulus;
  TFarFieldComponent Component = TFarFieldComponent::Etheta;
  bool dB = false, ShowGrid = true, ShowAxes = true, ShowScale = false;
  std::vector<std::string> ComboPort; // port numbers
  int ComboPortIndex = -1, ComboPortListIndex = -1;
  TRunFrequencySelector CFrequency; // the frequencies of Run
  bool CbMultiPortExcitation = false;
  std::string EVoltage = "1", EDistance = "0", EExVoltage = "1", EPhase = "1";

  // The run the view evaluates: the store's, taken when a run's results are ready.
  TSolvedRun Run;

  void InitializeListOfPorts(int numPorts);
  // Fills the four matrices and the statistics from the field of every grid direction.
  void Evaluate(const std::function<FarField(double theta, double phi)>& field);
  // The evaluation of Run at the selected frequency through FarFieldComponents: false (after the
  // information) without the sense layer. Parser errors and a missing frequency throw.
  bool EValuateFarField();
  // Rows, range and scale texts of the marked quantity and component.
  void FillPlot();
  // The plot: the warning without results, else FillPlot.
  void Make3DPlot();
  // Height and colour of the vertex at (x, y) of the -1..1 sampling grid (step 0.04).
  void HeightFieldGetHeight(double x, double y, double& z, TColor4& colour) const;
  THeightFieldSpec HeightField() const;
  // The selected port's excitation texts; leaving either field stores it in the port and
  // re-evaluates.
  void ComboPortListChange(int index);
  void EExVoltageExit(const std::string& text);
  void EPhaseExit(const std::string& text);
};

} // namespace quelmar
