// A project is taken from its own file alone: on every road that loads a project into a program
// that had another one open, loading X after Y and saving writes what loading X in a program
// just started and saving writes, byte for byte, or is refused as it is there. Y has every
// setting the project keeps off its default; X is a file of each format the reader takes, a
// minimal one, and one the reader refuses. The program just started is a process of its own:
// this test binary run again for the one load.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/automation_open_project.h"
#include "app/frame_host.h"
#include "automation/orlix_server.h"
#include "charts/graphic_settings.h"
#include "design/adaptive_sweep.h"
#include "design/batch_planner.h"
#include "design/macro_model.h"
#include "design/optimizer_window.h"
#include "desktop_chart.h"
#include "editor/edit_shape_window.h"
#include "frame_host_fixture.h"
#include "netdata/data_browser.h"
#include "netdata/line_param_window.h"
#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "netdata/stored_results.h"
#include "platform/files.h"
#include "platform/pascal_text.h"
#include "project/project_commands.h"
#include "project/project_format.h"
#include "project/recent_files.h"
#include "project/substrate_window.h"
#include "project_load_roads.h"
#include "replaced_text.h"
#include "scripthost/program_interface.h"
#include "scripting/script_engine.h"
#include "solver_settings/solver_state.h"

extern char** environ;

namespace quelmar {
namespace {

constexpr const char* kFreshLoad = "QUELMAR_FRESH_LOAD"; // "<road>\n<project file>"

std::string Crlf(std::string text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
    if (at == 0 || text[at - 1] != '\r') text.insert(at, "\r");
  return text;
}

std::string ReadText(const std::string& path) {
  std::string text;
  EXPECT_EQ(ReadFileBytes(path, text), 0) << path;
  return text;
}

// Every road that loads a project into the program; each returns whether the file became the
// open project.
using Load = std::function<bool(const std::string&)>;
std::vector<std::pair<std::string, Load>> Roads() {
  return {
      {"open", [](const std::string& f) { return ToolBOpenClick(f); }},
      {"reopen", ReopenFromRecentList},
      {"command line", [](const std::string& f) { return FrameRunCommandLine({f}) == 0; }},
      {"batch", [](const std::string& f) { return TBatchHost().OpenFile(f); }},
      {"batch entry", OpenAsBatchEntry},
      {"script", OpenByScript},
      {"automation host", [](const std::string& f) { return TOpenProject().OpenProject(f); }},
  };
}

std::vector<std::string> Names(const FolderFiles& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files)
    names.push_back(name);
  return names;
}

Load RoadNamed(const std::string& name) {
  for (auto& [road, load] : Roads())
    if (road == name) return load;
  ADD_FAILURE() << "no road " << name;
  return [](const std::string&) { return false; };
}

class OneProjectAtATime : public FrameHostTest {
protected:
  void SetUp() override {
    FrameHostTest::SetUp();
    // The desktop program's start: the editor's start values and its windows' models.
    FmEditShape.FormCreate();
    DataForm = TDataForm{};
    FmBatchPlanner = TFmBatchPlanner{};
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot,
                                       [](TDocumentKind) { return std::make_unique<DesktopChart>(); });
  }
  void TearDown() override {
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
    FmDataBrowser.RemoveAllGraphics();
    FmDataBrowser.RemoveAllDataSources();
    FmBatchPlanner = TFmBatchPlanner{};
    FrameHostTest::TearDown();
  }
  std::string Folder(const std::string& name) {
    std::string folder = folder_.Path();
    if (folder.back() != '/') folder += '/';
    folder += name;
    std::filesystem::create_directories(folder);
    return folder;
  }
  // Loads `project` on `road` and saves it under its name; false when the load refused it.
  bool LoadAndSave(const std::string& road, const std::string& project) {
    dialogs_.Clear();
    ClearProjectModified();
    if (!RoadNamed(road)(project)) return false;
    dialogs_.Clear();
    EXPECT_TRUE(Save2Click());
    return true;
  }
  // The same in a program just started: this binary again, running the test below alone.
  bool LoadAndSaveInAFreshProgram(const std::string& road, const std::string& project) {
    return InAFreshProgram("OneProjectAtATime.LoadsAndSavesInAFreshProgram", kFreshLoad,
                           road + "\n" + project);
  }
  // This binary again, running the test `name` alone with `variable` = `value`; whether it passed.
  static bool InAFreshProgram(const std::string& name, const char* variable, const std::string& value) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + name;
    std::vector<char*> argv{const_cast<char*>(self.c_str()), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind(std::string(variable) + "=", 0) != 0) env.emplace_back(*e);
    env.push_back(std::string(variable) + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
      ADD_FAILURE() << "the fresh program did not end";
      return false;
    }
    // The child's test fails, and so exits 1, when the load refused the file.
    return WEXITSTATUS(status) == 0;
  }
};

// The one load a program just started makes, when the table below asks for it.
TEST_F(OneProjectAtATime, LoadsAndSavesInAFreshProgram) {
  const char* asked = std::getenv(kFreshLoad);
  if (asked == nullptr) GTEST_SKIP() << "run by the table below in a process of its own";
  const std::string what = asked;
  const std::size_t cut = what.find('\n');
  ASSERT_NE(cut, std::string::npos);
  ASSERT_TRUE(LoadAndSave(what.substr(0, cut), what.substr(cut + 1)));
}

// The charts Y keeps: Graph 1 on S21 in dB on fixed axes.
const char* const kCharts = R"(VERSION=8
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

// Y: the through line with every setting its project keeps off the default, and its side files.
std::string WriteEarlierProject(const std::string& folder) {
  std::string text = ReadText(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx");
  // A variable the stack names, tuned and optimised, with a goal and the optimizer's settings.
  text = Replaced(text,
                  "//Table of variables and optimization\r\n0\r\n0\r\n1, 2\r\n1.0\r\n1.0\r\n0\r\n100\r\n"
                  "1e-2\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n",
                  "//Table of variables and optimization\r\n1\r\ner=9.8\r\nY\r\n9\r\n11\r\nY\r\n1\r\n"
                  "S21>-1\r\n2, 3\r\n2.0\r\n3.0\r\n1\r\n77\r\n0.05\r\n2\r\n0\r\n1\r\n2\r\n1\r\n0\r\n1\r\n");
  text = Replaced(text, "eps2= 1.02000000000000E+0001", "eps2= er");
  text = Replaced(text, "FMIN= 1.00000000000000E+0000", "FMIN= 2.00000000000000E+0000");
  text = Replaced(text, "NMAX=16\r\n",
                  "NMAX=24\r\n/NMAXAPP=7\r\n/MMAXAPP=9\r\n/BANDMAX=300\r\n"
                  "/FASYMP= 5.00000000000000E+0000\r\n");
  text = Replaced(text,
                  "//WAVEGUIDEWIDTH= 0.00000000000000E+0000\r\n//WAVEGUIDELENGTH= 0.00000000000000E+0000\r\n"
                  "//HSTDBOXSIZE= 0.00000000000000E+0000\r\n//VSTDBOXSIZE= 0.00000000000000E+0000",
                  "//WAVEGUIDEWIDTH= 9.00000000000000E-0003\r\n//WAVEGUIDELENGTH= 4.00000000000000E-0003\r\n"
                  "//HSTDBOXSIZE= 1.11000000000000E-0002\r\n//VSTDBOXSIZE= 2.22000000000000E-0002");
  text = Replaced(text, "/DEMBL= 2.00000000000000E-0003\r\n/DEMBR= 2.00000000000000E-0003",
                  "/DEMBL= 2.50000000000000E-0003\r\n/DEMBR= 5.00000000000000E-0004");
  text = Replaced(text, "/GRIDX=32\r\n/GRIDY=32", "/GRIDX=24\r\n/GRIDY=28");
  // De-embedding, wideband mesh suppressed, the asymptotic approximation kept, fit in a grid, the
  // adaptive sweep's faster fit, automatic Zentrix, the calibration box's user size, the
  // correction, open top and magnetic bottom, magnetic right wall, the suggested modes.
  text = Replaced(text, "//Options= 2097680", "//Options= 2321332");
  text = Replaced(text, "//VIEWOPTIONS= 0",
                  "//VIEWOPTIONS= 31\r\n//AUTORESIZE=\r\n//ADDSENSELAYERTOP=\r\n//OPTIMIZEONMACROMODEL=\r\n"
                  "/F= 1.50000000000000E+0000\r\n/F= 2.50000000000000E+0000\r\n//USELISTOFFREQ=");
  text = Replaced(text, "//CMDENABLECAL1=no\r\n//CMDENABLECAL2=no",
                  "//CMDLOADWGCALIBRATION=cal.y2p\r\n//CMDENABLECAL1=ok\r\n//CMDENABLECAL2=ok\r\n"
                  "//CMDLOADDATA=data.s2p\r\n//CMDLOADDATA=gone.s2p\r\n//CMDLOADCIRCUIT=gone.net\r\n"
                  "//CMDMACROMODEL=model.mmd\r\n//CMDLOADSCRIPT=gone.pas\r\n//CMDLOADMULTIMEDIADOC=gone.avi");
  text =
      Replaced(text, "//ZENTRIXTOL= 0.00000000000000E+0000\r\n//ZENTRIXMAXITER=0\r\n//ZENTRIXNUMFITTINGPTS=0",
               "//ZENTRIXTOL= 1.00000000000000E-0003\r\n//ZENTRIXMAXITER=7\r\n//ZENTRIXNUMFITTINGPTS=33");
  text = Replaced(text,
                  "//PORT_EX_AMPLITUDE[1]=1\r\n//PORT_EX_PHASE[1]=0\r\n//PORT_EX_AMPLITUDE[2]=1\r\n"
                  "//PORT_EX_PHASE[2]=0",
                  "//PORT_EX_AMPLITUDE[1]=0.5\r\n//PORT_EX_PHASE[1]=10\r\n//PORT_EX_AMPLITUDE[2]=4\r\n"
                  "//PORT_EX_PHASE[2]=20");
  const std::string project = folder + "/y.kvx";
  std::ofstream(project, std::ios::binary) << text;
  std::string calibration = "# GHZ Y RI R 50\r\n";
  for (int f = 1; f <= 6; ++f) {
    calibration += std::to_string(f);
    for (const char* v : {" -0.004", " 0.001", " 0.006", " -0.002", " 0.006", " -0.002", " -0.011", " 0.003"})
      calibration += v;
    calibration += "\r\n";
  }
  std::ofstream(folder + "/cal.y2p", std::ios::binary) << calibration;
  std::ofstream(folder + "/data.s2p", std::ios::binary)
      << Crlf("# GHZ S RI R 50\n1 0.1 0 0.9 0 0.9 0 0.1 0\n2 0.2 0 0.8 0 0.8 0 0.2 0\n");
  std::ofstream(folder + "/y.gos", std::ios::binary) << Crlf(kCharts);
  std::ofstream(folder + "/y.des", std::ios::binary) << Crlf("First line of my notes\nSecond line\n");
  return project;
}

// The lines after the layers that every section of the present format holds (a file without them
// was cut short), with the values a section without them would leave: de-embedding and the
// asymptotic approximation on, everything else off; one excitation per port of `project`.
std::string PresentFormatTail(const std::string& project) {
  PascalTextReader r = PascalTextReader::FromString(project);
  r.ReadLine();
  ProjectGeometry g;
  EXPECT_EQ(ReadProjectGeometry(r, kCurrentFileVersion, g), 0);
  std::string tail = "//WAVEGUIDEWIDTH=0\r\n//WAVEGUIDELENGTH=0\r\n//HSTDBOXSIZE=0\r\n//VSTDBOXSIZE=0\r\n"
                     "//Options= 144\r\n//VIEWOPTIONS= 0\r\n//CMDENABLECAL1=no\r\n//CMDENABLECAL2=no\r\n"
                     "//VER=12.1.4\r\n//ZENTRIXTOL=0\r\n//ZENTRIXMAXITER=0\r\n//ZENTRIXNUMFITTINGPTS=0\r\n";
  for (std::size_t p = 1; p <= g.Ports.size(); ++p)
    tail += "//PORT_EX_AMPLITUDE[" + std::to_string(p) + "]=1\r\n//PORT_EX_PHASE[" + std::to_string(p) +
            "]=0\r\n";
  return tail;
}

// The files X is made of: each format's geometry with the smallest settings section that format
// takes (four lines a layer before the permeability and loss tangent came, six from then on, and
// the present format's lines after the layers).
std::vector<std::pair<std::string, std::string>> LoadedProjects() {
  const std::string data = std::string(QUELMAR_TEST_DATA) + "/project/";
  const std::string oldest = ReadText(data + "format01.kvx");
  const std::string fourLines = oldest.substr(oldest.find("FMIN="));
  std::string sixLines;
  for (std::size_t at = 0; at < fourLines.size();) {
    const std::size_t end = fourLines.find("\r\n", at) + 2;
    const std::string line = fourLines.substr(at, end - at);
    sixLines += line;
    if (line.rfind("sigma", 0) == 0) {
      const std::string layer = line.substr(5, line.find('=') - 5);
      sixLines += "mu" + layer + "=1.0\r\ntand" + layer + "=0.0\r\n";
    }
    at = end;
  }
  const auto geometry = [&](const std::string& file, const std::string& tag) {
    std::string text = ReadText(data + file);
    text = text.substr(0, text.find("* starting section"));
    return tag + text.substr(text.find("\r\n"));
  };
  const struct {
    const char* tag;
    const char* file; // whose geometry the format shares
  } formats[] = {
      {"Tarvo3_24", "format01.kvx"}, {"Tarvo3_25", "format03.kvx"},  {"Tarvo3_28", "format04.kvx"},
      {"Tarvo3_29", "format04.kvx"}, {"Tarvo3_31", "format06.kvx"},  {"ORLIX_4.0", "format07.kvx"},
      {"ORLIX_5.0", "format07.kvx"}, {"ORLIX_5.1", "format09.kvx"},  {"ORLIX_5.3", "format10.kvx"},
      {"ORLIX_60", "format11.kvx"},  {"ORLIX_70", "format12.kvx"},   {"ORLIX_80", "format13.kvx"},
      {"ORLIX_90", "format14.kvx"},  {"ORLIX_11_1", "format14.kvx"},
  };
  std::vector<std::pair<std::string, std::string>> projects = {{"Tarvo3_1", oldest}};
  for (const auto& f : formats) {
    const std::string text = geometry(f.file, f.tag) + "* starting section\r\n" +
                             (FileVersionFromTag(f.tag) > 10 ? sixLines : fourLines);
    projects.emplace_back(
        f.tag, FileVersionFromTag(f.tag) == kCurrentFileVersion ? text + PresentFormatTail(text) : text);
  }
  // The smallest project of the present format: no shape, no variable, no layer name.
  const std::string minimal = "ORLIX_11_1\r\n0.001\r\n 1.00000000000000E-0002\r\n0.008\r\n5\r\n0\r\n"
                              "no matrix\r\n0\r\n//Table of variables and optimization\r\n0\r\n0\r\n"
                              "1, 2\r\n1.0\r\n1.0\r\n0\r\n100\r\n1e-2\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n"
                              "\r\n\r\n\r\n\r\n\r\n* starting section\r\n" +
                              sixLines;
  projects.emplace_back("minimal", minimal + PresentFormatTail(minimal));
  // A layer given by a variable the project does not define: no program opens it.
  projects.emplace_back("undefined variable", Replaced(ReadText(std::string(QUELMAR_TEST_DATA) +
                                                                "/../../examples/microstrip_through.kvx"),
                                                       "eps2= 1.02000000000000E+0001", "eps2= er"));
  return projects;
}

TEST_F(OneProjectAtATime, AProjectLoadedAfterAnotherSavesAsInAProgramJustStarted) {
  const std::vector<std::pair<std::string, std::string>> projects = LoadedProjects();
  for (const auto& [road, load] : Roads())
    for (const auto& [name, text] : projects) {
      SCOPED_TRACE(road + ", " + name);
      const std::string tag = road + " " + name;
      const std::string fresh = Folder("fresh " + tag) + "/x.kvx";
      const std::string after = Folder("after " + tag) + "/x.kvx";
      std::ofstream(fresh, std::ios::binary) << text;
      std::ofstream(after, std::ios::binary) << text;
      const bool freshOpened = LoadAndSaveInAFreshProgram(road, fresh);
      EXPECT_EQ(freshOpened, name != "undefined variable");

      const std::string earlier = WriteEarlierProject(Folder("earlier " + tag));
      ASSERT_TRUE(ToolBOpenClick(earlier));
      const bool opened = LoadAndSave(road, after);
      EXPECT_EQ(opened, freshOpened);
      EXPECT_EQ(opened, name != "undefined variable");
      if (!opened) {
        EXPECT_EQ(ProjectFileName, earlier);
      }
      const FolderFiles expected = ReadFolder(Folder("fresh " + tag), false);
      const FolderFiles got = ReadFolder(Folder("after " + tag), false);
      EXPECT_EQ(Names(got), Names(expected));
      for (const auto& [file, bytes] : expected) {
        const auto at = got.find(file);
        if (at != got.end()) {
          EXPECT_EQ(at->second, bytes) << file;
        }
      }
    }
}

// --- Results belong to the project and the structure that computed them ---
//
// p, the open-stub example, is computed; x, the through line, never was. Every reader of results
// answers for x loaded after p as it answers for x in a program just started, on every road that
// loads a project (and on New); and after an edit of p's structure, a change of its band or a run
// the changed band has refused, no reader that exports, fits or hands results to a caller takes
// p's out-of-date results for the structure's: each answers as for p never computed.

constexpr const char* kFreshRead = "QUELMAR_FRESH_READ"; // "<road>\n<project file>\n<answers file>"

using Answers = std::map<std::string, std::string>; // reader -> what it answered

// [Hz] frequencies the host asks for, among those the open-stub example computes (3 to 7 GHz).
const std::vector<double> kHostFrequencies{3e9, 5e9, 7e9};

// `text` with every `from` replaced by `to`.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The data rows of a Touchstone file, or that there is none.
std::string TouchstoneRows(const std::string& file) {
  std::string text;
  if (ReadFileBytes(file, text) != 0) return "no file";
  int rows = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (end > at + 1 && text[at] != '!' && text[at] != '#' && text[at] != '\r') ++rows;
    at = end + 1;
  }
  return std::to_string(rows) + " rows";
}

class ResultsOfOneProject : public OneProjectAtATime {
protected:
  void TearDown() override {
    EmbeddedMode = false;
    EditFrequencyPlan([](TFrequencyPlan& p) { p.UserFrequencyList.clear(); });
    FmInterpolate.ResetToDefaults();
    OneProjectAtATime::TearDown();
  }
  // The roads that load x: every road a project is opened on, the host's Load, and New.
  bool LoadOnRoad(const std::string& road, const std::string& x, TOrlix& host) {
    dialogs_.Clear();
    ClearProjectModified();
    if (road == "new") return FmEditShape.New1Click();
    if (road == "automation load") {
      std::ifstream stream(x, std::ios::binary);
      return host.Load(stream) == S_OK;
    }
    return RoadNamed(road)(x);
  }
  static std::vector<std::string> ResultRoads() {
    std::vector<std::string> roads;
    for (const auto& [road, load] : Roads())
      roads.push_back(road);
    roads.push_back("automation load");
    roads.push_back("new");
    return roads;
  }
  // What every reader of results answers for the open project; `folder` takes the files the
  // exports write, and is named "<folder>" in the texts. The host's reader comes last: asking
  // for its frequencies changes the project.
  Answers ReadEveryReader(const std::string& folder, TOrlix& host) {
    Answers a;
    const auto boxes = [&] {
      std::string texts;
      for (const auto& record : dialogs_.Records())
        texts += " [" + ReplacedAll(record.text, folder, "<folder>") + "]";
      dialogs_.Clear();
      return texts;
    };
    dialogs_.Clear();
    // The store as the field views, the charts and the next run read it.
    std::string store = "frequencies " + std::to_string(FrequencyList.size()) + ", raw " +
                        std::to_string(ListRawMatrices.size()) + ", standards";
    for (const MatrixList& side : StdYMatrices)
      store += " " + std::to_string(side.size());
    store += ", de-embedded " + std::to_string(ListCalibratedMatrices.size()) + ", currents " +
             std::to_string(PortCurrentLists.size()) + " x " + std::to_string(CurrentVectorLength) +
             (StoredSolvedRun().HasResults() ? ", solved run" : "") +
             (DeembeddingWithheld() ? ", withheld" : "") + ", not computed " +
             std::to_string(FrequenciesNotComputed().size()) + ", caution '" + DeembeddedResultsCaution() +
             "'" + (ProjectResults.ResultsAvailable ? ", available" : "") +
             (ResultsOutOfDate() ? ", out of date" : "");
    a["store"] = store;
    std::string points;
    for (const auto& w : FmDataBrowser.List(TDocumentKind::RectPlot))
      if (auto* chart = dynamic_cast<DesktopChart*>(w.get()))
        for (const TTraceSeries& trace : chart->form.Traces)
          points += std::to_string(trace.X.size()) + " ";
    a["charts"] = points;
    // Tools > Export Results in Touchstone Format, through the first chart.
    const std::string exported = folder + "/exported.s2p";
    std::remove(exported.c_str());
    for (const auto& w : FmDataBrowser.List(TDocumentKind::RectPlot))
      if (auto* chart = dynamic_cast<DesktopChart*>(w.get()))
        chart->form.SaveDialog = [exported](const std::string&, const std::string&, const std::string&) {
          return std::optional<std::string>(exported);
        };
    FmDataBrowser.ExportEMResultstoTouchstoneFile1Click();
    a["export results"] = TouchstoneRows(exported);
    a["export results, boxes"] = boxes();
    // The Touchstone export in memory: the adaptive sweep's fit, the host's de-embedded results,
    // the SPICE and differential-port windows.
    for (const bool deembedded : {false, true}) {
      const TChosenData d = ChosenSourceData(0, deembedded);
      a[deembedded ? "export in memory, de-embedded" : "export in memory, raw"] =
          d.Available ? std::to_string(d.Matrices->size()) + " matrices" : "none";
    }
    // The script's result functions.
    ScriptEngine engine;
    RegisterProgramInterface(engine);
    std::string output;
    engine.Hooks.Output = [&output](const std::string& text) { output += text; };
    ScriptSourceOptions options;
    options.fileName = "read.pas";
    options.folder = folder;
    EXPECT_TRUE(engine.Compile("var Y: TSCOMPLEXMATRIX; ok: boolean;\nbegin\n"
                               "Y := GetCurrentYRawMatrix(0, ok);\n"
                               "if ok then Writeln(FloatToStr(Y[0][0].Re)) else Writeln('no raw');\n"
                               "Y := GetCurrentYCalibratedMatrix(0, false, ok);\n"
                               "if ok then Writeln(FloatToStr(Y[0][0].Re)) else Writeln('no de-embedded');\n"
                               "end.",
                               options));
    engine.Execute();
    a["script"] = output;
    // The optimizer's and the tuner's goals, and the macro model's steps.
    for (const bool deembedded : {false, true}) {
      std::vector<std::complex<double>> y;
      int n = 0;
      a[deembedded ? "optimizer goal, de-embedded" : "optimizer goal, raw"] =
          TOptimizerHost().GoalMatrix(5.0, deembedded, y, n) ? "Y at 5 GHz" : "none";
    }
    std::vector<double> f;
    MatrixList y;
    a["macro model"] =
        TMacroModelHost().StoredResults(f, y) ? std::to_string(f.size()) + " frequencies" : "none";
    // Save Coefficients writes the last fit beside the project.
    const std::string projectFolder = ExtractFileDir(ProjectFileName);
    if (!projectFolder.empty()) {
      std::remove((projectFolder + "/a.txt").c_str());
      FmInterpolate.SaveCoeff();
      std::string coefficients;
      a["save coefficients"] = ReadFileBytes(projectFolder + "/a.txt", coefficients) == 0
                                   ? "'" + coefficients + "'" + boxes()
                                   : "no file" + boxes();
      std::remove((projectFolder + "/a.txt").c_str());
      std::remove((projectFolder + "/b.txt").c_str());
    }
    // The feeding lines' parameters saved to a file (none written holds no line).
    FmPlotLineParam.UpdateWalls();
    FmPlotLineParam.ComboPort = FmPlotLineParam.ComboPortItems.empty() ? -1 : 0;
    const std::string lines = folder + "/lines.txt";
    std::remove(lines.c_str());
    FmPlotLineParam.BSaveClick([lines](const std::string&) { return std::optional<std::string>(lines); });
    std::string lineText;
    ReadFileBytes(lines, lineText);
    a["line parameters"] = std::to_string(std::count(lineText.begin(), lineText.end(), '\n')) + " lines";
    a["line parameters, boxes"] = boxes();
    // The automation host: the state it reports, then the matrices at frequencies p computed.
    std::int32_t bits = 0;
    EXPECT_EQ(host.GetSolutionState(bits), S_OK);
    std::string automation = (bits & SM_PortPars) ? "port parameters" : "no port parameters";
    EXPECT_EQ(host.SetFrequencies(static_cast<std::int32_t>(kHostFrequencies.size()), kHostFrequencies),
              S_OK);
    std::int32_t ports = 0;
    host.GetPortCount(ports);
    std::vector<std::complex<double>> matrix;
    automation += ", GetYMatrix " + std::to_string(host.GetYMatrix(0, ports, matrix));
    automation +=
        ", GetAllYMatrix " +
        std::to_string(host.GetAllYMatrix(static_cast<std::int32_t>(kHostFrequencies.size()), ports, matrix));
    a["automation host"] = automation;
    return a;
  }
  static void WriteAnswers(const Answers& answers, const std::string& file) {
    std::string text;
    for (const auto& [reader, answer] : answers)
      text += reader + "\t" + ReplacedAll(answer, "\n", "|") + "\n";
    std::ofstream(file, std::ios::binary) << text;
  }
  static Answers ReadAnswers(const std::string& file) {
    Answers answers;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      const std::size_t tab = line.find('\t');
      if (tab != std::string::npos) answers[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return answers;
  }
  // The project p as computed: opened with the results its computation saved beside it.
  void OpenComputed(const std::string& p) {
    ClearProjectModified();
    dialogs_.Clear();
    dialogs_.QueueAnswer(mrOk); // the stored results are loaded
    ASSERT_TRUE(ToolBOpenClick(p));
    ASSERT_TRUE(ResultsValid());
    ASSERT_GT(FrequencyList.size(), 2u);
  }
  // p, the open-stub example, computed and saved in a folder of its own.
  std::string ComputedStub() {
    const std::string p = Folder("p") + "/p.kvx";
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/open_stub_notch.kvx", p);
    EXPECT_TRUE(ToolBOpenClick(p));
    EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    dialogs_.Clear();
    EXPECT_TRUE(Save2Click());
    return p;
  }
};

// The readers a program just started answers for x, when the table below asks for them.
TEST_F(ResultsOfOneProject, ReadsResultsInAFreshProgram) {
  const char* asked = std::getenv(kFreshRead);
  if (asked == nullptr) GTEST_SKIP() << "run by the table below in a process of its own";
  std::vector<std::string> parts;
  for (std::string what = asked; !what.empty();) {
    const std::size_t cut = std::min(what.find('\n'), what.size());
    parts.push_back(what.substr(0, cut));
    what.erase(0, cut + 1);
  }
  ASSERT_EQ(parts.size(), 3u);
  TOpenProject project;
  TOrlix host(project);
  ASSERT_TRUE(LoadOnRoad(parts[0], parts[1], host));
  WriteAnswers(ReadEveryReader(ExtractFileDir(parts[2]), host), parts[2]);
}

TEST_F(ResultsOfOneProject, AProjectLoadedAfterAComputedOneReadsAsInAProgramJustStarted) {
  const std::string p = ComputedStub();
  for (const std::string& road : ResultRoads()) {
    SCOPED_TRACE(road);
    const std::string x = ReadText(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx");
    const std::string fresh = Folder("fresh " + road);
    const std::string after = Folder("after " + road);
    std::ofstream(fresh + "/x.kvx", std::ios::binary) << x;
    std::ofstream(after + "/x.kvx", std::ios::binary) << x;
    ASSERT_TRUE(InAFreshProgram("ResultsOfOneProject.ReadsResultsInAFreshProgram", kFreshRead,
                                road + "\n" + fresh + "/x.kvx\n" + fresh + "/answers.txt"));
    const Answers expected = ReadAnswers(fresh + "/answers.txt");
    ASSERT_FALSE(expected.empty());

    OpenComputed(p);
    // The host simulated p, and its last fit is p's.
    TOpenProject project;
    TOrlix host(project);
    host.AddSolutionStateBits(SM_Frequency | SM_Geometry | SM_PortPars);
    FmInterpolate.a = {1.5, 2.5};
    FmInterpolate.b = {3.5};
    ASSERT_TRUE(LoadOnRoad(road, after + "/x.kvx", host));
    WriteAnswers(ReadEveryReader(after, host), after + "/answers.txt");
    const Answers got = ReadAnswers(after + "/answers.txt");
    for (const auto& [reader, answer] : expected) {
      EXPECT_EQ(got.count(reader) ? got.at(reader) : "(not asked)", answer) << reader;
    }
    EmbeddedMode = false;
    EditFrequencyPlan([](TFrequencyPlan& plan) { plan.UserFrequencyList.clear(); });
  }
}

TEST_F(ResultsOfOneProject, OutOfDateResultsAreNoReadersResultsOfTheStructure) {
  // What the readers answer for p without results: its copy, never computed, in this program.
  const std::string never = Folder("never") + "/p.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/open_stub_notch.kvx", never);
  ClearProjectModified();
  ASSERT_TRUE(ToolBOpenClick(never));
  Answers none;
  {
    TOpenProject project;
    TOrlix host(project);
    none = ReadEveryReader(Folder("never"), host);
    EmbeddedMode = false;
    EditFrequencyPlan([](TFrequencyPlan& plan) { plan.UserFrequencyList.clear(); });
  }
  const std::string p = ComputedStub();
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"a shape edited",
       [] {
         ListaOggetti.front()->Dimx *= 1.5;
         InvalidateResults();
       }},
      {"the band changed",
       [] {
         DataForm.EStartf.SetText("3.25");
         DataForm.EStartfExit();
       }},
      {"a run refused after the band changed",
       [this] {
         DataForm.EStartf.SetText("20");
         DataForm.EStartfExit();
         DataForm.EStop.SetText("20.00001");
         DataForm.EStopExit();
         dialogs_.Clear();
         EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Refused);
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    OpenComputed(p);
    TOpenProject project;
    TOrlix host(project);
    host.AddSolutionStateBits(SM_Frequency | SM_Geometry | SM_PortPars);
    change.change();
    ASSERT_FALSE(ResultsValid());
    // A fit of the results before the change is no fit of the structure.
    FmInterpolate.a = {1.5, 2.5};
    FmInterpolate.b = {3.5};
    dialogs_.Clear();
    FmInterpolate.SaveCoeff();
    EXPECT_FALSE(std::filesystem::exists(Folder("p") + "/a.txt"));
    std::vector<std::string> texts;
    for (const auto& record : dialogs_.Records())
      texts.push_back(record.text);
    EXPECT_EQ(texts, std::vector<std::string>{ResultsOutOfDateText});
    FmInterpolate.ResetToDefaults();
    const Answers got = ReadEveryReader(Folder("p"), host);
    // The charts and the store may keep the results, shown out of date; the boxes say why.
    for (const auto& [reader, answer] : none) {
      if (reader == "store" || reader == "charts" || reader.find("boxes") != std::string::npos) continue;
      EXPECT_EQ(got.count(reader) ? got.at(reader) : "(not asked)", answer) << reader;
    }
    EXPECT_NE(got.at("export results, boxes").find(ResultsOutOfDateText), std::string::npos);
    EmbeddedMode = false;
    EditFrequencyPlan([](TFrequencyPlan& plan) { plan.UserFrequencyList.clear(); });
  }
}

} // namespace
} // namespace quelmar
