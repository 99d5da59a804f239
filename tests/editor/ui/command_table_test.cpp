// Every tool button of the editor that runs a frame command reaches that command, and only that
// one; a button whose command is not served stays disabled with its hint instead of doing nothing.
#include <QAction>
#include <QTabBar>
#include <gtest/gtest.h>

#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "frame/main_window_model.h"
#include "platform/dialogs.h"

namespace quelmar {
namespace {

TEST(CommandTable, EachButtonRunsItsCommandAndNoneIsEnabledAndSilent) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  FmEditShape.FormCreate();
  const TFmMainWindow saved = FmMainWindow;
  FmMainWindow = TFmMainWindow{}; // no command served
  {
    EditForm form;
    // Shows a button's page first: a button of a page not shown is hidden, and so not enabled.
    const auto button = [&form](const std::string& name) {
      auto* pages = form.findChild<QTabBar*>("TabControlMenu");
      for (int page = 0; page < pages->count() && !form.Action(name)->isVisible(); ++page)
        pages->setCurrentIndex(page);
      form.Pull();
      return form.Action(name);
    };
    // No command served: every such button is disabled and keeps its hint.
    for (const auto& [name, command] : FrameButtons()) {
      QAction* b = button(name);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_FALSE(b->isEnabled()) << name << " is enabled without " << command;
      EXPECT_FALSE(b->toolTip().isEmpty()) << name;
    }
    // Recording commands: a trigger reaches its command exactly once and no other.
    std::vector<std::string> ran;
    for (const auto& [name, command] : FrameButtons())
      FmMainWindow.InstallCommand(command, {[&ran, command = command] { ran.push_back(command); }});
    for (const auto& [name, command] : FrameButtons()) {
      // Buttons a project edit may disable (New, Open while a run goes on) are enabled here.
      FmEditShape.Control(name).Enabled = true;
      QAction* b = button(name);
      ASSERT_TRUE(b->isEnabled()) << name;
      ran.clear();
      b->trigger();
      EXPECT_EQ(ran, std::vector<std::string>{command}) << name;
    }
  }
  FmMainWindow = saved;
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
