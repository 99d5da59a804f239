/*
 * Checks that a dielectric stack keeps each layer's values and expressions together while layers
 * are inserted, deleted or set, and that a refused edit leaves the stack as it was. Stacks are
 * built from layers whose fields all derive from one number, and reading those numbers back gives
 * the layer order while exposing a partly moved layer. The last test works on the program's global
 * stack instead, and puts the earlier one back when it ends.
 */
#include "solver_settings/dielectric_stack.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// Layer m carries m in every value and "e<m>" as its permittivity expression, so a layer that
// moved, or a value that left its expression behind, shows.
TStackLayer Marked(int m) {
  const double v = m;
  // Mark 2, for example, gives permittivity 2 - 2j, loss tangent 0.02, height 0.002 and the
  // expressions "e2" and "h2". The permeability expression stays empty, which the last test relies
  // on.
  return {{v, -v},  {v, 0}, v,       v / 100,
          v * 1e-3, m,      1.0 / m, "e" + std::to_string(m),
          {},       {},     {},      "h" + std::to_string(m)};
}

TLayerStack MarkedStack(int n) {
  TLayerStack s;
  s.NSubs = n;
  for (int i = 1; i <= n; ++i)
    s.SetLayer(i, Marked(i));
  return s;
}

// The marks of layers 1..NSubs; every field of a layer must carry the same mark.
std::vector<int> Marks(const TLayerStack& s) {
  std::vector<int> marks;
  for (int i = 1; i <= s.NSubs; ++i) {
    const TStackLayer l = s.Layer(i);
    // Nfy holds the mark as a plain integer, so the whole expected layer can be rebuilt from it
    // and compared exactly.
    const TStackLayer want = Marked(l.Nfy);
    EXPECT_TRUE(l.Eps == want.Eps && l.Mu == want.Mu && l.Sigma == want.Sigma && l.Tand == want.Tand &&
                l.H == want.H && l.NfFactor == want.NfFactor && l.EpsExpr == want.EpsExpr &&
                l.HExpr == want.HExpr)
        << "layer " << i << " mixes marks";
    marks.push_back(l.Nfy);
  }
  return marks;
}

TEST(LayerStack, InsertAndDeleteMoveWholeLayers) {
  struct Case {
    const char* name;
    int n;
    bool insert;
    int at;
    std::vector<int> want; // marks after; 9 is the inserted layer
  };
  // With five layers, position 6 is still a valid insert, directly above the top; 7 is refused in
  // the next test.
  const Case cases[] = {
      {"insert at the bottom", 5, true, 1, {9, 1, 2, 3, 4, 5}},
      {"insert inside", 5, true, 3, {1, 2, 9, 3, 4, 5}},
      {"insert on top", 5, true, 6, {1, 2, 3, 4, 5, 9}},
      {"insert into a stack one short of full", MaxLayers - 1, true, 2, {}},
      {"delete the bottom", 6, false, 1, {2, 3, 4, 5, 6}},
      {"delete inside", 6, false, 4, {1, 2, 3, 5, 6}},
      {"delete the top", 6, false, 6, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLayerStack s = MarkedStack(c.n);
    if (c.insert)
      s.InsertLayer(c.at, Marked(9));
    else
      s.DeleteLayer(c.at);
    EXPECT_EQ(s.NSubs, c.n + (c.insert ? 1 : -1));
    const std::vector<int> marks = Marks(s);
    // The nearly full stack lists no expected order, so only its count and the unmixed layers are
    // checked.
    if (!c.want.empty()) {
      EXPECT_EQ(marks, c.want);
    }
  }
}

TEST(LayerStack, OutOfRangeLayersAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    int n;
    void (*op)(TLayerStack&);
  };
  const Case cases[] = {
      {"insert below layer 1", 5, [](TLayerStack& s) { s.InsertLayer(0, Marked(9)); }},
      {"insert above the top plus one", 5, [](TLayerStack& s) { s.InsertLayer(7, Marked(9)); }},
      {"insert into a full stack", MaxLayers, [](TLayerStack& s) { s.InsertLayer(2, Marked(9)); }},
      {"delete layer 0", 5, [](TLayerStack& s) { s.DeleteLayer(0); }},
      {"delete above the top", 5, [](TLayerStack& s) { s.DeleteLayer(6); }},
      {"set layer 0", 5, [](TLayerStack& s) { s.SetLayer(0, Marked(9)); }},
      {"set past the arrays", 5, [](TLayerStack& s) { s.SetLayer(MaxLayers + 1, Marked(9)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLayerStack s = MarkedStack(c.n);
    EXPECT_ANY_THROW(c.op(s));
    EXPECT_EQ(s.NSubs, c.n);
    // Comparing with a freshly built stack shows an edit that shifted some layers before throwing.
    EXPECT_EQ(Marks(s), Marks(MarkedStack(c.n)));
  }
  EXPECT_THROW((void)MarkedStack(5).Layer(-1), std::out_of_range);
}

// A run evaluates the layers' expressions into its own copy; the program's stack takes back only
// the values of layers that have an expression.
TEST(LayerStack, KeepsEvaluatedValuesOfLayersWithExpressionsOnly) {
  const TLayerStack saved = LayerStack;
  TLayerStack s = MarkedStack(5);
  s.EpsExpr[3].clear();
  s.HExpr[3].clear();
  ReplaceLayerStack(s);
  TFrequencyState fs = FrequencyStateAt(RunSettings, 1);
  // Every layer gets new values, layer 3 and the permeabilities included, so a value copied back
  // without an expression would show: layer 2 would read 72 instead of 2.
  for (int i = 1; i <= 5; ++i)
    fs.epsLayer[i].Re = 50 + i, fs.hLayer[i] = 60 + i, fs.muLayer[i].Re = 70 + i;
  KeepEvaluatedLayerValues(fs);
  EXPECT_EQ(EpsLayer[2].Re, 52);
  EXPECT_EQ(EpsLayer[2].Im, -2) << "the losses are the run's, not the program's";
  EXPECT_EQ(HLayer[2], 62);
  EXPECT_EQ(MuLayer[2].Re, 2) << "no permeability expression";
  EXPECT_EQ(EpsLayer[3].Re, 3) << "no expression on layer 3";
  EXPECT_EQ(HLayer[3], 3e-3);
  ReplaceLayerStack(saved);
}

} // namespace
} // namespace quelmar
