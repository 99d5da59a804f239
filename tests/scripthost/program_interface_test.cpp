// The program's registrations seen from small scripts: complex routines, constants and types,
// the variable sheet, the parser, dialogs under nodialogs, and the matrix exchange with the
// network-data store and Touchstone files, with its guards on sizes and indexes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "design/optimizer_window.h"
#include "design/variables_sheet.h"
#include "layout/port.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "numerics/complex.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/variable_models.h"
#include "run_verdict.h"
#include "scripthost/program_interface.h"
#include "scripting/script_engine.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  bool ok = false;
  std::string output; // Write/Writeln text, or the compiler messages
  std::string error;  // the run-time error report
};

// `folder` is the script's own (where its file routines may write).
Outcome RunScript(const std::string& source, const std::filesystem::path& folder = {}) {
  ScriptEngine engine;
  RegisterProgramInterface(engine);
  Outcome r;
  engine.Hooks.Output = [&r](const std::string& text) { r.output += text; };
  ScriptSourceOptions options;
  options.folder = folder;
  if (!engine.Compile(source, options)) {
    for (const ScriptCompileMessage& m : engine.CompileMessages())
      r.output += m.text + "\n";
    return r;
  }
  r.ok = engine.Execute() == ScriptRunResult::Success;
  if (!r.ok) r.error = engine.LastError().Report();
  return r;
}

class ProgramInterfaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    ResetLayoutState();
    CreateResultLists();
    ProjectResults.ResultsAvailable = false;
    FmVariables.ValueListEditor1.clear();
    FmVariables.ValueListEditor2.clear();
    nodialogs = false;
  }
  void TearDown() override {
    nodialogs = false;
    SetDialogService(previous_);
    ResetLayoutState();
    CreateResultLists();
    ProjectResults.ResultsAvailable = false;
    FmVariables.ValueListEditor1.clear();
  }
  // A stored result of `ports` ports at fGHz whose element [i][j] is (10 i + j, -k).
  static void StoreResult(double fGHz, int ports, int k) {
    OwnedComplexMatrix m(ports, ports);
    for (int i = 0; i < ports; ++i)
      for (int j = 0; j < ports; ++j)
        m[i][j] = {10.0 * i + j, -1.0 * k};
    int index = 0;
    FrequencyIndexExists(fGHz, index);
    InsertResultMatrix(fGHz, index, m.Get(), ports);
    // As a finished run of the structure as it stands leaves them.
    ProjectResults.ResultsAvailable = true;
    TRunVerdictForTests::SetResultsValid(true);
  }
  static void AddPorts(int count) {
    for (int i = 0; i < count; ++i)
      ListaPorte.push_back(std::make_unique<TEdgePort>());
  }

  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  TempFolder scratch_;
};

// Each complex routine against the program's own on one operand pair; constants and types.
TEST_F(ProgramInterfaceTest, ComplexLibraryConstantsAndTypesAreRegistered) {
  const Outcome r = RunScript(R"(
var a, b, c: Complesso; m, p: double; arr: TSCOMPLEXARRAY; k: TMsgDlgType;
procedure Show(const x: Complesso); begin Writeln(FloatToStr(x.Re) + ' ' + FloatToStr(x.Im)); end;
begin
  a.Re := 3; a.Im := 4; b.Re := 1; b.Im := -2;
  CSUM(a, b, c); Show(c); CSUB(a, b, c); Show(c); CMULT(a, b, c); Show(c); CDIV(a, b, c); Show(c);
  CRMULT(a, 2, c); Show(c); CIMULT(a, 2, c); Show(c); CRDIV(a, 2, c); Show(c); CONIUGATO(a, c); Show(c);
  Writeln(FloatToStr(MODULO(a)));
  CSQRT(a, c); Show(c); INVrp(a, m, p); INVpr(m, p, c); Show(c);
  CEXP(b, c); Show(c); CLN(a, c); Show(c);
  Writeln(IntToStr(MAXSTATICSIZE) + ' ' + LIBRARYVER + ' ' + IntToStr(High(arr)));
  k := mtConfirmation; Writeln(IntToStr(Ord(k)));
end.)");
  ASSERT_TRUE(r.ok) << r.output << r.error;
  const Complesso a{3, 4}, b{1, -2};
  std::string expected;
  const auto show = [&](Complesso x) { expected += FloatToStr(x.Re) + " " + FloatToStr(x.Im) + "\n"; };
  Complesso c;
  CSUM(a, b, c), show(c);
  CSUB(a, b, c), show(c);
  CMULT(a, b, c), show(c);
  CDIV(a, b, c), show(c);
  CRMULT(a, 2, c), show(c);
  CIMULT(a, 2, c), show(c);
  CRDIV(a, 2, c), show(c);
  CONIUGATO(a, c), show(c);
  expected += "5\n";
  CSQRT(a, c), show(c);
  double m = 0, p = 0;
  INVrp(a, m, p);
  INVpr(m, p, c), show(c);
  CEXP(b, c), show(c);
  CLN(a, c), show(c);
  expected += "1000 1.0 1000\n3\n";
  EXPECT_EQ(r.output, expected);
}

// The sheet row gets the value's text and the sheet is applied; small values keep their digits.
TEST_F(ProgramInterfaceTest, SetVariableToValueWritesTheSheetRow) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c :
       {Case{0.5, "0.500000000000"}, Case{1e9, "1000000000.000000000000"}, Case{1.5e-13, "1.5e-13"},
        Case{1.234567e-10, "1.234567e-10"}, Case{-2.25, "-2.250000000000"}})
    EXPECT_EQ(ScriptVariableText(c.value), c.text);

  FmVariables.ValueListEditor1 = {"W=1", "=", "len=2"};
  const Outcome r = RunScript(R"(
var names: TStringList; i: integer;
begin
  SetVariableToValue('LEN', 0.5);
  SetVariableToValue('cap', 1.5e-13);
  names := GetVariableList;
  for i := 0 to names.Count - 1 do Writeln('[' + names[i] + ']');
  names.Free;
  Writeln(FloatToStr(ParseExpression('cap*2e13+len')));
end.)");
  ASSERT_TRUE(r.ok) << r.output << r.error;
  EXPECT_EQ(FmVariables.ValueListEditor1,
            (std::vector<std::string>{"W=1", "=", "len=0.500000000000", "cap=1.5e-13"}));
  EXPECT_EQ(r.output, "[W]\n[]\n[len]\n[cap]\n3.5\n");
}

TEST_F(ProgramInterfaceTest, HostErrorsBecomeScriptExceptions) {
  const Outcome caught = RunScript(R"(
begin
  try ParseExpression('1 +* 2'); except Writeln('caught'); end;
end.)");
  EXPECT_TRUE(caught.ok) << caught.error;
  EXPECT_EQ(caught.output, "caught\n");
  const Outcome uncaught = RunScript("begin\n  ParseExpression('nosuchname');\nend.");
  EXPECT_FALSE(uncaught.ok);
  EXPECT_EQ(uncaught.error.rfind("Runtime Error: ", 0), 0u) << uncaught.error;
  EXPECT_NE(uncaught.error.find(" at [2:"), std::string::npos) << uncaught.error;
}

// nodialogs is the program's flag itself; with it set a box is answered unattended.
TEST_F(ProgramInterfaceTest, NodialogsIsTheProgramFlagAndSilencesMessageDlg) {
  dialogs_.QueueAnswer(mrYes);
  const Outcome r = RunScript(R"(
begin
  Writeln(IntToStr(MessageDlg('First?', mtConfirmation, [mbYes, mbNo], 0)));
  nodialogs := true;
  Writeln(IntToStr(MessageDlg('Second?', mtConfirmation, [mbYes, mbNo], 0)));
end.)");
  ASSERT_TRUE(r.ok) << r.output << r.error;
  EXPECT_TRUE(nodialogs);
  EXPECT_EQ(r.output, std::to_string(mrYes) + "\n" + std::to_string(mrNo) + "\n");
  ASSERT_EQ(dialogs_.Records().size(), 2u);
  EXPECT_FALSE(dialogs_.Records()[0].answeredUnattended);
  EXPECT_TRUE(dialogs_.Records()[1].answeredUnattended);
  EXPECT_EQ(dialogs_.Records()[1].type, mtConfirmation);
}

// The raw matrix of a stored index comes back for the layout's port count; an index outside the
// list, negative included, or results of another port count give success False.
TEST_F(ProgramInterfaceTest, GetCurrentYRawMatrixChecksIndexAndSize) {
  AddPorts(2);
  StoreResult(1.0, 2, 1);
  StoreResult(2.0, 2, 2);
  const std::string script = R"(
var Y: TSCOMPLEXMATRIX; ok: boolean; idx: integer;
begin
  Y := GetCurrentYRawMatrix(%d, ok);
  if ok then Writeln(FloatToStr(Y[1][0].Re) + ' ' + FloatToStr(Y[1][0].Im) + ' ' + FloatToStr(Y[2][2].Re))
  else Writeln('no');
  if FrequencyIndexExists(1.5, idx) then Writeln('found') else Writeln('insert ' + IntToStr(idx));
end.)";
  const auto run = [&](int index) {
    char text[1024];
    std::snprintf(text, sizeof text, script.c_str(), index);
    const Outcome r = RunScript(text);
    EXPECT_TRUE(r.ok) << r.output << r.error;
    return r.output;
  };
  EXPECT_EQ(run(1), "10 -2 0\ninsert 1\n");
  EXPECT_EQ(run(2), "no\ninsert 1\n");
  EXPECT_EQ(run(-1), "no\ninsert 1\n");
  AddPorts(1); // a port added after the run: the stored matrices are 2 x 2
  EXPECT_EQ(run(0), "no\ninsert 1\n");
}

TEST_F(ProgramInterfaceTest, GetCurrentYCalibratedMatrixWithoutDeembeddingLeavesTheList) {
  AddPorts(2);
  StoreResult(1.0, 2, 1);
  ListCalibratedMatrices.emplace_back(2, 2);
  const Outcome r = RunScript(R"(
var Y: TSCOMPLEXMATRIX; ok: boolean;
begin
  ok := true;
  if deembAvailable then Writeln('available');
  Y := GetCurrentYCalibratedMatrix(0, true, ok);
  if ok then Writeln('yes') else Writeln('no');
end.)");
  ASSERT_TRUE(r.ok) << r.output << r.error;
  EXPECT_EQ(r.output, "no\n");
  EXPECT_EQ(ListCalibratedMatrices.size(), 1u);
}

// The block written is the NumPorts x NumPorts top left of Y; a second call appends a frequency.
TEST_F(ProgramInterfaceTest, SaveTouchStoneFileWritesAndAppends) {
  const std::string base = (scratch_.Dir() / "out").string();
  const std::string script = R"(
var Y: TSCOMPLEXMATRIX;
begin
  Y[0][0].Re := 1; Y[0][1].Im := -2; Y[1][0].Re := 3; Y[1][1].Re := 4; Y[2][2].Re := 99;
  SaveTouchStoneFile(')" + base +
                             R"(', false, 'S', Y, 2, 1.5, true);
  Y[1][1].Re := 5;
  SaveTouchStoneFile(')" + base +
                             R"(', true, 'S', Y, 2, 2.5, true);
end.)";
  const Outcome r = RunScript(script, scratch_.Dir());
  ASSERT_TRUE(r.ok) << r.output << r.error;
  std::ifstream in(base + ".S2p");
  ASSERT_TRUE(in.good());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("# GHZ S RI R 50", 0), 0u);
  // Touchstone order 11, 21, 12, 22.
  std::istringstream first(lines[2]), second(lines[3]);
  std::vector<double> a, b;
  for (double v; first >> v;)
    a.push_back(v);
  for (double v; second >> v;)
    b.push_back(v);
  EXPECT_EQ(a, (std::vector<double>{1.5, 1, 0, 3, 0, 0, -2, 4, 0}));
  EXPECT_EQ(b, (std::vector<double>{2.5, 1, 0, 3, 0, 0, -2, 5, 0}));
}

TEST_F(ProgramInterfaceTest, SaveTouchStoneFileRefusesPortCountsOutsideTheMatrix) {
  for (const char* ports : {"0", "1002", "-3"}) {
    const Outcome r =
        RunScript(std::string("var Y: TSCOMPLEXMATRIX;\nbegin\n  SaveTouchStoneFile('") +
                  (scratch_.Dir() / "bad").string() + "', false, 'Y', Y, " + ports + ", 1.0, true);\nend.");
    EXPECT_FALSE(r.ok) << ports;
    EXPECT_NE(r.error.find("number of ports"), std::string::npos) << r.error;
  }
  EXPECT_TRUE(fs::is_empty(scratch_.Dir()));
}

// An analysis stopped from the progress window ends the script that asked for it.
TEST_F(ProgramInterfaceTest, AbortedAnalysisStopsTheScript) {
  struct Case {
    bool abort;
    bool ok;
    const char* output;
  };
  for (const Case& c : {Case{false, true, "1\n2\n"}, Case{true, false, ""}}) {
    int analyses = 0;
    DesignServices.Compute = [&] {
      ++analyses;
      AbortRequested = c.abort;
    };
    const Outcome r = RunScript(
        "var i: integer;\nbegin\n  for i := 1 to 2 do begin Analyze; Writeln(IntToStr(i)); end;\nend.");
    DesignServices.Compute = nullptr;
    AbortRequested = false;
    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(analyses, c.abort ? 1 : 2);
  }
}

} // namespace
} // namespace quelmar
