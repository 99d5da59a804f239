#include "project/material_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "layer_stack_edit.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "run_verdict.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

class MaterialTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    LengthUnit = 1e-3;
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMinGHz = 4; });
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = 5;
      for (int i = 1; i <= 5; ++i) {
        ls.HLayer[i] = 1e-3;
        ls.NfyLayer[i] = 1;
        ls.NfFactorLayer[i] = 1;
        ls.EpsLayer[i] = {2.2, 0};
        ls.MuLayer[i] = {1, 0};
      }
    });
    for (int i = 0; i < 2; ++i) {
      auto s = std::make_unique<TMyShape>();
      s->DLayer = 3;
      s->Resistivity = 1e-8;
      s->Posx = 0;
      s->Dimx = 2e-3;
      shapes_.push_back(std::move(s));
    }
    TRunVerdictForTests::SetResultsValid(true);
    ResultFrequencyCount = 9;
    ClearProjectModified();
    FmEvents.Memo1.Lines.Clear();
  }
  void TearDown() override { SetDialogService(previous_); }
  TResistDlg1 Dialog(const TMyShape& s) {
    TResistDlg1 d;
    FillMaterialDialog(d, s);
    return d;
  }
  std::vector<TMyShape*> Selection() { return {shapes_[0].get()}; }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  std::vector<std::unique_ptr<TMyShape>> shapes_;
};

} // namespace

// A plain number is stored alone; a text using f keeps its expression and is evaluated at the
// start frequency: 2e-8 * sqrt(4e9 / 1e9) = 4e-8.
TEST_F(MaterialTest, ExpressionRule) {
  for (auto [text, value, keeps] :
       {std::tuple{"3e-8", 3e-8, false}, std::tuple{"2e-8*sqrt(f/1e9)", 4e-8, true}}) {
    TResistDlg1 d = Dialog(*shapes_[0]);
    d.EResistivity = text;
    EXPECT_TRUE(ApplyMaterialOK(d, Selection()));
    EXPECT_NEAR(shapes_[0]->Resistivity, value, 1e-20);
    EXPECT_EQ(shapes_[0]->ResistivityExp, keeps ? text : "");
  }
}

// A linked acoustic material's variables (held by the shared parser) inside a larger text keep the
// shape's material expression, in every value the run evaluates again at each frequency.
TEST_F(MaterialTest, AMaterialsVariableInsideALargerTextStaysAnExpression) {
  ExprParser.SetVar("EZnO", 3);
  ExprParser.SetVar("TZnO", 0.01);
  TResistDlg1 d = Dialog(*shapes_[0]);
  d.EResistivity = "1e-8*(1+TZnO)";
  d.CbIsDielectric = true;
  d.CbIsDielectricClick();
  d.Epermittivity = "EZnO*1.1";
  d.Edtand = "TZnO/2";
  EXPECT_TRUE(ApplyMaterialOK(d, Selection()));
  const TMyShape& s = *shapes_[0];
  EXPECT_EQ(s.ResistivityExp, "1e-8*(1+TZnO)");
  EXPECT_EQ(s.epsrExp, "EZnO*1.1");
  EXPECT_DOUBLE_EQ(s.epsr, 3.3);
  EXPECT_EQ(s.tandExp, "TZnO/2");
  EXPECT_DOUBLE_EQ(s.tand, 0.005);
  ExprParser.ClearVariables();
}

// A field that does not read changes nothing, not even the first shape; any material change
// (here only the loss tangent, which does not mark the window edited) drops the results.
TEST_F(MaterialTest, AllOrNothingAndResultsDropped) {
  TResistDlg1 d = Dialog(*shapes_[0]);
  d.CbIsDielectric = true;
  d.EResistivity = "1";
  d.Epermittivity = "4*(";
  EXPECT_FALSE(ApplyMaterialOK(d, {shapes_[0].get(), shapes_[1].get()}));
  EXPECT_EQ(shapes_[0]->Resistivity, 1e-8);
  EXPECT_TRUE(ResultsValid());
  EXPECT_EQ(ResultFrequencyCount, 9);

  d.Epermittivity = "4";
  d.Edtand = "0.001";
  d.LocalModified = false;
  EXPECT_TRUE(ApplyMaterialOK(d, Selection()));
  EXPECT_EQ(shapes_[0]->Material, 1);
  EXPECT_FALSE(ResultsValid());
  EXPECT_EQ(ResultFrequencyCount, 0);
  EXPECT_TRUE(ProjectModified());
}

// OK without an edit changes nothing, whatever digits the fields show: the shape keeps its values,
// its colours and its results, and the project is not modified.
TEST_F(MaterialTest, OkWithoutAnEditChangesNothing) {
  TMyShape& s = *shapes_[0];
  s.Material = -2;
  s.StdColor = 0x123456;
  s.UnselColor = 0x654321;
  s.Resistivity = 1.0 / 3 * 1e-7;
  s.scaleResistivity = 1;
  s.scaleFact = 1.0 / 3; // a third of the layer: more digits than the field shows
  const std::vector<std::pair<const char*, std::function<void()>>> kinds = {
      {"conductor", [] {}},
      {"dielectric brick",
       [&s] {
         s.Material = 1;
         s.epsr = 4.0 / 3;
         s.tand = 2e-3 / 3;
       }},
      {"active brick",
       [&s] {
         s.Material = -2;
         s.epsr = s.tand = 0;
         s.SetActive(true);
         s.scaleResistivity = 0; // the window offers no scaling for an active brick
         s.gm = 1.0 / 3;
         s.tau = 1e-12 / 3;
         s.SetHorizChan(true); // along x, through the control plane
         s.SetctrlPlane(1e-3 / 3);
         s.ctrlLayer = 2;
       }},
  };
  for (const auto& [kind, make] : kinds) {
    SCOPED_TRACE(kind);
    make();
    TMyShape before;
    before.Assign(s);
    ClearProjectModified();
    TRunVerdictForTests::SetResultsValid(true);
    ResultFrequencyCount = 9;
    TResistDlg1 d = Dialog(s);
    d.OKBtnClick();
    EXPECT_TRUE(ApplyMaterialOK(d, Selection()));
    for (const auto& [name, now, was] : {std::tuple{"Resistivity", s.Resistivity, before.Resistivity},
                                         {"scaleFact", s.scaleFact, before.scaleFact},
                                         {"epsr", s.epsr, before.epsr},
                                         {"tand", s.tand, before.tand},
                                         {"gm", s.gm, before.gm},
                                         {"tau", s.tau, before.tau},
                                         {"ctrlPlane", s.ctrlPlane(), before.ctrlPlane()}})
      EXPECT_EQ(now, was) << name;
    EXPECT_EQ(s.StdColor, 0x123456u);
    EXPECT_EQ(s.UnselColor, 0x654321u);
    EXPECT_TRUE(ResultsValid());
    EXPECT_EQ(ResultFrequencyCount, 9);
    EXPECT_FALSE(ProjectModified());
  }
  EXPECT_TRUE(dialogs_.Texts().empty());
}

TEST_F(MaterialTest, BlockingChecks) {
  struct Case {
    const char* name;
    bool dielectric, active;
    const char* resistivity;
    const char* epsr;
    double nfFactor;
    std::string message;
    bool activeAfter;
  };
  const Case cases[] = {
      {"ideal conductor", false, true, "0", "0", 1,
       "A controlled source cannot be applied to an ideal conductor; please modify the resistivity value",
       true},
      {"non-uniform slicing", false, true, "1e-3", "0", 0.2,
       "A controlled source cannot be inserted into a layer having \"non-uniform\" slicing", false},
      {"substrate permittivity", true, false, "1", "2.2", 1,
       "Warning: the dielectric brick cannot assume the same permittivity of the embedding substrate!",
       false},
      {"zero resistivity", true, false, "0", "4", 1,
       "Warning: the dielectric brick cannot assume zero resistivity!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.Clear();
    EditLayerStack([&](TLayerStack& ls) { ls.NfFactorLayer[3] = c.nfFactor; });
    TResistDlg1 d = Dialog(*shapes_[0]);
    d.cbControlledSource = c.active;
    d.CbIsDielectric = c.dielectric;
    d.EResistivity = c.resistivity;
    d.Epermittivity = c.epsr;
    d.ECtrlPlane = "1";
    d.ComboWhereIndex = 0;
    EXPECT_FALSE(ApplyMaterialOK(d, Selection()));
    const auto texts = dialogs_.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), c.message);
    EXPECT_EQ(shapes_[0]->Active(), c.activeAfter);
  }
}

// Ticking "is a dielectric" over a zero resistivity fills an insulator's value that OK accepts; a
// typed value stays. A brick on a 2.5D path layer (no thickness) is accepted with a warning.
TEST_F(MaterialTest, DielectricTickFillsAResistivityOkAccepts) {
  struct Case {
    const char* typed;
    const char* filled;
  };
  for (const Case& c : {Case{"0", kDielectricResistivity}, Case{"5e3", "5e3"}}) {
    TResistDlg1 d = Dialog(*shapes_[0]);
    d.EResistivity = c.typed;
    d.Epermittivity = "4";
    d.CbIsDielectric = true;
    d.CbIsDielectricClick();
    EXPECT_EQ(d.EResistivity, c.filled);
    EXPECT_TRUE(ApplyMaterialOK(d, Selection())) << c.typed;
  }
  EXPECT_TRUE(dialogs_.Texts().empty());
  EXPECT_TRUE(FmEvents.Memo1.Lines.All().empty());

  Mode25D = true; // layer 3 of five is display layer 1, a path layer
  TResistDlg1 d = Dialog(*shapes_[0]);
  EXPECT_TRUE(ApplyMaterialOK(d, Selection()));
  Mode25D = false;
  ASSERT_EQ(FmEvents.Memo1.Lines.All().size(), 1u);
  EXPECT_EQ(FmEvents.Memo1.Lines.All()[0].rfind("Warning: layer 1 is a path layer of zero thickness", 0), 0u);
}

// "All cond./diel." skips active bricks and, without "is a dielectric", keeps a brick's values.
TEST_F(MaterialTest, ApplyToAllSkipsActiveBricks) {
  shapes_[0]->SetActive(true);
  shapes_[1]->Material = 1;
  shapes_[1]->epsr = 6;
  TResistDlg1 d = Dialog(*shapes_[1]);
  d.CbIsDielectric = false;
  d.EResistivity = "5e-8";
  EXPECT_TRUE(ApplyMaterialToAll(d, {shapes_[0].get(), shapes_[1].get()}));
  EXPECT_EQ(shapes_[0]->Resistivity, 1e-8);
  EXPECT_EQ(shapes_[1]->Resistivity, 5e-8);
  EXPECT_EQ(shapes_[1]->epsr, 6);
}

// A thickness of no length, typed and left or typed and applied, is refused with "Invalid thickness
// value": the field gets its last accepted text back, and OK stores nothing (the scale fraction of
// -1 mm over a 1 mm layer would be -1, of -1 m -1000).
TEST_F(MaterialTest, AThicknessOfNoLengthIsRefused) {
  shapes_[0]->scaleFact = 0.5;
  shapes_[0]->scaleResistivity = 1;
  for (const char* typed : {"-1", "0", "-1000"}) {
    SCOPED_TRACE(typed);
    TResistDlg1 d = Dialog(*shapes_[0]);
    ASSERT_EQ(d.EScaleFact, "0.5");
    d.EScaleFact = typed;
    dialogs_.Clear();
    d.EScaleFactExit();
    EXPECT_EQ(d.EScaleFact, "0.5");
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{"Invalid thickness value"});

    d.EScaleFact = typed;
    dialogs_.Clear();
    for (bool all : {false, true}) {
      EXPECT_FALSE(all ? ApplyMaterialToAll(d, Selection()) : ApplyMaterialOK(d, Selection()));
      EXPECT_EQ(shapes_[0]->scaleFact, 0.5);
    }
    EXPECT_EQ(dialogs_.Texts(),
              (std::vector<std::string>{"Invalid thickness value", "Invalid thickness value"}));
  }
  // A good thickness is taken: 0.25 mm of the 1 mm layer.
  TResistDlg1 d = Dialog(*shapes_[0]);
  d.EScaleFact = "0.25";
  d.EScaleFactExit();
  EXPECT_EQ(d.EScaleFactAccepted, "0.25");
  EXPECT_TRUE(ApplyMaterialOK(d, Selection()));
  EXPECT_DOUBLE_EQ(shapes_[0]->scaleFact, 0.25);
}

// What the window shows follows its boxes and choices: an active brick hides the dielectric,
// scaling and skin boxes and reddens the resistivity label at exactly 0; the control plane's label
// names its axis; the calibration box size shows for a user-defined size only; the lengths carry
// the display unit.
TEST_F(MaterialTest, TheWindowShowsWhatItsChoicesAllow) {
  TResistDlg1 d;
  shapes_[0]->SetHorizChan(true);
  FillMaterialDialog(d, *shapes_[0], "mm");
  EXPECT_EQ(std::tuple(d.LabUnit, d.LabUnit2, d.LabUnit3), std::tuple("mm", "mm", "mm"));
  EXPECT_TRUE(d.CbIsDielectricVisible && d.CBScaleResVisible && d.CbSkinVisible && d.GrColorVisible);
  EXPECT_EQ(d.LabCtrlPlane, "Control Plane x=");

  const auto shown = [&] {
    return std::tuple(d.CbIsDielectricVisible, d.CBScaleResVisible, d.CbSkinVisible, d.GroupChannelVisible,
                      d.BAllEnabled, d.Label1Red);
  };
  d.EResistivity = "0";
  d.cbControlledSource = true;
  d.cbControlledSourceClick();
  EXPECT_EQ(shown(), std::tuple(false, false, false, true, false, true));
  d.EResistivity = "1e-3";
  d.EResistivityChange();
  EXPECT_FALSE(d.Label1Red);
  d.EResistivity = "0*f";
  d.EResistivityChange();
  EXPECT_TRUE(d.Label1Red);
  d.cbControlledSource = false;
  d.cbControlledSourceClick();
  EXPECT_EQ(shown(), std::tuple(true, true, true, false, true, false));

  // An active brick opens with those boxes hidden.
  shapes_[1]->SetActive(true);
  shapes_[1]->Resistivity = 1e-3;
  shapes_[1]->SetHorizChan(false);
  FillMaterialDialog(d, *shapes_[1], "mm");
  EXPECT_EQ(shown(), std::tuple(false, false, false, true, false, false));
  EXPECT_EQ(d.LabCtrlPlane, "Control Plane z=");
  d.RadioDirectionIndex = 0;
  d.RadioDirectionClick();
  EXPECT_EQ(d.LabCtrlPlane, "Control Plane x=");

  for (int choice : {0, 1, 2}) {
    RadioCalibrationIndex = choice;
    d.RadioCalibrationClick();
    EXPECT_EQ(d.GRCalibrationBoxVisible, choice == 2) << choice;
  }
  RadioCalibrationIndex = 0;
}

// Box 10 mm: x of 1/30 is too small, 4 times too large; a valid x stays when z is refused.
TEST_F(MaterialTest, CalibrationBoxBounds) {
  BoxDimX = BoxDimZ = 10e-3;
  HStdBoxSize = VStdBoxSize = 1;
  TResistDlg1 d;
  for (auto [ea, eb, msg] : {std::tuple{"0.3333", "5", "Invalid value for x size: too small"},
                             std::tuple{"40", "5", "Invalid value for x size: too large"},
                             std::tuple{"5", "40", "Invalid value for z size: too large"}}) {
    dialogs_.Clear();
    d.Ea = ea;
    d.Eb = eb;
    d.BapplyClick();
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{msg});
  }
  EXPECT_DOUBLE_EQ(HStdBoxSize, 5e-3);
  EXPECT_EQ(VStdBoxSize, 1);
}

} // namespace quelmar
