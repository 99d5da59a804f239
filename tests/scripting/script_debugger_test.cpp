// The debugger driven by a scripted controller (the idle hook plays the user), reset from
// outside, and the run's bounds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "scripting/script_engine.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// Rows are numbered from 1 in the source below.
const char* const kSteps = "procedure P;\n"    // 1
                           "begin\n"           // 2
                           "  writeln('p');\n" // 3
                           "end;\n"            // 4
                           "var i: Integer;\n" // 5
                           "begin\n"           // 6
                           "  i := 1;\n"       // 7
                           "  P;\n"            // 8
                           "  i := 2;\n"       // 9
                           "  P;\n"            // 10
                           "  writeln(i);\n"   // 11
                           "end.\n";

class Debugger : public ::testing::Test {
protected:
  ScriptEngine e;
  std::string out;
  std::vector<int> stops, breaks;
  std::deque<char> commands; // i = step into, o = step over, r = resume, x = reset
  int afterCount = 0;

  void SetUp() override {
    e.Hooks.Output = [this](const std::string& s) { out += s; };
    e.Hooks.LineInfo = [this](int row) { stops.push_back(row); };
    e.Hooks.Breakpoint = [this](int row) { breaks.push_back(row); };
    e.Hooks.AfterExecute = [this] { ++afterCount; };
    e.Hooks.Idle = [this] {
      ASSERT_TRUE(e.Paused());
      ASSERT_FALSE(commands.empty()) << "paused with no command left";
      char c = commands.front();
      commands.pop_front();
      switch (c) {
      case 'i':
        e.StepInto();
        break;
      case 'o':
        e.StepOver();
        break;
      case 'r':
        e.Resume();
        break;
      default:
        e.Reset();
        break;
      }
    };
  }
};

TEST_F(Debugger, StepIntoAndOverVisitTheExpectedRows) {
  ASSERT_TRUE(e.Compile(kSteps));
  commands = {'i', 'i', 'i', 'o', 'o', 'r'};
  e.StepInto(); // armed before the run: stop on the first line
  EXPECT_EQ(e.Execute(), ScriptRunResult::Success);
  EXPECT_EQ(stops, (std::vector<int>{7, 8, 3, 9, 10, 11}));
  EXPECT_EQ(out, "p\np\n2\n");
  EXPECT_EQ(afterCount, 1);
  EXPECT_FALSE(e.Running());
}

TEST_F(Debugger, BreakpointPausesEachTimeItsLineRuns) {
  ASSERT_TRUE(e.Compile(kSteps));
  e.ToggleBreakpoint(3);
  e.ToggleBreakpoint(9);
  e.ToggleBreakpoint(9); // twice: off again
  EXPECT_TRUE(e.HasBreakpoint(3));
  EXPECT_FALSE(e.HasBreakpoint(9));
  commands = {'r', 'o', 'r'};
  EXPECT_EQ(e.Execute(), ScriptRunResult::Success);
  EXPECT_EQ(breaks, (std::vector<int>{3, 3}));
  EXPECT_EQ(stops,
            (std::vector<int>{3, 3, 11})); // the step over from P's line returns to the caller's next line
}

TEST_F(Debugger, ResetWhilePausedRunsFinallyBlocks) {
  ASSERT_TRUE(e.Compile("var i: Integer;\nbegin\n  try\n    for i := 1 to 3 do\n      writeln(i);\n  "
                        "finally\n    writeln('cleanup');\n"
                        "  end;\n  writeln('after');\nend."));
  e.SetBreakpoint(5, true);
  commands = {'r', 'x'};
  EXPECT_EQ(e.Execute(), ScriptRunResult::Reset);
  EXPECT_EQ(out, "1\ncleanup\n");
  EXPECT_EQ(afterCount, 1);
}

TEST_F(Debugger, ResetFromAnotherThreadStopsAnEndlessLoop) {
  ASSERT_TRUE(e.Compile("var i: Integer;\nbegin\n  try\n    while True do\n      i := i + 1;\n  except\n    "
                        "writeln('not here');\n"
                        "  end;\nend."));
  std::thread stopper([this] {
    while (!e.Running())
      std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    e.Reset();
  });
  EXPECT_EQ(e.Execute(), ScriptRunResult::Reset);
  stopper.join();
  EXPECT_EQ(out, ""); // a reset is no exception: except blocks do not catch it
}

TEST_F(Debugger, ResetInsideAHostRoutineTakesEffectWhenItReturns) {
  e.AddRoutine("procedure Stop", [](ScriptCall& c) {
    c.Engine().Reset();
    c.Engine().Hooks.Output("host done\n");
  });
  ASSERT_TRUE(e.Compile("begin try Stop; writeln('x'); finally writeln('f'); end; end."));
  EXPECT_EQ(e.Execute(), ScriptRunResult::Reset);
  EXPECT_EQ(out, "host done\nf\n");
  // the next run is not affected
  out.clear();
  ASSERT_TRUE(e.Compile("begin writeln('again'); end."));
  EXPECT_EQ(e.Execute(), ScriptRunResult::Success);
  EXPECT_EQ(out, "again\n");
}

// A stop that arrives before its run has started (a watchdog, the window's Reset while the run
// is being set up) holds for that run, and for no later one.
TEST_F(Debugger, AStopSentBeforeTheRunStartsHoldsForThatRunOnly) {
  int reached = 0;
  e.AddRoutine("procedure Reached", [&](ScriptCall&) { ++reached; });
  ASSERT_TRUE(e.Compile("begin\n  Reached;\nend."));
  e.Reset();
  EXPECT_EQ(e.Execute(), ScriptRunResult::Reset);
  EXPECT_EQ(reached, 0);
  EXPECT_EQ(e.Execute(), ScriptRunResult::Success);
  EXPECT_EQ(reached, 1);
  e.Reset();
  EXPECT_EQ(e.Call("Nothing"), ScriptRunResult::Error); // no run: the stop still waits
  EXPECT_EQ(e.Execute(), ScriptRunResult::Reset);
  EXPECT_EQ(reached, 1);
  // A stop sent before a compile was meant for the program it replaces.
  e.Reset();
  ASSERT_TRUE(e.Compile("begin\n  Reached;\nend."));
  EXPECT_EQ(e.Execute(), ScriptRunResult::Success);
  EXPECT_EQ(reached, 2);
  EXPECT_EQ(afterCount, 5);
}

TEST_F(Debugger, PollHookRunsDuringALongLoopAndCanReset) {
  ASSERT_TRUE(e.Compile("var i: Integer; begin try repeat until False; finally writeln('f'); end; end."));
  int polls = 0;
  e.Limits.pollMilliseconds = 5;
  e.Hooks.Poll = [&] {
    EXPECT_TRUE(e.Running());
    if (++polls == 3) e.Reset();
  };
  EXPECT_EQ(e.Execute(), ScriptRunResult::Reset);
  // The timer may fire once more while the finally block runs: the window keeps polling events
  // until the script has really ended.
  EXPECT_GE(polls, 3);
  EXPECT_EQ(out, "f\n");
}

TEST(ScriptBounds, MemoryAndRecursionAreLimited) {
  ScriptEngine e;
  e.Limits.maxHeapBytes = 1 << 20;
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"var s: string; begin s := 'x'; while True do s := s + s; end.", "Out of memory"},
      {"var a: array[0..1000000000] of Double; begin a[5] := 1; end.", "Out of memory"},
      {"function F(n: Integer): Integer; begin Result := F(n + 1); end; begin F(0); end.", "Stack overflow"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(e.Compile(c.source)) << c.source;
    EXPECT_EQ(e.Execute(), ScriptRunResult::Error) << c.source;
    EXPECT_EQ(e.LastError().text, c.error) << c.source;
  }
  // Deep recursion through deeply nested expressions ends on the machine-stack bound, not in a crash.
  std::string deep = "function F(n: Integer): Integer; begin Result := ";
  for (int k = 0; k < 60; ++k)
    deep += "n + (";
  deep += "F(n + 1)" + std::string(60, ')') + "; end; begin F(0); end.";
  e.Limits.maxCallDepth = 100000;
  ASSERT_TRUE(e.Compile(deep)) << e.CompileMessages().at(0).text;
  EXPECT_EQ(e.Execute(), ScriptRunResult::Error);
  EXPECT_EQ(e.LastError().text, "Stack overflow");
}

// Runs `body` on a thread with a stack of `bytes`, so that a recursion as deep as the source is
// long overflows the same way whatever stack the machine gives its main thread.
void OnStackOf(std::size_t bytes, void (*body)(void*), void* arg) {
  struct Call {
    void (*body)(void*);
    void* arg;
  } call{body, arg};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  const auto start = [](void* p) -> void* {
    auto* c = static_cast<Call*>(p);
    c->body(c->arg);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, start, &call), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// A chain of binary operations grows with the source, not with the nesting: 50,000 terms (a few
// hundred KB of script) of every kind that chains run and give the chain's value, also where a
// conversion, a call, a comparison, parentheses, a sign or a not takes the chain as its operand,
// while parentheses, signs, nots and calls nested as deep are refused when compiled. Each case
// compiles and runs on a stack of 1 MB.
TEST(ScriptBounds, LongChainsRunAndDeepNestingIsRefused) {
  constexpr int kTerms = 50000;
  const auto chain = [](const std::string& first, const std::string& op, const std::string& term) {
    std::string text = first;
    for (int k = 1; k < kTerms; ++k)
      text += op + term;
    return text;
  };
  const auto nested = [](const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int k = 0; k < kTerms; ++k)
      text += open;
    text += inner;
    for (int k = 0; k < kTerms; ++k)
      text += close;
    return text;
  };
  struct Case {
    const char* what;
    std::string body; // ends with a writeln of the chain's result
    std::string out;  // empty: the compile must fail with "Nesting too deep"
  } cases[] = {
      {"strings", "s := " + chain("t", " + ", "t") + "; writeln(Length(s), s[1], s[100000]);", "100000ab\n"},
      {"chars", "s := " + chain("c", " + ", "c") + "; writeln(Length(s));", "50000\n"},
      {"integers", "i := " + chain("k", " + ", "k * k - k * k") + "; writeln(i);", "3\n"},
      {"reals", "x := " + chain("y", " + ", "y") + "; writeln(x = 25000);", "TRUE\n"},
      {"and", "b := " + chain("yes", " and ", "yes") + "; writeln(b);", "TRUE\n"},
      {"or", "b := " + chain("no", " or ", "no") + " or yes; writeln(b);", "TRUE\n"},
      {"comparisons", "b := t < s" + chain("", " = ", "yes") + "; writeln(b);", "FALSE\n"},
      {"small sets", "q := " + chain("q", " + ", "[k]") + "; writeln(3 in q);", "TRUE\n"},
      {"sets of chars", "z := " + chain("z", " + ", "[c]") + "; writeln('b' in z);", "TRUE\n"},
      {"integers made real", "x := " + chain("k", " + ", "k") + " + y; writeln(x = 150000.5);", "TRUE\n"},
      {"integers divided", "x := " + chain("k", " * ", "one") + " / 2; writeln(x = 1.5);", "TRUE\n"},
      {"integers made real in a call", "i := Round(" + chain("k", " + ", "k") + " + 0.25); writeln(i);",
       "150000\n"},
      {"integers made real in a comparison",
       "b := " + chain("k", " + ", "k") + " + y > 150000.25; writeln(b);", "TRUE\n"},
      {"integers made real in parentheses",
       "x := 2 * (" + chain("k", " + ", "k") + " + y); writeln(x = 300001);", "TRUE\n"},
      {"integers made real under a sign",
       "x := -(" + chain("k", " + ", "k") + " + y); writeln(x = -150000.5);", "TRUE\n"},
      {"a signed chain made real", "x := -" + chain("k", " - ", "k") + " + y; writeln(x = -149999.5);",
       "TRUE\n"},
      {"integers made real under a not", "b := not (" + chain("k", " + ", "k") + " + y < 1); writeln(b);",
       "TRUE\n"},
      {"integer and real chains in turn",
       "x := " + chain("k", " + ", "k") + " + y + " + chain("k", " - ", "k") + " - y; writeln(x = 6);",
       "TRUE\n"},
      {"small sets widened", "w := " + chain("q", " + ", "[k]") + " + w; writeln((3 in w) and (200 in w));",
       "TRUE\n"},
      {"small sets widened in a comparison", "b := " + chain("q", " + ", "[k]") + " <> w; writeln(b);",
       "TRUE\n"},
      {"parentheses", "i := " + nested("(", "k", ")") + ";", ""},
      {"signs", "i := " + nested("-(", "k", ")") + ";", ""},
      {"nots", "b := " + nested("not ", "yes", "") + ";", ""},
      {"calls", "i := " + nested("Abs(", "k", ")") + ";", ""},
  };
  for (const Case& c : cases) {
    const auto run = [](void* p) {
      const Case& c = *static_cast<const Case*>(p);
      ScriptEngine e;
      e.Limits.maxMachineStackBytes = 256 << 10;
      std::string out;
      e.Hooks.Output = [&out](const std::string& text) { out += text; };
      const std::string source =
          "var s, t: string; c: Char; i, k, one: Integer; x, y: Double; b, yes, no: Boolean;\n"
          "q: set of 0..63; z: set of Char; w: set of Byte;\n"
          "begin t := 'ab'; c := 'b'; k := 3; one := 1; y := 0.5; yes := True; no := False; w := [200];\n" +
          c.body + "\nend.";
      const bool compiled = e.Compile(source);
      if (c.out.empty()) {
        ASSERT_FALSE(compiled) << c.what;
        EXPECT_EQ(e.CompileMessages().at(0).text, "Nesting too deep") << c.what;
        return;
      }
      ASSERT_TRUE(compiled) << c.what << ": " << e.CompileMessages().at(0).text;
      EXPECT_EQ(e.Execute(), ScriptRunResult::Success) << c.what << ": " << e.LastError().text;
      EXPECT_EQ(out, c.out) << c.what;
    };
    OnStackOf(1 << 20, run, const_cast<Case*>(&c));
  }
}

TEST(ScriptIncludes, ConfinedToTheScriptFolderWithConditionals) {
  TempFolder dir;
  std::filesystem::create_directory(dir.Dir() / "lib");
  std::ofstream(dir.Path("lib/util.pas"))
      << "function Twice(x: Integer): Integer; begin Result := 2 * x; end;\n";
  std::ofstream(dir.Path("lib/bad.pas")) << "procedure Q; begin\n  x := 1;\nend;\n";
  ScriptEngine e;
  std::string out;
  e.Hooks.Output = [&](const std::string& s) { out += s; };
  ScriptSourceOptions o;
  o.folder = dir.Dir();
  o.defines = {"FAST"};
  ASSERT_TRUE(e.Compile(
      "{$I lib/util.pas}\n{$DEFINE LOUD}\nbegin\n{$IFDEF LOUD} writeln(Twice(4)); {$ELSE} writeln('quiet'); "
      "{$ENDIF}\n"
      "{$UNDEF LOUD}{$IFNDEF LOUD} writeln('nd'); {$ENDIF}{$IFDEF FAST} writeln('fast'); {$ENDIF}\nend.",
      o))
      << e.CompileMessages().at(0).text;
  ASSERT_EQ(e.Execute(), ScriptRunResult::Success);
  EXPECT_EQ(out, "8\nnd\nfast\n");
  EXPECT_EQ(e.LastError().file, "");
  std::ofstream(dir.Path("lib/fail.pas"))
      << "procedure Boom;\nbegin\n  raise Exception.Create('boom');\nend;\n";
  ASSERT_TRUE(e.Compile("{$I lib/fail.pas}\nbegin Boom; end.", o));
  ASSERT_EQ(e.Execute(), ScriptRunResult::Error);
  EXPECT_EQ(e.LastError().file, "fail.pas");
  EXPECT_EQ(e.LastError().row, 3);

  struct Case {
    const char* source;
    const char* text;
    int row;
    const char* file;
  } cases[] = {
      {"{$I ../outside.pas}\nbegin end.", "Include file must be inside the script's folder: ../outside.pas",
       1, "Unnamed"},
      {"{$I /etc/passwd}\nbegin end.", "Include file must be inside the script's folder: /etc/passwd", 1,
       "Unnamed"},
      {"\n{$INCLUDE 'lib/missing.pas'}\nbegin end.", "Cannot open include file: lib/missing.pas", 2,
       "Unnamed"},
      {"{$I lib/bad.pas}\nbegin end.", "Unknown identifier 'x'", 2, "bad.pas"},
      {"{$IFDEF X}\nbegin end.", "Missing {$ENDIF}", 2, "Unnamed"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(e.Compile(c.source, o)) << c.source;
    ASSERT_EQ(e.CompileMessages().size(), 1u);
    EXPECT_EQ(e.CompileMessages()[0].text, c.text);
    EXPECT_EQ(e.CompileMessages()[0].row, c.row) << c.source;
    EXPECT_EQ(e.CompileMessages()[0].file, c.file) << c.source;
  }
  // without a folder no file is read at all
  EXPECT_FALSE(e.Compile("{$I lib/util.pas}\nbegin end."));
  EXPECT_EQ(e.CompileMessages()[0].text, "Include files are not available for this script");
}

// An include is opened once beneath the script's folder with no link followed: a link at the
// name or on the way is refused, whether it leads outside or inside, and nothing of its target
// is read.
TEST(ScriptIncludes, LinksAreRefused) {
  namespace fs = std::filesystem;
  TempFolder dir, outside;
  fs::create_directory(dir.Dir() / "lib");
  std::ofstream(dir.Path("lib/util.pas")) << "const Where = 'inside';\n";
  std::ofstream(outside.Path("secret.pas")) << "OUTSIDE_SECRET\n";
  fs::create_symlink(outside.Path("secret.pas"), dir.Dir() / "out.inc");
  fs::create_symlink(dir.Path("lib/util.pas"), dir.Dir() / "in.inc");
  fs::create_symlink(outside.Dir(), dir.Dir() / "linked");
  fs::create_directory_symlink(dir.Dir() / "lib", dir.Dir() / "alias");
  ScriptSourceOptions o;
  o.folder = dir.Dir();
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"out.inc", "Cannot open include file: out.inc (links are not followed)"},
      {"in.inc", "Cannot open include file: in.inc (links are not followed)"},
      {"linked/secret.pas", "Cannot open include file: linked/secret.pas (links are not followed)"},
      {"alias/util.pas", "Cannot open include file: alias/util.pas (links are not followed)"},
  };
  ScriptEngine e;
  for (const Case& c : cases) {
    EXPECT_FALSE(e.Compile("{$I " + std::string(c.name) + "}\nbegin writeln(Where); end.", o)) << c.name;
    ASSERT_EQ(e.CompileMessages().size(), 1u) << c.name;
    EXPECT_EQ(e.CompileMessages()[0].text, c.text);
  }
  EXPECT_TRUE(e.Compile("{$I lib/util.pas}\nbegin writeln(Where); end.", o))
      << e.CompileMessages().at(0).text;
}

// The include swapped for a link to a file outside while compiles run: each compile reads the
// file or refuses the link, never the text outside (a check by name and an open by name again
// would let the swap fall between them).
TEST(ScriptIncludes, SwappingTheIncludeForALinkNeverReadsOutside) {
  namespace fs = std::filesystem;
  TempFolder dir, outside;
  std::ofstream(outside.Path("secret.pas")) << "OUTSIDE_SECRET\n";
  std::ofstream(dir.Path("inc.inc")) << "const Where = 'inside';\n";
  ScriptSourceOptions o;
  o.folder = dir.Dir();
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    const std::string name = dir.Path("inc.inc"), link = dir.Path("link.tmp"), file = dir.Path("file.tmp");
    while (!done) {
      ::symlink(outside.Path("secret.pas").c_str(), link.c_str());
      ::rename(link.c_str(), name.c_str());
      std::ofstream(file) << "const Where = 'inside';\n";
      ::rename(file.c_str(), name.c_str());
    }
  });
  int read = 0, refused = 0;
  for (int k = 0; k < 400; ++k) {
    ScriptEngine e;
    if (e.Compile("{$I inc.inc}\nbegin writeln(Where); end.", o)) {
      ++read;
      continue;
    }
    ASSERT_EQ(e.CompileMessages().size(), 1u);
    const std::string& text = e.CompileMessages()[0].text;
    EXPECT_EQ(text.find("OUTSIDE"), std::string::npos) << "compile " << k << ": " << text;
    if (text == "Cannot open include file: inc.inc (links are not followed)") ++refused;
  }
  done = true;
  swapper.join();
  EXPECT_EQ(read + refused, 400);
}

} // namespace
} // namespace quelmar
