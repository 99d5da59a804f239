// The stack commands: where a new layer goes and what moves with it (per-layer values, names,
// shapes, ports, the editor's tabs), the dialog read completely before anything changes, the
// layer remarks and the automatic slicing of the switch to 3D.
#include <functional>
#include <string>
#include <vector>

#include "layer_stack_edit.h"
#include "project/run_input_checks.h"
#include "solver_settings/expression.h"
#include "substrate_fixture.h"

namespace quelmar::testing_project {
namespace {

using LayerStackTest = SubstrateTest;

void NewLayer(TOKRightDlg& d) {
  d.Eer1 = "7.5";
  d.Eh = "2";
  d.ELayerName = "new";
}

TEST_F(LayerStackTest, AddInsertAndDeleteMoveValuesNamesShapesAndTabs) {
  enum class Command { Add, InsertAfter, InsertBefore, Delete };
  struct Case {
    const char* name;
    Command command;
    int entry; // list index of the insert or delete dialog
    std::vector<double> eps;
    std::vector<std::string> names;
    std::vector<int> shapeLayers;
    TLayerTabsChange::Kind tab;
    int tabPosition;
  };
  const std::vector<Case> cases = {
      {"add at the bottom",
       Command::Add,
       0,
       {1.5, 7.5, 2.5, 3.5, 4.5, 5.5, 6.5},
       {"n1", "new", "n2", "n3", "n4", "n5", "n6"},
       {5, 4, 3},
       TLayerTabsChange::Kind::Append,
       -1},
      // Display layer 2 after entry 0: the new layer 4; old display layers 2 and 3 move down.
      {"insert after entry 0",
       Command::InsertAfter,
       0,
       {1.5, 2.5, 3.5, 7.5, 4.5, 5.5, 6.5},
       {"n1", "n2", "n3", "new", "n4", "n5", "n6"},
       {5, 3, 2},
       TLayerTabsChange::Kind::Insert,
       1},
      {"insert before entry 0",
       Command::InsertBefore,
       0,
       {1.5, 2.5, 3.5, 4.5, 7.5, 5.5, 6.5},
       {"n1", "n2", "n3", "n4", "new", "n5", "n6"},
       {4, 3, 2},
       TLayerTabsChange::Kind::Insert,
       0},
      // Entry 1 is layer 3: its shape leaves with its ports, the layers above move down.
      {"delete entry 1",
       Command::Delete,
       1,
       {1.5, 2.5, 4.5, 5.5, 6.5},
       {"n1", "n2", "n4", "n5", "n6"},
       {3, 2},
       TLayerTabsChange::Kind::Delete,
       1},
  };
  for (const Case& c : cases) {
    SetUp();
    MarkedStack(6);
    TMyShape& top = AddShape(4);
    TMyShape& middle = AddShape(3);
    AddShape(2);
    top.PortR = AddPort();
    middle.PortL = AddPort();
    middle.ViaPort = AddPort();
    switch (c.command) {
    case Command::Add:
      Dialog(NewLayer);
      DataForm.BAddClick();
      break;
    case Command::InsertAfter:
    case Command::InsertBefore:
      Dialog([&](TOKRightDlg& d) {
        NewLayer(d);
        d.ComboWhereIndex = c.entry;
        d.RBeforeAfter = c.command == Command::InsertAfter ? 1 : 0;
      });
      DataForm.BInsertClick();
      EXPECT_EQ(OKRightDlg.ComboWhere, (std::vector<std::string>{"1", "2", "3"})) << c.name;
      break;
    case Command::Delete:
      DataFormServices.ShowDeleteDialog = [&](TFmDeleteDialog& d) {
        EXPECT_EQ(d.LabComment, "n4") << c.name; // entry 0 is layer 4
        d.ComboWhereIndex = c.entry;
        d.ComboWhereChange();
        EXPECT_EQ(d.LabComment, "n3") << c.name;
        return static_cast<int>(mrOk);
      };
      DataForm.BDeleteClick();
      break;
    }
    EXPECT_EQ(Permittivities(), c.eps) << c.name;
    EXPECT_EQ(LayerNames, c.names) << c.name;
    EXPECT_EQ(ShapeLayers(), c.shapeLayers) << c.name;
    ASSERT_EQ(tabs_.size(), 1u) << c.name;
    EXPECT_EQ(tabs_[0].kind, c.tab) << c.name;
    EXPECT_EQ(tabs_[0].Position, c.tabPosition) << c.name;
    EXPECT_EQ(tabs_[0].Captions, LayerTabCaptions()) << c.name;
    EXPECT_EQ(tabs_[0].Selected, NSubs - 4) << c.name;
    EXPECT_EQ(CurrentDLayer, 2) << c.name;
    EXPECT_TRUE(ProjectModified() && !ResultsValid() && FileVersion == 15) << c.name;
    // Sub-section counts and thicknesses travel with their layer.
    for (int L = 1; L <= NSubs; ++L) {
      const auto i = static_cast<std::size_t>(L);
      if (LayerNames[i - 1] == "new") {
        EXPECT_DOUBLE_EQ(HLayer[i], 2e-3) << c.name;
        continue;
      }
      const int original = std::stoi(LayerNames[i - 1].substr(1));
      EXPECT_EQ(NfyLayer[i], original) << c.name;
      EXPECT_DOUBLE_EQ(HLayer[i], original * 1e-3) << c.name;
    }
    if (c.command == Command::Delete) {
      // The top shape's port is the only one left and now has index 0.
      ASSERT_EQ(ListaPorte.size(), 1u);
      EXPECT_EQ(ListaOggetti[0]->PortR, 0);
    } else {
      EXPECT_EQ(ListaPorte.size(), 3u) << c.name;
    }
  }
}

TEST_F(LayerStackTest, LimitsOfTheStack) {
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 49; });
  LayerNames.assign(49, "");
  Dialog(NewLayer);
  DataForm.BAddClick();
  EXPECT_EQ(NSubs, 50);
  DataForm.BAddClick();
  DataForm.BInsertClick();
  EXPECT_EQ(NSubs, 50);
  EXPECT_EQ(dialogs_.Texts(),
            (std::vector<std::string>{"Cannot add more layers! ", "Cannot add more layers"}));
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 5; });
  DataForm.BDeleteClick();
  EXPECT_EQ(dialogs_.Texts().back(), "Cannot delete any more layer");
}

TEST_F(LayerStackTest, EveryFieldIsReadBeforeTheStackChanges) {
  MarkedStack(6);
  AddShape(3);
  const std::vector<double> eps = Permittivities();
  const std::vector<std::string> names = LayerNames;
  // A bad thickness, then a bad sub-section count: each is reported and the dialog comes back;
  // the user finally cancels.
  Dialog([](TOKRightDlg& d) { NewLayer(d), d.Eh = "2*"; });
  Dialog([](TOKRightDlg& d) { NewLayer(d), d.ENy = "x"; });
  DataForm.BAddClick();
  EXPECT_EQ(dialogShown_, 3);
  EXPECT_EQ(dialogs_.Texts().size(), 2u);
  EXPECT_EQ(dialogs_.Texts()[1], "Ny: Wrong Format!");
  EXPECT_EQ(NSubs, 6);
  EXPECT_EQ(Permittivities(), eps);
  EXPECT_EQ(LayerNames, names);
  EXPECT_EQ(ShapeLayers(), std::vector<int>{3});
  EXPECT_TRUE(tabs_.empty());
  EXPECT_FALSE(ProjectModified());

  // Modify: a bad permittivity leaves the layer alone; corrected, it applies.
  Dialog([](TOKRightDlg& d) { d.Eer1 = "(3"; });
  Dialog([](TOKRightDlg& d) { d.Eer1 = "2*3"; });
  DataForm.ModifyLayer(3);
  EXPECT_DOUBLE_EQ(EpsLayer[3].Re, 6);
  EXPECT_TRUE(EpsExpr[3].empty());
  EXPECT_EQ(LayerNames[2], "n3");

  // The dialog's own OK refuses too.
  OKRightDlg.Eh = "?";
  OKRightDlg.OKBtnClick();
  EXPECT_EQ(OKRightDlg.ModalResult, 0);
}

// OK on a layer whose fields are left as shown changes nothing and keeps the results: a text
// stands for the layer's own value, also where it is rounded (15 digits, a thickness in the display
// unit, a factor of 8 digits) or hidden (sub-sections in 2.5D). An edit, a name included, marks
// every effect.
TEST_F(LayerStackTest, OkOnALayerLeftAsShownChangesNothing) {
  TStackLayer rounded;
  rounded.Eps = {4 + 1.0 / 3, 0};
  rounded.Mu = {1 + 1.0 / 7, 0};
  rounded.Sigma = 5.8e7 / 3;
  rounded.Tand = 1.0 / 3000;
  rounded.H = 1e-3 / 3; // "0.333333333333333" mm
  rounded.Nfy = 1;
  rounded.NfFactor = 1;
  TStackLayer nearlyUniform = rounded; // within the relative tolerance of 1/Ny: shown unchecked
  nearlyUniform.Nfy = 3;
  nearlyUniform.NfFactor = 1.0 / 3 * (1 + 1e-13);
  TStackLayer nonUniform = rounded;
  nonUniform.Nfy = 3;
  nonUniform.NfFactor = 1.23456789012e-4; // shown "0.00012345679"
  TStackLayer expression = rounded;
  expression.EpsExpr = "3+f/1e9";
  expression.Eps = {4.5, 0}; // taken at another start frequency
  const auto asShown = [](TOKRightDlg&) {};
  struct Case {
    const char* name;
    bool mode25D;
    TStackLayer layer;
    std::function<void(TOKRightDlg&)> edit;
    bool changes;
  };
  const Case cases[] = {
      {"values shown rounded", false, rounded, asShown, false},
      {"a factor within the tolerance of uniform", false, nearlyUniform, asShown, false},
      {"a non-uniform factor of more digits than shown", false, nonUniform, asShown, false},
      {"sub-sections hidden in 2.5D", true, nonUniform, asShown, false},
      {"an expression", false, expression, asShown, false},
      {"another thickness", false, rounded, [](TOKRightDlg& d) { d.Eh = "0.5"; }, true},
      {"uniform sub-sections", false, nonUniform, [](TOKRightDlg& d) { d.SetCbNonUniform(false); }, true},
      {"another name", false, rounded, [](TOKRightDlg& d) { d.ELayerName = "substrate"; }, true},
  };
  LengthUnit = 1e-3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mode25D = c.mode25D;
    SetStackLayer(2, c.layer);
    LayerNames[1] = "GaAs";
    ClearProjectModified();
    TRunVerdictForTests::SetResultsValid(true);
    FileVersion = 14;
    Dialog(c.edit);
    DataForm.ModifyLayer(2);
    EXPECT_EQ(ProjectModified(), c.changes);
    EXPECT_EQ(ResultsValid(), !c.changes);
    EXPECT_EQ(FileVersion, c.changes ? 15 : 14);
    if (!c.changes) {
      EXPECT_TRUE(LayerStack.Layer(2) == c.layer);
      EXPECT_EQ(LayerNames[1], "GaAs");
    }
  }
  Mode25D = false;
}

TEST_F(LayerStackTest, ModifyKeepsExpressionsThatDependOnFrequencyAndListsRemarksOnce) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMinGHz = 2; });
  Dialog([](TOKRightDlg& d) {
    EXPECT_EQ(d.Eer1, "12.9");
    EXPECT_EQ(d.Eh, "1"); // 1 mm in the display unit
    d.Eer1 = "3+f/1e9";
    d.Eh = "1e-5"; // 1e-8 m
    d.ENy = "3";
  });
  DataForm.ModifyLayer(2);
  EXPECT_DOUBLE_EQ(EpsLayer[2].Re, 5); // taken at the start frequency
  EXPECT_EQ(EpsExpr[2], "3+f/1e9");
  EXPECT_DOUBLE_EQ(HLayer[2], 1e-8);
  const std::string hint =
      "Hint:you are slicing (number of vertical subsect.>1) a very thin layer: this may be "
      "not necessary, while probably it will raise the computational load";
  EXPECT_EQ(FmEvents.Memo1.Lines.All(), std::vector<std::string>{hint});
  Dialog([](TOKRightDlg&) {});
  DataForm.ModifyLayer(2);
  EXPECT_EQ(FmEvents.Memo1.Lines.All(), std::vector<std::string>{hint});
  Dialog([](TOKRightDlg& d) { d.ENy = "1"; });
  DataForm.ModifyLayer(2);
  EXPECT_TRUE(FmEvents.Memo1.Lines.All().empty());

  // Constant expressions fold on leaving a field; frequency-dependent ones stay.
  OKRightDlg.Eer1 = "2*3";
  OKRightDlg.Eer1Exit();
  EXPECT_EQ(OKRightDlg.Eer1, "6");
  OKRightDlg.Emu = "1+F/1e10";
  OKRightDlg.EmuExit();
  EXPECT_EQ(OKRightDlg.Emu, "1+F/1e10");
}

// A linked acoustic material's variables (held by the shared parser) inside a larger text keep the
// layer's expression, as the variable alone does; leaving a field folds only a constant.
TEST_F(LayerStackTest, AMaterialsVariableInsideALargerTextStaysTheLayersExpression) {
  LengthUnit = 1e-3;
  ExprParser.SetVar("EZnO", 3);
  ExprParser.SetVar("TZnO", 0.01);
  Dialog([](TOKRightDlg& d) {
    d.Eer1 = "EZnO*1.1";
    d.Etand = "TZnO/2";
    d.Emu = "EZnO-2";
    d.ESigma = "3*TZNO";
    d.Eh = "EZnO/4"; // in the display unit
  });
  DataForm.ModifyLayer(2);
  EXPECT_EQ(EpsExpr[2], "EZnO*1.1");
  EXPECT_DOUBLE_EQ(EpsLayer[2].Re, 3.3);
  EXPECT_EQ(TandExpr[2], "TZnO/2");
  EXPECT_DOUBLE_EQ(TandLayer[2], 0.005);
  EXPECT_EQ(MuExpr[2], "EZnO-2");
  EXPECT_EQ(SigmaExpr[2], "3*TZNO");
  EXPECT_EQ(HExpr[2], "EZnO/4");
  EXPECT_DOUBLE_EQ(HLayer[2], 0.75e-3);
  OKRightDlg.Eer1 = "EZnO*1.1";
  OKRightDlg.Eer1Exit();
  EXPECT_EQ(OKRightDlg.Eer1, "EZnO*1.1");
  OKRightDlg.Etand = "2*TZnO";
  OKRightDlg.EtandExit();
  EXPECT_EQ(OKRightDlg.Etand, "2*TZnO");
  ExprParser.ClearVariables();
}

// The thickness label names the unit the typed value is multiplied by, whatever unit the project
// was opened with; a layer far thinner than the box is a likely unit slip and the run says so.
TEST_F(LayerStackTest, ThicknessIsTypedInTheUnitItsLabelNames) {
  struct Case {
    double lengthUnit; // [m]
    const char* unit;
  };
  const Case cases[] = {{1e-6, "um"}, {1e-3, "mm"}, {0.01, "cm"}, {2.54e-5, "mil"}, {0.0254, "inch"}};
  for (const Case& c : cases) {
    ProjectView = TProjectView{}; // as a new project leaves it
    LengthUnit = c.lengthUnit;
    std::string label;
    Dialog([&](TOKRightDlg& d) {
      label = d.Label3;
      d.Eh = "0.635";
    });
    DataForm.ModifyLayer(2);
    EXPECT_EQ(label, std::string("Layer thickness [") + c.unit + "]");
    EXPECT_DOUBLE_EQ(HLayer[2], 0.635 * c.lengthUnit) << c.unit;
  }
}

TEST_F(LayerStackTest, RunWarnsOfALayerThinnerThanAThousandthOfTheBox) {
  LengthUnit = 1e-6;
  const std::string slip =
      "Warning: layer 2 is 0.635 um thick, less than a thousandth of the box (10000 um); "
      "was its thickness typed in another length unit?";
  struct Case {
    const char* name;
    double thickness; // [m] of display layer 2 (layer 2 of five)
    bool mode25D, sense;
    bool warned;
  };
  AddShape(3); // a strip in its 10 nm host layer, display layer 1: thin as its metal, no slip
  const Case cases[] = {
      {"0.635 typed in um", 0.635e-6, false, false, true},
      {"0.635 mm", 0.635e-3, false, false, false},
      {"ten microns in a 10 mm box", 10e-6, false, false, false},
      {"2.5D via layer", 0.635e-6, true, false, true},
  };
  for (const Case& c : cases) {
    Mode25D = c.mode25D;
    EditLayerStack([&](TLayerStack& ls) { ls.HLayer[2] = c.thickness; });
    const std::vector<std::string> warnings = RunInputWarnings();
    if (c.warned) {
      EXPECT_EQ(warnings, std::vector<std::string>{slip}) << c.name;
    } else {
      EXPECT_TRUE(warnings.empty()) << c.name;
    }
  }
  // Path layers and the sense sheet are thin by design.
  Mode25D = true;
  EditLayerStack([](TLayerStack& ls) { ls.HLayer[2] = 0.635e-3; });
  EditLayerStack([](TLayerStack& ls) { ls.HLayer[3] = 1e-9; }); // display layer 1, a path layer
  EXPECT_TRUE(RunInputWarnings().empty());
  Mode25D = false;
  SenseLayerOn = true; // the sense sheet is display layer 1 as well
  EXPECT_TRUE(RunInputWarnings().empty());
  SenseLayerOn = false;
}

// In 3D mode a conductor block under an overlapping conductor on the next layer up (a via under
// its strip) may not connect to it at all: the run says so in one line that names every pair of
// overlapping layers and 2.5D mode; side by side (an edge shared), or in 2.5D mode, nothing is said.
TEST_F(LayerStackTest, RunWarnsOnceOfA3DViaUnderAConductor) {
  const auto junction = [](const std::string& pairs) {
    return "Warning: in 3D mode a via may not connect to the conductor above it at all (overlapping "
           "conductors on layers " +
           pairs +
           "): its vertical current reaches the current along that conductor only through a small "
           "capacitance, so a via to ground may hardly short its line and the results can jump from one "
           "frequency to the next. Vias are computed reliably in 2.5D mode (\"2.5D simulation\")";
  };
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 6; });
  struct Case {
    const char* name;
    bool mode25D;
    double viaX; // [m] left edge of the 2 mm blocks under the strip, which spans 1 to 3 mm
    bool pad;    // a pad under the via on display layer 3
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"3D via under the strip", false, 0.0015, false, {junction("2 and 1")}},
      {"3D via between the strip and a pad", false, 0.0015, true, {junction("2 and 1, 3 and 2")}},
      {"2.5D via under the strip", true, 0.0015, true, {}},
      {"3D block beside the strip", false, 0.003, false, {}},
  };
  for (const Case& c : cases) {
    ListaOggetti.clear();
    AddShape(4);               // display layer 1: the strip, 1 to 3 mm
    AddShape(3).Posx = c.viaX; // display layer 2: a block under it or beside it
    AddShape(3).Posx = c.viaX; // a second one adds no line
    if (c.pad) AddShape(2).Posx = c.viaX;
    Mode25D = c.mode25D;
    EXPECT_EQ(RunInputWarnings(), c.warnings) << c.name;
  }
  Mode25D = false;
}

TEST_F(LayerStackTest, SwitchingTo3DSlicesOccupiedPathLayersAndBackTo2Point5DResets) {
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 7; });
  LayerNames.assign(7, "");
  Mode25D = true;
  EditLayerStack([&](TLayerStack& ls) {
    ls.HLayer[5] = 35e-6; // display layer 1: a conductor under a via
  });
  AddShape(5);
  AddShape(4); // display layer 2: the via
  struct Case {
    double thickness; // [m] of display layer 1
    int ny;
  };
  for (const Case& c : {Case{35e-6, 3}, Case{1e-8, 1}}) {
    Mode25D = true;
    EditLayerStack([&](TLayerStack& ls) {
      ls.NfyLayer[5] = 1, ls.NfFactorLayer[5] = 1;
      ls.HLayer[5] = c.thickness;
    });
    dialogs_.QueueAnswer(mrOk);
    DataForm.SetCbTwoAndHalf(false);
    EXPECT_FALSE(Mode25D);
    EXPECT_EQ(NfyLayer[5], c.ny) << c.thickness;
    EXPECT_DOUBLE_EQ(NfFactorLayer[5], c.ny == 3 ? 1e-4 : 1) << c.thickness;
    EXPECT_EQ(NfyLayer[4], 1) << "a via layer is not sliced";
  }
  DataForm.SetCbTwoAndHalf(true);
  for (int L = 1; L <= NSubs; ++L)
    EXPECT_EQ(NfyLayer[static_cast<std::size_t>(L)], 1);
  // Read from a file: nothing is asked, nothing sliced.
  const std::size_t asked = dialogs_.Texts().size();
  DataForm.settingCheckBox = true;
  DataForm.SetCbTwoAndHalf(false);
  EXPECT_EQ(dialogs_.Texts().size(), asked);
  EXPECT_EQ(NfyLayer[5], 1);
}

} // namespace
} // namespace quelmar::testing_project
