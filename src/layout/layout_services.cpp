#include "layout/layout_services.h"

#include <string>

#include "platform/dialogs.h"
#include "platform/number_text.h"

namespace quelmar {

TLayoutServices LayoutServices;
TLayoutRecord LayoutRecord;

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
  return MessageDlg(text, mtWarning, {mbAbort, mbIgnore}, 0, mrIgnore) == mrAbort;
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

namespace {
double PlainNumber(const std::string& text) {
  bool blank = true;
  for (char c : text)
    if (c != ' ') blank = false;
  if (blank) return 0.0;
  return StrToFloat(text);
}
} // namespace

double EvaluateExpressionAt(const std::string& text, double fHz) {
  if (LayoutServices.EvaluateAtFrequency) return LayoutServices.EvaluateAtFrequency(text, fHz);
  return PlainNumber(text);
}

double EvaluateExpressionText(const std::string& text) {
  if (LayoutServices.Evaluate) return LayoutServices.Evaluate(text);
  return PlainNumber(text);
}

} // namespace quelmar

#include "layout/solver_values.h"
#include "layout/state.h"

namespace quelmar {

void InvalidateResults() {
  MarkProjectModified(StaleComputed);
}

} // namespace quelmar
