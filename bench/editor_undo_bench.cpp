// Undo snapshots of a large layout: taking one (a copy of every shape and port) and restoring
// one (copies back into the layout), 10,000 rectangles each; the counter bytes_per_shape is the
// snapshot's heap use divided by the shapes, which must not grow with the canvas.
#include <benchmark/benchmark.h>

#include "editor/undo_stacks.h"
#include "editor_layout_common.h"

namespace quelmar {
namespace {

std::size_t SnapshotBytes(const TShapeList& shapes) {
  std::size_t bytes = 0;
  for (const auto& s : shapes)
    bytes += sizeof(TMyShape) + s->RPoints.capacity() * sizeof(TRealPoint) +
             s->IPoints.capacity() * sizeof(TPoint) + s->SPoints.capacity() * sizeof(TExpPoint) +
             s->PosxExp.capacity();
  return bytes;
}

// After every edit of a long session the stacks are full: each snapshot replaces the oldest.
void BM_UndoSnapshot(benchmark::State& state) {
  MakeEditorBenchLayout(static_cast<int>(state.range(0)), 0, 4);
  TUndoStacks undo;
  for (int i = 0; i < 10; ++i)
    undo.Push(ListaOggetti, ListaPorte, 10);
  for (auto _ : state) {
    undo.Push(ListaOggetti, ListaPorte, 10);
    benchmark::DoNotOptimize(undo.StackListeOggetti.back().data());
  }
  state.counters["bytes_per_shape"] =
      static_cast<double>(SnapshotBytes(ListaOggetti)) / static_cast<double>(ListaOggetti.size());
}

// The first snapshots of a session (after opening a project), into fresh memory.
void BM_UndoFirstSnapshot(benchmark::State& state) {
  MakeEditorBenchLayout(static_cast<int>(state.range(0)), 0, 4);
  TUndoStacks undo;
  for (auto _ : state) {
    undo.Push(ListaOggetti, ListaPorte, 10);
    benchmark::DoNotOptimize(undo.StackListeOggetti.back().data());
    if (undo.Count() == 10) {
      state.PauseTiming();
      undo.Reset();
      state.ResumeTiming();
    }
  }
}

void BM_UndoRestore(benchmark::State& state) {
  MakeEditorBenchLayout(static_cast<int>(state.range(0)), 0, 4);
  TUndoStacks undo;
  undo.Push(ListaOggetti, ListaPorte, 10);
  undo.Push(ListaOggetti, ListaPorte, 10);
  for (auto _ : state) {
    undo.currentUndoIndex = 0;
    undo.Pop(ListaOggetti, ListaPorte);
    benchmark::DoNotOptimize(ListaOggetti.data());
  }
}

BENCHMARK(BM_UndoSnapshot)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoFirstSnapshot)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRestore)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoSnapshot)->Name("BM_UndoSnapshotSmoke")->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRestore)->Name("BM_UndoRestoreSmoke")->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quelmar
