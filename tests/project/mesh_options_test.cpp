/*
 * Runs the mesh options command from opening to closing with no window: MeshOptions1Click fills
 * the dialog from the shapes, a fake host edits the fields and presses a button, and the tests
 * read back the shapes, the result flags and the host's log of calls. The shape list, the dialog,
 * the message log and the result state are program-wide, so the fixture sets them afresh before
 * each test. Two tests skip the command and work on a dialog directly.
 */
#include "project/mesh_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/result_window_commands.h"
#include "run_verdict.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Plays both the user and the main window. Each callback appends its name to calls, so the string
// also proves the order: "mesh undo " means the mesh was made before the snapshot.
class FakeMeshHost : public TMeshOptionsHost {
public:
  TMyShape* SelectedShape() override { return ListaOggetti.empty() ? nullptr : ListaOggetti[0].get(); }
  // Needs a non-empty list, which SetUp provides.
  std::vector<TMyShape*> GroupSelection() override { return {ListaOggetti[0].get()}; }
  int ShowModal(TFmMeshOption& dlg) override {
    edit(dlg);
    if (toAll) return dlg.BapplyToAllClick() ? dlg.ModalResult : 2;
    return dlg.Button1Click() ? dlg.ModalResult : 2; // a refused OK, then Cancel
  }
  void PushListeOggetti() override { calls += "undo "; }
  void MeshStructure() override { calls += "mesh "; }
  std::function<void(TFmMeshOption&)> edit = [](TFmMeshOption&) {};
  bool toAll = false;
  std::string calls;
};

class MeshOptionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The previous service is kept because dialogs_ dies with the fixture; TearDown must put the
    // old one back.
    previous_ = SetDialogService(&dialogs_);
    // The dialog and the border defaults are program-wide: a field a test left bad would refuse
    // the next test's OK.
    FmMeshOption = TFmMeshOption{};
    DrawBorderDefaults = {};
    ListaOggetti.clear();
    for (int i = 0; i < 2; ++i) {
      auto s = std::make_unique<TMyShape>();
      s->FracLambdax = s->FracLambdaz = 0.5e-3;
      s->BorderRatiox = s->BorderRatioz = 20;
      s->UniformMesh = true;
      s->numCellx = s->numCellz = 4;
      ListaOggetti.push_back(std::move(s));
    }
    LengthUnit = 1e-3;
    TRunVerdictForTests::SetResultsValid(true);
    ClearProjectModified();
    ResultFrequencyCount = 5;
    Mesh1Checked = false;
    FmEvents.Memo1.Lines.Clear();
    // The callback holds this fixture's pointer, so TearDown clears it before the fixture goes.
    ResultWindows.AnimationInvalidated = [this] { ++animationInvalidated_; };
  }
  void TearDown() override {
    ResultWindows.AnimationInvalidated = nullptr;
    SetDialogService(previous_);
    ListaOggetti.clear();
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  int animationInvalidated_ = 0;
};

} // namespace

// 0.5 mm shows as 0.5; the expression 2*0.25 stores 0.5 mm; a rectangle's grey uniform box
// stores false.
TEST_F(MeshOptionsTest, FillAndApplyRoundTrip) {
  FakeMeshHost host;
  // Runs inside ShowModal, after the fill and before OK, so the expectations see the fields as the
  // user would.
  host.edit = [](TFmMeshOption& d) {
    EXPECT_EQ(d.Ex, "0.5");
    EXPECT_EQ(d.Lbx, " Cell size x [mm]:");
    EXPECT_EQ(d.CBUniformMesh, TCheckBoxState::cbGrayed);
    // 2*0.25+0.25 = 0.75 display units, times the LengthUnit of 1e-3 gives 0.75e-3.
    d.Ez = "2*0.25+0.25";
  };
  MeshOptions1Click(host);
  const TMyShape& s = *ListaOggetti[0];
  EXPECT_DOUBLE_EQ(s.FracLambdax, 0.5e-3);
  EXPECT_DOUBLE_EQ(s.FracLambdaz, 0.75e-3);
  EXPECT_FALSE(s.UniformMesh);
  EXPECT_TRUE(ProjectModified());
  EXPECT_EQ(ResultFrequencyCount, 0);
  EXPECT_FALSE(ResultsValid());
  EXPECT_EQ(host.calls, "undo ");
  EXPECT_TRUE(ListaOggetti[1]->UniformMesh); // not selected
}

// A cell count that is not an integer refuses OK: no shape changes, the results stay, and an undo
// snapshot is taken as after Cancel.
TEST_F(MeshOptionsTest, BadFieldAppliesNothing) {
  FakeMeshHost host;
  host.toAll = true;
  host.edit = [](TFmMeshOption& d) {
    // Valid by itself and would store 0.1e-3; it must stay unstored because the later cell count
    // fails.
    d.Ex = "0.1";
    d.Ecellx = "4.5";
  };
  MeshOptions1Click(host);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{WrongFormatText});
  for (const auto& s : ListaOggetti)
    EXPECT_DOUBLE_EQ(s->FracLambdax, 0.5e-3);
  EXPECT_FALSE(ProjectModified());
  EXPECT_TRUE(ResultsValid());
  EXPECT_EQ(ResultFrequencyCount, 5);
  EXPECT_EQ(host.calls, "undo ");
  EXPECT_EQ(animationInvalidated_, 0);
}

TEST_F(MeshOptionsTest, ApplyToAllMeshesOnceWithRealTimeMesh) {
  Mesh1Checked = true;
  FakeMeshHost host;
  host.toAll = true;
  host.edit = [](TFmMeshOption& d) { d.Erx = "8"; };
  MeshOptions1Click(host);
  for (const auto& s : ListaOggetti)
    EXPECT_DOUBLE_EQ(s->BorderRatiox, 8);
  // Two shapes changed but one "mesh": the structure is meshed once after the whole list.
  EXPECT_EQ(host.calls, "mesh undo ");
  EXPECT_EQ(animationInvalidated_, 1); // the frames were made with the old mesh
}

TEST_F(MeshOptionsTest, OkRemovesTheWarningsTheTickedBoxesAnswer) {
  const std::string jx =
      "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jx";
  const std::string jz =
      "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jz";
  FmEvents.Memo1.Lines.Add(jx);
  FmEvents.Memo1.Lines.Add(jz);
  FmMeshOption.SetCkDrawBx(true);
  FmMeshOption.SetCkDrawBz(false);
  ASSERT_TRUE(FmMeshOption.Button1Click());
  // The ticked x box removes the Jx line; the unticked z box leaves Jz.
  EXPECT_EQ(FmEvents.Memo1.Lines.All(), std::vector<std::string>{jz});
  EXPECT_FALSE(DrawBorderZDefault);
  FmMeshOption.SetCkDrawBz(true);
}

// A field that fails gets a fixed fallback, 1000 for a size and 30 for a ratio, and its exit
// handler returns false. The untouched Ez already evaluates.
TEST_F(MeshOptionsTest, FieldThatDoesNotEvaluateIsReset) {
  TFmMeshOption d;
  d.Ex = "1+";
  d.Erz = "(";
  EXPECT_FALSE(d.ExExit());
  EXPECT_FALSE(d.ErzExit());
  EXPECT_EQ(d.Ex, "1000");
  EXPECT_EQ(d.Erz, "30");
  EXPECT_TRUE(d.EzExit());
}

} // namespace quelmar
