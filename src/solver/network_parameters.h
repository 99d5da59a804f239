// From a filled moment-method matrix to the admittance matrix of a structure's ports: every port
// is excited in turn, the system is solved (complex symmetric Cholesky, or Gauss when the user
// prefers it or active bricks make the main matrix unsymmetric) and the currents entering the
// ports form the columns of Y, stored Y[to][from]. A results-from-file run reads the solution
// vectors from the stored current distribution instead. Also the per-frequency re-evaluation of
// the stack's and the cells' material expressions (parser variable "f" in Hz).
// Failures are appended to the message log and returned as a TSolveOutcome; the caller stores
// nothing of a frequency whose outcome is not Solved. Expression errors propagate as exceptions.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "layout/state.h"
#include "numerics/complex_matrix.h"
#include "solver/cell_materials.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// What the solve asks of the program around it; the application installs the hooks. Without a
// hook: Cholesky is the solver, beeps are dropped, current vectors are not stored.
struct TNetworkServices {
  std::function<bool()> GaussSolverChosen; // the preferences' solver choice is "Gauss Solver"
  std::function<void()> Beep;
  // The network-data store's InsertCurrentVector(f, frequency index, vector, port, n): the store
  // copies the vector.
  std::function<void(double fGHz, int frequencyIndex, PComplexArray J, int port, int n)> InsertCurrentVector;
};
extern TNetworkServices NetworkServices;
// The hooks the solves on this thread call: the ones installed for this thread
// (TThreadNetworkServices), else the program's NetworkServices.
const TNetworkServices& SolveServices();
// Gives the solves on this thread hooks of their own for its lifetime (a sweep worker collects
// what the program's hooks would do, and the delivery passes it on in frequency order); the
// program's table is left as it is.
class TThreadNetworkServices {
public:
  explicit TThreadNetworkServices(const TNetworkServices& services);
  ~TThreadNetworkServices();
  TThreadNetworkServices(const TThreadNetworkServices&) = delete;
  TThreadNetworkServices& operator=(const TThreadNetworkServices&) = delete;

private:
  const TNetworkServices* previous_;
};

enum class TSolveOutcome {
  Solved,      // every port solved; Y complete and finite
  SolveFailed, // a port on no mesh cell, or the factorisation or a solve failed (logged): store nothing
  ReadFailed,  // a stored solution vector could not be read (logged); the run must stop
  NotFinite,   // the matrix, a solution or Y holds an infinity or NaN (a numerical error)
};

// Whether the systems of the structure being solved at fs go to the Gauss solver: the user's
// choice, or active bricks among the cells of the main structure (fs.fillingStandard clear).
bool UseGaussSolver(const TFrequencyState& fs, const TStructureCells& cells);

// Solves Z x = b at the frequency of fs for the excitation of every port of `ports` and fills the
// P x P matrix Y:
// Y[j][i] = current at port j for the excitation of port i, negated when the two ports'
// orientations differ. x and b are work vectors of n elements. Z is consumed: it holds the
// factor (the reference routines leave it intact with Gauss). With saveCurrents the solution of every port
// goes to the store at frequencyIndex, but only once all ports are solved. With fromFile nothing is solved
// and Z is not read: the vectors are read in sequence from resultsFileName (SimulationRunning is cleared on a
// read failure).
TSolveOutcome ComputeNetworkParameters(const TFrequencyState& fs, PComplexMatrix Z, int n,
                                       const TUnknownNumbering& numbering, const TStructureCells& cells,
                                       PComplexMatrix Y, PComplexArray x, PComplexArray b, bool saveCurrents,
                                       bool fromFile, const std::string& resultsFileName,
                                       const TPortList& ports, int frequencyIndex);

// Every element of the n x m matrix (or the n vector) is finite.
bool AllFinite(PComplexMatrix M, int n, int m);
bool AllFinite(PComplexArray v, int n);

// [S] An admittance beyond any physical scale: with z0 |Y| past the inverse of the double
// precision S referred to 50 ohm is -I to the last bit (so is every Touchstone file and chart made
// of it), and nothing passive comes near it (1e-14 ohm).
inline constexpr double MaxPhysicalAdmittance = 1 / (50 * 2.220446049250313e-16);
// True, with the solve's error line in the log, when an element of the finite n x n matrix Y is
// beyond MaxPhysicalAdmittance: the frequency fails, as a failed solve does.
bool YBeyondPhysicalScale(PComplexMatrix Y, int n, double fGHz);
// A layer expression that failed at a frequency: the message names the layer, the value, the
// expression and the frequency, then the parser's reason. `computing`: the expression compiled but
// its value could not be computed there (a square root of a negative number, an overflow), as
// opposed to a text that does not compile.
class ELayerExpressionError : public std::runtime_error {
public:
  ELayerExpressionError(const std::string& message, bool computing)
      : std::runtime_error(message), computing_(computing) {}
  bool Computing() const { return computing_; }

private:
  bool computing_;
};

// Evaluates the expression texts of `stack` at fGHz into the frequency's own copy of the stack:
// permittivity and permeability (real parts), conductivity, loss tangent and thickness (display
// units times LengthUnit), layer by layer from 1 to fs.nSubs. Layers without an expression keep
// their values. A failure raises ELayerExpressionError.
void UpdateLayerExpressions(const TLayerStack& stack, double fGHz, TFrequencyState& fs);

// Evaluates the material expressions of one structure's cells at fGHz into the frequency's own
// values of those cells: each set as its record holds it, with its non-empty expressions evaluated
// list by list (Jx, special Jx, Jy, Jz, special Jz), in each cell resistivity, epsr, tand, gm, tau
// (side 1 before side 2). The records are not written; on an error `materials` is left as it was.
void UpdateShapeExpressions(double fGHz, const TStructureCells& cells, TCellMaterials& materials);

} // namespace quelmar
