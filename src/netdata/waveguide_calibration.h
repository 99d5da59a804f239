// Waveguide calibrations: error boxes between the planar ports of a structure and the modes of
// the rectangular guide (width a along x, height b) that feeds it, computed from Thru and
// termination standards given as admittance matrices [S] per frequency [GHz]. Single mode: a
// reciprocal 2-port (port 1 the guide's TE10 mode, port 2 the planar port). Multimode: the
// generalized admittance matrix of n ports and the n lowest modes, by the eigenvalue method (two
// terminations) or the square-root method (one). Lengths in metres. Numerical trouble goes to
// the message log; refusals come back as a message text and nothing is written.
#pragma once

#include <string>
#include <vector>

#include "netdata/network_store.h"
#include "numerics/complex_matrix.h"

namespace quelmar {

// ---------- single mode ----------

// y11, y21, y12, y22 of the error box at f [GHz] from the Thru's y11, y21 and the load
// standard's y11 (a matched guide, or a short at shortLength [m] when shortStd). eps and mu
// fill the guide. A below-cut-off frequency is logged and computed. False (box untouched) when
// the point cannot give a finite box: f <= 0, or the guide exactly at cut-off.
bool WaveguideErrorBox(double f, Complesso T11, Complesso T12, Complesso M11, double awg, double eps,
                       double mu, bool shortStd, double shortLength, Complesso box[4]);

// The calibration file's text for every frequency of the Thru (load matrices at the same index;
// the caller has checked the frequencies). Empty with error set when a point is refused.
std::string SingleModeCalibrationText(const MatrixList& thru, const std::vector<double>& frequencies,
                                      const MatrixList& load, bool shortStd, double awg, double shortLength,
                                      double eps, double mu, std::string& error);

// Whether two frequency lists [GHz] have the same length and agree pairwise within 1e-9 GHz.
bool SameFrequencies(const std::vector<double>& a, const std::vector<double>& b);

// ---------- multimode ----------

struct TGuideMode {
  int m = 0, n = 0;
  bool isTE = true;
  double width = 0, height = 0; // [m]
};

double ModeCutoffKey(int m, int n, double a, double b);
int CompareModeCutoff(const TGuideMode& mode1, const TGuideMode& mode2);
// The candidate modes (m, n) for 0 <= m, n <= count, sorted by cut-off; equal keys keep the
// order the sort leaves them in, which the written files depend on.
std::vector<TGuideMode> SortedGuideModes(int count, double a, double b);

// Input admittances [S] of the first count modes of the guide shorted at distance d [m];
// returns how many of them propagate.
int ShortedModeAdmittances(int count, double fGHz, double a, double b, double d, double epsr, double mur,
                           std::vector<Complesso>& y);
void FillMatchAdmittances(int count, std::vector<Complesso>& y);

// One frequency of the multimode calibration. T: the Thru's 2n x 2n Y; M, S: standards 1 and 2
// (S null for the square-root method); y1, y2: the terminations' admittances per mode.
struct MultimodePoint {
  int n = 0;
  double f = 0; // [GHz]
  PComplexMatrix T = nullptr, M = nullptr, S = nullptr;
  std::vector<Complesso> y1, y2;
  bool reactive = false;   // both terminations reactive: eigenvalues matched by their real parts
  bool dontInvert = false; // keep the signs of the raw blocks
};

// The written 2n x 2n matrix [[-Yodd, -V], [-V^T, W]] (signs flipped with dontInvert). With
// report, the eigenvalue method appends its report line (expected and found eigenvalues).
OwnedComplexMatrix MultimodeCalibrationMatrix(const MultimodePoint& p, std::string* report = nullptr);

// The eigenvalue nearest to expected by the compared part (real when reactive, else imaginary);
// unless quiet a large relative deviation is logged.
Complesso NearestEigenvalue(Complesso expected, double fGHz, const std::vector<Complesso>& eigenvalues,
                            bool reactive, bool quiet);

// The file's header lines and one frequency's block.
void AppendMultimodeHeader(std::string& text);
void AppendMultimodeBlock(std::string& text, double f, const OwnedComplexMatrix& Z);

} // namespace quelmar
