/*
 * Makes the program available to scripts: complex arithmetic, message boxes, Touchstone files,
 * variables, project commands and computed matrices. RegisterProgramInterface adds them to an
 * engine in a fixed order, since later declarations use types declared earlier. Each routine is a
 * script declaration paired with a lambda that takes its arguments by position, so the two must be
 * changed together. Commands that could change the project first check that no computation is
 * going, and routines given a file name resolve it within the folders opened at the start of the
 * run. Matrices cross the border element by element through the two copy functions.
 */
#include "scripthost/program_interface.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "design/optimizer_window.h"
#include "design/variables_sheet.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "netdata/stored_results.h"
#include "netdata/touchstone.h"
#include "netdata/touchstone_export.h"
#include "netdata/touchstone_import.h"
#include "numerics/complex.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "project/variable_models.h"
#include "scripthost/script_file_access.h"
#include "scripthost/script_menu.h"
#include "scripting/script_engine.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// A script's command that would change the project while a computation goes stops the script.
void RefuseWhileComputing() {
  // Throws instead of returning a flag, so a caller needs just this one call as its first step,
  // before it has changed anything.
  if (StructureLocked()) throw ScriptError(StructureLockedText);
}

// A project a script opens is read whole before it is parsed; a larger file is refused.
constexpr std::uint64_t MaxScriptProjectBytes = std::uint64_t{1} << 30; // [B]

// Fields are taken by position: 0 is Re and 1 is Im, in the order of the record declared to the
// script below.
Complesso ComplexOf(const ScriptValue& v) {
  return {v.Field(0).AsReal(), v.Field(1).AsReal()};
}

// Writes through the handle into the script's own variable, although v itself is const.
void SetComplex(const ScriptValue& v, Complesso c) {
  v.Field(0).SetReal(c.Re);
  v.Field(1).SetReal(c.Im);
}

// The complex library, in the order scripts have always seen it. Every routine but MODULO,
// INVrp and INVpr returns through its last (var) argument.
void RegisterComplexLibrary(ScriptEngine& e) {
  // Declared before the routines, whose declarations name this type. The order of Re and Im is
  // what ComplexOf and SetComplex rely on.
  e.AddType("Complesso", "record Re : double; Im : double; end");
  using Unary = void (*)(Complesso, Complesso&);
  using Binary = void (*)(Complesso, Complesso, Complesso&);
  using Scaled = void (*)(Complesso, double, Complesso&);
  // The inputs are copied and the result goes to a local first, so a script may pass one variable
  // as both input and output, as in CSQRT(z, z).
  const auto unary = [&e](const char* declaration, Unary f) {
    e.AddRoutine(declaration, [f](ScriptCall& c) {
      Complesso r;
      f(ComplexOf(c.Arg(0)), r);
      SetComplex(c.Arg(1), r);
    });
  };
  const auto binary = [&e](const char* declaration, Binary f) {
    e.AddRoutine(declaration, [f](ScriptCall& c) {
      Complesso r;
      f(ComplexOf(c.Arg(0)), ComplexOf(c.Arg(1)), r);
      SetComplex(c.Arg(2), r);
    });
  };
  // The factor is declared extended for the script but reaches the library as a double.
  const auto scaled = [&e](const char* declaration, Scaled f) {
    e.AddRoutine(declaration, [f](ScriptCall& c) {
      Complesso r;
      f(ComplexOf(c.Arg(0)), c.Real(1), r);
      SetComplex(c.Arg(2), r);
    });
  };
  unary("Procedure CONIUGATO( C1 : Complesso; var C2 : Complesso)", CONIUGATO);
  e.AddRoutine("Function MODULO( var C1 : Complesso) : double",
               [](ScriptCall& c) { c.Result().SetReal(MODULO(ComplexOf(c.Arg(0)))); });
  binary("Procedure CSUM( a, b : complesso; var c : complesso)", CSUM);
  binary("Procedure CSUB( a, b : complesso; var c : complesso)", CSUB);
  binary("Procedure CMULT( a, b : complesso; var C : complesso)", CMULT);
  scaled("Procedure CRMULT( a : complesso; b : extended; var C : complesso)", CRMULT);
  scaled("Procedure CIMULT( a : complesso; b : extended; var C : complesso)", CIMULT);
  binary("Procedure CDIV( a, b : complesso; var c : complesso)", CDIV);
  scaled("Procedure CRDIV( a : complesso; b : extended; var C : complesso)", CRDIV);
  unary("Procedure CSIN( a : complesso; var c : complesso)", CSIN);
  unary("Procedure CCOS( a : complesso; var c : complesso)", CCOS);
  unary("Procedure CEXP( a : complesso; var c : complesso)", CEXP);
  unary("Procedure CTAN( x : complesso; var tangent : complesso)", CTAN);
  unary("Procedure CTANH( x : complesso; var tangent : complesso)", CTANH);
  unary("Procedure CATANH( x : complesso; var Atangent : complesso)", CATANH);
  unary("Procedure CSINH( x : complesso; var C : complesso)", CSINH);
  unary("Procedure CCOSH( x : complesso; var C : complesso)", CCOSH);
  e.AddRoutine("Procedure INVrp( x : complesso; var modulo, fase : double)", [](ScriptCall& c) {
    // Both are results: the values go into locals and are written to the script's second and third
    // arguments after the call.
    double modulo = 0, fase = 0;
    INVrp(ComplexOf(c.Arg(0)), modulo, fase);
    c.Arg(1).SetReal(modulo);
    c.Arg(2).SetReal(fase);
  });
  e.AddRoutine("Procedure INVpr( modulo, fase : double; var x : complesso)", [](ScriptCall& c) {
    Complesso r;
    INVpr(c.Real(0), c.Real(1), r);
    SetComplex(c.Arg(2), r);
  });
  unary("Procedure CSQRT( x : complesso; var y : complesso)", CSQRT);
  unary("Procedure CLN( x : complesso; var y : complesso)", CLN);
  unary("Procedure CACOS( x : complesso; var y : complesso)", CACOS);
}

void RegisterConstantsAndTypes(ScriptEngine& e) {
  // Has to precede the array types below, whose bounds name it.
  e.AddIntegerConstant("MAXSTATICSIZE", MaxStaticSize);
  e.AddStringConstant("LIBRARYVER", "1.0");
  e.AddType("TMSGDLGTYPE", "(mtWarning, mtError, mtInformation, mtConfirmation, mtCustom)");
  e.AddType(
      "TMSGDLGBTN",
      "(mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp)");
  e.AddType("TMSGDLGBUTTONS", "set of TMsgDlgBtn");
  // The bounds run from 0 to maxstaticsize inclusive, so rows and columns are counted from 0, as
  // in the copy functions.
  e.AddType("TSCOMPLEXARRAY", "array[0..maxstaticsize] of complesso");
  e.AddType("TSCOMPLEXMATRIX", "array[0..maxstaticsize] of TSCOMPLEXARRAY");
}

// The script's enumerations list the buttons and box types in the platform's order.
int ScriptMessageDlg(const std::string& text, std::int64_t type, std::int64_t buttonBits, int helpContext) {
  TMsgDlgButtons buttons;
  // The script's set arrives as a bit mask, with bit b standing for the button numbered b: [mbYes,
  // mbNo] is 3, bits 0 and 1. Bits above mbHelp are ignored.
  for (int b = mbYes; b <= mbHelp; ++b)
    if ((buttonBits >> b) & 1) buttons.Include(static_cast<TMsgDlgBtn>(b));
  // A number outside the enumeration becomes mtCustom, so the cast is made only for values that
  // exist.
  const TMsgDlgType boxType =
      type >= mtWarning && type <= mtCustom ? static_cast<TMsgDlgType>(type) : mtCustom;
  // A script that asked for no dialogs gets the safe answer, logged, as in an unattended run.
  if (nodialogs)
    return ActiveDialogService().Ask({text, boxType, buttons, helpContext, SafeAnswer(buttons), false}, true);
  return MessageDlg(text, boxType, buttons, helpContext);
}

// The matrix of frequency index k of `list` into the result, when the store holds it for the
// layout's ports as they are now.
void ReturnStoredMatrix(ScriptCall& c, const MatrixList& list, std::int64_t k, ScriptValue success) {
  const int n = static_cast<int>(ListaPorte.size());
  // Checked before the list is indexed, so a negative or too large k from the script ends as
  // success = false and not as a read outside the list.
  bool ok = k >= 0 && k < static_cast<std::int64_t>(list.size());
  if (ok) {
    const OwnedComplexMatrix& m = list[static_cast<std::size_t>(k)];
    // Results of a structure with another port count are not this structure's matrices.
    ok = m.Rows() == n && m.Cols() == n && CopyScriptMatrix(m.Get(), n, c.Result());
  }
  // Set on both paths. When it is false because of the index or the size, the result matrix hasn't
  // been written: with two ports, a stored 4 x 4 matrix is refused before any copying.
  success.SetBoolean(ok);
}

// The lambdas that use the folders capture the shared pointer by value, which keeps the folders
// alive after registration has returned.
void RegisterRoutines(ScriptEngine& e, const std::shared_ptr<TScriptFolders>& folders) {
  e.AddRoutine(
      "function MessageDlg(const Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: "
      "Longint): Word",
      [](ScriptCall& c) {
        c.Result().SetInteger(
            ScriptMessageDlg(c.String(0), c.Integer(1), c.Integer(2), static_cast<int>(c.Integer(3))));
      });
  e.AddRoutine("Function FrequencyIndexExists(f:double; var index:integer):boolean;", [](ScriptCall& c) {
    // Starts at 0 so that the script's variable gets a defined value even if the search leaves it
    // alone.
    int index = 0;
    c.Result().SetBoolean(FrequencyIndexExists(c.Real(0), index));
    c.Arg(1).SetInteger(index);
  });
  e.AddRoutine("Procedure LoadNetMatrixFromFile(FileName:string; var errorString:string);",
               [folders](ScriptCall& c) {
                 // Exceptions are turned into text for errorString and the script goes on, so it
                 // has to look at that text itself. SaveTouchStoneFile, in contrast, stops the
                 // script with an error.
                 std::string error;
                 try {
                   // Read from the descriptor opened beneath the folder: a link swapped in after the
                   // name's check is never followed.
                   const TScriptFile file = ConfinedScriptFile("LoadNetMatrixFromFile", c.String(0),
                                                               ScriptFileFolders(c.Engine()), *folders);
                   int code = 0;
                   const int fd = file.Folder.OpenForReading(file.Relative, code, MaxTouchstoneFileBytes);
                   LoadNetMatrixFromOpenFile(fd, code, file.Path(), error);
                 } catch (const std::exception& ex) {
                   error = ex.what();
                 }
                 c.Arg(1).SetString(error);
               });
  e.AddRoutine("Procedure SaveTouchStoneFile(FileName:string; AlreadyOpen:boolean; KindMatrix:char; var "
               "Y:TSComplexMatrix; NumPorts:integer; frequency:double;autoExtension:boolean);",
               [folders](ScriptCall& c) {
                 // Kept in 64 bits until the range is checked. Narrowed first, 4294967297 would
                 // turn into 1 and pass.
                 const std::int64_t n = c.Integer(4);
                 if (n < 1 || n > ScriptMatrixSize)
                   throw ScriptError("SaveTouchStoneFile: the number of ports must lie within 1 and " +
                                     std::to_string(ScriptMatrixSize));
                 const int ports = static_cast<int>(n);
                 OwnedComplexMatrix M(ports, ports);
                 // The port count was checked above, so the copy can't fail on its size limits and
                 // its return value isn't needed.
                 CopyFromScriptMatrix(c.Arg(3), ports, M.Get());
                 const char kind = c.Char(2);
                 // The name checked is the one written, extension included.
                 const std::string name = TouchstoneFileName(c.String(0), kind, ports, c.Boolean(6));
                 const TScriptFile file =
                     ConfinedScriptFile("SaveTouchStoneFile", name, ScriptFileFolders(c.Engine()), *folders);
                 // AlreadyOpen means that the file already has its beginning: the text is
                 // appended, and the formatter is told that this isn't the first frequency. A
                 // script writing a sweep passes false once and true afterwards.
                 const bool append = c.Boolean(1);
                 // The whole text is built in memory before the file is touched, so an error while
                 // formatting leaves the file as it was.
                 PascalTextWriter out;
                 AppendTouchstoneFrequency(out, !append, kind, M.Get(), ports, c.Real(5));
                 if (const int code = WriteScriptFile(file, append, out.Text()); code != 0)
                   throw ScriptError("Error writing " + name + ": " + IOErrorMessage(code));
               });
  e.AddRoutine("Function GetVariableList:tstringList;", [](ScriptCall& c) {
    // A new list for each call, holding copies of the names: a script that edits it doesn't change
    // the sheet.
    auto list = std::make_shared<ScriptStringList>();
    for (const std::string& row : FmVariables.ValueListEditor1)
      list->Strings.push_back(TFmVariables::RowName(row));
    c.Engine().SetNewObject(c.Result(), std::move(list));
  });
  e.AddRoutine("Function ParseExpression(s:string):extended;",
               [](ScriptCall& c) { c.Result().SetReal(EvaluateExpression(c.String(0))); });
  e.AddRoutine("Procedure SetVariableToValue(variable:string; value:double);", [](ScriptCall& c) {
    RefuseWhileComputing();
    // Replaces the row's expression with a number as text; the UpdateCLICK after it applies the
    // sheet, so both calls are needed for the new value to take effect.
    VariablesSheet.SetRowExpression(c.String(0), ScriptVariableText(c.Real(1)));
    VariablesSheet.UpdateCLICK();
  });
  e.AddRoutine(" Function deembAvailable:boolean;",
               [](ScriptCall& c) { c.Result().SetBoolean(deembAvailable()); });
}

void RegisterVariables(ScriptEngine& e) {
  RegisterScriptMenu(e);
  e.AddClass("TApplication");
  e.AddMethod("TApplication", "procedure ProcessMessages", [](ScriptCall&) { ProcessMessages(); });
  e.AddObjectVariable("Application", "TApplication", std::make_shared<ScriptHostObject>());
  // The engine gets the address of the program's own flag, so a script's assignment is what
  // ScriptMessageDlg sees at its next call.
  e.AddBooleanPointer("nodialogs", &nodialogs);
}

// The editor's, the data browser's and the optimizer's commands. The names are the scripts'
// own: SaveFile runs the editor's Save (Save As for an untitled project) and SaveAsBrowse its
// Save As.
void RegisterMethods(ScriptEngine& e, const std::shared_ptr<TScriptFolders>& folders) {
  e.AddRoutine("Procedure AddSourceOnList(namesource:string);",
               [](ScriptCall& c) { FmDataBrowser.AddSourceOnList(c.String(0)); });
  e.AddRoutine("Procedure OpenFile(const FileName:string)", [folders](ScriptCall& c) {
    // Comes before the file is looked up, so a script gets the message about the computation
    // whatever name it passed.
    RefuseWhileComputing();
    const TScriptFile file =
        ConfinedScriptFile("OpenFile", c.String(0), ScriptFileFolders(c.Engine()), *folders);
    std::string text;
    // A failed read isn't reported here: its code goes to OpenFileFromText together with the text.
    const int code = file.Folder.Read(file.Relative, text, MaxScriptProjectBytes);
    OpenFileFromText(file.Path(), text, code);
  });
  e.AddRoutine("Procedure BrowseFile", [](ScriptCall&) {
    RefuseWhileComputing();
    ToolBOpenClick();
  });
  e.AddRoutine("Procedure SaveFile", [](ScriptCall&) {
    RefuseWhileComputing();
    Save2Click();
  });
  e.AddRoutine("Procedure SaveAsBrowse", [](ScriptCall&) {
    RefuseWhileComputing();
    ToolBSaveClick();
  });
  // A run the user stopped from the progress window stops the script as well, so that a loop of
  // analyses ends with the first abort.
  e.AddRoutine("Procedure Analyze", [](ScriptCall& c) {
    RefuseWhileComputing();
    TOptimizerHost host;
    host.Compute();
    // AbortRequested is looked at after Compute has returned; the engine is then reset from within
    // the routine that the script is calling.
    if (AbortRequested) c.Engine().Reset();
  });
  e.AddRoutine("Procedure Optimize", [](ScriptCall& c) {
    RefuseWhileComputing();
    OptimizerWindow.BOptimizeClick();
    if (AbortRequested) c.Engine().Reset();
  });
  e.AddRoutine("Function GetCurrentYRawMatrix(indexOfFreq:integer; var success:boolean):TSComplexMatrix",
               [](ScriptCall& c) {
                 // Results that no longer belong to the current project are refused before the
                 // store is looked at, so the script gets success = false and not an outdated
                 // matrix.
                 if (!SimulationResultsCurrent()) {
                   c.Arg(1).SetBoolean(false);
                   return;
                 }
                 ReturnStoredMatrix(c, ListRawMatrices, c.Integer(0), c.Arg(1));
               });
  e.AddRoutine("Function GetCurrentYCalibratedMatrix(indexOfFreq:integer; CalibrateToPort:boolean; var "
               "success:boolean):TSComplexMatrix",
               [](ScriptCall& c) {
                 if (!deembAvailable() || !SimulationResultsCurrent()) {
                   c.Arg(2).SetBoolean(false);
                   return;
                 }
                 // De-embedded Y of every frequency, kept in memory only.
                 ClearCalibratedMatrices();
                 // The provider is optional: if none was installed, calling the empty function
                 // would throw, so a default environment is used.
                 const ExportEnvironment env = NetdataServices.ExportEnvironmentNow
                                                   ? NetdataServices.ExportEnvironmentNow()
                                                   : ExportEnvironment();
                 // Runs the de-embedding for the whole sweep on each call, also when the script
                 // wants a single index. The list is cleared beforehand, so the index below counts
                 // within the results of this call.
                 ExportTouchstone("", true, c.Boolean(1), false, static_cast<int>(ExportKind::Y),
                                  ProjectSolverData.awg, false, CurrentExportInputs(env));
                 ReturnStoredMatrix(c, ListCalibratedMatrices, c.Integer(0), c.Arg(2));
               });
}

} // namespace

bool CopyScriptMatrix(PComplexMatrix M, int n, ScriptValue target) {
  // Checked before the first element is written, so a false return leaves the target unchanged. A
  // size of 0, a layout without ports, also counts as failure.
  if (n < 1 || n > ScriptMatrixSize || M == nullptr) return false;
  for (int i = 0; i < n; ++i) {
    // The row is a handle into the script's matrix, so writing its elements changes the matrix
    // itself. Elements beyond n x n keep their old values.
    const ScriptValue row = target.Element(i);
    for (int j = 0; j < n; ++j)
      SetComplex(row.Element(j), M[i][j]);
  }
  return true;
}

// The reverse direction, with the same limits: on false M is untouched. The caller provides M with
// room for at least n rows and columns.
bool CopyFromScriptMatrix(ScriptValue source, int n, PComplexMatrix M) {
  if (n < 1 || n > ScriptMatrixSize || M == nullptr) return false;
  for (int i = 0; i < n; ++i) {
    const ScriptValue row = source.Element(i);
    for (int j = 0; j < n; ++j)
      M[i][j] = ComplexOf(row.Element(j));
  }
  return true;
}

std::string ScriptVariableText(double value) {
  // Tries plain notation with 12 decimals and keeps it if it reads back as the same number within
  // a relative 1e-15. 0.5 passes as 0.500000000000. 1.5e-13 becomes 0.000000000000, reads back as
  // 0 and misses by its full size, so it goes on to the shortest form below. Zero passes, since 0
  // <= 0 holds. Infinite and undefined values are sorted out first, because the comparison means
  // nothing for them.
  const std::string fixed = StrFixed(value, 0, 12);
  double back = 0;
  if (!std::isfinite(value) ||
      (TryStrToFloat(fixed, back) && std::abs(back - value) <= 1e-15 * std::abs(value)))
    return fixed;
  // Small values (a capacitance of 1.5e-13) and values with more digits than 12 decimals hold.
  char text[32];
  // Without a precision to_chars gives the shortest text that reads back to exactly the same
  // double, at most 24 characters, so 32 suffice. It writes no terminating zero, hence the string
  // is built from the end pointer.
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

// The complex record comes first because the array types use it, and the matrix types come before
// the routines that take or return them.
void RegisterProgramInterface(ScriptEngine& engine) {
  RegisterComplexLibrary(engine);
  RegisterConstantsAndTypes(engine);
  // The script's folder and the project's are opened once, when a run starts: the file routines
  // work beneath them, whatever is renamed or linked at their names later.
  auto folders = std::make_shared<TScriptFolders>();
  // The callback refers to the engine that stores it, so the reference holds whenever it runs. It
  // asks for the folders at each run start, so a script or project saved elsewhere since the last
  // run is taken into account.
  engine.AddRunStart([folders, &engine] { folders->Open(ScriptFileFolders(engine)); });
  RegisterRoutines(engine, folders);
  RegisterVariables(engine);
  RegisterMethods(engine, folders);
  engine.Hooks.ShowMessage = [](const std::string& text) { ShowMessage(text); };
  engine.Hooks.ProcessMessages = [] { ProcessMessages(); };
  // A long loop keeps the program usable, and its script window's Reset reachable.
  engine.Hooks.Poll = [] { ProcessMessages(); };
}

} // namespace quelmar
