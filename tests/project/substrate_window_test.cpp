// The substrate window's first tab and walls: the user frequency list, what each handler marks,
// the wall radio groups as solver flags, the start frequency's guard and the output name.
#include <functional>
#include <string>
#include <vector>

#include "project/mesh_options.h"
#include "project/substrate_marks.h"
#include "solver/asymptotic_matrices.h"

#include "substrate_fixture.h"

namespace quelmar::testing_project {
namespace {

using SubstrateWindowTest = SubstrateTest;

TEST_F(SubstrateWindowTest, FrequencyListFillsSortsDropsNearDuplicatesAndDeletes) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 3; });
  DataForm.SetCbUseFreqList(true);
  EXPECT_TRUE(DataForm.GRFreqListVisible);
  EXPECT_EQ(DataForm.ListofFreq, (std::vector<std::string>{"1", "1.5", "2"}));
  DataForm.SetCbUseFreqList(false);
  EXPECT_TRUE(UserFrequencyList.empty());
  EXPECT_FALSE(DataForm.GRFreqListVisible);

  // A new top of the list moves both ends of the sweep; values inside leave them alone.
  DataForm.EAddingFreq.UserEdit("1.5");
  DataForm.BAddFreqClick();
  EXPECT_DOUBLE_EQ(FMinGHz, 1.5);
  EXPECT_DOUBLE_EQ(FMaxGHz, 1.5);
  DataForm.EAddingFreq.UserEdit("1.2");
  DataForm.BAddFreqClick();
  DataForm.EAddingFreq.UserEdit("1.5000015"); // one part in a million above 1.5
  DataForm.BAddFreqClick();
  DataForm.EAddingFreq.UserEdit("3/2+1"); // expressions are evaluated
  DataForm.BAddFreqClick();
  EXPECT_EQ(UserFrequencyList, (std::vector<double>{1.2, 1.5, 2.5}));
  EXPECT_EQ(DataForm.ListofFreq, (std::vector<std::string>{"1.2", "1.5", "2.5"}));
  EXPECT_DOUBLE_EQ(FMinGHz, 1.2);
  EXPECT_DOUBLE_EQ(FMaxGHz, 2.5);

  DataForm.ListofFreqClick(1);
  EXPECT_TRUE(DataForm.BDelFreqEnabled);
  EXPECT_EQ(DataForm.ListofFreqHint, "1.5");
  ClearProjectModified();
  DataForm.ListofFreqKeyDown(46);
  EXPECT_EQ(UserFrequencyList, (std::vector<double>{1.2, 2.5}));
  EXPECT_EQ(DataForm.ListofFreq, (std::vector<std::string>{"1.2", "2.5"}));
  EXPECT_FALSE(DataForm.BDelFreqEnabled);
  EXPECT_TRUE(ProjectModified());

  // A text the parser refuses changes nothing.
  DataForm.EAddingFreq.UserEdit("1+");
  EXPECT_THROW(DataForm.BAddFreqClick(), std::exception);
  EXPECT_EQ(UserFrequencyList.size(), 2u);
}

TEST_F(SubstrateWindowTest, EachHandlerMarksWhatItsChangeMakesStale) {
  struct Row {
    const char* handler;
    std::function<void()> act;
    unsigned marks;
  };
  const auto edit = [](TEditField& f, const char* text) { f.UserEdit(text); };
  const unsigned changed = kModified | kResultsInvalid;
  const std::vector<Row> rows = {
      {"EStartfChange", [&] { edit(DataForm.EStartf, "1.5"), DataForm.EStartfChange(); }, changed},
      {"EStartfExit", [&] { edit(DataForm.EStartf, "1.25"), DataForm.EStartfExit(); }, changed},
      {"EStopChange", [&] { edit(DataForm.EStop, "3"), DataForm.EStopChange(); }, changed},
      {"EStepChange", [&] { edit(DataForm.EStep, "7"), DataForm.EStepChange(); }, changed},
      {"EStepExit", [&] { edit(DataForm.EStep, "8"), DataForm.EStepExit(); }, changed},
      {"EnmaxExit", [&] { edit(DataForm.Enmax, "20"), DataForm.EnmaxExit(); }, changed},
      {"EmmaxChange", [&] { edit(DataForm.Emmax, "21"), DataForm.EmmaxChange(); }, changed},
      {"EStopExit", [&] { edit(DataForm.EStop, "3"), DataForm.EStopExit(); }, changed | kVersion},
      {"EnappChange", [&] { edit(DataForm.Enapp, "6"), DataForm.EnappChange(); },
       changed | kVersion | kClearAsymptotic},
      {"CBAutoDelClick", [] { DataForm.SetCBAutoDel(true); }, changed | kClearAsymptotic},
      {"RadioTopClick", [] { DataForm.SetRadioTop(3); }, changed | kNoResultFrequencies | kClearAsymptotic},
      {"RadioRightWallClick", [] { DataForm.SetRadioRightWall(2); },
       changed | kNoResultFrequencies | kClearAsymptotic},
      {"CkAutomaticDembdClick", [] { DataForm.SetCkAutomaticDembd(false); }, kAllEffects},
      {"CbTwoAndHalfClick", [] { DataForm.SetCbTwoAndHalf(true); }, kAllEffects},
      {"BAddFreqClick", [&] { edit(DataForm.EAddingFreq, "1.5"), DataForm.BAddFreqClick(); }, kModified},
      {"BDelFreqClick", [] { DataForm.ListofFreqClick(0), DataForm.BDelFreqClick(); }, kModified},
      // Both asymptotic boxes are kept with the project: a change is an edit to save. Only the
      // approximation enters what a run computes.
      {"CbApproxClick, as it was", [] { DataForm.SetCbApprox(AsymptoticOn); }, 0},
      {"CbApproxClick", [] { DataForm.SetCbApprox(!AsymptoticOn); }, kModified | kResultsInvalid | kVersion},
      {"CbSaveAsympClick", [] { DataForm.SetCbSaveAsymp(true); }, kModified | kVersion},
      {"CbUseFreqListClick", [] { DataForm.SetCbUseFreqList(true); }, 0},
      // The limit merges mesh lines: the results of another limit are out of date, though the
      // handlers mark nothing themselves.
      {"ELimitChange", [&] { edit(DataForm.ELimit, "200"), DataForm.ELimitChange(); }, kResultsInvalid},
      {"ELimitExit", [&] { edit(DataForm.ELimit, "2"), DataForm.ELimitExit(); }, kResultsInvalid},
      {"CbAutoZentrixClick", [] { DataForm.SetCbAutoZentrix(true); }, 0},
      {"RadioTopClick, same kind", [] { DataForm.SetRadioTop(0); }, 0},
      // Filling the window from a file marks nothing; the results, had there been any, would be of
      // other walls.
      {"RadioTopClick, reading a file",
       [] { DataForm.settingCheckBox = true, DataForm.SetRadioTop(1), DataForm.settingCheckBox = false; },
       kResultsInvalid},
      {"CkAutomaticDembdClick, reading a file",
       [] {
         DataForm.settingCheckBox = true, DataForm.SetCkAutomaticDembd(false);
         DataForm.settingCheckBox = false;
       },
       kResultsInvalid},
  };
  for (const Row& row : rows) {
    SetUp();
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.UserFrequencyList = {1, 2}; });
    DataForm.ListofFreq = {"1", "2"};
    EditModeCounts([&](TModeCounts& mc) { mc.NMaxApp = mc.MMaxApp = 5; });
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
    ResultFrequencyCount = 4;
    ProjectTailCache.AsymptoticAvailable = true; // its drop also marks the project modified
    TRunVerdictForTests::SetResultsValid(true);  // results of the project as set up
    row.act();
    const unsigned seen = (ProjectModified() ? kModified : 0u) | (!ResultsValid() ? kResultsInvalid : 0u) |
                          (FileVersion == 15 ? kVersion : 0u) |
                          (ResultFrequencyCount == 0 ? kNoResultFrequencies : 0u) |
                          (!AsymptoticAvailable ? kClearAsymptotic : 0u);
    EXPECT_EQ(seen, row.marks) << row.handler;
  }
}

TEST_F(SubstrateWindowTest, WallRadioItemsAndSolverFlagsMapBothWays) {
  struct End {
    int item;
    bool closed, open, magnetic;
  };
  for (const End& e : {End{0, true, false, false}, End{1, false, true, false}, End{2, false, false, false},
                       End{3, false, false, true}}) {
    DataForm.SetRadioTop(e.item);
    DataForm.SetRadioBottom(e.item);
    EXPECT_EQ((std::vector<bool>{TopWallClosed, TopWallOpen, TopWallPMC}),
              (std::vector<bool>{e.closed, e.open, e.magnetic}))
        << e.item;
    EXPECT_EQ((std::vector<bool>{BottomWallClosed, BottomWallOpen, BottomWallPMC}),
              (std::vector<bool>{e.closed, e.open, e.magnetic}))
        << e.item;
    EXPECT_EQ(DataForm.RadioTop(), e.item);
    EXPECT_EQ(DataForm.RadioBottom(), e.item);
  }
  struct Side {
    int item;
    bool magnetic, symmetry;
  };
  for (const Side& s : {Side{0, false, false}, Side{1, true, false}, Side{2, true, true}}) {
    DataForm.SetRadioRightWall(s.item);
    DataForm.SetRadioBottomWall(s.item);
    EXPECT_EQ((std::vector<bool>{RightWallPMC, RightWallSymmetry, LowerWallPMC, LowerWallSymmetry}),
              (std::vector<bool>{s.magnetic, s.symmetry, s.magnetic, s.symmetry}))
        << s.item;
    EXPECT_EQ(DataForm.RadioRightWall(), s.item);
    EXPECT_EQ(DataForm.RadioBottomWall(), s.item);
  }
  // Flags set elsewhere (a project file) show as their item.
  EditEnclosureWalls(
      [&](TEnclosureWalls& ew) { ew.TopWallClosed = ew.TopWallOpen = false, ew.TopWallPMC = true; });
  EXPECT_EQ(DataForm.RadioTop(), 3);
  ClearProjectModified();
  DataForm.SetRadioTop(2); // material in place of a magnetic wall is a change
  EXPECT_TRUE(ProjectModified());
}

TEST_F(SubstrateWindowTest, StartFrequencyStaysPositive) {
  struct Case {
    const char* typed;
    double stored;     // [GHz]
    const char* shown; // the field after leaving it
    bool refused;
  };
  for (const Case& c : {Case{"-1", 1, "1", true}, Case{"0", 0.01, "0.01", false}, Case{"abc", 1, "1", true},
                        Case{"1.5", 1.5, "1.5", false}}) {
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMinGHz = 1; });
    dialogs_.Clear();
    DataForm.EStartf.UserEdit(c.typed);
    DataForm.EStartfChange();
    EXPECT_GT(FMinGHz, 0) << c.typed << ": applied while typing";
    DataForm.EStartfExit();
    EXPECT_DOUBLE_EQ(FMinGHz, c.stored) << c.typed;
    EXPECT_EQ(DataForm.EStartf.Text, c.shown) << c.typed;
    EXPECT_EQ(dialogs_.Texts().size(), c.refused ? 1u : 0u) << c.typed;
  }
}

// Typed key by key, each prefix applied as it evaluates: the whole value is the one in force when
// the field is left, also where it lies within a relative 1e-5 of a prefix (9.9999, 1).
TEST_F(SubstrateWindowTest, ATypedSweepEndIsTheValueInForce) {
  struct Case {
    TEditField& field;
    void (TDataForm::*change)();
    void (TDataForm::*exit)();
    const double& inForce; // [GHz]
    const char* typed;
    double value; // [GHz]
  };
  const Case cases[] = {
      {DataForm.EStartf, &TDataForm::EStartfChange, &TDataForm::EStartfExit, FMinGHz, "9.99995", 9.99995},
      {DataForm.EStartf, &TDataForm::EStartfChange, &TDataForm::EStartfExit, FMinGHz, "1.000005", 1.000005},
      {DataForm.EStop, &TDataForm::EStopChange, &TDataForm::EStopExit, FMaxGHz, "10.00005", 10.00005},
  };
  for (const Case& c : cases) {
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMinGHz = 1, fp.FMaxGHz = 20; });
    dialogs_.Clear();
    const std::string typed = c.typed;
    for (std::size_t n = 1; n <= typed.size(); ++n) {
      c.field.UserEdit(typed.substr(0, n));
      (DataForm.*c.change)();
    }
    (DataForm.*c.exit)();
    EXPECT_DOUBLE_EQ(c.inForce, c.value) << typed;
    EXPECT_EQ(c.field.Text, typed);
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{}) << typed;
  }
}

TEST_F(SubstrateWindowTest, StopFrequencyRecomputesSuggestionAndAsksBeforeResizingCells) {
  AddShape(2);
  dialogs_.QueueAnswer(mrOk);
  DataForm.EStop.UserEdit("10");
  DataForm.EStopExit();
  EXPECT_DOUBLE_EQ(FMaxGHz, 10);
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_EQ(dialogs_.Texts()[0],
            "Automatically update the mesh cell size according to the new value of fmax?");
  // eps max 12.9 of the start-up stack, 3 cells per wavelength: c / (10 GHz 3 12.9) = 775 um.
  EXPECT_DOUBLE_EQ(ListaOggetti[0]->FracLambdax, 775e-6);
  EXPECT_EQ(DataForm.Labsuggnapp, std::to_string(SuggestInvolvedModes().Nx));
  EXPECT_EQ(FmMeshOption.Ex, "0.774657622739018");
  EXPECT_EQ(NMaxApp, SuggestInvolvedModes().FieldNx);
  // The same value again asks nothing.
  DataForm.EStop.UserEdit("10");
  DataForm.EStopExit();
  EXPECT_EQ(dialogs_.Texts().size(), 1u);
}

TEST_F(SubstrateWindowTest, InvolvedModesStayBetweenThreeAndTheModeCount) {
  EditModeCounts([&](TModeCounts& mc) { mc.NMax = 16, mc.NMaxApp = 5; });
  for (const char* bad : {"2", "17"}) {
    dialogs_.Clear();
    DataForm.Enapp.UserEdit(bad);
    DataForm.EnappChange();
    EXPECT_EQ(NMaxApp, 5);
    EXPECT_EQ(DataForm.Enapp.Text, "5");
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_NE(dialogs_.Texts()[0].find("ranges from 3 to 16"), std::string::npos);
  }
  DataForm.Enapp.UserEdit("16");
  DataForm.EnappChange();
  EXPECT_EQ(NMaxApp, 16);
}

TEST_F(SubstrateWindowTest, OutputNameMustStayInTheProjectFolder) {
  for (const char* refused : {"../Yx", "sub/Yx", "..", "C:\\Yx", ""}) {
    EXPECT_FALSE(DataForm.SetEOutFileName(refused)) << refused;
    EXPECT_EQ(DataForm.EOutFileName, "Y");
  }
  EXPECT_TRUE(DataForm.SetEOutFileName("Ystub..v2"));
  EXPECT_EQ(DataForm.EOutFileName, "Ystub..v2");
}

} // namespace
} // namespace quelmar::testing_project
