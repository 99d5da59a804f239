// One frame of the layout editor on a full-HD canvas: computing what to draw (DrawShapes: pixel
// bounds, outlines, colours, prisms) and painting it into a 1920 x 1080 picture, for 10,000
// rectangles and 1,000 polygons of 50 vertices, all on the level being edited. A frame at 60 Hz
// has 16 ms.
#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "editor/edit_shape_window.h"
#include "editor/ui/layout_painter.h"
#include "editor_layout_common.h"

namespace quelmar {
namespace {

// Text needs a GUI application; the offscreen platform needs no display.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "editor_paint_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QGuiApplication(argc, argv);
  }();
  (void)application;
}

void Prepare(benchmark::State& state) {
  EnsureApplication();
  if (!FmEditShape.Created()) FmEditShape.FormCreate();
  MakeEditorBenchLayout(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 50);
  // A 1925 x 1090 panel gives the 1920 x 1080 picture.
  FmEditShape.SetPanelSize(1925, 1090);
}

void BM_DrawShapes(benchmark::State& state) {
  Prepare(state);
  for (auto _ : state)
    FmEditShape.DrawShapes(true);
}

void BM_PaintLayout(benchmark::State& state) {
  Prepare(state);
  FmEditShape.DrawShapes(true);
  QImage picture(1920, 1080, QImage::Format_RGB32);
  for (auto _ : state)
    PaintLayout(picture, FmEditShape);
}

void BM_EditorFrame(benchmark::State& state) {
  Prepare(state);
  QImage picture(1920, 1080, QImage::Format_RGB32);
  for (auto _ : state) {
    FmEditShape.DrawShapes(false);
    PaintLayout(picture, FmEditShape);
  }
}

BENCHMARK(BM_DrawShapes)->Args({10000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLayout)->Args({10000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrame)->Args({10000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrame)->Name("BM_EditorFrameSmoke")->Args({100, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawShapes)->Name("BM_DrawShapesSmoke")->Args({100, 10})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quelmar
