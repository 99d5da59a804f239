// The desktop frame's wiring installed afresh for each test, over headless message boxes whose
// texts the test reads, a private config folder and a scratch folder for project files. Each test
// starts from the editor's creation (the start-up box, stack, solver settings and current level):
// New keeps the box, the stack and the settings of whatever project an earlier test opened.
#pragma once

#include <gtest/gtest.h>

#include "app/frame_host.h"
#include "config_dir_fixture.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/layer_stack.h"
#include "project/substrate_window.h"
#include "solver/simulation_driver.h"

namespace quelmar {

class FrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    FmEditShape.FormCreate();
    ProgressForm = TProgressForm{};
    FmMainWindow = TFmMainWindow{};
    FmEvents.Memo1.Lines.Clear();
    DataForm = TDataForm{};
    OKRightDlg = TOKRightDlg{}; // the layer dialog keeps the texts of its last use
    DataFormServices = {};
    InstallFrameWiring();
  }
  void TearDown() override {
    ProgramPresentation = nullptr;
    DataFormServices = {};
    SetDialogService(previous_);
  }
  ScopedConfigDir config_;
  PrivateTempFolder folder_;
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
};

} // namespace quelmar
