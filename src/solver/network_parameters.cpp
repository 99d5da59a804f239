/*
 * Turns a filled system matrix, or stored solution vectors, into a port admittance matrix.
 * ComputeNetworkParameters checks the ports and either hands over to the fast solver or works port
 * by port here: excitation into b, solution into x, port currents into one column of Y. Solutions
 * are held back until every port has solved and Y has passed the finiteness and magnitude checks,
 * and only then go to the store. Beeps, the solver choice and the store are reached through
 * SolveServices, which prefers a table set for the current thread. The two Update functions
 * evaluate material expressions through the shared ExprParser, whose variable f they set first.
 */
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
#include "solver_settings/layer_values.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TNetworkServices NetworkServices;

namespace {

// Null means that no override is active on this thread, so SolveServices falls back to
// NetworkServices.
thread_local const TNetworkServices* threadServices = nullptr;

void Beep() {
  if (SolveServices().Beep) SolveServices().Beep();
}

// A status past the end of the text table gives an empty string, so the log line then ends after
// the colon.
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

const TNetworkServices& SolveServices() {
  return threadServices != nullptr ? *threadServices : NetworkServices;
}

// Only the address is kept, so the table passed in must outlive this object. Saving the previous
// pointer lets overrides nest.
TThreadNetworkServices::TThreadNetworkServices(const TNetworkServices& services) : previous_(threadServices) {
  threadServices = &services;
}

// The pointer belongs to the thread, so the object must be destroyed on the thread that made it,
// and nested ones in reverse order; otherwise a stale table would be put back.
TThreadNetworkServices::~TThreadNetworkServices() {
  threadServices = previous_;
}

bool AllFinite(PComplexMatrix M, int n, int m) {
  // An empty matrix counts as finite, and leaving here also keeps rowBytes above zero for the
  // division below.
  if (n <= 0 || m <= 0) return true;
  // The flag is shared by the pieces: the first bad element clears it, and the others stop at
  // their next row. Relaxed loads suffice because no other data depends on the flag.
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
  // A piece holds about 1 MiB of whole rows: with 16-byte elements and m = 3000 a row takes 48000
  // bytes, so a piece is 1048576 / 48000 = 21 rows. The maximum keeps a piece at one row when a
  // single row is longer than 1 MiB.
  ForEachPiece(rows, std::max<std::size_t>(1, (std::size_t{1} << 20) / rowBytes),
               BulkPassThreads(rows * rowBytes), check);
  return finite;
}

bool AllFinite(PComplexArray v, int n) {
  for (int i = 0; i < n; ++i)
    if (!Finite(v[i])) return false;
  return true;
}

bool YBeyondPhysicalScale(PComplexMatrix Y, int n, double fGHz) {
  double largest = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      largest = std::max(largest, std::hypot(Y[i][j].Re, Y[i][j].Im));
  // The limit works out to about 9.0e13 S. A NaN element never replaces the running maximum, so
  // this test does not detect it; the caller runs AllFinite on Y first.
  if (!(largest > MaxPhysicalAdmittance)) return false;
  Beep();
  LogAdd("Error while computing network parameters @" + FloatToStr(fGHz) + " GHz: an admittance of " +
         FloatToStrF(largest, FloatFormat::General, 4, 0) +
         " S is beyond any physical scale (referred to 50 ohm its S would be -1 to the last digit)");
  return true;
}

bool UseGaussSolver(const TFrequencyState& fs, const TStructureCells& cells) {
  const TNetworkServices& services = SolveServices();
  const bool preferred = services.GaussSolverChosen && services.GaussSolverChosen();
  // Active bricks make the main structure's matrix unsymmetric; the standards never hold them.
  return preferred || (cells.ActiveBrickPresent && !fs.fillingStandard);
}

TSolveOutcome ComputeNetworkParameters(const TFrequencyState& fs, PComplexMatrix Z, int n,
                                       const TUnknownNumbering& numbering, const TStructureCells& cells,
                                       PComplexMatrix Y, PComplexArray x, PComplexArray b, bool saveCurrents,
                                       bool fromFile, const std::string& resultsFileName,
                                       const TPortList& ports, int frequencyIndex) {
  // A port on no mesh cell is excited by nothing and collects no current: its row and column of Y
  // would be zeros that stand for no result at all.
  for (std::size_t i = 0; i < ports.size(); ++i)
    if (ports[i]->ListaIndici.empty()) {
      Beep();
      LogAdd("Error while computing network parameters @" + FloatToStr(fs.freqGHz) + " GHz: port " +
             std::to_string(i + 1) + " lies on no mesh cell");
      return TSolveOutcome::SolveFailed;
    }
  // The port check above comes first so that it covers both paths. A run from file always stays
  // here, since it has no matrix to solve.
  if (UseFastSolve && !fromFile)
    return ComputeNetworkParametersFast(fs, Z, n, numbering, cells, Y, saveCurrents, ports, frequencyIndex);
  SolvingSystem = true;
  const int portCount = static_cast<int>(ports.size());
  const bool gauss = UseGaussSolver(fs, cells);
  std::uint8_t status = 0;
  OwnedComplexMatrix work; // the Gauss solver's work copy of Z

  if (!fromFile) {
    // This has to precede the factorisation, which overwrites Z. It also lets a bad matrix be
    // reported as NotFinite instead of as a failed solve.
    if (!AllFinite(Z, n, n)) {
      SolvingSystem = false;
      return TSolveOutcome::NotFinite;
    }
    if (gauss) {
      // Allocated once and refilled for each port; it costs a second n x n matrix, so the Cholesky
      // path goes without it.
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
    if (!fromFile) {
      PortExcitation(i, b, n, numbering, ports, cells, fs);
      if (gauss) {
        CopyComplexMatrix(Z, work.Get(), n); // the elimination destroys its matrix
        ComplexLinearSolve(n, work.Get(), b, x, status);
      } else {
        CholeskySolve(n, Z, b, x, status);
      }
    } else {
      FileErrorText.clear();
      // Each call delivers the next stored vector, so the loop must run through the ports in the
      // order in which they were saved.
      LoadCurrentDistribution(resultsFileName, x, FileErrorText, n, portCount);
      if (!FileErrorText.empty()) {
        Beep();
        LogAdd("Error while opening current distribution: " + FileErrorText);
        SetSimulationRunning(false);
        FileErrorText.clear();
        return TSolveOutcome::ReadFailed;
      }
    }

    if (status != 0) {
      LogSolveError(status, fs.freqGHz);
      allSolved = false;
      // The remaining ports are still tried, so each failing one gets its own log line. Column i
      // of Y stays unwritten, which is harmless only because allSolved now rejects the whole
      // frequency.
      continue;
    }
    // Only noted here, so that a failed solve at a later port still takes precedence in the
    // outcome.
    if (!AllFinite(x, n)) finite = false;
    // A copy is needed because the next port overwrites x.
    if (saveCurrents) solutions.emplace_back(x, x + n);
    const TEdgePort& from = *ports[static_cast<std::size_t>(i)];
    for (int j = 0; j < portCount; ++j) {
      const TEdgePort& to = *ports[static_cast<std::size_t>(j)];
      Complesso c;
      PortCurrent(j, x, c, n, numbering, ports, to.kind != TKindPort::kInternal, cells, fs);
      // A port's current counts positive in its own orientation.
      if (to.Orientation != from.Orientation) c = Complesso{-c.Re, -c.Im};
      // Row j is the port where the current is collected, column i the excited one. The diagonal
      // is never negated, as both ports are then the same; between opposite orientations a current
      // of 0.02 - 0.01i is stored as -0.02 + 0.01i.
      Y[j][i] = c;
    }
  }
  SolvingSystem = false;

  if (!allSolved) return TSolveOutcome::SolveFailed;
  if (!finite || !AllFinite(Y, portCount, portCount)) return TSolveOutcome::NotFinite;
  if (YBeyondPhysicalScale(Y, portCount, fs.freqGHz)) return TSolveOutcome::SolveFailed;
  // No port was skipped if control gets here, so solutions[i] belongs to port i.
  if (saveCurrents && SolveServices().InsertCurrentVector) {
    for (int i = 0; i < portCount; ++i)
      SolveServices().InsertCurrentVector(fs.freqGHz, frequencyIndex,
                                          solutions[static_cast<std::size_t>(i)].data(), i, n);
  }
  return TSolveOutcome::Solved;
}

// Values are written as they are evaluated: if layer 3 fails, fs already holds the new values of
// layers 1 and 2.
void UpdateLayerExpressions(const TLayerStack& stack, double fGHz, TFrequencyState& fs) {
  ExprParser.SetVar("f", fGHz * 1e9); // [Hz]
  // The failure names what failed: a sweep may end on it long after the expression was typed.
  const auto evaluate = [fGHz, &fs](const std::string& text, const char* value, int layer) {
    try {
      return EvaluateExpression(text);
    } catch (const std::exception& e) {
      // The cast gives null for any exception other than EExpressionError, and the failure is then
      // marked as not computing.
      const auto* parser = dynamic_cast<const EExpressionError*>(&e);
      throw ELayerExpressionError(std::string("the ") + value + " of " + LayerWords(layer, fs.nSubs) +
                                      " (\"" + text + "\") cannot be evaluated at " + FloatToStr(fGHz) +
                                      " GHz: " + e.what(),
                                  parser != nullptr && parser->Kind() == ExprErrorKind::Math);
    }
  };
  for (int i = 1; i <= fs.nSubs && i <= MaxLayers; ++i) {
    const std::size_t l = static_cast<std::size_t>(i);
    // Only the real part is replaced; an imaginary part already in fs stays.
    if (!stack.EpsExpr[l].empty()) fs.epsLayer[l].Re = evaluate(stack.EpsExpr[l], "permittivity", i);
    if (!stack.MuExpr[l].empty()) fs.muLayer[l].Re = evaluate(stack.MuExpr[l], "permeability", i);
    if (!stack.SigmaExpr[l].empty()) fs.sigmaLayer[l] = evaluate(stack.SigmaExpr[l], "conductivity", i);
    if (!stack.TandExpr[l].empty()) fs.tandLayer[l] = evaluate(stack.TandExpr[l], "loss tangent", i);
    if (!stack.HExpr[l].empty())
      fs.hLayer[l] = evaluate(stack.HExpr[l], "thickness", i) * LengthUnit; // display units
  }
}

namespace {

void Update(const std::string& expression, double& value) {
  if (!expression.empty()) value = EvaluateExpression(expression);
}

// Cells with one material (vertical cells and half rooftops): the record's values, then its
// expressions in the order resistivity, epsr, tand, gm, tau.
template <typename Cell>
void EvaluateSingle(const Cell& c, std::size_t i, std::vector<TCellMaterialValues>& out) {
  // Starting from the record each time keeps a value evaluated at one frequency from carrying over
  // to the next.
  TCellMaterialValues v = CellMaterial(nullptr, c, i);
  Update(c.ResistivityExp, v.resistivity);
  Update(c.epsrExp, v.epsr);
  Update(c.tandExp, v.tand);
  Update(c.gmExp, v.gm);
  Update(c.tauExp, v.tau);
  out.push_back(v);
}

// Rooftops, whose two halves may lie in different materials: each value of side 1, then of side 2.
template <typename Cell>
void EvaluateDouble(const Cell& c, std::size_t i, std::vector<TCellMaterialValues>& out1,
                    std::vector<TCellMaterialValues>& out2) {
  // Both sides are appended only after all ten expressions succeed, so entry i of either list
  // belongs to cell i.
  TCellMaterialValues v1 = CellMaterial(nullptr, c, i, 1), v2 = CellMaterial(nullptr, c, i, 2);
  Update(c.ResistivityExp1, v1.resistivity);
  Update(c.ResistivityExp2, v2.resistivity);
  Update(c.epsrExp1, v1.epsr);
  Update(c.epsrExp2, v2.epsr);
  Update(c.tandExp1, v1.tand);
  Update(c.tandExp2, v2.tand);
  Update(c.gmExp1, v1.gm);
  Update(c.gmExp2, v2.gm);
  Update(c.tauExp1, v1.tau);
  Update(c.tauExp2, v2.tau);
  out1.push_back(v1);
  out2.push_back(v2);
}

template <typename List, typename F> void ForEachCell(const List& list, F f) {
  for (std::size_t i = 0; i < list.size(); ++i)
    f(*list[i], i);
}

} // namespace

void UpdateShapeExpressions(double fGHz, const TStructureCells& cells, TCellMaterials& materials) {
  ExprParser.SetVar("f", fGHz * 1e9); // [Hz]
  // Results are collected in a local set and moved out at the end, so an expression that throws
  // halfway leaves the caller's materials whole.
  TCellMaterials m;
  ForEachCell(*cells.ListaJx,
              [&](const TElListaJx& c, std::size_t i) { EvaluateDouble(c, i, m.jx1, m.jx2); });
  ForEachCell(*cells.ListaSpecialJx,
              [&](const TElListaSpecialJx& c, std::size_t i) { EvaluateSingle(c, i, m.specialJx); });
  ForEachCell(*cells.ListaJy, [&](const TElListaJy& c, std::size_t i) { EvaluateSingle(c, i, m.jy); });
  ForEachCell(*cells.ListaJz,
              [&](const TElListaJz& c, std::size_t i) { EvaluateDouble(c, i, m.jz1, m.jz2); });
  ForEachCell(*cells.ListaSpecialJz,
              [&](const TElListaSpecialJz& c, std::size_t i) { EvaluateSingle(c, i, m.specialJz); });
  materials = std::move(m);
}

} // namespace quelmar
