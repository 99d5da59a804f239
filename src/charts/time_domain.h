// The time-domain response of a trace: the frequency samples S_k of one matrix element (at
// f_k in GHz) summed into s(t) = sum_k Re(w_k e^{j 2 pi f_k t} S_k) u(f_k) over N time points
// from t0 to t1 in ns (GHz x ns needs no scale factor). w_k is a one-sided Kaiser window over
// the sample index, I0(beta sqrt(1 - (k/M)^2)) / I0(beta), applied to the real part only; the
// sum is normalised by the sum of the weights (M without the window). u(f) is the stimulus
// expression with "f" in Hz, evaluated by the shared parser unless its text is exactly "1".
// Parser errors propagate.
#pragma once

#include <string>
#include <vector>

#include "numerics/complex.h"

namespace quelmar {

struct TimeDomainSettings {
  std::string NumPoints = "200"; // N, its integer part
  std::string FromTime = "0";    // t0 [ns]
  std::string ToTime = "1";      // t1 [ns]
  std::string Beta = "6";        // Kaiser beta
  std::string Stimulus = "1";    // u(f)
  bool Kaiser = true;
  bool ViewStimulus = false; // the stimulus alone (S_k taken as 1)
  int Part = 0;              // PlotPart: Mag |s|, Re s; Im and Angle plot 0
  bool dB = false;           // 20 log10(|s| / norm)
};

// Appends the N points (t [ns], value) to x and y.
void TimeDomainResponse(const std::vector<Complesso>& samples, const std::vector<double>& freqs,
                        const TimeDomainSettings& settings, std::vector<double>& x, std::vector<double>& y);

} // namespace quelmar
