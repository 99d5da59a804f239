// End to end through the command-line runner: the open-stub example with its stub length tied
// to the variable L. A script opens the project, sets L, runs the analysis, reads the raw Y
// matrix of every frequency and writes them as a Touchstone file, which must equal the file the
// analysis itself wrote byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "app/core_wiring.h"
#include "design/variables_sheet.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "project/project_commands.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

// The file's bytes; empty when it cannot be read.
std::string ReadAll(const fs::path& p) {
  std::string bytes;
  ReadFileBytes(p.string(), bytes);
  return bytes;
}
// Runs the runner on `script`; its standard output and error go to files beside it.
int RunRunner(const fs::path& script, std::string& out, std::string& err) {
  const fs::path o = script.string() + ".out", e = script.string() + ".err";
  const std::string command = std::string("'") + QUELMAR_SCRIPT_RUNNER + "' '" + script.string() + "' >'" +
                              o.string() + "' 2>'" + e.string() + "'";
  const int status = std::system(command.c_str());
  out = ReadAll(o);
  err = ReadAll(e);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ScriptEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    InstallCoreWiring();
    SetUnattended(true);
    folder_ = scratch_.Dir();
    project_ = folder_ / "open_stub_notch.kvx";
    fs::copy_file(QUELMAR_EXAMPLES "/open_stub_notch.kvx", project_);
    ASSERT_TRUE(OpenFile(project_.string()));
    // The stub is the shape that hangs below the line: 5.25 mm long along z.
    bool tied = false;
    for (const auto& s : ListaOggetti)
      if (std::abs(s->Dimz - 5.25e-3) < 1e-9) {
        s->DimzExp = "L";
        tied = true;
      }
    ASSERT_TRUE(tied);
    VariablesSheet.SetRows({"L=5.25"});
    VariablesSheet.BUpdateClick();
    ASSERT_TRUE(SaveFile(project_.string()));
  }
  void TearDown() override { SetUnattended(false); }

  TempFolder scratch_;
  fs::path folder_, project_;
};

TEST_F(ScriptEndToEnd, ScriptAnalysisWritesTheProjectsOwnTouchstoneFile) {
  const fs::path written = folder_ / "fromscript";
  const fs::path script = folder_ / "sweep.pas";
  std::ofstream(script)
      << "program sweep;\n"
         "var Y: TSCOMPLEXMATRIX; ok: boolean; i, idx, count: integer; f: double;\n"
         "begin\n"
         "  nodialogs := true;\n"
         "  OpenFile('" +
             project_.string() +
             "');\n"
             "  SetVariableToValue('L', 4.6);\n"
             "  Writeln('L = ' + FloatToStr(ParseExpression('L')));\n"
             "  Analyze;\n"
             "  count := 0;\n"
             "  for i := 0 to 8 do begin\n"
             "    f := 3 + 0.5 * i;\n"
             "    if FrequencyIndexExists(f, idx) then begin\n"
             "      Y := GetCurrentYRawMatrix(idx, ok);\n"
             "      if not ok then raise Exception.Create('no matrix at ' + FloatToStr(f));\n"
             "      SaveTouchStoneFile('" +
             written.string() +
             "', count > 0, 'Y', Y, 2, f, true);\n"
             "      count := count + 1;\n"
             "    end;\n"
             "  end;\n"
             "  Writeln(IntToStr(count) + ' frequencies');\n"
             "end.\n";
  std::string out, err;
  ASSERT_EQ(RunRunner(script, out, err), 0) << out << err;
  EXPECT_EQ(out, "L = 4.6\n9 frequencies\n") << err;
  const std::string own = ReadAll(folder_ / "Yopen_stub_notch.Y2p");
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(ReadAll(written.string() + ".Y2p"), own);
}

TEST_F(ScriptEndToEnd, RunnerReportsCompileAndRuntimeErrors) {
  struct Case {
    const char* source;
    const char* expected; // in the runner's error output
  };
  for (const Case& c :
       {Case{"begin\n  Analyse;\nend.\n", "(2:"},
        Case{"var Y: TSCOMPLEXMATRIX;\nbegin\n  SaveTouchStoneFile('x', false, 'S', Y, 0, 1, true);\nend.\n",
             "Runtime Error: "}}) {
    const fs::path script = folder_ / "bad.pas";
    std::ofstream(script) << c.source;
    std::string out, err;
    EXPECT_EQ(RunRunner(script, out, err), 1) << c.source;
    EXPECT_NE(err.find(c.expected), std::string::npos) << err;
  }
}

} // namespace
} // namespace quelmar
