// Results are current exactly while the inputs that computed them stand. The through line reads a
// linked acoustic material in its substrate and a project variable in its top air layer, and is
// computed; then every setting a run reads is changed on the road a user takes (the material's
// window, the substrate window, the variables sheet, the preferences, a script, an automation
// host), and every reader that exports or hands results on refuses them as out of date, or, for a
// change no run reads, still takes them. Put back, the setting makes them current again: no list
// of edits decides it.
#include <complex>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/automation_open_project.h"
#include "app/preferences_controls.h"
#include "automation/orlix_server.h"
#include "design/acoustic_material.h"
#include "design/variables_sheet.h"
#include "frame_host_fixture.h"
#include "layout/run_inputs.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "netdata/stored_results.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/computation_command.h"
#include "project/layer_stack.h"
#include "project/preferences.h"
#include "project/project_commands.h"
#include "project/substrate_window.h"
#include "scripthost/program_interface.h"
#include "scripting/script_engine.h"
#include "solver/asymptotic_matrices.h"
#include "solver/asymptotic_tail.h"
#include "solver/solver_unit.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// The material window's column of the relative permittivity (after the name columns).
constexpr int kEpsRColumn = 8;

class RunInputsRoads : public FrameHostTest {
protected:
  void SetUp() override {
    FrameHostTest::SetUp();
    project_ = CopyExample("microstrip_through");
    ASSERT_EQ(FrameRunCommandLine({project_}), 0);
    material_ = AcousticMaterialOf(FmDataBrowser.AddDocument(TDocumentKind::AcousticMaterial));
    ASSERT_NE(material_, nullptr);
    material_->BCreateClick(false);
    VariablesSheet.SetRowExpression("er", "1");
    VariablesSheet.SetRowExpression("u", "1");
    VariablesSheet.UpdateCLICK();
    // The substrate reads the film, the air above it the variable.
    struct LayerText {
      int layer;
      const char *eps, *tand;
    };
    for (const LayerText& l : {LayerText{2, "EZnO_FBAR", "TZnO_FBAR"}, LayerText{4, "er", "0"}}) {
      DataFormServices.ShowLayerDialog = [l](TOKRightDlg& d) {
        d.Eer1 = l.eps;
        d.Etand = l.tand;
        return static_cast<int>(mrOk);
      };
      DataForm.ModifyLayer(l.layer);
    }
    DataFormServices.ShowLayerDialog = nullptr;
    DataForm.EStep.UserEdit("2");
    DataForm.EStepExit();
    dialogs_.Clear();
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    ASSERT_EQ(FrequencyList.size(), 2u);
    ASSERT_TRUE(SimulationResultsCurrent());
    computedY11_ = Y11();
  }
  void TearDown() override {
    EmbeddedMode = false;
    EditFrequencyPlan([](TFrequencyPlan& p) { p.UserFrequencyList.clear(); });
    FmPreferences.RadioSolver.ItemIndex = 0;
    RadioCalibrationIndex = 0;
    EditSolverOptions([](TSolverOptions& o) { o.EvanescentFactor = 3.0; });
    FmDataBrowser.RemoveAllGraphics();
    FmDataBrowser.RemoveAllDataSources();
    FrameHostTest::TearDown();
  }
  // Y11 at the first frequency the store holds.
  static std::complex<double> Y11() {
    const Complesso y = ListRawMatrices.front().Get()[0][0];
    return {y.Re, y.Im};
  }
  // What the readers that hand results on answer: the export in memory (the fit, the windows built
  // on it), the script's matrices and the automation host's.
  std::vector<std::string> Readers() {
    std::vector<std::string> answers;
    const TChosenData raw = ChosenSourceData(0, false);
    answers.push_back(raw.Available ? "export: " + std::to_string(raw.Matrices->size()) : "export: none");
    ScriptEngine engine;
    RegisterProgramInterface(engine);
    std::string output;
    engine.Hooks.Output = [&output](const std::string& text) { output += text; };
    ScriptSourceOptions options;
    options.fileName = "read.pas";
    options.folder = folder_.Path();
    EXPECT_TRUE(engine.Compile("var Y: TSCOMPLEXMATRIX; ok: boolean;\nbegin\n"
                               "Y := GetCurrentYRawMatrix(0, ok);\n"
                               "if ok then Writeln('raw') else Writeln('no raw');\nend.",
                               options));
    engine.Execute();
    answers.push_back("script: " + output);
    TOpenProject project;
    answers.push_back(project.ResultsCurrent() ? "host: current" : "host: none");
    return answers;
  }
  static std::vector<std::string> Taken() { return {"export: 2", "script: raw\n", "host: current"}; }
  static std::vector<std::string> Refused() { return {"export: none", "script: no raw\n", "host: none"}; }

  std::string project_;
  TFmAcousticMat* material_ = nullptr;
  std::complex<double> computedY11_;
};

TEST_F(RunInputsRoads, EverySettingARunReadsDecidesWhetherItsResultsAreCurrent) {
  const int piezo = material_->FindPiezoLayer();
  ASSERT_GT(piezo, 0);
  const std::string film = material_->GridMaterials[static_cast<std::size_t>(piezo)][kEpsRColumn];
  // A setting on its road: `change` sets it, `back` puts it as it was (none: it stays).
  struct Row {
    const char* name;
    std::function<void()> change, back;
    bool read; // a run reads what `change` changed
  };
  const auto variable = [](const char* name, const char* value) {
    return [name, value] {
      VariablesSheet.SetRowExpression(name, value);
      VariablesSheet.UpdateCLICK();
    };
  };
  const auto script = [this](const std::string& text) {
    return [this, text] {
      ScriptEngine engine;
      RegisterProgramInterface(engine);
      ScriptSourceOptions options;
      options.fileName = "set.pas";
      options.folder = folder_.Path();
      ASSERT_TRUE(engine.Compile("begin\n" + text + "\nend.", options));
      engine.Execute();
    };
  };
  const Row rows[] = {
      {"the material window: the film's permittivity",
       [this, piezo] { material_->GridMaterialsSetEditText(kEpsRColumn, piezo, "20"); },
       [this, piezo, film] { material_->GridMaterialsSetEditText(kEpsRColumn, piezo, film); }, true},
      {"the variables sheet: a variable a layer reads", variable("er", "1.5"), variable("er", "1"), true},
      {"the variables sheet: a variable nothing reads", variable("u", "2"), variable("u", "1"), false},
      {"the variables sheet: a variable set to its value", variable("er", "1"), nullptr, false},
      {"a script: a variable a layer reads", script("SetVariableToValue('er', 1.25);"), variable("er", "1"),
       true},
      {"the substrate window: the asymptotic approximation", [] { DataForm.SetCbApprox(!AsymptoticOn); },
       [] { DataForm.SetCbApprox(!AsymptoticOn); }, true},
      {"the preferences: the calibration box", [] { FmPreferencesControls.SetRadioCalibration(1); },
       [] { FmPreferencesControls.SetRadioCalibration(0); }, true},
      {"the preferences: the solver", [] { FmPreferences.RadioSolver.ItemIndex = 1; },
       [] { FmPreferences.RadioSolver.ItemIndex = 0; }, true},
      {"the preferences: the attenuation factor",
       [] { EditSolverOptions([](TSolverOptions& o) { o.EvanescentFactor = 4; }); },
       [] { EditSolverOptions([](TSolverOptions& o) { o.EvanescentFactor = 3; }); }, true},
      {"the calibration's correction near resonances", [] { ProjectSolverData.cbCorrect = true; },
       [] { ProjectSolverData.cbCorrect = false; }, true},
      // These roads also void the results themselves, so putting the setting back does not make
      // them current: the next row starts from a new computation.
      {"the substrate window: the involved modes",
       [] {
         DataForm.Enapp.UserEdit(std::to_string(NMaxApp + 2));
         DataForm.EnappChange();
       },
       nullptr, true},
      {"an automation host: frequencies beyond the band",
       [] {
         TOpenProject project;
         TOrlix host(project);
         EXPECT_EQ(host.SetFrequencies(2, {1e9, 9e9}), S_OK);
       },
       nullptr, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(SimulationResultsCurrent());
    ASSERT_EQ(Readers(), Taken());
    ClearProjectModified();
    dialogs_.Clear();
    row.change();
    EXPECT_EQ(StoredSimulationResults(), row.read ? TStoredResults::OutOfDate : TStoredResults::Current);
    EXPECT_EQ(Readers(), row.read ? Refused() : Taken());
    EXPECT_EQ(ResultsOutOfDate(), row.read);
    if (!row.back && row.read) {
      dialogs_.Clear();
      ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
      computedY11_ = Y11();
      continue;
    }
    if (row.back) row.back();
    // The results are those of these inputs again: nothing was computed meanwhile.
    EXPECT_TRUE(SimulationResultsCurrent());
    EXPECT_EQ(Y11(), computedY11_);
  }
}

// With the asymptotic approximation, a layer whose value follows the frequency is remarked on: one
// that reads a linked material's variable follows it, whatever letters its text holds.
TEST_F(RunInputsRoads, ALayerReadingAMaterialIsRemarkedOnAsFollowingTheFrequency) {
  // A material whose variables hold no F: EZnO and TZnO.
  material_->FormDestroy();
  material_->EName.SetText("ZnO");
  material_->BCreateClick(false);
  ASSERT_EQ(material_->varEps, "EZnO");
  EditSolverOptions([](TSolverOptions& o) { o.AsymptoticOn = true; });
  const auto remarkedWith = [](const char* eps) {
    TStackLayer layer = LayerStack.Layer(2);
    layer.EpsExpr = eps;
    layer.Eps = {2.2, 0};
    layer.TandExpr.clear();
    SetStackLayer(2, layer);
    return CheckSubstrateRemarks().rfind("Remark: your structure involves frequency dependent", 0) == 0;
  };
  EXPECT_TRUE(remarkedWith("EZnO*1.1"));
  EXPECT_TRUE(remarkedWith("sqrt(f)"));
  EXPECT_FALSE(remarkedWith("er*1.1"));
  EXPECT_FALSE(remarkedWith(""));
  // Unlinked, a variable of that name is a constant of the project.
  material_->FormDestroy();
  ExprParser.SetVar("EZnO", 1.5);
  EXPECT_FALSE(remarkedWith("EZnO*1.1"));
  ExprParser.ClearVariable("EZnO");
  EditSolverOptions([](TSolverOptions& o) { o.AsymptoticOn = false; });
}

// A save drops results that are out of date and removes their files: the project holds them no
// longer, so putting the setting back does not make them current again, and the next save names
// no result it has not got.
TEST_F(RunInputsRoads, ResultsASaveDroppedStayDroppedWhenTheSettingIsPutBack) {
  dialogs_.Clear();
  ASSERT_TRUE(Save2Click());
  ASSERT_FALSE(NamedResultFiles(project_).empty());
  DataForm.SetCbApprox(!AsymptoticOn);
  dialogs_.Clear();
  ASSERT_TRUE(Save2Click());
  EXPECT_TRUE(NamedResultFiles(project_).empty());
  DataForm.SetCbApprox(!AsymptoticOn);
  EXPECT_FALSE(SimulationResultsCurrent());
  EXPECT_EQ(Readers(), Refused());
  dialogs_.Clear();
  ASSERT_TRUE(Save2Click());
  EXPECT_TRUE(NamedResultFiles(project_).empty());
  std::string saved;
  ASSERT_EQ(ReadFileBytes(project_, saved), 0);
  EXPECT_EQ(saved.find("//RESULTSSTAMP="), std::string::npos);
  // The header's count of stored frequencies (its sixth line) says none.
  std::size_t at = 0;
  for (int line = 1; line < 6; ++line)
    at = saved.find('\n', at) + 1;
  EXPECT_EQ(saved.substr(at, saved.find('\r', at) - at), "0");
}

TEST_F(RunInputsRoads, SettingsKeptWithTheProjectAreEditsToSaveOrAskAbout) {
  // The asymptotic boxes and the calibration box of the preferences are saved in the project's
  // options: a change is unsaved work, whichever road made it.
  const std::function<void()> changes[] = {
      [] { DataForm.SetCbApprox(!AsymptoticOn); },
      [] { DataForm.SetCbSaveAsymp(!KeepAsymptoticInfo); },
      [] { FmPreferencesControls.SetRadioCalibration(1 - RadioCalibrationIndex); },
  };
  for (const auto& change : changes) {
    ClearProjectModified();
    change();
    EXPECT_TRUE(ProjectModified());
  }
  // The box set to what it holds is no change.
  ClearProjectModified();
  DataForm.SetCbApprox(AsymptoticOn);
  FmPreferencesControls.SetRadioCalibration(RadioCalibrationIndex);
  EXPECT_FALSE(ProjectModified());
}

TEST_F(RunInputsRoads, AComputationAfterAMaterialEditComputesWithTheEditedMaterial) {
  const std::complex<double> before = Y11();
  material_->GridMaterialsSetEditText(kEpsRColumn, material_->FindPiezoLayer(), "20");
  // Nothing is asked: the results held are another material's, not those of an unchanged project.
  dialogs_.Clear();
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  for (const auto& record : dialogs_.Records())
    EXPECT_NE(record.text, UnchangedStructureQuestion);
  ASSERT_TRUE(SimulationResultsCurrent());
  const std::complex<double> edited = Y11();
  EXPECT_NE(edited, before);
  // The same project computed afresh, from an empty store, gives the same results.
  EmptySimulationStore();
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  EXPECT_EQ(Y11(), edited);
}

TEST_F(RunInputsRoads, AStoredTailOfOtherInputsIsNeverUsedNorSaved) {
  // A tail computed for the film as it was is dropped by the next run once the film changes,
  // and no save keeps it beside the project. (Two frequencies would not pay for a tail pass.)
  SkipUnpaidTailPass = false;
  struct Restore {
    ~Restore() { SkipUnpaidTailPass = true; }
  } restore;
  DataForm.SetCbApprox(true);
  DataForm.SetCbSaveAsymp(true);
  DataForm.CkSaveMatrixClick(true);
  dialogs_.Clear();
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_TRUE(AsymptoticAvailable);
  ASSERT_TRUE(ProjectTailCache.inputs.has_value());
  const std::uint64_t computedFor = *ProjectTailCache.inputs;
  EXPECT_EQ(computedFor, TailInputsFingerprint());
  // The band leaves the tail's matrices as they were.
  DataForm.EStop.UserEdit("2.5");
  DataForm.EStopExit();
  EXPECT_EQ(TailInputsFingerprint(), computedFor);
  material_->GridMaterialsSetEditText(kEpsRColumn, material_->FindPiezoLayer(), "20");
  EXPECT_NE(TailInputsFingerprint(), computedFor);
  dialogs_.Clear();
  ASSERT_TRUE(Save2Click());
  EXPECT_FALSE(std::filesystem::exists(ChangeFileExt(project_, ".~mp")));
  dialogs_.Clear();
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_TRUE(AsymptoticAvailable);
  EXPECT_EQ(*ProjectTailCache.inputs, TailInputsFingerprint());
}

// Every value the project file keeps in its settings section is either one a run reads, and so
// enters the fingerprint, or one named here as no run's: a key added to the file without a place in
// the sum fails here.
using RunInputsOfTheFile = FrameHostTest;

TEST_F(RunInputsOfTheFile, EveryKeptValueARunReadsEntersTheFingerprint) {
  // Keys whose values no run reads: the waveguide calibration's box (applied when results are
  // shown), the views, the editor's grid, the adaptive sweep's fit, the ports' excitations.
  const std::set<std::string> unread{"//WAVEGUIDEWIDTH=",
                                     "//WAVEGUIDELENGTH=",
                                     "//VIEWOPTIONS=",
                                     "/GRIDX=",
                                     "/GRIDY=",
                                     "//ZENTRIXTOL=",
                                     "//ZENTRIXMAXITER=",
                                     "//ZENTRIXNUMFITTINGPTS=",
                                     "//PORT_EX_AMPLITUDE[1]=",
                                     "//PORT_EX_PHASE[1]=",
                                     "//PORT_EX_AMPLITUDE[2]=",
                                     "//PORT_EX_PHASE[2]="};
  // Option bits no run reads: keeping the tail with the project, snapping to the grid, the adaptive
  // sweep's speed and its automatic start, taking the suggested mode counts without asking (the
  // counts themselves are read).
  const std::set<long long> unreadBits{256, 512, 1024, 2048, 2097152};
  // A side wall is a symmetry plane only when it is magnetic.
  const std::map<long long, long long> needs{{524288, 131072}, {1048576, 262144}};
  std::string base;
  ASSERT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", base),
            0);
  // In 3-D, so that the layers' vertical sub-sections count (2.5D takes one each).
  const std::string mode25D = "//2.5D_PROJECT=\r\n";
  ASSERT_NE(base.find(mode25D), std::string::npos);
  base.erase(base.find(mode25D), mode25D.size());
  const auto fingerprintOf = [this](const std::string& text) {
    const std::string file = folder_.Path() + "/p.kvx";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    ClearProjectModified();
    EXPECT_EQ(FrameRunCommandLine({file}), 0);
    return RunInputsFingerprint();
  };
  // The file with the value of the line [start, end) replaced.
  const auto with = [&base](std::size_t start, std::size_t end, const std::string& line) {
    return base.substr(0, start) + line + base.substr(end);
  };
  const std::uint64_t original = fingerprintOf(base);
  int keys = 0;
  for (std::size_t start = base.find("FMIN="); start < base.size();) {
    const std::size_t end = std::min(base.find('\r', start), base.size());
    const std::string line = base.substr(start, end - start);
    const std::size_t next = base.find('\n', start);
    const std::size_t lineStart = start;
    start = next == std::string::npos ? base.size() : next + 1;
    const std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '*' || eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq + 1);
    const std::string blank = line.size() > eq + 1 && line[eq + 1] == ' ' ? " " : "";
    const std::string value = line.substr(eq + 1 + blank.size());
    double number = 0;
    if (!TryStrToFloat(value, number) || key == "NSUBS=") continue;
    if (key == "//Options=") {
      const long long bits = static_cast<long long>(number);
      for (long long bit = 1; bit <= 2097152; bit *= 2) {
        if (bit == 64) continue; // no option
        SCOPED_TRACE("option bit " + std::to_string(bit));
        const long long also = needs.count(bit) != 0 ? needs.at(bit) : 0;
        const std::uint64_t reference =
            also == 0 ? original
                      : fingerprintOf(with(lineStart, end, key + blank + std::to_string(bits | also)));
        const std::uint64_t flipped =
            fingerprintOf(with(lineStart, end, key + blank + std::to_string((bits | also) ^ bit)));
        EXPECT_EQ(flipped != reference, unreadBits.count(bit) == 0);
      }
      continue;
    }
    SCOPED_TRACE(key);
    ++keys;
    const bool whole = value.find_first_of(".Ee") == std::string::npos;
    const std::string changed = whole ? std::to_string(static_cast<long long>(number) + 1)
                                      : FloatToStr(number == 0 ? 0.5 : number * 1.5);
    EXPECT_EQ(fingerprintOf(with(lineStart, end, key + blank + changed)) != original, unread.count(key) == 0);
  }
  EXPECT_GT(keys, 45); // every layer's values, the band, the modes, the planes
}

} // namespace
} // namespace quelmar
