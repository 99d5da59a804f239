#include "layout/layout_services.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quelmar {

TLayoutServices LayoutServices;
TLayoutRecord LayoutRecord;

void LogAdd(const std::string& line) {
  if (LayoutServices.AppendLog)
    LayoutServices.AppendLog(line);
  else
    LayoutRecord.LogLines.push_back(line);
}

int LogIndexOf(const std::string& line) {
  if (LayoutServices.LogIndexOf) return LayoutServices.LogIndexOf(line);
  for (std::size_t i = 0; i < LayoutRecord.LogLines.size(); ++i)
    if (LayoutRecord.LogLines[i] == line) return static_cast<int>(i);
  return -1;
}

void LogAddOnce(const std::string& line) {
  if (LogIndexOf(line) < 0) LogAdd(line);
}

void ShowStatus(const std::string& text) {
  if (LayoutServices.SetStatusText)
    LayoutServices.SetStatusText(text);
  else
    LayoutRecord.StatusText = text;
}

void RedrawLayout(bool with3D) {
  ++LayoutRecord.DrawShapesCalls;
  if (LayoutServices.DrawShapes) LayoutServices.DrawShapes(with3D);
}

void OpenHelpTopic(int topic) {
  if (LayoutServices.ShowHelpTopic)
    LayoutServices.ShowHelpTopic(topic);
  else
    LayoutRecord.HelpTopics.push_back(topic);
}

bool AskAbortTooManyCells(const std::string& text) {
  if (LayoutServices.AskAbortIgnore) return LayoutServices.AskAbortIgnore(text);
  LayoutRecord.Questions.push_back(text);
  return false;  // unattended answer: Ignore, the shape is meshed as asked
}

void ClearAsymptoticInfoService() {
  if (LayoutServices.ClearAsymptoticInfo) LayoutServices.ClearAsymptoticInfo();
}

void NotifyPortsChanged(int portCount) {
  if (LayoutServices.PortsChanged) LayoutServices.PortsChanged(portCount);
}

void NotifyShapeRemoving(TMyShape* shape) {
  if (LayoutServices.ShapeRemoving) LayoutServices.ShapeRemoving(shape);
}

void RefreshPlots(bool anyway) {
  if (LayoutServices.PlotData) LayoutServices.PlotData(anyway);
}

double TextToFloat(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  const std::string t = text.substr(b, e - b);
  bool ok = !t.empty();
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      ok = false;
  double v = 0.0;
  if (ok) {
    // strtod honours the C locale's decimal point; the program never changes LC_NUMERIC, and the
    // character filter above already refuses a ','.
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    ok = end == t.c_str() + t.size() && std::isfinite(v);
  }
  if (!ok) throw std::invalid_argument("'" + text + "' is not a valid floating point value");
  return v;
}

double EvaluateExpressionAt(const std::string& text, double fHz) {
  if (LayoutServices.EvaluateAtFrequency) return LayoutServices.EvaluateAtFrequency(text, fHz);
  bool blank = true;
  for (char c : text)
    if (c != ' ') blank = false;
  if (blank) return 0.0;
  return TextToFloat(text);
}

std::string FormatGeneral8(double v) {
  if (v == 0.0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7E", v);  // d.dddddddE+xx: 8 significant digits
  std::string s(buf);
  const std::size_t ePos = s.find('E');
  std::string mant = s.substr(0, ePos);
  const int exp = std::atoi(s.c_str() + ePos + 1);
  const bool neg = mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  if (exp < -5 || exp >= 8) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%04d", exp < 0 ? '-' : '+', std::abs(exp));
    out += eb;
  } else if (exp < 0) {
    out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
  } else {
    const std::size_t intLen = static_cast<std::size_t>(exp) + 1;
    if (digits.size() <= intLen) {
      out = digits + std::string(intLen - digits.size(), '0');
    } else {
      out = digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
  }
  return neg ? "-" + out : out;
}

}  // namespace quelmar

#include "layout/solver_values.h"
#include "layout/state.h"

namespace quelmar {

void InvalidateResults() {
  ResultFrequencyCount = 0;
  ClearAsymptoticInfoService();
  ProjectModified = true;
  ResultsValid = false;
}

}  // namespace quelmar
