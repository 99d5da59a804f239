#include "solver_settings/expression.h"

namespace quelmar {

// The parser component predefines a few single-letter variables; the shared one starts with none,
// so that a name is known only once some part of the program has set it.
TParser ExprParser = [] {
  TParser parser;
  parser.ClearVariables();
  return parser;
}();

double EvaluateExpression(const std::string& text) {
  return EvaluateExpression(ExprParser, text);
}

double EvaluateExpression(TParser& parser, const std::string& text) {
  parser.SetExpression(text);
  return parser.GetValue();
}

} // namespace quelmar
