// Evaluator of the compiled program. Floating-point faults are reported as exceptions, as a
// program with trapping floating point would report them, so that a value such as 1/0 or LN(-1)
// never reaches geometry or material data as an infinity or a NaN. The test is on each computed
// result; a variable's value is only read (one set to an infinity is returned as such by "X").
#include <cmath>
#include <cstdint>

#include "platform/exprparser_program.h"

namespace quelmar::exprparser_detail {

namespace {

[[noreturn]] void MathError(const char* message) {
  throw EExpressionError(ExprErrorKind::Math, message);
}

// Classifies a non-finite result the way a trapping FPU would: NaN is an invalid operation, an
// infinity from a zero divisor (or LN/LOG10 of 0, a power of 0 with negative exponent) is a
// division by zero, any other infinity an overflow.
[[noreturn]] void ResultFault(std::uint8_t op, double a, double b, double result) {
  if (std::isnan(result)) MathError("Invalid floating point operation");
  if ((op == Div && b == 0.0) || ((op == Ln || op == Log10 || op == Pow) && a == 0.0)) {
    MathError("Floating point division by zero");
  }
  MathError("Floating point overflow");
}

// Pascal div and mod on the operands truncated to whole numbers.
double IntegerDivision(std::uint8_t op, double a, double b) {
  constexpr double kLimit = 9.2e18; // inside the 64-bit integer range
  const double ta = std::trunc(a), tb = std::trunc(b);
  if (!(std::fabs(ta) < kLimit) || !(std::fabs(tb) < kLimit)) MathError("Invalid floating point operation");
  const auto ia = static_cast<std::int64_t>(ta), ib = static_cast<std::int64_t>(tb);
  if (ib == 0) MathError("Division by zero");
  return static_cast<double>(op == IntDiv ? ia / ib : ia % ib); // C++ truncates like Pascal
}

double Unary(std::uint8_t op, double a) {
  switch (op) {
  case Neg:
    return -a;
  case Sin:
    return std::sin(a);
  case Cos:
    return std::cos(a);
  case Tan:
    return std::tan(a);
  case ArcTan:
    return std::atan(a);
  case Exp:
    return std::exp(a);
  case Ln:
    return std::log(a);
  case Log10:
    return std::log10(a);
  case Sqrt:
    return std::sqrt(a);
  case Sqr:
    return a * a;
  case Abs:
    return std::fabs(a);
  case Int:
  case Trunc:
    return std::trunc(a);
  case Frac:
    return a - std::trunc(a);
  case Round:
    return std::nearbyint(a); // default rounding mode: halves to even
  case Ceil:
    return std::ceil(a);
  case Floor:
    return std::floor(a);
  }
  throw EExpressionError(ExprErrorKind::Internal, "TParser internal error");
}

double Binary(std::uint8_t op, double a, double b) {
  switch (op) {
  case Add:
    return a + b;
  case Sub:
    return a - b;
  case Mul:
    return a * b;
  case Div:
    return a / b;
  case IntDiv:
  case Mod:
    return IntegerDivision(op, a, b);
  case Pow:
    return std::pow(a, b);
  case Min:
    return a < b ? a : b;
  case Max:
    return a > b ? a : b;
  }
  throw EExpressionError(ExprErrorKind::Internal, "TParser internal error");
}

} // namespace

double Run(const Program& program, const std::vector<double>& variables, std::vector<double>& stack) {
  if (program.code.empty()) return 0.0;
  if (stack.size() < program.maxStack) stack.resize(program.maxStack);
  double* const base = stack.data();
  double* top = base; // one past the last value
  for (const Instr& in : program.code) {
    if (in.op == PushConst) {
      *top++ = in.constant;
    } else if (in.op == PushVar) {
      if (in.slot >= variables.size())
        throw EExpressionError(ExprErrorKind::Internal, "TParser internal error");
      *top++ = variables[in.slot];
    } else if (IsBinary(in.op)) {
      const double a = top[-2], b = top[-1];
      const double r = Binary(in.op, a, b);
      if (!std::isfinite(r)) ResultFault(in.op, a, b, r);
      --top;
      top[-1] = r;
    } else {
      const double a = top[-1];
      const double r = Unary(in.op, a);
      if (!std::isfinite(r)) ResultFault(in.op, a, 0.0, r);
      top[-1] = r;
    }
  }
  if (top != base + 1) throw EExpressionError(ExprErrorKind::Internal, "TParser internal error");
  return *base;
}

} // namespace quelmar::exprparser_detail
