/*
 * Decides whether a text stays an expression, compiling it on the caller's parser only if the
 * cheaper tests have not settled it.
 */
#include "solver_settings/kept_expression.h"

#include <algorithm>

namespace quelmar {

bool ReadsParserVariables(TParser& parser, const std::string& text) {
  try {
    parser.SetExpression(text);
    return parser.ReadsVariables();
  } catch (const EExpressionError&) {
    return false;
  }
}

bool KeepsValueExpression(TParser& parser, const std::string& text, bool namesSheetVariable) {
  const bool mentionsF = std::any_of(text.begin(), text.end(), [](char c) { return c == 'f' || c == 'F'; });
  // Short-circuits: "2*f" is kept without compiling, which leaves the parser's current expression
  // unchanged.
  return mentionsF || namesSheetVariable || ReadsParserVariables(parser, text);
}

bool KeepsThicknessExpression(TParser& parser, const std::string& text, bool namesSheetVariable) {
  return namesSheetVariable || ReadsParserVariables(parser, text);
}

} // namespace quelmar
