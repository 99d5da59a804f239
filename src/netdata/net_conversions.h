// Conversions of n x n port matrices between admittance (Y, siemens) and scattering (S)
// parameters, with one complex reference impedance Zref [ohm] for all ports or with each
// port's own reference. The caller allocates every matrix; an output may be the input
// matrix. Inversion failures are reported (error box or message log) and the routine still
// completes with what the inversion left.
#pragma once

#include <string>
#include <vector>

#include "numerics/complex_matrix.h"

namespace quelmar {

// Text of an error byte of the complex matrix routines ("" for codes without text).
std::string MatrixErrorText(std::uint8_t code);

// [S] The largest real or imaginary part of an admittance the conversion to S takes as it is.
inline constexpr double AdmittanceClipLimit = 1e9;

// S := (y0 I + Y)^-1 (y0 I - Y), y0 = 1/Zref, with every real and imaginary part of Y clipped
// to +-AdmittanceClipLimit first, so a near-short port gives a finite S close to -1.
void ConvertYToS(PComplexMatrix& S, PComplexMatrix Y, int n, Complesso Zref);

// The largest magnitude of a real or imaginary part of the n x n matrix Y that ConvertYToS would
// clip; 0 when it clips none.
double ClippedAdmittance(PComplexMatrix Y, int n);

// Y := y0 (I + S)^-1 (I - S). S is work space: on return it holds Zref Y.
void ConvertSToY(PComplexMatrix& Y, PComplexMatrix S, int n, Complesso Zref);

// The same, reported alike, with the inversion's error byte in err (0: the result is the
// converted matrix): a caller that must not take what a failed inversion left looks at it.
void ConvertYToS(PComplexMatrix& S, PComplexMatrix Y, int n, Complesso Zref, std::uint8_t& err);
void ConvertSToY(PComplexMatrix& Y, PComplexMatrix S, int n, Complesso Zref, std::uint8_t& err);

// What ConvertYToSPerPort uses of a port: its reference impedance [ohm], updated from the two
// expression texts (real and imaginary part; an empty text keeps the stored part).
struct PortReference {
  Complesso* Zo;
  std::string* ZoExpRe;
  std::string* ZoExpIm;
};

// Builds the references of a list of port pointers (the editor's port list).
template <class PortPointerList> std::vector<PortReference> PortReferencesOf(const PortPointerList& ports) {
  std::vector<PortReference> refs;
  for (const auto& p : ports)
    refs.push_back({&p->Zo, &p->ZoExpRe, &p->ZoExpIm});
  return refs;
}

// S := (z + I)^-1 (z - I), z = R^-1 Y^-1 R^-1, R = diag(sqrt(Zo_k)), each port's Zo first
// re-evaluated at f [GHz] from its expressions with "f" in hertz (EvaluateExpressionAt; the
// parser's error is not caught here).
void ConvertYToSPerPort(PComplexMatrix& S, PComplexMatrix Y, int n, const std::vector<PortReference>& ports,
                        double f);

} // namespace quelmar
