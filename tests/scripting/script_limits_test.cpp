// The run's heap cap holds for memory host objects and library routines build (a string list's
// strings, its joined text, Format, concatenation), checked before the memory is taken and
// reported at the script position; and a compile's includes are bounded and can be reset.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "scripting/script_engine.h"
#include "temp_folder.h"

// Every allocation of this test program is counted, so a case can check the most memory a run
// held at once, not only how it ended, and how much it allocated in all.
namespace {
std::atomic<std::size_t> liveBytes{0}, peakBytes{0}, takenBytes{0}; // taken: all ever allocated
void* Counted(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  takenBytes += malloc_usable_size(p);
  const std::size_t live = liveBytes += malloc_usable_size(p);
  for (std::size_t peak = peakBytes; live > peak && !peakBytes.compare_exchange_weak(peak, live);) {
  }
  return p;
}
void Uncounted(void* p) noexcept {
  if (!p) return;
  liveBytes -= malloc_usable_size(p);
  std::free(p);
}
} // namespace

void* operator new(std::size_t n) {
  return Counted(n);
}
void* operator new[](std::size_t n) {
  return Counted(n);
}
void operator delete(void* p) noexcept {
  Uncounted(p);
}
void operator delete[](void* p) noexcept {
  Uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Uncounted(p);
}

namespace quelmar {
namespace {

struct HeapCase {
  const char* name;
  const char* source; // s is a string of 1 MiB set up before the body
  const char* error;  // empty: the script must succeed
};

constexpr const char* kPrologue =
    "var s, t: string; l: TStringList; i, k: Integer;\nbegin\n  SetLength(s, 1048576);\n";

// The cap is 8 MiB: a few of the 1 MiB strings fit, and none of the cases may take more.
const HeapCase kHeapCases[] = {
    {"StringListAdd", "  l := TStringList.Create;\n  for i := 1 to 200 do l.Add(s);\nend.",
     "Runtime Error: Out of memory at [5:26] bytecode pos:0:4"},
    {"StringListSetString",
     "  l := TStringList.Create;\n  for i := 1 to 200 do begin l.Add('x'); l[i - 1] := s; end;\nend.",
     "Runtime Error: Out of memory at [5:51] bytecode pos:0:6"},
    {"StringListText", "  l := TStringList.Create;\n  for i := 1 to 5 do l.Add(s);\n  t := l.Text;\nend.",
     "Runtime Error: Out of memory at [6:10] bytecode pos:0:5"},
    {"StringListTextSetterCountsLines",
     "  t := #10;\n  for i := 1 to 20 do t := t + t;\n  s := '';\n  l := TStringList.Create;\n"
     "  l.Text := t;\nend.",
     "Runtime Error: Out of memory at [8:10] bytecode pos:0:7"},
    {"Format", "  t := Format('%s%s%s%s%s%s%s%s', [s, s, s, s, s, s, s, s]);\nend.",
     "Runtime Error: Out of memory at [4:8] bytecode pos:0:2"},
    {"Concatenation", "  for i := 1 to 10 do s := s + s;\nend.",
     "Runtime Error: Out of memory at [4:30] bytecode pos:0:3"},
    // A short string costs its object in the list's array (which doubles as it grows) and its
    // allocation, far more than its text: 150,000 of these passed the cap at twice its bytes.
    {"StringListOfShortStrings",
     "  l := TStringList.Create;\n  for i := 1 to 150000 do l.Add('abcdefghijklmnopqrst');\nend.",
     "Runtime Error: Out of memory at [5:29] bytecode pos:0:4"},
    // An empty object is small, but each costs its bookkeeping: 100,000 of them exceed the cap.
    {"ObjectsWithoutContent", "  for i := 1 to 100000 do l := TStringList.Create;\nend.",
     "Runtime Error: Out of memory at [4:32] bytecode pos:0:3"},
    {"FreedListsGiveTheirMemoryBack",
     "  for k := 1 to 10 do begin\n    l := TStringList.Create;\n    for i := 1 to 5 do l.Add(s);\n"
     "    l.Clear; l.Add(s); l.Free;\n  end;\n  writeln('done');\nend.",
     ""},
};

class HeapCap : public ::testing::TestWithParam<HeapCase> {};

TEST_P(HeapCap, HostMemoryCountsAgainstTheCap) {
  const HeapCase& c = GetParam();
  ScriptEngine e;
  const std::size_t cap = std::size_t(8) << 20;
  e.Limits.maxHeapBytes = cap;
  e.Limits.maxStackSlots = 1024;
  std::string out;
  e.Hooks.Output = [&out](const std::string& text) { out += text; };
  ASSERT_TRUE(e.Compile(std::string(kPrologue) + c.source)) << e.CompileMessages().at(0).text;
  const std::size_t before = liveBytes;
  peakBytes = before;
  const ScriptRunResult r = e.Execute();
  // What the run built never went much beyond the cap, even for a moment.
  EXPECT_LE(peakBytes - before, cap + (std::size_t(1) << 20));
  if (*c.error == 0) {
    EXPECT_EQ(r, ScriptRunResult::Success) << e.LastError().Report();
    EXPECT_EQ(out, "done\n");
  } else {
    EXPECT_EQ(r, ScriptRunResult::Error);
    EXPECT_EQ(e.LastError().Report(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, HeapCap, ::testing::ValuesIn(kHeapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs `source` with its output in `out` and `taken`, the bytes its run allocated in all (the
// run's own storage, allocated at its start, kept small). False, with the reason, when it fails.
::testing::AssertionResult RunCountingBytes(const std::string& source, std::string& out, std::size_t& taken) {
  ScriptEngine e;
  e.Limits.maxStackSlots = 1024;
  e.Hooks.Output = [&out](const std::string& text) { out += text; };
  if (!e.Compile(source)) return ::testing::AssertionFailure() << e.CompileMessages().at(0).text;
  const std::size_t before = takenBytes;
  if (e.Execute() != ScriptRunResult::Success) return ::testing::AssertionFailure() << e.LastError().Report();
  taken = takenBytes - before;
  return ::testing::AssertionSuccess();
}

// A string grown in a loop by appending to it is copied once per doubling of its storage, not at
// every step: 10,000 appends allocate a few bytes each, where a new string at every step would
// allocate 10,000 on average. So for every form of the append (a global, a function's result, a
// var parameter, a record's field, several parts at once); and what is joined is what a new
// string would hold, also where a part changes the string, shares its storage or is the string.
TEST(StringAppend, CostsItsOwnLengthNotTheStrings) {
  const struct {
    const char* name;
    std::string source;
    const char* output;
    int appends; // 0: not counted
  } cases[] = {
      {"global",
       "var s: string; i: Integer;\nbegin\n  for i := 1 to 10000 do s := s + 'ab';\n  "
       "writeln(Length(s));\nend.",
       "20000\n", 10000},
      {"function result",
       "function Build(n: Integer): string;\nvar i: Integer;\nbegin\n  for i := 1 to n do Result := Result + "
       "'ab';\n"
       "end;\nbegin\n  writeln(Length(Build(10000)));\nend.",
       "20000\n", 10000},
      {"var parameter",
       "procedure Add(var t: string);\nbegin\n  t := t + 'ab';\nend;\nvar s: string; i: Integer;\nbegin\n"
       "  for i := 1 to 10000 do Add(s);\n  writeln(Length(s));\nend.",
       "20000\n", 10000},
      {"record field",
       "type TR = record n: Integer; s: string; end;\nvar r: TR; i: Integer;\nbegin\n"
       "  for i := 1 to 10000 do r.s := r.s + 'ab';\n  writeln(Length(r.s));\nend.",
       "20000\n", 10000},
      {"several parts",
       "var s: string; c: Char; i: Integer;\nbegin\n  c := 'b';\n  for i := 1 to 10000 do s := s + 'a' + c;\n"
       "  writeln(Length(s), ' ', Copy(s, 19997, 4));\nend.",
       "20000 abab\n", 10000},
      {"a part that changes the string",
       "var s: string;\nfunction F: string;\nbegin\n  s := 'changed';\n  Result := '!';\nend;\nbegin\n"
       "  s := 'old';\n  s := s + 'x';\n  s := s + F;\n  writeln(s);\nend.",
       "oldx!\n", 0},
      {"shared storage",
       "var s, t: string;\nbegin\n  s := 'ab';\n  s := s + 'c';\n  t := s;\n  s := s + 'd';\n  writeln(s, ' "
       "', t);\nend.",
       "abcd abc\n", 0},
      {"the string itself",
       "var s: string; i: Integer;\nbegin\n  s := 'ab';\n  s := s + 'c';\n"
       "  for i := 1 to 3 do s := s + s;\n  writeln(s);\nend.",
       "abcabcabcabcabcabcabcabc\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    std::size_t taken = 0;
    ASSERT_TRUE(RunCountingBytes(c.source, out, taken));
    EXPECT_EQ(out, c.output);
    if (c.appends > 0) {
      EXPECT_LT(taken / static_cast<std::size_t>(c.appends), 100u) << taken;
    }
  }
}

// Every other road that grows, shortens or reads a string of a script, or grows an array, costs
// what it changes, not the string's or the array's length: 10000 edits allocate a few small
// blocks each (a call's arguments, a temporary) and their share of storage that doubles, well
// under 400 bytes an edit, where copying the whole string took 5,000 to 50,000. Where the storage
// is shared, or a part could change what is edited, the edit works on a copy as before.
TEST(StringEdits, CostWhatTheyChangeNotTheWholeString) {
  const std::string build = "  for i := 1 to 10000 do s := s + 'a';\n";
  const struct {
    const char* name;
    std::string source;
    const char* output;
    bool counted;
  } cases[] = {
      {"Insert at the end",
       "var s: string; i: Integer;\nbegin\n  for i := 1 to 10000 do Insert('ab', s, Length(s) + 1);\n"
       "  writeln(Length(s), ' ', Copy(s, 19999, 2));\nend.",
       "20000 ab\n", true},
      {"dynamic array element",
       "var a: array of string; i: Integer;\nbegin\n  SetLength(a, 2);\n"
       "  for i := 1 to 10000 do a[1] := a[1] + 'ab';\n  writeln(Length(a[1]), ' ', Length(a[0]));\nend.",
       "20000 0\n", true},
      {"static array element by a variable",
       "var a: array[1..3] of string; i, j: Integer;\nbegin\n  j := 2;\n"
       "  for i := 1 to 10000 do a[j] := a[j] + 'ab';\n  writeln(Length(a[2]));\nend.",
       "20000\n", true},
      {"string list item",
       "var l: TStringList; i: Integer;\nbegin\n  l := TStringList.Create;\n  l.Add('');\n"
       "  for i := 1 to 10000 do l.Strings[0] := l.Strings[0] + 'ab';\n  writeln(Length(l.Strings[0]));\n"
       "  l.Free;\nend.",
       "20000\n", true},
      {"string list item through the default property",
       "var l: TStringList; i: Integer; c: Char;\nbegin\n  l := TStringList.Create;\n  l.Add('x');\n"
       "  c := 'b';\n  for i := 1 to 10000 do l[0] := l[0] + 'a' + c;\n"
       "  writeln(Length(l[0]), ' ', Copy(l[0], 1, 5));\n  l.Free;\nend.",
       "20001 xabab\n", true},
      {"Delete at the end",
       "var s: string; i: Integer;\nbegin\n" + build +
           "  for i := 1 to 9999 do Delete(s, Length(s), 1);\n  writeln(s);\nend.",
       "a\n", true},
      {"Copy of a few characters",
       "var s, t: string; i: Integer;\nbegin\n" + build +
           "  for i := 1 to 10000 do t := Copy(s, i, 10);\n  writeln(Length(t));\nend.",
       "1\n", true},
      {"SetLength of a string, one longer each time",
       "var s: string; i: Integer;\nbegin\n  for i := 1 to 10000 do SetLength(s, i);\n"
       "  writeln(Length(s));\nend.",
       "10000\n", true},
      {"SetLength of an array of strings, one longer each time",
       "var a: array of string; i: Integer;\nbegin\n"
       "  for i := 1 to 10000 do begin SetLength(a, i); a[i - 1] := 'x'; end;\n"
       "  SetLength(a, 2);\n  writeln(Length(a), a[0], a[1]);\nend.",
       "2xx\n", true},
      {"shared strings stay as they were",
       "var s, t, u, v: string;\nbegin\n  s := 'abc';\n  s := s + 'd';\n  t := s;\n  u := s;\n  v := s;\n"
       "  Insert('x', s, 1);\n  Delete(u, 1, 2);\n  SetLength(v, 2);\n  writeln(s, ' ', t, ' ', u, ' ', "
       "v);\nend.",
       "xabcd abcd cd ab\n", false},
      {"a shared array keeps its length",
       "var a, b: array of string;\nbegin\n  SetLength(a, 1);\n  a[0] := 'p';\n  b := a;\n  SetLength(a, "
       "3);\n"
       "  a[0] := 'q';\n  writeln(Length(b), b[0], Length(a), a[0]);\nend.",
       "1p3q\n", false},
      {"a part that changes the list item",
       "var l: TStringList;\nfunction F: string;\nbegin\n  l.Strings[0] := 'changed';\n  Result := '!';\n"
       "end;\nbegin\n  l := TStringList.Create;\n  l.Add('old');\n  l.Strings[0] := l.Strings[0] + F;\n"
       "  writeln(l.Strings[0]);\n  l.Free;\nend.",
       "old!\n", false},
      {"a part that changes the index",
       "var a: array[1..3] of string; j: Integer;\nfunction F: string;\nbegin\n  j := 3;\n  Result := '!';\n"
       "end;\nbegin\n  a[2] := 'two';\n  a[3] := 'three';\n  j := 2;\n  a[j] := a[j] + F;\n"
       "  writeln(a[2], ' ', a[3]);\nend.",
       "two two!\n", false},
      {"everything deleted",
       "var s: string;\nbegin\n  s := 'ab';\n  s := s + 'c';\n  Delete(s, 1, 3);\n  writeln(Length(s), "
       "'.');\n"
       "  SetLength(s, 0);\n  Insert('z', s, 5);\n  writeln(s);\nend.",
       "0.\nz\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    std::size_t taken = 0;
    ASSERT_TRUE(RunCountingBytes(c.source, out, taken));
    EXPECT_EQ(out, c.output);
    if (c.counted) {
      EXPECT_LT(taken / 10000, 400u) << taken;
    }
  }
}

// A host routine that runs out of memory itself ends the script at the call.
TEST(HeapCapHost, HostOutOfMemoryIsReportedAtTheCall) {
  ScriptEngine e;
  e.AddRoutine("procedure Grab", [](ScriptCall&) { throw std::bad_alloc(); });
  ASSERT_TRUE(e.Compile("begin\n  Grab;\nend."));
  EXPECT_EQ(e.Execute(), ScriptRunResult::Error);
  EXPECT_EQ(e.LastError().Report(), "Runtime Error: Out of memory at [2:3] bytecode pos:0:1");
}

// A compile is held to the cap of the run's heap: what a small text makes it build (a constant
// doubled line by line, the storage of many large records) is refused with "Out of memory" at
// the line that would pass it; a long chain of literals joined by '+' costs its length, not its
// square, and a constant joined in a chain keeps its own value.
TEST(CompileMemory, TheCompilerIsHeldToTheHeapCap) {
  std::string doubling = "const\n  A0 = '0123456789abcdef';\n";
  for (int k = 1; k <= 22; ++k)
    doubling +=
        "  A" + std::to_string(k) + " = A" + std::to_string(k - 1) + " + A" + std::to_string(k - 1) + ";\n";
  doubling += "begin\nend.";
  std::string records = "type\n  R0 = record a, b, c, d, e, f, g, h: Integer; end;\n";
  for (int k = 1; k <= 4; ++k)
    records += "  R" + std::to_string(k) + " = record a, b, c, d, e, f, g, h: R" + std::to_string(k - 1) +
               "; end;\n";
  records += "var\n";
  for (int k = 0; k < 100; ++k)
    records += "  x" + std::to_string(k) + ": R4;\n";
  records += "begin\nend.";
  std::string chain = "var s: string;\nbegin\n  s := 'ab'";
  for (int k = 1; k < 20000; ++k)
    chain += " + 'ab'";
  chain += ";\n  writeln(Length(s));\nend.";
  const struct {
    const char* name;
    std::string source;
    const char* output; // nullptr: refused
  } cases[] = {
      {"doubled constants", doubling, nullptr},
      {"large records", records, nullptr},
      {"chain of literals", chain, "40000\n"},
      {"constants in chains",
       "const C = 'ab' + 'cd';\nvar s, t: string;\nbegin\n  s := C + 'x';\n  t := 'y' + ('z' + C) + C + "
       "'w';\n"
       "  writeln(C, ' ', s, ' ', t);\nend.",
       "abcd abcdx yzabcdabcdw\n"},
  };
  for (const auto& c : cases) {
    ScriptEngine e;
    const std::size_t cap = std::size_t(16) << 20;
    e.Limits.maxHeapBytes = cap;
    std::string out;
    e.Hooks.Output = [&](const std::string& text) { out += text; };
    const std::size_t before = liveBytes;
    peakBytes = before;
    const bool compiled = e.Compile(c.source);
    // The compile never held much more than the cap, even for a moment.
    EXPECT_LE(peakBytes - before, cap + (std::size_t(4) << 20)) << c.name;
    EXPECT_EQ(compiled, c.output != nullptr) << c.name;
    if (!c.output) {
      if (compiled) continue; // the case is reported above
      ASSERT_EQ(e.CompileMessages().size(), 1u) << c.name;
      EXPECT_EQ(e.CompileMessages()[0].text, "Out of memory") << c.name;
      EXPECT_GT(e.CompileMessages()[0].row, 2) << c.name;
      continue;
    }
    ASSERT_EQ(e.Execute(), ScriptRunResult::Success) << c.name << ": " << e.LastError().Report();
    EXPECT_EQ(out, c.output) << c.name;
  }
}

// Levels 0..14, each including the next four times: 4^14 leaves if nothing stopped it.
class IncludeFanOut : public ::testing::Test {
protected:
  void SetUp() override {
    for (int level = 0; level < 15; ++level) {
      std::ofstream f(dir_.Dir() / ("l" + std::to_string(level) + ".inc"));
      if (level < 14)
        for (int k = 0; k < 4; ++k)
          f << "{$I l" << level + 1 << ".inc}\n";
    }
  }
  ScriptSourceOptions Options() const {
    ScriptSourceOptions o;
    o.folder = dir_.Dir();
    return o;
  }
  TempFolder dir_;
};

TEST_F(IncludeFanOut, StopsAtTheIncludeLimit) {
  ScriptEngine e;
  EXPECT_FALSE(e.Compile("begin\n{$I l0.inc}\nend.", Options()));
  ASSERT_FALSE(e.CompileMessages().empty());
  EXPECT_EQ(e.CompileMessages()[0].text, "Too many include files");
  // A few includes of the same file are fine.
  EXPECT_TRUE(e.Compile("begin\n{$I l13.inc}{$I l13.inc}\nend.", Options()))
      << e.CompileMessages().at(0).text;
}

TEST_F(IncludeFanOut, ResetStopsACompile) {
  ScriptEngine e;
  int polls = 0;
  e.Hooks.Poll = [&] {
    if (++polls == 3) e.Reset();
  };
  EXPECT_FALSE(e.Compile("begin\n{$I l0.inc}\nend.", Options()));
  ASSERT_FALSE(e.CompileMessages().empty());
  EXPECT_EQ(e.CompileMessages()[0].text, "Compile reset");
  EXPECT_EQ(polls, 3);
  EXPECT_FALSE(e.Compiling());
  // The next compile is not reset, nor its run.
  EXPECT_TRUE(e.Compile("begin writeln('x'); end."));
  EXPECT_EQ(e.Execute(), ScriptRunResult::Success);
}

// An include bigger than what is left of the source budget is refused before it is read.
TEST_F(IncludeFanOut, OversizedIncludeIsRefusedBeforeReading) {
  {
    std::ofstream big(dir_.Dir() / "big.inc");
    big << std::string((16u << 20) + 1, ' ');
  }
  ScriptEngine e;
  EXPECT_FALSE(e.Compile("begin\n{$I big.inc}\nend.", Options()));
  ASSERT_FALSE(e.CompileMessages().empty());
  EXPECT_EQ(e.CompileMessages()[0].text, "Source too large");
  EXPECT_EQ(e.CompileMessages()[0].row, 2);
}

} // namespace
} // namespace quelmar
