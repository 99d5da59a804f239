// The run-time state: heap objects with reference counts and a byte budget, value copies,
// host objects behind handles, the debugger's per-line check and the views handed to the host.
#include <chrono>
#include <ostream>

#include "scripting/script_internal.h"

namespace quelmar {

using namespace scr;

// Gives one line such as "Runtime Error: Out of memory at [3:7] bytecode pos:2:15". WriteReport
// builds the same text piece by piece on a stream, so a change of format has to be made in both.
std::string ScriptRuntimeError::Report() const {
  return "Runtime Error: " + text + " at [" + std::to_string(row) + ":" + std::to_string(col) +
         "] bytecode pos:" + std::to_string(proc) + ":" + std::to_string(pos);
}

void ScriptRuntimeError::WriteReport(std::ostream& out) const {
  out << "Runtime Error: " << text << " at [" << row << ":" << col << "] bytecode pos:" << proc << ":" << pos;
}

namespace scr {

// The four base accessors I, D, R and W end in rt.Fail, which throws with this node's position, so
// none of them returns a value to the caller.
std::int64_t Expr::I(Rt& rt) {
  rt.Fail(this, "Internal error: no ordinal value");
}
double Expr::D(Rt& rt) {
  rt.Fail(this, "Internal error: no real value");
}
const Slot* Expr::R(Rt& rt) {
  rt.Fail(this, "Internal error: no stored value");
}
Slot* Expr::W(Rt& rt) {
  rt.Fail(this, "Internal error: not assignable");
}

// The search goes from this class up through its parents, so a method of a descendant hides one of
// the same name further up. The map is searched with the key as given; the caller passes it in
// lower case already.
Routine* ClassInfo::FindMethod(const std::string& lower) const {
  for (const ClassInfo* c = this; c; c = c->parent) {
    auto it = c->methods.find(lower);
    if (it != c->methods.end()) return it->second;
  }
  return nullptr;
}
PropertyInfo* ClassInfo::FindProperty(const std::string& lower) const {
  for (const ClassInfo* c = this; c; c = c->parent) {
    auto it = c->properties.find(lower);
    if (it != c->properties.end()) return it->second;
  }
  return nullptr;
}
// The nearest class with a default property wins, so a descendant can replace an inherited one.
PropertyInfo* ClassInfo::FindDefault() const {
  for (const ClassInfo* c = this; c; c = c->parent)
    if (c->defaultProperty) return c->defaultProperty;
  return nullptr;
}
// The walk starts at the class itself, so a class counts as deriving from itself; a null argument
// matches nothing and gives false.
bool ClassInfo::DerivesFrom(const ClassInfo* other) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    if (c == other) return true;
  return false;
}

} // namespace scr

// A null node is allowed and gives the default SrcPos; the host views use this, as they have no
// source position to report.
void ScriptRuntime::Fail(const Node* at, std::string message) {
  throw ScriptThrow{std::move(message), at ? at->at : SrcPos{}};
}

// Growth passes CheckHeap before the total changes, while a negative amount skips the check and
// just lowers the total. The sum is done in signed arithmetic so that negative amounts work on the
// unsigned counter.
void ScriptRuntime::Account(std::ptrdiff_t bytes, const Node* at) {
  if (bytes > 0) CheckHeap(static_cast<std::size_t>(bytes), at);
  heapBytes = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(heapBytes) + bytes);
}

// The charge is the string's length plus the object header. Release gives back the same sum from
// the length at that time, so code that changes the length of s must adjust heapBytes as well, as
// ResizeOwnStr does.
StrObj* ScriptRuntime::NewStr(std::string s, const Node* at) {
  Account(static_cast<std::ptrdiff_t>(s.size() + sizeof(StrObj)), at);
  auto* o = new StrObj;
  o->s = std::move(s);
  return o;
}

ArrObj* ScriptRuntime::NewArr(const ScriptType* elem, std::int64_t count, const Node* at) {
  // This comes before the casts below: a negative count would otherwise turn into a huge size_t.
  if (count < 0 || count > (std::int64_t(1) << 40)) Fail(at, "Out of memory");
  std::size_t slots = static_cast<std::size_t>(count) * static_cast<std::size_t>(elem->size);
  Account(static_cast<std::ptrdiff_t>(slots * sizeof(Slot) + sizeof(ArrObj)), at);
  auto* o = new ArrObj;
  o->isArray = true;
  o->elem = elem;
  o->count = count;
  // Zeroed slots are needed and not just tidy: CopyElems releases the old handles of its target,
  // and those must be null in a new array.
  o->data.assign(slots, Slot{});
  return o;
}

// Drops one reference and frees the object with the last one. An array first releases the values
// it holds, which can come back here for nested arrays and strings. A null pointer is the empty
// value and is ignored.
void ScriptRuntime::Release(void* p) {
  if (!p) return;
  auto* h = static_cast<HeapObj*>(p);
  if (--h->refs > 0) return;
  if (h->isArray) {
    auto* a = static_cast<ArrObj*>(h);
    if (a->elem->managed) {
      const int size = a->elem->size;
      for (std::int64_t k = 0; k < a->count; ++k)
        ReleaseVal(a->elem, a->data.data() + k * size);
    }
    // Must mirror the amounts charged by NewArr and ResizeArr, and be worked out before the
    // delete, since it reads the object's size.
    heapBytes -= a->data.size() * sizeof(Slot) + sizeof(ArrObj);
    delete a;
  } else {
    auto* s = static_cast<StrObj*>(h);
    heapBytes -= s->s.size() + sizeof(StrObj);
    delete s;
  }
}

// Copies one value of type t, which may span several slots. Handles are shared by reference count
// and not duplicated; the split into separate objects is left to UniqueArr and UniqueStr.
void ScriptRuntime::CopyVal(const ScriptType* t, Slot* dst, const Slot* src) {
  if (dst == src) return;
  if (!t->managed) {
    std::memcpy(dst, src, static_cast<std::size_t>(t->size) * sizeof(Slot));
    return;
  }
  if (t->IsHandle()) {
    // The new reference is taken before the old one is dropped. If both slots hold the same object
    // with one count to spare, the reverse order could free it just before it is stored.
    AddRef(src->p);
    Release(dst->p);
    dst->p = src->p;
    return;
  }
  // A record takes references for its handle slots first and drops the old ones after, for the
  // same reason as above; the memcpy then moves handles and plain slots together, with the counts
  // already settled.
  for (int off : t->handles)
    AddRef(src[off].p);
  for (int off : t->handles)
    Release(dst[off].p);
  std::memcpy(dst, src, static_cast<std::size_t>(t->size) * sizeof(Slot));
}

// Handles are set to null after release, so releasing the same value twice does not drop a count
// twice. Plain slots keep their contents.
void ScriptRuntime::ReleaseVal(const ScriptType* t, Slot* s) {
  if (!t->managed) return;
  if (t->IsHandle()) {
    Release(s->p);
    s->p = nullptr;
    return;
  }
  for (int off : t->handles) {
    Release(s[off].p);
    s[off].p = nullptr;
  }
}

// Makes the slot the sole holder of its array, so that a write cannot show through another
// variable. An array with one reference is returned as it is; otherwise a copy replaces it and the
// shared one loses one reference.
ArrObj* ScriptRuntime::UniqueArr(Slot* slot, const ScriptType* arrType, const Node* at) {
  auto* a = static_cast<ArrObj*>(slot->p);
  if (a && a->refs == 1) return a;
  // A static array's slot may still be null, so its length comes from the type: bounds 3 to 7 give
  // 5 elements, zeroed by NewArr. A null dynamic array gives a count of 0.
  std::int64_t count =
      arrType->kind == TK::StaticArray ? arrType->high - arrType->low + 1 : (a ? a->count : 0);
  ArrObj* n = NewArr(arrType->elem, count, at);
  if (a) {
    CopyElems(arrType->elem, n->data.data(), a->data.data(), count);
    Release(a);
  }
  // Stored without AddRef: the slot takes over the reference the object is created with.
  slot->p = n;
  return n;
}

void ScriptRuntime::CopyElems(const ScriptType* elem, Slot* dst, const Slot* src, std::int64_t count) {
  if (!elem->managed) {
    std::memcpy(dst, src, static_cast<std::size_t>(count * elem->size) * sizeof(Slot));
    return;
  }
  for (std::int64_t k = 0; k < count; ++k)
    CopyVal(elem, dst + k * elem->size, src + k * elem->size);
}

// Sets the length of a dynamic array. Length 0 is stored as a null slot, and a shared array is
// replaced by a copy of the wanted length, so the other holders keep the old one.
void ScriptRuntime::ResizeArr(Slot* slot, const ScriptType* elem, std::int64_t count, const Node* at) {
  auto* old = static_cast<ArrObj*>(slot->p);
  if (old && old->refs == 1 && count > 0) {
    // No one else holds the array, so it is resized in place: its storage grows by doubling and
    // an array lengthened one element at a time costs its own length, not its square.
    if (count > (std::int64_t(1) << 40)) Fail(at, "Out of memory");
    const auto size = static_cast<std::size_t>(elem->size);
    const std::size_t slots = static_cast<std::size_t>(count) * size;
    // Only growth is charged up front. With 2 slots per element, going from 3 to 5 elements
    // charges 10 - 6 = 4 slots; going from 3 to 2 charges nothing here and gives 6 - 4 = 2 slots
    // back after the resize.
    const auto grown =
        static_cast<std::ptrdiff_t>((slots - std::min(slots, old->data.size())) * sizeof(Slot));
    Account(grown, at);
    // The vector knows nothing of reference counts, so the handles in the elements cut off must be
    // released before resize discards their slots.
    if (count < old->count && elem->managed)
      for (std::int64_t k = count; k < old->count; ++k)
        ReleaseVal(elem, old->data.data() + k * elem->size);
    const std::size_t before = old->data.size();
    try {
      old->data.resize(slots, Slot{}); // new elements are all-zero slots, every type's default
    } catch (...) {
      // The growth was charged before the allocation, so a failed resize has to take it back or
      // the total would stay too high.
      Account(-grown, at);
      throw;
    }
    if (slots < before) heapBytes -= (before - slots) * sizeof(Slot);
    old->count = count;
    return;
  }
  // Reached for a null slot, a shared array or length 0. Copying stops at the shorter length, and
  // the old array is released only after its elements have gained their new references.
  ArrObj* n = count ? NewArr(elem, count, at) : nullptr;
  if (old && n) CopyElems(elem, n->data.data(), old->data.data(), std::min(count, old->count));
  Release(old);
  slot->p = n;
}

// The string counterpart of UniqueArr: a null slot, which stands for the empty string, gets a new
// empty object that the caller can write to.
StrObj* ScriptRuntime::UniqueStr(Slot* slot, const Node* at) {
  auto* s = static_cast<StrObj*>(slot->p);
  if (s && s->refs == 1) return s;
  StrObj* n = NewStr(s ? s->s : std::string(), at);
  Release(s);
  slot->p = n;
  return n;
}

// The slot must already be the sole holder of its string, as after UniqueStr, because the text is
// changed in place; for a size above 0 it must not be null. New characters are spaces, and size 0
// turns the slot back to null.
void ScriptRuntime::ResizeOwnStr(Slot* slot, std::size_t size, const Node* at) {
  auto* o = static_cast<StrObj*>(slot->p);
  if (size == 0) {
    Release(o);
    slot->p = nullptr;
    return;
  }
  const std::size_t before = o->s.size();
  if (size > before) {
    Account(static_cast<std::ptrdiff_t>(size - before), at);
    try {
      o->s.resize(size, ' ');
    } catch (...) {
      Account(-static_cast<std::ptrdiff_t>(size - before), at);
      throw;
    }
  } else {
    o->s.resize(size);
    heapBytes -= before - size;
  }
}

// Gives a host object the number by which script slots refer to it. The same object keeps its
// number and is charged once; null gives 0, which Object reports as nil.
std::int64_t ScriptRuntime::AddObject(std::shared_ptr<ScriptHostObject> o) {
  if (!o) return 0;
  auto known = objectIds.find(o.get());
  if (known != objectIds.end()) return known->second;
  // Each object a script holds costs at least its own bookkeeping (the object, its control block
  // and two table entries), so that a loop making objects meets the cap, not the machine's end.
  constexpr std::size_t kObjectBytes = 256;
  // Written as a subtraction guarded by the first test, so the unsigned arithmetic cannot wrap:
  // with a cap of 1000 and 800 in use, 800 > 744 refuses the object.
  if (kObjectBytes > maxHeap || heapBytes > maxHeap - kObjectBytes) throw ScriptError("Out of memory");
  heapBytes += kObjectBytes;
  o->heldBytes_ += kObjectBytes;
  std::int64_t id = nextObject++;
  // The raw pointer is read here before the next line moves the shared_ptr away; swapping the two
  // would record a null key.
  objectIds.emplace(o.get(), id);
  objects.emplace(id, std::move(o));
  return id;
}

ScriptHostObject* ScriptRuntime::Object(std::int64_t id, const Node* at) {
  auto it = objects.find(id);
  if (it == objects.end())
    Fail(at, id == 0 ? "Access violation: object is nil" : "Access violation: object was freed");
  return it->second.get();
}

void ScriptRuntime::PollReset() {
  // The flag is cleared before the hook runs, so a request raised during the hook is kept for the
  // next call.
  if (pollRequest.exchange(false)) {
    UpdateAttention();
    if (engine->Hooks.Poll) engine->Hooks.Poll();
  }
  // Requests are counted against those handled, and this does not advance the handled count; the
  // throw unwinds the running script.
  if (resetRequests.load() > resetsHandled) throw ResetSignal{};
}

// Called per statement: serves host requests, then decides whether the debugger stops here, and if
// so waits until resumed or reset. Statements outside file 0 are polled but never stop.
void ScriptRuntime::OnLine(const Node* s) {
  PollReset();
  if (s->at.file != 0) return;
  const int row = s->at.row;
  // A line starts when the row or the call level changes, or when its first statement runs again
  // (the body of a loop).
  const bool newLine = row != prevRow || depth != prevDepth || s == lineNode;
  // Updated even when no new line starts, so that the next statement is compared with this one and
  // not with the last stop.
  prevRow = row;
  prevDepth = depth;
  if (!newLine) return;
  lineNode = s;
  bool bp = false;
  // The count spares the lock when no breakpoint is set.
  if (breakpointCount > 0) {
    std::lock_guard<std::mutex> lock(mutex);
    bp = row < static_cast<int>(breakpoints.size()) && breakpoints[static_cast<std::size_t>(row)];
  }
  const int m = mode.load();
  // Stepping over compares call levels: a step begun at depth 2 runs through a callee at depth 3
  // and stops again at depth 2, or at 1 after a return.
  const bool stop = pauseRequest.load() || m == static_cast<int>(StepMode::Into) ||
                    (m == static_cast<int>(StepMode::Over) && depth <= stepDepth) || bp;
  if (!stop) return;
  pauseRequest = false;
  // Stepping ends with each stop, so going on by another step needs the mode set anew during the
  // pause.
  mode = static_cast<int>(StepMode::Free);
  stepDepth = depth;
  activeRow = row;
  // Cleared before paused is set: a resume left from earlier is dropped, while one sent once the
  // pause is visible still counts.
  resumeSignal = false;
  paused = true;
  UpdateAttention();
  // A destructor does this so that the paused state also ends when a reset or a hook throws out of
  // the wait.
  struct Unpause {
    ScriptRuntime& rt;
    ~Unpause() {
      rt.paused = false;
      rt.activeRow = 0;
      rt.UpdateAttention();
    }
  } unpause{*this};
  ScriptHooks& hooks = engine->Hooks;
  if (bp && hooks.Breakpoint) hooks.Breakpoint(row);
  if (hooks.LineInfo) hooks.LineInfo(row);
  // With no Idle hook the wait lasts at most 20 ms at a time, so a reset or resume is seen even if
  // nobody signals the condition variable.
  while (!resumeSignal.load()) {
    if (resetRequests.load() > resetsHandled) throw ResetSignal{};
    if (hooks.Idle) {
      hooks.Idle();
    } else {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait_for(lock, std::chrono::milliseconds(20));
    }
  }
  resumeSignal = false;
}

// ---- Views handed to the host ----

namespace {
[[noreturn]] void ViewError(const std::string& what) {
  throw ScriptError(what);
}
} // namespace

// A set is accepted when it fits one slot; its raw bits are then read as the integer.
std::int64_t ScriptValue::AsInteger() const {
  if (!type_ || !(type_->IsOrdinal() || (type_->kind == TK::Set && type_->size == 1)))
    ViewError("value is not an ordinal");
  return slot_->i;
}
void ScriptValue::SetInteger(std::int64_t value) {
  if (!type_ || !(type_->IsOrdinal() || (type_->kind == TK::Set && type_->size == 1)))
    ViewError("value is not an ordinal");
  slot_->i = value;
}
// Integers are widened on reading, but SetReal takes a Real slot only, as writing a double into an
// Integer slot would corrupt it.
double ScriptValue::AsReal() const {
  if (type_ && type_->kind == TK::Real) return slot_->d;
  if (type_ && type_->kind == TK::Integer) return static_cast<double>(slot_->i);
  ViewError("value is not a number");
}
void ScriptValue::SetReal(double value) {
  if (!type_ || type_->kind != TK::Real) ViewError("value is not a real");
  slot_->d = value;
}
bool ScriptValue::AsBoolean() const {
  if (!type_ || type_->kind != TK::Boolean) ViewError("value is not a Boolean");
  return slot_->i != 0;
}
void ScriptValue::SetBoolean(bool value) {
  if (!type_ || type_->kind != TK::Boolean) ViewError("value is not a Boolean");
  slot_->i = value ? 1 : 0;
}
char ScriptValue::AsChar() const {
  if (!type_ || type_->kind != TK::Char) ViewError("value is not a Char");
  return static_cast<char>(slot_->i);
}
std::string ScriptValue::AsString() const {
  if (type_ && type_->kind == TK::Char) return std::string(1, static_cast<char>(slot_->i));
  if (!type_ || type_->kind != TK::String) ViewError("value is not a string");
  return rt_->Str(slot_);
}
void ScriptValue::SetString(std::string_view value) {
  if (!type_ || type_->kind != TK::String) ViewError("value is not a string");
  rt_->SetStr(slot_, std::string(value), nullptr);
}
// Names match without regard to case. The result points into the record's own slots, so setting it
// changes the record.
ScriptValue ScriptValue::Field(std::string_view name) const {
  if (type_ && type_->kind == TK::Record) {
    std::string l = Lower(name);
    for (const auto& f : type_->fields)
      if (Lower(f.name) == l) return ScriptValue(rt_, f.type, slot_ + f.offset);
  }
  ViewError("no field " + std::string(name));
}
ScriptValue ScriptValue::Field(int index) const {
  if (!type_ || type_->kind != TK::Record || index < 0 || index >= static_cast<int>(type_->fields.size()))
    ViewError("no field " + std::to_string(index));
  const auto& f = type_->fields[static_cast<std::size_t>(index)];
  return ScriptValue(rt_, f.type, slot_ + f.offset);
}
std::int64_t ScriptValue::Low() const {
  if (type_ && type_->kind == TK::StaticArray) return type_->low;
  if (type_ && type_->kind == TK::DynArray) return 0;
  ViewError("value is not an array");
}
// An empty dynamic array gives 0 + 0 - 1 = -1, so a loop from Low to High does not run. A string
// fails in Low although Length accepts it.
std::int64_t ScriptValue::High() const {
  return Low() + Length() - 1;
}
std::int64_t ScriptValue::Length() const {
  if (type_ && type_->kind == TK::StaticArray) return type_->high - type_->low + 1;
  if (type_ && type_->kind == TK::DynArray) return slot_->p ? static_cast<ArrObj*>(slot_->p)->count : 0;
  if (type_ && type_->kind == TK::String) return static_cast<std::int64_t>(rt_->Str(slot_).size());
  ViewError("value is not an array");
}
// The view points into the array's storage, so it holds only until the array is resized or
// released. Reading an element of a static array may also replace a null or shared array, through
// UniqueArr.
ScriptValue ScriptValue::Element(std::int64_t index) const {
  std::int64_t lo = Low(), len = Length();
  if (index < lo || index >= lo + len) ViewError("index out of range");
  // A dynamic array is shared by reference; a static one is unshared before it can be written.
  ArrObj* a =
      type_->kind == TK::DynArray ? static_cast<ArrObj*>(slot_->p) : rt_->UniqueArr(slot_, type_, nullptr);
  // For bounds 3 to 7 and 2 slots per element, index 5 lies at slot (5 - 3) * 2 = 4.
  return ScriptValue(rt_, type_->elem, a->data.data() + (index - lo) * type_->elem->size);
}
void ScriptValue::SetLength(std::int64_t length) {
  if (!type_ || type_->kind != TK::DynArray) ViewError("value is not a dynamic array");
  if (length < 0) ViewError("negative length");
  rt_->ResizeArr(slot_, type_->elem, length, nullptr);
}
// Unlike Object, an unknown number gives a null pointer here and no error, so the host has to test
// the result.
std::shared_ptr<ScriptHostObject> ScriptValue::AsObject() const {
  if (!type_ || type_->kind != TK::Class) ViewError("value is not an object");
  auto it = rt_->objects.find(slot_->i);
  return it == rt_->objects.end() ? nullptr : it->second;
}
void ScriptValue::SetObject(std::shared_ptr<ScriptHostObject> object) {
  if (!type_ || type_->kind != TK::Class) ViewError("value is not an object");
  slot_->i = rt_->AddObject(std::move(object));
}

ScriptValue ScriptCall::Arg(int index) const {
  if (index < 0 || index >= ArgCount()) throw ScriptError("no argument " + std::to_string(index));
  return args_[static_cast<std::size_t>(index)];
}
ScriptValue ScriptCall::Result() const {
  return result_;
}
// Checks that the bytes would fit but charges nothing; Charge does the counting.
void ScriptCall::Reserve(std::size_t bytes) const {
  ScriptRuntime& rt = *rt_;
  if (bytes > rt.maxHeap || rt.heapBytes > rt.maxHeap - bytes) throw ScriptError("Out of memory");
}
// Keeps the object's share and the script's total in step. Growth is checked first, so a refusal
// leaves both unchanged.
void ScriptCall::Charge(ScriptHostObject& object, std::ptrdiff_t delta) const {
  ScriptRuntime& rt = *rt_;
  if (delta > 0) {
    Reserve(static_cast<std::size_t>(delta));
    rt.heapBytes += static_cast<std::size_t>(delta);
    object.heldBytes_ += static_cast<std::size_t>(delta);
  } else {
    // No more is given back than the object holds: with 300 held, a delta of -500 returns 300.
    const std::size_t back = std::min(object.heldBytes_, static_cast<std::size_t>(-delta));
    object.heldBytes_ -= back;
    rt.heapBytes -= std::min(rt.heapBytes, back);
  }
}

} // namespace quelmar
