// Per-test set-up of the widget tests: recorded dialogs in place of message boxes, the run
// flags and the frame's models back at rest.
#pragma once

#include <gtest/gtest.h>

#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

class UiTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    SetSimulationRunning(false);
    SolvingSystem = AbortRequested = false;
    ProgressForm = TProgressForm{};
    FmMainWindow = TFmMainWindow{};
    FmEvents.Memo1.Lines.Clear();
  }
  void TearDown() override {
    SetDialogService(previous_);
    SetSimulationRunning(false);
    SolvingSystem = AbortRequested = false;
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
};

} // namespace quelmar
