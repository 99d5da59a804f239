#include "project/solver_section_link.h"

#include "netdata/data_browser.h"
#include "netdata/waveguide_window.h"
#include "platform/message_log.h"
#include "platform/pascal_text.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "solver/current_file.h"
#include "solver/settings_section.h"
#include "solver_settings/solver_state.h"

#include <exception>
#include <functional>
#include <utility>

namespace quelmar {

void WriteProjectSolverSection(PascalTextWriter& w, const std::string& /*fileName*/) {
  DataForm.CollectSolverData(ProjectSolverData);
  // The calibration window's box, file and port checks, and whether the editor offers it.
  ProjectSolverData.CalibrationToolEnabled = ProjectView.WaveguideCalibrationEnabled;
  ProjectSolverData.CalibrationChecked = FmWaveguide.CbCalibration;
  if (FmWaveguide.CbCalibration) ProjectSolverData.CalFile = FmWaveguide.CalFile;
  ProjectSolverData.CalibrationAtPort = {FmWaveguide.EnableCalibrationatPort1Checked,
                                         FmWaveguide.EnableCalibrationatPort2Checked};
  if (ProjectServices.CollectInterpolationSettings)
    ProjectServices.CollectInterpolationSettings(ProjectSolverData);
  WriteSolverSection(w, ProjectSolverData);
}

std::string LoadProjectCalibration(const std::string& name) {
  // The browser lists the file without changing the project's own load commands.
  std::function<void()> notice = std::exchange(FmDataBrowser.SourcesChanged, nullptr);
  std::string error;
  FmWaveguide.LoadCalFile(name, error);
  FmDataBrowser.SourcesChanged = std::move(notice);
  return error;
}

namespace {

// Without the windows that own side documents: their references are kept and a missing
// document is reported in the message log.
class LoggingSectionHost : public SolverSectionHost {
public:
  void LogEvent(const std::string& line) override { LogAdd(line); }
  std::string LoadCalFile(const std::string& name) override { return LoadProjectCalibration(name); }
};

} // namespace

void ReadProjectSolverSection(PascalTextReader& r, const std::string& fileName, SolverSectionHost* host) {
  LoggingSectionHost headless;
  try {
    ReadSolverSection(r, fileName, ProjectSolverData, host ? *host : headless);
  } catch (const std::exception& e) {
    // A layer value whose expression cannot be evaluated ends the section like any other fault.
    if (FileErrorText.empty()) FileErrorText = e.what();
  }
  // The window takes the project's lengths and, when its file was loaded, the port checks; a
  // calibration that failed to load leaves the project uncalibrated (the reader logged it).
  FmWaveguide.awg = ProjectSolverData.awg;
  FmWaveguide.shortLength = ProjectSolverData.shortLength;
  FmWaveguide.SetPortChecks(ProjectSolverData.CalibrationAtPort[0], ProjectSolverData.CalibrationAtPort[1]);
  SavedByVersion = ProjectSolverData.ProjectVersionText;
  ResultsFileStamp = ProjectSolverData.ResultsStamp;
  DataForm.ShowSolverData(ProjectSolverData);
  if (ProjectServices.ShowInterpolationSettings) ProjectServices.ShowInterpolationSettings(ProjectSolverData);
}

} // namespace quelmar
