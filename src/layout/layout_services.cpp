/*
 * Gives the layout core free functions that forward to one process-wide services object, so
 * callers need no reference to the windows. Each forwarder looks that object up again through
 * ProgramLayoutServices, so an installation takes effect from the next call. The base class
 * methods here write to the shared LayoutRecord or read plain numbers.
 */
#include "layout/layout_services.h"

#include <string>
#include <utility>

#include "platform/dialogs.h"
#include "platform/number_text.h"

namespace quelmar {

TLayoutRecord LayoutRecord;

namespace {

TLayoutServices* installedServices = nullptr;

double PlainNumber(const std::string& text) {
  bool blank = true;
  // Only spaces count as blank: "" and "  " give 0, while a lone tab goes on to StrToFloat.
  for (char c : text)
    if (c != ' ') blank = false;
  if (blank) return 0.0;
  return StrToFloat(text);
}

} // namespace

void TLayoutServices::SetStatusText(const std::string& text) {
  LayoutRecord.StatusText = text;
}
void TLayoutServices::ShowHelpTopic(int topic) {
  LayoutRecord.HelpTopics.push_back(topic);
}
// The frequency is ignored, so "2.5" gives 2.5 at any value of it.
double TLayoutServices::EvaluateAtFrequency(const std::string& text, double) {
  return PlainNumber(text);
}
double TLayoutServices::Evaluate(const std::string& text) {
  return PlainNumber(text);
}

TLayoutServices& ProgramLayoutServices() {
  static TLayoutServices headless;
  return installedServices ? *installedServices : headless;
}

// Ownership stays with the caller; passing the returned pointer back in later restores the
// previous services.
TLayoutServices* InstallProgramLayoutServices(TLayoutServices* services) {
  return std::exchange(installedServices, services);
}

void ShowStatus(const std::string& text) {
  ProgramLayoutServices().SetStatusText(text);
}

void RedrawLayout(bool with3D) {
  // Counted before forwarding, so redraws are recorded even when installed services override
  // DrawShapes.
  ++LayoutRecord.DrawShapesCalls;
  ProgramLayoutServices().DrawShapes(with3D);
}

void OpenHelpTopic(int topic) {
  ProgramLayoutServices().ShowHelpTopic(topic);
}

bool AskAbortTooManyCells(const std::string& text) {
  // Any result but mrAbort lets meshing go on.
  return MessageDlg(text, mtWarning, {mbAbort, mbIgnore}, 0, mrIgnore) == mrAbort;
}

void ClearAsymptoticInfoService() {
  ProgramLayoutServices().ClearAsymptoticInfo();
}

void NotifyPortsChanged(int portCount) {
  ProgramLayoutServices().PortsChanged(portCount);
}

void NotifyShapeRemoving(TMyShape* shape) {
  ProgramLayoutServices().ShapeRemoving(shape);
}

void RefreshPlots(bool anyway) {
  ProgramLayoutServices().PlotData(anyway);
}

double EvaluateExpressionAt(const std::string& text, double fHz) {
  return ProgramLayoutServices().EvaluateAtFrequency(text, fHz);
}

double EvaluateExpressionText(const std::string& text) {
  return ProgramLayoutServices().Evaluate(text);
}

} // namespace quelmar

#include "layout/solver_values.h"
#include "layout/state.h"

namespace quelmar {

// Unlike the forwarders above, this calls MarkProjectModified rather than the services object.
void InvalidateResults() {
  MarkProjectModified(StaleComputed);
}

} // namespace quelmar
