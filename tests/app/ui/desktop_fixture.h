// The desktop program's windows (the charts among them) and wiring on the test's frame, in a
// private config folder, with a scratch folder for projects; afterwards the program's project
// services lose the test's file dialogs and the run its presentation.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "../config_dir_fixture.h"
#include "app/frame_host.h"
#include "app/program_project_services.h"
#include "app/ui/desktop_program.h"
#include "charts/ui/charts_windows.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "solver/simulation_driver.h"
#include "ui_fixture.h"

namespace quelmar {

class DesktopTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    ClearProjectModified();
    CreateDesktopWindows(frame_, PlanStartup({}, true), Installers());
    InstallDesktopWiring();
  }
  void TearDown() override {
    // The file dialogs go with the test's windows.
    static TProgramProjectServices withoutDialogs;
    InstallProgramProjectServices(&withoutDialogs);
    ProgramPresentation = nullptr;
    ClearProjectModified();
    UiTest::TearDown();
  }
  // The subsystems' windows the test needs besides the program's own.
  virtual std::vector<WindowInstaller> Installers() const { return {InstallChartsWindows}; }
  // A copy of the example project `name` in the scratch folder.
  std::string CopyExample(const std::string& name) {
    const std::string target = folder_.Path() + name + ".kvx";
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/" + name + ".kvx", target);
    return target;
  }

  ScopedConfigDir config_;
  PrivateTempFolder folder_;
  WindowFrame frame_;
};

} // namespace quelmar
