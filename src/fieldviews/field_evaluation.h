// Current density (A/m^2) and sense-layer electric field (V/m) of a solved run at points of
// one slice of one conductor level: the sum of the sinusoidal rooftop basis functions weighted
// by a coefficient vector. The basis functions are volume densities over the slice's thickness,
// so a strip's current is the integral across it times that thickness (on a 10 nm conductor
// layer the values are 1e8 times the current per metre of width). Also the displayed scalar,
// the terminated-circuit ("Loads") superposition, the time synthesis over all frequencies and
// the colour map. Points are box coordinates (x, z) in metres; frequencies in GHz; wavenumbers
// in rad/m. Every cell test is half-open (the lower bound belongs to the cell). Evaluation only
// reads the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "netdata/solved_run.h"

namespace quelmar {

// The component selector's entries.
enum class TFieldComponent { Jx = 0, Jy = 1, Jz = 2, Total = 3 };
// The display radio's entries: a phase snapshot, the magnitude, the time-domain synthesis.
enum class TFieldDisplay { OverPhase = 0, Frequency = 1, Time = 2 };

struct TCurrentComponents {
  Complesso Jx, Jy, Jz;
};

// sin(k (a - Inf)) / sin(k l1) on the rising half, sin(k (Sup2 - a)) / sin(k l2) on the
// falling half (also on the rising side when l1 is not positive), 0 when neither half exists.
// Where sin(k l) vanishes (k = 0, or a cell a multiple of half a wavelength long) the static
// limit, the linear rooftop, is taken instead of dividing by zero.
double SinusoidalRooftop(double a, double Inf, double Sup, double Sup2, double k, double l1, double l2);

// Free-space wavenumber the basis functions of frequency index fi were built with: at FAsymp
// when the run holds asymptotic information, else at the frequency itself.
double FieldWavenumber(const TSolvedRun& run, int fi);

// The factor from the displayed current density to the displayed quantity: the sense layer's
// resistivity when the level selector's first entry is the sense layer, else 1.
double FieldFactor(const TSolvedRun& run, int levelSelectorIndex);
// " V/m" for the sense layer's electric field, else " A/m^2".
std::string FieldUnit(const TSolvedRun& run, int levelSelectorIndex);

// The cells of one level and slice with their coefficient indices, binned over the level's
// extent so that a point visits only the cells near it. Built once per level and slice.
class TLevelField {
public:
  TLevelField(const TSolvedRun& run, int level, int slice);

  // The components asked for at (x, z) from the coefficient vector c at wavenumber k, each
  // basis function scaled by A / SQRTvolume; the others stay 0. Coefficient indices beyond c
  // count as 0.
  TCurrentComponents At(double x, double z, const std::vector<Complesso>& c, double k, double A,
                        TFieldComponent which) const;
  // Whether (x, z) lies in some cell of the level (of any family).
  bool InAnyCell(double x, double z) const;

  int Level() const { return level_; }
  int Slice() const { return slice_; }

private:
  enum Family : std::uint8_t { RegularX, SpecialX, Y, RegularZ, SpecialZ };
  struct Entry {
    Family family;
    int cell;  // position in the run's list
    int index; // coefficient index
  };
  std::vector<int> BinsOf(double x0, double x1, double z0, double z1) const;
  int BinOf(double x, double z) const;
  bool Contains(const Entry& e, double x, double z) const;

  TSolvedRun run_;
  int level_ = 0, slice_ = 0;
  double x0_ = 0, z0_ = 0, bw_ = 1, bh_ = 1;
  int nbx_ = 0, nbz_ = 0;
  std::vector<std::vector<Entry>> bins_; // entries in list order, families in the order above
};

// The displayed scalar of the components: one component's modulus or the total's root sum
// of squares; over phase the real parts of the components turned by phi (radians); times F.
double DisplayedScalar(const TCurrentComponents& J, TFieldComponent which, TFieldDisplay display, double phi,
                       double F);

// The coefficient vector of the circuit whose ports other than `port` are closed by their
// loads, at frequency index fi: sum over ports q of V_q J_q with V_port = 1 and the other
// voltages from the admittance matrix (I = Y V, Y[row = current][column = excitation]) and
// I = -V / Zo. A zero load is a short (its voltage is 0). Load expressions are evaluated with
// "f" in Hz. A singular system adds "Error while computing currents in the terminated
// circuit" to the message log and gives a zero vector; false then.
bool SuperposeLoads(const TSolvedRun& run, int port, int fi, std::vector<Complesso>& Jo1);

// Kaiser window weights w_i = I0(beta sqrt(1 - (i/N)^2)) / I0(beta), i = 0..N-1; all 1 when off.
std::vector<double> KaiserWeights(int n, double beta, bool kaiser);
// The stimulus spectrum at f: 1 for the text "1", else the text's value with "f" in Hz.
double StimulusSpectrum(const std::string& text, double fGHz);

// The time-domain display at t (ns) over every frequency of the run, for each point.
struct TTimeSynthesis {
  double tNs = 0;
  double beta = 0;
  bool kaiser = false;
  std::string stimulus = "1";
  bool loads = false;    // superpose the loads at every frequency
  bool normalise = true; // divide by the sum of the weights (the graphs do)
};
// Values at the points (xs[i], zs[i]). Points outside every cell of the level show 0 and are
// not evaluated. progress(i) runs once per frequency; returning false stops (values so far).
std::vector<double> SynthesiseTime(const TSolvedRun& run, const TLevelField& field, int port,
                                   TFieldComponent which, const std::vector<double>& xs,
                                   const std::vector<double>& zs, const TTimeSynthesis& settings, double A,
                                   double F, const std::function<bool(int)>& progress = {});

// What the rendered view's range is searched for.
struct TExtremeSearch {
  int port = 0; // the stimulus port
  int fi = 0;   // the selected frequency index
  bool loads = false;
  TFieldComponent which = TFieldComponent::Total;
  TFieldDisplay display = TFieldDisplay::Frequency;
  double A = 1;        // amplitude factor
  TTimeSynthesis time; // read in the time display (never normalised here)
};
// Range of the current density magnitude over the conductors, sampled at the lower corners of
// parts of about 1/50 of the box of every x cell (2.5D) or vertical cell, on slice 0 of every
// conductor level: with efield only the sense layer's cells on level 1, else the other cells on
// the other levels. Pmin is -Pmax over phase (the signed display), else 0. row() runs once per
// row of parts; returning false stops the search (false then, extremes so far).
bool FindMaxInCurrents(const TSolvedRun& run, const TExtremeSearch& search, bool efield, double& Pmin,
                       double& Pmax, const std::function<bool()>& row = {});

// Colour of v on [pmin, pmax]: three Gaussian channels (blue at a quarter, green at half, red
// at the top of the span), as red + 256 green + 65536 blue. Values outside fade to black.
std::uint32_t FieldColor(double v, double pmin, double pmax);
// The channels of FieldColor for t on [0, top], and of the assigned field's v against its maximum.
// A span up to kNoFieldRange (the maximum a paint starts its search from) paints white.
std::uint32_t GaussianChannels(double t, double top);
inline constexpr double kNoFieldRange = 1e-20;

} // namespace quelmar
