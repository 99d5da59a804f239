// The script engine against CPython on the same two programs (bench/script_bench.py runs the
// Python side): a long scalar loop and a 200 x 200 complex matrix product with records and static
// arrays. The ratio of the two timings is what counts. And a string grown by appends, and the
// other edits of a string or an array, at three sizes ten times apart: their time should grow as
// the edits do.
#include <benchmark/benchmark.h>

#include <string>

#include "scripting/script_engine.h"

namespace quelmar {
namespace {

const char* const kLoop = R"(
var i: Integer; s: Double;
begin
  s := 0;
  for i := 1 to 10000000 do s := s + i * 0.5;
end.)";

std::string MatrixProduct(int n) {
  std::string last = std::to_string(n - 1);
  return "type TC = record Re, Im: Double; end; TRow = array[0.." + last + "] of TC; TMat = array[0.." +
         last +
         "] of TRow;\n"
         "var A, B, C: TMat; i, j, k: Integer; sr, si: Double;\n"
         "begin\n"
         "  for i := 0 to " +
         last + " do for j := 0 to " + last + R"( do begin
    A[i][j].Re := (i + j) mod 7; A[i][j].Im := (i - j) mod 5;
    B[i][j].Re := (i * j) mod 3; B[i][j].Im := 1;
  end;
  for i := 0 to )" +
         last + " do\n    for j := 0 to " + last + R"( do begin
      sr := 0; si := 0;
      for k := 0 to )" +
         last + R"( do begin
        sr := sr + A[i][k].Re * B[k][j].Re - A[i][k].Im * B[k][j].Im;
        si := si + A[i][k].Re * B[k][j].Im + A[i][k].Im * B[k][j].Re;
      end;
      C[i][j].Re := sr; C[i][j].Im := si;
    end;
end.)";
}

void RunScript(benchmark::State& state, const std::string& source) {
  ScriptEngine e;
  if (!e.Compile(source)) {
    state.SkipWithError(e.CompileMessages().at(0).text.c_str());
    return;
  }
  for (auto _ : state)
    if (e.Execute() != ScriptRunResult::Success) state.SkipWithError(e.LastError().Report().c_str());
}

void BM_ScriptLoop(benchmark::State& state) {
  RunScript(state, kLoop);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScriptComplexMatrixProduct(benchmark::State& state) {
  RunScript(state, MatrixProduct(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ScriptComplexMatrixProduct)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);

// A string grown in a loop, ten characters at a time: its cost should follow the appends, not
// their square.
std::string StringAppend(int appends) {
  return "var s: string; i: Integer;\nbegin\n  for i := 1 to " + std::to_string(appends) +
         " do s := s + '0123456789';\nend.";
}

void BM_ScriptStringAppend(benchmark::State& state) {
  RunScript(state, StringAppend(static_cast<int>(state.range(0))));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptStringAppend)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The other edits of a string, and an array grown by one, each repeated `edits` times: each
// should cost what it changes, so that ten times the edits take about ten times as long.
std::string StringEdit(const std::string& declarations, const std::string& setUp, const std::string& edit,
                       int edits) {
  return "var " + declarations + " i: Integer;\nbegin\n" + setUp + "  for i := 1 to " +
         std::to_string(edits) + " do " + edit + ";\nend.";
}
std::string EditScript(int road, int edits) {
  const std::string grown = "  for i := 1 to " + std::to_string(edits) + " do s := s + 'a';\n";
  switch (road) {
  case 0:
    return StringEdit("s: string;", "", "Insert('0123456789', s, Length(s) + 1)", edits);
  case 1:
    return StringEdit("a: array of string;", "  SetLength(a, 2);\n", "a[1] := a[1] + '0123456789'", edits);
  case 2:
    return StringEdit("l: TStringList;", "  l := TStringList.Create;\n  l.Add('');\n",
                      "l.Strings[0] := l.Strings[0] + '0123456789'", edits);
  case 3:
    return StringEdit("s: string;", grown, "Delete(s, Length(s), 1)", edits);
  case 4:
    return StringEdit("s, t: string;", grown, "t := Copy(s, i, 10)", edits);
  case 5:
    return StringEdit("s: string;", "", "SetLength(s, i)", edits);
  default:
    return StringEdit("a: array of string;", "", "SetLength(a, i)", edits);
  }
}
void BM_ScriptStringEdit(benchmark::State& state) {
  RunScript(state, EditScript(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  state.SetItemsProcessed(state.iterations() * state.range(1));
}
// Roads: 0 Insert at the end, 1 an array element appended to, 2 a string list item appended to,
// 3 Delete at the end, 4 Copy of ten characters, 5 SetLength of a string, 6 of an array of strings.
BENCHMARK(BM_ScriptStringEdit)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1000, 10000, 100000}})
    ->ArgNames({"road", "edits"})
    ->Unit(benchmark::kMillisecond);

void BM_ScriptSmoke(benchmark::State& state) {
  RunScript(state, MatrixProduct(8));
}
BENCHMARK(BM_ScriptSmoke);

} // namespace
} // namespace quelmar
