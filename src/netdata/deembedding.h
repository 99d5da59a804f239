// De-embedding of the structure's port matrices with the sides' calibration standards
// (sides 0 left, 1 right, 2 top, 3 bottom; standard pair j = rows 2j at the wall, 2j+1 at the
// far end, belonging to the j-th shape carrying a port on that side). Y-domain corrections
// (plain, and near-resonance extrapolated) and scattering-domain connections (standards, the
// single-mode waveguide error box). Admittances in siemens, frequencies in GHz. Warnings go
// to the message log; inversion failures come back as error bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "numerics/complex_matrix.h"

namespace quelmar {

// The ports one shape carries, by index in the structure's port list, -1 for none.
struct ShapePorts {
  int PortL = -1, PortR = -1, PortT = -1, PortB = -1;
  int ViaPort = -1, InternalPortH = -1, InternalPortV = -1;
  int WallPort(int side) const {
    const int ports[4] = {PortL, PortR, PortT, PortB};
    return ports[side];
  }
};

// Builds the port records of the editor's shape list (pointers to shapes with these fields).
template <class ShapePointerList> std::vector<ShapePorts> ShapePortsOf(const ShapePointerList& shapes) {
  std::vector<ShapePorts> out;
  for (const auto& s : shapes)
    out.push_back({s->PortL, s->PortR, s->PortT, s->PortB, s->ViaPort, s->InternalPortH, s->InternalPortV});
  return out;
}

// Everything of the layout and the de-embedding settings the algebra reads.
struct DeembedSetup {
  int n = 0;                               // ports of the structure
  std::array<int, 4> StandardPortCounts{}; // entries of each side's standard port list
  std::vector<ShapePorts> Shapes;          // the editor's shapes in list order
  std::array<bool, 4> SideHasPorts{};
  std::array<bool, 4> AutoDeEmb{};
  bool RightWallPMC = false, RightWallSymmetry = false;
  bool LowerWallPMC = false, LowerWallSymmetry = false;
  // A magnetic symmetry wall opposite the left (top) side halves the structure: that side's
  // standard then counts twice.
  double StandardFactor(int side) const;
  // Ports of side s in pair order (shapes in list order); empty without a standard.
  std::vector<int> SidePortIndices(int side) const;
};

using StandardMatrices = std::array<PComplexMatrix, 4>; // per side, nullptr when none

// Extrapolation state of the near-resonance correction, kept over one sweep.
struct ResonanceCorrectionState {
  std::array<OwnedComplexMatrix, 4> Prev;
  std::array<bool, 4> Valid{};
};

// Yout := Y plus, on the ports of each side taken (every side, or only the automatic ones),
// D_s[r][c] = Ystd_s[2r][2c] - Ystd_s[2r+1][2c+1]. Yout may be Y.
void DeembedFromStandards(PComplexMatrix Y, const StandardMatrices& Ystd, const DeembedSetup& setup,
                          bool autoOnly, double f, PComplexMatrix Yout);

// Whether DeembedFromStandardsCorrected at this point takes nothing from earlier ones: every side
// with standards has them here and none is near resonance. A sweep computed from such a point
// on gives what the whole sweep gives there.
bool CorrectionRestartsHere(const StandardMatrices& Ystd, const DeembedSetup& setup);

// The same, but a side near resonance takes the correction extrapolated from the last good
// frequency (real part kept, imaginary part scaled with f).
void DeembedFromStandardsCorrected(PComplexMatrix Y, const StandardMatrices& Ystd, const DeembedSetup& setup,
                                   bool autoOnly, double f, ResonanceCorrectionState& state,
                                   PComplexMatrix Yout);

// Connects every port of a non-automatic side through its standard's scattering matrix
// (reference 50 ohm) to the outside: Sout is the n x n scattering matrix seen there.
void ConnectDeembedStandards(PComplexMatrix S, const StandardMatrices& Sstd, const DeembedSetup& setup,
                             PComplexMatrix Sout, std::uint8_t& err);

// Connects the 2 x 2 error box E to port 1 and/or port 2 of the 2-port S. err is 100 when
// the structure has not exactly two ports (Sout untouched), else the inversion's code.
void ApplyWaveguideCalibration(PComplexMatrix S, PComplexMatrix E, int portCount, bool port1, bool port2,
                               PComplexMatrix Sout, std::uint8_t& err);

} // namespace quelmar
