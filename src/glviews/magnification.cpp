/*
 * Evaluates three expressions into magnification factors; 0 or -2 becomes 0.01, so a division by a
 * factor stays finite.
 */
#include "glviews/magnification.h"

#include <algorithm>

#include "solver_settings/expression.h"

namespace quelmar {

void GetMagFactors(const std::string& ex, const std::string& ey, const std::string& ez,
                   TMagFactors& factors) {
  const TMagFactors f{std::max(EvaluateExpression(ex), 0.01), std::max(EvaluateExpression(ey), 0.01),
                      std::max(EvaluateExpression(ez), 0.01)};
  factors = f;
}

} // namespace quelmar
