// The complex number record of every computing part of the program, with its library of
// routines. Operands are taken by value and results returned through an out parameter, so a
// result may alias an operand.
#pragma once

namespace quelmar {

struct Complesso {
  double Re = 0.0;
  double Im = 0.0;
};

inline constexpr Complesso ComplexZero{0.0, 0.0};
inline constexpr Complesso ComplexOne{1.0, 0.0};
inline constexpr Complesso ComplexJ{0.0, 1.0};
inline constexpr Complesso ComplexMinusOne{-1.0, 0.0};

}  // namespace quelmar
