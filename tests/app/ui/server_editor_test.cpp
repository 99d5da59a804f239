// The automation server's editor on the program's windows: Open shows the frame with the
// editor's "Cl&ose Server Editor" item and waits (serving the host's read-only calls, refusing
// the changing ones) until the user closes it; the user's edits come back as changed data.
#include <QAction>
#include <QTimer>

#include "app/automation_open_project.h"
#include "app/frame_host.h"
#include "app/server_editor.h"
#include "app/ui/desktop_program.h"
#include "app/ui/embedded_server.h"
#include "automation/orlix_server.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "frame/ui/main_window.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "run_verdict.h"
#include "solver_settings/solver_state.h"
#include "ui_fixture.h"

namespace quelmar {
namespace {

class ServerEditorTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    EmbeddedMode = true;
    FmMainWindow.ShowMainForm = false;
    CreateDesktopWindows(frame_, PlanStartup({"-EMBEDDING"}, true), {InstallEditorWindows});
    InstallDesktopWiring();
    project_.ServerEditor = [] { return WaitForServerEditor(); };
    ClearProjectModified();
  }
  void TearDown() override {
    EmbeddedMode = false;
    ClearProjectModified();
    UiTest::TearDown();
  }
  QAction* CloseItem() { return frame_.WindowAs<EditForm>("TFmEditShape")->Action("CloseServerEditor1"); }

  WindowFrame frame_;
  TOpenProject project_;
  TOrlix server_{project_};
};

TEST_F(ServerEditorTest, OpenWaitsForCloseServerEditorAndReportsTheUsersEdit) {
  ASSERT_NE(CloseItem(), nullptr);
  EXPECT_FALSE(CloseItem()->isVisible());
  EXPECT_FALSE(frame_.Main()->isVisible());
  bool ranWhileOpen = false;
  QTimer::singleShot(0, [&] {
    ranWhileOpen = true;
    EXPECT_TRUE(frame_.Main()->isVisible());
    EXPECT_TRUE(CloseItem()->isVisible());
    EXPECT_TRUE(server_.Busy());
    // The host's calls go on meanwhile: reading is served, changing the structure is refused.
    std::int32_t bits = -1;
    EXPECT_EQ(server_.GetSolutionState(bits), S_OK);
    EXPECT_EQ(server_.SetFrequencies(1, {1e9}), RPC_E_CALL_REJECTED);
    EXPECT_EQ(server_.StructureDefinitionBegin(), RPC_E_CALL_REJECTED);
    std::int32_t changed = 0;
    EXPECT_EQ(server_.Open(changed), RPC_E_CALL_REJECTED);
    // The user edits, then closes the editor: Cancel on the save question keeps it open.
    MarkProjectModified();
    dialogs_.QueueAnswer(mrCancel);
    CloseItem()->trigger();
    EXPECT_TRUE(CloseItem()->isVisible());
    EXPECT_TRUE(frame_.Main()->isVisible());
    dialogs_.QueueAnswer(mrNo);
    CloseItem()->trigger();
  });
  std::int32_t changed = -1;
  ASSERT_EQ(server_.Open(changed), S_OK);
  EXPECT_TRUE(ranWhileOpen);
  EXPECT_EQ(changed, SM_PortPars);
  EXPECT_FALSE(frame_.Main()->isVisible());
  EXPECT_FALSE(CloseItem()->isVisible());
  EXPECT_FALSE(FmMainWindow.ShowMainForm);
  EXPECT_FALSE(server_.Busy());
  const std::vector<std::string> texts = dialogs_.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], ServerEditorInfoText);
  EXPECT_EQ(texts[1], CloseServerEditorQuestion);
  // The host's changing calls are served again.
  EXPECT_EQ(server_.SetFrequencies(1, {1e9}), S_OK);
}

TEST_F(ServerEditorTest, ComputationFromTheServerEditorGivesTheHostPortParameters) {
  std::int32_t bits = 0;
  ServerSolutionStateBit = [&](int bit) { server_.AddSolutionStateBits(bit); };
  server_.SolutionState = SM_Frequency | SM_Geometry;
  TFrameHost host;
  EXPECT_FALSE(host.CloseServerEditorVisible());
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(host.CloseServerEditorVisible());
    // The computation's end: its results in the store, then the bit.
    OwnedComplexMatrix y(1, 1);
    InsertResultMatrix(1.0, 0, y.Get(), 1);
    ProjectResults.ResultsAvailable = true;
    TRunVerdictForTests::SetResultsValid(true);
    host.SetSolutionStateBit(SM_PortPars);
    CloseItem()->trigger();
  });
  std::int32_t changed = -1;
  ASSERT_EQ(server_.Open(changed), S_OK);
  ServerSolutionStateBit = nullptr;
  EXPECT_EQ(server_.GetSolutionState(bits), S_OK);
  EXPECT_EQ(bits, SM_Frequency | SM_Geometry | SM_PortPars);
  EXPECT_EQ(changed, 0);
  CreateResultLists();
  ProjectResults.ResultsAvailable = false;
  TRunVerdictForTests::SetResultsValid(false);
}

} // namespace
} // namespace quelmar
