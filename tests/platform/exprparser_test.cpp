/*
 * Checks the expression parser from text to value. SetExpression compiles a text and reports
 * blanks, brackets, syntax and size limits; GetValue then computes it with the variables as they
 * are at that moment, so arithmetic faults and removed variables show up only there. Both report
 * through EExpressionError, whose kind and exact message are compared. Variables belong to one
 * parser instance, ignore letter case and can change between evaluations without a new compile.
 */
#include "platform/exprparser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace quelmar {
namespace {

// A parser as the program's shared one starts: no variables, then the ones a test needs.
TParser ParserWith(std::initializer_list<std::pair<const char*, double>> vars) {
  TParser parser;
  // A new parser already holds built-in variables such as A, E and x; left in place, they would
  // turn unknown names in the tests into valid ones.
  parser.ClearVariables();
  for (const auto& [name, value] : vars)
    parser.SetVar(name, value);
  return parser;
}

// Compiles and computes in one step, so an error thrown here may come from either stage.
double Eval(TParser& parser, const std::string& text) {
  parser.SetExpression(text);
  return parser.GetValue();
}

struct ValueCase {
  const char* text;
  double expected;
};

TEST(TParser, EvaluatesPrecedenceAssociativityNumbersAndFunctions) {
  const double pi = std::numbers::pi;
  // Worked examples: 2^3^2 groups from the right as 2^9 = 512, and -2^2 negates after the power,
  // giving -4. In 2+7DIV2*3, DIV and * share a level and run left to right: 7DIV2 = 3, 3*3 = 9,
  // plus 2 is 11. round takes a half to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A
  // number too small to represent, such as 1E-400, becomes 0 and is no error.
  const ValueCase cases[] = {
      // empty and blanks at the ends
      {"", 0},
      {"   ", 0},
      {" 2*3 ", 6},
      // precedence and associativity
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"10-4-3", 3},
      {"64/4/2", 8},
      {"2^3^2", 512},
      {"-2^2", -4},
      {"(-2)^2", 4},
      {"2*-3", -6},
      {"2^-1", 0.5},
      {"--3", 3},
      {"+3", 3},
      {"2--3", 5},
      {"2+-3", -1},
      {"3*2^2", 12},
      {"12/2*3", 18},
      // DIV and MOD: Pascal integer division on truncated operands, same level as * and /
      {"7DIV2", 3},
      {"-7DIV2", -3},
      {"7.9DIV2", 3},
      {"7MOD3", 1},
      {"-7MOD3", -1},
      {"7MOD-3", 1},
      {"2+7DIV2*3", 11},
      {"(w)MOD(3)", 2},
      {"(8)DIV(w)", 4},
      // numbers as the program writes them
      {".5", 0.5},
      {"1.", 1},
      {"1.5E-017", 1.5e-17},
      {"2e+3", 2000},
      {"2E3", 2000},
      {"1E-400", 0},
      // functions, any letter case
      {"sin(0)", 0},
      {"COS(0)", 1},
      {"tan(pi/4)", std::tan(pi / 4)},
      {"arctan(1)*4", pi},
      {"exp(1)", std::exp(1.0)},
      {"ln(exp(2))", 2},
      {"log10(1000)", 3},
      {"sqrt(16)", 4},
      {"sqr(3)", 9},
      {"abs(-2.5)", 2.5},
      {"int(-2.7)", -2},
      {"trunc(2.7)", 2},
      {"frac(2.75)", 0.75},
      {"round(2.5)", 2},
      {"round(3.5)", 4},
      {"round(-2.5)", -2},
      {"ceil(2.1)", 3},
      {"floor(-2.1)", -3},
      {"2*FLOOR(3.5)", 6},
      {"power(2,10)", 1024},
      {"POWER(-2,3)", -8},
      {"min(3,-1)", -1},
      {"max(3,-1)", 3},
      {"max(min(1,2),sqrt(9))", 3},
      // variables and PI, case-insensitive; a generated polygon vertex formula
      {"w*W", 4},
      {"f/1e9", 1},
      {"Pi", pi},
      {"0.1+2*cos(3*2*pi/8)", 0.1 + 2 * std::cos(3 * 2 * pi / 8)},
  };
  // The table relies on these values: (w)MOD(3) is 2, w*W is 4 and f/1e9 is 1. The letter case
  // differs from some of the texts on purpose.
  TParser parser = ParserWith({{"w", 2}, {"F", 1e9}});
  for (const auto& c : cases) {
    // Compares within a few units in the last place, since pi and the functions do not give exact
    // decimals.
    EXPECT_DOUBLE_EQ(Eval(parser, c.text), c.expected) << c.text;
  }
}

// Holds std::string rather than const char* because some of the texts are built at run time.
struct ErrorCase {
  std::string text;
  ExprErrorKind kind;
  std::string message;
};

TEST(TParser, RaisesTheParserMessages) {
  // Brackets that match, so that the nesting limit is what stops the text and not the bracket
  // check.
  const std::string deepBrackets = std::string(200, '(') + "1" + std::string(200, ')');
  // A flat sum of 6001 terms has no nesting at all and must run into the size limit instead.
  std::string longSum = "1";
  for (int i = 0; i < 6000; ++i)
    longSum += "+1";
  // Checks run in order: " (2 *3" has a blank and an open bracket, and the blank is reported.
  // ")1(" has as many opening as closing brackets but in the wrong order. A syntax message puts \r
  // before the bad term, or before each operand of a broken operator: "2**3" names "2" and "*3".
  // ADIVB is one unknown name, because DIV inside a run of letters is no operator. 7DIV0.5 divides
  // by zero since 0.5 is truncated to 0, and 1E19 does not fit a signed 64-bit integer.
  const ErrorCase cases[] = {
      {"2 * 3", ExprErrorKind::Blanks, "Expression has blanks"},
      {" (2 *3", ExprErrorKind::Blanks, "Expression has blanks"},
      {"(2*3", ExprErrorKind::MissingBrackets, "Missing brackets in expression"},
      {"2*3)", ExprErrorKind::MissingBrackets, "Missing brackets in expression"},
      {")1(", ExprErrorKind::MissingBrackets, "Missing brackets in expression"},
      // a term that is no number, variable or function: named upper-cased
      {"w2/2", ExprErrorKind::Syntax, "Error parsing expression:\rW2"},
      {"foo(2)", ExprErrorKind::Syntax, "Error parsing expression:\rFOO(2)"},
      {"1+sin(1,2)", ExprErrorKind::Syntax, "Error parsing expression:\rSIN(1,2)"},
      {"POWER(2)", ExprErrorKind::Syntax, "Error parsing expression:\rPOWER(2)"},
      {"SIN()", ExprErrorKind::Syntax, "Error parsing expression:\rSIN()"},
      {"1.2.3", ExprErrorKind::Syntax, "Error parsing expression:\r1.2.3"},
      {"2e", ExprErrorKind::Syntax, "Error parsing expression:\r2E"},
      {"1E999", ExprErrorKind::Syntax, "Error parsing expression:\r1E999"},
      {"2(3)", ExprErrorKind::Syntax, "Error parsing expression:\r2(3)"},
      {"1+(2,3)", ExprErrorKind::Syntax, "Error parsing expression:\r(2,3)"},
      {"1,5", ExprErrorKind::Syntax, "Error parsing expression:\r1,5"}, // "." is the only decimal point
      {"2$", ExprErrorKind::Syntax, "Error parsing expression:\r2$"},
      {"ADIVB", ExprErrorKind::Syntax, "Error parsing expression:\rADIVB"},
      // an operator missing an operand: both operand texts
      {"2*", ExprErrorKind::Syntax, "Error parsing expression:\r2\r"},
      {"*3", ExprErrorKind::Syntax, "Error parsing expression:\r\r3"},
      {"2**3", ExprErrorKind::Syntax, "Error parsing expression:\r2\r*3"},
      {"1+2-", ExprErrorKind::Syntax, "Error parsing expression:\r1+2\r"},
      {"1+(2^)", ExprErrorKind::Syntax, "Error parsing expression:\r2\r"},
      {"max(1,2*)", ExprErrorKind::Syntax, "Error parsing expression:\r2\r"},
      {"(2)mod", ExprErrorKind::Syntax, "Error parsing expression:\r(2)\r"},
      // hostile input stops at the limits instead of exhausting the stack or memory
      {deepBrackets, ExprErrorKind::TooManyNestings, "Expression contains too many nestings"},
      {std::string(100000, '-') + "1", ExprErrorKind::TooManyNestings,
       "Expression contains too many nestings"},
      {longSum, ExprErrorKind::TooComplex, "Expression is too complex"},
      // faults while computing
      {"1/0", ExprErrorKind::Math, "Floating point division by zero"},
      {"0/0", ExprErrorKind::Math, "Invalid floating point operation"},
      {"ln(0)", ExprErrorKind::Math, "Floating point division by zero"},
      {"sqrt(-1)", ExprErrorKind::Math, "Invalid floating point operation"},
      {"power(0,-1)", ExprErrorKind::Math, "Floating point division by zero"},
      {"exp(1000)", ExprErrorKind::Math, "Floating point overflow"},
      {"1E300*1E300", ExprErrorKind::Math, "Floating point overflow"},
      {"7DIV0.5", ExprErrorKind::Math, "Division by zero"},
      {"1E19MOD2", ExprErrorKind::Math, "Invalid floating point operation"},
  };
  // One parser serves all the cases, so each failure must also leave it fit for the next text.
  TParser parser = ParserWith({});
  for (const auto& c : cases) {
    try {
      Eval(parser, c.text);
      // Texts are cut to 40 characters in the reports because some run to thousands.
      ADD_FAILURE() << "no error for " << c.text.substr(0, 40);
    } catch (const EExpressionError& e) {
      EXPECT_EQ(e.Kind(), c.kind) << c.text.substr(0, 40);
      EXPECT_EQ(std::string(e.what()), c.message) << c.text.substr(0, 40);
    }
  }
}

TEST(TParser, FailedCompileLeavesNoExpression) {
  TParser parser = ParserWith({});
  EXPECT_EQ(Eval(parser, "2*3"), 6);
  // w is unknown here, so the compile fails. The earlier 2*3 must not survive it, or a caller that
  // caught the error would go on reading 6; the parser behaves as with an empty text, whose value
  // is 0.
  EXPECT_THROW(parser.SetExpression("w/2"), EExpressionError);
  EXPECT_EQ(parser.Expression(), "");
  EXPECT_EQ(parser.GetValue(), 0);
}

TEST(TParser, VariablesAreCaseInsensitiveAndFollowTheirValues) {
  TParser parser = ParserWith({});
  parser.SetVar("f", 1e9);
  EXPECT_TRUE(parser.VariableExists("F"));
  parser.SetExpression("2*F");
  // The value is fetched on each GetValue: the same compiled 2*F gives 2e9 now and 6 once F is 3.
  EXPECT_EQ(parser.GetValue(), 2e9);
  parser.SetVar("F", 3); // overwrites "f": one variable
  EXPECT_EQ(parser.GetValue(), 6);

  // A variable removed after compiling is unknown again, not a stale value.
  parser.ClearVariable("f");
  EXPECT_FALSE(parser.VariableExists("f"));
  try {
    parser.GetValue();
    ADD_FAILURE() << "removed variable still evaluated";
  } catch (const EExpressionError& e) {
    // The removed name is reported in upper case, with the same message an unknown term gets when
    // compiling.
    EXPECT_EQ(std::string(e.what()), "Error parsing expression:\rF");
  }
  parser.ClearVariable("nothing"); // unknown name: ignored

  // A variable named PI replaces the constant, also in an expression already compiled.
  parser.SetExpression("pi");
  parser.SetVar("PI", 3);
  EXPECT_EQ(parser.GetValue(), 3);
}

TEST(TParser, RefusesNamesThatAreNoIdentifiers) {
  TParser parser = ParserWith({});
  // Refused are an empty name, a leading digit, blanks at either end, characters other than
  // letters, digits and underscore, and the operator words DIV and MOD in any letter case.
  for (const char* bad : {"", "1A", "Ho ", " Ho", "A-B", "a.b", "DIV", "mod"}) {
    try {
      parser.SetVar(bad, 1);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EExpressionError& e) {
      EXPECT_EQ(e.Kind(), ExprErrorKind::BadName) << bad;
    }
    EXPECT_FALSE(parser.VariableExists(bad)) << bad;
  }
  // An operator word is refused only as the whole name: Div2 and MODE merely begin with one.
  for (const char* good : {"_x", "Ho", "EMat_1", "Div2", "MODE"}) {
    parser.SetVar(good, 1);
    EXPECT_TRUE(parser.VariableExists(good)) << good;
  }
  // Both variables hold 1, so the sum 2 shows that neither name was split at its DIV or MOD.
  EXPECT_EQ(Eval(parser, "Div2+mode"), 2);
}

TEST(TParser, InstancesAreIndependentAndStartWithTheBuiltInVariables) {
  TParser first;
  TParser second;
  for (const char* name : {"A", "B", "C", "D", "E", "T", "x", "y"}) {
    EXPECT_TRUE(first.VariableExists(name)) << name;
  }
  // The built-in variables start at zero.
  EXPECT_EQ(Eval(first, "X+Y"), 0);
  first.SetVar("x", 2);
  first.SetVar("z", 5);
  second.SetExpression("x*10");
  EXPECT_EQ(Eval(first, "x*z"), 10);
  // The second parser still has its own x at 0, so x*10 is 0 although x is 2 in the first.
  EXPECT_EQ(second.GetValue(), 0);
  EXPECT_FALSE(second.VariableExists("z"));

  // Removes the built-in variables as well as z, and in this instance only.
  first.ClearVariables();
  EXPECT_FALSE(first.VariableExists("X"));
  EXPECT_TRUE(second.VariableExists("X"));
  EXPECT_THROW(Eval(first, "x"), EExpressionError);
}

// What a text reads, as a fingerprint of a run's inputs takes it: every variable once, whatever
// hides it (DIV after a number, a function's argument, a name that shadows PI), never a function
// or an operator, and nothing of the current expression changes.
TEST(TParser, NamesTheVariablesATextReadsWithoutTouchingTheCurrentExpression) {
  TParser p;
  p.ClearVariables();
  for (const char* name : {"W", "EZnO", "f", "PI", "L2"})
    p.SetVar(name, 2.0);
  // The current expression that the calls below must leave alone; with W at 2 its value is 6.
  p.SetExpression("W*3");
  // Names come back upper-cased, in the order they are first read, and without repeats:
  // (W)MOD(3)+w gives W once. The E of 1.5E-3 belongs to the number and is not a variable.
  const struct {
    const char* text;
    std::vector<std::string> read;
  } cases[] = {
      {"EZnO*1.1", {"EZNO"}},
      {"(W)MOD(3)+w", {"W"}},
      {"sin(f)+max(L2,W)*pi", {"F", "L2", "W", "PI"}},
      {"1.5E-3", {}},
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(p.VariablesRead(c.text), c.read) << c.text;
  // An unknown name throws here as it does in SetExpression, but the current expression survives,
  // unlike after a failed SetExpression.
  EXPECT_THROW(p.VariablesRead("unknown*2"), EExpressionError);
  EXPECT_EQ(p.Expression(), "W*3");
  EXPECT_EQ(p.GetValue(), 6.0);
  EXPECT_EQ(p.Value("ezno"), 2.0);
  // A missing variable gives an empty result instead of an error, so it can be told apart from one
  // that holds 0.
  EXPECT_EQ(p.Value("nothing"), std::nullopt);
}

} // namespace
} // namespace quelmar
