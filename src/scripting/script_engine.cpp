// The engine's public face: registrations, compile, run, debugger controls, and the built-in
// classes every script has (TStringList, TApplication).
#include "scripting/script_engine.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "scripting/script_nodes.h"

namespace quelmar {

using namespace scr;

struct ScriptEngine::Impl {
  Registrations regs;
  std::vector<std::function<void()>> runStarts;
  std::unique_ptr<Program> prog;
  std::vector<ScriptCompileMessage> messages;
  ScriptSourceOptions options;
  std::atomic<bool> compiling{false}, compileReset{false};
  ScriptRuntimeError error;
  ScriptRuntime rt;

  // Gives back what the globals hold and drops their storage: its layout is the program's that
  // filled it, and the next program lays its own out (a string of one may be an integer of the
  // other).
  void ReleaseGlobals() {
    if (prog && !rt.globalStore.empty())
      for (int off : prog->globalHandles) {
        rt.Release(rt.globalStore[static_cast<std::size_t>(off)].p);
        rt.globalStore[static_cast<std::size_t>(off)].p = nullptr;
      }
    rt.globalStore.clear();
    rt.globals = nullptr;
    for (auto& entry : rt.objects)
      rt.Unhold(*entry.second);
    rt.objects.clear();
    rt.objectIds.clear();
  }
  void PrepareGlobals() {
    ReleaseGlobals();
    rt.globalStore.assign(static_cast<std::size_t>(prog->globalSize) + 1, Slot{});
    rt.globals = rt.globalStore.data();
    rt.zeros.assign(prog->maxTypeSize + 1, Slot{});
    rt.heapBytes = 0;
    rt.maxHeap = rt.engine->Limits.maxHeapBytes; // the registered objects count from the start
    rt.nextObject = 1;
    for (auto& [off, obj] : prog->objects)
      rt.globals[off].i = rt.AddObject(obj);
  }
  ~Impl() { ReleaseGlobals(); }
};

namespace {

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines)
    s += l + "\n";
  return s;
}
// `lines`: how many the text holds at most, so that the list's array is allocated once.
std::vector<std::string> SplitLines(const std::string& text, std::size_t lines) {
  std::vector<std::string> out;
  out.reserve(lines);
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      out.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}
ScriptStringList& List(ScriptCall& c) {
  auto* l = dynamic_cast<ScriptStringList*>(c.Self());
  if (!l) throw ScriptError("Object is not a TStringList");
  return *l;
}
// What the allocator takes for a block of n bytes: its header and the rounding to 16 bytes,
// 32 bytes at least (glibc's malloc; others take about as much).
std::ptrdiff_t AllocationBytes(std::size_t n) {
  return static_cast<std::ptrdiff_t>(std::max<std::size_t>(32, (n + 8 + 15) & ~std::size_t{15}));
}
// What a list's strings cost against the heap cap: the array of string objects as allocated (its
// capacity, not its count; counted with ArrayBytes), and each string's own allocation of its
// characters, which only a string too long to live inside its object has. Millions of short
// entries cost mostly their objects and allocations, not their text.
std::ptrdiff_t ArrayBytes(std::size_t capacity) {
  return capacity == 0 ? 0 : AllocationBytes(capacity * sizeof(std::string));
}
std::ptrdiff_t Held(const std::string& s) {
  return s.capacity() > std::string().capacity() ? AllocationBytes(s.capacity() + 1) : 0;
}
std::ptrdiff_t ListBytes(const std::vector<std::string>& strings) {
  std::ptrdiff_t bytes = ArrayBytes(strings.capacity());
  for (const std::string& s : strings)
    bytes += Held(s);
  return bytes;
}
std::size_t ListIndex(ScriptStringList& l, std::int64_t i) {
  if (i < 0 || i >= static_cast<std::int64_t>(l.Strings.size()))
    throw ScriptError("List index out of bounds (" + std::to_string(i) + ")");
  return static_cast<std::size_t>(i);
}

} // namespace

ScriptEngine::ScriptEngine() : impl_(std::make_unique<Impl>()) {
  impl_->rt.engine = this;
  AddClass("TStringList");
  AddMethod("TStringList", "constructor Create",
            [](ScriptCall& c) { c.Result().SetObject(std::make_shared<ScriptStringList>()); });
  AddMethod("TStringList", "function Add(const S: string): Integer", [](ScriptCall& c) {
    auto& l = List(c);
    std::string s = c.String(0);
    // A full array grows to twice its size, and the old one is held until the entries moved.
    const std::size_t capacity = l.Strings.capacity();
    const std::size_t grown =
        l.Strings.size() < capacity ? capacity : std::max<std::size_t>(16, 2 * capacity);
    if (grown != capacity) c.Reserve(static_cast<std::size_t>(ArrayBytes(grown) + Held(s)));
    c.Charge(l, ArrayBytes(grown) - ArrayBytes(capacity) + Held(s));
    l.Strings.reserve(grown);
    l.Strings.push_back(std::move(s));
    c.Result().SetInteger(static_cast<std::int64_t>(l.Strings.size()) - 1);
  });
  AddMethod("TStringList", "function IndexOf(const S: string): Integer", [](ScriptCall& c) {
    auto& l = List(c);
    std::string s = Lower(c.String(0));
    std::int64_t found = -1;
    for (std::size_t k = 0; k < l.Strings.size() && found < 0; ++k)
      if (Lower(l.Strings[k]) == s) found = static_cast<std::int64_t>(k);
    c.Result().SetInteger(found);
  });
  AddMethod("TStringList", "procedure Clear", [](ScriptCall& c) {
    auto& l = List(c);
    const std::ptrdiff_t held = ListBytes(l.Strings);
    std::vector<std::string>().swap(l.Strings);
    c.Charge(l, -held);
  });
  AddProperty(
      "TStringList", "property Count: Integer",
      [](ScriptCall& c) { c.Result().SetInteger(static_cast<std::int64_t>(List(c).Strings.size())); },
      nullptr);
  AddProperty(
      "TStringList", "property Strings[Index: Integer]: string",
      [](ScriptCall& c) {
        auto& l = List(c);
        c.Result().SetString(l.Strings[ListIndex(l, c.Integer(0))]);
      },
      [](ScriptCall& c) {
        auto& l = List(c);
        std::string& item = l.Strings[ListIndex(l, c.Integer(0))];
        std::string s = c.String(1);
        c.Charge(l, Held(s) - Held(item));
        item = std::move(s);
      },
      true,
      [](ScriptCall& c) {
        auto& l = List(c);
        std::string& item = l.Strings[ListIndex(l, c.Integer(0))];
        const std::string tail = c.String(1);
        // The item's storage grows by doubling at most: checked against the cap for that before
        // it grows, charged for what it then holds.
        const std::ptrdiff_t before = Held(item);
        const std::size_t needed = item.size() + tail.size();
        if (needed > item.capacity())
          c.Reserve(static_cast<std::size_t>(AllocationBytes(std::max(needed, 2 * item.capacity()) + 1)));
        item += tail;
        c.Charge(l, Held(item) - before);
      });
  AddProperty(
      "TStringList", "property Text: string",
      [](ScriptCall& c) {
        const auto& strings = List(c).Strings;
        std::size_t bytes = 0;
        for (const std::string& s : strings)
          bytes += s.size() + 1;
        c.Reserve(bytes);
        c.Result().SetString(JoinLines(strings));
      },
      [](ScriptCall& c) {
        auto& l = List(c);
        const std::string text = c.String(0);
        // Every line costs a string object, even an empty one: count them before splitting. The
        // new lines (at most their text and an allocation each, besides their objects) are made
        // while the old ones are still held.
        std::size_t lines = 1;
        for (char ch : text)
          lines += ch == '\n' || ch == '\r';
        c.Reserve(static_cast<std::size_t>(ArrayBytes(lines) + AllocationBytes(text.size() + 32 * lines)));
        std::vector<std::string> split = SplitLines(text, lines);
        c.Charge(l, ListBytes(split) - ListBytes(l.Strings));
        l.Strings = std::move(split);
      });
  AddClass("TApplication");
  AddMethod("TApplication", "procedure ProcessMessages", [](ScriptCall& c) {
    if (c.Engine().Hooks.ProcessMessages) c.Engine().Hooks.ProcessMessages();
  });
}

ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::AddIntegerConstant(std::string_view name, std::int64_t value) {
  impl_->regs.constants.push_back({std::string(name), TK::Integer, value, 0, {}});
}
void ScriptEngine::AddStringConstant(std::string_view name, std::string_view value) {
  impl_->regs.constants.push_back({std::string(name), TK::String, 0, 0, std::string(value)});
}
void ScriptEngine::AddType(std::string_view name, std::string_view pascalText) {
  impl_->regs.types.emplace_back(std::string(name), std::string(pascalText));
}
void ScriptEngine::AddRoutine(std::string_view declaration, ScriptHostRoutine routine) {
  impl_->regs.routines.push_back({std::string(declaration), std::move(routine)});
}
void ScriptEngine::AddBooleanPointer(std::string_view name, bool* target) {
  impl_->regs.variables.push_back({std::string(name), "Boolean", target, nullptr});
}
void ScriptEngine::AddClass(std::string_view name, std::string_view parent) {
  impl_->regs.classes.push_back({std::string(name), std::string(parent), {}});
}
namespace {
Registrations::Class& FindClass(Registrations& regs, std::string_view name) {
  for (auto& c : regs.classes)
    if (Lower(c.name) == Lower(name)) return c;
  throw std::invalid_argument("unknown script class " + std::string(name));
}
} // namespace
void ScriptEngine::AddMethod(std::string_view className, std::string_view declaration,
                             ScriptHostRoutine routine) {
  FindClass(impl_->regs, className)
      .members.push_back({std::string(declaration), std::move(routine), nullptr, false, false, nullptr});
}
void ScriptEngine::AddProperty(std::string_view className, std::string_view declaration,
                               ScriptHostRoutine getter, ScriptHostRoutine setter, bool isDefault,
                               ScriptHostRoutine appender) {
  FindClass(impl_->regs, className)
      .members.push_back({std::string(declaration), std::move(getter), std::move(setter), true, isDefault,
                          std::move(appender)});
}
void ScriptEngine::AddObjectVariable(std::string_view name, std::string_view className,
                                     std::shared_ptr<ScriptHostObject> object) {
  impl_->regs.variables.push_back({std::string(name), std::string(className), nullptr, std::move(object)});
}

bool ScriptEngine::Compile(std::string_view source, const ScriptSourceOptions& options) {
  if (impl_->rt.running || impl_->compiling) {
    impl_->messages = {{"Cannot compile while the script runs", 0, 0, options.fileName}};
    return false;
  }
  impl_->ReleaseGlobals();
  impl_->prog.reset();
  impl_->options = options;
  ScriptRuntime& rt = impl_->rt;
  // A stop sent before this compile was meant for a run of the program it replaces.
  rt.resetsHandled = rt.resetRequests.load();
  impl_->compiling = true;
  impl_->compileReset = false;
  struct Done {
    Impl& im;
    ~Done() {
      im.compiling = false;
      // A stop that ended the compile has been served; one that came after its last check
      // holds for the run that follows.
      if (!im.prog) im.rt.resetsHandled = im.rt.resetRequests.load();
    }
  } done{*impl_};
  // The host keeps handling events (its Reset button among them) during a long compile.
  const std::function<void()> poll = [this] {
    if (Hooks.Poll) Hooks.Poll();
    if (impl_->compileReset) throw CompileError{"Compile reset", 0, 0, 0};
  };
  impl_->prog = CompileProgram(source, options, impl_->regs, impl_->messages, poll, Limits.maxHeapBytes);
  if (!impl_->prog) return false;
  impl_->PrepareGlobals();
  return true;
}

const std::vector<ScriptCompileMessage>& ScriptEngine::CompileMessages() const {
  return impl_->messages;
}
const ScriptSourceOptions& ScriptEngine::SourceOptions() const {
  return impl_->options;
}

ScriptValue ScriptEngine::Global(std::string_view name) {
  if (!impl_->prog) return {};
  std::string l = Lower(name);
  for (const auto& g : impl_->prog->globals)
    if (Lower(g.name) == l) return impl_->rt.View(g.type, impl_->rt.globals + g.offset);
  return {};
}

void ScriptEngine::AddRunStart(std::function<void()> action) {
  impl_->runStarts.push_back(std::move(action));
}

ScriptRunResult ScriptEngine::Execute() {
  return Run(nullptr, true);
}

ScriptRunResult ScriptEngine::Call(std::string_view procedure) {
  Impl& im = *impl_;
  Routine* found = nullptr;
  if (im.prog)
    for (const auto& r : im.prog->routines)
      if (r->body && !r->host && !r->cls && !r->result && r->params.empty() &&
          Lower(r->name) == Lower(procedure))
        found = r.get();
  if (im.prog && !found) {
    im.error = {};
    im.error.text = "Unknown procedure " + std::string(procedure);
    if (Hooks.AfterExecute) Hooks.AfterExecute();
    return ScriptRunResult::Error;
  }
  return Run(found, false);
}

ScriptRunResult ScriptEngine::Run(Routine* routine, bool freshGlobals) {
  Impl& im = *impl_;
  ScriptRuntime& rt = im.rt;
  im.error = {};
  struct After {
    ScriptEngine& e;
    ~After() {
      if (e.Hooks.AfterExecute) e.Hooks.AfterExecute();
    }
  };
  if (rt.running) {
    im.error.text = "The script is already running";
    return ScriptRunResult::Error;
  }
  After after{*this};
  if (!im.prog) {
    im.error.text = "The script is not compiled";
    return ScriptRunResult::Error;
  }
  rt.maxHeap = Limits.maxHeapBytes;
  if (freshGlobals) im.PrepareGlobals();
  rt.prog = im.prog.get();
  std::size_t slots = std::max<std::size_t>(Limits.maxStackSlots, 1024);
  if (rt.stack.size() != slots) rt.stack.assign(slots, Slot{});
  rt.fp = rt.sp = rt.stack.data();
  rt.stackEnd = rt.stack.data() + rt.stack.size();
  rt.depth = 0;
  rt.maxDepth = std::max(Limits.maxCallDepth, 1);
  char top = 0;
  rt.machineStackTop = &top;
  rt.maxMachineStack = Limits.maxMachineStackBytes;
  rt.exceptions.clear();
  rt.prevRow = rt.prevDepth = -1;
  rt.lineNode = nullptr;
  rt.running = true;
  rt.UpdateAttention();
  // The poll timer: raises a flag the next statement sees; the hook then runs on this thread.
  std::mutex pollMutex;
  std::condition_variable pollWake;
  bool finished = false;
  std::thread poller;
  if (Hooks.Poll)
    poller = std::thread([&, period = std::chrono::milliseconds(std::max(Limits.pollMilliseconds, 1))] {
      std::unique_lock<std::mutex> lock(pollMutex);
      while (!pollWake.wait_for(lock, period, [&] { return finished; })) {
        rt.pollRequest = true;
        rt.attention = true;
      }
    });
  struct StopPoller {
    std::mutex& m;
    std::condition_variable& cv;
    bool& finished;
    std::thread& t;
    ~StopPoller() { Stop(); }
    void Stop() {
      {
        std::lock_guard<std::mutex> lock(m);
        finished = true;
      }
      cv.notify_all();
      if (t.joinable()) t.join();
    }
  } stopPoller{pollMutex, pollWake, finished, poller};
  ScriptRunResult result = ScriptRunResult::Success;
  try {
    if (freshGlobals)
      for (const auto& start : im.runStarts)
        start();
    if (freshGlobals && Hooks.BeforeRun) Hooks.BeforeRun();
    Routine* main = routine ? routine : im.prog->main;
    Slot* base = Reserve(rt, nullptr, main);
    FrameGuard g{rt, base, rt.fp, main};
    rt.fp = base;
    ++rt.depth;
    g.entered = true;
    main->body->Exec(rt);
  } catch (ScriptThrow& e) {
    result = ScriptRunResult::Error;
    im.error.text = e.message;
    im.error.row = e.at.row;
    im.error.col = e.at.col;
    im.error.proc = e.at.proc;
    im.error.pos = e.at.pos;
    im.error.file = im.prog->FileName(e.at.file, std::string());
  } catch (ResetSignal&) {
    result = ScriptRunResult::Reset;
    im.error.text = "Script reset";
  } catch (const std::bad_alloc&) {
    result = ScriptRunResult::Error;
    im.error.text = "Out of memory";
  } catch (const std::exception& e) {
    result = ScriptRunResult::Error;
    im.error.text = e.what();
  }
  stopPoller.Stop();
  rt.exceptions.clear();
  rt.pollRequest = false;
  rt.running = false;
  rt.paused = false;
  rt.activeRow = 0;
  rt.pauseRequest = false;
  rt.mode = static_cast<int>(StepMode::Free);
  rt.resetsHandled = rt.resetRequests.load();
  rt.UpdateAttention();
  return result;
}

const ScriptRuntimeError& ScriptEngine::LastError() const {
  return impl_->error;
}

void ScriptEngine::SetBreakpoint(int row, bool on) {
  ScriptRuntime& rt = impl_->rt;
  if (row < 1 || row > (1 << 24)) return;
  {
    std::lock_guard<std::mutex> lock(rt.mutex);
    auto r = static_cast<std::size_t>(row);
    if (rt.breakpoints.size() <= r) rt.breakpoints.resize(r + 1, 0);
    if ((rt.breakpoints[r] != 0) != on) {
      rt.breakpoints[r] = on;
      rt.breakpointCount += on ? 1 : -1;
    }
  }
  rt.UpdateAttention();
}
void ScriptEngine::ToggleBreakpoint(int row) {
  SetBreakpoint(row, !HasBreakpoint(row));
}
bool ScriptEngine::HasBreakpoint(int row) const {
  ScriptRuntime& rt = impl_->rt;
  std::lock_guard<std::mutex> lock(rt.mutex);
  return row >= 0 && static_cast<std::size_t>(row) < rt.breakpoints.size() &&
         rt.breakpoints[static_cast<std::size_t>(row)];
}

namespace {
void Wake(ScriptRuntime& rt) {
  rt.UpdateAttention();
  std::lock_guard<std::mutex> lock(rt.mutex);
  rt.wake.notify_all();
}
} // namespace

void ScriptEngine::StepInto() {
  ScriptRuntime& rt = impl_->rt;
  rt.mode = static_cast<int>(StepMode::Into);
  if (rt.paused) rt.resumeSignal = true;
  Wake(rt);
}
void ScriptEngine::StepOver() {
  ScriptRuntime& rt = impl_->rt;
  // stepDepth is the depth the run paused at; a run that is not paused steps into.
  rt.mode = static_cast<int>(rt.paused ? StepMode::Over : StepMode::Into);
  if (rt.paused) rt.resumeSignal = true;
  Wake(rt);
}
void ScriptEngine::Pause() {
  impl_->rt.pauseRequest = true;
  Wake(impl_->rt);
}
void ScriptEngine::Resume() {
  ScriptRuntime& rt = impl_->rt;
  rt.mode = static_cast<int>(StepMode::Free);
  rt.pauseRequest = false;
  rt.resumeSignal = true;
  Wake(rt);
}
void ScriptEngine::Reset() {
  ScriptRuntime& rt = impl_->rt;
  if (impl_->compiling) impl_->compileReset = true;
  // Counted even before the run has started (its caller may already say it runs): the stop
  // holds until the run it was meant for has ended, which then stops at its first statement.
  ++rt.resetRequests;
  Wake(rt);
}
bool ScriptEngine::Running() const {
  return impl_->rt.running;
}
bool ScriptEngine::Compiling() const {
  return impl_->compiling;
}
bool ScriptEngine::Paused() const {
  return impl_->rt.paused;
}

} // namespace quelmar
