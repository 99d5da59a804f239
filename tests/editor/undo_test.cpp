#include <gtest/gtest.h>

#include "editor/edit_shape_window.h"
#include "editor_fixture.h"
#include "run_verdict.h"

namespace quelmar {
namespace {

// Each "edit" leaves a layout of one shape whose width names the edit, then takes a snapshot.
class UndoTest : public EditorTest {
protected:
  void Edit(double width) {
    ListaOggetti.clear();
    AddRect(0, 0, width, 1e-4, CurrentDLayer);
    FmEditShape.PushListeOggetti();
  }
  static double Shown() { return ListaOggetti.at(0)->Dimx; }
};

TEST_F(UndoTest, DepthBoundsTheSnapshots) {
  for (int i = 1; i <= 12; ++i)
    Edit(i * 1e-5);
  EXPECT_EQ(FmEditShape.Undo.Count(), 10);
  EXPECT_EQ(FmEditShape.Undo.currentUndoIndex, 8);
  int undos = 0;
  while (FmEditShape.Control("Undo1").Enabled && undos < 20) {
    FmEditShape.Undo1Click();
    ++undos;
  }
  EXPECT_EQ(undos, 9);
  EXPECT_DOUBLE_EQ(Shown(), 3e-5); // the oldest snapshot kept

  FmPreferences.UndoMaxStackSize = 0; // undo off
  FmEditShape.ResetListeOggetti();
  Edit(1e-5);
  Edit(2e-5);
  EXPECT_EQ(FmEditShape.Undo.Count(), 0);
  EXPECT_FALSE(FmEditShape.Control("Undo1").Enabled);
}

TEST_F(UndoTest, UndoAndRedoWalkTheSnapshots) {
  const double A = 1e-5, B = 2e-5, C = 3e-5, D = 4e-5;
  Edit(A);
  EXPECT_FALSE(FmEditShape.Control("Undo1").Enabled); // the first edit cannot be undone
  Edit(B);
  EXPECT_TRUE(FmEditShape.Control("Undo1").Enabled);
  Edit(C);
  FmEditShape.Undo1Click();
  FmEditShape.Undo1Click();
  EXPECT_DOUBLE_EQ(Shown(), A);
  EXPECT_FALSE(FmEditShape.Control("Undo1").Enabled);
  EXPECT_TRUE(FmEditShape.Control("Redo1").Enabled);
  for (const double expected : {B, C, C}) {
    FmEditShape.Redo1Click();
    EXPECT_DOUBLE_EQ(Shown(), expected);
  }

  // An edit after an Undo takes the undone edit's place: the next Undo takes back that edit
  // alone and shows the state it was made on.
  FmEditShape.ResetListeOggetti();
  Edit(A);
  Edit(B);
  FmEditShape.Undo1Click();
  EXPECT_DOUBLE_EQ(Shown(), A);
  Edit(D);
  FmEditShape.Undo1Click();
  EXPECT_DOUBLE_EQ(Shown(), A);
  FmEditShape.Redo1Click();
  EXPECT_DOUBLE_EQ(Shown(), D);
}

// Delete a shape, undo the delete, draw a new shape and undo that: only the new shape goes.
TEST_F(UndoTest, UndoAfterAnUndoneDeleteTakesBackOnlyTheNextEdit) {
  AddRect(0, 0, 1e-4, 1e-4, CurrentDLayer);
  FmEditShape.PushListeOggetti();
  ListaOggetti.clear();
  FmEditShape.PushListeOggetti();
  FmEditShape.Undo1Click();
  ASSERT_EQ(ListaOggetti.size(), 1u);
  AddRect(2e-4, 0, 5e-5, 1e-4, CurrentDLayer);
  FmEditShape.PushListeOggetti();
  FmEditShape.Undo1Click();
  ASSERT_EQ(ListaOggetti.size(), 1u);
  EXPECT_DOUBLE_EQ(ListaOggetti[0]->Dimx, 1e-4);
}

TEST_F(UndoTest, UndoRestoresCopiesAndClearsResults) {
  Edit(1e-5);
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  ListaOggetti[0]->PortL = 0;
  Edit(2e-5);
  TRunVerdictForTests::SetResultsValid(true);
  ClearProjectModified();
  FmEditShape.Control("ToolBDeEmb").Enabled = true;
  const TMyShape* before = ListaOggetti[0].get();
  FmEditShape.Undo1Click();
  EXPECT_NE(ListaOggetti[0].get(), before);
  EXPECT_TRUE(ListaPorte.empty());
  EXPECT_FALSE(ResultsValid());
  EXPECT_TRUE(ProjectModified());
  EXPECT_FALSE(FmEditShape.Control("ToolBDeEmb").Enabled);
  // The snapshot stays in the stacks.
  EXPECT_EQ(FmEditShape.Undo.Count(), 2);
}

TEST_F(UndoTest, ImportRecordsKeepTheUndoPositionInsideTheSnapshots) {
  FmPreferences.UndoMaxStackSize = 3;
  for (int i = 0; i < 5; ++i) {
    Edit(1e-5 * (i + 1));
    FmEditShape.PushEvent(TEEventType::eModifyGroupShapes, ListaOggetti[0].get(), 0);
  }
  const TUndoStacks& u = FmEditShape.Undo;
  EXPECT_EQ(u.Count(), 3);
  EXPECT_EQ(u.StackListaEvents.size(), 3u);
  EXPECT_EQ(u.currentUndoIndex, u.Count() - 2);
  // Loading a project empties the snapshots but not the records; undo still stays inside.
  FmEditShape.ResetListeOggetti();
  FmEditShape.PushEvent(TEEventType::eModifyGroupShapes, nullptr, -1);
  EXPECT_EQ(u.currentUndoIndex, -1);
  FmEditShape.Undo1Click();
  EXPECT_EQ(u.Count(), 1);
}

} // namespace
} // namespace quelmar
