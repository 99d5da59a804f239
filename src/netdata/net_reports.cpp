#include "netdata/net_reports.h"

#include <stdexcept>
#include <utility>

#include "netdata/message_log.h"

namespace quelmar {

namespace {
std::function<void(const std::string&)>& ErrorBoxHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}
std::function<void(const std::string&)>& WarningBoxHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}
std::function<double(const std::string&, double)>& Evaluator() {
  static std::function<double(const std::string&, double)> evaluator;
  return evaluator;
}
}  // namespace

void ShowNetErrorBox(const std::string& text) {
  if (auto& hook = ErrorBoxHook())
    hook(text);
  else
    FmEvents.Memo1Lines.Add(text);
}

void SetNetErrorBoxHook(std::function<void(const std::string&)> hook) { ErrorBoxHook() = std::move(hook); }

void ShowNetWarningBox(const std::string& text) {
  if (auto& hook = WarningBoxHook())
    hook(text);
  else
    FmEvents.Memo1Lines.Add(text);
}

void SetNetWarningBoxHook(std::function<void(const std::string&)> hook) { WarningBoxHook() = std::move(hook); }

double EvaluatePortExpression(const std::string& text, double fHz) {
  auto& evaluator = Evaluator();
  if (!evaluator) throw std::runtime_error("No expression parser for \"" + text + "\"");
  return evaluator(text, fHz);
}

void SetPortExpressionEvaluator(std::function<double(const std::string&, double)> evaluator) {
  Evaluator() = std::move(evaluator);
}

}  // namespace quelmar
