// libFuzzer harness for the design windows' readers of outside text: the first byte picks what
// the rest is, a variable list file (read and evaluated), a parametric set file, or goal lines
// as a project file carries them (parsed as a run would). Errors the readers report are
// exceptions derived from std::exception; anything else fails.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "design/optimizer_goals.h"
#include "design/parametric_window.h"
#include "design/text_lists.h"
#include "design/variables_sheet.h"
#include "platform/dialogs.h"
#include "project/variable_models.h"
#include "solver/solver_unit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  static HeadlessDialogs dialogs;
  static const bool installed = [] {
    SetDialogService(&dialogs);
    SetUnattended(true);
    InitSolverUnit();
    return true;
  }();
  (void)installed;
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string name = "/tmp/quelmar_fuzz_design_" + std::to_string(::getpid());
  try {
    switch (data[0] % 3) {
    case 0: {
      std::FILE* f = std::fopen(name.c_str(), "wb");
      if (!f) return 0;
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      VariablesSheet.Open1Click(name);
      VariablesSheet.UpdateVariables();
      break;
    }
    case 1: {
      std::FILE* f = std::fopen(name.c_str(), "wb");
      if (!f) return 0;
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      FmParametric.Openparametricset1Click(name);
      break;
    }
    default: {
      const std::vector<std::string> goals = TextLines(text);
      std::vector<double> list;
      FrequencyListFromGoals(goals, list);
      for (const std::string& line : goals)
        ExtractMeasurementInfo(line);
    }
    }
  } catch (const std::exception&) {
  }
  std::remove(name.c_str());
  ClearVariableModels();
  FmParametric.SetList.clear();
  dialogs.Clear();
  return 0;
}
