/*
 * Checks edge ports from creation to deletion, along with the dialog that edits them. In the
 * dialog tests a port fills a TPortDialog, the test edits its fields as a user would, OKClick
 * settles the direction, and ApplyPortDialog carries the fields back to the port or reports an
 * error. The deletion and wall tests work on the shared lists ListaOggetti and ListaPorte, where a
 * shape refers to its ports by index, so removing a port must also correct the shapes. Several
 * tests also watch the shared results state, which an accepted edit drops and a rejected one
 * keeps.
 */
#include <array>
#include <memory>
#include <stdexcept>

#include "layout/port.h"
#include "layout_fixture.h"
#include "layout_services_scope.h"
#include "platform/number_text.h"

namespace quelmar {

using PortTest = LayoutTest;

TEST_F(PortTest, NewPortAndCopyWithCellPositions) {
  TEdgePort p;
  EXPECT_EQ(p.Zo.Re, 50.0);
  EXPECT_EQ(p.ExpAmplitude, "1");
  EXPECT_EQ(p.ExpPhase, "0");
  EXPECT_EQ(p.kind, TKindPort::kEdge);
  EXPECT_EQ(p.Width, 20);
  p.ListaIndici = {3, 5};
  p.kind = TKindPort::kInternal;
  p.PosInHostCond = 1e-3;
  p.Hint = "P 2";
  TEdgePort q;
  // A position already in the target shows that Assign replaces the list: {9} becomes {3, 5}, not
  // {9, 3, 5}.
  q.ListaIndici = {9};
  q.Assign(p);
  EXPECT_EQ(q.ListaIndici, (std::vector<int>{3, 5}));
  EXPECT_EQ(q.kind, TKindPort::kInternal);
  EXPECT_EQ(q.Hint, "P 2");
}

TEST_F(PortTest, DialogCommitKeepsFrequencyExpressionsAndInvalidatesOnOrientationChange) {
  // A stand-in evaluator: "50+f/1e9" at f min (1 GHz) is 51.
  struct : TLayoutServices {
    double EvaluateAtFrequency(const std::string& t, double f) override {
      // Fields holding plain numbers, such as "-3", take the StrToFloat branch.
      return t == "50+f/1e9" ? 50 + f / 1e9 : StrToFloat(t);
    }
  } evaluator;
  // Declared after the evaluator, so it is destroyed first and does not outlive the object it was
  // given.
  const LayoutServicesScope scope(evaluator);
  TEdgePort p;
  p.kind = TKindPort::kInternal;
  p.Hint = "P 1";
  p.PosInHostCond = 2e-3;
  TPortDialog dlg;
  p.PreparePortDialog(dlg);
  EXPECT_EQ(dlg.Caption, "Port P 1");
  EXPECT_EQ(dlg.EReZo.Text, "50");
  EXPECT_EQ(dlg.EImZo.Text, "0");
  // The port stores metres and the field shows millimetres: 2e-3 becomes "2", and OK must bring it
  // back to 2e-3.
  EXPECT_EQ(dlg.EPosition.Text, "2");
  EXPECT_TRUE(dlg.RadioDirectionVisible);
  EXPECT_FALSE(dlg.BreferenceVisible);
  dlg.EReZo.Text = "50+f/1e9";
  dlg.EImZo.Text = "-3";
  // Item 0 stands for Orientation true. The port started with false, so this turns its direction.
  dlg.RadioDirectionItemIndex = 0;
  dlg.OKClick();
  std::string error;
  ASSERT_TRUE(p.ApplyPortDialog(dlg, error));
  EXPECT_TRUE(p.Orientation);
  // Text that depends on frequency is kept as an expression beside its value, while the plain
  // number "-3" leaves the expression empty and sets only the value.
  EXPECT_EQ(p.ZoExpRe, "50+f/1e9");
  EXPECT_DOUBLE_EQ(p.Zo.Re, 51.0);
  EXPECT_EQ(p.ZoExpIm, "");
  EXPECT_DOUBLE_EQ(p.Zo.Im, -3.0);
  EXPECT_DOUBLE_EQ(p.PosInHostCond, 2e-3);
  EXPECT_FALSE(ResultsValid());
  EXPECT_EQ(ResultFrequencyCount, 0);
}

// What the dialog shows for each kind of port, and the terminal choice OK takes back.
TEST_F(PortTest, DialogShowsTerminalsAndPositionByDirection) {
  struct Case {
    TKindPort kind;
    bool horizontal, orientation;
    const char* items[2];
    const char* group;
    bool groupVisible;
    int item; // the choice made before OK
    bool orientationAfterOK;
  };
  // In each row the choice made before OK is the opposite of the one shown, so an internal port
  // must flip while the edge port must not.
  const Case cases[] = {
      {TKindPort::kInternal,
       true,
       false,
       {"on the right", "on the Left"},
       "Position (distance from Left)",
       true,
       0,
       true},
      {TKindPort::kInternal,
       false,
       true,
       {"on the Bottom", "on the Top"},
       "Position (distance from Top)",
       true,
       1,
       false},
      // An edge port's orientation is its wall: OK leaves it whatever the hidden choice says.
      {TKindPort::kEdge,
       true,
       false,
       {"on the right", "on the Left"},
       "Position (distance from Left)",
       false,
       0,
       false},
  };
  for (const Case& c : cases) {
    TEdgePort p;
    p.kind = c.kind;
    p.Horizontal = c.horizontal;
    p.Orientation = c.orientation;
    TPortDialog dlg;
    p.PreparePortDialog(dlg);
    dlg.FormShow("mm");
    EXPECT_EQ(dlg.labUnit, "mm");
    EXPECT_EQ(dlg.RadioDirectionItemIndex, c.orientation ? 0 : 1);
    EXPECT_EQ(dlg.RadioDirectionItems[0], c.items[0]);
    EXPECT_EQ(dlg.RadioDirectionItems[1], c.items[1]);
    EXPECT_EQ(dlg.GrPositionInHostCondCaption, c.group);
    EXPECT_EQ(dlg.GrPositionInHostCondVisible, c.groupVisible);
    EXPECT_EQ(dlg.BreferenceVisible, c.kind == TKindPort::kEdge);
    dlg.RadioDirectionItemIndex = c.item;
    dlg.OKClick();
    EXPECT_EQ(dlg.ModalResult, 1);
    // Read from the dialog, since ApplyPortDialog is not called here and the port itself is not
    // updated.
    EXPECT_EQ(dlg.Orientation, c.orientationAfterOK);
  }
}

TEST_F(PortTest, PositionFieldShowsTheValueOfItsExpression) {
  struct : TLayoutServices {
    double EvaluateAtFrequency(const std::string& t, double) override {
      if (t == "w/2") return 0.125;
      throw std::invalid_argument("Unknown variable w2");
    }
  } evaluator;
  const LayoutServicesScope scope(evaluator);
  TPortDialog dlg;
  dlg.EPosition.Text = "w/2";
  dlg.EPositionExit();
  EXPECT_EQ(dlg.EPosition.Text, "0.125");
  // An expression that fails to evaluate throws out of the exit handler before the text is
  // replaced, so what was typed stays in the field.
  dlg.EPosition.Text = "w2";
  EXPECT_THROW(dlg.EPositionExit(), std::invalid_argument);
  EXPECT_EQ(dlg.EPosition.Text, "w2");
}

// Applying is all or nothing: the valid "75" must not reach the port when a later field fails. The
// port is an edge port, so the position text is checked even for a kind whose position group is
// hidden.
TEST_F(PortTest, DialogWithABadFieldChangesNothingAndKeepsResults) {
  TEdgePort p;
  TPortDialog dlg;
  p.PreparePortDialog(dlg);
  dlg.Orientation = true;
  dlg.EReZo.Text = "75";
  dlg.EPosition.Text = "1,5";
  std::string error;
  EXPECT_FALSE(p.ApplyPortDialog(dlg, error));
  EXPECT_EQ(error, "'1,5' is not a valid floating point value");
  EXPECT_FALSE(p.Orientation);
  EXPECT_EQ(p.Zo.Re, 50.0);
  EXPECT_TRUE(ResultsValid());
  // Seven is the count the test starts with; an accepted orientation change would have set it to
  // 0.
  EXPECT_EQ(ResultFrequencyCount, 7);
}

TEST_F(PortTest, DeletePortRenumbersHintsAndShapeSlots) {
  for (int i = 0; i < 3; ++i) {
    ListaPorte.push_back(std::make_unique<TEdgePort>());
    ListaPorte.back()->Hint = "P " + std::to_string(i + 1);
  }
  auto s = std::make_unique<TMyShape>();
  s->PortL = 0;
  s->PortR = 1;
  s->ViaPort = 2;
  ListaOggetti.push_back(std::move(s));
  struct : TLayoutServices {
    void PortsChanged(int n) override { notified = n; }
    int notified = -1;
  } services;
  const LayoutServicesScope scope(services);
  // Kept to prove that the same port object moves from index 2 to index 1 and is not rebuilt.
  TEdgePort* last = ListaPorte[2].get();
  DeletePort(ListaOggetti, ListaPorte, 1);
  ASSERT_EQ(ListaPorte.size(), 2u);
  EXPECT_EQ(ListaPorte[1].get(), last);
  EXPECT_EQ(ListaPorte[1]->Hint, "P 2");
  EXPECT_EQ(ListaOggetti[0]->PortL, 0);
  // A slot naming the deleted port becomes -1, lower indices stay, and higher ones drop by one, so
  // ViaPort goes from 2 to 1.
  EXPECT_EQ(ListaOggetti[0]->PortR, -1);
  EXPECT_EQ(ListaOggetti[0]->ViaPort, 1);
  EXPECT_EQ(services.notified, 2);
  EXPECT_FALSE(ResultsValid());
  // Index -1 means no port, and deleting it leaves the list alone.
  DeletePort(ListaOggetti, ListaPorte, -1);
  EXPECT_EQ(ListaPorte.size(), 2u);
}

// A strip 1e-7 m (1e-5 of the box, the walls' tolerance) short of both walls of a 10 mm box: its
// ports stand on their walls at the left and at the right alike.
TEST_F(PortTest, PortsAsFarFromEitherWallGetOneVerdict) {
  constexpr double box = 10e-3, gap = 1e-7;
  for (int i = 0; i < 2; ++i)
    ListaPorte.push_back(std::make_unique<TEdgePort>());
  auto s = std::make_unique<TMyShape>();
  s->Posx = gap;
  // Places the right edge at box - gap, mirroring the left one. The gap equals the tolerance, so
  // the limit itself still counts as on the wall.
  s->Dimx = box - 2 * gap;
  s->Posy = 4e-3, s->Dimz = 1e-3;
  s->PortL = 0;
  s->PortR = 1;
  ListaOggetti.push_back(std::move(s));
  EXPECT_TRUE(EdgePortsOffTheirWalls(ListaOggetti, ListaPorte, box, box).empty());
  ListaOggetti[0]->Posx = 2 * gap; // twice as far: off both walls
  ListaOggetti[0]->Dimx = box - 4 * gap;
  EXPECT_EQ(EdgePortsOffTheirWalls(ListaOggetti, ListaPorte, box, box).size(), 2u);
}

// The port edit that leaves a side without ports clears that side's reference plane; a side that
// keeps a port (on this shape or another) keeps its plane.
TEST_F(PortTest, DeletingTheLastPortOfASideClearsItsReferencePlane) {
  for (int i = 0; i < 3; ++i)
    ListaPorte.push_back(std::make_unique<TEdgePort>());
  for (int i = 0; i < 2; ++i)
    ListaOggetti.push_back(std::make_unique<TMyShape>());
  ListaOggetti[0]->PortL = 0;
  ListaOggetti[0]->PortR = 1;
  ListaOggetti[1]->PortR = 2;
  DeEmbDistance = {1e-3, 2e-3, 3e-3, 0};
  DeletePort(ListaOggetti, ListaPorte, 1); // the right side keeps the other shape's port
  // The third distance goes to 0 as well: no shape has a port on that side, so the clearing covers
  // sides that were already without ports, not just the one edited.
  EXPECT_EQ(DeEmbDistance, (std::array<double, 4>{1e-3, 2e-3, 0, 0}));
  DeletePort(ListaOggetti, ListaPorte, 0); // the left side's only port
  EXPECT_EQ(DeEmbDistance, (std::array<double, 4>{0, 2e-3, 0, 0}));
  // Resets the shared distances so the planes set here do not carry over.
  DeEmbDistance = {};
}

} // namespace quelmar
