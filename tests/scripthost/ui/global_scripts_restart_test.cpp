// The user's global scripts outlive the program: the preferences written when the editor closes
// name them with their Auto Run marks, and the next start's first activation lists them again.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../app/config_dir_fixture.h"
#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "frame/main_window_model.h"
#include "netdata/data_browser.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "project/preferences.h"
#include "script_confirmation_guard.h"
#include "scripthost/ui/script_window.h"

namespace quelmar {
namespace {

// Plays two program runs in one process, joined by the preferences: the first imports two scripts
// and saves, the second loads and compares paths and marks in list order. Both use the same global
// FmDataBrowser and FmMainWindow, so the first run's state has to be gone before the second
// starts.
std::vector<ScriptReference> ListedGlobalScripts() {
  std::vector<ScriptReference> listed;
  for (TDocumentWindow* w : FmDataBrowser.Scripts(true))
    listed.push_back({w->PathName(), w->AutoRun()});
  return listed;
}

TEST(GlobalScriptsRestart, PreferencesKeepTheGlobalScriptsAndTheirAutoRunAcrossARestart) {
  ScopedConfigDir config;
  ScopedScriptConfirmation confirmation;
  PrivateTempFolder folder;
  const std::string first = folder.Path() + "/first.pas", second = folder.Path() + "/second.pas";
  for (const std::string& path : {first, second})
    std::ofstream(path) << "Program test;\nbegin\nend.\n";
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  // One program run. FormDestroy comes while the frame still exists, and a failed ASSERT in the
  // body leaves only the body, so this teardown still follows.
  const auto session = [](const std::function<void()>& body) {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true),
                         {InstallNetdataWindows, InstallScripthostWindows, InstallEditorWindows});
    InstallFrameWiring();
    body();
    FmDataBrowser.FormDestroy();
  };
  session([&] {
    ASSERT_TRUE(FmDataBrowser.ImportScript(first, true));
    ASSERT_TRUE(FmDataBrowser.ImportScript(second, true));
    // Only the second script is marked, so a mark lost, or given to both, shows up in the checks
    // below.
    FmDataBrowser.Scripts(true).back()->SetAutoRun(true);
    ASSERT_EQ(SavePreferences(), 0); // what the editor's closing writes
  });
  FmMainWindow = TFmMainWindow{};
  // With the list empty here, whatever the second run lists must come from loading, not from
  // leftovers.
  ASSERT_TRUE(FmDataBrowser.Scripts(true).empty());
  session([&] {
    FmEditShape.LoadStartupPreferences(); // the first activation
    const std::vector<ScriptReference> listed = ListedGlobalScripts();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].PathName, first);
    EXPECT_FALSE(listed[0].AutoRun);
    EXPECT_EQ(listed[1].PathName, second);
    EXPECT_TRUE(listed[1].AutoRun);
  });
  FmMainWindow = TFmMainWindow{};
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::Script, nullptr);
  // The service points at the local dialogs object, so the previous one is put back before that
  // object is destroyed.
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
