/*
 * Keeps named variables in numbered slots and evaluates one compiled expression against them.
 * Compiling resolves each name to its slot, so evaluation reads values_ by index and a new value
 * for a known name needs no recompiling. Creating or removing a variable changes what a name
 * resolves to; it sets stale_, and the next GetValue or ReadsVariables compiles the kept text
 * again before using the program.
 */
#include "platform/exprparser.h"

#include <algorithm>

#include "platform/exprparser_program.h"

namespace quelmar {

namespace {

std::string UpperCase(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool IsIdentifier(const std::string& upper) {
  if (upper.empty() || upper == "DIV" || upper == "MOD") return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(upper[0])) return false;
  for (const char c : upper) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

} // namespace

TParser::TParser() {
  for (const char* name : {"A", "B", "C", "D", "E", "T", "X", "Y"})
    SetVar(name, 0.0);
}

void TParser::SetExpression(std::string_view text) {
  // All three are reset before compiling, so a throw from Compile leaves an empty program and no
  // stale mark: the first GetValue after a removed name throws, the next returns 0.
  expression_.clear();
  program_ = {};
  stale_ = false;
  program_ = exprparser_detail::Compile(std::string(text), [this](const std::string& name) {
    const auto it = slotOf_.find(name);
    return it == slotOf_.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
  });
  expression_ = text;
}

double TParser::GetValue() {
  // Passes a copy because SetExpression clears expression_ before it reads its argument.
  if (stale_) SetExpression(std::string(expression_));
  return exprparser_detail::Run(program_, values_, stack_);
}

bool TParser::ReadsVariables() {
  if (stale_) SetExpression(std::string(expression_));
  return std::any_of(program_.code.begin(), program_.code.end(),
                     [](const exprparser_detail::Instr& i) { return i.op == exprparser_detail::PushVar; });
}

void TParser::SetVar(std::string_view name, double value) {
  std::string upper = UpperCase(name);
  if (const auto it = slotOf_.find(upper); it != slotOf_.end()) {
    double& held = values_[it->second];
    if (!(held == value)) ++generation_; // a NaN counts as a change
    held = value;
    return;
  }
  if (!IsIdentifier(upper)) {
    throw EExpressionError(ExprErrorKind::BadName, "Invalid variable name: " + std::string(name));
  }
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    // The old program may still refer to a reused slot; stale_, set below, makes it compile again
    // before it can read the new variable's value.
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    values_[slot] = value;
  } else {
    slot = static_cast<std::uint32_t>(values_.size());
    values_.push_back(value);
  }
  slotOf_.emplace(std::move(upper), slot);
  stale_ = true; // the new name may shadow the constant PI
  ++generation_;
}

bool TParser::VariableExists(std::string_view name) const {
  return slotOf_.count(UpperCase(name)) != 0;
}

std::optional<double> TParser::Value(std::string_view name) const {
  const auto it = slotOf_.find(UpperCase(name));
  if (it == slotOf_.end()) return std::nullopt;
  return values_[it->second];
}

std::vector<std::string> TParser::VariablesRead(std::string_view text) const {
  std::vector<std::string> names;
  // The program itself is dropped; only the lookups count. "B*A+B" gives B, A. PI is listed only
  // when a variable has that name.
  exprparser_detail::Compile(std::string(text), [this, &names](const std::string& name) {
    const auto it = slotOf_.find(name);
    if (it == slotOf_.end()) return std::optional<std::uint32_t>();
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    return std::optional<std::uint32_t>(it->second);
  });
  return names;
}

void TParser::ClearVariable(std::string_view name) {
  const auto it = slotOf_.find(UpperCase(name));
  if (it == slotOf_.end()) return;
  freeSlots_.push_back(it->second);
  slotOf_.erase(it);
  stale_ = true;
  ++generation_;
}

void TParser::ClearVariables() {
  slotOf_.clear();
  values_.clear();
  freeSlots_.clear();
  stale_ = true;
  ++generation_;
}

} // namespace quelmar
