#include "netdata/touchstone_export.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/net_reports.h"
#include "netdata/network_store.h"
#include "netdata/passivity.h"
#include "netdata/touchstone.h"
#include "numerics/geometry.h"
#include "numerics/physical_constants.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr Complesso Zref50{50.0, 0.0};
constexpr double Pi = std::numbers::pi;

OwnedComplexMatrix Copy(PComplexMatrix M, int n) {
  return OwnedComplexMatrix::CopyOf(M, n, n);
}

// `failed`, when given, is set once a conversion's inversion fails (the result is then what the
// failed inversion left, no conversion of the input).
OwnedComplexMatrix YToS(PComplexMatrix Y, int n, bool* failed = nullptr) {
  OwnedComplexMatrix S(n, n);
  PComplexMatrix s = S.Get();
  std::uint8_t err = 0;
  ConvertYToS(s, Y, n, Zref50, err);
  if (err != 0 && failed != nullptr) *failed = true;
  return S;
}

// S is left untouched (the conversion works on a copy).
OwnedComplexMatrix SToY(PComplexMatrix S, int n, bool* failed = nullptr) {
  OwnedComplexMatrix work = Copy(S, n), Y(n, n);
  PComplexMatrix y = Y.Get();
  std::uint8_t err = 0;
  ConvertSToY(y, work.Get(), n, Zref50, err);
  if (err != 0 && failed != nullptr) *failed = true;
  return Y;
}

OwnedComplexMatrix Inverse(PComplexMatrix M, int n, const std::string& failureText) {
  OwnedComplexMatrix inv(n, n);
  std::uint8_t err = 0;
  ComplexMatrixInverse(n, M, inv.Get(), err);
  if (err != 0) ShowNetErrorBox(failureText + MatrixErrorText(err));
  return inv;
}

// S = (z + I)^-1 (z - I) for a normalised impedance matrix z (inversion failure unreported).
OwnedComplexMatrix NormalisedZToS(const OwnedComplexMatrix& z, int n) {
  OwnedComplexMatrix A(n, n), B(n, n), S(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      A[i][j] = B[i][j] = z[i][j];
      if (i == j) {
        A[i][j].Re += 1.0;
        B[i][j].Re -= 1.0;
      }
    }
  std::uint8_t err = 0;
  PComplexMatrix a = A.Get();
  ComplexMatrixInverse(n, a, a, err);
  ComplexMatrixProduct(a, B.Get(), S.Get(), n, n, n, n, err);
  return S;
}

// The port references with the calibrated ports referred to Zte without expressions: those
// ports get copies, so the project's own ports never hold the temporary reference, not even
// while a conversion lets window events run or after an error of another port's expression.
class SubstitutedReferences {
public:
  SubstitutedReferences(const std::vector<PortReference>& ports, const std::vector<int>& which, Complesso zte)
      : refs_(ports), zo_(which.size(), zte), re_(which.size()), im_(which.size()) {
    for (std::size_t k = 0; k < which.size(); ++k)
      refs_[static_cast<std::size_t>(which[k])] = {&zo_[k], &re_[k], &im_[k]};
  }
  const std::vector<PortReference>& Get() const { return refs_; }

private:
  std::vector<PortReference> refs_;
  std::vector<Complesso> zo_;
  std::vector<std::string> re_, im_;
};

// Some port is referred to something else than 50 ohm (within 1e-9 on each part) or follows
// an expression.
bool AnyOwnReference(const std::vector<PortReference>& ports) {
  for (const PortReference& p : ports)
    if (!IsEqualAbs(p.Zo->Re, 50.0) || !IsEqualAbs(p.Zo->Im, 0.0) || !p.ZoExpRe->empty() ||
        !p.ZoExpIm->empty())
      return true;
  return false;
}

} // namespace

Complesso TE10WaveImpedance(double f, double awg, double eps) {
  // beta^2 = omega^2 eps0 eps mu0 - (pi/a)^2; the wave impedance omega mu0 / beta.
  const double omega = 2 * Pi * f * 1e9;
  const double beta2 = omega * omega * Eps0 * eps * Mu0 - (Pi / awg) * (Pi / awg);
  if (beta2 > 0) return {OmegaMu0PerGHz * f / std::sqrt(beta2), 0.0};
  LogAdd("Warning: waveguide below cut-off at f " + ShortestText(f) + " GHz");
  // Exactly at cut-off the impedance is unbounded: take the clipping limit of the conversions.
  if (beta2 == 0) return {0.0, 1e9};
  return {0.0, OmegaMu0PerGHz * f / std::sqrt(-beta2)};
}

ExportInputs CurrentExportInputs(const ExportEnvironment& env) {
  ExportInputs in;
  DeembedSetup& s = in.Setup;
  s.n = static_cast<int>(ListaPorte.size());
  const TPortList* lists[4] = {&ListaPorteDL, &ListaPorteDR, &ListaPorteDT, &ListaPorteDB};
  for (std::size_t k = 0; k < 4; ++k)
    s.StandardPortCounts[k] = static_cast<int>(lists[k]->size());
  s.Shapes = ShapePortsOf(ListaOggetti);
  s.SideHasPorts = SideHasPorts;
  s.AutoDeEmb = env.AutoDeEmb;
  s.RightWallPMC = RightWallPMC;
  s.RightWallSymmetry = RightWallSymmetry;
  s.LowerWallPMC = LowerWallPMC;
  s.LowerWallSymmetry = LowerWallSymmetry;
  in.Ports = PortReferencesOf(ListaPorte);
  in.FillingPermittivity = EpsLayer[2].Re;
  in.Env = env;
  return in;
}

TExportRoad::TExportRoad(const ExportInputs& inputs, bool DeEmb, bool ToPort, bool TE10, int Kind, double awg,
                         RoadStyle style)
    : in_(inputs), deEmb_(DeEmb), toPort_(ToPort), te10_(TE10), awg_(awg), n_(inputs.Setup.n), style_(style) {
  // Kinds beyond S (the parametric run's other measurements) are written as Y, the kind its
  // file name announces.
  kind_ = (Kind == 1) ? ExportKind::Z : (Kind == 2) ? ExportKind::S : ExportKind::Y;
  const ExportEnvironment& env = in_.Env;
  count_ = static_cast<int>(std::min(FrequencyList.size(), ListRawMatrices.size()));
  if (deEmb_)
    for (std::size_t s = 0; s < 4; ++s)
      if (in_.Setup.SideHasPorts[s]) count_ = std::min(count_, static_cast<int>(StdYMatrices[s].size()));
  // A de-embedding that failed the run's checks gives no point to any view or export.
  if (deEmb_ && DeembeddingWithheld()) count_ = 0;
  wg_ = n_ == 2 && env.CbCalibration && (env.CalibratePort1 || env.CalibratePort2) && env.CalibrationOK;
  if (wg_) {
    // The calibration source must be a 2-port with a point for every exported frequency.
    const int j = env.IndexCalibration;
    if (j < 0 || j >= static_cast<int>(ExtDataSources.size()) ||
        ExtDataSources[static_cast<std::size_t>(j)].PortCount != 2) {
      wg_ = false;
    } else {
      const auto& freqs = ExtDataSources[static_cast<std::size_t>(j)].Frequencies;
      const auto& mats = ExtDataSources[static_cast<std::size_t>(j)].Matrices;
      count_ = std::min({count_, static_cast<int>(freqs.size()), static_cast<int>(mats.size())});
    }
  }
  keepY = env.KeepCalibratedMatrices;
}

bool TExportRoad::Snapshot(int i, Point& p) const {
  const auto k = static_cast<std::size_t>(i);
  if (i < 0 || k >= FrequencyList.size() || k >= ListRawMatrices.size()) return false;
  // A stored Y of another order belongs to another structure: never read past its entries.
  if (ListRawMatrices[k].Rows() != n_ || ListRawMatrices[k].Cols() != n_) return false;
  p.f = FrequencyList[k];
  p.Y = Copy(ListRawMatrices[k].Get(), n_);
  if (deEmb_)
    for (std::size_t s = 0; s < 4; ++s) {
      if (!in_.Setup.SideHasPorts[s]) continue;
      if (k >= StdYMatrices[s].size()) return false;
      const OwnedComplexMatrix& stored = StdYMatrices[s][k];
      // A standard of another size belongs to another structure: not usable.
      if (stored.Rows() == in_.Setup.StandardPortCounts[s]) p.Ystd[s] = Copy(stored.Get(), stored.Rows());
    }
  if (wg_) {
    const auto j = static_cast<std::size_t>(in_.Env.IndexCalibration);
    if (j >= ExtDataSources.size() || k >= ExtDataSources[j].Matrices.size() ||
        k >= ExtDataSources[j].Frequencies.size())
      return false;
    p.fCal = ExtDataSources[j].Frequencies[k];
    p.Ycal = Copy(ExtDataSources[j].Matrices[k].Get(), 2);
  }
  return true;
}

void TExportRoad::ApplyCalibration(const Point& p, OwnedComplexMatrix& S, double& f) {
  f = p.fCal;
  OwnedComplexMatrix E = YToS(p.Ycal.Get(), 2);
  OwnedComplexMatrix out(2, 2);
  std::uint8_t err = 0;
  ApplyWaveguideCalibration(S.Get(), E.Get(), 2, in_.Env.CalibratePort1, in_.Env.CalibratePort2, out.Get(),
                            err);
  if (err != 0) ShowNetErrorBox("Error while Computing Waveguide de-embedding: " + MatrixErrorText(err));
  S = std::move(out);
}

void TExportRoad::DeembedRoad(Point& p, OwnedComplexMatrix& result, char& letter, double& f) {
  const DeembedSetup& setup = in_.Setup;
  PComplexMatrix Y = p.Y.Get();
  clipped_ = ClippedAdmittance(Y, n_);
  StandardMatrices Ystd{}, Sstd{};
  std::array<OwnedComplexMatrix, 4> standardS;
  for (std::size_t s = 0; s < 4; ++s) {
    const OwnedComplexMatrix& stored = p.Ystd[s];
    if (!stored.Get()) continue;
    const int m = stored.Rows();
    Ystd[s] = stored.Get();
    // The scattering standards carry the doubling themselves; the Y-domain routines apply it
    // to the stored matrices on their own.
    OwnedComplexMatrix y = Copy(stored.Get(), m);
    const double factor = setup.StandardFactor(static_cast<int>(s));
    if (factor != 1.0)
      for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c)
          CRMULT(y[r][c], factor, y[r][c]);
    clipped_ = std::max(clipped_, ClippedAdmittance(y.Get(), m));
    standardS[s] = YToS(y.Get(), m, &failed_);
    Sstd[s] = standardS[s].Get();
  }

  OwnedComplexMatrix S;
  OwnedComplexMatrix Yc(n_, n_);
  const bool correct = in_.Env.CorrectNearResonance;
  if (!toPort_) {
    OwnedComplexMatrix Sraw = YToS(Y, n_, &failed_);
    OwnedComplexMatrix Sc(n_, n_);
    std::uint8_t err = 0;
    ConnectDeembedStandards(Sraw.Get(), Sstd, setup, Sc.Get(), err);
    if (err != 0 && style_ == RoadStyle::Chart)
      ShowNetErrorBox("Error while Computing de-embedding: " + MatrixErrorText(err));
    if (err != 0) failed_ = true;
    Yc = SToY(Sc.Get(), n_, &failed_);
    if (correct)
      DeembedFromStandardsCorrected(Yc.Get(), Ystd, setup, true, f, state_, Yc.Get());
    else
      DeembedFromStandards(Yc.Get(), Ystd, setup, true, f, Yc.Get());
  } else if (correct) {
    // Referred to the ports the export corrects every side, with or without the resonance
    // variant; the charts' resonance variant corrects only the automatic sides.
    DeembedFromStandardsCorrected(Y, Ystd, setup, style_ == RoadStyle::Chart, f, state_, Yc.Get());
  } else {
    DeembedFromStandards(Y, Ystd, setup, false, f, Yc.Get());
  }
  clipped_ = std::max(clipped_, ClippedAdmittance(Yc.Get(), n_));
  S = YToS(Yc.Get(), n_, &failed_);

  if (wg_) {
    ApplyCalibration(p, S, f);
    letter = 'S';
  }
  switch (kind_) {
  case ExportKind::Z: {
    OwnedComplexMatrix y = SToY(S.Get(), n_, &failed_);
    result = Inverse(y.Get(), n_, "Error while converting S matrix to Z matrix: ");
    letter = 'Z';
    break;
  }
  case ExportKind::Y:
    result = SToY(S.Get(), n_, &failed_);
    letter = 'Y';
    if (keepY) AppendCalibratedMatrix(result.Get(), n_);
    break;
  case ExportKind::S:
    letter = 'S';
    if (wg_ && te10_) {
      Complesso zte;
      if (!TE10Reference(f, zte)) break;
      std::vector<int> calibrated;
      if (in_.Env.CalibratePort1) calibrated.push_back(0);
      if (in_.Env.CalibratePort2) calibrated.push_back(1);
      const SubstitutedReferences refs(in_.Ports, calibrated, zte);
      OwnedComplexMatrix y = SToY(S.Get(), n_);
      result = OwnedComplexMatrix(n_, n_);
      PComplexMatrix r = result.Get();
      ConvertYToSPerPort(r, y.Get(), n_, refs.Get(), f);
      NoteReferences(refs.Get());
    } else if (style_ == RoadStyle::Chart && AnyOwnReference(in_.Ports)) {
      OwnedComplexMatrix y = SToY(S.Get(), n_);
      result = OwnedComplexMatrix(n_, n_);
      PComplexMatrix r = result.Get();
      ConvertYToSPerPort(r, y.Get(), n_, in_.Ports, f);
      NoteReferences(in_.Ports);
    } else {
      result = std::move(S);
      refs_.assign(static_cast<std::size_t>(n_), Zref50);
    }
    break;
  }
}

void TExportRoad::RawRoad(Point& p, OwnedComplexMatrix& result, char& letter, double& f) {
  OwnedComplexMatrix Y = std::move(p.Y); // a copy: the stored results stay as solved
  const bool applied = wg_;
  if (wg_) {
    OwnedComplexMatrix S2 = YToS(Y.Get(), 2);
    ApplyCalibration(p, S2, f);
    Y = SToY(S2.Get(), 2);
  }
  switch (kind_) {
  case ExportKind::Z:
    result = Inverse(Y.Get(), n_, "Error while converting Y matrix to Z matrix: ");
    letter = 'Z';
    break;
  case ExportKind::S:
    letter = 'S';
    if (applied && te10_) {
      Complesso zte;
      if (!TE10Reference(f, zte)) break;
      OwnedComplexMatrix Z = Inverse(Y.Get(), n_, "Error while converting Y matrix to S matrix: ");
      const bool calibrated[2] = {in_.Env.CalibratePort1, in_.Env.CalibratePort2};
      Complesso r[2];
      for (int q = 0; q < 2; ++q) {
        if (calibrated[q]) {
          CSQRT(zte, r[q]);
          continue;
        }
        const PortReference& port = in_.Ports[static_cast<std::size_t>(q)];
        if (!port.ZoExpRe->empty()) port.Zo->Re = EvaluateExpressionAt(*port.ZoExpRe, f * 1e9);
        if (!port.ZoExpIm->empty()) port.Zo->Im = EvaluateExpressionAt(*port.ZoExpIm, f * 1e9);
        CSQRT(*port.Zo, r[q]);
      }
      OwnedComplexMatrix z(2, 2);
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
          CDIV(Z[a][b], r[a], z[a][b]);
          CDIV(z[a][b], r[b], z[a][b]);
        }
      result = NormalisedZToS(z, 2);
      refs_.clear();
      for (const bool c : calibrated)
        refs_.push_back(c ? zte : *in_.Ports[refs_.size()].Zo);
    } else {
      result = OwnedComplexMatrix(n_, n_);
      PComplexMatrix s = result.Get();
      ConvertYToSPerPort(s, Y.Get(), n_, in_.Ports, f);
      NoteReferences(in_.Ports);
    }
    break;
  case ExportKind::Y:
    result = std::move(Y);
    letter = 'Y';
    break;
  }
}

bool TExportRoad::TE10Reference(double f, Complesso& zte) {
  // Without a positive width or frequency the guide has no wave impedance, and a port referred
  // to zero ohm has no scattering parameters at all.
  if (!(awg_ > 0) || !(f > 0)) {
    LogAdd("Warning: no TE10 wave impedance at f " + ShortestText(f) + " GHz for a waveguide " +
           ShortestText(awg_) + " m wide; the point is left out");
    skipped_ = true;
    return false;
  }
  zte = TE10WaveImpedance(f, awg_, in_.FillingPermittivity);
  return true;
}

void TExportRoad::NoteReferences(const std::vector<PortReference>& ports) {
  // The conversion has evaluated each port's expressions at f into its Zo.
  refs_.clear();
  for (const PortReference& p : ports)
    refs_.push_back(*p.Zo);
}

bool TExportRoad::ComputeOne(int i, OwnedComplexMatrix& result, char& letter, double& f) {
  int start = i;
  if (deEmb_ && in_.Env.CorrectNearResonance)
    for (; start > 0; --start) {
      Point p;
      if (!Snapshot(start, p)) break;
      StandardMatrices Ystd{};
      for (std::size_t s = 0; s < 4; ++s)
        Ystd[s] = p.Ystd[s].Get();
      if (CorrectionRestartsHere(Ystd, in_.Setup)) break;
    }
  state_ = {};
  for (int k = start; k < i; ++k)
    if (!Compute(k, result, letter, f)) return false;
  return Compute(i, result, letter, f);
}

bool TExportRoad::Compute(int i, OwnedComplexMatrix& result, char& letter, double& f) {
  Point p;
  if (!Snapshot(i, p)) return false;
  ++computed_;
  f = p.f;
  letter = 'Y';
  refs_.clear();
  skipped_ = false;
  failed_ = false;
  clipped_ = 0;
  if (deEmb_)
    DeembedRoad(p, result, letter, f);
  else
    RawRoad(p, result, letter, f);
  return true;
}

namespace {

std::string ImpedanceText(const Complesso& z) {
  std::string text = ShortestText(z.Re);
  if (z.Im != 0) text += (z.Im > 0 ? "+j" : "-j") + ShortestText(std::fabs(z.Im));
  return text + " ohm";
}

// The one real resistance every port of every frequency is referred to, if there is one.
std::optional<double> CommonResistance(const std::vector<std::vector<Complesso>>& refs) {
  if (refs.empty() || refs.front().empty()) return std::nullopt;
  const Complesso z = refs.front().front();
  if (!(z.Re > 0) || !std::isfinite(z.Re) || z.Im != 0) return std::nullopt;
  for (const auto& point : refs)
    for (const Complesso& r : point)
      if (r.Re != z.Re || r.Im != z.Im) return std::nullopt;
  return z.Re;
}

} // namespace

namespace {

// Walks the de-embedding road of every stored frequency as the run's export does, without the
// waveguide calibration: look(S, Y, failed, clipped) for each, Y the de-embedded Y the run exports
// (failed: none could be computed, or S has no admittance matrix; clipped: TExportRoad::Clipped).
template <typename Look> void WalkDeembeddedResults(const ExportInputs& inputs, Look look) {
  ExportInputs in = inputs;
  in.Env.CbCalibration = false; // the standards alone
  in.Env.KeepCalibratedMatrices = false;
  TExportRoad road(in, true, false, false, static_cast<int>(ExportKind::S), 0.0);
  for (int i = 0; i < road.Count(); ++i) {
    OwnedComplexMatrix S;
    char letter = 'S';
    double f = 0;
    if (!road.Compute(i, S, letter, f)) break;
    // The run exports the de-embedded Y: an S with no Y (a through of no length, I + S singular)
    // has no result to export either.
    bool failed = road.Failed();
    OwnedComplexMatrix Y;
    if (!failed) Y = SToY(S.Get(), in.Setup.n, &failed);
    look(S, Y, failed, road.Clipped());
  }
}

} // namespace

std::vector<double> DeembeddedSingularValues(const ExportInputs& inputs) {
  std::vector<double> values;
  WalkDeembeddedResults(inputs,
                        [&](const OwnedComplexMatrix& S, const OwnedComplexMatrix&, bool failed, double) {
                          values.push_back(failed ? std::numeric_limits<double>::quiet_NaN()
                                                  : LargestSingularValue(S.Get(), inputs.Setup.n));
                        });
  return values;
}

std::vector<TNegativeConductance> DeembeddedNegativeConductances(const ExportInputs& inputs) {
  std::vector<TNegativeConductance> values;
  WalkDeembeddedResults(
      inputs, [&](const OwnedComplexMatrix&, const OwnedComplexMatrix& Y, bool failed, double) {
        values.push_back(failed ? TNegativeConductance{} : NegativeConductance(Y.Get(), inputs.Setup.n));
      });
  return values;
}

std::vector<double> DeembeddedClippedAdmittances(const ExportInputs& inputs) {
  std::vector<double> values;
  WalkDeembeddedResults(inputs, [&](const OwnedComplexMatrix&, const OwnedComplexMatrix&, bool,
                                    double clipped) { values.push_back(clipped); });
  return values;
}

bool ExportTouchstone(const std::string& FileName, bool DeEmb, bool ToPort, bool TE10, int Kind, double awg,
                      bool WriteFile, const ExportInputs& inputs) {
  if (DeEmb && WriteFile && DeembeddingWithheld()) {
    LogAdd("Error: the de-embedded results are withheld (their de-embedding failed the checks the log "
           "names): " +
           FileName + " is not written");
    return false;
  }
  TExportRoad road(inputs, DeEmb, ToPort, TE10, Kind, awg);
  road.keepY = DeEmb && (inputs.Env.KeepCalibratedMatrices || !WriteFile);
  // The file holds the stored results of this structure or nothing.
  for (int i = 0; WriteFile && i < road.Count(); ++i)
    if (const OwnedComplexMatrix& y = ListRawMatrices[static_cast<std::size_t>(i)];
        y.Rows() != inputs.Setup.n || y.Cols() != inputs.Setup.n)
      throw std::runtime_error("Writing of file " + FileName + " failed: the stored results are of " +
                               std::to_string(y.Rows()) + " ports, the structure has " +
                               std::to_string(inputs.Setup.n));
  // Every frequency is computed before the file is written: the option line states the
  // reference of S values, which may follow an expression of the frequency.
  struct Computed {
    OwnedComplexMatrix M;
    char letter = 'Y';
    double f = 0;
  };
  std::vector<Computed> points;
  std::vector<std::vector<Complesso>> refs;
  for (int i = 0; i < road.Count(); ++i) {
    Computed c;
    if (!road.Compute(i, c.M, c.letter, c.f)) break; // the results were discarded meanwhile
    if (!WriteFile || road.Skipped()) continue;
    if (!road.References().empty()) refs.push_back(road.References());
    points.push_back(std::move(c));
  }
  if (!WriteFile || points.empty()) return false;
  double reference = 50.0;
  if (!refs.empty()) {
    if (const std::optional<double> r = CommonResistance(refs)) {
      reference = *r;
    } else {
      std::string each;
      for (std::size_t k = 0; k < refs.front().size(); ++k)
        each += (k ? ", port " : "port ") + std::to_string(k + 1) + " " + ImpedanceText(refs.front()[k]);
      LogAdd("Warning: the S parameters of " + FileName + " refer each port to its own impedance (" + each +
             (refs.size() > 1 ? " at the first frequency" : "") +
             "), which a Touchstone 1 option line cannot state; it says R 50");
    }
  }
  // The whole file is built first and replaces the old one in one step: a failed export leaves
  // the previous complete file, never one cut short or holding frequencies twice.
  PascalTextWriter text;
  for (std::size_t i = 0; i < points.size(); ++i)
    AppendTouchstoneFrequency(text, i == 0, points[i].letter, points[i].M.Get(), inputs.Setup.n, points[i].f,
                              reference);
  if (inputs.Setup.n < 1) throw std::runtime_error("Writing of file " + FileName + " failed");
  if (const int code = text.SaveTo(FileName))
    throw std::runtime_error("Writing of file " + FileName + " failed: " + WriteErrorText(FileName, code));
  return true;
}

bool ExportTouchstone(const std::string& FileName, bool DeEmb, bool ToPort, bool TE10, int Kind, double awg,
                      bool WriteFile, const ExportEnvironment& env) {
  return ExportTouchstone(FileName, DeEmb, ToPort, TE10, Kind, awg, WriteFile, CurrentExportInputs(env));
}

} // namespace quelmar
