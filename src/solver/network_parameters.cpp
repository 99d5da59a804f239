#include "solver/network_parameters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <vector>

#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "numerics/blas_threads.h"
#include "numerics/cholesky.h"
#include "numerics/task_pool.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver/current_file.h"
#include "solver/excitations.h"
#include "solver/network_parameters_fast.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TNetworkServices NetworkServices;

namespace {

void Beep() {
  if (NetworkServices.Beep) NetworkServices.Beep();
}

std::string StatusText(std::uint8_t status) {
  return status < MatrixErrorTexts.size() ? MatrixErrorTexts[status] : std::string();
}

void LogSolveError(std::uint8_t status, double fGHz) {
  Beep();
  LogAdd("Error while computing network parameters @" + FloatToStr(fGHz) + " GHz: " + StatusText(status));
}

bool Finite(const Complesso& c) {
  return std::isfinite(c.Re) && std::isfinite(c.Im);
}

} // namespace

bool AllFinite(PComplexMatrix M, int n, int m) {
  if (n <= 0 || m <= 0) return true;
  std::atomic<bool> finite{true};
  const auto check = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last && finite.load(std::memory_order_relaxed); ++i)
      for (int j = 0; j < m; ++j)
        if (!Finite(M[i][j])) {
          finite = false;
          return;
        }
  };
  // A matrix of N ~ 3000 is read row range by row range on the run's threads.
  const std::size_t rows = static_cast<std::size_t>(n),
                    rowBytes = static_cast<std::size_t>(m) * sizeof(Complesso);
  ForEachPiece(rows, std::max<std::size_t>(1, (std::size_t{1} << 20) / rowBytes),
               BulkPassThreads(rows * rowBytes), check);
  return finite;
}

bool AllFinite(PComplexArray v, int n) {
  for (int i = 0; i < n; ++i)
    if (!Finite(v[i])) return false;
  return true;
}

bool UseGaussSolver(const TFrequencyState& fs) {
  const bool preferred = NetworkServices.GaussSolverChosen && NetworkServices.GaussSolverChosen();
  // Active bricks make the main structure's matrix unsymmetric; the standards never hold them.
  return preferred || (ActiveBrickPresent && !fs.fillingStandard);
}

TSolveOutcome ComputeNetworkParameters(const TFrequencyState& fs, PComplexMatrix Z, int n,
                                       const TUnknownNumbering& numbering, const TStructureCells& cells,
                                       PComplexMatrix Y, PComplexArray x, PComplexArray b, bool saveCurrents,
                                       const std::string& resultsFileName, const TPortList& ports,
                                       int frequencyIndex) {
  if (UseFastSolve && !ResultsFromFile)
    return ComputeNetworkParametersFast(fs, Z, n, numbering, cells, Y, saveCurrents, ports, frequencyIndex);
  SolvingSystem = true;
  const int portCount = static_cast<int>(ports.size());
  const bool gauss = UseGaussSolver(fs);
  std::uint8_t status = 0;
  OwnedComplexMatrix work; // the Gauss solver's work copy of Z

  if (!ResultsFromFile) {
    if (!AllFinite(Z, n, n)) {
      SolvingSystem = false;
      return TSolveOutcome::NotFinite;
    }
    if (gauss) {
      work.Allocate(n, n);
    } else {
      // One factorisation per structure and frequency; every port then costs two substitutions.
      CholeskyFactorize(n, Z, status);
      if (status != 0) {
        LogSolveError(status, fs.freqGHz);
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
      PortExcitation(i, b, n, numbering, ports, cells, fs);
      if (gauss) {
        CopyComplexMatrix(Z, work.Get(), n); // the elimination destroys its matrix
        ComplexLinearSolve(n, work.Get(), b, x, status);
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
      LogSolveError(status, fs.freqGHz);
      allSolved = false;
      continue;
    }
    if (!AllFinite(x, n)) finite = false;
    if (saveCurrents) solutions.emplace_back(x, x + n);
    const TEdgePort& from = *ports[static_cast<std::size_t>(i)];
    for (int j = 0; j < portCount; ++j) {
      const TEdgePort& to = *ports[static_cast<std::size_t>(j)];
      Complesso c;
      PortCurrent(j, x, c, n, numbering, ports, to.kind != TKindPort::kInternal, cells, fs);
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
      NetworkServices.InsertCurrentVector(fs.freqGHz, frequencyIndex,
                                          solutions[static_cast<std::size_t>(i)].data(), i, n);
  }
  return TSolveOutcome::Solved;
}

void UpdateLayerExpressions(double fGHz, TFrequencyState& fs) {
  ExprParser.SetVar("f", fGHz * 1e9); // [Hz]
  for (int i = 1; i <= fs.nSubs && i <= MaxLayers; ++i) {
    const std::size_t l = static_cast<std::size_t>(i);
    if (!EpsExpr[l].empty()) fs.epsLayer[l].Re = EvaluateExpression(EpsExpr[l]);
    if (!MuExpr[l].empty()) fs.muLayer[l].Re = EvaluateExpression(MuExpr[l]);
    if (!SigmaExpr[l].empty()) fs.sigmaLayer[l] = EvaluateExpression(SigmaExpr[l]);
    if (!TandExpr[l].empty()) fs.tandLayer[l] = EvaluateExpression(TandExpr[l]);
    if (!HExpr[l].empty()) fs.hLayer[l] = EvaluateExpression(HExpr[l]) * LengthUnit; // display units
  }
}

namespace {

void Update(const std::string& expression, double& value) {
  if (!expression.empty()) value = EvaluateExpression(expression);
}

// Cells with one material (vertical cells and half rooftops).
template <typename Cell> void UpdateSingle(Cell& c) {
  Update(c.ResistivityExp, c.resistivity);
  Update(c.epsrExp, c.epsr);
  Update(c.tandExp, c.tand);
  Update(c.gmExp, c.gm);
  Update(c.tauExp, c.tau);
}

// Rooftops, whose two halves may lie in different materials.
template <typename Cell> void UpdateDouble(Cell& c) {
  Update(c.ResistivityExp1, c.resistivity1);
  Update(c.ResistivityExp2, c.resistivity2);
  Update(c.epsrExp1, c.epsr1);
  Update(c.epsrExp2, c.epsr2);
  Update(c.tandExp1, c.tand1);
  Update(c.tandExp2, c.tand2);
  Update(c.gmExp1, c.gm1);
  Update(c.gmExp2, c.gm2);
  Update(c.tauExp1, c.tau1);
  Update(c.tauExp2, c.tau2);
}

} // namespace

void UpdateShapeExpressions(double fGHz, TJxList& listaJx, TSpecialJxList& listaSpecialJx, TJyList& listaJy,
                            TJzList& listaJz, TSpecialJzList& listaSpecialJz) {
  ExprParser.SetVar("f", fGHz * 1e9); // [Hz]
  for (auto& c : listaJx)
    UpdateDouble(*c);
  for (auto& c : listaSpecialJx)
    UpdateSingle(*c);
  for (auto& c : listaJy)
    UpdateSingle(*c);
  for (auto& c : listaJz)
    UpdateDouble(*c);
  for (auto& c : listaSpecialJz)
    UpdateSingle(*c);
}

} // namespace quelmar
