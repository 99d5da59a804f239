// The expression parser: compiles a text such as "2*W+1.5E-3*cos(3*2*pi/8)" once into a compact
// stack program and evaluates it many times against the instance's own table of Double variables.
// Each TParser is independent (its own variables, its own current expression); the program-wide
// shared instance and EvaluateExpression are built on top of this class elsewhere. Every failure,
// in compiling, in setting a variable or in computing a value, is an EExpressionError whose
// message is the text shown to the user.
//
// Rules of the language:
//  - letter case is ignored: the text is upper-cased before compiling and variable names are held
//    upper-cased ("f" and "F" are one variable);
//  - blanks are allowed only at the two ends ("2*3" with blanks around it, never "2 * 3");
//  - numbers use "." as decimal point whatever the locale: 1, 1., .5, 1.5E-017, 2e+3;
//  - operators, loosest first: + - (binary, left to right); * / DIV MOD (left to right);
//    unary + -; ^ (power, right to left, so 2^3^2 = 2^9 and -2^2 = -4; 2*-3 and 2^-1 are valid);
//  - DIV and MOD are Pascal integer division and remainder of the operands truncated toward zero
//    (7.9 DIV 2 = 3, -7 MOD 3 = -1). With no blanks they are written after a number or a closing
//    bracket: "7DIV2", "(A)MOD(B)"; "ADIVB" is one name;
//  - functions of one argument SIN COS TAN ARCTAN EXP LN LOG10 SQRT SQR ABS INT TRUNC FRAC ROUND
//    CEIL FLOOR (ROUND halves to even), of two arguments POWER MIN MAX, separated by ",";
//  - the constant PI; a variable named PI takes its place;
//  - an empty (or all-blank) expression has the value 0.
// A new TParser holds the variables A B C D E T X Y, all 0; callers that want none call
// ClearVariables. Not thread-safe: one instance belongs to one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quelmar {

// What went wrong; the message is the user-facing text.
enum class ExprErrorKind {
  Blanks,          // "Expression has blanks"
  MissingBrackets, // "Missing brackets in expression"
  Syntax,          // "Error parsing expression:\r<term>": a term that is no number, variable,
                   // function call or PI (upper-cased), or "Error parsing expression:\r<left>\r<right>":
                   // the operand texts of an operator that lacks one of them ("2*" gives "2" and "")
  TooManyNestings, // "Expression contains too many nestings"
  TooComplex,      // "Expression is too complex"
  Internal,        // "TParser internal error"
  BadName,         // SetVar with a name that is not an identifier
  Math,            // while computing: "Floating point division by zero", "Invalid floating point
                   // operation", "Floating point overflow", "Division by zero" (DIV, MOD)
};

class EExpressionError : public std::runtime_error {
public:
  EExpressionError(ExprErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  ExprErrorKind Kind() const { return kind_; }

private:
  ExprErrorKind kind_;
};

namespace exprparser_detail {
// One instruction of the compiled stack program (see exprparser_program.h).
struct Instr {
  std::uint8_t op;
  std::uint32_t slot; // variable slot of PushVar
  double constant;    // value of PushConst
};
struct Program {
  std::vector<Instr> code; // empty: the expression is empty and its value is 0
  std::size_t maxStack = 0;
};
} // namespace exprparser_detail

class TParser {
public:
  TParser();

  // Replaces the current expression: the old one is dropped first, then the text is compiled
  // against the variables held now. On failure the parser is left with no expression (value 0).
  void SetExpression(std::string_view text);
  // The text of the current expression as given (empty after a failed SetExpression).
  const std::string& Expression() const { return expression_; }
  // Value of the current expression with the variables' present values; 0 when there is none.
  // A variable created or removed since SetExpression makes the text compile again first, so
  // a removed name raises the unknown-name error instead of reading a dead slot.
  double GetValue();

  // Whether the current expression reads a variable (its value is not fixed by its text).
  bool ReadsVariables();
  // Counts every change of the variables: one created, removed, or given another value. Equal
  // counts mean every variable still holds what it held.
  std::uint64_t Generation() const { return generation_; }

  // Creates the variable or overwrites its value. The name must be a letter or "_" followed by
  // letters, digits or "_", and neither DIV nor MOD; otherwise ExprErrorKind::BadName.
  void SetVar(std::string_view name, double value);
  bool VariableExists(std::string_view name) const;
  // The value a variable holds; nothing when the parser holds no such variable.
  std::optional<double> Value(std::string_view name) const;
  // The variables (upper-cased, each once, in the order first read) that `text` reads, compiled
  // against the variables held now; the current expression is left as it is. A text that does not
  // compile throws as SetExpression does.
  std::vector<std::string> VariablesRead(std::string_view text) const;
  // Removes one variable; an unknown name is ignored.
  void ClearVariable(std::string_view name);
  void ClearVariables();

private:
  std::string expression_;
  exprparser_detail::Program program_;
  bool stale_ = false; // variables were created or removed after compiling
  std::uint64_t generation_ = 0;
  std::unordered_map<std::string, std::uint32_t> slotOf_; // upper-cased name -> slot
  std::vector<double> values_;                            // by slot
  std::vector<std::uint32_t> freeSlots_;
  std::vector<double> stack_; // evaluation stack, kept to avoid allocating per value
};

} // namespace quelmar
