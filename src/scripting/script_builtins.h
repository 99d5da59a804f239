// The run-time library built into the language: string, number, date and file-name routines,
// Format, Write/Writeln and the intrinsic procedures (Inc, Dec, SetLength, Delete, Insert).
// File-name routines only work on text; the library opens no file.
#pragma once

#include "scripting/script_nodes.h"

namespace quelmar::scr {

enum class Bi : std::uint8_t {
  Length,
  LengthArr,
  High,
  Ord,
  Chr,
  Succ,
  Pred,
  Copy,
  Pos,
  UpperCase,
  LowerCase,
  Trim,
  TrimLeft,
  TrimRight,
  IntToStr,
  StrToInt,
  StrToIntDef,
  FloatToStr,
  StrToFloat,
  AbsI,
  AbsR,
  SqrI,
  SqrR,
  Sqrt,
  Sin,
  Cos,
  ArcTan,
  Exp,
  Ln,
  Round,
  Trunc,
  Int,
  Frac,
  Pi,
  ExtractFilePath,
  ExtractFileName,
  ChangeFileExt,
  Now,
  Date,
  Time,
  FormatDateTime,
  DateToStr,
  TimeToStr,
  ExceptionMessage,
  Assigned,
  Odd,
  IntToHex
};

// A library function: arguments evaluated left to right into plain C++ values, then computed.
struct BuiltinExpr final : Expr {
  Bi id;
  std::vector<Expr*> a;
  int temp = -1; // string results
  std::int64_t I(Rt& rt) override;
  double D(Rt& rt) override;
  const Slot* R(Rt& rt) override;
  std::string S(Rt& rt, int k) { return rt.Str(a[static_cast<std::size_t>(k)]->R(rt)); }
  bool AllConst() const override {
    if (temp >= 0 || id == Bi::Now || id == Bi::Date || id == Bi::Time || id == Bi::Assigned ||
        id == Bi::ExceptionMessage)
      return false;
    for (Expr* x : a)
      if (!x->constant) return false;
    return true;
  }
};

struct FormatExpr final : Expr {
  Expr* format;
  std::vector<Expr*> args;
  int temp = -1;
  const Slot* R(Rt& rt) override;
};

struct WriteStmt final : Stmt {
  struct Item {
    Expr* e;
    Expr* width;
    Expr* decimals;
  };
  std::vector<Item> items;
  bool newline = false;
  bool message = false; // ShowMessage
  Flow Exec(Rt& rt) override;
};

struct IncStmt final : Stmt {
  Expr* var;
  Expr* by; // may be null
  int sign;
  IncStmt(Expr* v, Expr* b, int s) : var(v), by(b), sign(s) {}
  Flow Exec(Rt& rt) override {
    std::int64_t n = by ? by->I(rt) : 1;
    Slot* s = var->W(rt);
    auto step = static_cast<std::uint64_t>(n); // wraps like the integer operators, never overflows
    s->i = static_cast<std::int64_t>(sign > 0 ? static_cast<std::uint64_t>(s->i) + step
                                              : static_cast<std::uint64_t>(s->i) - step);
    return Flow::Normal;
  }
};

struct SetLengthStmt final : Stmt {
  Expr* var;
  Expr* length;
  const ScriptType* t;
  std::vector<Expr*> inner; // SetLength(a, n, m, ...): the lengths of the nested arrays
  SetLengthStmt(Expr* v, Expr* n, const ScriptType* ty) : var(v), length(n), t(ty) {}
  Flow Exec(Rt& rt) override;
};

// Include(s, e) and Exclude(s, e).
struct SetInclStmt final : Stmt {
  Expr *set, *elem;
  bool include;
  SetInclStmt(Expr* s, Expr* e, bool in) : set(s), elem(e), include(in) {}
  Flow Exec(Rt& rt) override {
    std::int64_t v = elem->I(rt);
    if (BigSet(set->type)) {
      Slot* w = set->W(rt);
      if (include) {
        SetBit(rt, this, w, v);
      } else if (v >= 0 && v <= 255) {
        w[v >> 6].i = static_cast<std::int64_t>(static_cast<std::uint64_t>(w[v >> 6].i) &
                                                ~(std::uint64_t(1) << (v & 63)));
      }
      return Flow::Normal;
    }
    if (v < 0 || v > 63) rt.Fail(this, "Set element out of range");
    Slot* s = set->W(rt);
    const std::uint64_t bit = std::uint64_t(1) << v;
    auto m = static_cast<std::uint64_t>(s->i);
    s->i = static_cast<std::int64_t>(include ? m | bit : m & ~bit);
    return Flow::Normal;
  }
};

struct DeleteStmt final : Stmt {
  Expr *var, *index, *count;
  DeleteStmt(Expr* v, Expr* i, Expr* c) : var(v), index(i), count(c) {}
  Flow Exec(Rt& rt) override;
};
struct InsertStmt final : Stmt {
  Expr *sub, *var, *index;
  InsertStmt(Expr* s, Expr* v, Expr* i) : sub(s), var(v), index(i) {}
  Flow Exec(Rt& rt) override;
};
struct FreeStmt final : Stmt {
  Expr* obj;
  explicit FreeStmt(Expr* o) : obj(o) {}
  Flow Exec(Rt& rt) override {
    rt.FreeObject(obj->I(rt));
    return Flow::Normal;
  }
};

// Format with the run-time's rules; throws std::runtime_error on a bad format or argument.
struct FormatArg {
  int kind; // 0 integer, 1 real, 2 string
  std::int64_t i = 0;
  double d = 0;
  std::string_view s;
};
// Thrown by FormatText when the text would grow beyond maxBytes.
struct FormatTooLarge {};
std::string FormatText(const std::string& format, const std::vector<FormatArg>& args,
                       std::size_t maxBytes = std::string::npos);

} // namespace quelmar::scr
