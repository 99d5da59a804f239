/*
 * Evaluates a far field over a grid of directions and turns one component of it into a height
 * field. EValuateFarField gathers the run, the excitation and the sense-layer cells and lets
 * Evaluate fill the four matrices and their extremes; Make3DPlot then has FillPlot pick the rows,
 * the range and the scale texts from them. A change of quantity, component or dB therefore needs
 * FillPlot alone, while a new excitation needs the evaluation first, the order the two field-exit
 * handlers keep.
 */
#include "glviews/far_field_window.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "layout/port.h"
#include "layout/port_excitation.h"
#include "layout/state.h"
#include "numerics/physical_constants.h"
#include "numerics/scalar_helpers.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
constexpr int G = TFarFieldPlotGL::GridSize;

// Callers start both bounds at 0, so the interval contains 0 even when the values have one sign.
void Widen(double v, double& lo, double& hi) {
  hi = std::max(hi, v);
  lo = std::min(lo, v);
}

// |v| in dB; a zero gives -2e101 (far below any plot).
double Decibel(double v) {
  return 20 * SafeLog10(std::abs(v));
}
} // namespace

TFarFieldPlotGL::TFarFieldPlotGL() : Eteta(G * G), Ephi(G * G), ELHCP(G * G), ERHCP(G * G) {}

// The entries count from 1 but the indices from 0; without ports both indices are -1, which the
// users of the port list check for.
void TFarFieldPlotGL::InitializeListOfPorts(int numPorts) {
  ComboPort.clear();
  for (int i = 1; i <= numPorts; ++i)
    ComboPort.push_back(IntToStr(i));
  ComboPortIndex = ComboPortListIndex = numPorts > 0 ? 0 : -1;
  CFrequency.Clear();
}

// The extremes are reset first because Widen can only enlarge them. With p = i * Ephi / sqrt(2),
// the circular components are Etheta - p and Etheta + p; Etheta = 1 and Ephi = 0 give 1 in both.
void TFarFieldPlotGL::Evaluate(const std::function<FarField(double theta, double phi)>& field) {
  rmassimoEteta = rmassimoEphi = rminimoEteta = rminimoEphi = 0;
  imassimoEteta = imassimoEphi = iminimoEteta = iminimoEphi = 0;
  mmassimoEteta = mmassimoEphi = mminimoEteta = mminimoEphi = 0;
  const double invSqrt2 = 1 / std::sqrt(2.0);
  for (int i = 0; i < G; ++i)
    for (int j = 0; j < G; ++j) {
      const FarField f = field(Theta(i), Phi(j));
      const std::complex<double> et{f.Etheta.Re, f.Etheta.Im}, ep{f.Ephi.Re, f.Ephi.Im};
      // Only the phi part carries the 1/sqrt(2) of the circular components.
      const std::complex<double> p = ep * std::complex<double>(0, 1) * invSqrt2;
      // Theta selects the block and phi the place in it: i = 2, j = 3 is element 103.
      const int k = i * G + j;
      Eteta[k] = et;
      Ephi[k] = ep;
      ELHCP[k] = et - p;
      ERHCP[k] = et + p;
      Widen(et.real(), rminimoEteta, rmassimoEteta);
      Widen(et.imag(), iminimoEteta, imassimoEteta);
      Widen(std::abs(et), mminimoEteta, mmassimoEteta);
      Widen(ep.real(), rminimoEphi, rmassimoEphi);
      Widen(ep.imag(), iminimoEphi, imassimoEphi);
      Widen(std::abs(ep), mminimoEphi, mmassimoEphi);
    }
}

// Everything that can be refused or fail to parse is read before Evaluate starts, so such an error
// leaves the previous matrices and extremes in place. Without the sense layer the extremes are
// zeroed but the matrices are kept.
bool TFarFieldPlotGL::EValuateFarField() {
  if (!Run->SenseLayerOn) {
    rmassimoEteta = rmassimoEphi = rminimoEteta = rminimoEphi = 0;
    imassimoEteta = imassimoEphi = iminimoEteta = iminimoEphi = 0;
    mmassimoEteta = mmassimoEphi = mminimoEteta = mminimoEphi = 0;
    MessageDlg("A sense Layer (menu Actions/Add Sense Layer) is needed in order to have this plot available",
               mtInformation, {mbOK}, 0);
    return false;
  }
  const int fi = CFrequency.Selected();
  if (fi < 0 || fi >= Run.FrequencyCount()) throw std::runtime_error("No frequency selected");
  const double fGHz = Run->Frequencies[static_cast<std::size_t>(fi)];
  // The wave number follows FAsymp when the run has an asymptotic solution, whereas omega below
  // stays with the selected frequency.
  const double k = K0PerGHz * (Run->AsymptoticAvailable ? Run->FAsymp : fGHz);
  const double omega = AngularFrequencyOfGHz(fGHz); // [rad/s]
  const double V = EvaluateExpression(EVoltage);
  const double R = EvaluateExpression(EDistance);
  // A port index of -1, no selection, is passed on as 0.
  const SenseLayerCells cells = SenseLayerOf(Run, fi, std::max(ComboPortIndex, 0), CbMultiPortExcitation, V);
  const double rho = Run->SenseLayerResistivity;
  Evaluate([&](double theta, double phi) { return FarFieldComponents(R, k, theta, phi, rho, omega, cells); });
  return true;
}

void TFarFieldPlotGL::FillPlot() {
  const TMatrix& m = Component == TFarFieldComponent::Etheta  ? Eteta
                     : Component == TFarFieldComponent::Ephi  ? Ephi
                     : Component == TFarFieldComponent::ELHCP ? ELHCP
                                                              : ERHCP;
  Array2D.assign(G, std::vector<double>(G));
  for (int r = 0; r < G; ++r)
    for (int s = 0; s < G; ++s) {
      // The matrix is read transposed: the row r is the azimuth and s the elevation, so x of the
      // plot runs over theta and y over phi.
      const std::complex<double> e = m[s * G + r];
      double v = Quantity == TFarFieldQuantity::Modulus    ? std::abs(e)
                 : Quantity == TFarFieldQuantity::RealPart ? e.real()
                                                           : e.imag();
      if (dB) v = Decibel(v);
      Array2D[r][s] = v;
    }
  const bool theta = Component == TFarFieldComponent::Etheta;
  double hi = 0, lo = 0;
  switch (Quantity) {
  case TFarFieldQuantity::Modulus:
    hi = theta ? mmassimoEteta : mmassimoEphi;
    lo = theta ? mminimoEteta : mminimoEphi;
    break;
  case TFarFieldQuantity::RealPart:
    hi = theta ? rmassimoEteta : rmassimoEphi;
    lo = theta ? rminimoEteta : rminimoEphi;
    break;
  case TFarFieldQuantity::ImaginaryPart:
    hi = theta ? imassimoEteta : imassimoEphi;
    lo = theta ? iminimoEteta : iminimoEphi;
    break;
  }
  // Magnitudes for every quantity: parts that are all negative still scale the plot.
  double range = std::max(std::abs(hi), std::abs(lo));
  // The absolute value keeps the range positive for small fields too: an extreme of 0.01 is -40 dB
  // and gives 40.
  if (dB) range = std::abs(Decibel(range));
  massimo = range;
  // Ten texts in steps of a fifth of the range, leaving out zero: a range of 10 gives -10, -8, -6,
  // -4, -2 and then 2, 4, 6, 8, 10.
  const double s = range / 5;
  for (int k = 0; k < 5; ++k)
    SpaceTexts[k] = FloatToStrF(-range + k * s, FloatFormat::General, 4, 1);
  for (int k = 0; k < 5; ++k)
    SpaceTexts[5 + k] = FloatToStrF((k + 1) * s, FloatFormat::General, 4, 1);
}

// Without results the rows of the last plot stay as they are.
void TFarFieldPlotGL::Make3DPlot() {
  if (ResultFrequencyCount <= 0) {
    MessageDlg("No result to display; 3D Graph will be not updated", mtWarning, {mbOK}, 0);
    return;
  }
  FillPlot();
}

void TFarFieldPlotGL::HeightFieldGetHeight(double x, double y, double& z, TColor4& colour) const {
  if (Array2D.empty()) return;
  constexpr double step = 0.04;
  // The step 0.04 makes 51 vertices for 50 samples, so index 50 at the far edge is clamped to 49.
  const int i = int(std::nearbyint((x + 1) / step)), j = int(std::nearbyint((y + 1) / step));
  const auto& row = Array2D[std::clamp(j, 0, int(Array2D.size()) - 1)];
  const double v = row[std::clamp(i, 0, int(row.size()) - 1)];
  // The floor avoids dividing by zero for a field that is zero throughout. In dB, -60 in a range
  // of 40 gives z = -1.5, below the grid.
  z = v / std::max(std::abs(massimo), 1e-10);
  const double t = (z + 1) / 2; // blue at -1, violet at 0, red at 1; not clamped
  colour = {t, 0, 1 - t, 1};
}

// The callback keeps a pointer to this object, which must stay alive and in place while the spec
// is in use.
THeightFieldSpec TFarFieldPlotGL::HeightField() const {
  THeightFieldSpec spec{-1, 1, 0.04, -1, 1, 0.04, {}};
  spec.GetHeight = [this](double x, double y, double& z, TColor4& c) { HeightFieldGetHeight(x, y, z, c); };
  return spec;
}

// An index outside the list, such as -1, changes neither the selection nor the two texts.
void TFarFieldPlotGL::ComboPortListChange(int index) {
  if (index < 0 || index >= int(ListaPorte.size())) return;
  ComboPortListIndex = index;
  EExVoltage = ListaPorte[index]->ExpAmplitude;
  EPhase = ListaPorte[index]->ExpPhase;
}

void TFarFieldPlotGL::EExVoltageExit(const std::string& text) {
  EvaluateExpression(text); // a text that does not evaluate raises and stores nothing
  EExVoltage = text;
  if (ComboPortListIndex >= 0 && ComboPortListIndex < int(ListaPorte.size()))
    SetPortExcitation(*ListaPorte[ComboPortListIndex], text, ListaPorte[ComboPortListIndex]->ExpPhase);
  if (EValuateFarField()) Make3DPlot();
}

// Counterpart of EExVoltageExit: the new phase goes to the port together with the amplitude it
// already has. The text is evaluated just to be checked, and the expression itself is stored.
void TFarFieldPlotGL::EPhaseExit(const std::string& text) {
  EvaluateExpression(text);
  EPhase = text;
  if (ComboPortListIndex >= 0 && ComboPortListIndex < int(ListaPorte.size()))
    SetPortExcitation(*ListaPorte[ComboPortListIndex], ListaPorte[ComboPortListIndex]->ExpAmplitude, text);
  if (EValuateFarField()) Make3DPlot();
}

} // namespace quelmar
