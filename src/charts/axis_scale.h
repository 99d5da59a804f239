// The automatic range of a chart axis and the digits its tick labels need. Values are in the
// axis's own unit (dB, degrees, ohms, a plain ratio); nothing here knows which.
#pragma once

namespace quelmar {

struct TAxisRange {
  double Lower = 0, Upper = 0;
};

// Data spread narrower than a millionth of the values' magnitude (or 1e-9 near zero) is
// round-off, not a curve: the range is widened about its middle to that span, so a lossless
// |S11| of 1 +- 1e-14 draws as a flat line instead of a zigzag filling the chart.
TAxisRange AutoscaleSpan(double lower, double upper);

// Data of a single value (a sweep of one frequency, one trace at it, an exact constant): a tenth
// of the value on either side (1 on either side of zero), so the point stands mid-axis on ticks
// that read its value. Left to itself a plotting axis keeps the size it had before about such
// data, and a 100 kHz point would sit on an axis from -2.5 to 2.5 GHz.
TAxisRange SingleValueSpan(double value);

// Significant digits ("g" format) that tell apart neighbouring ticks of a range divided into
// about tickCount steps; at least 3.
int TickLabelDigits(double lower, double upper, int tickCount);

} // namespace quelmar
