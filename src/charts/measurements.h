// The measurement formulas of a chart trace, evaluated on one working matrix M (n x n,
// M[to][from]): the parts of an element, quality factor, group delay with phase unwrapping,
// phase difference of two paths, losses of a row, VSWR and the user's custom expressions over
// the scattering matrix. Phases in radians unless the name says degrees; frequencies in GHz,
// so the group delay comes out in ns. dB is 20 log10 (10 log10 for the losses, a power) through
// SafeLog10, which maps every non-positive argument to -1e100. Custom expressions raise the
// parser's error; nothing else throws.
#pragma once

#include <string>

#include "charts/trace_settings.h"
#include "numerics/complex_matrix.h"
#include "platform/exprparser.h"

namespace quelmar {

// Phase in (-pi, pi]: FaseOf's range [-pi/2, 3pi/2) folded once.
double WrappedPhase(const Complesso& c);

// -dphi / domega of element (row, col) between the previous frequency fp and f [GHz], with the
// phase step taken as the smallest of d, d + 2 pi, d - 2 pi: [ns].
double GroupDelayStep(PComplexMatrix M, PComplexMatrix P, double f, double fp, int row, int col);

// "Mag", "Re", "Im" or "Angle (Deg)" of c (PlotPart), dB of its absolute value when asked.
double PartValue(const Complesso& c, int part, bool dB);

// Where a measurement looks in the matrix.
struct MeasurementPorts {
  int To = 0, From = 0;   // first path
  int To2 = 0, From2 = 0; // second path (phase difference)
};

// The quantity a trace shows and its unit, for the left axis: "|S21| [dB]", "Re Z11 [Ω]",
// "Phase Y12 [deg]"; a custom measurement by its name. Empty for time-domain traces, whose axis
// the time-domain view labels.
std::string QuantityCaption(const TIndexSetup& s, const std::string& customName = {});

// Value of every measurement but the group delay, the antenna and the custom ones: Y, Z, S
// (the part chosen), Q, phase difference, losses and VSWR.
double MeasurementValue(int measurement, PComplexMatrix M, int n, const MeasurementPorts& ports, int part,
                        bool dB);

// Sets "ReSi_j" and "ImSi_j" (1-based) of the scattering matrix S in the parser, then evaluates
// the expression after the first ":" of line. dB: 20 log10 of the absolute value.
double CustomMeasurementValue(TParser& parser, const std::string& line, PComplexMatrix S, int n, bool dB);

} // namespace quelmar
