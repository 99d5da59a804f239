// The check of a written SPICE model: its first ".SUBCKT" block evaluated at the fit frequencies
// and compared with the data it stands for, as port scattering matrices [50 ohm]. The netlist is
// evaluated by modified nodal analysis in 113-bit floating point, which gives the written
// element values' own response to well below the tolerance even where the values span many
// decades with cancelling signs (it agrees with 60-digit arithmetic). Beside it stands the error
// a double-precision evaluation, as SPICE simulators make, cannot avoid: the component-wise
// condition of the port voltages times double's unit round-off. Frequencies in GHz, element
// values in ohm, henry, farad and siemens.
#pragma once

#include <string>
#include <vector>

#include "netdata/network_store.h"

namespace quelmar {

// Above this worst |S| deviation [50 ohm] a model does not stand for its data.
constexpr double kSpiceModelTolerance = 1e-3;

// The smallest and largest magnitude of one kind of element in a netlist (0 and 0: none).
struct TValueRange {
  double Smallest = 0, Largest = 0;
};

// How well a written model reproduces its source at the fit points.
struct TSpiceModelCheck {
  bool Evaluated = false;
  std::string Error;      // why the model could not be evaluated
  double WorstDeltaS = 0; // largest |S_model - S_source| over the entries and the fit points
  double AtGHz = 0;       // the fit point where it occurs
  // Largest |S| by which a double-precision evaluation of the same netlist can depart from the
  // netlist's own response (to first order, from the rounding of the nodal matrix), and where.
  double RoundOffDeltaS = 0;
  double RoundOffAtGHz = 0;
  TValueRange R, L, C; // [ohm], [H], [F]
  bool Good() const { return Evaluated && WorstDeltaS <= kSpiceModelTolerance; }
  // The element values span more than double precision resolves: a simulator can miss the
  // netlist's own response by more than the tolerance.
  bool BeyondDoublePrecision() const { return Evaluated && RoundOffDeltaS > kSpiceModelTolerance; }
};

// Evaluates the first ".SUBCKT" block of lines against the Y matrices [S] it was extracted from.
TSpiceModelCheck CheckSpiceModel(const std::vector<std::string>& lines, const MatrixList& matrices,
                                 const std::vector<double>& frequencies, int n);

// The check as comment lines for the netlist text: the worst deviation; a warning when the model
// misses its data beyond the tolerance or cannot be evaluated at all; and a warning of its own
// when a double-precision simulator cannot resolve the element values.
std::vector<std::string> SpiceModelCheckLines(const TSpiceModelCheck& check);

} // namespace quelmar
