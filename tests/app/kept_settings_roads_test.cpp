// What the user set is saved as set on every road that computes or saves a project (the command
// line's "/R", the desktop's Ctrl+S, a batch entry): the frequencies of the user's own list when
// a sweep of it is cut short, the port checks of a calibration whose file cannot be loaded today,
// and the charts the project's chart file keeps. Every road goes through the program's own
// commands on real files.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/graphic_settings.h"
#include "design/batch_planner.h"
#include "desktop_chart.h"
#include "frame_host_fixture.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/waveguide_window.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/project_commands.h"
#include "project/substrate_window.h"
#include "replaced_text.h"
#include "solver_settings/dielectric_stack.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

enum class Road { CommandLine, DesktopSave, Batch };

struct RoadCase {
  const char* name;
  Road road;
};
const RoadCase kRoads[] = {
    {"/R", Road::CommandLine}, {"desktop Ctrl+S", Road::DesktopSave}, {"batch", Road::Batch}};

// The values of the lines of `text` that begin with `key`.
std::vector<double> KeyValues(const std::string& text, const std::string& key) {
  std::vector<double> values;
  for (std::size_t at = text.find("\r\n" + key); at != std::string::npos;
       at = text.find("\r\n" + key, at + 2))
    values.push_back(std::stod(text.substr(at + 2 + key.size())));
  return values;
}

// The frequencies of a Touchstone file's data lines.
std::vector<double> TouchstoneFrequencies(const std::string& path) {
  std::ifstream in(path);
  std::vector<double> frequencies;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '!' && line[0] != '#') frequencies.push_back(std::stod(line));
  return frequencies;
}

class KeptSettingsRoads : public FrameHostTest {
protected:
  void TearDown() override {
    FmDataBrowser.RemoveAllDataSources();
    FrameHostTest::TearDown();
  }
  std::string Folder() const {
    const std::string path = folder_.Path();
    return path.back() == '/' ? path : path + "/";
  }
  // The through line as `text`, in a folder of its own.
  std::string Project(const std::string& folderName, const std::string& text) {
    std::filesystem::create_directory(Folder() + folderName);
    const std::string project = Folder() + folderName + "/p.kvx";
    std::ofstream(project, std::ios::binary) << text;
    return project;
  }
  static std::string Example() {
    std::string text;
    EXPECT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", text),
              0);
    return text;
  }
  // Computes the project on the road and saves it; the status the road ends with (0 but for /R).
  int Take(Road road, const std::string& project, bool compute) {
    ClearProjectModified();
    dialogs_.Clear();
    switch (road) {
    case Road::CommandLine:
      return FrameRunCommandLine({project, "/R"});
    case Road::DesktopSave:
      EXPECT_EQ(FrameRunCommandLine({project}), 0);
      if (compute) {
        EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
      }
      EXPECT_TRUE(FmMainWindow.RunCommand("Save2"));
      return 0;
    case Road::Batch: {
      FmBatchPlanner.fileList = {project};
      TBatchHost host;
      FmBatchPlanner.BRunClick(host);
      return 0;
    }
    }
    return -1;
  }
  // The desktop's Open of `project`, its stored results loaded.
  void Reopen(const std::string& project) {
    ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
    FmEvents.Memo1.Lines.Clear();
    dialogs_.Clear();
    dialogs_.QueueAnswer(mrOk); // "Load results from file?"
    ASSERT_TRUE(ToolBOpenClick(project));
  }
};

// The user's list ticked, 1 to 6 GHz, and a sweep of it that an error cuts short or a frequency
// that fails: the project keeps the six frequencies on every road, a reopen loads each stored
// result at its own frequency and names those asked and not computed, and once the layer value is
// mended the next run computes all six.
TEST_F(KeptSettingsRoads, TheUserFrequencyListIsSavedAsAskedWhenASweepIsCutShort) {
  const std::vector<double> asked = {1, 2, 3, 4, 5, 6};
  std::string listed;
  for (const double f : asked)
    listed += "/F=" + RealText23(f) + "\r\n";
  const std::string example = Replaced(Example(), "//VER=", listed + "//USELISTOFFREQ=\r\n//VER=");
  const struct {
    const char* name;
    std::string from, to;
    std::vector<double> computed;
    const char* notComputed;
  } faults[] = {
      // Undefined from 4.5 GHz on: the sweep ends there.
      {"permittivity undefined from 4.5 GHz",
       "eps2= 1.02000000000000E+0001",
       "eps2=10.2+0*sqrt(4.5e9-f)",
       {1, 2, 3, 4},
       "5, 6 GHz"},
      // Zero at 3 GHz only: that frequency fails, the sweep goes on.
      {"permeability zero at 3 GHz",
       "mu2= 1.00000000000000E+0000",
       "mu2=1-floor(f/3e9)*floor(3e9/f)",
       {1, 2, 4, 5, 6},
       "3 GHz"},
  };
  for (const auto& fault : faults)
    for (const RoadCase& r : kRoads) {
      SCOPED_TRACE(std::string(fault.name) + ", " + r.name);
      const std::string tag = std::string(r.name) + " " + fault.name;
      const std::string project = Project(tag, Replaced(example, fault.from, fault.to));
      EXPECT_EQ(Take(r.road, project, true), r.road == Road::CommandLine ? 1 : 0);
      ASSERT_EQ(FrequencyList, fault.computed);
      std::vector<std::vector<Complesso>> computed;
      for (const OwnedComplexMatrix& y : ListRawMatrices)
        computed.push_back({y[0][0], y[0][1], y[1][0], y[1][1]});

      std::string saved;
      ASSERT_EQ(ReadFileBytes(project, saved), 0);
      EXPECT_EQ(KeyValues(saved, "/F="), asked);
      EXPECT_NE(saved.find("\r\n//USELISTOFFREQ=\r\n"), std::string::npos);

      Reopen(project);
      EXPECT_TRUE(DataForm.CbUseFreqList);
      EXPECT_EQ(UserFrequencyList, asked);
      ASSERT_EQ(FrequencyList, fault.computed);
      for (std::size_t k = 0; k < computed.size(); ++k) {
        const OwnedComplexMatrix& y = ListRawMatrices[k];
        const Complesso rebuilt[] = {y[0][0], y[0][1], y[1][0], y[1][1]};
        for (std::size_t e = 0; e < 4; ++e) {
          const double scale = std::hypot(computed[k][e].Re, computed[k][e].Im);
          EXPECT_NEAR(rebuilt[e].Re, computed[k][e].Re, 1e-12 * scale) << FrequencyList[k] << " GHz";
          EXPECT_NEAR(rebuilt[e].Im, computed[k][e].Im, 1e-12 * scale) << FrequencyList[k] << " GHz";
        }
      }
      const std::string told = "Warning: the stored results hold " + std::to_string(fault.computed.size()) +
                               " of the 6 frequencies of the project's sweep: the network parameters at " +
                               fault.notComputed + " were asked and not computed";
      EXPECT_NE(FmEvents.Memo1.Lines.IndexOf(told), -1);

      // Mended, the next run computes the six.
      ASSERT_EQ(ReadFileBytes(project, saved), 0);
      std::ofstream(project, std::ios::binary) << Replaced(saved, fault.to, fault.from);
      ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
      EXPECT_EQ(FrameRunCommandLine({project, "/R"}), 0);
      EXPECT_EQ(TouchstoneFrequencies(Folder() + tag + "/Yp.Y2p"), asked);
    }
}

// A calibration enabled at both ports whose file is missing, or cut in half, today: every road
// logs it, keeps the file's name and both port checks; when the file is back a reopen applies
// them. A new project made after such a one names no calibration.
TEST_F(KeptSettingsRoads, TheCalibrationPortChecksAreKeptWhileItsFileCannotBeLoaded) {
  std::string calibration = "# GHZ Y RI R 50\r\n";
  for (int f = 1; f <= 6; ++f) {
    calibration += RealText23(f);
    for (const double v : {-0.004, 0.001, 0.006, -0.002, 0.006, -0.002, -0.011, 0.003})
      calibration += " " + RealText23(v);
    calibration += "\r\n";
  }
  const std::string enabled =
      "//CMDLOADWGCALIBRATION=cal.y2p\r\n//CMDENABLECAL1=ok\r\n//CMDENABLECAL2=ok\r\n";
  const std::string example = Replaced(Example(), "//CMDENABLECAL1=no\r\n//CMDENABLECAL2=no\r\n", enabled);
  const struct {
    const char* name;
    const char* logged; // the end of the log line
  } files[] = {
      {"missing", " [load calibration file] Ignored"},
      {"cut in half", " [load calibration file] Ignored: "},
  };
  for (const auto& file : files)
    for (const RoadCase& r : kRoads) {
      SCOPED_TRACE(std::string(file.name) + ", " + r.name);
      const std::string folder = Folder() + r.name + " " + file.name + "/";
      const std::string project = Project(r.name + std::string(" ") + file.name, example);
      const std::string cal = folder + "cal.y2p";
      // Cut within its third point, which then lacks its last numbers.
      if (std::string(file.name) == "cut in half")
        std::ofstream(cal, std::ios::binary) << calibration.substr(0, calibration.size() / 2 - 40);
      EXPECT_EQ(Take(r.road, project, false), 0);
      // The desktop keeps the open's log (a run starts a log of its own).
      if (r.road == Road::DesktopSave) {
        const std::string line =
            "Unable to find file " + cal + ": Command \"//CMDLOADWGCALIBRATION=\"" + file.logged;
        bool logged = false;
        for (const std::string& l : FmEvents.Memo1.Lines.All())
          logged = logged || l.rfind(line, 0) == 0;
        EXPECT_TRUE(logged) << line;
      }
      std::string saved;
      ASSERT_EQ(ReadFileBytes(project, saved), 0);
      EXPECT_NE(saved.find("\r\n" + enabled), std::string::npos);

      std::ofstream(cal, std::ios::binary) << calibration;
      Reopen(project);
      EXPECT_TRUE(FmWaveguide.CbCalibration);
      EXPECT_TRUE(FmWaveguide.EnableCalibrationatPort1Checked && FmWaveguide.LbCal1Visible);
      EXPECT_TRUE(FmWaveguide.EnableCalibrationatPort2Checked && FmWaveguide.LbCal2Visible);
    }

  // A new project is no longer the one whose calibration could not be loaded.
  const std::string project = Project("new", example);
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  const std::string other = Folder() + "new/other.kvx";
  services_.SaveName = other;
  ASSERT_TRUE(FmMainWindow.RunCommand("Save2"));
  std::string saved;
  ASSERT_EQ(ReadFileBytes(other, saved), 0);
  EXPECT_EQ(saved.find("//CMDLOADWGCALIBRATION="), std::string::npos);
  EXPECT_NE(saved.find("\r\n//CMDENABLECAL1=no\r\n//CMDENABLECAL2=no\r\n"), std::string::npos);
}

// A macro model the project names and that cannot be loaded today is kept with the project; a new
// project made after it is no longer that project and names none.
TEST_F(KeptSettingsRoads, ANewProjectNamesNoMacroModelOfTheOneBefore) {
  const std::string example =
      Replaced(Example(), "//CMDENABLECAL1=no\r\n", "//CMDMACROMODEL=model.mmd\r\n//CMDENABLECAL1=no\r\n");
  const std::string project = Project("macro", example);
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  ASSERT_TRUE(FmMainWindow.RunCommand("Save2"));
  std::string saved;
  ASSERT_EQ(ReadFileBytes(project, saved), 0);
  EXPECT_NE(saved.find("\r\n//CMDMACROMODEL=model.mmd\r\n"), std::string::npos);
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  const std::string other = Folder() + "macro/other.kvx";
  services_.SaveName = other;
  ASSERT_TRUE(FmMainWindow.RunCommand("Save2"));
  ASSERT_EQ(ReadFileBytes(other, saved), 0);
  EXPECT_EQ(saved.find("//CMDMACROMODEL="), std::string::npos);
}

// A layer's permittivity and thickness given by project variables ("eps2= er", "h2= t", the
// thickness in the display unit) are saved as those variables on every road, and a reopen shows
// them as the layer's expressions with their values.
TEST_F(KeptSettingsRoads, ALayerGivenByAVariableIsSavedAsThatVariable) {
  std::string example = Replaced(Example(), "//Table of variables and optimization\r\n0\r\n",
                                 "//Table of variables and optimization\r\n2\r\ner=9.8\r\nN\r\n\r\n\r\nN\r\n"
                                 "t=0.5\r\nN\r\n\r\n\r\nN\r\n");
  example = Replaced(example, "eps2= 1.02000000000000E+0001", "eps2= er");
  example = Replaced(example, "h2= 6.35000000000000E-0004", "h2= t");
  for (const RoadCase& r : kRoads) {
    SCOPED_TRACE(r.name);
    const std::string project = Project(std::string(r.name) + " variables", example);
    EXPECT_EQ(Take(r.road, project, true), 0);
    std::string saved;
    ASSERT_EQ(ReadFileBytes(project, saved), 0);
    EXPECT_NE(saved.find("\r\neps2= er\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\r\nh2= t\r\n"), std::string::npos);
    Reopen(project);
    // The expressions as the file gives them, after the key.
    EXPECT_EQ(EpsExpr[2], " er");
    EXPECT_EQ(EpsLayer[2].Re, 9.8);
    EXPECT_EQ(HExpr[2], " t");
    EXPECT_DOUBLE_EQ(HLayer[2], 0.5e-3); // [m]
  }
}

// Graph 1 set to S21 in dB on fixed axes, as the project's chart file keeps it: every road that
// computes and saves the project keeps that setting. The desktop's open and a batch entry read the
// file before the run and their save writes it back from the chart; "/R" has no charts and leaves
// the file as it is.
TEST_F(KeptSettingsRoads, TheChartsAreSavedAsTheProjectKeepsThem) {
  struct Unregister {
    ~Unregister() {
      FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
      FmDataBrowser.RemoveAllGraphics();
    }
  } unregister;
  // The chart file as the desktop writes it, and the lines of the user's setting read back.
  std::string charts = R"(VERSION=8
//NUMRECTANGULARPLOTS=1
//NAME=Graph 1
//AUTOLIMITSX=NO
//MINX= 5.00000000000000E-0001
//MAXX= 6.50000000000000E+0000
//AUTOLIMITSY=NO
//MINY=-3.00000000000000E+0000
//MAXY= 5.00000000000000E-0001
//STEPX=7
//STEPY=8
//SHOWGRIDX=YES
//SHOWGRIDY=NO
//FIELDCOLOR=16777215
//COLOR=12639424
//SHOWLEGEND=YES
//LEGPOSX=6
//LEGPOSY=6
//LEFTFORMAT=##0.###
//BOTTOMFORMAT=#####0.######
//NUMTRACES=1
//INDEXTRACE=0
//FROMPORT=0
//TOPORT=1
//FROMPORTB=0
//TOPORTB=0
//ANG=0
//VOLTAGE=1
//DISTANCE=0
//FREQINDEX=0
//ANTENNATYPEM=0
//MULTIEXCITATION=NO
//TIMEDOMAIN=NO
//KBETA= 6.00000000000000E+0000
//USEKB=YES
//VIEWSTIMULUS=NO
//STIMULUS=1
//FROMTIME=0
//TOTIME=1
//NUMTIMEPOINTS=200
//TYPEMATRIX=2
//DB=YES
//EN_DEEMBED=YES
//KINDPLOT=0
//KINDMARKER=5
//SHOWMARKER=YES
//LINECOLOR=16711680
//LINETHICKNESS=1
//LINESTYLE=0
//BORDERCOLOR=0
//MARKERCOLOR=65535
//MARKERSIZE=8
//NAMETRACE=p
//NUMSmithPLOTS=0
//NUM3DVIEWS=0
//CMDDATAINFO_=END_SECTION
)";
  for (std::size_t at = charts.find('\n'); at != std::string::npos; at = charts.find('\n', at + 2))
    charts.insert(at, "\r");
  const std::vector<std::string> kept = {"//AUTOLIMITSX=NO",
                                         "//MINX= 5.00000000000000E-0001",
                                         "//MAXX= 6.50000000000000E+0000",
                                         "//AUTOLIMITSY=NO",
                                         "//MINY=-3.00000000000000E+0000",
                                         "//MAXY= 5.00000000000000E-0001",
                                         "//STEPX=7",
                                         "//STEPY=8",
                                         "//SHOWGRIDY=NO",
                                         "//TOPORT=1",
                                         "//TYPEMATRIX=2",
                                         "//DB=YES"};
  for (const RoadCase& r : kRoads) {
    SCOPED_TRACE(r.name);
    // The unattended run is the program without windows.
    const bool windows = r.road != Road::CommandLine;
    if (windows) {
      FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot,
                                         [](TDocumentKind) { return std::make_unique<DesktopChart>(); });
    } else {
      FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
      FmDataBrowser.RemoveAllGraphics();
    }
    const std::string project = Project(std::string(r.name) + " charts", Example());
    const std::string gos = ChangeFileExt(project, ".gos");
    std::ofstream(gos, std::ios::binary) << charts;
    EXPECT_EQ(Take(r.road, project, true), 0);
    ASSERT_FALSE(NamedResultFiles(project).empty()) << "computed and saved";
    std::string saved;
    ASSERT_EQ(ReadFileBytes(gos, saved), 0);
    if (!windows) {
      EXPECT_EQ(saved, charts);
    }
    std::size_t at = 0;
    for (const std::string& line : kept) {
      const std::size_t found = saved.find("\r\n" + line + "\r\n", at);
      EXPECT_NE(found, std::string::npos) << line << " in\n" << saved;
      if (found != std::string::npos) at = found;
    }
  }
}

} // namespace
} // namespace quelmar
