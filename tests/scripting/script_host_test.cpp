// The host side: registered constants, types, routines with value/var/const parameters, records
// and 2-D static arrays by value, pointer variables, objects, and host errors as script
// exceptions.
#include <gtest/gtest.h>

#include <cmath>

#include "scripting/script_engine.h"

namespace quelmar {
namespace {

// Exercises the boundary between scripts and C++ in both directions. SetUp registers declarations
// written as script text, with lambdas as the routine bodies, and Run compiles and executes a
// source against them and folds the outcome into one string for the tests to compare. Values reach
// the lambdas through ScriptCall and come back through results, var parameters or thrown
// exceptions. GoogleTest builds a new fixture for each test, but successive Run calls inside one
// test share the engine, flag and processed.
class Host : public ::testing::Test {
protected:
  ScriptEngine e;
  std::string out;
  bool flag = false;
  int processed = 0;

  void SetUp() override {
    e.Hooks.Output = [this](const std::string& s) { out += s; };
    e.Hooks.ProcessMessages = [this] { ++processed; };
    e.AddIntegerConstant("MAXSTATICSIZE", 1000);
    e.AddStringConstant("LIBRARYVER", "1.0");
    e.AddType("Complesso", "record Re : double; Im : double; end");
    e.AddType("TMSGDLGBTN", "(mbYes, mbNo, mbOK, mbCancel)");
    e.AddType("TMSGDLGBUTTONS", "set of TMsgDlgBtn");
    // The upper bound is inclusive, so with a constant of 1000 each dimension has 1001 elements.
    e.AddType("TSCOMPLEXARRAY", "array[0..maxstaticsize] of complesso");
    e.AddType("TSCOMPLEXMATRIX", "array[0..maxstaticsize] of TSCOMPLEXARRAY");
    e.AddRoutine("Procedure CSUM( a, b : complesso; var c : complesso)", [](ScriptCall& c) {
      // The ScriptValue refers to the caller's variable, so setting its fields changes the var
      // argument itself. Fields are reached by name or by zero-based position: Field(1) is Im.
      ScriptValue r = c.Arg(2);
      r.Field("Re").SetReal(c.Arg(0).Field("Re").AsReal() + c.Arg(1).Field("Re").AsReal());
      r.Field("Im").SetReal(c.Arg(0).Field(1).AsReal() + c.Arg(1).Field(1).AsReal());
    });
    e.AddRoutine("Function MODULO( var C1 : Complesso) : double", [](ScriptCall& c) {
      c.Result().SetReal(std::hypot(c.Arg(0).Field("Re").AsReal(), c.Arg(0).Field("Im").AsReal()));
    });
    e.AddRoutine("function Pick(const Msg: string; Buttons: TMsgDlgButtons; K: Char; W: Word): Word",
                 [](ScriptCall& c) {
                   // Packs the arguments into separate decimal places, so that one number shows
                   // whether each arrived intact. A set read as an integer has one bit for each
                   // member, at the member's ordinal.
                   c.Result().SetInteger(static_cast<std::int64_t>(c.String(0).size()) * 100 +
                                         c.Integer(1) * 10 + (c.Char(2) == 'S'));
                 });
    e.AddRoutine("Function GetMatrix(n: integer; var success: boolean): TSComplexMatrix", [](ScriptCall& c) {
      std::int64_t n = c.Integer(0);
      // 1001 is the element count of a dimension declared 0..1000, the largest n that fits.
      c.Arg(1).SetBoolean(n <= 1001);
      for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j)
          c.Result().Element(i).Element(j).Field("Re").SetReal(static_cast<double>(10 * i + j));
    });
    e.AddRoutine("function Trace(var Y: TSComplexMatrix; n: Integer): Double", [](ScriptCall& c) {
      double s = 0;
      for (std::int64_t i = 0; i < c.Integer(1); ++i)
        s += c.Arg(0).Element(i).Element(i).Field("Re").AsReal();
      c.Result().SetReal(s);
    });
    e.AddRoutine("Function ParseExpression(s:string):extended;", [](ScriptCall& c) {
      // The C++ exception leaves the lambda and surfaces in the script as an exception carrying
      // the what() text.
      if (c.String(0) != "1+1") throw std::runtime_error("Error parsing expression: " + c.String(0));
      c.Result().SetReal(2);
    });
    e.AddRoutine("Function GetVariableList:tstringList;", [](ScriptCall& c) {
      auto l = std::make_shared<ScriptStringList>();
      l->Strings = {"w", "", "len"};
      c.Result().SetObject(l);
    });
    // The engine is given the address of flag, so script reads and assignments act on the
    // fixture's own member.
    e.AddBooleanPointer("nodialogs", &flag);
    e.AddObjectVariable("Application", "TApplication", std::make_shared<ScriptHostObject>());
  }

  std::string Run(const std::string& src) {
    // Cleared for each run so that output of an earlier script cannot leak into the comparison.
    // When a run fails, the error report is returned in place of whatever was printed before it.
    out.clear();
    if (!e.Compile(src)) return "compile: " + e.CompileMessages().at(0).text;
    if (e.Execute() != ScriptRunResult::Success) return e.LastError().Report();
    return out;
  }
};

TEST_F(Host, RecordsAndVarParametersReachTheHost) {
  EXPECT_EQ(
      Run("var a, b, c: Complesso; begin a.Re := 3; a.Im := 1; b.Re := 0; b.Im := 3; CSUM(a, b, c);"
          " writeln(c.Re:0:1, ' ', c.Im:0:1, ' ', MODULO(c):0:1, ' ', LIBRARYVER, ' ', MAXSTATICSIZE); end."),
      "3.0 4.0 5.0 1.0 1000\n");
}

TEST_F(Host, ScalarParametersAndSets) {
  // mbNo and mbOK have ordinals 1 and 2, so the set is 2 + 4 = 6, and 3 * 100 + 6 * 10 + 1 gives
  // 361.
  EXPECT_EQ(Run("begin writeln(Pick('abc', [mbNo, mbOK], 'S', 1)); end."), "361\n");
}

TEST_F(Host, MatricesPassByValue) {
  // Z must be a full copy: clearing Z[2][2] leaves Y's trace at 0 + 11 + 22 = 33 while Z's drops
  // to 11. Elements the host never wrote read as 0.
  EXPECT_EQ(
      Run("var Y, Z: TSComplexMatrix; ok: Boolean; begin Y := GetMatrix(3, ok); Z := Y; Z[2][2].Re := 0;"
          " writeln(ok, ' ', Y[2][1].Re:0:0, ' ', Y[1, 2].Re:0:0, ' ', Trace(Y, 3):0:0, ' ', Trace(Z, "
          "3):0:0, ' ', Y[1000][1000].Re:0:0); end."),
      "TRUE 21 12 33 11 0\n");
}

TEST_F(Host, HostErrorsAreScriptExceptions) {
  EXPECT_EQ(Run("begin try ParseExpression('1+'); except writeln(ExceptionMessage); end; "
                "writeln(ParseExpression('1+1'):0:0); end."),
            "Error parsing expression: 1+\n2\n");
  // Uncaught, the error reports row 2, column 11, where the ParseExpression call starts inside
  // writeln's parentheses.
  EXPECT_EQ(Run("begin\n  writeln(ParseExpression('x'));\nend."),
            "Runtime Error: Error parsing expression: x at [2:11] bytecode pos:0:1");
}

TEST_F(Host, PointerVariableWritesThrough) {
  flag = true;
  EXPECT_EQ(Run("begin writeln(nodialogs); nodialogs := False; end."), "TRUE\n");
  EXPECT_FALSE(flag);
  EXPECT_EQ(Run("begin nodialogs := not nodialogs; end."), "");
  EXPECT_TRUE(flag);
  // A pointer variable can be read and assigned but not bound to a var parameter, and the refusal
  // comes at compile time.
  EXPECT_EQ(Run("procedure P(var b: Boolean); begin end; begin P(nodialogs); end."),
            "compile: Variable required for var parameter 'b'");
}

TEST_F(Host, ObjectsFromTheHost) {
  EXPECT_EQ(Run("var l: TStringList; i: Integer; begin l := GetVariableList; for i := 0 to l.Count - 1 do "
                "write('[', l[i], ']');"
                " l.Free; Application.ProcessMessages; writeln; end."),
            "[w][][len]\n");
  EXPECT_EQ(processed, 1);
}

TEST_F(Host, GlobalsAreReachableFromTheHost) {
  // BeforeRun fires once the program's globals exist but before its first statement, so the loop
  // sees Limit as 4 and sums 1 + 2 + 3 + 4 = 10.
  e.Hooks.BeforeRun = [this] { e.Global("Limit").SetInteger(4); };
  EXPECT_EQ(
      Run("var Limit, Total: Integer; i: Integer; begin for i := 1 to Limit do Total := Total + i; end."),
      "");
  // Globals stay readable after the run ends, and lookup ignores case. An unknown name yields an
  // invalid value, not an exception.
  EXPECT_EQ(e.Global("total").AsInteger(), 10);
  EXPECT_FALSE(e.Global("nothing").IsValid());
}

TEST_F(Host, BadRegistrationIsACompileMessage) {
  // A bad declaration is not reported here but by the next compile, even for a script that never
  // calls the routine.
  e.AddRoutine("procedure Broken(x: NoSuchType)", [](ScriptCall&) {});
  EXPECT_EQ(Run("begin end."),
            "compile: Registration \"procedure Broken(x: NoSuchType)\": Unknown identifier 'NoSuchType'");
}

} // namespace
} // namespace quelmar
