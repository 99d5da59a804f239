// The language: small scripts and the text they write, as tables.
#include <gtest/gtest.h>

#include "scripting/script_engine.h"

namespace quelmar {
namespace {

// One value for both stages of a run, so a test can compare plain text without touching the
// engine. The error stays empty unless the compile or the run fails, and the tables rely on that
// to recognise success.
struct Outcome {
  bool compiled = false;
  // Keeps what the script wrote before a runtime error too, since nothing clears it on failure.
  std::string output;
  std::string error; // compile message "row:col text" or the runtime report
};

// Takes the engine from its caller, so one that is already set up, or has run before, can be used.
// Compile and run failures both end up in the error text instead of stopping the test here.
Outcome RunScript(ScriptEngine& e, const std::string& source) {
  Outcome o;
  // Must be set before Execute, or the script's text would not reach the result. Appending joins
  // the pieces of several write calls in order. The hook writes into this call's own result, so
  // each call installs a new one.
  e.Hooks.Output = [&](const std::string& s) { o.output += s; };
  o.compiled = e.Compile(source);
  if (!o.compiled) {
    // Only the first message counts, so a row in the error table names the earliest reported
    // problem. With an empty list, at() throws and the test fails, where an index would be
    // undefined.
    const auto& m = e.CompileMessages().at(0);
    // Rows and columns count from 1: in "begin\n  x := 1;" the unknown x follows two spaces on the
    // second line, which gives "2:3 Unknown identifier 'x'".
    o.error = std::to_string(m.row) + ":" + std::to_string(m.col) + " " + m.text;
    // Leaves before Execute, so a runtime report can't replace the compile message.
    return o;
  }
  // The last error is read only after a run that did not succeed; otherwise the error text stays
  // empty.
  if (e.Execute() != ScriptRunResult::Success) o.error = e.LastError().Report();
  return o;
}

// Builds a new engine for each script, so hooks, limits and variables of one row can't affect the
// next. The result owns its strings and outlives the engine.
Outcome RunScript(const std::string& source) {
  ScriptEngine e;
  return RunScript(e, source);
}

// A row holds bare pointers, which is enough because the table fills them with string literals
// that live as long as the program.
struct Case {
  // Becomes the last part of the test's name, so it must be unique in its table and use only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  const char* source;
  // The exact text, with the newline each writeln adds; a row ending in write would have none.
  const char* output;
};

// Needs no members, because the test body gets its engine from RunScript.
class Language : public ::testing::TestWithParam<Case> {};

TEST_P(Language, WritesExpectedText) {
  const Case& c = GetParam();
  Outcome o = RunScript(c.source);
  // Checked before the output so that a broken script shows its message first. As an EXPECT it
  // doesn't stop the test, and the partial output is reported as well.
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.output, c.output);
}

// C++ joins adjacent literals with nothing between them, so a script has only the spaces and \n
// written inside the quotes. In ControlFlow, continue skips even numbers and break comes at 9, so
// the sum is 1+3+5+7 = 16. In DynamicArrays, SetLength gives a its own storage after b := a, so
// a[0] := 9 leaves b[0] at 0.0; DynamicArrayHeldByARecordIsShared has no such call, and 5 shows
// through both records. In RealWidthWithoutDecimals, a width of 3 is too small and still gives the
// ten characters of " 1.2E+0006".
const Case kCases[] = {
    {"Arithmetic",
     "begin writeln(7 div 2, ' ', -7 mod 3, ' ', 7 / 2:0:2, ' ', 1 + 2 * 3, ' ', (1 + 2) * 3, ' ', 5 shl 2, "
     "' ', $FF and 15); end.",
     "3 -1 3.50 7 9 20 15\n"},
    {"RealPromotion", "var x: Double; i: Integer; begin i := 3; x := i / 2 + i; writeln(x:0:3); end.",
     "4.500\n"},
    {"RoundHalvesToEven",
     "begin writeln(Round(2.5), Round(3.5), Round(-2.5), ' ', Trunc(-2.7), ' ', Int(2.7):0:1, "
     "Frac(2.5):0:1); end.",
     "24-2 -2 2.00.5\n"},
    {"ControlFlow",
     "var i, s: Integer; begin s := 0; for i := 1 to 10 do begin if i mod 2 = 0 then continue; if i > 7 then "
     "break; s := s + i; end;"
     " writeln(s); i := 0; while i < 3 do i := i + 1; writeln(i); repeat i := i - 1 until i = 0; writeln(i);"
     " for i := 3 downto 1 do write(i); writeln; end.",
     "16\n3\n0\n321\n"},
    {"Case",
     "var i: Integer; begin for i := 0 to 5 do case i of 0: write('z'); 1, 2: write('s'); 3..4: write('m') "
     "else write('x') end; writeln; end.",
     "zssmmx\n"},
    {"Strings",
     "var s: string; begin s := 'Hello'; s := s + ', ' + 'world'#33; writeln(s, ' ', Length(s), ' ', s[1], ' "
     "', Copy(s, 8, 5), ' ', Pos('world', s));"
     " s[1] := 'J'; Delete(s, 2, 4); Insert('--', s, 2); writeln(s, ' ', UpperCase('ab'), LowerCase('CD'), "
     "'[', Trim('  t '), ']');"
     " writeln('It''s', ' ', IntToStr(-12), ' ', StrToInt('42') + 1, ' ', FloatToStr(0.1), ' ', "
     "StrToIntDef('x', 7)); end.",
     "Hello, world! 13 H world 8\nJ--, world! ABcd[t]\nIt's -12 43 0.1 7\n"},
    {"StringValueSemantics", "var a, b: string; begin a := 'abc'; b := a; b[1] := 'x'; writeln(a, b); end.",
     "abcxbc\n"},
    {"Format",
     "begin writeln(Format('%d|%5d|%-4s|%.3f|%s|%e|%g|%x|%%', [42, 7, 'ab', 3.14159, 'z', 1.5, 0.25, 255])); "
     "end.",
     "42|    7|ab  |3.142|z|1.50000000000000E+000|0.25|FF|%\n"},
    {"Records",
     "type TC = record Re, Im: Double; end; var a, b: TC; begin a.Re := 1; a.Im := 2; b := a; b.Re := 5; "
     "writeln(a.Re:0:0, a.Im:0:0, b.Re:0:0); end.",
     "125\n"},
    {"StaticMatrixByValue",
     "type TC = record Re, Im: Double; end; TRow = array[0..3] of TC; TM = array[0..3] of TRow;\n"
     "function Twice(m: TM): TM; var i, j: Integer; begin for i := 0 to 3 do for j := 0 to 3 do begin "
     "Result[i][j].Re := 2 * m[i, j].Re; end; m[0][0].Re := 99; end;\n"
     "var a, b: TM; begin a[1][2].Re := 3; b := Twice(a); writeln(a[1][2].Re:0:0, ' ', b[1, 2].Re:0:0, ' ', "
     "a[0][0].Re:0:0);"
     " b := a; b[1][2].Re := 7; writeln(a[1][2].Re:0:0, b[1][2].Re:0:0, ' ', Length(a), High(a[0])); end.",
     "3 6 0\n37 43\n"},
    {"DynamicArrays",
     "var a, b: array of Double; i: Integer; begin SetLength(a, 3); for i := 0 to High(a) do a[i] := i * "
     "1.5; b := a; SetLength(a, 4); a[0] := 9;"
     " writeln(Length(a), ' ', b[0]:0:1, ' ', a[2]:0:1, ' ', a[3]:0:1); end.",
     "4 0.0 3.0 0.0\n"},
    {"SetsAndEnums",
     "type TB = (bYes, bNo, bOk, bCancel); TBs = set of TB; var s: TBs; b: TB; begin s := [bYes, bOk]; s := "
     "s + [bCancel] - [bYes];"
     " for b := bYes to bCancel do if b in s then write(Ord(b)); writeln(' ', bNo in s, ' ', s = [bOk, "
     "bCancel], ' ', [bOk] <= s); end.",
     "23 FALSE TRUE TRUE\n"},
    {"VarAndConstParams",
     "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;\n"
     "function Sum(const a: array of Double): Double; var i: Integer; begin Result := 0; for i := 0 to "
     "High(a) do Result := Result + a[i]; end;\n"
     "procedure Bump(var r: Double); begin r := r + 1; end;\n"
     "type TR = record v: array[1..2] of Double; end; var x, y: Integer; d: array of Double; r: TR;\n"
     "begin x := 1; y := 2; Swap(x, y); writeln(x, y); SetLength(d, 2); d[0] := 1.5; d[1] := 2; "
     "writeln(Sum(d):0:1); Bump(r.v[2]); Bump(d[1]); writeln(r.v[2]:0:0, d[1]:0:0); end.",
     "21\n3.5\n13\n"},
    {"FunctionResults",
     "function Fact(n: Integer): Integer; begin if n <= 1 then Fact := 1 else Fact := n * Fact(n - 1); end;\n"
     "function Early(n: Integer): Integer; begin Result := 1; if n > 0 then Exit(n * 10); Result := -1; "
     "end;\n"
     "begin writeln(Fact(10), ' ', Early(4), ' ', Early(0)); end.",
     "3628800 40 -1\n"},
    {"ForwardDeclarations",
     "function IsEven(n: Integer): Boolean; forward; function IsOdd(n: Integer): Boolean; begin if n = 0 "
     "then Result := False else Result := IsEven(n - 1); end;\n"
     "function IsEven(n: Integer): Boolean; begin if n = 0 then Result := True else Result := IsOdd(n - 1); "
     "end; begin writeln(IsEven(10), IsOdd(7)); end.",
     "TRUETRUE\n"},
    {"Exceptions",
     "var i: Integer; begin try i := 0; writeln(10 div i); except writeln('caught: ', ExceptionMessage); "
     "end;\n"
     " try try raise Exception.Create('inner'); finally writeln('finally'); end; except on E: Exception do "
     "writeln(E.Message); end;\n"
     " try try raise Exception.Create('again'); except writeln('first'); raise; end; except writeln('second "
     "', ExceptionMessage); end; end.",
     "caught: Division by zero\nfinally\ninner\nfirst\nsecond again\n"},
    {"ExitRunsFinally",
     "procedure P; begin try writeln('body'); exit; writeln('never'); finally writeln('cleanup'); end; end; "
     "begin P; end.",
     "body\ncleanup\n"},
    {"StringList",
     "var l: TStringList; begin l := TStringList.Create; try l.Add('a'); l.Add('B'); l[0] := 'x'; "
     "writeln(l.Count, l.Strings[0], l[1], l.IndexOf('b'));"
     " l.Text := 'p'#10'q'; writeln(l.Count, l[1]); l.Clear; writeln(l.Count); finally l.Free; end; end.",
     "2xB1\n2q\n0\n"},
    {"IntegerEdgesWrapWithoutFault",
     "var i: Int64; begin i := High(Int64); Inc(i); writeln(High(Integer), ' ', High(Byte), ' ', "
     "Format('%d', [Low(Int64)]),"
     " ' ', i = Low(Int64), ' ', Succ(High(Int64)) = Low(Int64), ' ', Abs(Low(Int64)) = Low(Int64)); end.",
     "2147483647 255 -9223372036854775808 TRUE TRUE TRUE\n"},
    {"CaseInsensitiveKeywordsAndComments",
     "PROGRAM t; { brace } (* paren *) // line\nVAR X: integer; BEGIN x := 2; WriteLn(X * x); END.", "4\n"},
    {"Constants",
     "const N = 3 * 4; S = 'ab' + 'c'; R = N / 8; type TA = array[1..N] of Integer; var a: TA; begin "
     "writeln(N, S, ' ', R:0:1, ' ', High(a), ' ', MaxInt); end.",
     "12abc 1.5 12 2147483647\n"},
    {"RealWidthWithoutDecimals",
     "var x: Double; begin x := 1234567.891; writeln(x:12, '|', -0.5:10, '|', x:3, '|', x:25); end.",
     " 1.235E+0006|-5.0E-0001| 1.2E+0006|   1.23456789100000E+0006\n"},
    {"DynamicArrayHeldByARecordIsShared",
     "type TR = record a: array of Integer; end; var r, q: TR; begin SetLength(r.a, 1); q := r; q.a[0] := 5; "
     "writeln(r.a[0]); end.",
     "5\n"},
    {"SetsWidenAndNarrow",
     "var small: set of 0..9; big: set of Byte; begin small := [2, 4]; big := [4, 200]; writeln(4 in small * "
     "[4], ' ', small + big = [2, 4, 200]); big := [3]; small := big; writeln(3 in small); end.",
     "TRUE TRUE\nTRUE\n"},
    {"ArrayOfCharSets",
     "var a: array[0..3] of set of Char; begin writeln('a' in a[1]); a[2] := ['a'..'c']; writeln('b' in "
     "a[2], "
     "'b' in a[1]); end.",
     "FALSE\nTRUEFALSE\n"},
};

// Without the lambda the tests would be numbered by position, and inserting a row would rename
// those after it. With it, a row can be run alone by a filter such as
// Scripts/Language.WritesExpectedText/Case.
INSTANTIATE_TEST_SUITE_P(Scripts, Language, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  const char* source;
  // Either "row:col text" from a failed compile or the full "Runtime Error: ..." report, so the
  // form also tells which stage has to fail.
  const char* error;
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

// Doesn't test the compiled flag, since the text settles it: "1:11 Division by zero" for a
// constant can only come from the compile, while the same fault in a statement carries the
// "Runtime Error:" prefix.
TEST_P(Errors, ReportPosition) {
  Outcome o = RunScript(GetParam().source);
  EXPECT_EQ(o.error, GetParam().error);
}

// Positions point at the token at fault, not at the start of the statement: "  i := 5 div i;"
// gives column 10, the div, and "  a[i] := 1;" gives column 5, the index. A missing semicolon is
// reported at the token found in its place, here on the following line. Runtime rows also pin the
// bytecode position, whose first number is 0 for errors in the main body and 1 for those inside P,
// so a change to the generated code can alter these rows while the script position stays the same.
const ErrorCase kErrors[] = {
    {"UnknownIdentifier", "begin\n  x := 1;\nend.", "2:3 Unknown identifier 'x'"},
    {"MissingSemicolon", "var i: Integer;\nbegin\n  i := 1\n  i := 2;\nend.",
     "4:3 ';' expected but 'i' found"},
    {"TypeMismatch", "var i: Integer;\nbegin i := 'abc'; end.",
     "2:12 Incompatible types: 'Integer' and 'String'"},
    {"ExternalRefused", "procedure Beep; external 'beep@user32.dll';\nbegin end.",
     "1:17 External routines are not allowed in scripts"},
    {"UnterminatedString", "begin\n writeln('abc);\nend.", "2:10 Unterminated string"},
    {"DivisionByZero", "var i: Integer;\nbegin\n  i := 0;\n  i := 5 div i;\nend.",
     "Runtime Error: Division by zero at [4:10] bytecode pos:0:2"},
    {"IndexOutOfRange", "var a: array[1..3] of Integer; i: Integer;\nbegin\n  i := 4;\n  a[i] := 1;\nend.",
     "Runtime Error: Index out of range (4) at [4:5] bytecode pos:0:2"},
    {"RaisedInRoutine",
     "procedure P;\nbegin\n  raise Exception.Create('bad ' + 'thing');\nend;\nbegin\n  P;\nend.",
     "Runtime Error: bad thing at [3:3] bytecode pos:1:1"},
    {"StackOverflow", "procedure P; begin P; end;\nbegin P; end.",
     "Runtime Error: Stack overflow at [1:20] bytecode pos:1:1"},
    {"NilObject", "var l: TStringList;\nbegin\n  l.Add('x');\nend.",
     "Runtime Error: Access violation: object is nil at [3:5] bytecode pos:0:1"},
    {"ConstantThatRaisesIsACompileError", "const C = 1 div 0;\nbegin end.", "1:11 Division by zero"},
    {"SetOfMoreThan256Refused", "type T = set of 0..300;\nbegin end.",
     "1:17 Set base type must be an ordinal type with values 0..255"},
    {"TooManyLengths", "var a: array of Integer;\nbegin SetLength(a, 2, 3); end.",
     "2:7 Too many lengths for this array"},
    {"BigSetElementOutOfRange",
     "var b: Integer; s: set of Char;\nbegin\n  b := 300;\n  writeln(b in [b]);\nend.",
     "Runtime Error: Set element out of range at [4:16] bytecode pos:0:2"},
    {"NarrowedSetKeepsItsRange", "var s: set of 0..9; t: set of Byte;\nbegin\n  t := [100];\n  s := t;\nend.",
     "Runtime Error: Set element out of range at [4:8] bytecode pos:0:2"},
    {"FreedObject",
     "var l: TStringList;\nbegin\n  l := TStringList.Create; l.Free;\n  writeln(l.Count);\nend.",
     "Runtime Error: Access violation: object was freed at [4:13] bytecode pos:0:3"},
};

// The prefix Scripts can be used again because the suite's name, Errors, is part of the full test
// name.
INSTANTIATE_TEST_SUITE_P(Scripts, Errors, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quelmar
