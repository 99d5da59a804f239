#include "scripting/script_engine.h"

namespace quelmar {

union ScriptSlot {
  std::int64_t i;
  double d;
  void* p;
};

std::string ScriptRuntimeError::Report() const {
  return "Runtime Error: " + text + " at [" + std::to_string(row) + ":" + std::to_string(col) +
         "] bytecode pos:" + std::to_string(proc) + ":" + std::to_string(pos);
}

namespace {
[[noreturn]] void NotYet() {
  throw ScriptError("not available");
}
} // namespace

std::string ScriptValue::TypeName() const {
  return {};
}
std::int64_t ScriptValue::AsInteger() const {
  NotYet();
}
void ScriptValue::SetInteger(std::int64_t) {
  NotYet();
}
double ScriptValue::AsReal() const {
  NotYet();
}
void ScriptValue::SetReal(double) {
  NotYet();
}
bool ScriptValue::AsBoolean() const {
  NotYet();
}
void ScriptValue::SetBoolean(bool) {
  NotYet();
}
char ScriptValue::AsChar() const {
  NotYet();
}
void ScriptValue::SetChar(char) {
  NotYet();
}
std::string ScriptValue::AsString() const {
  NotYet();
}
void ScriptValue::SetString(std::string_view) {
  NotYet();
}
int ScriptValue::FieldCount() const {
  return 0;
}
ScriptValue ScriptValue::Field(std::string_view) const {
  NotYet();
}
ScriptValue ScriptValue::Field(int) const {
  NotYet();
}
std::int64_t ScriptValue::Low() const {
  NotYet();
}
std::int64_t ScriptValue::High() const {
  NotYet();
}
std::int64_t ScriptValue::Length() const {
  NotYet();
}
ScriptValue ScriptValue::Element(std::int64_t) const {
  NotYet();
}
void ScriptValue::SetLength(std::int64_t) {
  NotYet();
}
std::shared_ptr<ScriptHostObject> ScriptValue::AsObject() const {
  NotYet();
}
void ScriptValue::SetObject(std::shared_ptr<ScriptHostObject>) {
  NotYet();
}

ScriptValue ScriptCall::Arg(int index) const {
  return args_.at(static_cast<std::size_t>(index));
}
ScriptValue ScriptCall::Result() const {
  return result_;
}

struct ScriptEngine::Impl {
  std::vector<ScriptCompileMessage> messages;
  ScriptRuntimeError error;
};

ScriptEngine::ScriptEngine() : impl_(std::make_unique<Impl>()) {}
ScriptEngine::~ScriptEngine() = default;
void ScriptEngine::AddIntegerConstant(std::string_view, std::int64_t) {}
void ScriptEngine::AddRealConstant(std::string_view, double) {}
void ScriptEngine::AddStringConstant(std::string_view, std::string_view) {}
void ScriptEngine::AddBooleanConstant(std::string_view, bool) {}
void ScriptEngine::AddType(std::string_view, std::string_view) {}
void ScriptEngine::AddRoutine(std::string_view, ScriptHostRoutine) {}
void ScriptEngine::AddVariable(std::string_view, std::string_view) {}
void ScriptEngine::AddBooleanPointer(std::string_view, bool*) {}
void ScriptEngine::AddClass(std::string_view, std::string_view) {}
void ScriptEngine::AddMethod(std::string_view, std::string_view, ScriptHostRoutine) {}
void ScriptEngine::AddProperty(std::string_view, std::string_view, ScriptHostRoutine, ScriptHostRoutine,
                               bool) {}
void ScriptEngine::AddObjectVariable(std::string_view, std::string_view, std::shared_ptr<ScriptHostObject>) {}
bool ScriptEngine::Compile(std::string_view, const ScriptSourceOptions& options) {
  impl_->messages = {{"Compiler not built yet", 1, 1, options.fileName}};
  return false;
}
const std::vector<ScriptCompileMessage>& ScriptEngine::CompileMessages() const {
  return impl_->messages;
}
bool ScriptEngine::Compiled() const {
  return false;
}
ScriptValue ScriptEngine::Global(std::string_view) {
  return {};
}
ScriptRunResult ScriptEngine::Execute() {
  if (Hooks.AfterExecute) Hooks.AfterExecute();
  return ScriptRunResult::Error;
}
const ScriptRuntimeError& ScriptEngine::LastError() const {
  return impl_->error;
}
void ScriptEngine::SetBreakpoint(int, bool) {}
void ScriptEngine::ToggleBreakpoint(int) {}
bool ScriptEngine::HasBreakpoint(int) const {
  return false;
}
void ScriptEngine::ClearBreakpoints() {}
void ScriptEngine::StepInto() {}
void ScriptEngine::StepOver() {}
void ScriptEngine::Pause() {}
void ScriptEngine::Resume() {}
void ScriptEngine::Reset() {}
bool ScriptEngine::Running() const {
  return false;
}
bool ScriptEngine::Paused() const {
  return false;
}
int ScriptEngine::ActiveRow() const {
  return 0;
}

} // namespace quelmar
