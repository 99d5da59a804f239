// The complex number record of every computing part of the program, with its library of
// routines. Operands are taken by value and results returned through an out parameter, so a
// result may alias an operand. The routines use the plain textbook formulas (no scaling, no
// Smith division) and test nothing: a division by zero or the logarithm of zero gives the IEEE
// infinities and NaNs. Phases follow FaseOf's range [-pi/2, 3pi/2), so CLN's branch cut is the
// negative imaginary axis and CSQRT returns the root with Re + Im >= 0.
#pragma once

#include <cmath>

namespace quelmar {

struct Complesso {
  double Re = 0.0;
  double Im = 0.0;
  friend bool operator==(const Complesso&, const Complesso&) = default; // exact, both parts
};

inline constexpr Complesso ComplexZero{0.0, 0.0};
inline constexpr Complesso ComplexOne{1.0, 0.0};
inline constexpr Complesso ComplexJ{0.0, 1.0};
inline constexpr Complesso ComplexMinusOne{-1.0, 0.0};

// The 22 routines below also form part of the script interface: names and argument lists stay.
// Every routine reads its operands (by-value copies) before writing the output, so the output
// may be the same variable as an input. The arithmetic ones are defined here, inline: the matrix
// fills and solves call them once per element, where a call costs more than the work. Their
// operation order is the reference order the results are compared against bit for bit (the
// build forbids fused multiply-add contraction), so keep each expression as written.
inline void CONIUGATO(Complesso C1, Complesso& C2) {
  C2 = {C1.Re, -C1.Im};
}

inline double MODULO(const Complesso& C1) { // sqrt(Re^2 + Im^2), unscaled
  return std::sqrt(C1.Re * C1.Re + C1.Im * C1.Im);
}

inline void CSUM(Complesso a, Complesso b, Complesso& c) {
  c = {a.Re + b.Re, a.Im + b.Im};
}

inline void CSUB(Complesso a, Complesso b, Complesso& c) {
  c = {a.Re - b.Re, a.Im - b.Im};
}

inline void CMULT(Complesso a, Complesso b, Complesso& C) {
  C = {a.Re * b.Re - a.Im * b.Im, a.Im * b.Re + a.Re * b.Im};
}

inline void CRMULT(Complesso a, double b, Complesso& C) { // a * b, b real
  C = {a.Re * b, a.Im * b};
}

inline void CIMULT(Complesso a, double b, Complesso& C) { // a * (j b)
  C = {-a.Im * b, a.Re * b};
}

// a/b = a conj(b) / |b|^2, without guarding |b|^2 = 0.
inline void CDIV(Complesso a, Complesso b, Complesso& c) {
  const double d = b.Re * b.Re + b.Im * b.Im;
  c = {(a.Re * b.Re + a.Im * b.Im) / d, (a.Im * b.Re - a.Re * b.Im) / d};
}

inline void CRDIV(Complesso a, double b, Complesso& C) { // a / b, b real
  C = {a.Re / b, a.Im / b};
}

// Value forms of the arithmetic routines for formulas written as expressions; the same
// operations in the same order as the routines above.
inline Complesso Add(Complesso a, Complesso b) {
  return {a.Re + b.Re, a.Im + b.Im};
}
inline Complesso Sub(Complesso a, Complesso b) {
  return {a.Re - b.Re, a.Im - b.Im};
}
inline Complesso Mul(Complesso a, Complesso b) {
  return {a.Re * b.Re - a.Im * b.Im, a.Im * b.Re + a.Re * b.Im};
}
inline Complesso Scale(Complesso a, double b) { // a * b, b real
  return {a.Re * b, a.Im * b};
}
inline Complesso Div(Complesso a, Complesso b) {
  Complesso c;
  CDIV(a, b, c);
  return c;
}

void CSIN(Complesso a, Complesso& c);
void CCOS(Complesso a, Complesso& c);
void CEXP(Complesso a, Complesso& c);
void CTAN(Complesso x, Complesso& tangent);
void CTANH(Complesso x, Complesso& tangent);
void CATANH(Complesso x, Complesso& Atangent);
void CSINH(Complesso x, Complesso& C);
void CCOSH(Complesso x, Complesso& C);
void INVrp(Complesso x, double& modulo, double& fase); // rectangular to polar
void INVpr(double modulo, double fase, Complesso& x);  // polar to rectangular
void CSQRT(Complesso x, Complesso& y);
void CLN(Complesso x, Complesso& y);
void CACOS(Complesso x, Complesso& y); // -j ln(x + sqrt(x^2 - 1))

} // namespace quelmar
