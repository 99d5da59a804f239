#include "solver/network_parameters.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "layout/layout_services.h"
#include "layout/port.h"
#include "numerics/cholesky.h"
#include "platform/number_text.h"
#include "solver/current_file.h"
#include "solver/excitations.h"
#include "solver/state.h"

namespace quelmar {

TNetworkServices NetworkServices;

namespace {

void Beep() {
  if (NetworkServices.Beep) NetworkServices.Beep();
}

std::string StatusText(std::uint8_t status) {
  return status < MatrixErrorTexts.size() ? MatrixErrorTexts[status] : std::string();
}

void LogSolveError(std::uint8_t status) {
  Beep();
  LogAdd("Error while computing network parameters @" + FloatToStr(FreqGHz) + " GHz: " + StatusText(status));
}

// The Gauss solver's work copy of Z, released on every way out.
struct WorkMatrix {
  PComplexMatrix M = nullptr;
  int n = 0;
  void Allocate(int order) {
    n = order;
    AllocComplexMatrix(M, n, n);
  }
  ~WorkMatrix() {
    if (M != nullptr) FreeComplexMatrix(M, n, n);
  }
};

bool Finite(const Complesso& c) { return std::isfinite(c.Re) && std::isfinite(c.Im); }

}  // namespace

bool AllFinite(PComplexMatrix M, int n, int m) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j)
      if (!Finite(M[i][j])) return false;
  return true;
}

bool AllFinite(PComplexArray v, int n) {
  for (int i = 0; i < n; ++i)
    if (!Finite(v[i])) return false;
  return true;
}

bool UseGaussSolver() {
  const bool preferred = NetworkServices.GaussSolverChosen && NetworkServices.GaussSolverChosen();
  // Active bricks make the main structure's matrix unsymmetric; the standards never hold them.
  return preferred || (ActiveBrickPresent && !FillingStandard);
}

TSolveOutcome ComputeNetworkParameters(PComplexMatrix Z, int n, const TUnknownNumbering& numbering,
                                       const TStructureCells& cells, PComplexMatrix Y,
                                       PComplexArray x, PComplexArray b, bool saveCurrents,
                                       const std::string& resultsFileName, const TPortList& ports,
                                       int frequencyIndex) {
  SolvingSystem = true;
  const int portCount = static_cast<int>(ports.size());
  const bool gauss = UseGaussSolver();
  std::uint8_t status = 0;
  WorkMatrix work;

  if (!ResultsFromFile) {
    if (!AllFinite(Z, n, n)) {
      SolvingSystem = false;
      return TSolveOutcome::NotFinite;
    }
    if (gauss) {
      work.Allocate(n);
    } else {
      // One factorisation per structure and frequency; every port then costs two substitutions.
      CholeskyFactorize(n, Z, status);
      if (status != 0) {
        LogSolveError(status);
        LogAdd("Unable to complete the system solution: unable to perform the Cholesky decomposition. "
               "Try by setting Gauss Solver as system solver");
        return TSolveOutcome::SolveFailed;
      }
    }
  }

  // Solutions wait here until every port is solved: a frequency with a failed port keeps none.
  std::vector<std::vector<Complesso>> solutions;
  bool allSolved = true;
  bool finite = true;
  for (int i = 0; i < portCount; ++i) {
    if (!ResultsFromFile) {
      PortExcitation(i, b, n, numbering, ports, cells);
      if (gauss) {
        CopyComplexMatrix(Z, work.M, n);  // the elimination destroys its matrix
        ComplexLinearSolve(n, work.M, b, x, status);
      } else {
        CholeskySolve(n, Z, b, x, status);
      }
    } else {
      FileErrorText.clear();
      LoadCurrentDistribution(resultsFileName, x, FileErrorText, n);
      if (!FileErrorText.empty()) {
        Beep();
        LogAdd("Error while opening current distribution: " + FileErrorText);
        SimulationRunning = false;
        FileErrorText.clear();
        return TSolveOutcome::ReadFailed;
      }
    }

    if (status != 0) {
      LogSolveError(status);
      allSolved = false;
      continue;
    }
    if (!AllFinite(x, n)) finite = false;
    if (saveCurrents) solutions.emplace_back(x, x + n);
    const TEdgePort& from = *ports[static_cast<std::size_t>(i)];
    for (int j = 0; j < portCount; ++j) {
      const TEdgePort& to = *ports[static_cast<std::size_t>(j)];
      Complesso c;
      PortCurrent(j, x, c, n, numbering, ports, to.kind != TKindPort::kInternal, cells);
      // A port's current counts positive in its own orientation.
      if (to.Orientation != from.Orientation) c = Complesso{-c.Re, -c.Im};
      Y[j][i] = c;
    }
  }
  SolvingSystem = false;

  if (!allSolved) return TSolveOutcome::SolveFailed;
  if (!finite || !AllFinite(Y, portCount, portCount)) return TSolveOutcome::NotFinite;
  if (saveCurrents && NetworkServices.InsertCurrentVector) {
    for (int i = 0; i < portCount; ++i)
      NetworkServices.InsertCurrentVector(FreqGHz, frequencyIndex,
                                          solutions[static_cast<std::size_t>(i)].data(), i, n);
  }
  return TSolveOutcome::Solved;
}

void UpdateLayerExpressions() {
  const double fHz = FreqGHz * 1e9;
  for (int i = 1; i <= NSubs && i <= MaxLayers; ++i) {
    const std::size_t l = static_cast<std::size_t>(i);
    if (!EpsExpr[l].empty()) EpsLayer[l].Re = EvaluateExpressionAt(EpsExpr[l], fHz);
    if (!MuExpr[l].empty()) MuLayer[l].Re = EvaluateExpressionAt(MuExpr[l], fHz);
    if (!SigmaExpr[l].empty()) SigmaLayer[l] = EvaluateExpressionAt(SigmaExpr[l], fHz);
    if (!TandExpr[l].empty()) TandLayer[l] = EvaluateExpressionAt(TandExpr[l], fHz);
    if (!HExpr[l].empty()) HLayer[l] = EvaluateExpressionAt(HExpr[l], fHz) * LengthUnit;
  }
}

namespace {

void Update(const std::string& expression, double& value, double fHz) {
  if (!expression.empty()) value = EvaluateExpressionAt(expression, fHz);
}

// Cells with one material (vertical cells and half rooftops).
template <typename Cell>
void UpdateSingle(Cell& c, double fHz) {
  Update(c.ResistivityExp, c.resistivity, fHz);
  Update(c.epsrExp, c.epsr, fHz);
  Update(c.tandExp, c.tand, fHz);
  Update(c.gmExp, c.gm, fHz);
  Update(c.tauExp, c.tau, fHz);
}

// Rooftops, whose two halves may lie in different materials.
template <typename Cell>
void UpdateDouble(Cell& c, double fHz) {
  Update(c.ResistivityExp1, c.resistivity1, fHz);
  Update(c.ResistivityExp2, c.resistivity2, fHz);
  Update(c.epsrExp1, c.epsr1, fHz);
  Update(c.epsrExp2, c.epsr2, fHz);
  Update(c.tandExp1, c.tand1, fHz);
  Update(c.tandExp2, c.tand2, fHz);
  Update(c.gmExp1, c.gm1, fHz);
  Update(c.gmExp2, c.gm2, fHz);
  Update(c.tauExp1, c.tau1, fHz);
  Update(c.tauExp2, c.tau2, fHz);
}

}  // namespace

void UpdateShapeExpressions(TJxList& listaJx, TSpecialJxList& listaSpecialJx, TJyList& listaJy,
                            TJzList& listaJz, TSpecialJzList& listaSpecialJz) {
  const double fHz = FreqGHz * 1e9;
  for (auto& c : listaJx) UpdateDouble(*c, fHz);
  for (auto& c : listaSpecialJx) UpdateSingle(*c, fHz);
  for (auto& c : listaJy) UpdateSingle(*c, fHz);
  for (auto& c : listaJz) UpdateDouble(*c, fHz);
  for (auto& c : listaSpecialJz) UpdateSingle(*c, fHz);
}

}  // namespace quelmar
