// The script window's contract on the in-memory editor: running, compile messages and the
// caret, breakpoints and line colours, the paused debugger driven from the idle hook, and the
// file commands with their save questions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "scripthost/script_menu.h"
#include "scripthost/script_window.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

class ScriptWindowTest : public ::testing::Test {
protected:
  void SetUp() override { previous_ = SetDialogService(&dialogs_); }
  void TearDown() override { SetDialogService(previous_); }

  std::vector<std::string> Output() const {
    std::vector<std::string> lines;
    for (const TOutputLine& l : form_.OutputCompiler)
      lines.push_back(l.Text);
    return lines;
  }

  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  TPlainScriptEditor editor_;
  TEditForm form_{editor_};
  TempFolder scratch_;
};

TEST_F(ScriptWindowTest, RunOfTheNewWindowEndsWithTheSingleSuccessLine) {
  EXPECT_EQ(editor_.Lines(), (std::vector<std::string>{"Program test;", "begin", "end."}));
  EXPECT_EQ(form_.Caption, "Untitled");
  form_.Run2Click();
  EXPECT_EQ(Output(), std::vector<std::string>{"Successfully Executed"});
  EXPECT_FALSE(form_.Running());
}

TEST_F(ScriptWindowTest, CompilerMessagesAreRedAndTheCaretStopsOnTheLast) {
  editor_.Type({"program p;", "var i: integer;", "begin", "  i := 'text';", "  j := 1;", "end."});
  form_.Run2Click();
  ASSERT_GE(form_.OutputCompiler.size(), 1u);
  for (const TOutputLine& l : form_.OutputCompiler)
    EXPECT_TRUE(l.Red) << l.Text;
  // Nothing ran: no success line and no run-time error.
  for (const std::string& l : Output())
    EXPECT_EQ(l.find("Successfully"), std::string::npos);
  EXPECT_EQ(editor_.CaretY(), form_.OutputCompiler.size() == 1 ? 4 : 5);
  EXPECT_EQ(form_.StatusPanel, std::to_string(editor_.CaretY()) + ":" + std::to_string(editor_.CaretX()));
}

TEST_F(ScriptWindowTest, RuntimeErrorIsReportedWithItsPosition) {
  editor_.Type({"var a, b: integer;", "begin", "  b := 0;", "  a := 1 div b;", "end."});
  form_.Run2Click();
  ASSERT_EQ(form_.OutputCompiler.size(), 1u);
  const std::string line = form_.OutputCompiler[0].Text;
  EXPECT_EQ(line.rfind("Runtime Error: ", 0), 0u) << line;
  EXPECT_NE(line.find(" at [4:"), std::string::npos) << line;
  EXPECT_NE(line.find("] bytecode pos:"), std::string::npos) << line;
}

TEST_F(ScriptWindowTest, BreakpointTogglesAndLineColoursFollowTheDebugger) {
  editor_.Type({"var i: integer;", "begin", "  i := 1;", "  i := i + 1;", "  i := i + 2;", "end."});
  editor_.SetCaret(4, 3);
  form_.BreakPointMenuClick();
  EXPECT_EQ(form_.ScriptEditorSpecialLineColors(4), TScriptLineColours::Breakpoint);
  editor_.SetCaret(4, 1);
  form_.BreakPointMenuClick();
  EXPECT_EQ(form_.ScriptEditorSpecialLineColors(4), TScriptLineColours::Normal);
  form_.BreakPointMenuClick();

  // Paused at the breakpoint: the idle hook sees the line, steps once, then resumes with Run.
  std::vector<std::pair<int, TScriptLineColours>> seen;
  int idles = 0;
  form_.WaitForEvent = [&] {
    ++idles;
    seen.push_back({form_.ActiveLine(), form_.ScriptEditorSpecialLineColors(form_.ActiveLine())});
    EXPECT_TRUE(form_.Running());
    if (seen.size() == 1)
      form_.StepOverClick();
    else
      form_.Run2Click();
  };
  form_.Run2Click();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(4, TScriptLineColours::ActiveBreakpoint));
  EXPECT_EQ(seen[1], std::make_pair(5, TScriptLineColours::Active));
  EXPECT_EQ(editor_.CaretY(), 5);
  EXPECT_EQ(form_.ActiveLine(), 0);
  EXPECT_EQ(form_.ScriptEditorSpecialLineColors(5), TScriptLineColours::Normal);
  EXPECT_EQ(Output(), std::vector<std::string>{"Successfully Executed"});
}

TEST_F(ScriptWindowTest, StepIntoStartsOnTheFirstLineAndResetStopsTheScript) {
  editor_.Type({"var i: integer;", "begin", "  i := 1;", "  while true do i := i + 1;", "end."});
  int idles = 0;
  form_.WaitForEvent = [&] {
    if (++idles == 1) {
      EXPECT_EQ(form_.ActiveLine(), 3);
      form_.Compile1Click(); // not while running: the pane keeps its state
      form_.Reset1Click();
    }
  };
  form_.StepInto1Click();
  EXPECT_EQ(idles, 1);
  EXPECT_FALSE(form_.Running());
  EXPECT_EQ(form_.ActiveLine(), 0);
  // Stopped as the user asked: said so, not reported as a run-time error.
  EXPECT_EQ(Output(), std::vector<std::string>{ScriptWasReset});
}

// A run that builds strings is reset, another script is opened (its save question answered No)
// and compiled: the new program lays its globals out anew, where the old one kept an integer
// the new one keeps a string, and nothing of the old run may be taken for the new one's.
TEST_F(ScriptWindowTest, CompileOfAnotherScriptAfterAResetRunStartsFromCleanGlobals) {
  editor_.Type({"var i: Integer; s: string;", "begin", "  i := 123456;", "  while True do begin",
                "    s := s + IntToStr(i);", "    i := i + 1;", "  end;", "end."});
  editor_.SetCaret(6, 1);
  form_.BreakPointMenuClick();
  int pauses = 0;
  form_.WaitForEvent = [&] {
    if (++pauses < 3)
      form_.Run2Click(); // resume: the loop goes round again
    else
      form_.Reset1Click();
  };
  form_.Run2Click();
  EXPECT_EQ(pauses, 3);
  ASSERT_FALSE(form_.Running());
  form_.BreakPointMenuClick();

  const fs::path other = scratch_.Dir() / "other.pas";
  std::ofstream(other) << "var s: string; i: Integer; t: string;\nbegin\n  s := s + 'a';\n  t := s + s;\n"
                          "  writeln(t, i);\nend.\n";
  form_.ChooseOpenFile = [&] { return std::optional<std::string>(other.string()); };
  dialogs_.QueueAnswer(mrNo);
  ASSERT_EQ(form_.Open1Click(), other.string());
  form_.Compile1Click();
  EXPECT_EQ(Output(), std::vector<std::string>{"Successfully compiled"});
  form_.Run2Click();
  EXPECT_EQ(Output(), (std::vector<std::string>{"aa0", "Successfully Executed"}));
}

TEST_F(ScriptWindowTest, SaveOfAnUntitledScriptAsksForANewFile) {
  const fs::path target = scratch_.Dir() / "new_script.pas";
  std::vector<std::string> presets;
  form_.ChooseSaveFile = [&](const std::string& preset) -> std::optional<std::string> {
    presets.push_back(preset);
    return target.string();
  };
  std::string renamed;
  form_.RenameNode = [&](const std::string& p) { renamed = p; };
  editor_.Type({"begin", "end."});
  ASSERT_TRUE(form_.Save1Click());
  EXPECT_EQ(presets, std::vector<std::string>{"Untitled"});
  std::string written;
  EXPECT_EQ(ReadFileBytes(target.string(), written), 0);
  EXPECT_EQ(written, "begin\nend.\n");
  EXPECT_EQ(form_.PathName, target.string());
  EXPECT_EQ(form_.Caption, "new_script.pas");
  EXPECT_EQ(renamed, target.string());
  EXPECT_FALSE(editor_.Modified());

  // New makes the window untitled again: the next Save asks for a name once more.
  form_.New1Click();
  EXPECT_EQ(editor_.Lines(), (std::vector<std::string>{"Program Untitled", "Begin", "End"}));
  EXPECT_EQ(form_.Caption, "Untitled");
  form_.ChooseSaveFile = [](const std::string&) { return std::optional<std::string>(); };
  EXPECT_FALSE(form_.Save1Click());
  EXPECT_EQ(form_.PathName, "Untitled");
}

TEST_F(ScriptWindowTest, OpenLoadsTheLinesUnmodified) {
  const fs::path file = scratch_.Dir() / "crlf.pas";
  std::ofstream(file, std::ios::binary) << "begin\r\n  x := 1;\r\nend.\r\n";
  form_.ChooseOpenFile = [&] { return std::optional<std::string>(file.string()); };
  EXPECT_EQ(form_.Open1Click(), file.string());
  EXPECT_EQ(editor_.Lines(), (std::vector<std::string>{"begin", "  x := 1;", "end."}));
  EXPECT_EQ(form_.Caption, "crlf.pas");
  EXPECT_FALSE(editor_.Modified());
  EXPECT_THROW(form_.Open((scratch_.Dir() / "missing.pas").string()), std::exception);
  EXPECT_EQ(form_.PathName, file.string());
}

// A file beyond the source limit is refused before a byte of it is read (a sparse 5 GiB file here),
// and the window keeps its text.
TEST_F(ScriptWindowTest, OpenRefusesAScriptBeyondTheSourceLimitUnread) {
  const fs::path file = scratch_.Dir() / "huge.pas";
  std::ofstream(file) << "begin end.";
  std::error_code ec;
  fs::resize_file(file, std::uintmax_t{5} << 30, ec);
  if (ec) GTEST_SKIP() << "no sparse file of 5 GiB here: " << ec.message();
  const std::vector<std::string> before = editor_.Lines();
  try {
    form_.Open(file.string());
    ADD_FAILURE() << "opened";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Source too large: " + file.string());
  }
  EXPECT_EQ(editor_.Lines(), before);
}

// Closing (and New) of a modified window: Cancel keeps it, No lets it go, Yes saves first, and
// a Yes whose Save As is cancelled keeps the window and its text.
TEST_F(ScriptWindowTest, SaveQuestionGuardsModifiedText) {
  form_.ChooseSaveFile = [](const std::string&) { return std::optional<std::string>(); };
  struct Case {
    int answer;
    bool mayClose;
  };
  for (const Case& c : {Case{mrCancel, false}, Case{mrNo, true}, Case{mrYes, false}}) {
    editor_.Type({"begin", "  { unsaved }", "end."});
    dialogs_.QueueAnswer(c.answer);
    EXPECT_EQ(form_.FormCloseQuery(), c.mayClose) << c.answer;
    EXPECT_EQ(dialogs_.Records().back().text, "Save changes to Untitled?");
    EXPECT_EQ(editor_.Lines()[1], "  { unsaved }");
  }
  editor_.SetModified(false);
  const std::size_t asked = dialogs_.Records().size();
  EXPECT_TRUE(form_.FormCloseQuery());
  EXPECT_EQ(dialogs_.Records().size(), asked);
}

// A menu entry's procedure runs as a run of its window: the window is told it runs (its Reset is
// then enabled), and the window's Reset, or closing it, stops a procedure that never ends.
TEST_F(ScriptWindowTest, ResetAndCloseStopAMenuProcedureThatLoops) {
  editor_.SetLines({"var Item: TMenuItem;", "procedure Spin;", "begin", "  while True do ;", "end;", "begin",
                    "  Item := TMenuItem.Create(MainOrlixMenu);", "  Item.Caption := 'Spin';",
                    "  Item.OnClick := 'Spin';", "  MainOrlixMenu.Items.Add(Item);", "end."});
  editor_.SetModified(false);
  ASSERT_TRUE(form_.compileWithDebug());
  ASSERT_TRUE(form_.executeWithDebug());
  ASSERT_EQ(ScriptMenuEntries().size(), 1u);
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "reset");
    bool shownRunning = false, stoppedByWindow = false;
    form_.Changed = [&] { shownRunning = shownRunning || form_.Running(); };
    // The user's click arrives while the loop handles events, once the window shows the run.
    form_.Engine().Hooks.Poll = [&] {
      if (!shownRunning || stoppedByWindow) return;
      stoppedByWindow = true;
      close ? form_.Close1Click() : form_.Reset1Click();
    };
    // Should the window never learn of the run, nothing it has could end the loop.
    std::atomic<bool> ended{false};
    std::thread rescue([&] {
      for (int i = 0; i < 200 && !ended; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      if (!ended) form_.Engine().Reset();
    });
    std::string error;
    EXPECT_TRUE(RunScriptMenuEntry(0, error)) << error; // stopped as asked: no error box
    ended = true;
    rescue.join();
    EXPECT_TRUE(stoppedByWindow);
    EXPECT_FALSE(form_.Running());
  }
  form_.Changed = nullptr;
}

// The window's own run of a script that never writes: the window learns that it runs before the
// script starts, so its Reset (Ctrl+F2 is the same entry) is offered and stops a silent loop.
TEST_F(ScriptWindowTest, ResetStopsASilentEndlessLoopOfTheWindowsOwnRun) {
  editor_.SetLines({"var i: Integer;", "begin", "  while True do", "    i := i + 1;", "end."});
  editor_.SetModified(false);
  ASSERT_TRUE(form_.compileWithDebug());
  bool shownRunning = false, stoppedByWindow = false;
  form_.Changed = [&] { shownRunning = shownRunning || form_.Running(); };
  form_.Engine().Hooks.Poll = [&] {
    if (!shownRunning || stoppedByWindow) return;
    stoppedByWindow = true;
    form_.Reset1Click();
  };
  // Should the window never learn of the run, nothing it has could end the loop.
  std::atomic<bool> ended{false};
  std::thread rescue([&] {
    for (int i = 0; i < 200 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!ended) form_.Engine().Reset();
  });
  form_.executeWithDebug();
  ended = true;
  rescue.join();
  EXPECT_TRUE(stoppedByWindow);
  EXPECT_FALSE(form_.Running());
  form_.Changed = nullptr;
}

} // namespace
} // namespace quelmar
