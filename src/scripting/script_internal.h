// Inside the script engine: value storage, types, the run-time state and the base classes of the
// resolved tree the compiler builds and the executor walks.
//
// Storage: every value lives in 8-byte slots. Ordinals, sets (a 64-bit mask) and object
// handles use the integer, reals the double; strings and arrays are pointers to reference
// counted heap objects (nullptr is the empty string, the empty dynamic array and the all-zero
// static array, whose storage is made on first write). Records are their fields' slots side by
// side. All-zero slots are therefore a valid default of every type. Static arrays are copied by
// sharing their storage and unshared on write (copy on write), so a 1001 x 1001 complex matrix
// passes by value at the cost of one reference count. Dynamic arrays are references, as in the
// dialect: assignment shares the storage and writes are seen through every holder; SetLength
// and Copy give an array of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "scripting/script_engine.h"

namespace quelmar {

union ScriptSlot {
  std::int64_t i;
  double d;
  void* p;
};

namespace scr {

using Slot = ScriptSlot;
using Type = ScriptType;
using Rt = ScriptRuntime;

enum class TK : std::uint8_t {
  Integer,
  Real,
  Boolean,
  Char,
  String,
  Enum,
  Set,
  Record,
  StaticArray,
  DynArray,
  Class,
  Nil
};

struct HeapObj {
  int refs = 1;
  bool isArray = false;
};
struct StrObj : HeapObj {
  std::string s;
};
struct ArrObj : HeapObj {
  const ScriptType* elem = nullptr;
  std::int64_t count = 0;
  std::vector<Slot> data; // count * elem->size slots
};

struct ClassInfo;

} // namespace scr

struct ScriptType {
  scr::TK kind = scr::TK::Integer;
  std::string name;
  int size = 1;                      // slots
  bool managed = false;              // holds heap handles
  std::vector<int> handles;          // offsets of heap handles (records)
  std::int64_t low = 0, high = 0;    // ordinal range; static array index range
  const ScriptType* elem = nullptr;  // set element, array element
  const ScriptType* index = nullptr; // static array index type
  std::vector<std::string> names;    // enumeration values
  struct Field {
    std::string name; // as declared
    const ScriptType* type;
    int offset;
  };
  std::vector<Field> fields;
  std::unordered_map<std::string, int> fieldIndex; // lower-case name -> index in fields
  scr::ClassInfo* cls = nullptr;
  bool IsOrdinal() const {
    using scr::TK;
    return kind == TK::Integer || kind == TK::Boolean || kind == TK::Char || kind == TK::Enum;
  }
  bool IsHandle() const {
    using scr::TK;
    return kind == TK::String || kind == TK::StaticArray || kind == TK::DynArray;
  }
};

namespace scr {

// ---- Errors raised inside a run ----
struct SrcPos {
  int row = 0, col = 0, proc = 0, pos = 0, file = 0;
};
// A script exception (uncaught it ends the run with "Runtime Error").
struct ScriptThrow {
  std::string message;
  SrcPos at;
};
// Reset unwinding: runs finally blocks, skips except blocks.
struct ResetSignal {};

struct Node {
  SrcPos at;
  virtual ~Node() = default;
};

struct Expr : Node {
  const ScriptType* type = nullptr;
  bool constant = false; // a literal (folded) value
  bool readOnly = false; // const parameters and what is reached through them
  // One of these answers, by the static type: I for ordinals, sets, objects; D for reals; R (the
  // address of the value, valid until the next evaluation that may run script code) for strings,
  // records and arrays.
  virtual std::int64_t I(Rt& rt);
  virtual double D(Rt& rt);
  virtual const Slot* R(Rt& rt);
  // Variables, fields and elements: a writable address (unshared storage). rt.owner is then the
  // heap object holding it (nullptr for frame and global storage).
  virtual bool IsLvalue() const { return false; }
  virtual Slot* W(Rt& rt);
  // An operation whose operands are all constants (the compiler replaces it by its value).
  virtual bool AllConst() const { return false; }
  // A binary operation that evaluates its left operand first: that operand's place, so that a
  // long chain a op b op c ... can be evaluated step by step (Chain) instead of recursing down it.
  virtual Expr** Left() { return nullptr; }
};

enum class Flow : std::uint8_t { Normal, Break, Continue, Exit };

struct Stmt : Node {
  virtual Flow Exec(Rt& rt) = 0;
};

enum class ParamMode : std::uint8_t { Value, Const, Var };

struct Param {
  std::string name;
  const ScriptType* type = nullptr;
  ParamMode mode = ParamMode::Value;
  int offset = 0; // in the callee frame; Var uses two slots: the address and the owner pin
};

struct Routine {
  std::string name;
  int index = 0;
  std::vector<Param> params;
  const ScriptType* result = nullptr; // nullptr: procedure
  bool isConstructor = false;
  int resultOffset = 0;
  int frameSize = 0;
  std::vector<int> frameHandles; // heap handles owned by the frame (released on exit)
  Stmt* body = nullptr;
  bool defined = false; // body compiled (a forward declaration waits for it)
  ScriptHostRoutine host;
  ClassInfo* cls = nullptr; // methods
};

struct PropertyInfo {
  std::string name;
  std::vector<Param> indexes;
  const ScriptType* type = nullptr;
  ScriptHostRoutine getter, setter;
  Routine* get = nullptr;    // indexes -> value
  Routine* set = nullptr;    // indexes, value (null: read-only)
  Routine* append = nullptr; // indexes, tail: a string property's value grown in place (may be null)
};

struct ClassInfo {
  std::string name;
  ClassInfo* parent = nullptr;
  const ScriptType* type = nullptr;
  std::map<std::string, Routine*> methods;         // lower-case name
  std::map<std::string, PropertyInfo*> properties; // lower-case name
  PropertyInfo* defaultProperty = nullptr;
  Routine* FindMethod(const std::string& lower) const;
  PropertyInfo* FindProperty(const std::string& lower) const;
  PropertyInfo* FindDefault() const;
  bool DerivesFrom(const ClassInfo* other) const;
};

// The program: everything the compiler made. Nodes are owned here.
struct Program {
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<std::unique_ptr<ScriptType>> types;
  std::vector<std::unique_ptr<Routine>> routines;
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::vector<std::unique_ptr<PropertyInfo>> properties;
  std::vector<std::string> files; // 0 = main
  // The name of source file index, or fallback when the index names none.
  std::string FileName(int index, const std::string& fallback) const {
    return index >= 0 && index < static_cast<int>(files.size()) ? files[static_cast<std::size_t>(index)]
                                                                : fallback;
  }
  Routine* main = nullptr;
  int globalSize = 0;
  std::vector<int> globalHandles;
  struct GlobalInfo {
    std::string name;
    const ScriptType* type;
    int offset;
  };
  std::vector<GlobalInfo> globals;                                        // named globals for Global()
  std::vector<std::pair<int, std::shared_ptr<ScriptHostObject>>> objects; // object variables to bind
  std::size_t maxTypeSize = 1;
  template <class T, class... A> T* Make(A&&... a) {
    auto p = std::make_unique<T>(std::forward<A>(a)...);
    T* raw = p.get();
    nodes.push_back(std::move(p));
    return raw;
  }
};

enum class StepMode : int { Free, Into, Over };

} // namespace scr

// The state of one run (and the debugger's controls, which outlive runs).
struct ScriptRuntime {
  ScriptEngine* engine = nullptr;
  scr::Program* prog = nullptr;
  scr::Slot* fp = nullptr; // current frame
  scr::Slot* sp = nullptr; // first free stack slot
  scr::Slot* stackEnd = nullptr;
  scr::Slot* globals = nullptr;
  std::vector<scr::Slot> stack, globalStore, zeros;
  int depth = 0;
  int maxDepth = 1000;
  const char* machineStackTop = nullptr; // an address in Execute's frame
  std::size_t maxMachineStack = 0;
  std::size_t heapBytes = 0, maxHeap = 0;
  scr::HeapObj* owner = nullptr; // set by element addresses (W)

  // Host objects: handles are ids, so a freed or forged handle can never reach freed memory.
  std::unordered_map<std::int64_t, std::shared_ptr<ScriptHostObject>> objects;
  std::unordered_map<const ScriptHostObject*, std::int64_t> objectIds;
  void FreeObject(std::int64_t id) {
    auto it = objects.find(id);
    if (it != objects.end()) {
      Unhold(*it->second);
      objectIds.erase(it->second.get());
      objects.erase(it);
    }
  }
  void Unhold(ScriptHostObject& o) {
    heapBytes -= std::min(heapBytes, o.heldBytes_);
    o.heldBytes_ = 0;
  }
  std::int64_t nextObject = 1;

  std::vector<std::string> exceptions; // messages of the except blocks being run

  // Debugger state (shared with other threads).
  std::atomic<bool> attention{false};
  std::atomic<int> resetRequests{0};
  std::atomic<int> resetsHandled{0};
  std::atomic<bool> pauseRequest{false};
  std::atomic<bool> pollRequest{false};
  std::atomic<int> mode{0}; // StepMode
  int stepDepth = 0;
  std::atomic<bool> running{false}, paused{false};
  std::atomic<int> activeRow{0};
  std::atomic<bool> resumeSignal{false};
  std::vector<char> breakpoints; // by row
  std::atomic<int> breakpointCount{0};
  int prevRow = -1, prevDepth = -1;
  const scr::Node* lineNode = nullptr; // first statement run on the current line
  mutable std::mutex mutex;
  std::condition_variable wake;

  bool NeedsAttention() const {
    return resetRequests.load() > resetsHandled.load() || pauseRequest.load() || mode.load() != 0 ||
           breakpointCount.load() > 0 || pollRequest.load();
  }
  // Safe against a request made meanwhile on another thread: a false store is checked again.
  void UpdateAttention() {
    bool v = NeedsAttention();
    attention.store(v);
    if (!v && NeedsAttention()) attention.store(true);
  }
  void OnLine(const scr::Node* s);
  // Between statements with nothing to stop on (an empty loop body): the poll hook and reset.
  void PollReset();

  // ---- heap ----
  void Account(std::ptrdiff_t bytes, const scr::Node* at);
  // "Out of memory" at `at` unless `bytes` more would still fit under the cap.
  void CheckHeap(std::size_t bytes, const scr::Node* at) {
    if (bytes > maxHeap || heapBytes > maxHeap - bytes) Fail(at, "Out of memory");
  }
  scr::StrObj* NewStr(std::string s, const scr::Node* at);
  scr::ArrObj* NewArr(const ScriptType* elem, std::int64_t count, const scr::Node* at);
  void Release(void* p);
  static void AddRef(void* p) {
    if (p) ++static_cast<scr::HeapObj*>(p)->refs;
  }
  void CopyVal(const ScriptType* t, scr::Slot* dst, const scr::Slot* src);
  void ReleaseVal(const ScriptType* t, scr::Slot* s);
  // Copies count elements of type elem between array storages.
  void CopyElems(const ScriptType* elem, scr::Slot* dst, const scr::Slot* src, std::int64_t count);
  // Gives a dynamic array slot new storage of count elements, keeping the leading ones.
  void ResizeArr(scr::Slot* slot, const ScriptType* elem, std::int64_t count, const scr::Node* at);
  // Unshares (or makes) the storage of a static or dynamic array slot for writing.
  scr::ArrObj* UniqueArr(scr::Slot* slot, const ScriptType* arrType, const scr::Node* at);
  scr::StrObj* UniqueStr(scr::Slot* slot, const scr::Node* at);
  // The string a slot alone holds, to be changed in place (an edit then costs what it changes,
  // not the string's length); nullptr when the slot is empty or shares its string.
  static scr::StrObj* OwnStr(scr::Slot* slot) {
    auto* o = static_cast<scr::StrObj*>(slot->p);
    return o && o->refs == 1 ? o : nullptr;
  }
  // Resizes the string a slot alone holds to `size` characters, counting the change against the
  // heap cap; new characters are blanks. An empty result leaves the slot empty (nullptr).
  void ResizeOwnStr(scr::Slot* slot, std::size_t size, const scr::Node* at);
  const std::string& Str(const scr::Slot* s) const {
    static const std::string empty;
    return s->p ? static_cast<scr::StrObj*>(s->p)->s : empty;
  }
  void SetStr(scr::Slot* s, std::string v, const scr::Node* at) {
    scr::StrObj* n = v.empty() ? nullptr : NewStr(std::move(v), at);
    Release(s->p);
    s->p = n;
  }

  // ---- objects ----
  std::int64_t AddObject(std::shared_ptr<ScriptHostObject> o);
  ScriptHostObject* Object(std::int64_t id, const scr::Node* at);

  [[noreturn]] void Fail(const scr::Node* at, std::string message);
  ScriptValue View(const ScriptType* t, scr::Slot* s) { return ScriptValue(this, t, s); }
  static ScriptCall MakeCall(ScriptRuntime* rt, ScriptHostObject* self) {
    ScriptCall c;
    c.engine_ = rt->engine;
    c.rt_ = rt;
    c.self_ = self;
    return c;
  }
  static std::vector<ScriptValue>& Args(ScriptCall& c) { return c.args_; }
  static ScriptValue& Result(ScriptCall& c) { return c.result_; }
};

namespace scr {

// Statement with the debugger's check first: one relaxed load when free-running.
inline Flow Run(Rt& rt, Stmt* s) {
  if (rt.attention.load(std::memory_order_relaxed)) rt.OnLine(s);
  return s->Exec(rt);
}

// ---- What the host registered (kept by the engine, read by each compilation) ----
struct Registrations {
  struct Constant {
    std::string name;
    TK kind;
    std::int64_t i = 0;
    double d = 0;
    std::string s;
  };
  struct Routine {
    std::string declaration;
    ScriptHostRoutine fn;
  };
  struct Variable {
    std::string name, type;
    bool* pointer = nullptr;
    std::shared_ptr<ScriptHostObject> object;
  };
  struct Member {
    std::string declaration;
    ScriptHostRoutine fn, setter;
    bool property = false, isDefault = false;
    ScriptHostRoutine appender; // a string property's `p[i] := p[i] + tail` in place
  };
  struct Class {
    std::string name, parent;
    std::vector<Member> members;
  };
  std::vector<Constant> constants;
  std::vector<std::pair<std::string, std::string>> types;
  std::vector<Routine> routines;
  std::vector<Variable> variables;
  std::vector<Class> classes;
};

// What a compile may allocate (tokens, nodes, constants, storage it lays out), counted against
// the cap the script's run has for its heap: a compile beyond it fails with "Out of memory".
struct CompileBudget {
  std::size_t cap = SIZE_MAX, used = 0;
  // False, and nothing counted, when `bytes` more would pass the cap.
  bool Take(std::size_t bytes) {
    if (bytes > cap - used) return false;
    used += bytes;
    return true;
  }
};

// ---- Compiler entry (script_compiler.cpp) ----
// `poll` runs now and then while including and reading (it may throw CompileError to stop).
std::unique_ptr<Program> CompileProgram(std::string_view source, const ScriptSourceOptions& options,
                                        const Registrations& regs,
                                        std::vector<ScriptCompileMessage>& messages,
                                        const std::function<void()>& poll = {},
                                        std::size_t maxBytes = SIZE_MAX);

// ---- Tokens (script_lexer.cpp) ----
enum class Tok : std::uint8_t { End, Ident, Int, Real, Str, Sym };
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier as written, symbol text, decoded string literal
  std::string lower; // identifier in lower case
  std::int64_t ival = 0;
  double dval = 0;
  int row = 0, col = 0, file = 0;
};
struct CompileError {
  std::string message;
  int row = 0, col = 0, file = 0;
};
// Reads the whole source with its includes and conditional sections into tokens; throws
// CompileError.
std::vector<Token> Tokenize(std::string_view source, const ScriptSourceOptions& options,
                            std::vector<std::string>& files, const std::function<void()>& poll = {},
                            CompileBudget* budget = nullptr);

std::string Lower(std::string_view s);

} // namespace scr
} // namespace quelmar
