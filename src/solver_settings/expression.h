// The one expression parser the whole program shares and the evaluation of stored expression texts
// through it. The parser variable "f" holds the frequency in Hz; whoever evaluates a
// frequency-dependent text sets it just before. All on the user-interface thread; ExprParser keeps
// one current expression. Evaluation errors propagate as EExpressionError with the parser's own
// message.
#pragma once

#include <string>

#include "platform/exprparser.h"

namespace quelmar {

extern TParser ExprParser;

// Compiles text as the parser's new expression and returns its value; an empty text gives 0.
double EvaluateExpression(const std::string& text);
// The same through a parser of the caller's own (a trial that must leave the shared one alone).
double EvaluateExpression(TParser& parser, const std::string& text);

} // namespace quelmar
