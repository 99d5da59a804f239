// The script window's widgets follow its model: named controls, the breakpoint pop-up and the
// line colours drawn by the editor, red compiler messages, and the Run menu's states while a
// script is paused.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "app/core_wiring.h"
#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "editor/ui/edit_form.h"
#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "project/preferences.h"
#include "project/project_commands.h"
#include "script_confirmation_guard.h"
#include "scripthost/program_interface.h"
#include "scripthost/script_menu.h"
#include "scripthost/ui/script_editor_widget.h"
#include "scripthost/ui/script_window.h"
#include "scripting/script_engine.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

TEST(ScriptWindowBinding, ControlsCarryTheirNamesAndFollowTheModel) {
  ScriptWindow window;
  for (const char* name : {"ScriptEditor", "OutputCompiler", "ToolBScriptEditor", "StatusPanel"})
    EXPECT_NE(window.findChild<QWidget*>(name), nullptr) << name;
  for (const char* name :
       {"New1", "Open1", "Save1", "Saveas1", "Close1", "Print1", "Run2", "StepOver", "StepInto1", "Compile1",
        "Reset1", "BreakPointMenu", "Undo1", "Redo1", "Selectall1"})
    EXPECT_NE(window.Action(name), nullptr) << name;
  EXPECT_EQ(window.windowTitle(), "Untitled");
  EXPECT_EQ(window.Editor()->toPlainText(), "Program test;\nbegin\nend.");
  EXPECT_EQ(window.Editor()->font().pixelSize(), 13);
  EXPECT_EQ(window.Action("Run2")->shortcut(), QKeySequence(Qt::Key_F9));
  EXPECT_EQ(window.Action("BreakPointMenu")->shortcut(), QKeySequence(Qt::Key_F5));

  // A compiler message: red in the pane, the caret on its line.
  window.Editor()->setPlainText("begin\n  undefinedname := 1;\nend.");
  window.Action("Compile1")->trigger();
  auto* output = window.findChild<QTextEdit*>("OutputCompiler");
  ASSERT_FALSE(output->toPlainText().isEmpty());
  QTextCursor first(output->document());
  first.movePosition(QTextCursor::NextCharacter);
  EXPECT_EQ(first.charFormat().foreground().color(), QColor(Qt::red));
  EXPECT_EQ(window.Editor()->textCursor().blockNumber() + 1, 2);
}

TEST(ScriptWindowBinding, PausedScriptShowsItsLinesAndRunMenuStates) {
  ScriptWindow window;
  window.Editor()->setPlainText("var i: integer;\nbegin\n  i := 1;\n  i := 2;\n  i := 3;\nend.");
  QTextCursor c(window.Editor()->document()->findBlockByNumber(3));
  window.Editor()->setTextCursor(c);
  window.Action("BreakPointMenu")->trigger();
  const auto selections = [&] { return window.Editor()->extraSelections(); };
  // A band across the width and the line's text, both on red.
  ASSERT_EQ(selections().size(), 2);
  EXPECT_EQ(selections()[0].format.background().color(), QColor(Qt::red));

  int idles = 0;
  window.Model().WaitForEvent = [&] {
    ++idles;
    EXPECT_FALSE(window.Action("Compile1")->isEnabled());
    EXPECT_TRUE(window.Action("Reset1")->isEnabled());
    if (idles == 1) {
      // On the breakpoint: red text on white.
      EXPECT_EQ(selections().size(), 2);
      EXPECT_EQ(selections()[0].format.background().color(), QColor(Qt::white));
      window.Action("StepOver")->trigger();
    } else {
      // One line on: the active line white on blue beside the breakpoint's red.
      EXPECT_EQ(selections().size(), 4);
      window.Action("Run2")->trigger();
    }
  };
  window.Action("Run2")->trigger();
  EXPECT_EQ(idles, 2);
  EXPECT_TRUE(window.Action("Compile1")->isEnabled());
  EXPECT_FALSE(window.Action("Reset1")->isEnabled());
  EXPECT_EQ(window.findChild<QTextEdit*>("OutputCompiler")->toPlainText(), "Successfully Executed");
}

// The data browser frees a script window whose script is paused (a project opened meanwhile):
// the script is reset and the window goes only after the run has returned.
TEST(ScriptWindowBinding, WindowFreedWhileItsScriptRunsGoesAfterTheRun) {
  auto document = std::make_unique<ScriptDocument>(nullptr);
  QPointer<ScriptWindow> window = document->Window();
  window->Editor()->setPlainText("var i: integer;\nbegin\n  i := 0;\n  while true do i := i + 1;\nend.");
  int idles = 0;
  window->Model().WaitForEvent = [&] {
    if (++idles == 1) document.reset();
    ASSERT_FALSE(window.isNull());
  };
  window->Model().StepInto1Click();
  EXPECT_EQ(idles, 1);
  ASSERT_FALSE(window.isNull());
  EXPECT_FALSE(window->Model().Running());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

// A project's auto-run script is a script window of the data browser: it runs only on the
// user's Yes, asked every time (No is the default), and never in an unattended run.
TEST(ScriptWindowBinding, AutoRunScriptRunsOnlyWhenTheUserSaysYes) {
  ScopedScriptConfirmation confirmation;
  InstallCoreWiring();
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::Script,
                                     [](TDocumentKind) { return std::make_unique<ScriptDocument>(nullptr); });
  TempFolder scratch;
  const std::string script = (scratch.Dir() / "flag.pas").string();
  std::ofstream(script) << "begin\n  nodialogs := true;\nend.\n";
  ASSERT_TRUE(FmDataBrowser.ImportScript(script, false));
  FmDataBrowser.List(TDocumentKind::Script).back()->SetAutoRun(true);

  struct Case {
    bool unattended;
    int answer; // queued; mrNone: nothing queued
    bool runs;
  };
  for (const Case& c : {Case{false, mrNone, false}, Case{false, mrNo, false}, Case{true, mrYes, false},
                        Case{false, mrYes, true}}) {
    nodialogs = false;
    dialogs.Clear();
    if (c.answer != mrNone) dialogs.QueueAnswer(c.answer);
    SetUnattended(c.unattended);
    OfferAutoRunScripts();
    SetUnattended(false);
    EXPECT_EQ(nodialogs, c.runs) << c.answer;
    EXPECT_EQ(dialogs.Texts(), c.unattended ? std::vector<std::string>{}
                                            : std::vector<std::string>{"Execute script " + script});
  }
  nodialogs = false;
  FmDataBrowser.ResetForNewProject();
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::Script, nullptr);
  SetDialogService(previous);
}

// Run from the script window (F9) or the data browser's entry: with the warning preference
// ticked the user confirms first (No by default, so an unattended run starts nothing); without
// it the script runs at once.
TEST(ScriptWindowBinding, UserRunAsksFirstWhenTheWarningPreferenceIsTicked) {
  ScopedScriptConfirmation confirmation;
  InstallCoreWiring();
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::Script,
                                     [](TDocumentKind) { return std::make_unique<ScriptDocument>(nullptr); });
  TempFolder scratch;
  const std::string script = (scratch.Dir() / "flag.pas").string();
  std::ofstream(script) << "begin\n  nodialogs := true;\nend.\n";
  ASSERT_TRUE(FmDataBrowser.ImportScript(script, false));
  auto* document = static_cast<ScriptDocument*>(FmDataBrowser.List(TDocumentKind::Script).back().get());

  struct Case {
    const char* road;
    bool warn, unattended;
    int answer; // queued; mrNone: nothing queued
    bool asks, runs;
    bool duringRun = false; // a computation holds the boxes meanwhile: the user's own act is still asked
  };
  const Case cases[] = {
      {"F9", true, false, mrYes, true, true},
      {"F9", true, false, mrNo, true, false},
      {"F9", false, false, mrNone, false, true},
      {"browser", true, false, mrYes, true, true},
      {"browser", true, false, mrNo, true, false},
      {"browser", true, true, mrNone, true, false},
      {"browser", false, false, mrNone, false, true},
      {"F9", true, false, mrYes, true, true, true},
      {"browser", true, false, mrYes, true, true, true},
  };
  const bool savedWarn = PreferenceValues.WarnAboutScripts;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.road) + (c.warn ? " warn" : "") + (c.unattended ? " unattended" : "") +
                 (c.duringRun ? " during a run" : ""));
    nodialogs = false;
    dialogs.Clear();
    if (c.answer != mrNone) dialogs.QueueAnswer(c.answer);
    PreferenceValues.WarnAboutScripts = c.warn;
    SetUnattended(c.unattended);
    std::optional<TRunDialogHold> run;
    if (c.duringRun) run.emplace();
    if (std::string(c.road) == "F9") {
      document->Window()->Action("Run2")->trigger();
    } else {
      FmDataBrowser.Selected = FmDataBrowser.NodeOf(document);
      FmDataBrowser.RunScript1Click();
    }
    run.reset();
    SetUnattended(false);
    EXPECT_EQ(nodialogs, c.runs);
    EXPECT_EQ(dialogs.Texts(),
              c.asks ? std::vector<std::string>{"Execute script " + script} : std::vector<std::string>{});
    if (c.asks && !c.unattended) {
      EXPECT_FALSE(dialogs.Records().at(0).answeredUnattended);
    }
  }
  // A script the user runs during a computation shows its own boxes too.
  std::ofstream(script) << "begin\n  ShowMessage('ran');\nend.\n";
  document->Window()->Model().Open(script);
  PreferenceValues.WarnAboutScripts = false;
  for (const char* road : {"F9", "browser"}) {
    SCOPED_TRACE(road);
    dialogs.Clear();
    dialogs.QueueAnswer(mrOk);
    {
      const TRunDialogHold run;
      if (std::string(road) == "F9") {
        document->Window()->Action("Run2")->trigger();
      } else {
        FmDataBrowser.Selected = FmDataBrowser.NodeOf(document);
        FmDataBrowser.RunScript1Click();
      }
    }
    ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"ran"});
    EXPECT_FALSE(dialogs.Records().at(0).answeredUnattended);
  }
  PreferenceValues.WarnAboutScripts = savedWarn;
  nodialogs = false;
  FmDataBrowser.ResetForNewProject();
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::Script, nullptr);
  SetDialogService(previous);
}

// The editor's Script Editor button and the Tools entry bring up the editor's own script window:
// one window, made on first use, that closing only hides and a new project leaves in place.
TEST(ScriptWindowBinding, ScriptEditorCommandShowsTheEditorsOwnScriptWindow) {
  ScopedScriptConfirmation confirmation;
  {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true),
                         {InstallNetdataWindows, InstallScripthostWindows, InstallEditorWindows});
    InstallFrameWiring();
    auto* editor = frame.WindowAs<EditForm>("TFmEditShape");
    ASSERT_NE(editor, nullptr);
    editor->findChild<QTabBar*>("TabControlMenu")->setCurrentIndex(0); // "General"
    auto* mdi = frame.Main()->findChild<QMdiArea*>();
    const auto scriptWindows = [mdi] {
      std::vector<QMdiSubWindow*> found;
      for (QMdiSubWindow* sub : mdi->subWindowList())
        if (dynamic_cast<ScriptWindow*>(sub->widget())) found.push_back(sub);
      return found;
    };
    ASSERT_TRUE(scriptWindows().empty());

    QAction* button = editor->Action("ToolBScript");
    ASSERT_TRUE(button->isEnabled());
    button->trigger();
    ASSERT_EQ(scriptWindows().size(), 1u);
    QPointer<QMdiSubWindow> own = scriptWindows()[0];
    EXPECT_FALSE(own->isHidden());
    EXPECT_EQ(own->windowTitle(), "Untitled");

    own->close();
    ASSERT_FALSE(own.isNull());
    EXPECT_TRUE(own->isHidden());
    frame.Main()->findChild<QAction*>("ScriptEditor1")->trigger();
    EXPECT_EQ(scriptWindows(), std::vector<QMdiSubWindow*>{own.data()});
    EXPECT_FALSE(own->isHidden());

    // The project's scripts go with a new project; the editor's own window stays.
    FmDataBrowser.ResetForNewProject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(own.isNull());
    button->trigger();
    EXPECT_EQ(scriptWindows(), std::vector<QMdiSubWindow*>{own.data()});
    FmDataBrowser.FormDestroy();
  }
  FmMainWindow = TFmMainWindow{};
}

// An entry a script adds to the main menu shows in the frame's menu bar and runs the script's
// procedure; it goes with the script's program.
TEST(ScriptWindowBinding, ScriptMenuEntryInTheFrameRunsTheScriptsProcedure) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true), {InstallNetdataWindows, InstallScripthostWindows});
    const auto entry = [&frame]() -> QAction* {
      for (QAction* a : frame.Main()->menuBar()->actions())
        if (a->text() == "Count") return a;
      return nullptr;
    };
    std::string output;
    {
      ScriptEngine engine;
      RegisterProgramInterface(engine);
      engine.Hooks.Output = [&output](const std::string& text) { output += text; };
      ASSERT_TRUE(engine.Compile("var Item: TMenuItem; n: Integer;\n"
                                 "procedure Step; begin n := n + 1; Writeln(IntToStr(n)); end;\n"
                                 "begin Item := TMenuItem.Create(MainOrlixMenu); Item.Caption := 'Count';\n"
                                 "Item.OnClick := 'Step'; MainOrlixMenu.Items.Add(Item); end."));
      ASSERT_EQ(engine.Execute(), ScriptRunResult::Success);
      QAction* count = entry();
      ASSERT_NE(count, nullptr);
      count->trigger();
      count->trigger();
      EXPECT_EQ(output, "1\n2\n");
      RemoveScriptMenuEntries(engine);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(entry(), nullptr);
  }
  ScriptMenuChanged = nullptr;
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::Script, nullptr);
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
