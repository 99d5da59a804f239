// The stack's layers as the user finds them, and the run's checks of their values on every road
// that reads results: every message names a layer by the substrate window's number, and results
// stored for a frequency a run would not compute (a layer value the stack's fields are undefined
// for there, as an earlier program may have computed) are left out when the project is reopened,
// named in the log and in what an export of the results says.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/plot_form.h"
#include "frame_host_fixture.h"
#include "netdata/network_store.h"
#include "project/project_commands.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The text of `file` with the lines that start with a key replaced: {"mu2=", "mu2= 0"}.
std::string WithLines(const std::string& file, const std::map<std::string, std::string>& changes) {
  std::istringstream in(ReadText(file));
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (const auto& [key, replacement] : changes)
      if (line.rfind(key, 0) == 0) line = replacement;
    text += line + "\r\n";
  }
  return text;
}

bool Logged(const std::string& part) {
  const std::vector<std::string> log = FmEvents.Memo1.Lines.All();
  return std::any_of(log.begin(), log.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class LayerChecksRoads : public FrameHostTest {
protected:
  std::string Example(const std::string& name) const {
    return std::string(QUELMAR_TEST_DATA) + "/../../examples/" + name + ".kvx";
  }
  std::string Place(const std::string& folder, const std::string& text) {
    std::filesystem::create_directories(folder_.Path() + "/" + folder);
    const std::string file = folder_.Path() + "/" + folder + "/p.kvx";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return file;
  }
};

// The via example's seven layers: its upper substrate is the stack's layer 4 and the substrate
// window's "Layer 2". A value of it that has no expression value, is 0 (or nearly) or is negative is named so
// whichever check meets it (the expression's failure named it "layer 4", the zero "layer 2").
TEST_F(LayerChecksRoads, EveryMessageNamesALayerAsTheSubstrateWindowDoes) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> changes;
    std::string message;
  };
  const std::vector<Case> cases = {
      // No value from 3.5 GHz on: the sweep of 1 to 6 GHz ends at 4 GHz.
      {"expression",
       {{"eps4=", "eps4= 10.2+0*ln(3.5e9-f)"}},
       "the permittivity of layer 2 (\" 10.2+0*ln(3.5e9-f)\") cannot be evaluated at 4 GHz"},
      {"zero", {{"mu4=", "mu4= 0"}}, "the relative permeability of layer 2 is 0"},
      // Refused before the run: its sweep ended in a "Numerical Error" that named no layer.
      {"nearly zero",
       {{"mu4=", "mu4= 1e-300"}},
       "the relative permeability of layer 2 is 1E-300, nearer 0 than 1E-100"},
      {"negative thickness",
       {{"h4=", "h4= -1.00000000000000E-0003"}},
       "the thickness of layer 2 must not be negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Place(c.name, WithLines(Example("via_two_layers"), c.changes));
    ASSERT_EQ(ReadText(file).find("NSUBS=7\r\n") != std::string::npos, true);
    FmEvents.Memo1.Lines.Clear();
    EXPECT_EQ(FrameRunCommandLine({file, "/R"}), 1);
    EXPECT_TRUE(Logged(c.message));
    EXPECT_FALSE(Logged("layer 4"));
  }
}

// Results of microstrip_through computed and saved, then its substrate's permeability made 0 at
// 4 GHz (as a project an earlier program computed there would be), or its permittivity without a
// value from 3.5 GHz on, or 0 at every frequency, or its losses negative at 4 GHz or everywhere: reopened on
// the command line or by Open, what a run would not compute is not loaded, and the log names it. The results
// kept are whole: their standards and currents go with them, and an export names the frequencies left out.
TEST_F(LayerChecksRoads, AReloadLeavesOutWhatARunWouldNotCompute) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> changes;
    std::vector<double> kept; // [GHz]
    std::string named;        // the log's line
  };
  const std::vector<Case> cases = {
      {"zero at 4 GHz",
       {{"mu2=", "mu2= 1-floor(f/4e9)*floor(4e9/f)"}},
       {1, 2, 3, 5, 6},
       "Error: the relative permeability of layer 2 is 0 at 4 GHz (the fields of the layered stack are "
       "undefined for it): the stored results of that frequency are not loaded"},
      {"no value from 3.5 GHz",
       {{"eps2=", "eps2= 10.2+0*ln(3.5e9-f)"}},
       {1, 2, 3},
       "Error: the permittivity of layer 2 (\" 10.2+0*ln(3.5e9-f)\") cannot be evaluated at 4 GHz: Invalid "
       "floating point operation: the stored results of that frequency are not loaded"},
      {"negative loss at 4 GHz",
       {{"sigma2=", "sigma2= -1e-3*floor(f/4e9)*floor(4e9/f)"}},
       {1, 2, 3, 5, 6},
       "Error: the conductivity of layer 2 is negative (-0.001 S/m) at 4 GHz (a passive material has no "
       "negative losses): the stored results of that frequency are not loaded"},
      {"negative loss everywhere",
       {{"tand2=", "tand2= -1.00000000000000E-0004"}},
       {},
       "the stored results are not loaded"},
      {"zero everywhere",
       {{"mu2=", "mu2= 0.00000000000000E+0000"}},
       {},
       "Error: the relative permeability of layer 2 is 0 (the fields of the layered stack are undefined for "
       "it): the stored results are not loaded"},
  };
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> roads = {
      {"command line", [](const std::string& file) { FrameRunCommandLine({file}); }},
      {"Open",
       [this](const std::string& file) {
         dialogs_.QueueAnswer(mrOk); // "Load simulation from file?"
         ToolBOpenClick(file);
       }},
  };
  for (const Case& c : cases)
    for (const auto& [road, open] : roads) {
      SCOPED_TRACE(std::string(c.name) + ", " + road);
      const std::string file =
          Place(std::string(c.name) + " " + road, ReadText(Example("microstrip_through")));
      ASSERT_EQ(FrameRunCommandLine({file, "/R"}), 0);
      const std::string edited = WithLines(file, c.changes);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << edited;
      FmEvents.Memo1.Lines.Clear();
      open(file);
      EXPECT_TRUE(Logged(c.named));
      EXPECT_EQ(ProjectResults.ResultsAvailable, !c.kept.empty());
      if (c.kept.empty()) continue;
      EXPECT_EQ(FrequencyList, c.kept);
      EXPECT_EQ(StdYMatrices[0].size(), c.kept.size());
      EXPECT_EQ(StdYMatrices[1].size(), c.kept.size());
      for (const auto& currents : PortCurrentLists)
        EXPECT_EQ(currents.size(), c.kept.size());
      // The raw results exported: the frequencies left out are named after the data.
      const std::string exported = folder_.Path() + "/" + c.name + " " + road + "/export.s2p";
      TPlotForm1 chart;
      chart.SaveDialog = [&](const std::string&, const std::string&, const std::string&) {
        return std::optional<std::string>(exported);
      };
      chart.BExportClick();
      std::vector<double> frequencies;
      std::vector<std::string> notes;
      std::istringstream lines(ReadText(exported));
      for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("! Asked", 0) == 0) notes.push_back(line);
        if (!line.empty() && line[0] != '!' && line[0] != '#') frequencies.push_back(std::stod(line));
      }
      EXPECT_EQ(frequencies, c.kept);
      EXPECT_EQ(notes.size(), 1u);
    }
}

} // namespace
} // namespace quelmar
