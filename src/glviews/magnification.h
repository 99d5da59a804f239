// The magnification factors of the 3D views ("Scale Dimensions by Magnification Factors"): three
// expressions of the project's variables, each at least 0.01.
#pragma once

#include <string>

namespace quelmar {

struct TMagFactors {
  double x = 1, y = 1, z = 1;
};

// The factors of the three texts. All three are evaluated before any is taken, so a text that
// does not evaluate throws the parser's error and leaves `factors` as it was.
void GetMagFactors(const std::string& ex, const std::string& ey, const std::string& ez, TMagFactors& factors);

} // namespace quelmar
