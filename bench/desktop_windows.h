// The windows of every subsystem, as the desktop program's main installs them, for the
// benchmarks that run the whole desktop program (they link every subsystem's window library).
#pragma once

#include <vector>

#include "app/ui/desktop_program.h"
#include "cadexchange/ui/cadexchange_windows.h"
#include "charts/ui/charts_windows.h"
#include "design/ui/design_windows.h"
#include "editor/ui/edit_form.h"
#include "fieldviews/ui/fieldviews_windows.h"
#include "glviews/ui/glviews_windows.h"
#include "netdata/ui/data_browser_window.h"
#include "project/ui/project_windows.h"
#include "scripthost/ui/script_window.h"

namespace quelmar {

inline const std::vector<WindowInstaller> kDesktopSubsystemWindows = {
    InstallCadexchangeWindows, InstallEditorWindows,     InstallChartsWindows,
    InstallNetdataWindows,     InstallProjectWindows,    InstallDesignWindows,
    InstallScripthostWindows,  InstallFieldviewsWindows, InstallGlviewsWindows};

} // namespace quelmar
