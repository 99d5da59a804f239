// Planar geometry on polygon vertices in the layout plane: x is the layout's x, y holds the
// layout's z. Routines work in the caller's length unit (the layout passes metres).
#pragma once

#include <string>
#include <vector>

namespace quelmar {

struct TRealPoint {
  double x = 0.0;
  double y = 0.0;
};

// The coordinate expressions of one vertex as the user typed them (at most 255 characters).
struct TExpPoint {
  std::string x;
  std::string y;
};

using TRealPointArray = std::vector<TRealPoint>;
using TExpPointArray = std::vector<TExpPoint>;

}  // namespace quelmar
