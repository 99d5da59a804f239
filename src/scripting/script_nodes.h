// The node kinds of the resolved tree. Every name is resolved by the compiler: variables are frame
// or global slot offsets, fields are slot offsets, calls point at their routine. Each node is typed,
// so evaluation never inspects a value's type.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "scripting/script_internal.h"

namespace quelmar::scr {

// ---- Constants ----
struct ConstInt final : Expr {
  std::int64_t v;
  explicit ConstInt(std::int64_t value) : v(value) { constant = true; }
  std::int64_t I(Rt&) override { return v; }
};
struct ConstReal final : Expr {
  double v;
  explicit ConstReal(double value) : v(value) { constant = true; }
  double D(Rt&) override { return v; }
};
// A string literal: one heap string the node keeps alive for the program's life.
struct ConstStr final : Expr {
  Slot s{};
  explicit ConstStr(std::string value) {
    constant = true;
    if (!value.empty()) {
      auto* o = new StrObj;
      o->s = std::move(value);
      s.p = o;
    }
  }
  ~ConstStr() override {
    auto* o = static_cast<StrObj*>(s.p);
    if (o && --o->refs == 0) delete o;
  }
  const Slot* R(Rt&) override { return &s; }
  const std::string& Text() const {
    static const std::string empty;
    return s.p ? static_cast<StrObj*>(s.p)->s : empty;
  }
  // Joins `text` after the value (before it when `front`); only while the compiler alone holds it.
  void Append(const std::string& text, bool front) {
    auto* o = static_cast<StrObj*>(s.p);
    if (!o || o->refs != 1) {
      auto* own = new StrObj;
      if (o) {
        own->s = o->s;
        --o->refs;
      }
      s.p = o = own;
    }
    if (front)
      o->s.insert(0, text);
    else
      o->s += text;
  }
};

// ---- Variables ----
// A variable in the current frame (false) or among the globals (true).
template <bool Global> struct SlotVar final : Expr {
  int off;
  explicit SlotVar(int o) : off(o) {}
  Slot* At(Rt& rt) const { return (Global ? rt.globals : rt.fp) + off; }
  std::int64_t I(Rt& rt) override { return At(rt)->i; }
  double D(Rt& rt) override { return At(rt)->d; }
  const Slot* R(Rt& rt) override { return At(rt); }
  bool IsLvalue() const override { return true; }
  Slot* W(Rt& rt) override { return At(rt); }
};
using LocalVar = SlotVar<false>;
using GlobalVar = SlotVar<true>;
// A var parameter: the frame slot holds the address of the caller's variable.
struct RefParam final : Expr {
  int off;
  explicit RefParam(int o) : off(o) {}
  Slot* P(Rt& rt) const { return static_cast<Slot*>(rt.fp[off].p); }
  std::int64_t I(Rt& rt) override { return P(rt)->i; }
  double D(Rt& rt) override { return P(rt)->d; }
  const Slot* R(Rt& rt) override { return P(rt); }
  bool IsLvalue() const override { return true; }
  Slot* W(Rt& rt) override { return P(rt); }
};
// A Boolean kept by the host (read here, written by AssignPtrBool).
struct PtrBool final : Expr {
  bool* target;
  explicit PtrBool(bool* t) : target(t) {}
  std::int64_t I(Rt&) override { return *target ? 1 : 0; }
};

struct FieldOf final : Expr {
  Expr* base;
  int off;
  FieldOf(Expr* b, int o) : base(b), off(o) {}
  std::int64_t I(Rt& rt) override { return base->R(rt)[off].i; }
  double D(Rt& rt) override { return base->R(rt)[off].d; }
  const Slot* R(Rt& rt) override { return base->R(rt) + off; }
  bool IsLvalue() const override { return base->IsLvalue(); }
  Slot* W(Rt& rt) override { return base->W(rt) + off; }
};

// Element of a static array. The index is evaluated before the array's address, so no script
// code runs between taking an address and using it.
struct StaticIndex final : Expr {
  Expr* base;
  Expr* index;
  const ScriptType* arr;
  std::int64_t low, high;
  int esize;
  StaticIndex(Expr* b, Expr* i, const ScriptType* a)
      : base(b), index(i), arr(a), low(a->low), high(a->high), esize(a->elem->size) {}
  std::int64_t Checked(Rt& rt) {
    std::int64_t i = index->I(rt);
    if (i < low || i > high) rt.Fail(this, "Index out of range (" + std::to_string(i) + ")");
    return i - low;
  }
  const Slot* R(Rt& rt) override {
    std::int64_t i = Checked(rt);
    auto* a = static_cast<ArrObj*>(base->R(rt)->p);
    return a ? a->data.data() + i * esize : rt.zeros.data();
  }
  std::int64_t I(Rt& rt) override { return R(rt)->i; }
  double D(Rt& rt) override { return R(rt)->d; }
  bool IsLvalue() const override { return base->IsLvalue(); }
  Slot* W(Rt& rt) override {
    std::int64_t i = Checked(rt);
    ArrObj* a = rt.UniqueArr(base->W(rt), arr, this);
    rt.owner = a;
    return a->data.data() + i * esize;
  }
};

struct DynIndex final : Expr {
  Expr* base;
  Expr* index;
  const ScriptType* arr;
  int esize;
  DynIndex(Expr* b, Expr* i, const ScriptType* a) : base(b), index(i), arr(a), esize(a->elem->size) {}
  ArrObj* Check(Rt& rt, ArrObj* a, std::int64_t i) {
    if (!a || i < 0 || i >= a->count) rt.Fail(this, "Index out of range (" + std::to_string(i) + ")");
    return a;
  }
  const Slot* R(Rt& rt) override {
    std::int64_t i = index->I(rt);
    ArrObj* a = Check(rt, static_cast<ArrObj*>(base->R(rt)->p), i);
    return a->data.data() + i * esize;
  }
  std::int64_t I(Rt& rt) override { return R(rt)->i; }
  double D(Rt& rt) override { return R(rt)->d; }
  bool IsLvalue() const override { return base->IsLvalue(); }
  // Dynamic arrays are references: every variable holding the array sees the write (Copy makes
  // an array of its own).
  Slot* W(Rt& rt) override {
    std::int64_t i = index->I(rt);
    ArrObj* a = Check(rt, static_cast<ArrObj*>(base->R(rt)->p), i);
    rt.owner = a;
    return a->data.data() + i * esize;
  }
};

// A static array handed to an open-array parameter: a dynamic array of its own with the elements.
struct StaticToDyn final : Expr {
  Expr* a;
  std::int64_t count;
  int temp;
  StaticToDyn(Expr* x, std::int64_t n, int t) : a(x), count(n), temp(t) {}
  const Slot* R(Rt& rt) override {
    const auto* src = static_cast<const ArrObj*>(a->R(rt)->p);
    ArrObj* n = rt.NewArr(type->elem, count, this);
    if (src) rt.CopyElems(type->elem, n->data.data(), src->data.data(), count);
    Slot* t = rt.fp + temp;
    rt.Release(t->p);
    t->p = n;
    return t;
  }
};

// Copy(a) and Copy(a, index, count) of a dynamic array: a new array; index and count are clamped
// to the array as the dialect does.
struct ArrCopy final : Expr {
  Expr *a, *index = nullptr, *count = nullptr;
  int temp;
  ArrCopy(Expr* x, int t) : a(x), temp(t) {}
  const Slot* R(Rt& rt) override {
    std::int64_t from = index ? index->I(rt) : 0;
    std::int64_t n = count ? count->I(rt) : std::numeric_limits<std::int64_t>::max();
    const Slot* s = a->R(rt);
    const auto* src = static_cast<const ArrObj*>(s->p);
    const std::int64_t len = src ? src->count : 0;
    from = std::clamp<std::int64_t>(from, 0, len);
    n = std::clamp<std::int64_t>(n, 0, len - from);
    ArrObj* c = n ? rt.NewArr(type->elem, n, this) : nullptr;
    if (c) rt.CopyElems(type->elem, c->data.data(), src->data.data() + from * type->elem->size, n);
    Slot* t = rt.fp + temp;
    rt.Release(t->p);
    t->p = c;
    return t;
  }
};

// s[i] read as a Char (1-based).
struct StrIndex final : Expr {
  Expr* base;
  Expr* index;
  StrIndex(Expr* b, Expr* i) : base(b), index(i) {}
  std::int64_t I(Rt& rt) override {
    std::int64_t i = index->I(rt);
    const std::string& s = rt.Str(base->R(rt));
    if (i < 1 || i > static_cast<std::int64_t>(s.size()))
      rt.Fail(this, "Index out of range (" + std::to_string(i) + ")");
    return static_cast<unsigned char>(s[static_cast<std::size_t>(i - 1)]);
  }
};

// ---- Conversions ----
struct IntToReal final : Expr {
  Expr* a;
  explicit IntToReal(Expr* x) : a(x) {}
  bool AllConst() const override { return a->constant; }
  double D(Rt& rt) override { return static_cast<double>(a->I(rt)); }
};
// A Char (or an ordinal read as one) as a one-letter string, in a frame temporary.
struct CharToStr final : Expr {
  Expr* a;
  int temp;
  CharToStr(Expr* x, int t) : a(x), temp(t) {}
  const Slot* R(Rt& rt) override {
    char c = static_cast<char>(a->I(rt));
    Slot* t = rt.fp + temp;
    rt.SetStr(t, std::string(1, c), this);
    return t;
  }
};

// ---- Arithmetic ----
enum class Op : std::uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  IDiv,
  Mod,
  And,
  Or,
  Xor,
  Shl,
  Shr,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge
};

// The six comparisons, one template for every operand kind.
template <Op O, class T> constexpr bool Compared(const T& x, const T& y) {
  if constexpr (O == Op::Eq)
    return x == y;
  else if constexpr (O == Op::Ne)
    return x != y;
  else if constexpr (O == Op::Lt)
    return x < y;
  else if constexpr (O == Op::Le)
    return x <= y;
  else if constexpr (O == Op::Gt)
    return x > y;
  else
    return x >= y;
}

template <Op O> struct IntBin final : Expr {
  Expr *a, *b;
  IntBin(Expr* x, Expr* y) : a(x), b(y) {}
  Expr** Left() override { return &a; }
  bool AllConst() const override { return a->constant && b->constant; }
  std::int64_t I(Rt& rt) override {
    std::int64_t x = a->I(rt), y = b->I(rt);
    auto ux = static_cast<std::uint64_t>(x), uy = static_cast<std::uint64_t>(y);
    if constexpr (O == Op::Add)
      return static_cast<std::int64_t>(ux + uy);
    else if constexpr (O == Op::Sub)
      return static_cast<std::int64_t>(ux - uy);
    else if constexpr (O == Op::Mul)
      return static_cast<std::int64_t>(ux * uy);
    else if constexpr (O == Op::IDiv || O == Op::Mod) {
      if (y == 0) rt.Fail(this, "Division by zero");
      if (y == -1) return O == Op::IDiv ? static_cast<std::int64_t>(0 - ux) : 0;
      return O == Op::IDiv ? x / y : x % y;
    } else if constexpr (O == Op::And)
      return x & y;
    else if constexpr (O == Op::Or)
      return x | y;
    else if constexpr (O == Op::Xor)
      return x ^ y;
    else if constexpr (O == Op::Shl)
      return (y < 0 || y > 63) ? 0 : static_cast<std::int64_t>(ux << y);
    else if constexpr (O == Op::Shr)
      return (y < 0 || y > 63) ? 0 : static_cast<std::int64_t>(ux >> y);
    else
      return Compared<O>(x, y);
  }
};

template <Op O> struct RealBin final : Expr {
  Expr *a, *b;
  RealBin(Expr* x, Expr* y) : a(x), b(y) {}
  Expr** Left() override { return &a; }
  bool AllConst() const override { return a->constant && b->constant; }
  double D(Rt& rt) override {
    double x = a->D(rt), y = b->D(rt);
    if constexpr (O == Op::Add)
      return x + y;
    else if constexpr (O == Op::Sub)
      return x - y;
    else if constexpr (O == Op::Mul)
      return x * y;
    else {
      if (y == 0) rt.Fail(this, "Division by zero");
      return x / y;
    }
  }
};

template <Op O> struct RealCmp final : Expr {
  Expr *a, *b;
  RealCmp(Expr* x, Expr* y) : a(x), b(y) {}
  Expr** Left() override { return &a; }
  bool AllConst() const override { return a->constant && b->constant; }
  std::int64_t I(Rt& rt) override { return Compared<O>(a->D(rt), b->D(rt)); }
};

template <Op O> struct StrCmp final : Expr {
  Expr *a, *b;
  StrCmp(Expr* x, Expr* y) : a(x), b(y) {}
  Expr** Left() override { return &a; }
  std::int64_t I(Rt& rt) override {
    Slot left = *a->R(rt);
    Rt::AddRef(left.p); // hold it while the right side runs
    int c = rt.Str(&left).compare(rt.Str(b->R(rt)));
    rt.Release(left.p);
    return Compared<O>(c, 0);
  }
};

// a + b + c + ...: one node for the whole chain, so that its evaluation neither recurses down
// the chain nor keeps a string for every step (the compiler adds each further term to the node).
// Each part is copied as it comes, so a later part that changes a variable an earlier part read
// does not change what was joined.
struct StrConcat final : Expr {
  std::vector<Expr*> parts;
  std::vector<Node> ops; // where the '+' before each part from the third on stands
  int temp;
  StrConcat(Expr* x, Expr* y, int t) : parts{x, y}, temp(t) {}
  void Add(Expr* y, const SrcPos& op) {
    ops.emplace_back().at = op;
    parts.push_back(y);
  }
  // Where the '+' before part k stands (the first two parts meet at the node's own).
  const Node* OpAt(std::size_t k) const { return k < 2 ? static_cast<const Node*>(this) : &ops[k - 2]; }
  const Slot* R(Rt& rt) override {
    std::string s;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::string& part = rt.Str(parts[k]->R(rt));
      // Before building it: the '+' that would pass the cap raises.
      rt.CheckHeap(s.size() + part.size() + sizeof(StrObj), OpAt(k));
      s += part;
    }
    Slot* t = rt.fp + temp;
    rt.SetStr(t, std::move(s), this);
    return t;
  }
};

// ---- Long chains of other operations ----
// How a value of type t is read: D for reals, R for what lives in slots (strings, records,
// arrays, sets of 256), I for the rest.
enum class Via : std::uint8_t { I, D, R };
inline Via ViaOf(const ScriptType* t) {
  if (t->kind == TK::Real) return Via::D;
  if (t->kind == TK::String || t->kind == TK::Record || t->kind == TK::StaticArray ||
      t->kind == TK::DynArray || (t->kind == TK::Set && t->size == 4))
    return Via::R;
  return Via::I;
}
// The left operand of a chain's step: the value the step before left in the chain's temporary
// (for R, the address the step before answered).
struct ChainLeft final : Expr {
  int temp;
  explicit ChainLeft(int t) : temp(t) {}
  std::int64_t I(Rt& rt) override { return rt.fp[temp].i; }
  double D(Rt& rt) override { return rt.fp[temp].d; }
  const Slot* R(Rt& rt) override { return static_cast<const Slot*>(rt.fp[temp].p); }
};
// a op b op c ...: the steps from the innermost out, each but the first reading the one before
// through a ChainLeft, so that evaluation goes along the chain instead of recursing down it,
// however long the source made it. Every step still evaluates its left operand before its right.
struct Chain final : Expr {
  std::vector<Expr*> steps;
  std::vector<Via> via; // how each step's value is read
  int temp;
  explicit Chain(int t) : temp(t) {}
  void Lead(Rt& rt) {
    for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
      Expr* step = steps[k];
      switch (via[k]) {
      case Via::D: {
        const double v = step->D(rt);
        rt.fp[temp].d = v;
        break;
      }
      case Via::R: {
        const Slot* v = step->R(rt);
        rt.fp[temp].p = const_cast<Slot*>(v);
        break;
      }
      case Via::I: {
        const std::int64_t v = step->I(rt);
        rt.fp[temp].i = v;
        break;
      }
      }
    }
  }
  std::int64_t I(Rt& rt) override {
    Lead(rt);
    return steps.back()->I(rt);
  }
  double D(Rt& rt) override {
    Lead(rt);
    return steps.back()->D(rt);
  }
  const Slot* R(Rt& rt) override {
    Lead(rt);
    return steps.back()->R(rt);
  }
};

struct BoolAnd final : Expr {
  Expr *a, *b;
  BoolAnd(Expr* x, Expr* y) : a(x), b(y) {}
  Expr** Left() override { return &a; }
  bool AllConst() const override { return a->constant && b->constant; }
  std::int64_t I(Rt& rt) override { return a->I(rt) && b->I(rt); }
};
struct BoolOr final : Expr {
  Expr *a, *b;
  BoolOr(Expr* x, Expr* y) : a(x), b(y) {}
  Expr** Left() override { return &a; }
  bool AllConst() const override { return a->constant && b->constant; }
  std::int64_t I(Rt& rt) override { return a->I(rt) || b->I(rt); }
};
struct BoolNot final : Expr {
  Expr* a;
  explicit BoolNot(Expr* x) : a(x) {}
  bool AllConst() const override { return a->constant; }
  std::int64_t I(Rt& rt) override { return !a->I(rt); }
};
struct IntNot final : Expr {
  Expr* a;
  explicit IntNot(Expr* x) : a(x) {}
  bool AllConst() const override { return a->constant; }
  std::int64_t I(Rt& rt) override { return ~a->I(rt); }
};
struct IntNeg final : Expr {
  Expr* a;
  explicit IntNeg(Expr* x) : a(x) {}
  bool AllConst() const override { return a->constant; }
  std::int64_t I(Rt& rt) override {
    return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(a->I(rt)));
  }
};
struct RealNeg final : Expr {
  Expr* a;
  explicit RealNeg(Expr* x) : a(x) {}
  bool AllConst() const override { return a->constant; }
  double D(Rt& rt) override { return -a->D(rt); }
};

// ---- Sets (64-bit masks of ordinals 0..63) ----
struct SetBuild final : Expr {
  std::vector<std::pair<Expr*, Expr*>> items; // element or range (second may be null)
  std::int64_t I(Rt& rt) override {
    std::uint64_t m = 0;
    for (auto& [lo, hi] : items) {
      std::int64_t a = lo->I(rt), b = hi ? hi->I(rt) : a;
      for (std::int64_t v = a; v <= b; ++v) {
        if (v < 0 || v > 63) rt.Fail(this, "Set element out of range");
        m |= std::uint64_t(1) << v;
      }
    }
    return static_cast<std::int64_t>(m);
  }
};
struct InSet final : Expr {
  Expr *a, *s;
  InSet(Expr* x, Expr* y) : a(x), s(y) {}
  Expr** Left() override { return &a; }
  bool AllConst() const override { return a->constant && s->constant; }
  std::int64_t I(Rt& rt) override {
    std::int64_t v = a->I(rt);
    auto m = static_cast<std::uint64_t>(s->I(rt));
    return v >= 0 && v <= 63 && ((m >> v) & 1);
  }
};
enum class SetOp : std::uint8_t { Union, Diff, Inter, Eq, Ne, Sub, Sup };
struct SetBin final : Expr {
  SetOp op;
  Expr *a, *b;
  SetBin(SetOp o, Expr* x, Expr* y) : op(o), a(x), b(y) {}
  Expr** Left() override { return &a; }
  bool AllConst() const override { return a->constant && b->constant; }
  std::int64_t I(Rt& rt) override {
    auto x = static_cast<std::uint64_t>(a->I(rt)), y = static_cast<std::uint64_t>(b->I(rt));
    switch (op) {
    case SetOp::Union:
      return static_cast<std::int64_t>(x | y);
    case SetOp::Diff:
      return static_cast<std::int64_t>(x & ~y);
    case SetOp::Inter:
      return static_cast<std::int64_t>(x & y);
    case SetOp::Eq:
      return x == y;
    case SetOp::Ne:
      return x != y;
    case SetOp::Sub:
      return (x & ~y) == 0;
    case SetOp::Sup:
      return (y & ~x) == 0;
    }
    return 0;
  }
};

// ---- Sets of up to 256 elements (set of Char, set of Byte): four 64-bit words in four slots ----
inline bool BigSet(const ScriptType* t) {
  return t->kind == TK::Set && t->size == 4;
}
inline void SetBit(Rt& rt, const Node* at, Slot* words, std::int64_t v) {
  if (v < 0 || v > 255) rt.Fail(at, "Set element out of range");
  words[v >> 6].i =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(words[v >> 6].i) | (std::uint64_t(1) << (v & 63)));
}
struct ConstBigSet final : Expr {
  Slot w[4]{};
  ConstBigSet() { constant = true; }
  const Slot* R(Rt&) override { return w; }
};
struct BigSetBuild final : Expr {
  std::vector<std::pair<Expr*, Expr*>> items;
  int temp = 0;
  const Slot* R(Rt& rt) override {
    Slot w[4]{};
    for (auto& [lo, hi] : items) {
      std::int64_t a = lo->I(rt), b = hi ? hi->I(rt) : a;
      for (std::int64_t v = a; v <= b; ++v)
        SetBit(rt, this, w, v);
    }
    Slot* t = rt.fp + temp;
    std::memcpy(static_cast<void*>(t), w, sizeof w);
    return t;
  }
};
struct BigInSet final : Expr {
  Expr *a, *s;
  BigInSet(Expr* x, Expr* y) : a(x), s(y) {}
  Expr** Left() override { return &a; }
  std::int64_t I(Rt& rt) override {
    std::int64_t v = a->I(rt);
    const Slot* w = s->R(rt);
    return v >= 0 && v <= 255 && ((static_cast<std::uint64_t>(w[v >> 6].i) >> (v & 63)) & 1);
  }
};
struct BigSetBin final : Expr {
  SetOp op;
  Expr *a, *b;
  int temp = 0; // Union, Diff, Inter
  BigSetBin(SetOp o, Expr* x, Expr* y) : op(o), a(x), b(y) {}
  Expr** Left() override { return &a; }
  void Both(Rt& rt, std::uint64_t* x, std::uint64_t* y) {
    const Slot* p = a->R(rt);
    for (int k = 0; k < 4; ++k)
      x[k] = static_cast<std::uint64_t>(p[k].i);
    const Slot* q = b->R(rt);
    for (int k = 0; k < 4; ++k)
      y[k] = static_cast<std::uint64_t>(q[k].i);
  }
  const Slot* R(Rt& rt) override {
    std::uint64_t x[4], y[4];
    Both(rt, x, y);
    Slot* t = rt.fp + temp;
    for (int k = 0; k < 4; ++k)
      t[k].i = static_cast<std::int64_t>(op == SetOp::Union  ? x[k] | y[k]
                                         : op == SetOp::Diff ? x[k] & ~y[k]
                                                             : x[k] & y[k]);
    return t;
  }
  std::int64_t I(Rt& rt) override {
    std::uint64_t x[4], y[4];
    Both(rt, x, y);
    bool r = true;
    for (int k = 0; k < 4; ++k) {
      if (op == SetOp::Eq || op == SetOp::Ne) r = r && x[k] == y[k];
      if (op == SetOp::Sub) r = r && (x[k] & ~y[k]) == 0;
      if (op == SetOp::Sup) r = r && (y[k] & ~x[k]) == 0;
    }
    return op == SetOp::Ne ? !r : r;
  }
};
// A set of at most 64 elements where one of 256 is wanted, and back (checked when it runs).
struct SetWiden final : Expr {
  Expr* a;
  int temp;
  SetWiden(Expr* x, int t) : a(x), temp(t) {}
  const Slot* R(Rt& rt) override {
    Slot* t = rt.fp + temp;
    t[0].i = a->I(rt);
    t[1].i = t[2].i = t[3].i = 0;
    return t;
  }
};
struct SetNarrow final : Expr {
  Expr* a;
  explicit SetNarrow(Expr* x) : a(x) {}
  std::int64_t I(Rt& rt) override {
    const Slot* w = a->R(rt);
    if (w[1].i || w[2].i || w[3].i) rt.Fail(this, "Set element out of range");
    return w[0].i;
  }
};

// ---- Calls ----
// Releases a callee frame, also when the callee raised.
struct FrameGuard {
  Rt& rt;
  Slot* base;
  Slot* savedFp;
  const Routine* r;
  bool entered = false;
  ~FrameGuard() {
    for (int off : r->frameHandles)
      rt.Release(base[off].p);
    rt.sp = base;
    rt.fp = savedFp;
    if (entered) --rt.depth;
  }
};

inline Slot* Reserve(Rt& rt, const Node* at, const Routine* r) {
  Slot* base = rt.sp;
  char probe = 0; // the machine stack grows down from Execute's frame
  const std::intptr_t used =
      reinterpret_cast<std::intptr_t>(rt.machineStackTop) - reinterpret_cast<std::intptr_t>(&probe);
  if (rt.stackEnd - base < r->frameSize || rt.depth >= rt.maxDepth ||
      used > static_cast<std::intptr_t>(rt.maxMachineStack))
    rt.Fail(at, "Stack overflow");
  std::memset(static_cast<void*>(base), 0, static_cast<std::size_t>(r->frameSize) * sizeof(Slot));
  rt.sp = base + r->frameSize;
  return base;
}

inline void PassArg(Rt& rt, const Param& p, Expr* a, Slot* base) {
  Slot* d = base + p.offset;
  if (p.mode == ParamMode::Var) {
    rt.owner = nullptr;
    d->p = a->W(rt);
    if (rt.owner) { // keep the array that holds the variable alive for the call
      Rt::AddRef(rt.owner);
      d[1].p = rt.owner;
    }
    return;
  }
  switch (p.type->kind) {
  case TK::Real:
    d->d = a->D(rt);
    break;
  case TK::Set:
    if (BigSet(p.type))
      rt.CopyVal(p.type, d, a->R(rt));
    else
      d->i = a->I(rt);
    break;
  case TK::String:
  case TK::Record:
  case TK::StaticArray:
  case TK::DynArray:
    rt.CopyVal(p.type, d, a->R(rt));
    break;
  default:
    d->i = a->I(rt);
    break;
  }
}

// Takes a call's result into the caller: scalars by value, the rest moved into a frame temporary.
struct CallBase : Expr {
  Routine* r = nullptr;
  std::vector<Expr*> args;
  int temp = -1;
  virtual void Call(Rt& rt, Slot*& result, FrameGuard& g) = 0;
  template <class Take> void Do(Rt& rt, Take&& take) {
    Slot* base = Reserve(rt, this, r);
    FrameGuard g{rt, base, rt.fp, r};
    Slot* result = nullptr;
    Call(rt, result, g);
    take(result);
  }
  std::int64_t I(Rt& rt) override {
    std::int64_t v = 0;
    Do(rt, [&](Slot* s) { v = s->i; });
    return v;
  }
  double D(Rt& rt) override {
    double v = 0;
    Do(rt, [&](Slot* s) { v = s->d; });
    return v;
  }
  const Slot* R(Rt& rt) override {
    Slot* t = rt.fp + temp;
    Do(rt, [&](Slot* s) {
      rt.ReleaseVal(type, t);
      std::memcpy(static_cast<void*>(t), s, static_cast<std::size_t>(type->size) * sizeof(Slot));
      std::memset(static_cast<void*>(s), 0, static_cast<std::size_t>(type->size) * sizeof(Slot));
    });
    return t;
  }
  void Run(Rt& rt) {
    Do(rt, [](Slot*) {});
  }
};

struct CallScript final : CallBase {
  void Call(Rt& rt, Slot*& result, FrameGuard& g) override {
    Slot* base = g.base;
    for (std::size_t k = 0; k < args.size(); ++k)
      PassArg(rt, r->params[k], args[k], base);
    rt.fp = base;
    ++rt.depth;
    g.entered = true;
    r->body->Exec(rt);
    result = base + r->resultOffset;
  }
};

struct CallHost final : CallBase {
  Expr* self = nullptr; // methods: the object
  void Call(Rt& rt, Slot*& result, FrameGuard& g) override;
};

// A script routine's statements; Exit ends them.
struct Block final : Stmt {
  std::vector<Stmt*> list;
  Flow Exec(Rt& rt) override {
    for (Stmt* s : list) {
      Flow f = scr::Run(rt, s);
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }
};

struct EmptyStmt final : Stmt {
  Flow Exec(Rt&) override { return Flow::Normal; }
};

struct CallStmt final : Stmt {
  CallBase* call;
  explicit CallStmt(CallBase* c) : call(c) {}
  Flow Exec(Rt& rt) override {
    call->Run(rt);
    return Flow::Normal;
  }
};
// Any expression evaluated for its effect (built-in procedures).
struct ExprStmt final : Stmt {
  Expr* e;
  explicit ExprStmt(Expr* x) : e(x) {}
  Flow Exec(Rt& rt) override {
    e->I(rt);
    return Flow::Normal;
  }
};

// ---- Assignments ----
struct AssignInt final : Stmt {
  Expr *dst, *src;
  AssignInt(Expr* d, Expr* s) : dst(d), src(s) {}
  Flow Exec(Rt& rt) override {
    std::int64_t v = src->I(rt);
    dst->W(rt)->i = v;
    return Flow::Normal;
  }
};
struct AssignReal final : Stmt {
  Expr *dst, *src;
  AssignReal(Expr* d, Expr* s) : dst(d), src(s) {}
  Flow Exec(Rt& rt) override {
    double v = src->D(rt);
    dst->W(rt)->d = v;
    return Flow::Normal;
  }
};
// A real stored straight into a local (false) or global (true) variable: the hot loop's assignment.
template <bool Global> struct AssignRealSlot final : Stmt {
  int off;
  Expr* src;
  AssignRealSlot(int o, Expr* s) : off(o), src(s) {}
  Flow Exec(Rt& rt) override {
    (Global ? rt.globals : rt.fp)[off].d = src->D(rt);
    return Flow::Normal;
  }
};
struct AssignStr final : Stmt {
  Expr *dst, *src;
  AssignStr(Expr* d, Expr* s) : dst(d), src(s) {}
  Flow Exec(Rt& rt) override {
    void* p = src->R(rt)->p;
    Rt::AddRef(p);
    Slot* d;
    try {
      d = dst->W(rt);
    } catch (...) {
      rt.Release(p);
      throw;
    }
    rt.Release(d->p);
    d->p = p;
    return Flow::Normal;
  }
};
// s := s + a + b ...: the parts after the first go onto the end of s's own storage where s alone
// holds it, so that a string grown in a loop is copied once per doubling of its storage instead of
// at every step. What is joined is what StrConcat joins: s as it was read, then each further part
// as it comes; should a part change s, or s share its storage, a new string is made as there.
struct AppendStr final : Stmt {
  Expr* dst;
  StrConcat* concat; // its first part reads dst
  AppendStr(Expr* d, StrConcat* c) : dst(d), concat(c) {}
  Flow Exec(Rt& rt) override {
    Slot head = *concat->parts[0]->R(rt);
    Rt::AddRef(head.p); // held while the further parts run
    try {
      const std::vector<Expr*>& parts = concat->parts;
      const std::size_t headSize = rt.Str(&head).size();
      std::string joined; // the further parts, when there are several
      const std::string* tail = &joined;
      for (std::size_t k = 1; k < parts.size(); ++k) {
        const std::string& part = rt.Str(parts[k]->R(rt));
        rt.CheckHeap(headSize + joined.size() + part.size() + sizeof(StrObj), concat->OpAt(k));
        if (parts.size() == 2)
          tail = &part;
        else
          joined += part;
      }
      Slot* d = dst->W(rt);
      if (head.p && d->p == head.p && static_cast<HeapObj*>(head.p)->refs == 2) {
        // A part that is s itself is appended whole; a failed append leaves s as it was. The
        // check above leaves room for the bytes counted after it.
        static_cast<StrObj*>(head.p)->s += *tail;
        rt.Account(static_cast<std::ptrdiff_t>(tail->size()), this);
        rt.Release(head.p); // s's own hold stays
        return Flow::Normal;
      }
      std::string s;
      s.reserve(headSize + tail->size());
      s += rt.Str(&head);
      s += *tail;
      rt.SetStr(d, std::move(s), this);
    } catch (...) {
      rt.Release(head.p);
      throw;
    }
    rt.Release(head.p);
    return Flow::Normal;
  }
};
// Records and arrays: the value is copied aside first, so evaluating the target's indexes can
// never see a half-made copy or a freed source.
struct AssignAgg final : Stmt {
  Expr *dst, *src;
  const ScriptType* t;
  int temp;
  AssignAgg(Expr* d, Expr* s, const ScriptType* ty, int tmp) : dst(d), src(s), t(ty), temp(tmp) {}
  Flow Exec(Rt& rt) override {
    Slot* tmp = rt.fp + temp;
    rt.CopyVal(t, tmp, src->R(rt));
    Slot* d = dst->W(rt);
    rt.CopyVal(t, d, tmp);
    rt.ReleaseVal(t, tmp);
    return Flow::Normal;
  }
};
struct AssignPtrBool final : Stmt {
  bool* target;
  Expr* src;
  AssignPtrBool(bool* t, Expr* s) : target(t), src(s) {}
  Flow Exec(Rt& rt) override {
    *target = src->I(rt) != 0;
    return Flow::Normal;
  }
};
struct AssignStrChar final : Stmt {
  Expr *str, *index, *src;
  AssignStrChar(Expr* s, Expr* i, Expr* v) : str(s), index(i), src(v) {}
  Flow Exec(Rt& rt) override {
    char c = static_cast<char>(src->I(rt));
    std::int64_t i = index->I(rt);
    Slot* s = str->W(rt);
    std::int64_t n = static_cast<std::int64_t>(rt.Str(s).size());
    if (i < 1 || i > n) rt.Fail(this, "Index out of range (" + std::to_string(i) + ")");
    rt.UniqueStr(s, this)->s[static_cast<std::size_t>(i - 1)] = c;
    return Flow::Normal;
  }
};

// ---- Control flow ----
struct IfStmt final : Stmt {
  Expr* cond;
  Stmt *then, *els;
  IfStmt(Expr* c, Stmt* t, Stmt* e) : cond(c), then(t), els(e) {}
  Flow Exec(Rt& rt) override {
    if (cond->I(rt)) return scr::Run(rt, then);
    return els ? scr::Run(rt, els) : Flow::Normal;
  }
};
struct WhileStmt final : Stmt {
  Expr* cond;
  Stmt* body;
  WhileStmt(Expr* c, Stmt* b) : cond(c), body(b) {}
  Flow Exec(Rt& rt) override {
    while (cond->I(rt)) {
      Flow f = scr::Run(rt, body);
      if (f == Flow::Break) break;
      if (f == Flow::Exit) return f;
    }
    return Flow::Normal;
  }
};
struct RepeatStmt final : Stmt {
  Block* body;
  Expr* cond;
  RepeatStmt(Block* b, Expr* c) : body(b), cond(c) {}
  Flow Exec(Rt& rt) override {
    do {
      if (rt.attention.load(std::memory_order_relaxed)) rt.PollReset(); // an empty body still stops on reset
      Flow f = body->Exec(rt);
      if (f == Flow::Break) break;
      if (f == Flow::Exit) return f;
    } while (!cond->I(rt));
    return Flow::Normal;
  }
};
struct ForStmt final : Stmt {
  Expr *var, *from, *to;
  Stmt* body;
  bool down;
  ForStmt(Expr* v, Expr* f, Expr* t, Stmt* b, bool d) : var(v), from(f), to(t), body(b), down(d) {}
  Flow Exec(Rt& rt) override {
    std::int64_t a = from->I(rt), b = to->I(rt);
    if (down ? a < b : a > b) return Flow::Normal;
    for (std::int64_t i = a;; down ? --i : ++i) {
      var->W(rt)->i = i;
      Flow f = scr::Run(rt, body);
      if (f == Flow::Break) break;
      if (f == Flow::Exit) return f;
      if (i == b) break;
    }
    return Flow::Normal;
  }
};
struct CaseStmt final : Stmt {
  Expr* sel;
  struct Arm {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    Stmt* body;
  };
  std::vector<Arm> arms;
  Stmt* els = nullptr;
  Flow Exec(Rt& rt) override {
    std::int64_t v = sel->I(rt);
    for (Arm& a : arms)
      for (auto& [lo, hi] : a.ranges)
        if (v >= lo && v <= hi) return scr::Run(rt, a.body);
    return els ? scr::Run(rt, els) : Flow::Normal;
  }
};
struct JumpStmt final : Stmt {
  Flow f;
  explicit JumpStmt(Flow x) : f(x) {}
  Flow Exec(Rt&) override { return f; }
};

struct TryExcept final : Stmt {
  Block *body, *handler;
  TryExcept(Block* b, Block* h) : body(b), handler(h) {}
  Flow Exec(Rt& rt) override {
    Slot* fp = rt.fp;
    Slot* sp = rt.sp;
    int depth = rt.depth;
    std::string message;
    try {
      return body->Exec(rt);
    } catch (ScriptThrow& e) {
      message = std::move(e.message);
    }
    rt.fp = fp;
    rt.sp = sp;
    rt.depth = depth;
    rt.exceptions.push_back(std::move(message));
    struct Pop {
      Rt& rt;
      ~Pop() { rt.exceptions.pop_back(); }
    } pop{rt};
    return handler->Exec(rt);
  }
};
struct TryFinally final : Stmt {
  Block *body, *fin;
  TryFinally(Block* b, Block* f) : body(b), fin(f) {}
  Flow Exec(Rt& rt) override {
    Flow f;
    try {
      f = body->Exec(rt);
    } catch (ResetSignal&) {
      // Unwinding a reset: the finally block runs to its end unless another reset comes.
      int handled = rt.resetsHandled.load();
      rt.resetsHandled = rt.resetRequests.load();
      rt.UpdateAttention();
      struct Restore {
        Rt& rt;
        int h;
        ~Restore() {
          rt.resetsHandled = h;
          rt.UpdateAttention();
        }
      } restore{rt, handled};
      fin->Exec(rt);
      throw;
    } catch (...) {
      fin->Exec(rt);
      throw;
    }
    Flow g = fin->Exec(rt);
    return g == Flow::Exit ? g : f;
  }
};
struct RaiseStmt final : Stmt {
  Expr* message; // null: raise the exception being handled again
  explicit RaiseStmt(Expr* m) : message(m) {}
  Flow Exec(Rt& rt) override {
    if (!message) {
      if (rt.exceptions.empty()) rt.Fail(this, "No exception to raise again");
      rt.Fail(this, rt.exceptions.back());
    }
    rt.Fail(this, rt.Str(message->R(rt)));
  }
};

} // namespace quelmar::scr
