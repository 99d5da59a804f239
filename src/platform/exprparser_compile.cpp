// Recursive-descent compiler from expression text to the postfix program. Every recursion passes
// through ParseUnary, which counts the nesting depth, so no text can overflow the machine stack.
#include <algorithm>
#include <charconv>
#include <numbers>

#include "platform/exprparser_program.h"

namespace quelmar::exprparser_detail {

namespace {

struct FunctionEntry {
  const char* name;
  int arity;
  Op op;
};

// ParseCall compares these names with upper-cased text and reads exactly `arity` arguments. POWER
// shares its instruction with "^".
constexpr FunctionEntry kFunctions[] = {
    {"SIN", 1, Sin},     {"COS", 1, Cos},     {"TAN", 1, Tan},   {"ARCTAN", 1, ArcTan}, {"EXP", 1, Exp},
    {"LN", 1, Ln},       {"LOG10", 1, Log10}, {"SQRT", 1, Sqrt}, {"SQR", 1, Sqr},       {"ABS", 1, Abs},
    {"INT", 1, Int},     {"TRUNC", 1, Trunc}, {"FRAC", 1, Frac}, {"ROUND", 1, Round},   {"CEIL", 1, Ceil},
    {"FLOOR", 1, Floor}, {"POWER", 2, Pow},   {"MIN", 2, Min},   {"MAX", 2, Max},
};

// The unsigned cast keeps bytes above 127 from counting as blanks where char is signed. NUL and
// the control characters do count.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || c == '_';
} // text is upper-cased
bool IsNameChar(char c) {
  return IsLetter(c) || IsDigit(c);
}

[[noreturn]] void Fail(ExprErrorKind kind, const std::string& message) {
  throw EExpressionError(kind, message);
}

[[noreturn]] void SyntaxError(const std::string& term) {
  Fail(ExprErrorKind::Syntax, "Error parsing expression:\r" + term);
}

[[noreturn]] void OperandError(const std::string& left, const std::string& right) {
  Fail(ExprErrorKind::Syntax, "Error parsing expression:\r" + left + "\r" + right);
}

// Each grammar method reads its part at pos_, leaves pos_ just behind it, and emits operands
// before their operator: "1+2*3" becomes 1 2 3 Mul Add. An object serves one compile; a throw
// leaves its depth, group and pending fields as they were at that moment, so it cannot be used
// again.
class Compiler {
public:
  Compiler(std::string text, const SlotLookup& lookup) : s_(std::move(text)), lookup_(lookup) {}

  Program Run() {
    groupEnd_ = s_.size();
    ParseSum();
    // ParseSum stops at the first character it cannot use: "1,2" stops at the comma and "(1)2" at
    // the 2. Both are refused with the whole text in the message.
    if (pos_ != s_.size()) SyntaxError(GroupText());
    if (stackDepth_ != 1) Fail(ExprErrorKind::Internal, "TParser internal error");
    return std::move(prog_);
  }

private:
  // The binary operator whose right operand is being parsed, for the two-text message.
  struct PendingOperator {
    bool active = false;
    std::size_t leftBegin = 0, opBegin = 0, opEnd = 0;
  };

  const std::string s_;
  // Held by reference, so the lookup must outlive this object; Compile creates and runs it within
  // one expression.
  const SlotLookup& lookup_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::size_t groupBegin_ = 0, groupEnd_ = 0; // bracketed term being parsed, for messages
  std::size_t stackDepth_ = 0;
  PendingOperator pending_;
  Program prog_;

  // Past the end this gives '\0'. Compile refuses a NUL inside the text as a blank, so here it can
  // only mean the end.
  char Peek(std::size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }

  bool AtDivMod() const { return s_.compare(pos_, 3, "DIV") == 0 || s_.compare(pos_, 3, "MOD") == 0; }

  std::string GroupText() const { return s_.substr(groupBegin_, groupEnd_ - groupBegin_); }

  // Text from `from` to the end of the current operand run (a "," or ")" of this level).
  std::string RestOfRun(std::size_t from) const {
    // A ")" that closes an inner bracket lowers the level and the scan goes on; at level 0 it ends
    // the run. In "MAX(2*,3)" the run after "*" is empty, because the comma follows at once.
    int level = 0;
    std::size_t e = from;
    for (; e < s_.size(); ++e) {
      if (s_[e] == '(')
        ++level;
      else if (s_[e] == ')' && level-- == 0)
        break;
      else if (s_[e] == ',' && level == 0)
        break;
    }
    return s_.substr(from, e - from);
  }

  std::size_t MatchingBracket(std::size_t open) const {
    int level = 0;
    for (std::size_t i = open; i < s_.size(); ++i) {
      if (s_[i] == '(')
        ++level;
      else if (s_[i] == ')' && --level == 0)
        return i;
    }
    Fail(ExprErrorKind::Internal, "TParser internal error"); // brackets were checked balanced
  }

  // Follows the stack height that evaluation will reach: a push adds one, a binary operation takes
  // one away, a one-argument operation leaves it alone. "1+2*3" peaks at 3, and that maxStack
  // sizes the evaluator's stack.
  void Emit(Op op, std::uint32_t slot = 0, double constant = 0.0) {
    if (prog_.code.size() >= kMaxInstructions) Fail(ExprErrorKind::TooComplex, "Expression is too complex");
    if (op == PushConst || op == PushVar) {
      prog_.maxStack = std::max(prog_.maxStack, ++stackDepth_);
    } else if (IsBinary(op)) {
      if (stackDepth_ < 2) Fail(ExprErrorKind::Internal, "TParser internal error");
      --stackDepth_;
    } else if (stackDepth_ < 1) {
      Fail(ExprErrorKind::Internal, "TParser internal error");
    }
    prog_.code.push_back(Instr{op, slot, constant});
  }

  // Must be called after pos_ has moved past the operator, since pos_ is stored as the operator's
  // end.
  void BeginRightOperand(std::size_t leftBegin, std::size_t opBegin) {
    pending_ = {true, leftBegin, opBegin, pos_};
  }

  // sum := product { (+|-) product }
  void ParseSum() {
    // Stays at the start of the whole sum, so the left text of a message holds everything added so
    // far: "1+2+" reports "1+2" and "".
    const std::size_t begin = pos_;
    ParseProduct();
    while (Peek() == '+' || Peek() == '-') {
      const std::size_t opBegin = pos_;
      const Op op = Peek() == '+' ? Add : Sub;
      ++pos_;
      BeginRightOperand(begin, opBegin);
      ParseProduct();
      Emit(op);
    }
  }

  // product := unary { (*|/|DIV|MOD) unary }
  void ParseProduct() {
    const std::size_t begin = pos_;
    ParseUnary();
    for (;;) {
      const std::size_t opBegin = pos_;
      Op op;
      if (Peek() == '*')
        op = Mul, pos_ += 1;
      else if (Peek() == '/')
        op = Div, pos_ += 1;
      else if (s_.compare(pos_, 3, "DIV") == 0)
        op = IntDiv, pos_ += 3;
      else if (s_.compare(pos_, 3, "MOD") == 0)
        op = Mod, pos_ += 3;
      else
        return;
      BeginRightOperand(begin, opBegin);
      ParseUnary();
      Emit(op);
    }
  }

  // unary := (+|-) unary | power
  void ParseUnary() {
    // Brackets, function arguments, signs and exponents all come back here one level deeper:
    // "((1))" reaches depth 3.
    if (++depth_ > kMaxNesting) {
      Fail(ExprErrorKind::TooManyNestings, "Expression contains too many nestings");
    }
    if (Peek() == '-') {
      ++pos_;
      // The sign takes in the whole power behind it, so "-2^2" emits 2 2 Pow Neg.
      ParseUnary();
      Emit(Neg);
    } else if (Peek() == '+') {
      ++pos_;
      ParseUnary();
    } else {
      ParsePower();
    }
    --depth_;
  }

  // power := primary [ ^ unary ]   (right to left: the exponent may itself be a power)
  void ParsePower() {
    const std::size_t begin = pos_;
    ParsePrimary();
    if (Peek() == '^') {
      const std::size_t opBegin = pos_;
      ++pos_;
      BeginRightOperand(begin, opBegin);
      // Going through ParseUnary lets the exponent carry a sign and groups powers from the right:
      // "2^3^2" emits 2 3 2 Pow Pow, which is 512.
      ParseUnary();
      Emit(Pow);
    }
  }

  void ParsePrimary() {
    const char c = Peek();
    if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
      pending_.active = false;
      ParseNumber();
    } else if (IsLetter(c)) {
      ParseName();
    } else if (c == '(') {
      // The outer operator has found its operand. Were it left pending, "2*()" would be reported
      // as an operand missing from "*" instead of naming the term "()".
      pending_.active = false;
      const std::size_t open = pos_;
      ParseGroup(open, MatchingBracket(open) + 1, [&] {
        ++pos_;
        ParseSum();
        if (Peek() != ')') SyntaxError(GroupText());
        ++pos_;
      });
    } else {
      MissingOperand();
    }
  }

  // Parses a bracketed term with messages naming that term.
  template <class F> void ParseGroup(std::size_t begin, std::size_t end, F parse) {
    const std::size_t outerBegin = groupBegin_, outerEnd = groupEnd_;
    groupBegin_ = begin;
    groupEnd_ = end;
    parse();
    groupBegin_ = outerBegin;
    groupEnd_ = outerEnd;
  }

  // An operand was expected at pos_ but none starts there.
  [[noreturn]] void MissingOperand() {
    // A sign does not clear pending_, so "2*-" arrives here with the "*" still pending and reports
    // "2" and "-".
    if (pending_.active) {
      OperandError(s_.substr(pending_.leftBegin, pending_.opBegin - pending_.leftBegin),
                   RestOfRun(pending_.opEnd));
    }
    const char c = Peek();
    if (c == '*' || c == '/' || c == '^') OperandError("", RestOfRun(pos_ + 1));
    if (AtDivMod()) OperandError("", RestOfRun(pos_ + 3));
    SyntaxError(GroupText());
  }

  void ParseNumber() {
    const std::size_t begin = pos_;
    while (IsDigit(Peek()))
      ++pos_;
    if (Peek() == '.') {
      ++pos_;
      while (IsDigit(Peek()))
        ++pos_;
    }
    if (Peek() == 'E') {
      const std::size_t sign = (Peek(1) == '+' || Peek(1) == '-') ? 1 : 0;
      // The E is taken only when digits follow it, with or without a sign. In "7E" it stays
      // unread, and the check below refuses the number as "7E".
      if (IsDigit(Peek(1 + sign))) {
        pos_ += 1 + sign;
        while (IsDigit(Peek()))
          ++pos_;
      }
    }
    // A number runs straight into letters only when DIV or MOD follows ("7DIV2").
    if ((IsNameChar(Peek()) || Peek() == '.') && !AtDivMod()) {
      std::size_t end = pos_;
      while (end < s_.size() && (IsNameChar(s_[end]) || s_[end] == '.'))
        ++end;
      SyntaxError(s_.substr(begin, end - begin));
    }
    Emit(PushConst, 0, NumberValue(begin, pos_));
  }

  double NumberValue(std::size_t begin, std::size_t end) const {
    const char* first = s_.data() + begin;
    const char* last = s_.data() + end;
    double value = 0.0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc() && result.ptr == last) return value;
    // from_chars gives this same error for too large and too small, so a parse in the wider type
    // tells them apart. 1E400 is not below 1 and goes on to the syntax error.
    if (result.ec == std::errc::result_out_of_range) {
      // Too small for a double is 0; too large is refused.
      long double wide = 0.0L;
      const auto w = std::from_chars(first, last, wide);
      if (w.ec == std::errc() && w.ptr == last && wide < 1.0L) return 0.0;
    }
    SyntaxError(s_.substr(begin, end - begin));
  }

  void ParseName() {
    const std::size_t begin = pos_;
    while (IsNameChar(Peek()))
      ++pos_;
    const std::string name = s_.substr(begin, pos_ - begin);
    // The bracket decides: "SIN(" is a call even when a variable SIN exists, while a bare "SIN" is
    // looked up as a variable.
    if (Peek() == '(') {
      pending_.active = false;
      ParseCall(name, begin);
      return;
    }
    if (name == "DIV" || name == "MOD") {
      // Steps back so that MissingOperand sees the operator itself: "DIV*2" reports "" and "*2".
      // pending_ is still untouched here, so "2*DIV" reports "2" and "DIV".
      pos_ = begin;
      MissingOperand(); // an operator where an operand belongs
    }
    pending_.active = false;
    if (const auto slot = lookup_(name)) {
      Emit(PushVar, *slot);
    } else if (name == "PI") {
      Emit(PushConst, 0, std::numbers::pi);
    } else {
      SyntaxError(name);
    }
  }

  void ParseCall(const std::string& name, std::size_t begin) {
    const FunctionEntry* fn = nullptr;
    for (const auto& entry : kFunctions) {
      if (name == entry.name) fn = &entry;
    }
    const std::size_t end = MatchingBracket(pos_) + 1;
    if (fn == nullptr) SyntaxError(s_.substr(begin, end - begin));
    ParseGroup(begin, end, [&] {
      ++pos_; // "("
      for (int arg = 0; arg < fn->arity; ++arg) {
        if (arg > 0) ++pos_; // ","
        ParseSum();
        // Wants a comma between arguments and a bracket after the last one. "MIN(1)" and
        // "SIN(1,2)" both fail here, with the whole call as the text.
        if (Peek() != (arg + 1 < fn->arity ? ',' : ')')) SyntaxError(GroupText());
      }
      ++pos_; // ")"
    });
    Emit(fn->op);
  }
};

} // namespace

Program Compile(const std::string& text, const SlotLookup& lookup) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first]))
    ++first;
  while (last > first && IsBlank(text[last - 1]))
    --last;
  if (first == last) return Program{};

  std::string upper = text.substr(first, last - first);
  int level = 0;
  for (char& c : upper) {
    // Blanks are looked for before brackets are counted, so "(1 +2" reports the blank and not the
    // open bracket.
    if (IsBlank(c)) Fail(ExprErrorKind::Blanks, "Expression has blanks");
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const char c : upper) {
    if (c == '(') ++level;
    // Stops with level at -1 on a ")" that nothing opened, so ")(" is refused although its counts
    // match. MatchingBracket relies on this check to find a partner for each "(".
    if (c == ')' && --level < 0) break;
  }
  if (level != 0) Fail(ExprErrorKind::MissingBrackets, "Missing brackets in expression");
  return Compiler(std::move(upper), lookup).Run();
}

} // namespace quelmar::exprparser_detail
