// Opening a project description at the bounds within which it comes in as rich text, and past
// them: the check, the editor taking the text in and its layout to the end, in the description
// window of its usual size. The worst cases within the bounds are text laid out with few places
// to break it (words of the longest length allowed, within "nobr" or of entities), paragraphs as
// long as allowed, many lines, many elements and cells; past them, a 72 MB RTF file of 3 million
// paragraphs (shown in part). Each case is timed at its full size and, for the smoke run, at a
// fiftieth of it. Then descriptions of 100, 1000 and 10000 short lines, plain and HTML: the read
// alone ("read_per_line") and the open with its layout ("per_line"), which stay flat as the lines
// grow tenfold.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "app/description_window.h"
#include "app/ui/info_windows.h"
#include "offscreen_qt_main.h"

namespace quelmar {
namespace {

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

const std::string kHead = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\n<html><body>";
const std::string kTail = "</body></html>";

// The text of one case at `percent` of its full size.
std::string Text(int which, std::size_t percent) {
  const auto scaled = [percent](std::size_t full) { return std::max<std::size_t>(1, full * percent / 100); };
  // Just short of a word too long to break.
  const std::string word(kMaxRichDescriptionWord - 1, 'w');
  switch (which) {
  case 0: // words within nobr, each paragraph as long as allowed
    return kHead +
           Repeat("<p><nobr>" + Repeat("word ", (kMaxRichDescriptionWord - 1) / 5) + "</nobr></p>",
                  scaled(1000)) +
           kTail;
  case 1: // words too long for a line, as long as allowed
    return kHead + Repeat("<p>" + Repeat(word + " ", 60) + "</p>", scaled(16)) + kTail;
  case 2: // tags written as text, in words as long as allowed
    return kHead +
           Repeat("<p>" + Repeat(Repeat("&lt;b&gt;", (kMaxRichDescriptionWord - 1) / 9) + " ", 60) + "</p>",
                  scaled(16)) +
           kTail;
  case 3: // paragraphs as long as allowed, a megabyte of them
    return kHead +
           Repeat("<p>" + Repeat("a word ", (kMaxRichDescriptionParagraph - 1) / 7) + "</p>", scaled(15)) +
           kTail;
  case 4: // preformatted lines, as many as allowed
    return kHead + "<pre>" + Repeat("a preformatted line\n", scaled(kMaxRichDescriptionLines - 1)) +
           "</pre>" + kTail;
  case 5: // paragraphs, as many elements as allowed
    return kHead + Repeat("<p>a short paragraph</p>\n", scaled(kMaxRichDescriptionElements - 10)) + kTail;
  case 6: // table cells, as many as allowed
    return kHead + "<table border=1 cellpadding=4>" +
           Repeat("<tr>" + Repeat("<td>cell</td>", 10) + "</tr>", scaled(kMaxRichDescriptionCells / 10)) +
           "</table>" + kTail;
  default: // an RTF file of earlier versions, 3 million paragraphs
    return "{\\rtf1\\ansi " + Repeat("a paragraph of text\\par ", scaled(3000000)) + "}";
  }
}

const char* const kNames[] = {"NobrWords",         "LongWords",  "EntityWords", "LongParagraphs",
                              "PreformattedLines", "Paragraphs", "TableCells",  "Rtf3MillionParagraphs"};

void BM_OpenDescription(benchmark::State& state) {
  const std::string text = Text(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  DescriptionWindow window;
  window.resize(480, 320);
  window.show();
  for (auto _ : state) {
    FormDescription.LoadFromBytes(text);
    benchmark::DoNotOptimize(window.Editor()->document()->documentLayout()->documentSize());
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["rich"] = FormDescription.Format == TDescriptionFormat::Html ? 1 : 0;
  FormDescription.Clear();
}

void Cases(benchmark::internal::Benchmark* b, std::int64_t percent) {
  for (int which = 0; which < 8; ++which)
    b->Args({which, percent});
}

BENCHMARK(BM_OpenDescription)
    ->Apply([](benchmark::internal::Benchmark* b) { Cases(b, 100); })
    ->ArgNames({"case", "percent"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// Smoke size: each case at a fiftieth of its size.
BENCHMARK(BM_OpenDescription)
    ->Name("BM_OpenDescriptionSmoke")
    ->Apply([](benchmark::internal::Benchmark* b) { Cases(b, 2); })
    ->ArgNames({"case", "percent"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// state.range(0): the lines; state.range(1): 1 for HTML (a paragraph a line), 0 for plain text.
void BM_OpenDescriptionLines(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const bool html = state.range(1) != 0;
  const std::string text = html
                               ? kHead + Repeat("<p>a line of the project's description</p>\n", lines) + kTail
                               : Repeat("a line of the project's description\r\n", lines);
  DescriptionWindow window;
  window.resize(480, 320);
  window.show();
  double readSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TFormDescription reader;
    const auto start = std::chrono::steady_clock::now();
    reader.LoadFromBytes(text);
    readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
    FormDescription.LoadFromBytes(text);
    benchmark::DoNotOptimize(window.Editor()->document()->documentLayout()->documentSize());
  }
  state.SetLabel(html ? "html" : "plain");
  state.counters["rich"] = FormDescription.Format == TDescriptionFormat::Html ? 1 : 0;
  state.counters["read_per_line"] = readSeconds / static_cast<double>(lines);
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(lines),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  FormDescription.Clear();
}

BENCHMARK(BM_OpenDescriptionLines)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->ArgNames({"lines", "html"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_OpenDescriptionLines)
    ->Name("BM_OpenDescriptionLinesSmoke")
    ->ArgsProduct({{100}, {0, 1}})
    ->ArgNames({"lines", "html"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
} // namespace quelmar

int main(int argc, char** argv) {
  return quelmar::RunOffscreenQtBenchmarks(argc, argv);
}
