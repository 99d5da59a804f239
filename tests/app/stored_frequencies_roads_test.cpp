// Stored results are rebuilt only at the frequencies they were computed at. The results file holds
// no frequency: the project's lines that name them ("/F=" for an even sweep, "//RESULTSFREQUENCY="
// beside a list a sweep did not complete) are checked before anything is rebuilt, and a line
// reordered, added, shifted or damaged by hand loads no stored result, is named, and fails the
// command line's open. Stored results that lack frequencies of the sweep are computed on, unasked.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame_host_fixture.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_export.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/computation_command.h"
#include "project/export_environment.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "replaced_text.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

// The indices of the lines that begin with `key`.
std::vector<std::size_t> KeyLines(const std::vector<std::string>& lines, const std::string& key) {
  std::vector<std::size_t> at;
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (lines[k].starts_with(key)) at.push_back(k);
  return at;
}

std::string Logged() {
  std::string all;
  for (const std::string& line : FmEvents.Memo1.Lines.All())
    all += line + "\n";
  return all;
}

// A hand edit of the stored frequencies' lines (indices into the file's lines, in order): returns
// the text the log must name it by.
using TEdit = std::function<std::string(std::vector<std::string>& lines, const std::vector<std::size_t>& at,
                                        const std::string& key)>;

std::string Named(std::size_t index, const std::vector<std::string>& lines) {
  return "line " + std::to_string(index + 1) + " (\"" + lines[index] + "\")";
}

struct TCorruption {
  const char* name;
  TEdit edit;
};

std::vector<TCorruption> Corruptions() {
  const auto value = [](const std::string& key, const std::string& text) { return key + text; };
  const auto damaged = [value](const char* text) {
    return [value, text](std::vector<std::string>& lines, const std::vector<std::size_t>& at,
                         const std::string& key) {
      lines[at[2]] = value(key, text);
      return Named(at[2], lines);
    };
  };
  return {
      {"reordered (2, 1, 3, 4)",
       [value](std::vector<std::string>& lines, const std::vector<std::size_t>& at, const std::string& key) {
         lines[at[0]] = value(key, RealText23(2));
         lines[at[1]] = value(key, RealText23(1));
         return Named(at[1], lines);
       }},
      {"one added (1, 2, 2.5, 3, 4)",
       [value](std::vector<std::string>& lines, const std::vector<std::size_t>& at, const std::string& key) {
         lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at[2]), value(key, RealText23(2.5)));
         return "lines " + std::to_string(at[0] + 1) + " to " + std::to_string(at[3] + 2) +
                " name 5 frequencies for the stored results, its header counts 4";
       }},
      {"shifted (1.5, 2.5, 3.5, 4.5)",
       [value](std::vector<std::string>& lines, const std::vector<std::size_t>& at, const std::string& key) {
         for (std::size_t k = 0; k < at.size(); ++k)
           lines[at[k]] = value(key, RealText23(1.5 + static_cast<double>(k)));
         return Named(at[0], lines) + " names 1.5 GHz where its raw results";
       }},
      {"NaN", damaged("NaN")},
      {"inf", damaged("+Inf")},
      {"a word", damaged("three")},
  };
}

// The raw and the de-embedded Y of every stored frequency, as the charts and exports read them.
struct TResultRows {
  std::vector<double> raw, deembedded;
};
TResultRows ResultRows() {
  TResultRows rows;
  TExportRoad road(CurrentExportInputs(ProjectExportEnvironment()), true, false, false,
                   static_cast<int>(ExportKind::Y), 0.0);
  const auto append = [](std::vector<double>& to, const OwnedComplexMatrix& m) {
    for (int i = 0; i < m.Rows(); ++i)
      for (int j = 0; j < m.Cols(); ++j)
        to.insert(to.end(), {m[i][j].Re, m[i][j].Im});
  };
  for (int k = 0; k < road.Count(); ++k) {
    OwnedComplexMatrix deembedded;
    char letter = 'Y';
    double f = 0;
    EXPECT_TRUE(road.Compute(k, deembedded, letter, f));
    append(rows.raw, ListRawMatrices[static_cast<std::size_t>(k)]);
    append(rows.deembedded, deembedded);
  }
  return rows;
}

enum class Road { CommandLineOpen, DesktopOpen };
struct TRoad {
  const char* name;
  Road road;
};
const TRoad kRoads[] = {{"command line open", Road::CommandLineOpen}, {"desktop open", Road::DesktopOpen}};

class StoredFrequenciesRoads : public FrameHostTest {
protected:
  std::string Folder() const {
    const std::string path = folder_.Path();
    return path.back() == '/' ? path : path + "/";
  }
  static std::string Example() {
    std::string text;
    EXPECT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", text),
              0);
    return text;
  }
  // The example as `text` in a folder of its own, computed by "/R" (status `status`).
  std::string Computed(const std::string& name, const std::string& text, int status) {
    std::filesystem::create_directory(Folder() + name);
    const std::string project = Folder() + name + "/p.kvx";
    std::ofstream(project, std::ios::binary) << text;
    EXPECT_EQ(FrameRunCommandLine({project, "/R"}), status);
    return project;
  }
  // A copy of the folder of `project` under `name`.
  std::string Copy(const std::string& project, const std::string& name) {
    const std::string folder = Folder() + name;
    std::filesystem::copy(ExtractFileDir(project), folder);
    return folder + "/p.kvx";
  }
  // The desktop's Open of `project`, its stored results asked for.
  void DesktopOpen(const std::string& project) {
    ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
    FmEvents.Memo1.Lines.Clear();
    dialogs_.Clear();
    dialogs_.QueueAnswer(mrOk); // "Load simulation from file?"
    ASSERT_TRUE(ToolBOpenClick(project));
  }
  // Opens `project` on the road: the status it ends with (0 for the desktop) and what it logged.
  int Open(Road road, const std::string& project, std::string& told) {
    int status = 0;
    switch (road) {
    case Road::CommandLineOpen:
      EXPECT_TRUE(FmMainWindow.RunCommand("New1"));
      FmEvents.Memo1.Lines.Clear();
      status = FrameRunCommandLine({project});
      told = Logged();
      break;
    case Road::DesktopOpen:
      DesktopOpen(project);
      told = Logged();
      break;
    }
    return status;
  }
};

// Two projects computed at 1 to 4 GHz: an even sweep, whose stored frequencies are its "/F="
// lines, and a list of six whose sweep an error cut at 4.5 GHz, which names them apart. Each line
// corruption on each road: nothing is loaded, the line is named, the command line fails; the
// projects as saved load on every road.
TEST_F(StoredFrequenciesRoads, AStoredFrequencyLineEditedByHandLoadsNoResult) {
  std::string even = Example();
  even = Replaced(even, "FMAX= 6.00000000000000E+0000", "FMAX= 4.00000000000000E+0000");
  even = Replaced(even, "NSTEP=6", "NSTEP=4");
  std::string listed;
  for (int f = 1; f <= 6; ++f)
    listed += "/F=" + RealText23(f) + "\r\n";
  std::string cut = Replaced(Example(), "//VER=", listed + "//USELISTOFFREQ=\r\n//VER=");
  cut = Replaced(cut, "eps2= 1.02000000000000E+0001", "eps2=10.2+0*sqrt(4.5e9-f)");
  const struct {
    const char* name;
    std::string project;
    std::string key;
  } computed[] = {{"even sweep", Computed("even", even, 0), "/F="},
                  {"list cut short", Computed("cut", cut, 1), "//RESULTSFREQUENCY="}};
  int k = 0;
  for (const auto& c : computed) {
    std::string saved;
    ASSERT_EQ(ReadFileBytes(c.project, saved), 0);
    const std::vector<std::string> lines = Lines(saved);
    const std::vector<std::size_t> at = KeyLines(lines, c.key);
    ASSERT_EQ(at.size(), 4u) << c.name;
    for (const TRoad& r : kRoads) {
      SCOPED_TRACE(std::string(c.name) + ", " + r.name);
      std::string told;
      EXPECT_EQ(Open(r.road, c.project, told), 0) << told;
      EXPECT_EQ(told.find("are not loaded"), std::string::npos) << told;
      EXPECT_EQ(FrequencyList, (std::vector<double>{1, 2, 3, 4}));
      for (const TCorruption& corruption : Corruptions()) {
        SCOPED_TRACE(corruption.name);
        const std::string project = Copy(c.project, std::to_string(++k));
        std::vector<std::string> edited = lines;
        const std::string named = corruption.edit(edited, at, c.key);
        std::ofstream(project, std::ios::binary | std::ios::trunc) << Joined(edited);
        EXPECT_EQ(Open(r.road, project, told), r.road == Road::DesktopOpen ? 0 : 1) << told;
        const std::string refusal = "Error: the stored results of " + project + " are not loaded: " + named;
        EXPECT_NE(told.find(refusal), std::string::npos) << refusal << "\n" << told;
        EXPECT_FALSE(ProjectResults.ResultsAvailable);
        EXPECT_FALSE(ResultsValid());
      }
    }
  }
}

// A reopened project whose stored results hold 4 of its 6 frequencies: the desktop's Computation
// asks nothing, says which frequencies it computes, and computes them beside the four it keeps;
// once all six are there it asks again whether to compute the unchanged structure anew.
TEST_F(StoredFrequenciesRoads, ComputationOnStoredResultsThatLackFrequenciesComputesThem) {
  std::string listed;
  for (int f = 1; f <= 6; ++f)
    listed += "/F=" + RealText23(f) + "\r\n";
  const std::string sound = Replaced(Example(), "//VER=", listed + "//USELISTOFFREQ=\r\n//VER=");
  // The same six frequencies computed in one run: the rows every road is to give.
  Computed("whole", sound, 0);
  ASSERT_EQ(FrequencyList.size(), 6u);
  ASSERT_TRUE(deembAvailable());
  const TResultRows whole = ResultRows();
  const std::string project =
      Computed("lacking", Replaced(sound, "eps2= 1.02000000000000E+0001", "eps2=10.2+0*sqrt(4.5e9-f)"), 1);
  // The substrate mended: the same 10.2 at every frequency the results hold.
  std::string saved;
  ASSERT_EQ(ReadFileBytes(project, saved), 0);
  std::ofstream(project, std::ios::binary | std::ios::trunc)
      << Replaced(saved, "eps2=10.2+0*sqrt(4.5e9-f)", "eps2= 1.02000000000000E+0001");
  DesktopOpen(project);
  ASSERT_EQ(FrequencyList, (std::vector<double>{1, 2, 3, 4}));
  std::vector<Complesso> kept;
  for (const OwnedComplexMatrix& y : ListRawMatrices)
    kept.push_back(y[0][1]);

  dialogs_.Clear();
  EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  for (const std::string& text : dialogs_.Texts())
    EXPECT_NE(text, UnchangedStructureQuestion);
  EXPECT_NE(Logged().find("The stored results lack 2 of the 6 frequencies of the project's sweep (5, 6 GHz): "
                          "they are computed, the others are kept"),
            std::string::npos)
      << Logged();
  ASSERT_EQ(FrequencyList, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(ListRawMatrices[i][0][1].Re, kept[i].Re) << FrequencyList[i];
    EXPECT_EQ(ListRawMatrices[i][0][1].Im, kept[i].Im) << FrequencyList[i];
  }
  // Raw, kept and computed: those of the one run, to the last bit. De-embedded: the kept
  // frequencies' standards come back from their files, which hold 15 significant digits of the
  // solved values, so those rows may move by the round-off of that text and no more.
  const TResultRows resumed = ResultRows();
  ASSERT_EQ(resumed.raw.size(), whole.raw.size());
  for (std::size_t i = 0; i < whole.raw.size(); ++i)
    EXPECT_EQ(resumed.raw[i], whole.raw[i]) << i;
  ASSERT_EQ(resumed.deembedded.size(), whole.deembedded.size());
  double largest = 0; // [S]
  for (double v : whole.deembedded)
    largest = std::max(largest, std::abs(v));
  for (std::size_t i = 0; i < whole.deembedded.size(); ++i)
    EXPECT_NEAR(resumed.deembedded[i], whole.deembedded[i], 1e-13 * largest) << i;

  // All six there: the question is asked again (Cancel computes nothing).
  dialogs_.Clear();
  dialogs_.QueueAnswer(mrCancel);
  EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Cancelled);
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_EQ(dialogs_.Texts()[0], UnchangedStructureQuestion);
}

} // namespace
} // namespace quelmar
