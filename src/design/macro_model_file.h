// The macro model's coefficients and its ".mmd" file. A model over one project variable holds,
// for each of numsteps values v_k = lowbound + k (upbound - lowbound) / (numsteps - 1), the
// rational-fit coefficients of every Y element fitted once from Y and once from Z (Z inverted
// back), with the fit's own normalising frequency Fo [GHz].
//
// The file is a bare sequence of little-endian IEEE doubles (integers and flags as doubles, read
// back truncated toward zero): version 1, variable index, numsteps, lowbound, upbound, points of
// the model's frequency grid, linear flag, correction threshold, port count n, Fo; then per
// element (i, j) of the n x n matrix: La and Lb, then for p < La and k < numsteps the numerator
// values AtM, AitM, AtMz, AitMz at [k][i][j][p], then for p < Lb and k < numsteps the
// denominator values BtM, BitM, BtMz, BitMz.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "design/rational_fit.h"

namespace quelmar {

struct TMacroModelData {
  int varIndex = -1;
  int numsteps = 0;
  double lowbound = 0, upbound = 0;
  int points = 250; // the model's frequency grid for the charts
  bool linear = true;
  double errorThereshold = 1e-3;
  int numporte = 0;
  double Fo = 0; // [GHz]
  // Per step k: the Y fit's numerator even and odd, denominator even and odd coefficients, and
  // the same four of the fit made from Z.
  std::vector<TCoeffMatrix> AtM, AitM, BtM, BitM, AtMz, AitMz, BtMz, BitMz;

  double deltaVar() const { return numsteps > 1 ? (upbound - lowbound) / (numsteps - 1) : 0.0; }
  // Sizes the eight per-step arrays to numsteps x numporte x numporte empty cells.
  void SizeSteps();
};

// Step counts a model may have, and the longest coefficient array a file may carry (a fit over
// N frequencies has N numerator and N + 1 denominator coefficients).
inline constexpr int MacroModelMinSteps = 3;
inline constexpr int MacroModelMaxSteps = 15;
inline constexpr int MacroModelMaxCoefficients = 10000;

// The reader's refusal of a file; the message names the file and what is wrong.
class Macro_read_exception : public std::runtime_error {
public:
  explicit Macro_read_exception(const std::string& err_msg) : std::runtime_error(err_msg) {}
};

// Writes the model, replacing the file in one step; std::runtime_error with the I/O error text
// when the file cannot be written.
void WriteMacroModelFile(const std::string& fileName, const TMacroModelData& model);

// Reads a whole model for a project with expectedPorts ports. Every value is checked before it
// is used: a version above 1, another port count, a size out of range, a value that is not a
// finite number, a file shorter or longer than its sizes say raise Macro_read_exception; nothing
// is returned half-read.
TMacroModelData ReadMacroModelFile(const std::string& fileName, int expectedPorts);

} // namespace quelmar
