// Internal to the expression parser: the instruction set of the compiled stack program, the
// compiler from upper-cased text and the evaluator. Errors are EExpressionError (exprparser.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/exprparser.h"

namespace quelmar::exprparser_detail {

// Postfix instructions: pushes take no operand, unary ones replace the top of the stack, binary
// ones replace the two top values (left below right) by one.
enum Op : std::uint8_t {
  PushConst,
  PushVar,
  // unary
  Neg,
  Sin,
  Cos,
  Tan,
  ArcTan,
  Exp,
  Ln,
  Log10,
  Sqrt,
  Sqr,
  Abs,
  Int,
  Trunc,
  Frac,
  Round,
  Ceil,
  Floor,
  // binary
  Add,
  Sub,
  Mul,
  Div,
  IntDiv,
  Mod,
  Pow, // ^ and POWER
  Min,
  Max,
};

inline bool IsBinary(std::uint8_t op) {
  return op >= Add;
}

// Limits that keep hostile texts from exhausting the stack or memory.
inline constexpr int kMaxNesting = 100; // brackets, function calls, signs, ^ chains
inline constexpr std::size_t kMaxInstructions = 10000;

// Slot of an upper-cased variable name, or nothing when the parser holds no such variable.
using SlotLookup = std::function<std::optional<std::uint32_t>(const std::string&)>;

// Compiles a text as given (blanks at the ends dropped, letters upper-cased) into a program.
Program Compile(const std::string& text, const SlotLookup& lookup);

// Runs a compiled program. `variables` is indexed by slot; `stack` is scratch space.
double Run(const Program& program, const std::vector<double>& variables, std::vector<double>& stack);

} // namespace quelmar::exprparser_detail
