// Broadband SPICE models of reciprocal network data: the n-port is read as a pi network (a
// branch from every port node to ground, one between every pair of port nodes); each branch
// admittance is interpolated over the P frequency points by a rational function N(s)/D(s) in the
// normalised variable s = j f/fc (N of degree P - 1 with N(0) = 1, D of degree P), expanded in
// partial fractions and synthesised as R, C, series L-R and L + Rs + (R || C) branches (Foster
// form). Values in ohm, henry and farad. Every result and problem is a line of the output text.
#pragma once

#include <string>
#include <vector>

#include "netdata/circuit_netlist.h"
#include "netdata/network_store.h"
#include "numerics/complex.h"
#include "numerics/real_matrix.h"

namespace quelmar {

// Appends a ".SUBCKT <name without blanks> 1 .. n" netlist for the Y matrices [S] at the
// frequencies [GHz, ascending] to lines. noSvd: solve every fit by Gauss-Jordan elimination only.
void ExtractFosterModel(const MatrixList& matrices, const std::vector<double>& frequencies, int n,
                        const std::string& modelName, std::vector<std::string>& lines, bool noSvd = false);

std::string RemoveBlanks(const std::string& s);

// c[0] + c[1] z + ... + c[n] z^n.
Complesso PolyValueComplex(const TVector& c, int n, Complesso z);
// N(z)/D(z); a denominator of exactly 0 counts as 1e-7.
Complesso RationalValue(const TVector& num, int numDeg, const TVector& den, int denDeg, Complesso z);

// Removes repeated roots among indices 0..ub (the last of equal ones stays), puts the real roots
// first (imaginary parts 0), then the complex ones, zeroes the rest.
void CountDistinctRoots(TVector& re, TVector& im, int ub, int& nReal, int& nComplex);

// The port scattering matrices [50 ohm] of the first ".SUBCKT" block of lines at each frequency
// [GHz], found as a SPICE simulator finds them: modified nodal analysis of the written R, L, C
// and G values in double precision (inductor currents as unknowns, diagonal pivots kept unless
// 1000 times smaller than their column's largest entry), every port driven in turn behind
// 50 ohm while the others see 50 ohm. Where the values span many decades with cancelling signs
// the figures are round-off, as every simulator's are, only differently so. False with the error
// text set when the block cannot be read or its matrix is singular.
bool EvaluateSpiceSubckt(const std::vector<std::string>& lines, const std::vector<double>& fGHz,
                         std::vector<OwnedComplexMatrix>& S, std::string& error);

// Above this worst |S| deviation [50 ohm] a model does not stand for its data.
constexpr double kSpiceModelTolerance = 1e-3;

// How well a written model reproduces its source at the fit points.
struct TSpiceModelCheck {
  bool Evaluated = false;
  std::string Error;      // why the model could not be evaluated
  double WorstDeltaS = 0; // largest |S_model - S_source| over the entries and the fit points
  double AtGHz = 0;       // the fit point where it occurs
  bool Good() const { return Evaluated && WorstDeltaS <= kSpiceModelTolerance; }
};

// Evaluates the first ".SUBCKT" block of lines against the Y matrices [S] it was extracted from.
TSpiceModelCheck CheckSpiceModel(const std::vector<std::string>& lines, const MatrixList& matrices,
                                 const std::vector<double>& frequencies, int n);

// The check as comment lines for the netlist text: the worst deviation, and a warning when the
// model misses its data beyond the tolerance or cannot be evaluated at all.
std::vector<std::string> SpiceModelCheckLines(const TSpiceModelCheck& check);

} // namespace quelmar
