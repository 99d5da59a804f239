// A compiled program's globals under AddressSanitizer: the engine's own code is instrumented, so
// a compile that took the old program's storage for the new one's (a string where an integer
// was, a global past the old storage's end) is caught even where the stray value happens to be
// harmless.
#include <gtest/gtest.h>

#include <string>

#include "scripting/script_engine.h"

namespace quelmar {
namespace {

TEST(RecompiledGlobals, EachProgramStartsFromStorageOfItsOwn) {
  ScriptEngine e;
  std::string out;
  e.Hooks.Output = [&](const std::string& text) { out += text; };
  int lines = 0;
  e.Hooks.LineInfo = [&](int) {
    if (++lines == 40) e.Reset();
  };
  ASSERT_TRUE(e.Compile("var i: Integer; s: string;\nbegin\n  i := 123456;\n  while True do begin\n"
                        "    s := s + IntToStr(i);\n    i := i + 1;\n  end;\nend."));
  e.StepInto();
  e.Hooks.Idle = [&] { e.StepInto(); };
  EXPECT_EQ(e.Execute(), ScriptRunResult::Reset);
  e.Hooks.Idle = nullptr;
  // Strings where the old program kept an integer, and more globals than it had.
  ASSERT_TRUE(e.Compile("var s: string; i: Integer; a, b, c, d: string;\nbegin\n  s := s + 'a';\n"
                        "  d := s + c + s;\n  writeln(d, i);\nend."));
  EXPECT_EQ(e.Execute(), ScriptRunResult::Success) << e.LastError().Report();
  EXPECT_EQ(out, "aa0\n");
}

} // namespace
} // namespace quelmar
