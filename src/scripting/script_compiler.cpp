// The compiler: one pass over the tokens that parses, checks types and builds the resolved tree.
// Pascal declares before use, so every name is bound when it is read; the tree holds slot offsets
// and routine pointers only. The first error ends the compilation.
#include <algorithm>
#include <functional>
#include <numbers>
#include <unordered_map>

#include "scripting/script_builtins.h"

namespace quelmar::scr {

namespace {

// One depth counter covers types, statements, expressions, factors and designators together. A
// pair of parentheses costs two levels, one in ParseExpr and one in ParseFactor, so about a
// hundred nested pairs use up the bound.
constexpr int kMaxNesting = 200;
// A chain of binary operations longer than this is evaluated step by step (Chain): the nesting
// bound holds the parser's recursion, but a chain grows in a loop, as long as the source is.
constexpr std::size_t kMaxChainDepth = 32;
// Checked after each field is added to a record, so the running int size is stopped soon after it
// passes 65536 slots.
constexpr int kMaxRecordSlots = 1 << 16;

// Library names whose parameters or result depend on the argument types, or that need their own
// syntax. None stays in the Sym of a fixed-type function; ParseBuiltinStatement then falls to its
// default case and returns nullptr.
enum class BName {
  None,
  Write,
  Writeln,
  ShowMessage,
  Inc,
  Dec,
  SetLength,
  Delete,
  Insert,
  Length,
  High,
  Low,
  Ord,
  Succ,
  Pred,
  Abs,
  Sqr,
  Pi,
  Assigned,
  Format,
  Include,
  Exclude
};

// Declared ahead because the two functions call each other: SameReading falls back on SamePlace
// for variables, and SamePlace asks SameReading about array indexes.
bool SamePlace(const Expr* a, const Expr* b);
// Whether two ordinal expressions give the same value without running anything: the same
// integer constant, or the same variable.
bool SameReading(const Expr* a, const Expr* b) {
  // Two constants compare by value. A constant against a variable goes to SamePlace, which knows
  // no ConstInt and answers false, so a[1] and a[i] count as different even while i happens to be
  // 1.
  const auto* i = dynamic_cast<const ConstInt*>(a);
  const auto* j = dynamic_cast<const ConstInt*>(b);
  return i && j ? i->v == j->v : SamePlace(a, b);
}

// Whether reading an expression runs nothing and changes nothing: constants, variables, their
// fields and elements, a character read as a string.
bool Quiet(const Expr* e) {
  // A node class not listed in this function counts as not quiet. Calls and arithmetic therefore
  // end in false, and a new node class does too until it is added here.
  if (e->constant || dynamic_cast<const LocalVar*>(e) || dynamic_cast<const GlobalVar*>(e) ||
      dynamic_cast<const RefParam*>(e))
    return true;
  if (auto* x = dynamic_cast<const FieldOf*>(e)) return Quiet(x->base);
  // Base and index must both be quiet: a call inside the index, as in a[F(x)], would run when the
  // element is read.
  if (auto* x = dynamic_cast<const StaticIndex*>(e)) return Quiet(x->base) && Quiet(x->index);
  if (auto* x = dynamic_cast<const DynIndex*>(e)) return Quiet(x->base) && Quiet(x->index);
  if (auto* x = dynamic_cast<const CharToStr*>(e)) return Quiet(x->a);
  return false;
}

// Whether two expressions name the same variable without running anything to find it: the same
// local, global or var parameter, the same field of such a record, or the same element (the same
// constant index, or the same such variable as index) of such an array.
bool SamePlace(const Expr* a, const Expr* b) {
  // The offsets mean something only between nodes of one class, since local slot 3 and global slot
  // 3 are different places. The cast of b to a's own class therefore comes before the comparison.
  const auto same = [&](auto* x) {
    const auto* y = dynamic_cast<decltype(x)>(b);
    return y && y->off == x->off;
  };
  // Elements match when their arrays are the same place and their indexes give the same reading,
  // so m[i][2] matches m[i][2] by walking down both bases.
  const auto sameElement = [&](auto* x) {
    const auto* y = dynamic_cast<decltype(x)>(b);
    return y && SamePlace(x->base, y->base) && SameReading(x->index, y->index);
  };
  if (auto* x = dynamic_cast<const LocalVar*>(a)) return same(x);
  if (auto* x = dynamic_cast<const GlobalVar*>(a)) return same(x);
  if (auto* x = dynamic_cast<const RefParam*>(a)) return same(x);
  // The static_cast relies on same(x) having just shown that b is a FieldOf, so the order around
  // && matters. The base is compared too, because equal field offsets in two different records are
  // different places.
  if (auto* x = dynamic_cast<const FieldOf*>(a))
    return same(x) && SamePlace(x->base, static_cast<const FieldOf*>(b)->base);
  if (auto* x = dynamic_cast<const StaticIndex*>(a)) return sameElement(x);
  if (auto* x = dynamic_cast<const DynIndex*>(a)) return sameElement(x);
  // False means that sameness was not proved. The callers then build the general form of the
  // statement, which does not depend on the answer.
  return false;
}

// The keys are lower case because they are looked up by a token's lower-cased text. A name added
// here also needs a case in ParseBuiltinFunction or ParseBuiltinStatement.
const std::unordered_map<std::string, BName>& BuiltinNames() {
  static const std::unordered_map<std::string, BName> m = {
      {"write", BName::Write},     {"writeln", BName::Writeln}, {"showmessage", BName::ShowMessage},
      {"inc", BName::Inc},         {"dec", BName::Dec},         {"setlength", BName::SetLength},
      {"delete", BName::Delete},   {"insert", BName::Insert},   {"length", BName::Length},
      {"high", BName::High},       {"low", BName::Low},         {"ord", BName::Ord},
      {"succ", BName::Succ},       {"pred", BName::Pred},       {"abs", BName::Abs},
      {"sqr", BName::Sqr},         {"pi", BName::Pi},           {"assigned", BName::Assigned},
      {"include", BName::Include}, {"exclude", BName::Exclude}, {"format", BName::Format}};
  return m;
}

// Library functions with fixed argument types: id, result and argument kinds (i Integer,
// r Real, s String, c Char, b Boolean).
struct SimpleFn {
  // The length of args is the number of parameters, one letter for each: "sii" for Copy means a
  // string and two integers. ParseSimpleFunction coerces the arguments by these letters before it
  // builds the node.
  Bi id;
  char result;
  const char* args;
};
// The map is static and is not changed after it is built. Symbols keep pointers to its entries, so
// it has to stay that way.
const std::unordered_map<std::string, SimpleFn>& SimpleFunctions() {
  static const std::unordered_map<std::string, SimpleFn> m = {
      {"chr", {Bi::Chr, 'c', "i"}},
      {"copy", {Bi::Copy, 's', "sii"}},
      {"pos", {Bi::Pos, 'i', "ss"}},
      {"uppercase", {Bi::UpperCase, 's', "s"}},
      {"lowercase", {Bi::LowerCase, 's', "s"}},
      {"trim", {Bi::Trim, 's', "s"}},
      {"trimleft", {Bi::TrimLeft, 's', "s"}},
      {"trimright", {Bi::TrimRight, 's', "s"}},
      {"inttostr", {Bi::IntToStr, 's', "i"}},
      {"strtoint", {Bi::StrToInt, 'i', "s"}},
      {"strtointdef", {Bi::StrToIntDef, 'i', "si"}},
      {"floattostr", {Bi::FloatToStr, 's', "r"}},
      {"strtofloat", {Bi::StrToFloat, 'r', "s"}},
      {"sqrt", {Bi::Sqrt, 'r', "r"}},
      {"sin", {Bi::Sin, 'r', "r"}},
      {"cos", {Bi::Cos, 'r', "r"}},
      {"arctan", {Bi::ArcTan, 'r', "r"}},
      {"exp", {Bi::Exp, 'r', "r"}},
      {"ln", {Bi::Ln, 'r', "r"}},
      {"round", {Bi::Round, 'i', "r"}},
      {"trunc", {Bi::Trunc, 'i', "r"}},
      {"int", {Bi::Int, 'r', "r"}},
      {"frac", {Bi::Frac, 'r', "r"}},
      {"extractfilepath", {Bi::ExtractFilePath, 's', "s"}},
      {"extractfilename", {Bi::ExtractFileName, 's', "s"}},
      {"changefileext", {Bi::ChangeFileExt, 's', "ss"}},
      {"now", {Bi::Now, 'r', ""}},
      {"date", {Bi::Date, 'r', ""}},
      {"time", {Bi::Time, 'r', ""}},
      {"formatdatetime", {Bi::FormatDateTime, 's', "sr"}},
      {"datetostr", {Bi::DateToStr, 's', "r"}},
      {"timetostr", {Bi::TimeToStr, 's', "r"}},
      {"exceptionmessage", {Bi::ExceptionMessage, 's', ""}},
      {"getexceptionmessage", {Bi::ExceptionMessage, 's', ""}},
      {"odd", {Bi::Odd, 'b', "i"}},
      {"inttohex", {Bi::IntToHex, 's', "ii"}},
  };
  return m;
}

// ExpectIdent refuses these words, so no declaration can take them. Directives such as forward and
// overload are absent and remain usable as identifiers; they are recognised only where a routine
// heading has just ended.
const char* const kReserved[] = {"and",       "array",
                                 "begin",     "case",
                                 "const",     "constructor",
                                 "div",       "do",
                                 "downto",    "else",
                                 "end",       "except",
                                 "finally",   "for",
                                 "function",  "if",
                                 "in",        "mod",
                                 "nil",       "not",
                                 "of",        "or",
                                 "procedure", "program",
                                 "property",  "raise",
                                 "record",    "repeat",
                                 "set",       "shl",
                                 "shr",       "then",
                                 "to",        "try",
                                 "type",      "until",
                                 "uses",      "var",
                                 "while",     "with",
                                 "xor",       "string",
                                 "out",       "class",
                                 "interface", "implementation",
                                 "unit",      "goto",
                                 "label",     "packed",
                                 "inherited", "object",
                                 "on"};

// What a name stands for. k decides which fields count: value for Const, type for TypeS, st, off
// and readOnly for Var, routine for Proc, simple or builtin for Builtin, and ptr for PtrVar.
// ExcObj uses none of them.
struct Sym {
  enum K { Const, TypeS, Var, Proc, Builtin, PtrVar, ExcObj } k = Var;
  const ScriptType* type = nullptr;
  Expr* value = nullptr;
  // Tells VarNode which node to build. Ref is a var parameter, whose slot in the frame leads to
  // the caller's variable instead of holding the value itself.
  enum St { Global, Local, Ref } st = Global;
  int off = 0;
  Routine* routine = nullptr;
  BName builtin = BName::None;
  // When this is set it wins over builtin, and the call is parsed from the table entry.
  const SimpleFn* simple = nullptr;
  // The host's own bool. The tree keeps this address, so the bool has to outlive the Program.
  bool* ptr = nullptr;
  // Set for const parameters. VarNode copies it to the node and Selectors hands it on to fields
  // and elements, so a part of a const record cannot be assigned either.
  bool readOnly = false;
};

using Scope = std::unordered_map<std::string, Sym>;

// A recursive-descent parser that makes tree nodes as it reads. Operators bind by level: ParseExpr
// handles comparisons and in, ParseSimple the additive ones, ParseTerm the multiplicative ones,
// ParseFactor the operands. Coerce inserts conversions, Fold replaces constant operations, and
// Make charges each node to the budget. An error is thrown as CompileError and leaves the object
// half done, so an instance serves one Run.
class Compiler {
public:
  // The references are kept, not copied, so the program, the registrations and the budget must
  // outlive the compiler.
  Compiler(Program& prog, const Registrations& regs, CompileBudget& budget)
      : prog_(prog), regs_(regs), budget_(budget) {}

  // The order is needed: registrations name the built-in types, and the script names both.
  // Register also reads its own texts through toks_, so the script's tokens go in after it.
  void Run(std::vector<Token> tokens) {
    MakeBuiltinTypes();
    Register();
    toks_ = std::move(tokens);
    p_ = 0;
    ParseProgram();
  }

private:
  Program& prog_;
  const Registrations& regs_;
  // Must not be empty, as T() reads it without a check. The parsing methods hold references to its
  // tokens across many calls, so it may not be changed while a text is being parsed.
  std::vector<Token> toks_;
  std::size_t p_ = 0;
  // Library and host names live in sys_, the script's own in globals_. Keeping them apart lets a
  // script declare a name the library already uses: Declare sees no duplicate, and Find reaches
  // the script's version first.
  Scope sys_, globals_;
  // Points at a Scope on the stack of ParseRoutine or ParseTry, which must reset it before that
  // Scope goes away. Null means that names are declared globally.
  Scope* locals_ = nullptr;
  Routine* cur_ = nullptr;  // routine whose frame gets the temporaries
  Routine* func_ = nullptr; // script routine being compiled (null in the main block)
  // Running number of the statement within its routine, stored in the position of each node.
  // ParseRoutine starts it at 0 again and restores the outer count afterwards.
  int stmtIndex_ = 0;
  // Index for the next script routine. The main block has 0 and host routines have -1.
  int nextRoutine_ = 1;
  // Raised while a loop body is parsed, so that Break and Continue can be refused elsewhere.
  int loopDepth_ = 0;
  // Raised while an except part is parsed, which is where a raise without an exception is
  // accepted. A finally part does not raise it.
  int exceptDepth_ = 0;
  int depth_ = 0;
  // The first type made of each kind. Word or Byte are separate objects of the same kind, so
  // compare kinds or call SameType; equality with tInt_ would miss them.
  const ScriptType *tInt_ = nullptr, *tReal_ = nullptr, *tBool_ = nullptr, *tChar_ = nullptr,
                   *tStr_ = nullptr, *tNil_ = nullptr, *tEmptySet_ = nullptr;
  // One set type per element type. Asking again returns the same pointer, so Coerce can leave at
  // its first test and repeated in expressions add no new types.
  std::unordered_map<const ScriptType*, const ScriptType*> setOf_;
  // A property read and a method call are both CallHost nodes. Membership here tells them apart:
  // an assignment turns the read into a setter call, and a lone read is refused as a statement.
  std::unordered_map<Expr*, PropertyInfo*> propOf_;
  std::string regContext_; // the registration being read, for messages
  // The run-time state handed to nodes that are evaluated during the compile, for folding, bounds
  // and case labels.
  Rt foldRt_;
  CompileBudget& budget_;
  // The constant string the innermost chain of '+' is building, seen by no one else yet: the next
  // constant joins it in place (a chain of n literals costs its length, not n times it).
  ConstStr* growing_ = nullptr;

  // Counts what the compile keeps against the cap: "Out of memory" beyond it.
  void Spend(std::size_t bytes) {
    if (!budget_.Take(bytes)) Fail("Out of memory");
  }

  // ---- tokens ----
  const Token& T() const { return toks_[p_]; }
  // Looking past the end gives the last token instead of reading outside the vector.
  const Token& Peek(int k = 1) const {
    return toks_[std::min(p_ + static_cast<std::size_t>(k), toks_.size() - 1)];
  }
  // Stays on the last token once it is reached, so T() remains valid. A loop that skips tokens
  // must therefore test for Tok::End itself or it would not stop.
  void Next() {
    if (p_ + 1 < toks_.size()) ++p_;
  }
  // The kind is tested as well as the text, so a string literal holding ';' does not pass for the
  // separator.
  bool Is(const char* sym) const { return T().kind == Tok::Sym && T().text == sym; }
  // Compares the lower-cased text, which makes keywords case-insensitive; kw has to be given in
  // lower case.
  bool IsKw(const char* kw) const { return T().kind == Tok::Ident && T().lower == kw; }
  bool Accept(const char* sym) {
    if (!Is(sym)) return false;
    Next();
    return true;
  }
  bool AcceptKw(const char* kw) {
    if (!IsKw(kw)) return false;
    Next();
    return true;
  }
  [[noreturn]] void Fail(const std::string& msg) { Fail(msg, T()); }
  [[noreturn]] void Fail(const std::string& msg, const Token& at) {
    // While a registration is read, token positions refer to that text and not to the script. The
    // message names the registration and the position is given as zeros.
    if (!regContext_.empty()) throw CompileError{"Registration \"" + regContext_ + "\": " + msg, 0, 0, 0};
    throw CompileError{msg, at.row, at.col, at.file};
  }
  std::string Shown() const {
    if (T().kind == Tok::End) return "end of file";
    return "'" + T().text + "'";
  }
  void Expect(const char* sym) {
    if (!Accept(sym)) Fail(std::string("'") + sym + "' expected but " + Shown() + " found");
  }
  void ExpectKw(const char* kw) {
    if (!AcceptKw(kw)) Fail(std::string("'") + kw + "' expected but " + Shown() + " found");
  }
  static bool Reserved(const std::string& lower) {
    for (const char* r : kReserved)
      if (lower == r) return true;
    return false;
  }
  // Returns the spelling used in the source, for messages and stored names. Callers lower-case it
  // before they use it as a key.
  std::string ExpectIdent() {
    if (T().kind != Tok::Ident || Reserved(T().lower)) Fail("Identifier expected but " + Shown() + " found");
    std::string s = T().text;
    Next();
    return s;
  }
  // The distance between the bounds, one less than the number of values: 1..10 gives 9.
  // Subtracting as unsigned keeps the full Int64 range from overflowing; it gives the largest
  // 64-bit value, where a count would wrap to 0.
  static std::uint64_t Span(std::int64_t low, std::int64_t high) {
    return static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
  }
  // "a, b, c :" of field and variable declarations, with where each name stands.
  std::vector<std::pair<std::string, Token>> NamesAndColon() {
    std::vector<std::pair<std::string, Token>> names;
    do {
      // Bound before ExpectIdent moves on, because T() answers the following token afterwards. The
      // same pattern is used throughout the parser to keep the place an error message should point
      // to.
      const Token& nt = T();
      names.emplace_back(ExpectIdent(), nt);
    } while (Accept(","));
    Expect(":");
    return names;
  }
  // Counts one level of recursion for as long as it lives. If the constructor throws, the
  // destructor does not run and depth_ stays raised, which does no harm because the error ends the
  // compile.
  struct Nest {
    Compiler& c;
    explicit Nest(Compiler& cc) : c(cc) {
      if (++c.depth_ > kMaxNesting) c.Fail("Nesting too deep");
    }
    ~Nest() { --c.depth_; }
  };

  template <class N, class... A> N* Make(const Token& at, A&&... a) {
    // Charged before the node is built, so the cap stops a growing tree before its memory is
    // taken. The charge covers the node and the pointer that owns it; text inside a node is
    // charged by the caller.
    Spend(sizeof(N) + sizeof(std::unique_ptr<Node>));
    N* n = prog_.Make<N>(std::forward<A>(a)...);
    // The position also carries the routine index and statement number, with index 0 when no
    // routine is being compiled, as during registration.
    n->at = SrcPos{at.row, at.col, cur_ ? cur_->index : 0, stmtIndex_, at.file};
    return n;
  }
  // The type may be null: a call of a procedure is an expression node without a type, and
  // ParseFactor refuses it where a value is needed.
  template <class N, class... A> N* MakeE(const Token& at, const ScriptType* t, A&&... a) {
    N* n = Make<N>(at, std::forward<A>(a)...);
    n->type = t;
    return n;
  }

  // ---- types ----
  ScriptType* NewType(TK k, const std::string& name) {
    // The program owns the types through unique pointers, so a returned address stays valid while
    // the vector grows.
    prog_.types.push_back(std::make_unique<ScriptType>());
    ScriptType* t = prog_.types.back().get();
    t->kind = k;
    t->name = name;
    return t;
  }
  void MakeBuiltinTypes() {
    // Makes a separate type for each name and returns the first as the representative of its kind.
    // SameType treats types of these simple kinds as equal, so the extra names need no
    // conversions.
    auto add = [&](TK k, std::initializer_list<const char*> names) {
      const ScriptType* first = nullptr;
      for (const char* n : names) {
        ScriptType* t = NewType(k, n);
        if (k == TK::String) t->managed = true;
        // The bounds answer High and Low and also choose the set layout: a set of Boolean fits one
        // slot, while a set of Char, up to 255, takes four.
        if (k == TK::Boolean) t->high = 1;
        if (k == TK::Char) t->high = 255;
        if (!first) first = t;
        Sym s;
        s.k = Sym::TypeS;
        s.type = t;
        sys_[Lower(n)] = s;
      }
      return first;
    };
    tInt_ = add(TK::Integer, {"Integer", "Longint", "Cardinal", "Word", "Byte", "SmallInt", "ShortInt",
                              "Int64", "LongWord"});
    // the ranges High and Low report (values are held in 64 bits and not clipped)
    const std::pair<const char*, std::pair<std::int64_t, std::int64_t>> ranges[] = {
        {"integer", {-2147483648LL, 2147483647}},
        {"longint", {-2147483648LL, 2147483647}},
        {"cardinal", {0, 4294967295LL}},
        {"longword", {0, 4294967295LL}},
        {"word", {0, 65535}},
        {"byte", {0, 255}},
        {"smallint", {-32768, 32767}},
        {"shortint", {-128, 127}},
        {"int64", {INT64_MIN, INT64_MAX}}};
    for (const auto& [n, r] : ranges) {
      // The cast is legal because NewType made the object non-const. Each name in the table must
      // have been added above: for a missing one, sys_[n] would create an entry whose type is
      // null.
      auto* t = const_cast<ScriptType*>(sys_[n].type);
      t->low = r.first;
      t->high = r.second;
    }
    tReal_ = add(TK::Real, {"Double", "Extended", "Single", "Real", "Currency", "TDateTime"});
    tBool_ = add(TK::Boolean, {"Boolean"});
    tChar_ = add(TK::Char, {"Char", "AnsiChar", "WideChar"});
    tStr_ = add(TK::String, {"String", "AnsiString", "WideString", "UnicodeString"});
    tNil_ = NewType(TK::Nil, "nil");
    // The type of the literal [] when nothing tells its element type. elem stays null, which
    // SameType reads as matching any set.
    ScriptType* es = NewType(TK::Set, "set");
    tEmptySet_ = es;
    auto constant = [&](const char* name, Expr* e) {
      Sym s;
      s.k = Sym::Const;
      s.type = e->type;
      s.value = e;
      sys_[name] = s;
    };
    Token none;
    constant("true", MakeE<ConstInt>(none, tBool_, 1));
    constant("false", MakeE<ConstInt>(none, tBool_, 0));
    constant("maxint", MakeE<ConstInt>(none, tInt_, 2147483647));
    for (auto& [name, b] : BuiltinNames()) {
      Sym s;
      s.k = Sym::Builtin;
      s.builtin = b;
      sys_[name] = s;
    }
    for (auto& [name, f] : SimpleFunctions()) {
      Sym s;
      s.k = Sym::Builtin;
      // f is a reference into the static table, so the address stays good after the loop.
      s.simple = &f;
      sys_[name] = s;
    }
  }
  const ScriptType* SetOf(const ScriptType* elem) {
    // Returning the earlier type keeps pointers equal for equal element types. An enumeration of
    // three values ends at 2 and keeps one slot; Integer starts below zero and gets four.
    auto it = setOf_.find(elem);
    if (it != setOf_.end()) return it->second;
    ScriptType* t = NewType(TK::Set, "set of " + elem->name);
    t->elem = elem;
    // Up to 64 elements fit one slot; more (Char, Byte, Integer elements) take four: 0..255.
    if (elem->low < 0 || elem->high > 63) {
      t->size = 4;
      prog_.maxTypeSize = std::max<std::size_t>(prog_.maxTypeSize, 4); // an unmade array's elements
    }
    setOf_[elem] = t;
    return t;
  }
  // Adds the offsets of the slots that hold handles. A record's list already includes those of
  // nested records and is relative to the record: a handle at slot 1 of a record placed at 6 is
  // entered as 7.
  static void AddHandles(std::vector<int>& v, const ScriptType* t, int off) {
    if (t->IsHandle())
      v.push_back(off);
    else if (t->kind == TK::Record)
      for (int h : t->handles)
        v.push_back(off + h);
  }
  // Storage laid out for a type: its slots and the places of its handles.
  void SpendStorage(const ScriptType* t) {
    Spend(static_cast<std::size_t>(t->size) * sizeof(Slot) + t->handles.size() * sizeof(int));
  }
  int Alloc(Routine* r, const ScriptType* t) {
    SpendStorage(t);
    // The old frame size is the new offset, and the frame only grows. The order of calls thus
    // fixes the layout: parameters first, then the result, then locals and temporaries as they are
    // met.
    int off = r->frameSize;
    r->frameSize += t->size;
    AddHandles(r->frameHandles, t, off);
    return off;
  }
  // Reserves a place in the frame of the routine being compiled, so cur_ must be set. The place is
  // not given back when the expression ends, so two temporaries of one routine do not collide.
  int Temp(const ScriptType* t) { return Alloc(cur_, t); }
  int AllocGlobal(const ScriptType* t) {
    SpendStorage(t);
    int off = prog_.globalSize;
    prog_.globalSize += t->size;
    AddHandles(prog_.globalHandles, t, off);
    return off;
  }

  static bool IntLike(const ScriptType* t) { return t->kind == TK::Integer; }
  bool SameType(const ScriptType* a, const ScriptType* b) const {
    // Identity settles most cases and is the only way for records and classes to match, since they
    // end in the default case below.
    if (a == b) return true;
    if (a->kind != b->kind) return false;
    switch (a->kind) {
    case TK::Integer:
    case TK::Real:
    case TK::Boolean:
    case TK::Char:
    case TK::String:
      return true;
    case TK::Set:
      // A missing element type belongs to the empty literal, which fits any set.
      return a->elem == nullptr || b->elem == nullptr || SameType(a->elem, b->elem);
    case TK::StaticArray:
      // The bounds must agree, not just the length: array[1..3] and array[0..2] are different
      // types.
      return a->low == b->low && a->high == b->high && SameType(a->elem, b->elem);
    case TK::DynArray:
      return SameType(a->elem, b->elem);
    case TK::Enum:
      // Enumerations must agree in their value names and in the type's name. An unnamed subrange
      // takes both from its base type and so still matches it.
      if (a->names.size() != b->names.size()) return false;
      for (std::size_t k = 0; k < a->names.size(); ++k)
        if (Lower(a->names[k]) != Lower(b->names[k])) return false;
      return a->name == b->name;
    default:
      return false;
    }
  }

  const ScriptType* ParseType(const std::string& name = std::string()) {
    // name comes from a type declaration and is given to the type that is built here; an unnamed
    // type gets a descriptive name for messages. A type that already exists is returned as it is,
    // without renaming.
    Nest nest(*this);
    const Token& at = T();
    AcceptKw("packed");
    if (IsKw("string")) {
      Next();
      if (Accept("[")) { // string[n]: an ordinary string
        // The length has to be an ordinal constant, but it is read and dropped.
        ConstValue();
        Expect("]");
      }
      return tStr_;
    }
    if (Accept("(")) {
      ScriptType* t = NewType(TK::Enum, name.empty() ? "enumeration" : name);
      do {
        const Token& nt = T();
        std::string n = ExpectIdent();
        // Tested before the name is added, so ordinals stay within 0..255 and the type can always
        // be the base of a set.
        if (t->names.size() >= 256) Fail("Too many enumeration values", nt);
        t->names.push_back(n);
      } while (Accept(","));
      Expect(")");
      t->high = static_cast<std::int64_t>(t->names.size()) - 1;
      // The values become constants of the surrounding scope, numbered from 0: (Red, Green, Blue)
      // declares Red = 0 to Blue = 2, with high = 2. A name already declared in that scope is a
      // duplicate.
      for (std::size_t k = 0; k < t->names.size(); ++k) {
        Sym s;
        s.k = Sym::Const;
        s.type = t;
        s.value = MakeE<ConstInt>(at, t, static_cast<std::int64_t>(k));
        Declare(t->names[k], s, at);
      }
      return t;
    }
    if (AcceptKw("record")) {
      ScriptType* t = NewType(TK::Record, name.empty() ? "record" : name);
      // Starts at 0 because the size doubles as the offset of the next field. With one slot for
      // each integer or string, a: Integer; s: string; b: Byte puts the fields at 0, 1 and 2, with
      // one handle at 1.
      t->size = 0;
      while (!IsKw("end")) {
        auto names = NamesAndColon();
        const ScriptType* ft = ParseType();
        for (auto& [n, nt] : names) {
          // The position is entered before the field is pushed, so it equals the index the field
          // is about to get. emplace refuses a name that is already there, compared in lower case.
          if (!t->fieldIndex.emplace(Lower(n), static_cast<int>(t->fields.size())).second)
            Fail("Duplicate identifier '" + n + "'", nt);
          t->fields.push_back({n, ft, t->size});
          if (ft->IsHandle())
            t->handles.push_back(t->size);
          else if (ft->kind == TK::Record)
            for (int h : ft->handles)
              t->handles.push_back(t->size + h);
          t->size += ft->size;
          if (t->size > kMaxRecordSlots) Fail("Record too large", nt);
        }
        if (!Accept(";")) break;
      }
      ExpectKw("end");
      Spend(t->handles.size() * sizeof(int) + t->fields.size() * (sizeof(ScriptType::Field) + 64));
      t->managed = !t->handles.empty();
      if (t->size == 0) t->size = 1; // an empty record still has a place
      prog_.maxTypeSize = std::max(prog_.maxTypeSize, static_cast<std::size_t>(t->size));
      return t;
    }
    if (AcceptKw("array")) {
      if (!Accept("[")) {
        ExpectKw("of");
        if (IsKw("const")) Fail("'array of const' is not supported");
        const ScriptType* e = ParseType();
        ScriptType* t = NewType(TK::DynArray, name.empty() ? "array of " + e->name : name);
        t->elem = e;
        t->managed = true;
        return t;
      }
      std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, const ScriptType*>> ranges;
      do {
        ranges.push_back(ParseIndexRange());
      } while (Accept(","));
      Expect("]");
      ExpectKw("of");
      const ScriptType* e = ParseType();
      // Works from the last range to the first, each array becoming the element of the next one
      // out. array[1..2, 0..4] of T first builds 0..4 of T and then 1..2 of that, and the
      // outermost one takes the declared name.
      for (std::size_t k = ranges.size(); k-- > 0;) {
        ScriptType* t = NewType(TK::StaticArray, k == 0 && !name.empty() ? name : "array");
        t->low = ranges[k].first.first;
        t->high = ranges[k].first.second;
        t->index = ranges[k].second;
        t->elem = e;
        t->managed = true;
        e = t;
      }
      return e;
    }
    if (AcceptKw("set")) {
      ExpectKw("of");
      const Token& et = T();
      const ScriptType* e = ParseType();
      // Tested on the element's bounds: Byte passes with 0..255, while Integer fails because it
      // starts below zero. SetOf itself accepts Integer, which set literals and Widened make use
      // of.
      if (!e->IsOrdinal() || e->low < 0 || e->high > 255)
        Fail("Set base type must be an ordinal type with values 0..255", et);
      return SetOf(e);
    }
    if (IsKw("class") || IsKw("interface") || IsKw("object") || IsKw("procedure") || IsKw("function") ||
        Is("^"))
      Fail("This kind of type is not supported");
    // a type name, or a subrange of constants
    if (T().kind == Tok::Ident && !Is("..")) {
      // A type's name ends the parse here. The name of a constant falls through to ParseSubrange,
      // so First..Last works as a type.
      const Sym* s = Find(T().lower);
      if (s && s->k == Sym::TypeS && !(Peek().kind == Tok::Sym && Peek().text == "..")) {
        Next();
        return s->type;
      }
    }
    auto [range, base] = ParseSubrange();
    // The subrange keeps its base's kind and differs in its bounds, which High, Low and the set
    // layout read. Values stored in it are not clipped to them.
    ScriptType* t = NewType(base->kind, name.empty() ? base->name : name);
    t->low = range.first;
    t->high = range.second;
    if (base->kind == TK::Enum) t->names = base->names;
    return t;
  }
  std::pair<std::pair<std::int64_t, std::int64_t>, const ScriptType*> ParseSubrange() {
    const Token& at = T();
    Expr* lo = ParseConstExpr();
    Expect("..");
    Expr* hi = ParseConstExpr();
    // Both bounds must be of one ordinal type: 'a'..'z' gives 97..122 with Char as base. Equal
    // bounds are allowed and give a single value.
    if (!lo->type->IsOrdinal() || !SameType(lo->type, hi->type))
      Fail("Subrange bounds must be constants of one ordinal type", at);
    std::int64_t a = lo->I(foldRt_), b = hi->I(foldRt_);
    if (a > b) Fail("Low bound exceeds high bound", at);
    return {{a, b}, lo->type};
  }
  std::pair<std::pair<std::int64_t, std::int64_t>, const ScriptType*> ParseIndexRange() {
    const Token& at = T();
    if (T().kind == Tok::Ident) {
      const Sym* s = Find(T().lower);
      if (s && s->k == Sym::TypeS && !(Peek().kind == Tok::Sym && Peek().text == "..")) {
        Next();
        // A type name stands for its whole range: Boolean gives 0..1. Integer spans 4294967295,
        // far above the limit, and is refused as an index.
        if (!s->type->IsOrdinal() || Span(s->type->low, s->type->high) > (std::uint64_t(1) << 31))
          Fail("Ordinal index type with a small range expected", at);
        return {{s->type->low, s->type->high}, s->type};
      }
    }
    auto r = ParseSubrange();
    if (Span(r.first.first, r.first.second) >= (std::uint64_t(1) << 31)) Fail("Array too large", at);
    return r;
  }
  Expr* ParseConstExpr() {
    const Token& at = T();
    Expr* e = ParseExpr();
    if (!e->constant && e->AllConst()) { // an operation on constants that raises: say why
      try {
        if (e->type->kind == TK::Real)
          e->D(foldRt_);
        else if (e->type->IsOrdinal())
          e->I(foldRt_);
      } catch (ScriptThrow& t) {
        Fail(t.message, at);
      }
    }
    // An expression can be built from constants and still be refused. String library functions
    // reserve a temporary, for which AllConst answers false, so UpperCase('a') is not a constant.
    if (!e->constant) Fail("Constant expression expected", at);
    return e;
  }
  std::int64_t ConstValue() {
    const Token& at = T();
    Expr* e = ParseConstExpr();
    if (!e->type->IsOrdinal()) Fail("Ordinal constant expected", at);
    return e->I(foldRt_);
  }

  // ---- scopes ----
  const Sym* Find(const std::string& lower) const {
    // Locals hide globals, and globals hide library and host names. The argument must already be
    // lower case. The pointer leads into a map entry, which adding other names does not move.
    if (locals_) {
      auto it = locals_->find(lower);
      if (it != locals_->end()) return &it->second;
    }
    auto g = globals_.find(lower);
    if (g != globals_.end()) return &g->second;
    auto s = sys_.find(lower);
    return s != sys_.end() ? &s->second : nullptr;
  }
  Scope& CurrentScope() {
    if (locals_) return *locals_;
    // During registration new names go to sys_, including the values of a registered enumeration.
    // A script can therefore declare the same names again.
    return regContext_.empty() ? globals_ : sys_;
  }
  void Declare(const std::string& name, const Sym& s, const Token& at) {
    std::string l = Lower(name);
    Scope& sc = CurrentScope();
    // Only the innermost scope is searched, so a local may reuse the name of a global or of a
    // library routine.
    if (sc.count(l)) Fail("Duplicate identifier '" + name + "'", at);
    sc[l] = s;
  }

  // ---- registrations ----
  template <class F> void WithText(const std::string& text, const std::string& context, F&& f) {
    std::vector<std::string> files;
    ScriptSourceOptions o;
    // The text of a registration is parsed by the same methods as a script, so its tokens take the
    // place of toks_ while f runs. A failure skips the restoring below, as the error ends the
    // whole compile.
    std::vector<Token> saved = std::move(toks_);
    std::size_t savedP = p_;
    regContext_ = context;
    try {
      toks_ = Tokenize(text, o, files);
    } catch (CompileError& e) {
      Fail(e.message);
    }
    p_ = 0;
    f();
    // f has to use up the declaration. It may end at a ';', and what follows that is not read.
    if (T().kind != Tok::End && !Is(";")) Fail("Unexpected " + Shown());
    regContext_.clear();
    toks_ = std::move(saved);
    p_ = savedP;
  }

  void Register() {
    // class names first: types, routines and members may refer to them
    for (const auto& c : regs_.classes) {
      prog_.classes.push_back(std::make_unique<ClassInfo>());
      ClassInfo* ci = prog_.classes.back().get();
      ci->name = c.name;
      ScriptType* t = NewType(TK::Class, c.name);
      t->cls = ci;
      ci->type = t;
      // The parent is looked up among the classes entered so far, so it must be registered before
      // its children.
      if (!c.parent.empty()) {
        const Sym* ps = Find(Lower(c.parent));
        if (!ps || ps->k != Sym::TypeS || ps->type->kind != TK::Class) {
          regContext_ = "class " + c.name;
          Fail("Unknown parent class " + c.parent);
        }
        ci->parent = ps->type->cls;
      }
      Sym s;
      s.k = Sym::TypeS;
      s.type = t;
      sys_[Lower(c.name)] = s;
    }
    Token none;
    // Constants come before types, because the text of a type may use them as bounds.
    for (const auto& c : regs_.constants) {
      Sym s;
      s.k = Sym::Const;
      switch (c.kind) {
      case TK::Real:
        s.value = MakeE<ConstReal>(none, tReal_, c.d);
        break;
      case TK::String:
        s.value = MakeE<ConstStr>(none, tStr_, c.s);
        break;
      case TK::Boolean:
        s.value = MakeE<ConstInt>(none, tBool_, c.i);
        break;
      default:
        s.value = MakeE<ConstInt>(none, tInt_, c.i);
        break;
      }
      s.type = s.value->type;
      sys_[Lower(c.name)] = s;
    }
    for (const auto& [name, text] : regs_.types)
      WithText(text, "type " + name, [&, n = name] {
        const ScriptType* t = ParseType(n);
        if (t->name != n && t->kind != TK::Class) { // an alias or anonymous type gets the registered name
          // The parsed type may be shared, as Integer or a cached set type is. Renaming it would
          // rename it for its other users, so the copy gets the new name. Class types are left out
          // and keep one type object per class.
          ScriptType* copy = NewType(t->kind, n);
          *copy = *t;
          copy->name = n;
          t = copy;
        }
        Sym s;
        s.k = Sym::TypeS;
        s.type = t;
        sys_[Lower(n)] = s;
      });
    for (std::size_t k = 0; k < regs_.classes.size(); ++k) {
      // The first loop filled prog_.classes in the order of the registrations, so index k means
      // the same class in both lists.
      ClassInfo* ci = prog_.classes[k].get();
      for (const auto& m : regs_.classes[k].members)
        WithText(m.declaration, ci->name + "." + m.declaration, [&] {
          if (m.property)
            RegisterProperty(ci, m);
          else {
            Routine* r = ParseHeading(true);
            r->host = m.fn;
            r->cls = ci;
            // ParseHeading cannot know the class and leaves the nil type as a placeholder. The
            // result slot it reserved is enough, because an object is one handle.
            if (r->isConstructor) r->result = ci->type;
            ci->methods[Lower(r->name)] = r;
          }
        });
    }
    for (const auto& rr : regs_.routines)
      WithText(rr.declaration, rr.declaration, [&] {
        Routine* r = ParseHeading(true);
        r->host = rr.fn;
        Sym s;
        s.k = Sym::Proc;
        s.routine = r;
        sys_[Lower(r->name)] = s;
      });
    for (const auto& v : regs_.variables) {
      Sym s;
      // Such a variable gets no slot: the nodes made for it work on the host's bool directly.
      if (v.pointer) {
        s.k = Sym::PtrVar;
        s.type = tBool_;
        s.ptr = v.pointer;
      } else {
        const Sym* ts = Find(Lower(v.type));
        if (!ts || ts->k != Sym::TypeS) {
          regContext_ = "variable " + v.name;
          Fail("Unknown type " + v.type);
        }
        s.k = Sym::Var;
        s.type = ts->type;
        s.st = Sym::Global;
        s.off = AllocGlobal(ts->type);
        prog_.globals.push_back({v.name, ts->type, s.off});
        if (v.object) {
          if (ts->type->kind != TK::Class) {
            regContext_ = "variable " + v.name;
            Fail("Object variable needs a class type");
          }
          // Only the pairing of the global's offset with the host object is recorded here; no
          // statement is generated to fill the slot.
          prog_.objects.emplace_back(s.off, v.object);
        }
      }
      sys_[Lower(v.name)] = s;
    }
  }

  void RegisterProperty(ClassInfo* ci, const Registrations::Member& m) {
    ExpectKw("property");
    prog_.properties.push_back(std::make_unique<PropertyInfo>());
    PropertyInfo* pi = prog_.properties.back().get();
    pi->name = ExpectIdent();
    // The getter is a routine whose parameters are the indexes and whose result is the value. For
    // Cells[Col, Row: Integer]: string it takes two parameters, and the setter built from it takes
    // Col, Row and Value.
    Routine* get = NewRoutine(pi->name);
    if (Accept("[")) {
      ParseParamList(get, "]");
      Expect("]");
    }
    Expect(":");
    pi->type = ParseType();
    get->result = pi->type;
    get->resultOffset = Alloc(get, pi->type);
    // The host function is attached after the heading has been read, and the setter and appender
    // below copy the finished parameter list.
    get->host = m.fn;
    get->cls = ci;
    pi->get = get;
    // An appender is kept for string properties alone, since ParseAssignment uses it to replace a
    // concatenation.
    if (m.appender && pi->type->kind == TK::String)
      pi->append = IndexedHostRoutine(*get, "Tail", m.appender, ci);
    if (m.setter) pi->set = IndexedHostRoutine(*get, "Value", m.setter, ci);
    ci->properties[Lower(pi->name)] = pi;
    if (m.isDefault) ci->defaultProperty = pi;
  }

  // A host routine of a property that takes the getter's indexes, then a value of its type
  // named `last` (the setter's value, the appender's tail).
  Routine* IndexedHostRoutine(const Routine& get, const char* last, const ScriptHostRoutine& host,
                              ClassInfo* ci) {
    Routine* r = NewRoutine(get.name);
    for (const Param& p : get.params) {
      Param q = p;
      // The copied offset belongs to the getter's frame, so a place is reserved anew in this
      // routine's own frame. A var index takes two slots here as well.
      q.offset = q.mode == ParamMode::Var ? Alloc2(r) : Alloc(r, q.type);
      r->params.push_back(q);
    }
    Param v;
    v.name = last;
    v.type = get.result;
    v.offset = Alloc(r, get.result);
    r->params.push_back(v);
    r->host = host;
    r->cls = ci;
    return r;
  }

  Routine* NewRoutine(const std::string& name) {
    // Owned by the program through a unique pointer, so r stays valid as more routines are added.
    prog_.routines.push_back(std::make_unique<Routine>());
    Routine* r = prog_.routines.back().get();
    r->name = name;
    return r;
  }
  int Alloc2(Routine* r) { // a var parameter: the address and the pin of its array
    int off = r->frameSize;
    r->frameSize += 2;
    r->frameHandles.push_back(off + 1);
    return off;
  }

  void ParseParamList(Routine* r, const char* close) {
    // An empty list is accepted, and the closing sign is left for the caller in every case.
    if (Is(close)) return;
    do {
      ParamMode mode = ParamMode::Value;
      if (AcceptKw("var") || AcceptKw("out"))
        mode = ParamMode::Var;
      else if (AcceptKw("const"))
        mode = ParamMode::Const;
      std::vector<std::string> names;
      do {
        names.push_back(ExpectIdent());
      } while (Accept(","));
      Expect(":");
      const ScriptType* t;
      // array of T in a parameter list is an open array, given a dynamic array type of its own. It
      // still matches a declared dynamic array, because SameType compares the elements.
      if (IsKw("array") && Peek().kind == Tok::Ident && Peek().lower == "of") {
        Next();
        Next();
        const ScriptType* e = ParseType();
        ScriptType* d = NewType(TK::DynArray, "array of " + e->name);
        d->elem = e;
        d->managed = true;
        t = d;
      } else {
        t = ParseType();
      }
      if (Is("=")) Fail("Default parameter values are not supported");
      // Mode and type apply to the whole group, so var a, b: Integer makes two var parameters.
      // Each gets its own place in the frame, in the order written.
      for (auto& n : names) {
        Param p;
        p.name = n;
        p.type = t;
        p.mode = mode;
        p.offset = mode == ParamMode::Var ? Alloc2(r) : Alloc(r, t);
        r->params.push_back(p);
      }
    } while (Accept(";"));
  }

  // "procedure Name(params)", "function Name(params): Type", "constructor Create(params)".
  Routine* ParseHeading(bool host) {
    bool isFunc = false, isCtor = false;
    if (AcceptKw("function"))
      isFunc = true;
    else if (AcceptKw("constructor"))
      isCtor = true;
    else
      ExpectKw("procedure");
    Routine* r = NewRoutine(ExpectIdent());
    r->isConstructor = isCtor;
    // Script routines are numbered from 1 in the order of their headings. A host routine takes no
    // number.
    r->index = host ? -1 : nextRoutine_++;
    if (Accept("(")) {
      ParseParamList(r, ")");
      Expect(")");
    }
    if (isFunc) {
      Expect(":");
      r->result = ParseType();
    }
    if (isCtor) // the class type is filled in by the caller; the result is one object handle
      r->result = tNil_;
    // Reserved after the parameters. A procedure has a null result and gets no slot.
    if (r->result) r->resultOffset = Alloc(r, r->result);
    return r;
  }

  // ---- program ----
  void ParseProgram() {
    if (AcceptKw("program")) {
      ExpectIdent();
      if (Accept("(")) { // program Name(Input, Output);
        // The test for the end is needed: Next stays on the last token, so a missing ')' would
        // keep this loop going forever.
        while (!Is(")") && T().kind != Tok::End)
          Next();
        Expect(")");
      }
      Expect(";");
    }
    if (IsKw("unit")) Fail("Units are not supported; use {$I file} to include shared code");
    if (AcceptKw("uses")) { // the library is always there; unit names are accepted and ignored
      do {
        ExpectIdent();
      } while (Accept(","));
      Expect(";");
    }
    // The main block is a routine too, so its temporaries have a frame. cur_ is set before
    // anything is parsed, because an expression in a declaration may already call Temp.
    prog_.main = NewRoutine("main");
    prog_.main->index = 0;
    cur_ = prog_.main;
    // Collects the assignments that initialise global variables. They are placed at the front of
    // the main body, so they run before its first statement.
    Block* init = Make<Block>(T());
    ParseDeclarations(init, true);
    const Token& bt = T();
    ExpectKw("begin");
    Block* body = Make<Block>(bt);
    for (Stmt* s : init->list)
      body->list.push_back(s);
    ParseStatements(body, {"end"});
    ExpectKw("end");
    Expect(".");
    prog_.main->body = body;
    prog_.main->defined = true;
    // This can be checked only now, as a body may come at any point after its forward heading.
    // Routines with a host function need no body.
    for (auto& r : prog_.routines)
      if (!r->host && !r->defined && r.get() != prog_.main)
        Fail("Unsatisfied forward declaration '" + r->name + "'");
    // The map has no fixed order, so the offset identifies a variable and its position in the list
    // does not. The names are the lower-case keys.
    for (auto& [name, s] : globals_)
      if (s.k == Sym::Var) prog_.globals.push_back({name, s.type, s.off});
  }

  void ParseDeclarations(Block* init, bool global) {
    // Sections may come in any order and repeat. The first token that opens no section ends the
    // loop and is left for the caller, who expects begin.
    for (;;) {
      if (AcceptKw("const")) {
        // A reserved word such as var or begin ends the section, since it cannot be the name of
        // another constant.
        while (T().kind == Tok::Ident && !Reserved(T().lower)) {
          const Token& nt = T();
          std::string name = ExpectIdent();
          const ScriptType* declared = nullptr;
          if (Accept(":")) declared = ParseType();
          Expect("=");
          const Token& vt = T();
          Expr* v = ParseConstExpr();
          // The declared type is applied once, here: const X: Double = 1 stores the real constant
          // 1.0, and uses of X need no conversion.
          if (declared) v = Coerce(v, declared, vt);
          Expect(";");
          Sym s;
          s.k = Sym::Const;
          s.type = v->type;
          s.value = v;
          Declare(name, s, nt);
        }
      } else if (AcceptKw("type")) {
        while (T().kind == Tok::Ident && !Reserved(T().lower)) {
          const Token& nt = T();
          std::string name = ExpectIdent();
          Expect("=");
          // The name is declared after its type has been read, so a type cannot refer to itself.
          const ScriptType* t = ParseType(name);
          Expect(";");
          Sym s;
          s.k = Sym::TypeS;
          s.type = t;
          Declare(name, s, nt);
        }
      } else if (AcceptKw("var")) {
        while (T().kind == Tok::Ident && !Reserved(T().lower)) {
          auto names = NamesAndColon();
          const ScriptType* t = ParseType();
          Expr* initValue = nullptr;
          const Token& it = T();
          if (Accept("=")) {
            // The value would otherwise have to be assigned to several variables, while one
            // assignment is built for one name.
            if (names.size() != 1) Fail("Only one variable can be initialised", it);
            initValue = Coerce(ParseConstExpr(), t, it);
          }
          Expect(";");
          for (auto& [n, nt] : names) {
            Sym s;
            s.k = Sym::Var;
            s.type = t;
            if (global) {
              s.st = Sym::Global;
              s.off = AllocGlobal(t);
            } else {
              s.st = Sym::Local;
              s.off = Alloc(cur_, t);
            }
            Declare(n, s, nt);
            // An initialiser becomes an ordinary assignment. For a local variable it is part of
            // the routine's body and so runs again at each call.
            if (initValue) init->list.push_back(MakeAssign(VarNode(s, it), initValue, it));
          }
        }
      } else if (global && (IsKw("procedure") || IsKw("function"))) {
        ParseRoutine();
      } else if (!global && (IsKw("procedure") || IsKw("function"))) {
        Fail("Nested routines are not supported");
      } else if (IsKw("label") || IsKw("goto")) {
        Fail("Labels are not supported");
      } else {
        return;
      }
    }
  }

  void ParseRoutine() {
    const Token& at = T();
    Routine* r = ParseHeading(false);
    Expect(";");
    bool forward = false;
    for (;;) {
      if (IsKw("external")) Fail("External routines are not allowed in scripts");
      if (AcceptKw("forward"))
        forward = true;
      else if (!(AcceptKw("overload") || AcceptKw("stdcall") || AcceptKw("cdecl") || AcceptKw("register") ||
                 AcceptKw("pascal") || AcceptKw("safecall")))
        break;
      Expect(";");
    }
    std::string l = Lower(r->name);
    // The name may exist once before: as a forward heading without a body and with the same number
    // of parameters. The body then sees the names, types and offsets of that forward heading, as
    // its routine is the one kept.
    auto existing = globals_.find(l);
    if (existing != globals_.end()) {
      Routine* prev = existing->second.k == Sym::Proc ? existing->second.routine : nullptr;
      if (!prev || prev->defined || forward || prev->params.size() != r->params.size())
        Fail("Duplicate identifier '" + r->name + "'", at);
      // Gives back the number this repeated heading took, so that numbering goes on without a gap.
      // With A forward as 1 and B as 2, A's body heading takes 3, and the next new routine gets 3
      // again.
      --nextRoutine_;
      r->defined = true; // this heading only repeats the forward one
      r = prev;          // the body of a forward-declared routine
    } else {
      Sym s;
      s.k = Sym::Proc;
      s.routine = r;
      // Declared before the body is parsed, so the routine can call itself.
      Declare(r->name, s, at);
    }
    if (forward) return;
    Scope scope;
    for (const Param& p : r->params) {
      Sym s;
      s.k = Sym::Var;
      s.type = p.type;
      // A var parameter is reached through the address in its slot; value and const parameters are
      // read from the frame like locals.
      s.st = p.mode == ParamMode::Var ? Sym::Ref : Sym::Local;
      s.off = p.offset;
      s.readOnly = p.mode == ParamMode::Const;
      std::string pl = Lower(p.name);
      if (scope.count(pl)) Fail("Duplicate identifier '" + p.name + "'", at);
      scope[pl] = s;
    }
    if (r->result) {
      Sym s;
      s.k = Sym::Var;
      s.type = r->result;
      s.st = Sym::Local;
      s.off = r->resultOffset;
      // Result is a local on the result slot. An assignment to the function's own name goes to the
      // same slot, see ParseDesignator.
      scope["result"] = s;
    }
    // The outer routine and statement number come back after the body. Loop and except depths need
    // no saving, because routines are parsed only between declarations, where both are 0.
    Routine* savedCur = cur_;
    int savedStmt = stmtIndex_;
    locals_ = &scope;
    cur_ = r;
    func_ = r;
    stmtIndex_ = 0;
    Block* init = Make<Block>(T());
    ParseDeclarations(init, false);
    const Token& bt = T();
    ExpectKw("begin");
    Block* body = Make<Block>(bt);
    // The initialisers of the locals come first, then the statements are added behind them.
    body->list = init->list;
    ParseStatements(body, {"end"});
    ExpectKw("end");
    Expect(";");
    r->body = body;
    r->defined = true;
    // scope is about to go out of existence, and names declared after this point belong to the
    // globals again.
    locals_ = nullptr;
    cur_ = savedCur;
    func_ = nullptr;
    stmtIndex_ = savedStmt;
  }

  // ---- statements ----
  void ParseStatements(Block* b, std::initializer_list<const char*> ends) {
    // The end of the tokens counts as an end too, so a missing end word is reported by the
    // caller's ExpectKw.
    auto atEnd = [&] {
      for (const char* e : ends)
        if (IsKw(e)) return true;
      return T().kind == Tok::End;
    };
    for (;;) {
      if (atEnd()) return;
      b->list.push_back(ParseStatement());
      // The semicolon separates statements: the last one before end needs none, and a doubled one
      // yields an EmptyStmt. The closing word is not consumed.
      if (!Accept(";")) {
        if (!atEnd()) Fail("';' expected but " + Shown() + " found");
        return;
      }
    }
  }

  Stmt* ParseStatement() {
    Nest nest(*this);
    const Token& at = T();
    stmtIndex_++;
    // The token is left in place, since the enclosing construct still has to read it.
    if (Is(";") || IsKw("end") || IsKw("until") || IsKw("except") || IsKw("finally") || IsKw("else"))
      return Make<EmptyStmt>(at);
    if (AcceptKw("begin")) {
      Block* b = Make<Block>(at);
      ParseStatements(b, {"end"});
      ExpectKw("end");
      return b;
    }
    if (AcceptKw("if")) {
      Expr* c = Cond();
      ExpectKw("then");
      Stmt* t = ParseStatement();
      // The inner ParseStatement takes an else first, so it belongs to the nearest if: in if a
      // then if b then x else y, y runs when a holds and b does not.
      Stmt* e = AcceptKw("else") ? ParseStatement() : nullptr;
      return Make<IfStmt>(at, c, t, e);
    }
    if (AcceptKw("while")) {
      Expr* c = Cond();
      ExpectKw("do");
      ++loopDepth_;
      Stmt* body = ParseStatement();
      --loopDepth_;
      return Make<WhileStmt>(at, c, body);
    }
    if (AcceptKw("repeat")) {
      Block* b = Make<Block>(at);
      ++loopDepth_;
      ParseStatements(b, {"until"});
      --loopDepth_;
      ExpectKw("until");
      return Make<RepeatStmt>(at, b, Cond());
    }
    if (AcceptKw("for")) return ParseFor(at);
    if (AcceptKw("case")) return ParseCase(at);
    if (AcceptKw("try")) return ParseTry(at);
    if (AcceptKw("raise")) return ParseRaise(at);
    if (IsKw("with")) Fail("'with' is not supported");
    if (IsKw("goto")) Fail("'goto' is not supported");
    if (IsKw("exit")) {
      Next();
      if (Accept("(")) {
        if (!func_ || !func_->result) Fail("Exit with a value outside a function", at);
        const Token& vt = T();
        Expr* v = ParseExpr(func_->result);
        Expect(")");
        Block* b = Make<Block>(at);
        Sym s;
        s.k = Sym::Var;
        s.type = func_->result;
        s.st = Sym::Local;
        s.off = func_->resultOffset;
        // Exit(v) becomes two statements in one block, the assignment to the result slot and the
        // jump. The value gets the same conversion as in Result := v.
        b->list.push_back(MakeAssign(VarNode(s, at), Coerce(v, func_->result, vt), vt));
        b->list.push_back(Make<JumpStmt>(at, Flow::Exit));
        return b;
      }
      return Make<JumpStmt>(at, Flow::Exit);
    }
    if (IsKw("break") || IsKw("continue")) {
      bool brk = IsKw("break");
      if (loopDepth_ == 0) Fail(std::string(brk ? "Break" : "Continue") + " outside a loop");
      Next();
      return Make<JumpStmt>(at, brk ? Flow::Break : Flow::Continue);
    }
    if (T().kind == Tok::Ident) {
      // The lookup goes through the scopes, so a script's own routine named Insert or Delete is
      // called in place of the library's. On nullptr no token was consumed, and the name is parsed
      // again as a designator.
      const Sym* s = Find(T().lower);
      if (s && s->k == Sym::Builtin) {
        Stmt* st = ParseBuiltinStatement(*s);
        if (st) return st;
      }
    }
    if (T().kind != Tok::Ident) Fail("Statement expected but " + Shown() + " found");
    // The left side is read first, and the token after it decides between an assignment and a
    // call.
    Expr* target = ParseDesignator(true);
    if (Is(":=")) {
      const Token& ot = T();
      Next();
      return ParseAssignment(target, ot);
    }
    // A property read is a host call as well, but by itself it is no statement, so it is sorted
    // out through propOf_.
    if (auto* call = dynamic_cast<CallBase*>(target); call && !propOf_.count(target))
      return Make<CallStmt>(at, call);
    if (auto f = freeOf_.find(target); f != freeOf_.end()) return f->second;
    Fail("Statement expected", at);
  }
  // Links the placeholder expression that Selectors returns for obj.Free to the statement that
  // does the work, because a designator can return only an expression.
  std::unordered_map<Expr*, Stmt*> freeOf_;

  Expr* Cond() {
    const Token& at = T();
    Expr* c = ParseExpr();
    if (c->type->kind != TK::Boolean) Fail("Boolean expression expected", at);
    return c;
  }

  Stmt* ParseAssignment(Expr* target, const Token& at) {
    // Host bools, single characters and properties are handled before the general lvalue test,
    // because each is stored in its own way.
    if (auto* pb = dynamic_cast<PtrBool*>(target)) {
      const Token& vt = T();
      return Make<AssignPtrBool>(at, pb->target, Coerce(ParseExpr(tBool_), tBool_, vt));
    }
    if (auto* si = dynamic_cast<StrIndex*>(target)) {
      // A character has no slot of its own, so the string that holds it must be a variable that
      // may be changed.
      if (!si->base->IsLvalue() || si->base->readOnly) Fail("Left side cannot be assigned to", at);
      const Token& vt = T();
      return Make<AssignStrChar>(at, si->base, si->index, Coerce(ParseExpr(tChar_), tChar_, vt));
    }
    auto pit = propOf_.find(target);
    if (pit != propOf_.end()) {
      PropertyInfo* pi = pit->second;
      if (!pi->set) Fail("Property '" + pi->name + "' is read-only", at);
      // The target was parsed as a read, so its object and indexes are taken over for the setter
      // and the read itself is dropped. The cast holds because PropertyGet, which fills propOf_,
      // enters nothing but CallHost nodes.
      auto* get = static_cast<CallHost*>(target);
      auto* set = MakeE<CallHost>(at, nullptr);
      set->r = pi->set;
      set->self = get->self;
      set->args = get->args;
      const Token& vt = T();
      // The new value goes last, matching the parameter order laid out by IndexedHostRoutine.
      set->args.push_back(Coerce(ParseExpr(pi->type), pi->type, vt));
      if (Expr* tail = AppendedTail(pi, get, set->args.back(), at)) {
        set->r = pi->append;
        set->args.back() = tail;
      }
      return Make<CallStmt>(at, set);
    }
    if (!target->IsLvalue() || target->readOnly) Fail("Left side cannot be assigned to", at);
    const Token& vt = T();
    Expr* v = ParseExpr(target->type);
    return MakeAssign(target, Coerce(v, target->type, vt), at);
  }

  // For `p[i] := p[i] + tail` of a property with an appender: the tail to append, where the
  // object, the indexes and the tail are read without running anything (so reading the value
  // first, as the plain form does, could not change them); else nullptr.
  Expr* AppendedTail(const PropertyInfo* pi, const CallHost* target, Expr* v, const Token& at) {
    auto* concat = dynamic_cast<StrConcat*>(v);
    // A concatenation is one flat list, so its first part is the leftmost operand: p[i] + a + b
    // has the parts p[i], a and b, and the tail is a + b.
    const auto* read = concat ? dynamic_cast<const CallHost*>(concat->parts[0]) : nullptr;
    if (!pi->append || !read || read->r != pi->get || !target->self || !read->self ||
        !SamePlace(read->self, target->self) || read->args.size() != target->args.size())
      return nullptr;
    for (std::size_t k = 0; k < read->args.size(); ++k)
      if (!SameReading(read->args[k], target->args[k])) return nullptr;
    // The plain form reads the property before the tail. Leaving that read out is unnoticed only
    // if computing the tail runs nothing.
    for (std::size_t k = 1; k < concat->parts.size(); ++k)
      if (!Quiet(concat->parts[k])) return nullptr;
    if (concat->parts.size() == 2) return concat->parts[1];
    // The tail gets its own node and temporary, and the positions of the original operators are
    // carried over for the parts that follow.
    auto* tail = MakeE<StrConcat>(at, tStr_, concat->parts[1], concat->parts[2], Temp(tStr_));
    for (std::size_t k = 3; k < concat->parts.size(); ++k)
      tail->Add(concat->parts[k], concat->OpAt(k)->at);
    return tail;
  }

  Stmt* MakeAssign(Expr* target, Expr* v, const Token& at) {
    // v must already have the target's type, since the statement is chosen by the target's kind
    // alone. Plain assignments, initialisers and Exit(v) all come through here.
    switch (target->type->kind) {
    case TK::Real:
      // A real in a plain local or global variable is addressed by its offset directly; other
      // targets, such as fields and elements, take the general form.
      if (auto* lv = dynamic_cast<LocalVar*>(target)) return Make<AssignRealSlot<false>>(at, lv->off, v);
      if (auto* gv = dynamic_cast<GlobalVar*>(target)) return Make<AssignRealSlot<true>>(at, gv->off, v);
      return Make<AssignReal>(at, target, v);
    case TK::String:
      // s := s + x + y appends to s. The first part must be the target itself, so s := x + s is
      // built as an ordinary assignment.
      if (auto* concat = dynamic_cast<StrConcat*>(v); concat && SamePlace(concat->parts[0], target))
        return Make<AppendStr>(at, target, concat);
      return Make<AssignStr>(at, target, v);
    case TK::Record:
    case TK::StaticArray:
    case TK::DynArray:
      return Make<AssignAgg>(at, target, v, target->type, Temp(target->type));
    case TK::Set:
      // A set of four slots is assigned like an array or record, while a small one is a single
      // integer mask.
      if (BigSet(target->type)) return Make<AssignAgg>(at, target, v, target->type, Temp(target->type));
      return Make<AssignInt>(at, target, v);
    default:
      return Make<AssignInt>(at, target, v);
    }
  }

  Stmt* ParseFor(const Token& at) {
    const Token& vt = T();
    Expr* v = ParseDesignator(false);
    // The counter may be any changeable ordinal variable, so Char and enumeration loops work. Both
    // limits are coerced to its type.
    if (!v->IsLvalue() || v->readOnly || !v->type->IsOrdinal())
      Fail("Ordinal variable expected as loop counter", vt);
    Expect(":=");
    const Token& ft = T();
    Expr* from = Coerce(ParseExpr(v->type), v->type, ft);
    bool down = false;
    if (AcceptKw("downto"))
      down = true;
    else
      ExpectKw("to");
    const Token& tt = T();
    Expr* to = Coerce(ParseExpr(v->type), v->type, tt);
    ExpectKw("do");
    ++loopDepth_;
    Stmt* body = ParseStatement();
    --loopDepth_;
    return Make<ForStmt>(at, v, from, to, body, down);
  }

  Stmt* ParseCase(const Token& at) {
    const Token& st = T();
    Expr* sel = ParseExpr();
    if (!sel->type->IsOrdinal()) Fail("Ordinal expression expected", st);
    ExpectKw("of");
    auto* c = Make<CaseStmt>(at);
    c->sel = sel;
    while (!IsKw("else") && !IsKw("end")) {
      CaseStmt::Arm arm;
      do {
        const Token& lt = T();
        Expr* lo = Coerce(ParseConstExpr(), sel->type, lt);
        Expr* hi = lo;
        if (Accept("..")) hi = Coerce(ParseConstExpr(), sel->type, lt);
        // Labels are evaluated now and kept as pairs: the label 3 becomes 3..3, and 'a'..'c'
        // becomes 97..99.
        arm.ranges.emplace_back(lo->I(foldRt_), hi->I(foldRt_));
      } while (Accept(","));
      Expect(":");
      arm.body = ParseStatement();
      c->arms.push_back(arm);
      if (!Accept(";")) break;
    }
    if (AcceptKw("else")) {
      Block* b = Make<Block>(T());
      ParseStatements(b, {"end"});
      c->els = b;
    }
    ExpectKw("end");
    return c;
  }

  Stmt* ParseTry(const Token& at) {
    Block* body = Make<Block>(at);
    ParseStatements(body, {"except", "finally"});
    if (AcceptKw("finally")) {
      Block* fin = Make<Block>(T());
      ParseStatements(fin, {"end"});
      ExpectKw("end");
      return Make<TryFinally>(at, body, fin);
    }
    ExpectKw("except");
    Block* handler = Make<Block>(T());
    ++exceptDepth_;
    if (IsKw("on")) {
      // on [E:] Exception do S: every script exception is an Exception; the first handler runs.
      bool first = true;
      while (AcceptKw("on")) {
        Scope* savedLocals = locals_;
        // The handler gets a copy of the visible locals plus the exception's name, so that name
        // vanishes after the handler while the others stay reachable. locals_ is put back before
        // the copy dies.
        Scope scope = locals_ ? *locals_ : Scope();
        std::string name;
        if (Peek().kind == Tok::Sym && Peek().text == ":") {
          name = ExpectIdent();
          Next();
        }
        // The class name after on is read but not looked up, as it makes no difference to which
        // handler is kept.
        ExpectIdent();
        ExpectKw("do");
        if (!name.empty()) {
          Sym s;
          s.k = Sym::ExcObj;
          scope[Lower(name)] = s;
          locals_ = &scope;
        }
        // Handlers after the first are parsed as well, so errors in them are reported, but they
        // are not added to the tree.
        Stmt* s = ParseStatement();
        locals_ = savedLocals;
        if (first) handler->list.push_back(s);
        first = false;
        if (!Accept(";")) break;
      }
      if (AcceptKw("else")) {
        Block* ignored = Make<Block>(T());
        ParseStatements(ignored, {"end"});
        if (first) handler->list.push_back(ignored);
      }
    } else {
      ParseStatements(handler, {"end"});
    }
    --exceptDepth_;
    ExpectKw("end");
    return Make<TryExcept>(at, body, handler);
  }

  Stmt* ParseRaise(const Token& at) {
    if (Is(";") || IsKw("end") || IsKw("else") || IsKw("until") || T().kind == Tok::End) {
      if (exceptDepth_ == 0) Fail("'raise' without an exception is only allowed in an except block", at);
      // A null message marks the statement that raises the current exception again.
      return Make<RaiseStmt>(at, nullptr);
    }
    // raise Exception.Create(msg) / Exception.CreateFmt(fmt, [args]) / any class name the same way
    const Token& ct = T();
    ExpectIdent();
    Expect(".");
    std::string ctor = Lower(ExpectIdent());
    Expect("(");
    const Token& mt = T();
    Expr* msg = Coerce(ParseExpr(tStr_), tStr_, mt);
    // CreateFmt shares the parser of Format and ends up as one string expression, so RaiseStmt
    // sees no difference between the two constructors.
    if (ctor == "createfmt") {
      Expect(",");
      msg = ParseFormatArgs(msg, ct);
    } else if (ctor != "create") {
      Fail("Create expected", ct);
    }
    Expect(")");
    return Make<RaiseStmt>(at, msg);
  }

  // ---- expressions ----
  Expr* ParseExpr(const ScriptType* hint = nullptr) {
    // hint is the type the context expects and serves to type set literals. It is a suggestion:
    // the result may have another type, and the caller still has to coerce or check it.
    Nest nest(*this);
    const Token& at = T();
    Expr* a = ParseSimple(hint);
    for (;;) {
      const Token& ot = T();
      Op op;
      if (Is("="))
        op = Op::Eq;
      else if (Is("<>"))
        op = Op::Ne;
      else if (Is("<"))
        op = Op::Lt;
      else if (Is("<="))
        op = Op::Le;
      else if (Is(">"))
        op = Op::Gt;
      else if (Is(">="))
        op = Op::Ge;
      else if (IsKw("in")) {
        Next();
        // The left operand's type is offered to a literal on the right. For c in ['a'..'z'] the
        // set becomes a set of Char, four slots wide, and takes the BigInSet path.
        Expr* s = ParseSimple(a->type->IsOrdinal() ? SetOf(a->type) : nullptr);
        if (s->type->kind != TK::Set || !a->type->IsOrdinal() ||
            (s->type->elem && !SameType(s->type->elem, a->type)))
          Fail("Type mismatch in 'in'", ot);
        if (BigSet(s->type))
          a = MakeE<BigInSet>(ot, tBool_, a, s);
        else
          a = Fold(MakeE<InSet>(ot, tBool_, a, s));
        continue;
      } else
        return Chained(a);
      Next();
      Expr* b = ParseSimple(a->type->kind == TK::Set ? a->type : nullptr);
      // Comparisons bind loosest and group to the left. x > 0 and y > 0 is therefore read as (x >
      // (0 and y)) > 0 and refused as Boolean against Integer; the script has to use parentheses.
      a = Compare(op, a, b, ot);
    }
    (void)at;
  }

  Expr* Compare(Op op, Expr* a, Expr* b, const Token& at) {
    const ScriptType *ta = a->type, *tb = b->type;
    auto num = [](const ScriptType* t) { return t->kind == TK::Integer || t->kind == TK::Real; };
    if (num(ta) && num(tb)) {
      if (ta->kind == TK::Integer && tb->kind == TK::Integer) return Fold(IntCmp(op, a, b, at));
      // A mixed pair is compared as reals, so 1 < 1.5 turns the 1 into 1.0 first.
      a = Coerce(a, tReal_, at);
      b = Coerce(b, tReal_, at);
      return Fold(Comparison<RealCmp>(op, a, b, at));
    }
    bool strA = ta->kind == TK::String || ta->kind == TK::Char,
         strB = tb->kind == TK::String || tb->kind == TK::Char;
    if (strA && strB) {
      // Two characters are compared by their ordinals. As soon as one side is a string, both
      // become strings.
      if (ta->kind == TK::Char && tb->kind == TK::Char) return Fold(IntCmp(op, a, b, at));
      a = Coerce(a, tStr_, at);
      b = Coerce(b, tStr_, at);
      return Comparison<StrCmp>(op, a, b, at);
    }
    if (ta->IsOrdinal() && SameType(ta, tb)) return Fold(IntCmp(op, a, b, at));
    if (ta->kind == TK::Set && tb->kind == TK::Set && SameType(ta, tb)) {
      // On sets <= means subset and >= superset. Union is no comparison and stands here for < and
      // >, which are refused just below.
      SetOp so = op == Op::Eq   ? SetOp::Eq
                 : op == Op::Ne ? SetOp::Ne
                 : op == Op::Le ? SetOp::Sub
                 : op == Op::Ge ? SetOp::Sup
                                : SetOp::Union;
      if (so == SetOp::Union) Fail("Operator not applicable to sets", at);
      // Both sides must have the same width, so a one-slot set is widened to four before it is
      // compared with a large one.
      if (BigSet(ta) || BigSet(tb)) return MakeE<BigSetBin>(at, tBool_, so, Widened(a), Widened(b));
      return Fold(MakeE<SetBin>(at, tBool_, so, a, b));
    }
    bool objA = ta->kind == TK::Class || ta->kind == TK::Nil,
         objB = tb->kind == TK::Class || tb->kind == TK::Nil;
    if (objA && objB && (op == Op::Eq || op == Op::Ne)) return IntCmp(op, a, b, at);
    Fail("Incompatible types: '" + ta->name + "' and '" + tb->name + "'", at);
  }
  Expr* IntCmp(Op op, Expr* a, Expr* b, const Token& at) { return Comparison<IntBin>(op, a, b, at); }
  template <template <Op> class N> Expr* Comparison(Op op, Expr* a, Expr* b, const Token& at) {
    // Turns the run-time operator into a template argument. The default case builds Ge, so op must
    // be one of the six comparison operators, as ParseExpr ensures.
    switch (op) {
    case Op::Eq:
      return MakeE<N<Op::Eq>>(at, tBool_, a, b);
    case Op::Ne:
      return MakeE<N<Op::Ne>>(at, tBool_, a, b);
    case Op::Lt:
      return MakeE<N<Op::Lt>>(at, tBool_, a, b);
    case Op::Le:
      return MakeE<N<Op::Le>>(at, tBool_, a, b);
    case Op::Gt:
      return MakeE<N<Op::Gt>>(at, tBool_, a, b);
    default:
      return MakeE<N<Op::Ge>>(at, tBool_, a, b);
    }
  }
  Expr* ParseSimple(const ScriptType* hint) {
    const Token& st = T();
    bool neg = false;
    if (Is("-") || Is("+")) {
      neg = Is("-");
      Next();
    }
    Expr* a = ParseTerm(hint);
    // A leading sign applies to the whole first term: -7 mod 4 is -(7 mod 4), that is -3. A sign
    // after an operator is handled in ParseFactor and binds to its factor alone.
    if (neg) {
      if (a->type->kind == TK::Integer)
        a = Fold(MakeE<IntNeg>(st, a->type, a));
      else if (a->type->kind == TK::Real)
        a = Fold(MakeE<RealNeg>(st, a->type, a));
      else
        Fail("Number expected after '-'", st);
    }
    for (;;) {
      const Token& ot = T();
      if (Is("+") || Is("-")) {
        bool plus = Is("+");
        Next();
        Expr* b = ParseTerm(a->type->kind == TK::Set ? a->type : nullptr);
        // The result becomes the left operand of the next turn, so 10 - 4 - 3 is (10 - 4) - 3 = 3.
        a = Arith(plus ? Op::Add : Op::Sub, a, b, ot);
      } else if (IsKw("or") || IsKw("xor")) {
        bool isOr = IsKw("or");
        Next();
        Expr* b = ParseTerm(nullptr);
        a = Logic(isOr ? Op::Or : Op::Xor, a, b, ot);
      } else {
        return Chained(a);
      }
    }
  }

  Expr* ParseTerm(const ScriptType* hint) {
    Expr* a = ParseFactor(hint);
    for (;;) {
      const Token& ot = T();
      if (Is("*")) {
        Next();
        a = Arith(Op::Mul, a, ParseFactor(a->type->kind == TK::Set ? a->type : nullptr), ot);
      } else if (Is("/")) {
        Next();
        // The operator / gives a real even for two integers: 7 / 2 is 3.5, while 7 div 2 is 3.
        a = Arith(Op::Div, a, ParseFactor(nullptr), ot);
      } else if (IsKw("div") || IsKw("mod") || IsKw("shl") || IsKw("shr")) {
        Op op = IsKw("div") ? Op::IDiv : IsKw("mod") ? Op::Mod : IsKw("shl") ? Op::Shl : Op::Shr;
        Next();
        Expr* b = ParseFactor(nullptr);
        // Reals are not converted here, as no conversion from real to integer is implied anywhere;
        // the script has to call Round or Trunc.
        if (a->type->kind != TK::Integer || b->type->kind != TK::Integer)
          Fail("Integer operands expected", ot);
        switch (op) {
        case Op::IDiv:
          a = Fold(MakeE<IntBin<Op::IDiv>>(ot, tInt_, a, b));
          break;
        case Op::Mod:
          a = Fold(MakeE<IntBin<Op::Mod>>(ot, tInt_, a, b));
          break;
        case Op::Shl:
          a = Fold(MakeE<IntBin<Op::Shl>>(ot, tInt_, a, b));
          break;
        default:
          a = Fold(MakeE<IntBin<Op::Shr>>(ot, tInt_, a, b));
          break;
        }
      } else if (IsKw("and")) {
        Next();
        a = Logic(Op::And, a, ParseFactor(nullptr), ot);
      } else {
        return Chained(a);
      }
    }
  }

  Expr* Logic(Op op, Expr* a, Expr* b, const Token& at) {
    // The same words serve as logical operators on Booleans and as bitwise ones on integers, where
    // 6 and 3 is 2. A mixture of the two is refused.
    if (a->type->kind == TK::Boolean && b->type->kind == TK::Boolean) {
      if (op == Op::And) return Fold(MakeE<BoolAnd>(at, tBool_, a, b));
      if (op == Op::Or) return Fold(MakeE<BoolOr>(at, tBool_, a, b));
      return Fold(MakeE<IntBin<Op::Xor>>(at, tBool_, a, b));
    }
    if (a->type->kind == TK::Integer && b->type->kind == TK::Integer) {
      if (op == Op::And) return Fold(MakeE<IntBin<Op::And>>(at, tInt_, a, b));
      if (op == Op::Or) return Fold(MakeE<IntBin<Op::Or>>(at, tInt_, a, b));
      return Fold(MakeE<IntBin<Op::Xor>>(at, tInt_, a, b));
    }
    Fail("Incompatible types: '" + a->type->name + "' and '" + b->type->name + "'", at);
  }

  Expr* Arith(Op op, Expr* a, Expr* b, const Token& at) {
    const ScriptType *ta = a->type, *tb = b->type;
    if (ta->kind == TK::Set && tb->kind == TK::Set && op != Op::Div) {
      if (!SameType(ta, tb)) Fail("Incompatible set types", at);
      // One side may be the literal [], which has no element type, so the result takes the type of
      // the side that has one.
      const ScriptType* t = ta->elem ? ta : tb;
      if (BigSet(ta) || BigSet(tb)) {
        t = BigSet(ta) ? ta : tb;
        auto* n = MakeE<BigSetBin>(at, t,
                                   op == Op::Add   ? SetOp::Union
                                   : op == Op::Sub ? SetOp::Diff
                                                   : SetOp::Inter,
                                   Widened(a), Widened(b));
        // The result is four slots wide and needs a place in the frame. The large-set comparisons
        // in Compare yield a Boolean and need none.
        n->temp = Temp(t);
        return n;
      }
      return Fold(MakeE<SetBin>(at, t,
                                op == Op::Add   ? SetOp::Union
                                : op == Op::Sub ? SetOp::Diff
                                                : SetOp::Inter,
                                a, b));
    }
    if (op == Op::Add && (ta->kind == TK::String || ta->kind == TK::Char) &&
        (tb->kind == TK::String || tb->kind == TK::Char)) {
      a = Coerce(a, tStr_, at);
      b = Coerce(b, tStr_, at);
      if (a->constant && b->constant) {
        auto *sa = static_cast<ConstStr*>(a), *sb = static_cast<ConstStr*>(b);
        // In 'ab' + 'cd' + 'ef' the first sum makes a new node and the second appends to it,
        // charging just the 2 new characters. This is allowed because no other expression holds
        // the node yet.
        if (sa == growing_) {
          Spend(sb->Text().size());
          sa->Append(sb->Text(), false);
          return sa;
        }
        // The growing text can also stand on the right, as in 'x' + ('a' + 'b'); the new text is
        // then put in front.
        if (sb == growing_) {
          Spend(sa->Text().size());
          sb->Append(sa->Text(), true);
          return sb;
        }
        Spend(sa->Text().size() + sb->Text().size());
        // Neither operand is changed here: one of them may be the value of a named constant, which
        // other expressions share.
        growing_ = MakeE<ConstStr>(at, tStr_, sa->Text() + sb->Text());
        return growing_;
      }
      // A longer concatenation grows one flat node instead of nesting, so a + b + c has three
      // parts and one temporary. AppendStr and AppendedTail rely on finding the leftmost operand
      // at parts[0].
      if (auto* chain = dynamic_cast<StrConcat*>(a)) {
        Spend(sizeof(Expr*) + sizeof(Node));
        chain->Add(b, SrcPos{at.row, at.col, cur_ ? cur_->index : 0, stmtIndex_, at.file});
        return chain;
      }
      return MakeE<StrConcat>(at, tStr_, a, b, Temp(tStr_));
    }
    bool numA = ta->kind == TK::Integer || ta->kind == TK::Real,
         numB = tb->kind == TK::Integer || tb->kind == TK::Real;
    if (!numA || !numB) Fail("Incompatible types: '" + ta->name + "' and '" + tb->name + "'", at);
    if (op != Op::Div && ta->kind == TK::Integer && tb->kind == TK::Integer) {
      if (op == Op::Add) return Fold(MakeE<IntBin<Op::Add>>(at, tInt_, a, b));
      if (op == Op::Sub) return Fold(MakeE<IntBin<Op::Sub>>(at, tInt_, a, b));
      return Fold(MakeE<IntBin<Op::Mul>>(at, tInt_, a, b));
    }
    // Reached when at least one side is a real or the operator is /, so both sides are brought to
    // real first.
    a = Coerce(a, tReal_, at);
    b = Coerce(b, tReal_, at);
    switch (op) {
    case Op::Add:
      return Fold(MakeE<RealBin<Op::Add>>(at, tReal_, a, b));
    case Op::Sub:
      return Fold(MakeE<RealBin<Op::Sub>>(at, tReal_, a, b));
    case Op::Mul:
      return Fold(MakeE<RealBin<Op::Mul>>(at, tReal_, a, b));
    default:
      return Fold(MakeE<RealBin<Op::Div>>(at, tReal_, a, b));
    }
  }

  // The chain of binary operations down the left operands of `top`, evaluated step by step when
  // it is longer than kMaxChainDepth (each step's left operand then reads the step before).
  Expr* Chained(Expr* top) {
    std::vector<Expr*> steps;
    // Collects the operations from the last one down to the innermost. A sum of 34 terms has 33
    // operations and is rebuilt; one with 32 operations stays a plain nested tree.
    for (Expr* e = top; e->Left() != nullptr; e = *e->Left())
      steps.push_back(e);
    if (steps.size() <= kMaxChainDepth) return top;
    // Innermost first is the order of evaluation, since each step needs the value of the one
    // before.
    std::reverse(steps.begin(), steps.end());
    Token at;
    at.row = top->at.row;
    at.col = top->at.col;
    at.file = top->at.file;
    Spend(steps.size() * (sizeof(Expr*) + sizeof(Via)));
    auto* chain = MakeE<Chain>(at, top->type, Temp(tInt_));
    for (std::size_t k = 0; k < steps.size(); ++k) {
      // Cuts the nesting: the left operand is replaced by a node that reads the chain's temporary.
      // The first step keeps its own left operand, as nothing comes before it.
      if (k > 0) *steps[k]->Left() = MakeE<ChainLeft>(at, steps[k - 1]->type, chain->temp);
      chain->via.push_back(ViaOf(steps[k]->type));
    }
    chain->steps = std::move(steps);
    return chain;
  }

  // Replaces an operation on constants by its value. One that raises (StrToInt('12a'), 1 div 0)
  // stays as it is and raises when it runs, where a try block can catch it; where a constant is
  // required it is then refused as not constant.
  Expr* Fold(Expr* e) {
    // Yields a real or an ordinal constant, so it suits one-slot results only. Strings made by
    // library functions pass through unchanged, because AllConst is false for a node with a
    // temporary.
    if (!e->AllConst()) return e;
    Token at;
    at.row = e->at.row;
    at.col = e->at.col;
    at.file = e->at.file;
    try {
      if (e->type->kind == TK::Real) return MakeE<ConstReal>(at, e->type, e->D(foldRt_));
      // The type of the operation is kept, so a folded cast to an enumeration remains of that
      // enumeration. In 2 + 3 * 4 the product is folded to 12 first and the sum then to 14.
      return MakeE<ConstInt>(at, e->type, e->I(foldRt_));
    } catch (ScriptThrow&) {
      return e;
    }
  }

  // A set operand as a set of 256 elements.
  Expr* Widened(Expr* e) {
    if (BigSet(e->type)) return e;
    // A set of Integer serves as the common wide type: Integer starts below zero, which makes
    // SetOf choose four slots.
    const ScriptType* big = SetOf(tInt_);
    Token at;
    at.row = e->at.row;
    at.col = e->at.col;
    at.file = e->at.file;
    return MakeE<SetWiden>(at, big, Chained(e), Temp(big));
  }

  // A conversion ends the chain beneath it (the walk down Left() stops at the conversion), so the
  // chain is made one before it is wrapped: i + i + ... + 0.5 converts the integer chain, and the
  // real chain above it grows on its own.
  Expr* Coerce(Expr* e, const ScriptType* to, const Token& at) {
    const ScriptType* from = e->type;
    if (from == to) return e;
    // An integer constant is converted at once, so 1 where a real is expected becomes the constant
    // 1.0. There is no way back from real to integer: that pair ends in the error below.
    if (to->kind == TK::Real && from->kind == TK::Integer) return Fold(MakeE<IntToReal>(at, to, Chained(e)));
    if (to->kind == TK::String && from->kind == TK::Char) {
      if (e->constant) return MakeE<ConstStr>(at, to, std::string(1, static_cast<char>(e->I(foldRt_))));
      return MakeE<CharToStr>(at, to, Chained(e), Temp(to));
    }
    // nil fits any class and an object fits its ancestors' types. The handle is the same, so no
    // conversion node is needed.
    if (to->kind == TK::Class &&
        (from->kind == TK::Nil || (from->kind == TK::Class && from->cls->DerivesFrom(to->cls))))
      return e;
    if (to->kind == TK::Set && from->kind == TK::Set && SameType(from, to)) {
      if (BigSet(to) && !BigSet(from)) return MakeE<SetWiden>(at, to, Chained(e), Temp(to));
      if (!BigSet(to) && BigSet(from)) return MakeE<SetNarrow>(at, to, Chained(e));
      return e;
    }
    // Types of one kind pass unchanged and without a range check: an Integer assigned to a Byte
    // variable keeps its value.
    if (SameType(from, to)) return e;
    Fail("Incompatible types: '" + to->name + "' and '" + from->name + "'", at);
  }

  Expr* ParseFactor(const ScriptType* hint) {
    Nest nest(*this);
    const Token& at = T();
    switch (T().kind) {
    case Tok::Int: {
      std::int64_t v = T().ival;
      Next();
      return MakeE<ConstInt>(at, tInt_, v);
    }
    case Tok::Real: {
      double v = T().dval;
      Next();
      return MakeE<ConstReal>(at, tReal_, v);
    }
    case Tok::Str: {
      std::string v = T().text;
      Next();
      // A literal of one character is a Char constant, and Coerce makes it a string where one is
      // wanted. The cast through unsigned char keeps codes above 127 positive, in 0..255. An empty
      // literal is a string.
      if (v.size() == 1) return MakeE<ConstInt>(at, tChar_, static_cast<unsigned char>(v[0]));
      Spend(v.size());
      return MakeE<ConstStr>(at, tStr_, std::move(v));
    }
    case Tok::End:
      Fail("Expression expected but end of file found");
    default:
      break;
    }
    if (Accept("(")) {
      // The hint passes through parentheses, so a set literal inside them is typed like a bare
      // one.
      Expr* e = ParseExpr(hint);
      Expect(")");
      return e;
    }
    if (Accept("[")) {
      // The type comes from the hint if that is a set, otherwise from the first element, and []
      // without a hint keeps the empty type. Without a hint [1, 2] becomes a set of Integer, four
      // slots wide.
      auto* s = MakeE<SetBuild>(at, hint && hint->kind == TK::Set ? hint : tEmptySet_);
      const ScriptType* elem = hint && hint->kind == TK::Set ? hint->elem : nullptr;
      bool all = true;
      if (!Is("]")) {
        do {
          const Token& et = T();
          Expr* lo = ParseExpr(elem);
          Expr* hi = nullptr;
          if (Accept("..")) hi = ParseExpr(elem);
          if (!lo->type->IsOrdinal() || (hi && !SameType(lo->type, hi->type)))
            Fail("Ordinal set element expected", et);
          if (!elem)
            elem = lo->type;
          else if (!SameType(elem, lo->type))
            Fail("Incompatible set element", et);
          all = all && lo->constant && (!hi || hi->constant);
          s->items.emplace_back(lo, hi);
        } while (Accept(","));
      }
      Expect("]");
      if (elem && s->type == tEmptySet_) s->type = SetOf(elem);
      if (BigSet(s->type)) return BigSetLiteral(s, all, at);
      if (all) {
        try {
          // A constant small set is stored as its bit mask: the elements with ordinals 0 and 2
          // give 1 + 4 = 5.
          return MakeE<ConstInt>(at, s->type, s->I(foldRt_));
        } catch (ScriptThrow&) {
          return s; // raises when it runs
        }
      }
      return s;
    }
    // A sign after a binary operator (a * -2, 3 - -a) belongs to the factor that follows it.
    if (Is("-") || Is("+")) {
      const bool neg = Is("-");
      Next();
      // Reads one factor, so in a * -b * c the sign takes b alone. The recursion also accepts
      // several signs in a row.
      Expr* a = ParseFactor(nullptr);
      if (a->type->kind != TK::Integer && a->type->kind != TK::Real)
        Fail(std::string("Number expected after '") + (neg ? "-" : "+") + "'", at);
      if (!neg) return a;
      if (a->type->kind == TK::Integer) return Fold(MakeE<IntNeg>(at, a->type, a));
      return Fold(MakeE<RealNeg>(at, a->type, a));
    }
    if (AcceptKw("not")) {
      // not binds tighter than the other operators: not a = b means (not a) = b.
      Expr* a = ParseFactor(nullptr);
      if (a->type->kind == TK::Boolean) return Fold(MakeE<BoolNot>(at, tBool_, a));
      if (a->type->kind == TK::Integer) return Fold(MakeE<IntNot>(at, a->type, a));
      Fail("Boolean or integer expected after 'not'", at);
    }
    // nil is the handle 0 and so can be compared with objects as an integer.
    if (AcceptKw("nil")) return MakeE<ConstInt>(at, tNil_, 0);
    if (Is("@") || Is("^")) Fail("Pointers are not supported");
    if (T().kind != Tok::Ident || Reserved(T().lower)) Fail("Expression expected but " + Shown() + " found");
    Expr* e = ParseDesignator(false);
    // A procedure call is a node with a null type, accepted as a statement but not as an operand.
    if (e->type == nullptr) Fail("Procedure has no value", at);
    if (propOf_.count(e) == 0 && freeOf_.count(e)) Fail("Procedure has no value", at);
    return e;
  }

  Expr* BigSetLiteral(SetBuild* s, bool constant, const Token& at) {
    if (constant) {
      auto* c = MakeE<ConstBigSet>(at, s->type);
      bool inRange = true;
      for (auto& [lo, hi] : s->items) {
        std::int64_t a = lo->I(foldRt_), b = hi ? hi->I(foldRt_) : a;
        // A range whose first bound is above its last is empty, so its bounds are not held against
        // the literal. A range such as 250..300 clears the flag.
        if (a <= b && (a < 0 || b > 255)) inRange = false;
        // Sets one bit for each element: 70 goes to word 70 >> 6 = 1 and bit 70 & 63 = 6. The test
        // of inRange in the loop keeps a value above 255 from writing outside the four words.
        for (std::int64_t v = std::max<std::int64_t>(a, 0); inRange && v <= b; ++v)
          c->w[v >> 6].i = static_cast<std::int64_t>(static_cast<std::uint64_t>(c->w[v >> 6].i) |
                                                     (std::uint64_t(1) << (v & 63)));
      }
      if (inRange) return c;
    }
    auto* b = MakeE<BigSetBuild>(at, s->type);
    b->items = std::move(s->items);
    b->temp = Temp(s->type);
    return b; // raises for an element out of range when it runs
  }

  Expr* VarNode(const Sym& s, const Token& at) {
    Expr* e;
    // Each use of a variable gets a new node with its own position. This also serves places where
    // no name was written, such as the result slot for Exit(v).
    if (s.st == Sym::Global)
      e = MakeE<GlobalVar>(at, s.type, s.off);
    else if (s.st == Sym::Local)
      e = MakeE<LocalVar>(at, s.type, s.off);
    else
      e = MakeE<RefParam>(at, s.type, s.off);
    e->readOnly = s.readOnly;
    return e;
  }

  // A name with its selectors: variables, constants, calls, casts, fields, elements, methods and
  // properties. In statement position a bare call is allowed.
  Expr* ParseDesignator(bool statement) {
    Nest nest(*this);
    const Token& at = T();
    std::string lower = T().lower;
    const Sym* s = Find(lower);
    if (!s) Fail("Unknown identifier '" + T().text + "'");
    Next();
    Expr* e = nullptr;
    switch (s->k) {
    case Sym::Var:
      e = VarNode(*s, at);
      break;
    case Sym::Const:
      e = s->value;
      // All uses of a constant share this one node, so a later '+' must not append to it.
      if (e == growing_) growing_ = nullptr; // a named constant's value is shared from now on
      break;
    case Sym::PtrVar:
      e = MakeE<PtrBool>(at, tBool_, s->ptr);
      break;
    case Sym::ExcObj: {
      Expect(".");
      const Token& mt = T();
      std::string m = Lower(ExpectIdent());
      if (m == "message") {
        // E holds no object: Message reads the current exception's text through the library
        // function, and ClassName is a fixed word.
        auto* b = MakeE<BuiltinExpr>(mt, tStr_);
        b->id = Bi::ExceptionMessage;
        b->temp = Temp(tStr_);
        e = b;
      } else if (m == "classname") {
        e = MakeE<ConstStr>(mt, tStr_, "Exception");
      } else {
        Fail("Unknown exception member '" + mt.text + "'", mt);
      }
      break;
    }
    case Sym::TypeS: {
      const ScriptType* t = s->type;
      if (t->kind == TK::Class && Is(".")) {
        Next();
        const Token& mt = T();
        std::string m = Lower(ExpectIdent());
        Routine* r = t->cls->FindMethod(m);
        if (!r || !r->isConstructor) Fail("Constructor expected", mt);
        // The result has the class named in the script, whichever class FindMethod took the
        // constructor from.
        auto* c = MakeE<CallHost>(at, t);
        c->r = r;
        ParseArgs(c, r);
        c->temp = -1;
        e = c;
        break;
      }
      // A type name that is not followed by a constructor call is a cast with one operand.
      Expect("(");
      Expr* v = ParseExpr();
      Expect(")");
      e = Cast(v, t, at);
      break;
    }
    case Sym::Proc: {
      Routine* r = s->routine;
      // Inside a function F := F(n - 1) uses the name in both ways: before ':=' it is the result
      // slot, elsewhere it is a recursive call.
      if (func_ == r && Is(":=")) { // the function's name as its result
        Sym rs;
        rs.k = Sym::Var;
        rs.type = r->result;
        rs.st = Sym::Local;
        rs.off = r->resultOffset;
        return VarNode(rs, at);
      }
      e = MakeCall(r, nullptr, at);
      break;
    }
    case Sym::Builtin:
      e = s->simple ? ParseSimpleFunction(*s->simple, at) : ParseBuiltinFunction(s->builtin, at);
      break;
    }
    // Selectors apply to whatever was found, so F(x).Name and Copy(s, 1, 3)[1] work like selectors
    // on a variable.
    return Selectors(e, statement);
  }

  Expr* Cast(Expr* v, const ScriptType* t, const Token& at) {
    if (t->IsOrdinal() && v->type->IsOrdinal()) {
      // or 0 leaves the value alone and gives a new node that can carry the target type. Nothing
      // is clipped; with a constant operand the node is folded, so Char(65) is the constant 'A'.
      Expr* c = MakeE<IntBin<Op::Or>>(at, t, v, MakeE<ConstInt>(at, tInt_, 0));
      return Fold(c);
    }
    if (t->kind == TK::Real && (v->type->kind == TK::Real || v->type->kind == TK::Integer))
      return Coerce(v, t, at);
    if (t->kind == TK::String && (v->type->kind == TK::String || v->type->kind == TK::Char))
      return Coerce(v, t, at);
    if (SameType(t, v->type)) return v;
    Fail("Invalid type cast", at);
  }

  Expr* MakeCall(Routine* r, Expr* self, const Token& at) {
    CallBase* c;
    if (r->host) {
      auto* h = MakeE<CallHost>(at, r->result);
      h->self = self;
      c = h;
    } else {
      c = MakeE<CallScript>(at, r->result);
    }
    c->r = r;
    ParseArgs(c, r);
    // Strings, records, arrays and large sets need a place in the caller's frame for the result.
    // Ordinals, reals, small sets and objects are returned as a single value.
    if (r->result && !r->result->IsOrdinal() && r->result->kind != TK::Real &&
        (r->result->kind != TK::Set || BigSet(r->result)) && r->result->kind != TK::Class)
      c->temp = Temp(r->result);
    return c;
  }

  void ParseArgs(CallBase* c, Routine* r) {
    std::size_t n = r->params.size();
    if (Accept("(")) {
      if (!Is(")")) {
        do {
          // Tested before the parameter is looked up, because the number of arguments read so far
          // is the index into params.
          if (c->args.size() >= n) Fail("Too many actual parameters");
          const Param& p = r->params[c->args.size()];
          const Token& at = T();
          if (p.mode == ParamMode::Var) {
            Expr* a = ParseExpr(p.type);
            // The routine writes through the argument's address, so no conversion can be put in
            // between and the argument must be a variable. A host bool does not live in a slot and
            // is refused too.
            if (!a->IsLvalue() || a->readOnly || dynamic_cast<PtrBool*>(a))
              Fail("Variable required for var parameter '" + p.name + "'", at);
            if (!SameType(a->type, p.type) && !(a->type->kind == TK::Class && p.type->kind == TK::Class))
              Fail("Types of actual and formal var parameters must be identical", at);
            c->args.push_back(a);
          } else {
            Expr* a = ParseExpr(p.type);
            // A static array passes to an open-array parameter as a copy of its elements.
            if (p.type->kind == TK::DynArray && a->type->kind == TK::StaticArray &&
                SameType(a->type->elem, p.type->elem))
              a = MakeE<StaticToDyn>(at, p.type, a, a->type->high - a->type->low + 1, Temp(p.type));
            c->args.push_back(Coerce(a, p.type, at));
          }
        } while (Accept(","));
      }
      Expect(")");
    }
    // Also reached without parentheses, so a routine without parameters can be called by its bare
    // name.
    if (c->args.size() != n) Fail("Not enough actual parameters for '" + r->name + "'");
  }

  Expr* Selectors(Expr* e, bool statement) {
    // Each turn wraps the expression so far in one more node, so r.list[2].name is built from the
    // left. The loop ends at the first token that is neither '.' nor '['.
    for (;;) {
      const Token& at = T();
      if (Accept(".")) {
        const Token& nt = T();
        std::string name = ExpectIdent();
        std::string l = Lower(name);
        const ScriptType* t = e->type;
        if (!t) Fail("Record or object expected", at);
        if (t->kind == TK::Record) {
          const auto found = t->fieldIndex.find(l);
          if (found == t->fieldIndex.end()) Fail("Unknown field '" + name + "'", nt);
          const ScriptType::Field* f = &t->fields[static_cast<std::size_t>(found->second)];
          Expr* b = e;
          e = MakeE<FieldOf>(nt, f->type, b, f->offset);
          // A field of a const record is as read-only as the record itself.
          e->readOnly = b->readOnly;
          continue;
        }
        if (t->kind == TK::Class) {
          // Tested before methods and properties, so free on an object means this statement,
          // whatever the class registers under that name.
          if (l == "free") {
            auto* fs = Make<FreeStmt>(nt, e);
            // A placeholder without a type. ParseStatement looks it up in freeOf_ and returns the
            // statement in its place.
            Expr* marker = MakeE<ConstInt>(nt, nullptr, 0);
            freeOf_[marker] = fs;
            if (!statement) Fail("Procedure has no value", nt);
            return marker;
          }
          if (Routine* r = t->cls->FindMethod(l)) {
            e = MakeCall(r, e, nt);
            continue;
          }
          if (PropertyInfo* pi = t->cls->FindProperty(l)) {
            // A '[' after a property with parameters holds its index. After one without parameters
            // it stays for the next turn, so obj.Text[1] picks a character from the property's
            // string.
            e = PropertyGet(e, pi, nt, Is("["));
            continue;
          }
          Fail("Unknown member '" + name + "' of " + t->name, nt);
        }
        Fail("Record or object expected", at);
      }
      if (Is("[")) {
        const ScriptType* t = e->type;
        if (t && t->kind == TK::Class) {
          PropertyInfo* pi = t->cls->FindDefault();
          if (!pi) Fail(t->name + " has no default property");
          e = PropertyGet(e, pi, at, true);
          continue;
        }
        Next();
        // a[i, j] is read as a[i][j]: each index is applied to the result of the one before, and
        // the type is taken anew each time.
        do {
          t = e->type;
          const Token& it = T();
          Expr* idx = ParseExpr();
          Expr* b = e;
          if (t && t->kind == TK::StaticArray) {
            // An array indexed by an enumeration or Char accepts that type only, while integer
            // types can stand in for one another.
            if (!idx->type->IsOrdinal() ||
                (t->index && !SameType(idx->type, t->index) && !(IntLike(idx->type) && IntLike(t->index))))
              Fail("Index type mismatch", it);
            e = MakeE<StaticIndex>(it, t->elem, b, idx, t);
          } else if (t && t->kind == TK::DynArray) {
            if (idx->type->kind != TK::Integer) Fail("Integer index expected", it);
            e = MakeE<DynIndex>(it, t->elem, b, idx, t);
          } else if (t && t->kind == TK::String) {
            if (idx->type->kind != TK::Integer) Fail("Integer index expected", it);
            e = MakeE<StrIndex>(it, tChar_, b, idx);
          } else {
            Fail("Array type required", at);
          }
          e->readOnly = b->readOnly;
        } while (Accept(","));
        Expect("]");
        continue;
      }
      return e;
    }
  }

  Expr* PropertyGet(Expr* obj, PropertyInfo* pi, const Token& at, bool indexed) {
    auto* c = MakeE<CallHost>(at, pi->type);
    c->r = pi->get;
    c->self = obj;
    std::size_t n = pi->get->params.size();
    if (n > 0) {
      // indexed tells whether '[' comes next; a property with parameters cannot be read without
      // it.
      if (!indexed) Fail("Index expected for property '" + pi->name + "'", at);
      Expect("[");
      for (std::size_t k = 0; k < n; ++k) {
        if (k) Expect(",");
        const Token& it = T();
        c->args.push_back(Coerce(ParseExpr(pi->get->params[k].type), pi->get->params[k].type, it));
      }
      Expect("]");
    }
    if (!pi->type->IsOrdinal() && pi->type->kind != TK::Real && pi->type->kind != TK::Set &&
        pi->type->kind != TK::Class)
      c->temp = Temp(pi->type);
    // Marks this call as a property read, so that an assignment to it can find the setter.
    propOf_[c] = pi;
    return c;
  }

  // ---- the library ----
  std::vector<Expr*> Args(std::size_t min, std::size_t max, const Token& at) {
    std::vector<Expr*> a;
    // Parentheses are optional, so Now and Now() are the same. The arguments are parsed without an
    // expected type, and the caller coerces them after the count has been checked.
    if (Accept("(")) {
      if (!Is(")")) do {
          a.push_back(ParseExpr());
        } while (Accept(","));
      Expect(")");
    }
    if (a.size() < min || a.size() > max) Fail("Wrong number of parameters", at);
    return a;
  }
  Expr* Want(Expr* e, const ScriptType* t, const Token& at) { return Coerce(e, t, at); }

  Expr* ParseSimpleFunction(const SimpleFn& f, const Token& at) {
    auto kind = [&](char k) {
      return k == 'i' ? tInt_ : k == 'r' ? tReal_ : k == 'c' ? tChar_ : k == 'b' ? tBool_ : tStr_;
    };
    std::size_t n = std::char_traits<char>::length(f.args);
    // Copy also takes a dynamic array, with or without its index and count.
    std::vector<Expr*> a = Args(f.id == Bi::Copy ? 1 : n, n, at);
    if (f.id == Bi::Copy && a[0]->type->kind == TK::DynArray) {
      if (a.size() == 2) Fail("Wrong number of parameters", at);
      auto* c = MakeE<ArrCopy>(at, a[0]->type, a[0], Temp(a[0]->type));
      if (a.size() == 3) {
        c->index = Want(a[1], tInt_, at);
        c->count = Want(a[2], tInt_, at);
      }
      return c;
    }
    if (a.size() != n) Fail("Wrong number of parameters", at);
    for (std::size_t k = 0; k < n; ++k)
      a[k] = Want(a[k], kind(f.args[k]), at);
    auto* e = MakeE<BuiltinExpr>(at, kind(f.result));
    e->id = f.id;
    e->a = std::move(a);
    // A string result needs a temporary, and having one also keeps the call from being folded.
    if (e->type == tStr_) e->temp = Temp(tStr_);
    // Chr(65) becomes a constant here. Now, Date and Time have constant arguments too, but
    // AllConst excludes them, as their value must be read when the script runs.
    return Fold(e);
  }

  Expr* ParseBuiltinFunction(BName b, const Token& at) {
    auto fn = [&](Bi id, const ScriptType* result, std::vector<Expr*> args) {
      auto* n = MakeE<BuiltinExpr>(at, result);
      n->id = id;
      n->a = std::move(args);
      if (result == tStr_) n->temp = Temp(tStr_);
      return n;
    };
    switch (b) {
    case BName::Length: {
      auto a = Args(1, 1, at);
      const ScriptType* t = a[0]->type;
      // The length is known from the type, 3 for array[1..3], so the argument is parsed for its
      // type and then dropped.
      if (t->kind == TK::StaticArray) return MakeE<ConstInt>(at, tInt_, t->high - t->low + 1);
      if (t->kind == TK::DynArray) return fn(Bi::LengthArr, tInt_, a);
      return fn(Bi::Length, tInt_, {Want(a[0], tStr_, at)});
    }
    case BName::High:
    case BName::Low: {
      Expect("(");
      const ScriptType* t = nullptr;
      Expr* arg = nullptr;
      // A bare type name is accepted, as in High(Byte), and is not evaluated. Anything else is
      // parsed as an expression.
      if (T().kind == Tok::Ident) {
        const Sym* s = Find(T().lower);
        if (s && s->k == Sym::TypeS) {
          t = s->type;
          Next();
        }
      }
      if (!t) {
        arg = ParseExpr();
        t = arg->type;
      }
      Expect(")");
      bool high = b == BName::High;
      // The bound has the index type, so for an array indexed by an enumeration High gives a value
      // of that enumeration.
      if (t->kind == TK::StaticArray)
        return MakeE<ConstInt>(at, t->index ? t->index : tInt_, high ? t->high : t->low);
      if (t->IsOrdinal()) return MakeE<ConstInt>(at, t, high ? t->high : t->low);
      if (arg && t->kind == TK::DynArray)
        return high ? static_cast<Expr*>(fn(Bi::High, tInt_, {arg})) : MakeE<ConstInt>(at, tInt_, 0);
      // Strings count from 1, so Low is 1 and High equals the length. For a dynamic array Low is
      // 0.
      if (arg && t->kind == TK::String)
        return high ? static_cast<Expr*>(fn(Bi::Length, tInt_, {Want(arg, tStr_, at)}))
                    : MakeE<ConstInt>(at, tInt_, 1);
      Fail("Array or ordinal type expected", at);
    }
    case BName::Ord: {
      auto a = Args(1, 1, at);
      if (!a[0]->type->IsOrdinal()) Fail("Ordinal expected", at);
      return Cast(a[0], tInt_, at);
    }
    case BName::Succ:
    case BName::Pred: {
      auto a = Args(1, 1, at);
      if (!a[0]->type->IsOrdinal()) Fail("Ordinal expected", at);
      return fn(b == BName::Succ ? Bi::Succ : Bi::Pred, a[0]->type, a);
    }
    case BName::Abs:
    case BName::Sqr: {
      auto a = Args(1, 1, at);
      // Integers keep an integer result: Abs(-3) is 3. Other arguments are coerced to real, which
      // refuses strings.
      if (a[0]->type->kind == TK::Integer) return Fold(fn(b == BName::Abs ? Bi::AbsI : Bi::SqrI, tInt_, a));
      return Fold(fn(b == BName::Abs ? Bi::AbsR : Bi::SqrR, tReal_, {Want(a[0], tReal_, at)}));
    }
    case BName::Pi:
      Args(0, 0, at);
      return MakeE<ConstReal>(at, tReal_, std::numbers::pi);
    case BName::Assigned: {
      auto a = Args(1, 1, at);
      if (a[0]->type->kind != TK::Class && a[0]->type->kind != TK::Nil) Fail("Object expected", at);
      return fn(Bi::Assigned, tBool_, a);
    }
    case BName::Format: {
      Expect("(");
      const Token& ft = T();
      Expr* f = Want(ParseExpr(tStr_), tStr_, ft);
      Expect(",");
      Expr* r = ParseFormatArgs(f, at);
      Expect(")");
      return r;
    }
    default:
      Fail("'" + at.text + "' is a procedure and has no value", at);
    }
  }

  Expr* ParseFormatArgs(Expr* format, const Token& at) {
    // Reads the bracketed list alone; Format and CreateFmt read the comma before it and the
    // parenthesis after it. The arguments keep their own types, and the list may be empty.
    Expect("[");
    auto* n = MakeE<FormatExpr>(at, tStr_);
    n->format = format;
    if (!Is("]")) do {
        const Token& et = T();
        Expr* e = ParseExpr();
        if (!e->type || !(e->type->IsOrdinal() || e->type->kind == TK::Real || e->type->kind == TK::String))
          Fail("Format argument must be a number, string or character", et);
        n->args.push_back(e);
      } while (Accept(","));
    Expect("]");
    n->temp = Temp(tStr_);
    return n;
  }

  Expr* LvalueArg(const Token& at) {
    Expr* v = ParseExpr();
    // For library procedures that change their argument: constants, results of calls and const
    // parameters are refused.
    if (!v->IsLvalue() || v->readOnly) Fail("Variable required", at);
    return v;
  }

  // Library procedures; returns nullptr for library functions used as statements.
  Stmt* ParseBuiltinStatement(const Sym& s) {
    const Token& at = T();
    // Each case consumes the name itself. The default case consumes nothing, which lets
    // ParseStatement start again at the same token.
    switch (s.builtin) {
    case BName::Write:
    case BName::Writeln:
    case BName::ShowMessage: {
      Next();
      auto* w = Make<WriteStmt>(at);
      w->newline = s.builtin == BName::Writeln;
      w->message = s.builtin == BName::ShowMessage;
      if (Accept("(")) {
        if (!Is(")")) do {
            const Token& et = T();
            WriteStmt::Item it{ParseExpr(), nullptr, nullptr};
            if (!(it.e->type->IsOrdinal() || it.e->type->kind == TK::Real || it.e->type->kind == TK::String))
              Fail("Cannot write a value of type " + it.e->type->name, et);
            // x:8:2 gives a width of 8 and 2 decimals. The decimals can follow only a width, and a
            // part not given stays null.
            if (Accept(":")) {
              it.width = Want(ParseExpr(), tInt_, et);
              if (Accept(":")) it.decimals = Want(ParseExpr(), tInt_, et);
            }
            w->items.push_back(it);
          } while (Accept(","));
        Expect(")");
      }
      // The count is checked before items[0] is used in the next line. The single item is coerced
      // to a string, so a number has to be converted by the script.
      if (w->message && w->items.size() != 1) Fail("ShowMessage takes one text", at);
      if (w->message) w->items[0].e = Want(w->items[0].e, tStr_, at);
      return w;
    }
    case BName::Inc:
    case BName::Dec: {
      Next();
      Expect("(");
      const Token& vt = T();
      Expr* v = LvalueArg(vt);
      if (!v->type->IsOrdinal()) Fail("Ordinal variable expected", vt);
      Expr* by = nullptr;
      if (Accept(",")) by = Want(ParseExpr(), tInt_, at);
      Expect(")");
      return Make<IncStmt>(at, v, by, s.builtin == BName::Inc ? 1 : -1);
    }
    case BName::SetLength: {
      Next();
      Expect("(");
      const Token& vt = T();
      Expr* v = LvalueArg(vt);
      if (v->type->kind != TK::String && v->type->kind != TK::DynArray)
        Fail("String or dynamic array expected", vt);
      Expect(",");
      Expr* n = Want(ParseExpr(), tInt_, at);
      auto* st = Make<SetLengthStmt>(at, v, n, v->type);
      // SetLength(a, rows, columns, ...) for arrays of arrays.
      for (const ScriptType* level = v->type; Accept(",");) {
        if (level->kind != TK::DynArray || level->elem->kind != TK::DynArray)
          Fail("Too many lengths for this array", at);
        level = level->elem;
        st->inner.push_back(Want(ParseExpr(), tInt_, at));
      }
      Expect(")");
      return st;
    }
    case BName::Include:
    case BName::Exclude: {
      Next();
      Expect("(");
      const Token& vt = T();
      Expr* v = LvalueArg(vt);
      // The variable's type must know its elements, since the element given next is checked
      // against them.
      if (v->type->kind != TK::Set || !v->type->elem) Fail("Set variable expected", vt);
      Expect(",");
      const Token& et = T();
      Expr* e = ParseExpr(v->type->elem);
      if (!SameType(e->type, v->type->elem)) Fail("Incompatible set element", et);
      Expect(")");
      return Make<SetInclStmt>(at, v, e, s.builtin == BName::Include);
    }
    case BName::Delete: {
      Next();
      Expect("(");
      const Token& vt = T();
      Expr* v = LvalueArg(vt);
      Want(v, tStr_, vt);
      Expect(",");
      Expr* i = Want(ParseExpr(), tInt_, at);
      Expect(",");
      Expr* n = Want(ParseExpr(), tInt_, at);
      Expect(")");
      return Make<DeleteStmt>(at, v, i, n);
    }
    case BName::Insert: {
      Next();
      Expect("(");
      Expr* sub = Want(ParseExpr(), tStr_, at);
      Expect(",");
      const Token& vt = T();
      Expr* v = LvalueArg(vt);
      if (v->type->kind != TK::String) Fail("String variable expected", vt);
      Expect(",");
      Expr* i = Want(ParseExpr(), tInt_, at);
      Expect(")");
      return Make<InsertStmt>(at, sub, v, i);
    }
    default:
      return nullptr;
    }
  }
};

} // namespace

std::unique_ptr<Program> CompileProgram(std::string_view source, const ScriptSourceOptions& options,
                                        const Registrations& regs,
                                        std::vector<ScriptCompileMessage>& messages,
                                        const std::function<void()>& poll, std::size_t maxBytes) {
  // Made outside the try block because the handler needs its file list to name the file of an
  // error.
  auto prog = std::make_unique<Program>();
  messages.clear();
  // One budget covers both the tokens and the tree, so a long source and a large tree count
  // together against maxBytes.
  CompileBudget budget{maxBytes, 0};
  try {
    std::vector<Token> tokens = Tokenize(source, options, prog->files, poll, &budget);
    Compiler c(*prog, regs, budget);
    c.Run(std::move(tokens));
  } catch (CompileError& e) {
    // Compiling stops at the first error, so messages holds one entry and the result is null;
    // after success it is empty. Exceptions of other types, such as one thrown by poll, pass
    // through to the caller.
    messages.push_back({e.message, e.row, e.col, prog->FileName(e.file, options.fileName)});
    return nullptr;
  }
  return prog;
}

} // namespace quelmar::scr
