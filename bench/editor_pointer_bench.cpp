// The editor's pointer work on large layouts: finding the control under a press and serving the
// press (selection, status, the click dispatch) among 10,000 shapes, the contact highlight of
// one shape among 10,000, and one step of a drag or of a key move of a 1,000-shape group with the
// layout's redraw computation, which must fit a 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include "editor/edit_shape_window.h"
#include "editor_layout_common.h"
#include "platform/dialogs.h"

namespace quelmar {
namespace {

HeadlessDialogs dialogs;

TFmEditShape& Editor(int shapes) {
  SetDialogService(&dialogs);
  TFmEditShape& e = FmEditShape;
  if (!e.Created()) e.FormCreate();
  e.SetPanelSize(1005, 1010); // a 1000 x 1000 picture
  MakeEditorBenchLayout(shapes, 0, 4);
  e.DrawShapes(true);
  return e;
}

// A press on the middle of the 5000th shape, and the click it runs.
void BM_PressOnShape(benchmark::State& state) {
  TFmEditShape& e = Editor(static_cast<int>(state.range(0)));
  const TMyShape& target = *ListaOggetti[ListaOggetti.size() / 2];
  const int x = target.Left + target.Width / 2, z = target.Top + target.Height / 2;
  for (auto _ : state) {
    const TClickSender at = e.ControlAt(x, z);
    e.OnClickDw(at, true, false, x - at.Shape->Left, z - at.Shape->Top);
    benchmark::DoNotOptimize(e.GroupOfShapes.ListofShapes().data());
  }
}

void BM_HitTest(benchmark::State& state) {
  TFmEditShape& e = Editor(static_cast<int>(state.range(0)));
  int x = 0;
  for (auto _ : state) {
    x = (x + 97) % 1000;
    benchmark::DoNotOptimize(e.ControlAt(x, 1000 - x));
  }
}

void BM_ContactHighlight(benchmark::State& state) {
  TFmEditShape& e = Editor(static_cast<int>(state.range(0)));
  TFmEditShape::SetShapeSelected(*ListaOggetti[ListaOggetti.size() / 2], true);
  for (auto _ : state) {
    dialogs.Clear();
    e.Highlightcontactshapes1Click();
  }
}

// One drag-over that moves the dragged shape to a new grid cell, with the layout's redraw.
void BM_DragStep(benchmark::State& state) {
  TFmEditShape& e = Editor(static_cast<int>(state.range(0)));
  TMyShape& s = *ListaOggetti.front();
  e.DragSource = &s;
  s.INIx = s.INIy = 0;
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 20;
    e.Image1DragOver(100 + 40 * step, 100 + 40 * step);
  }
}

// A group of every shape moved one grid cell right and back by keys.
void BM_GroupKeyStep(benchmark::State& state) {
  TFmEditShape& e = Editor(static_cast<int>(state.range(0)));
  for (auto& s : ListaOggetti) {
    s->Posx *= 0.5; // room to move right
    TFmEditShape::SetShapeSelected(*s, true);
  }
  bool right = true;
  for (auto _ : state) {
    e.FormKeyDown(right ? 39 : 37, 0);
    right = !right;
  }
}

BENCHMARK(BM_PressOnShape)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTest)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContactHighlight)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStep)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupKeyStep)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressOnShape)->Name("BM_PressOnShapeSmoke")->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContactHighlight)->Name("BM_ContactHighlightSmoke")->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStep)->Name("BM_DragStepSmoke")->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quelmar
