// Broadband SPICE models of reciprocal network data: the n-port is read as a pi network (a
// branch from every port node to ground, one between every pair of port nodes); each branch
// admittance is interpolated over the P frequency points by a rational function N(s)/D(s) in the
// normalised variable s = j f/fc (N of degree P - 1 with N(0) = 1, D of degree P), expanded in
// partial fractions and synthesised as R, C, series L-R and L + Rs + (R || C) branches (Foster
// form); a series resistance below the rounding of its inductor's written value is shorted, so
// that a double-precision simulator resolves the netlist. Values in ohm, henry and farad. Every
// result and problem is a line of the output text.
#pragma once

#include <string>
#include <vector>

#include "netdata/circuit_netlist.h"
#include "netdata/network_store.h"
#include "netdata/spice_model_check.h"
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

} // namespace quelmar
