// The fingerprint of a run's inputs is computed wherever a reader asks whether the results are
// current (a chart's redraw, a title, every export), never kept: it must stay a small part of such a
// call. Measured at three sizes of structure (rectangles, each with its mesh options and a material
// expression) over a stack whose layers are given by expressions of project variables.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "layout/run_inputs.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "solver_settings/dielectric_stack.h"
#include "solver_settings/expression.h"

namespace quelmar {
namespace {

void Structure(int shapes) {
  ListaOggetti.clear();
  for (int k = 0; k < shapes; ++k) {
    auto s = std::make_unique<TMyShape>();
    s->Posx = 1e-4 * (k % 100);
    s->Posy = 1e-4 * (k / 100);
    s->Dimx = s->Dimz = 5e-5;
    s->RPoints = {{s->Posx, s->Posy},
                  {s->Posx + s->Dimx, s->Posy},
                  {s->Posx + s->Dimx, s->Posy + s->Dimz},
                  {s->Posx, s->Posy + s->Dimz}};
    s->SetnumPoints(4);
    s->Resistivity = 1.7e-8;
    s->ResistivityExp = "rho*(1+alpha)";
    ListaOggetti.push_back(std::move(s));
  }
  ExprParser.SetVar("rho", 1.7e-8);
  ExprParser.SetVar("alpha", 0.01);
  ExprParser.SetVar("er", 4.4);
  for (int layer = 1; layer <= NSubs; ++layer) {
    TStackLayer l = LayerStack.Layer(layer);
    l.EpsExpr = "er*(1+alpha)";
    SetStackLayer(layer, l);
  }
}

void BM_RunInputsFingerprint(benchmark::State& state) {
  Structure(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(RunInputsFingerprint());
  state.SetComplexityN(state.range(0));
  ListaOggetti.clear();
}
BENCHMARK(BM_RunInputsFingerprint)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RunInputsFingerprintSmoke(benchmark::State& state) {
  Structure(10);
  for (auto _ : state)
    benchmark::DoNotOptimize(RunInputsFingerprint());
  ListaOggetti.clear();
}
BENCHMARK(BM_RunInputsFingerprintSmoke);

} // namespace
} // namespace quelmar
