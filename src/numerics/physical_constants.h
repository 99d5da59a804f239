// Physical constants of the program (solver, mesher, network export), each at the exact value
// the formulas and stored results were built with. They are deliberately not mutually consistent (the
// free-space wavenumber implies c = 299 792 500 m/s, the cutoff formula uses a slightly different mu0*eps0):
// changing any of them to a textbook value changes every computed result.
#pragma once

#include "numerics/complex.h"

namespace quelmar {

// Speed of light as the mesher's wavelength rules and the cell-size estimate use it.
inline constexpr double SpeedOfLight = 2.997925e8; // [m/s]

// Vacuum permittivity and permeability as the waveguide calibration's wave impedance uses them.
inline constexpr double Eps0 = 8.854e-12;            // [F/m]
inline constexpr double Mu0 = 1.2566370614359173e-6; // [H/m]

// 2 pi 1e9 / c: free-space wavenumber at 1 GHz.
inline constexpr double K0PerGHz = 20.958447283302906; // [rad/m per GHz]

// 2 pi 1e9 * eps0 with eps0 = 8.854e-12 F/m: omega eps0 per GHz of frequency.
inline constexpr double OmegaEps0PerGHz = 0.055631322709768054; // [S/m per GHz]

// 2 pi 1e9 * mu0 with mu0 = 4 pi 1e-7 H/m: omega mu0 per GHz of frequency.
inline constexpr double OmegaMu0PerGHz = 7895.6835208714865; // [ohm/m per GHz]

// mu0 * eps0 as used by the box-mode cutoff formula f = k / (2 pi sqrt(mu0 eps0)).
inline constexpr double Mu0Eps0 = 1.112626454195361e-17; // [s^2/m^2]

// 2 pi 1e9: angular frequency per GHz of frequency.
inline constexpr double TwoPiGiga = 6283185307.179586; // [rad/s per GHz]

// omega = 2 pi f of a frequency f given in GHz.
inline constexpr double AngularFrequencyOfGHz(double fGHz) { // [rad/s]
  return TwoPiGiga * fGHz;
}

// -2 pi 1e9: phase factor of a delay, exp(j * MinusTwoPiGiga * f[GHz] * tau[s]).
inline constexpr double MinusTwoPiGiga = -6283185307.179586; // [rad/s per GHz]

// Free-space wave impedance as the far-field patterns scale the radiated fields with it.
inline constexpr double FreeSpaceImpedance = 376.7343091821; // [ohm]

// Termination of an approximately open stack end: free-space wave impedance, used for both the
// TE and the TM line whatever the end layer's material.
inline constexpr double OpenWallImmittance = 377.0; // [ohm]

// Termination of a magnetic wall: a huge capacitive immittance, so that the line step yields the
// open-circuit value without a special case.
inline constexpr Complesso MagneticWallImmittance{0.0, -1e100}; // [ohm]

} // namespace quelmar
