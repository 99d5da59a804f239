/*
 * Runs the editor commands that mirror, merge, align and translate shapes, and checks the
 * resulting geometry, expression texts, messages and undo steps. Merge and align take two calls:
 * the first remembers a shape in FmEditShape, the second acts on it together with the shape passed
 * in. Layer translation goes through a dialog whose ShowModal handler plays the user, filling in
 * fields and pressing a button. Form, dialog and layout are shared globals, so the fixture resets
 * the remembered shapes and the dialog around each test.
 */
#include "editor/shape_edits.h"

#include <gtest/gtest.h>

#include "editor/translate_window.h"
#include "editor_fixture.h"
#include "layout/merge_shapes.h"

namespace quelmar {
namespace {

class ShapeEditTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    // A pointer left from an earlier test would turn a test's first merge or align call into the
    // second step.
    FmEditShape.ShapeToBeMerged = FmEditShape.ShapeToBeAligned = nullptr;
    FmDialogTransl = TFmDialogTransl{};
  }
  void TearDown() override {
    // Handlers may capture a test's locals by reference, as passes is below, so none may stay
    // installed after the test has ended.
    FmDialogTransl.ShowModal = nullptr;
    EditorTest::TearDown();
  }
  // The list owns the shape through a unique_ptr, so the returned reference survives later
  // additions but not the erasure of the shape or an undo that replaces it.
  static TMyShape& AddPolygon(const TRealPointArray& pts, int dLayer) {
    auto s = std::make_unique<TMyShape>();
    s->SetShape(TNewShapeType::stNPolygon);
    s->AssignRPoints(pts.data(), static_cast<int>(pts.size()), 1, 1);
    s->SetFittingRect();
    s->DLayer = dLayer;
    ListaOggetti.push_back(std::move(s));
    return *ListaOggetti.back();
  }
};

TEST_F(ShapeEditTest, MirrorTwiceRestoresThePolygonInItsBoxAndDropsTheMirroredTexts) {
  TMyShape& p = AddPolygon({{1e-4, 1e-4}, {4e-4, 2e-4}, {2e-4, 7e-4}}, CurrentDLayer);
  p.SPoints[0] = {"a", "b"};
  const TRealPointArray before = p.RPoints;
  // Each axis is mirrored twice, so the second axis starts again from the original outline.
  for (bool inX : {true, false}) {
    (inX ? Mirrorx : Mirrory)(FmEditShape, &p);
    EXPECT_NEAR(p.RPoints[1].x, inX ? 1e-4 : 4e-4, 1e-18); // Dimx - x + 2 Posx = 3 - 4 + 2
    EXPECT_DOUBLE_EQ(p.Posx, 1e-4);
    EXPECT_DOUBLE_EQ(p.Posy, 1e-4);
    EXPECT_TRUE(inX ? p.SPoints[0].x.empty() : p.SPoints[0].y.empty());
    (inX ? Mirrorx : Mirrory)(FmEditShape, &p);
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_NEAR(p.RPoints[i].x, before[i].x, 1e-18);
      EXPECT_NEAR(p.RPoints[i].y, before[i].y, 1e-18);
    }
  }
  EXPECT_TRUE(ProjectModified());
  EXPECT_FALSE(ResultsValid());
  TMyShape& r = AddRect(0, 0, 1e-4, 2e-4, CurrentDLayer);
  // The polygon has already set the flag; clearing it lets a change by either of the next two
  // calls show.
  ClearProjectModified();
  Mirrorx(FmEditShape, &r); // rectangles are not mirrored
  Mirrorx(FmEditShape, nullptr);
  EXPECT_FALSE(ProjectModified());
}

TEST_F(ShapeEditTest, MergeRemembersTheShapeWhateverHappensToListPositions) {
  TMyShape& other = AddRect(6e-4, 6e-4, 1e-4, 1e-4, CurrentDLayer);
  TMyShape& a = AddRect(0, 0, 2e-4, 1e-4, CurrentDLayer);
  TMyShape& b = AddRect(1e-4, 0.5e-4, 2e-4, 1.5e-4, CurrentDLayer);
  FmEditShape.PushListeOggetti(); // the layout as loaded
  MergePolygon1Click(FmEditShape, &a);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{MergeSecondStepText});
  MergePolygon1Click(FmEditShape, &a); // the same shape: nothing, still remembered
  EXPECT_EQ(FmEditShape.ShapeToBeMerged, &a);
  // A shape before both leaves the list: positions shift, the remembered shape does not.
  FmEditShape.ShapeRemoving(&other);
  // Element 0 is other, the first shape added. ShapeRemoving comes before the erase, while its
  // pointer is still valid.
  ListaOggetti.erase(ListaOggetti.begin());
  const int snapshots = FmEditShape.Undo.Count();
  MergePolygon1Click(FmEditShape, &b);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  EXPECT_EQ(ListaOggetti[0].get(), &a);
  EXPECT_EQ(a.Shape(), TNewShapeType::stNPolygon);
  // The rectangles overlap; together they span x from 0 to 1e-4 + 2e-4 = 3e-4 and z from 0 to
  // 0.5e-4 + 1.5e-4 = 2e-4.
  EXPECT_DOUBLE_EQ(a.Dimx, 3e-4);
  EXPECT_DOUBLE_EQ(a.Dimz, 2e-4);
  EXPECT_TRUE(a.UniformMesh);
  EXPECT_EQ(FmEditShape.ShapeToBeMerged, nullptr);
  EXPECT_EQ(FmEditShape.Undo.Count(), snapshots + 1);
  // A remembered shape that an undo replaced is forgotten: the next use is a first step again.
  TMyShape& c = AddRect(5e-4, 5e-4, 1e-4, 1e-4, CurrentDLayer);
  MergePolygon1Click(FmEditShape, &c);
  FmEditShape.Undo1Click();
  dialogs_.Clear();
  // The shape is fetched from the list because undo replaced the earlier ones. This call remembers
  // it, which makes the later call with far a second step.
  MergePolygon1Click(FmEditShape, ListaOggetti[0].get());
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{MergeSecondStepText});
  // Failure is reported with the merge's reason and changes nothing.
  TMyShape& far = AddRect(0, 0, 1e-4, 1e-4, CurrentDLayer - 1);
  const std::size_t count = ListaOggetti.size();
  dialogs_.Clear();
  MergePolygon1Click(FmEditShape, &far);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{MergeDifferentLayersText});
  EXPECT_EQ(ListaOggetti.size(), count);
}

TEST_F(ShapeEditTest, AlignMovesTheRememberedShapeToTheReferenceEdge) {
  ExprParser.SetVar("x0", 1);
  TMyShape& ref = AddRect(1e-6, 5e-6, 2e-6, 3e-6, CurrentDLayer); // Posx 1 unit, Dimx 2 units
  TMyShape& m = AddRect(10e-6, 20e-6, 4e-6, 4e-6, CurrentDLayer);
  struct Case {
    bool inX;
    int answer;
    const char *posExp, *dimExp;
    double pos;
    const char* joined;
  };
  // Yes aligns to the near edge, No to the far one: 1 + 2 = 3 units in x, 5 + 3 = 8 in z. With
  // neither text the result has none. The variable w is not set here, so 3e-6 must come from the
  // numbers and not from the text.
  const Case cases[] = {
      {true, mrYes, "x0", "", 1e-6, "x0"},  {true, mrNo, "", "", 3e-6, ""},
      {true, mrNo, "x0", "", 3e-6, "x0+2"}, // a side without a text takes its value
      {true, mrNo, "", "w", 3e-6, "1+w"},   {false, mrNo, "", "", 8e-6, ""},
  };
  for (const Case& c : cases) {
    ref.PosxExp = ref.PosyExp = c.posExp;
    ref.DimxExp = ref.DimzExp = c.dimExp;
    // A stale text shows whether the command replaces it, also where the expected result is empty.
    m.PosxExp = m.PosyExp = "old";
    dialogs_.Clear();
    // The x command remembers; the z command performs on what the x command remembered.
    AlignRectangleinxtootherrectangle1Click(FmEditShape, &m);
    dialogs_.QueueAnswer(c.answer);
    (c.inX ? AlignRectangleinxtootherrectangle1Click : AlignRectangleinztootherrectangle1Click)(FmEditShape,
                                                                                                &ref);
    // Entry 0 comes from the first step; the question is asked only in the second, after the
    // answer has been queued.
    EXPECT_EQ(dialogs_.Texts()[1], c.inX ? AlignLeftQuestion : AlignTopQuestion);
    EXPECT_NEAR(c.inX ? m.Posx : m.Posy, c.pos, 1e-18);
    EXPECT_EQ(c.inX ? m.PosxExp : m.PosyExp, c.joined);
    EXPECT_DOUBLE_EQ(m.RPoints[0].x, m.Posx);
    EXPECT_DOUBLE_EQ(m.BorderxR, m.Posx + m.Dimx);
    EXPECT_EQ(FmEditShape.ShapeToBeAligned, nullptr);
  }
  // A polygon keeps its outline and moves as a whole.
  TMyShape& p = AddPolygon({{50e-6, 50e-6}, {60e-6, 50e-6}, {55e-6, 70e-6}}, CurrentDLayer);
  AlignRectangleinxtootherrectangle1Click(FmEditShape, &p);
  dialogs_.QueueAnswer(mrYes);
  AlignRectangleinxtootherrectangle1Click(FmEditShape, &ref);
  ASSERT_EQ(p.RPoints.size(), 3u);
  // The polygon's left edge goes from 50 to 1 um, a shift of -49, so this vertex goes from 55 to
  // 6.
  EXPECT_NEAR(p.RPoints[2].x, 6e-6, 1e-18);
  EXPECT_TRUE(ProjectModified());
  ExprParser.ClearVariables();
}

TEST_F(ShapeEditTest, LayerTranslationCopiesOrMovesAndApplyAccumulates) {
  const int top = CurrentDLayer, below = CurrentDLayer - 1;
  TMyShape& a = AddRect(0, 0, 1e-4, 1e-4, top);
  a.PortL = 0;
  AddRect(2e-4, 0, 1e-4, 1e-4, top);
  AddRect(0, 5e-4, 1e-4, 1e-4, below);
  // Moving within the level: each Apply translates again.
  int passes = 0;
  FmDialogTransl.ShowModal = [&passes](TFmDialogTransl& d) {
    EXPECT_EQ(d.ComboWhereFromItems, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(d.LabUnit, "um");
    // Two passes apply 10 um each and the third cancels, so its entry is not used: a ends at 20
    // um, and cancelling does not take back what was applied.
    d.Disx.UserEdit("10"); // read on Apply, without leaving the field
    ++passes;
    if (passes < 3)
      d.BApplyClick();
    else
      d.BCancelClick();
    return d.ModalResult;
  };
  TranslateCopyMoveAllObjectsinlayer1Click(FmEditShape);
  EXPECT_EQ(passes, 3);
  EXPECT_NEAR(a.Posx, 20e-6, 1e-18);
  EXPECT_NEAR(a.RPoints[1].x, 120e-6, 1e-18);
  EXPECT_EQ(ListaOggetti.size(), 3u);
  // Copying into the level below: the sources stay, the copies carry no ports.
  FmDialogTransl.ShowModal = [](TFmDialogTransl& d) {
    // Index 1 is the entry "2", the level below the top one, since layers are numbered from the
    // top down.
    d.ComboWhereToIndex = 1;
    d.CBCopy = true;
    d.Disz.UserEdit("100");
    d.BOkClick();
    return d.ModalResult;
  };
  TranslateCopyMoveAllObjectsinlayer1Click(FmEditShape);
  ASSERT_EQ(ListaOggetti.size(), 5u);
  int atTop = 0, copies = 0;
  for (const auto& s : ListaOggetti) {
    if (s->DLayer == top) ++atTop;
    // The shape that was already on this level lies at z = 500 um, so only the copies, moved from
    // 0 to 100 um, match.
    if (s->DLayer == below && std::abs(s->Posy - 100e-6) < 1e-15) {
      ++copies;
      EXPECT_EQ(s->PortL, -1);
    }
  }
  EXPECT_EQ(atTop, 2);
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(a.PortL, 0);
  EXPECT_TRUE(ProjectModified());

  // Moving with the sense layer on and layer 1 chosen is refused with nothing changed.
  SenseLayerOn = true;
  ClearProjectModified();
  FmDialogTransl.ShowModal = [](TFmDialogTransl& d) {
    d.ComboWhereFromIndex = 0;
    d.CBCopy = false;
    d.BOkClick();
    return d.ModalResult;
  };
  dialogs_.Clear();
  TranslateCopyMoveAllObjectsinlayer1Click(FmEditShape);
  // The flag is global, so it is switched off before the checks.
  SenseLayerOn = false;
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{SenseLayerTranslationText});
  EXPECT_FALSE(ProjectModified());
  EXPECT_EQ(ListaOggetti.size(), 5u);
}

} // namespace
} // namespace quelmar
