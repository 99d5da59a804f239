// The Pascal-script engine: compiles a script text into a resolved tree and runs it, with the
// host's registrations (constants, types, routines, variables, classes) and the debugger's
// controls (breakpoints, stepping, pause, resume, reset).
//
// This library (quelmar_scripting, files script_*.cpp) needs only the platform layer. The
// program's own registrations (complex routines, Analyze, OpenFile, matrix exchange, ...) link
// further subsystems; they live in this folder as a second library built from program_*.cpp,
// which is why the folder comes after design in the subsystem order.
//
// A script can only do what the registrations allow: the language has no file, process or
// network access of its own, {$I} includes are confined to the script's folder, external
// library and COM declarations are refused, call depth and memory are bounded and an endless
// loop stops on Reset.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quelmar {

class ScriptEngine;
struct ScriptRuntime;
namespace scr {
struct Routine;
}
struct ScriptType;
union ScriptSlot;

// One compiler message. Rows and columns are 1-based; `file` is the main file's name
// ("Unnamed" unless set) or the name of the include file the message is about.
struct ScriptCompileMessage {
  std::string text;
  int row = 0;
  int col = 0;
  std::string file;
};

// Where a run ended with an error: the text of the uncaught exception, the position of the
// statement that raised it, the routine's index (0 = main block) and the statement's index in
// that routine.
struct ScriptRuntimeError {
  std::string text;
  int row = 0;
  int col = 0;
  int proc = 0;
  int pos = 0;
  std::string file; // the main file's name, or the include file the statement came from
  // "Runtime Error: <text> at [<row>:<col>] bytecode pos:<proc>:<pos>"
  std::string Report() const;
  // The same line written piece by piece, with nothing allocated: after "Out of memory" there may
  // be no room left to build it.
  void WriteReport(std::ostream& out) const;
};

enum class ScriptRunResult { Success, Error, Reset };

// Thrown by host routines to raise an exception inside the script (any std::exception does the
// same; its what() is the exception's message).
class ScriptError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Base of the objects behind script class types. The engine holds them through shared_ptr;
// a script's Free drops the engine's reference and makes the variable's handle invalid.
class ScriptHostObject {
public:
  virtual ~ScriptHostObject() = default;

private:
  friend class ScriptCall;
  friend struct ScriptRuntime;
  std::size_t heldBytes_ = 0; // what the run counts against its heap cap for this object
};

// The object behind the built-in TStringList class.
class ScriptStringList : public ScriptHostObject {
public:
  std::vector<std::string> Strings;
};

// A view of one script value (a variable, argument, result, field or element) handed to the
// host. It is valid only while the host routine it was given to runs, or, from
// ScriptEngine::Global, until the next Compile. Reading a value of another type or indexing out
// of range throws ScriptError.
class ScriptValue {
public:
  ScriptValue() = default;
  bool IsValid() const { return type_ != nullptr; }

  // Ordinals (Integer, Word, Longint, Byte, enumerations as their ordinal) and sets of at most 64
  // elements (bit i = element of ordinal i).
  std::int64_t AsInteger() const;
  void SetInteger(std::int64_t value);
  double AsReal() const; // also reads an integer
  void SetReal(double value);
  bool AsBoolean() const;
  void SetBoolean(bool value);
  char AsChar() const;
  std::string AsString() const; // also reads a Char
  void SetString(std::string_view value);

  // Records.
  ScriptValue Field(std::string_view name) const; // letter case ignored
  ScriptValue Field(int index) const;

  // Arrays. Static arrays index from their declared low bound, dynamic ones from 0. An element
  // of a static array of a value that is shared is unshared first (copy on write), so writing
  // through it never changes another variable; a dynamic array is a reference, and writing an
  // element reaches every variable that holds the same array.
  std::int64_t Low() const;
  std::int64_t High() const;
  std::int64_t Length() const;
  ScriptValue Element(std::int64_t index) const;
  void SetLength(std::int64_t length); // dynamic arrays only

  // Class-typed values: the object, or nullptr for nil.
  std::shared_ptr<ScriptHostObject> AsObject() const;
  void SetObject(std::shared_ptr<ScriptHostObject> object);

private:
  friend struct ScriptRuntime;
  friend class ScriptEngine;
  ScriptValue(ScriptRuntime* rt, const ScriptType* type, ScriptSlot* slot)
      : rt_(rt), type_(type), slot_(slot) {}
  ScriptRuntime* rt_ = nullptr;
  const ScriptType* type_ = nullptr;
  ScriptSlot* slot_ = nullptr;
};

// The arguments of one host routine call. Value and const parameters are copies; var
// parameters are the caller's variables (writes reach them at once).
class ScriptCall {
public:
  int ArgCount() const { return static_cast<int>(args_.size()); }
  ScriptValue Arg(int index) const;
  ScriptValue Result() const; // function result (invalid for procedures)
  // The object a method or property runs on (nullptr for plain routines and constructors).
  ScriptHostObject* Self() const { return self_; }
  ScriptEngine& Engine() const { return *engine_; }

  std::int64_t Integer(int index) const { return Arg(index).AsInteger(); }
  double Real(int index) const { return Arg(index).AsReal(); }
  bool Boolean(int index) const { return Arg(index).AsBoolean(); }
  char Char(int index) const { return Arg(index).AsChar(); }
  std::string String(int index) const { return Arg(index).AsString(); }

  // Memory a host routine builds counts against the script's heap cap, checked before it is
  // built ("Out of memory" at the call otherwise). Reserve: a result about to be made (a joined
  // text) that will be counted once it is a script value. Charge: bytes `object` holds from now
  // on (delta may be negative); given back when the script frees the object or the run ends.
  void Reserve(std::size_t bytes) const;
  void Charge(ScriptHostObject& object, std::ptrdiff_t delta) const;

private:
  friend struct ScriptRuntime;
  ScriptEngine* engine_ = nullptr;
  ScriptRuntime* rt_ = nullptr;
  std::vector<ScriptValue> args_;
  ScriptValue result_;
  ScriptHostObject* self_ = nullptr;
};

using ScriptHostRoutine = std::function<void(ScriptCall&)>;

// Where the source comes from: the name in messages and the folder {$I} files are read from.
struct ScriptSourceOptions {
  std::string fileName = "Unnamed";
  std::filesystem::path folder; // empty: {$I} is refused
  // {$I} names must stay inside `folder` (no absolute paths, no ".." leaving it) unless set.
  bool allowIncludeOutsideFolder = false;
  std::vector<std::string> defines; // symbols defined before the first line
};

// Host callbacks. All run on the thread that called Execute.
struct ScriptHooks {
  // After the run's globals are set up, before the main block: bind script-declared globals
  // through ScriptEngine::Global here.
  std::function<void()> BeforeRun;
  // A line reached while the debugger is not free-running (stepping or pausing); `row` is a row
  // of the main file.
  std::function<void(int row)> LineInfo;
  // A breakpoint line reached; the run then pauses.
  std::function<void(int row)> Breakpoint;
  // Called repeatedly while paused (the window handles one event per call). Without it a
  // paused run waits until another thread calls Resume, a step or Reset.
  std::function<void()> Idle;
  // Called at the end of every Execute: success, error or reset.
  std::function<void()> AfterExecute;
  // Text of Write/Writeln (Writeln adds "\n").
  std::function<void(const std::string&)> Output;
  // ShowMessage; when unset its text goes to Output with a line break.
  std::function<void(const std::string&)> ShowMessage;
  // Application.ProcessMessages.
  std::function<void()> ProcessMessages;
  // Called about every Limits.pollMilliseconds while the script runs, between two statements,
  // so a host running scripts on its user-interface thread can handle events (and a Reset
  // button) during a long loop. Costs nothing per statement: a timer thread raises a flag.
  std::function<void()> Poll;
};

struct ScriptLimits {
  int maxCallDepth = 1000;                         // "Stack overflow" beyond it
  std::size_t maxStackSlots = 1 << 20;             // local storage of all active calls
  std::size_t maxHeapBytes = std::size_t(1) << 30; // strings and arrays: "Out of memory"
  // Machine stack the executor may use below Execute's own frame (deep recursion through deeply
  // nested expressions): "Stack overflow" beyond it. Keep it well under the thread's stack size.
  std::size_t maxMachineStackBytes = std::size_t(4) << 20;
  int pollMilliseconds = 50; // see ScriptHooks::Poll
};

class ScriptEngine {
public:
  ScriptEngine();
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // ---- Registrations (kept across compilations; made before Compile) ----
  void AddIntegerConstant(std::string_view name, std::int64_t value);
  void AddStringConstant(std::string_view name, std::string_view value);
  // A type from Pascal type text: "record Re: Double; Im: Double; end", "(mtWarning, mtError)",
  // "set of TMsgDlgBtn", "array[0..MaxStaticSize] of Complesso", or another type's name.
  void AddType(std::string_view name, std::string_view pascalText);
  // A plain routine from its Pascal heading, e.g.
  // "procedure CSUM(a, b: Complesso; var c: Complesso)" or "function Now: Double".
  void AddRoutine(std::string_view declaration, ScriptHostRoutine routine);
  // A Boolean variable whose reads and writes go straight to *target.
  void AddBooleanPointer(std::string_view name, bool* target);
  // A class type with methods and properties; `parent` names a registered class or is empty.
  // Every class has Free. Declarations:
  //   "constructor Create"                       routine sets Result to the new object
  //   "procedure Clear" / "function IndexOf(const S: string): Integer"
  //   "property Count: Integer" / "property Strings[Index: Integer]: string"
  // A property's getter gets the indexes and sets Result; its setter gets the indexes and the
  // new value last (an empty setter makes the property read-only). The default property is
  // what obj[i] means. A string property may have an appender too: it gets the indexes and a
  // tail, and appends the tail to the value in place, so that `p[i] := p[i] + tail` costs the
  // tail, not the value's length. It is called for that form where the index, the object and the
  // tail are read without running anything (variables, constants); its getter must change nothing.
  void AddClass(std::string_view name, std::string_view parent = {});
  void AddMethod(std::string_view className, std::string_view declaration, ScriptHostRoutine routine);
  void AddProperty(std::string_view className, std::string_view declaration, ScriptHostRoutine getter,
                   ScriptHostRoutine setter, bool isDefault = false, ScriptHostRoutine appender = nullptr);
  // A global object variable bound to `object` at every run.
  void AddObjectVariable(std::string_view name, std::string_view className,
                         std::shared_ptr<ScriptHostObject> object);
  // Runs at the start of every Execute, before Hooks.BeforeRun (an exception there ends the run
  // with its message): routines open here what they keep for the whole run, such as the folders
  // a script's files lie in, which a rename after the start must not move.
  void AddRunStart(std::function<void()> action);
  // A new object for a class-typed result (e.g. a TStringList handed to the script).
  void SetNewObject(ScriptValue target, std::shared_ptr<ScriptHostObject> object) {
    target.SetObject(std::move(object));
  }

  ScriptHooks Hooks;
  ScriptLimits Limits;

  // ---- Compile ----
  // Compiles the text with the registrations; messages are in source order. False when any
  // error was found (nothing can then be executed).
  bool Compile(std::string_view source, const ScriptSourceOptions& options = {});
  const std::vector<ScriptCompileMessage>& CompileMessages() const;
  // The options of the last Compile (the script's name and folder, which its host routines use).
  const ScriptSourceOptions& SourceOptions() const;
  // A global of the compiled script (script-declared or registered) by name, letter case ignored;
  // an invalid view when there is none. Each run starts from zeroed globals (set them from
  // Hooks.BeforeRun); after a run they keep their last values until the next Compile or Execute.
  ScriptValue Global(std::string_view name);

  // ---- Run ----
  // Runs the compiled main block on this thread. Returns when it ends, fails or is reset;
  // pauses call Hooks.Idle meanwhile. AfterExecute is always called.
  ScriptRunResult Execute();
  // Runs one parameterless procedure the script declares (letter case ignored) after its main
  // block has run: its globals keep the values the last run left (an event handler of the
  // script, such as a menu item's). Errors as for Execute; a procedure the script does not
  // declare is an error.
  ScriptRunResult Call(std::string_view procedure);
  const ScriptRuntimeError& LastError() const;

  // ---- Debugger (Reset, Pause, Resume and the steps may be called from any thread or from a
  // hook or host routine) ----
  void SetBreakpoint(int row, bool on);
  void ToggleBreakpoint(int row);
  bool HasBreakpoint(int row) const;
  // When idle: the next Execute stops on its first line. When paused: run to the next line.
  void StepInto();
  // When paused: run to the next line at the same or an outer call level. When idle: StepInto.
  void StepOver();
  void Pause();  // stop at the next line
  void Resume(); // free-run
  // Stops a running or paused script: finally blocks run, except blocks are skipped. A host
  // routine running at the time finishes first. A stop sent before the run has started holds
  // for the next Execute or Call, which stops at its first statement; a Compile drops a stop
  // sent before it. During a Compile (from Hooks.Poll, which the compile calls between include
  // files) it stops the compile with "Compile reset".
  void Reset();
  bool Running() const;
  bool Compiling() const;
  bool Paused() const;

private:
  ScriptRunResult Run(scr::Routine* routine, bool freshGlobals);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace quelmar
