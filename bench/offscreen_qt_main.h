// The main of a benchmark of windows: Qt's offscreen platform unless the caller chose one, one
// QApplication for the program's life, then Google Benchmark as usual.
#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace quelmar {

inline int RunOffscreenQtBenchmarks(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

} // namespace quelmar
