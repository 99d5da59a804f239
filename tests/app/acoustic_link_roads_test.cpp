// A project whose layer reads the variables of a linked acoustic material: computed and saved, it
// opens again on every road, in the program that saved it and in one started afresh, and so does
// what File > New keeps of it. A material file that is gone refuses the project naming that file.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/automation_open_project.h"
#include "design/acoustic_material.h"
#include "design/batch_planner.h"
#include "design/variables_sheet.h"
#include "editor/edit_shape_window.h"
#include "frame_host_fixture.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "platform/files.h"
#include "project/layer_stack.h"
#include "project/material_dialog.h"
#include "project/project_commands.h"
#include "project/recent_files.h"
#include "project/substrate_window.h"
#include "project_load_roads.h"
#include "replaced_text.h"
#include "scripthost/program_interface.h"
#include "scripting/script_engine.h"
#include "solver_settings/dielectric_stack.h"
#include "solver_settings/expression.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

using Load = std::function<bool(const std::string&)>;

// The shortest text that reads back as exactly `value`.
std::string ExactText(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Every road that loads a project file.
std::vector<std::pair<std::string, Load>> Roads() {
  return {
      {"open", [](const std::string& f) { return ToolBOpenClick(f); }},
      {"reopen", ReopenFromRecentList},
      {"/R",
       [](const std::string& f) {
         return FrameRunCommandLine({f, "/R"}) == 0;
       }},
      {"batch entry", OpenAsBatchEntry},
      {"script", OpenByScript},
      {"automation host", [](const std::string& f) { return TOpenProject().OpenProject(f); }},
  };
}

class AcousticLinkRoads : public FrameHostTest {
protected:
  void SetUp() override {
    FrameHostTest::SetUp();
    FmEditShape.SetPanelSize(505, 410);
    FmBatchPlanner = TFmBatchPlanner{};
    layerDialog_ = DataFormServices.ShowLayerDialog;
  }
  void TearDown() override {
    DataFormServices.ShowLayerDialog = layerDialog_;
    FmDataBrowser.RemoveAllGraphics();
    FmBatchPlanner = TFmBatchPlanner{};
    FrameHostTest::TearDown();
  }
  std::string Path(const std::string& name) const {
    const std::string folder = folder_.Path();
    return (folder.back() == '/' ? folder : folder + "/") + name;
  }
  // What a program started afresh holds: no material window, no variable, the start-up stack.
  static void StartAfresh() {
    ClearProjectModified();
    FmDataBrowser.RemoveAllGraphics();
    ResetLayerStack();
    ExprParser.ClearVariables();
  }
  static std::size_t Materials() { return FmDataBrowser.List(TDocumentKind::AcousticMaterial).size(); }
  // The error and warning boxes shown (a question about stored results is none).
  std::vector<std::string> Errors() const {
    std::vector<std::string> texts;
    for (const HeadlessDialogs::Record& r : dialogs_.Records())
      if (r.kind != HeadlessDialogs::Record::Sound && (r.type == mtError || r.type == mtWarning))
        texts.push_back(r.text);
    return texts;
  }
  std::string Log() const {
    std::string all;
    for (const std::string& line : FmEvents.Memo1.Lines.All())
      all += line + "\n";
    return all;
  }
  std::function<int(TOKRightDlg&)> layerDialog_;
};

// The example line, one frequency: a material linked and saved as zno.amt, layer 2 given its
// permittivity and loss tangent, saved, computed, saved; then each road in the same program and
// in one started afresh, and File > New with a Save As of what it keeps.
TEST_F(AcousticLinkRoads, AProjectReadingAMaterialsVariablesOpensOnEveryRoad) {
  const std::string project = Path("p.kvx");
  std::string text;
  ASSERT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", text),
            0);
  ASSERT_EQ(SaveFileAtomically(project, Replaced(text, "NSTEP=6", "NSTEP=1")), 0);
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  TFmAcousticMat* material = AcousticMaterialOf(FmDataBrowser.AddDocument(TDocumentKind::AcousticMaterial));
  ASSERT_NE(material, nullptr);
  dialogs_.Clear();
  material->BCreateClick(true);
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_EQ(dialogs_.Texts()[0].rfind("Parameters EZnO_FBAR and TZnO_FBAR have been created", 0), 0u);
  const std::string amt = Path("zno.amt");
  material->SaveChooser = [&](const std::string&) { return std::optional<std::string>(amt); };
  material->Save1Click();
  ASSERT_TRUE(fs::exists(amt));
  DataFormServices.ShowLayerDialog = [](TOKRightDlg& d) {
    d.Eer1 = "EZnO_FBAR";
    d.Etand = "TZnO_FBAR";
    return static_cast<int>(mrOk);
  };
  DataForm.ModifyLayer(2);
  ASSERT_TRUE(Save2Click());
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_TRUE(Save2Click());
  std::string saved;
  ASSERT_EQ(ReadFileBytes(project, saved), 0);
  ASSERT_NE(saved.find("\r\neps2=EZnO_FBAR\r\n"), std::string::npos);
  ASSERT_NE(saved.find("\r\n//CMDLOADACOUSTICMAT=" + amt + "\r\n"), std::string::npos);

  for (const bool afresh : {false, true})
    for (const auto& [road, load] : Roads()) {
      SCOPED_TRACE(road + (afresh ? ", afresh" : ", after the save"));
      if (afresh) StartAfresh();
      dialogs_.Clear();
      FmEvents.Memo1.Lines.Clear();
      EXPECT_TRUE(load(project)) << Log();
      EXPECT_EQ(Errors(), std::vector<std::string>{});
      EXPECT_EQ(EpsExpr[2], "EZnO_FBAR");
      EXPECT_EQ(TandExpr[2], "TZnO_FBAR");
      EXPECT_EQ(Materials(), 1u);
      EXPECT_TRUE(ExprParser.VariableExists("EZnO_FBAR"));
      std::string now;
      ASSERT_EQ(ReadFileBytes(project, now), 0);
      EXPECT_NE(now.find("\r\n//CMDLOADACOUSTICMAT=" + amt + "\r\n"), std::string::npos);
    }

  // New keeps the stack with the link its values follow; its Save As opens afresh.
  StartAfresh();
  ASSERT_TRUE(ToolBOpenClick(project));
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  EXPECT_EQ(EpsExpr[2], "EZnO_FBAR");
  EXPECT_EQ(Materials(), 1u);
  EXPECT_TRUE(ExprParser.VariableExists("TZnO_FBAR"));
  const std::string made = Path("made.kvx");
  services_.SaveName = made;
  ASSERT_TRUE(FmMainWindow.RunCommand("Save2"));
  std::string kept;
  ASSERT_EQ(ReadFileBytes(made, kept), 0);
  EXPECT_NE(kept.find("\r\n//CMDLOADACOUSTICMAT=" + amt + "\r\n"), std::string::npos);
  StartAfresh();
  dialogs_.Clear();
  EXPECT_TRUE(ToolBOpenClick(made));
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_EQ(EpsExpr[2], "EZnO_FBAR");

  // The material file gone: refused naming it, on the desktop and unattended, the file untouched.
  std::string before;
  ASSERT_EQ(ReadFileBytes(project, before), 0);
  fs::rename(amt, amt + ".away");
  StartAfresh();
  dialogs_.Clear();
  EXPECT_FALSE(ToolBOpenClick(project));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("the acoustic material file " + amt), std::string::npos) << Errors()[0];
  StartAfresh();
  FmEvents.Memo1.Lines.Clear();
  EXPECT_NE(FrameRunCommandLine({project, "/R"}), 0);
  EXPECT_NE(Log().find("the acoustic material file " + amt), std::string::npos) << Log();
  std::string after;
  ASSERT_EQ(ReadFileBytes(project, after), 0);
  EXPECT_EQ(after, before);
}

// The example line with a material named ZnO (variables EZnO and TZnO) saved as zn.amt; in the
// substrate window layer 2 reads 1.1 times its permittivity and its loss tangent, and in the
// material window the strip's resistivity reads its loss tangent. Saved, every road that loads
// the project keeps the texts; the unattended run computes each of its frequencies with the
// material's values of that frequency, and its save writes the texts as typed.
TEST_F(AcousticLinkRoads, AMaterialsVariableInsideALargerTextStaysAnExpressionOnEveryRoad) {
  const std::string project = Path("p.kvx");
  std::string text;
  ASSERT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", text),
            0);
  ASSERT_EQ(SaveFileAtomically(project, Replaced(text, "NSTEP=6", "NSTEP=2")), 0);
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  TFmAcousticMat* material = AcousticMaterialOf(FmDataBrowser.AddDocument(TDocumentKind::AcousticMaterial));
  ASSERT_NE(material, nullptr);
  material->ENameChange("ZnO");
  material->BCreateClick(false);
  ASSERT_TRUE(ExprParser.VariableExists("EZnO"));
  const std::string amt = Path("zn.amt");
  material->SaveChooser = [&](const std::string&) { return std::optional<std::string>(amt); };
  material->Save1Click();
  ASSERT_TRUE(fs::exists(amt));
  DataFormServices.ShowLayerDialog = [](TOKRightDlg& d) {
    d.Eer1 = "EZnO*1.1";
    d.Etand = "TZnO";
    return static_cast<int>(mrOk);
  };
  DataForm.ModifyLayer(2);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  TResistDlg1 window;
  FillMaterialDialog(window, *ListaOggetti[0]);
  const std::string resistivity = "1.7e-8*(1+TZnO)";
  window.EResistivity = resistivity;
  ASSERT_TRUE(ApplyMaterialOK(window, {ListaOggetti[0].get()}));
  // With a variables sheet, opening evaluates the shapes' material values: with the materials'
  // variables, which are linked first.
  VariablesSheet.SetRows({"w=1"});
  VariablesSheet.UpdateCLICK();
  ASSERT_TRUE(Save2Click());
  std::string saved;
  ASSERT_EQ(ReadFileBytes(project, saved), 0);
  EXPECT_NE(saved.find("\r\neps2=EZnO*1.1\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\ntand2=TZnO\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\n" + resistivity + "\r\n"), std::string::npos);

  std::vector<cplx> films;                  // the film's permittivity at each frequency of the run
  std::vector<OwnedComplexMatrix> computed; // and the admittances it computed there
  for (const bool afresh : {false, true})
    for (const auto& [road, load] : Roads()) {
      SCOPED_TRACE(road + (afresh ? ", afresh" : ", after the save"));
      if (afresh) StartAfresh();
      dialogs_.Clear();
      FmEvents.Memo1.Lines.Clear();
      EXPECT_TRUE(load(project)) << Log();
      EXPECT_EQ(Errors(), std::vector<std::string>{});
      EXPECT_EQ(EpsExpr[2], "EZnO*1.1");
      EXPECT_EQ(TandExpr[2], "TZnO");
      ASSERT_EQ(ListaOggetti.size(), 1u);
      EXPECT_EQ(ListaOggetti[0]->ResistivityExp, resistivity);
      ASSERT_EQ(Materials(), 1u);
      std::string now;
      ASSERT_EQ(ReadFileBytes(project, now), 0);
      EXPECT_NE(now.find("\r\neps2=EZnO*1.1\r\n"), std::string::npos);
      EXPECT_NE(now.find("\r\n" + resistivity + "\r\n"), std::string::npos);
      if (road != "/R") continue;
      // The run left the layer with the values of its last frequency: the film's own there.
      ASSERT_EQ(FrequencyList.size(), 2u);
      const TFmAcousticMat* linked =
          AcousticMaterialOf(FmDataBrowser.List(TDocumentKind::AcousticMaterial)[0].get());
      ASSERT_NE(linked, nullptr);
      std::string error;
      const cplx last = AcousticStackImpedance(linked->GridMaterials, FrequencyList[1], 2, error);
      ASSERT_EQ(error, "");
      EXPECT_EQ(EpsLayer[2].Re, last.real() * 1.1);
      EXPECT_EQ(TandLayer[2], -last.imag() / last.real());
      if (!films.empty()) continue;
      for (std::size_t k = 0; k < 2; ++k) {
        films.push_back(AcousticStackImpedance(linked->GridMaterials, FrequencyList[k], 2, error));
        ASSERT_EQ(error, "");
        computed.push_back(OwnedComplexMatrix::CopyOf(ListRawMatrices[k].Get(), 2, 2));
      }
    }

  // Each frequency's admittances are those of the line whose layer and strip hold, as numbers,
  // the values the texts give with the film's permittivity and loss tangent of that frequency.
  ASSERT_EQ(films.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const double tand = -films[k].imag() / films[k].real();
    DataFormServices.ShowLayerDialog = [&](TOKRightDlg& d) {
      d.Eer1 = ExactText(films[k].real() * 1.1);
      d.Etand = ExactText(tand);
      return static_cast<int>(mrOk);
    };
    DataForm.ModifyLayer(2);
    ASSERT_EQ(EpsExpr[2], "");
    TResistDlg1 constant;
    FillMaterialDialog(constant, *ListaOggetti[0]);
    constant.EResistivity = ExactText(1.7e-8 * (1 + tand));
    ASSERT_TRUE(ApplyMaterialOK(constant, {ListaOggetti[0].get()}));
    ASSERT_EQ(ListaOggetti[0]->ResistivityExp, "");
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    ASSERT_EQ(ListRawMatrices.size(), 2u);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        const Complesso y = ListRawMatrices[k][i][j], expected = computed[k][i][j];
        EXPECT_NEAR(y.Re, expected.Re, 1e-12 * std::hypot(expected.Re, expected.Im));
        EXPECT_NEAR(y.Im, expected.Im, 1e-12 * std::hypot(expected.Re, expected.Im));
      }
  }
}

} // namespace
} // namespace quelmar
