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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/automation_open_project.h"
#include "charts/graphic_settings.h"
#include "design/batch_planner.h"
#include "desktop_chart.h"
#include "editor/edit_shape_window.h"
#include "frame_host_fixture.h"
#include "netdata/data_browser.h"
#include "platform/files.h"
#include "project/project_commands.h"
#include "project/project_format.h"
#include "project/recent_files.h"
#include "project/substrate_window.h"
#include "replaced_text.h"
#include "scripthost/program_interface.h"
#include "scripting/script_engine.h"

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
      {"reopen",
       [](const std::string& f) {
         UpdateListUsedFiles(f);
         const auto at = std::find(UsedFilesList.begin(), UsedFilesList.end(), f);
         if (at == UsedFilesList.end()) return false;
         FmEditShape.VoceMenuOnClick(static_cast<int>(at - UsedFilesList.begin()));
         return ProjectFileName == f;
       }},
      {"command line", [](const std::string& f) { return FrameRunCommandLine({f}) == 0; }},
      {"batch", [](const std::string& f) { return TBatchHost().OpenFile(f); }},
      {"batch entry",
       [](const std::string& f) {
         FmBatchPlanner.fileList = {f};
         FmBatchPlanner.Selected = {0};
         TBatchHost host;
         FmBatchPlanner.fileListDblClick(host);
         return ProjectFileName == f;
       }},
      {"script",
       [](const std::string& f) {
         ScriptEngine engine;
         RegisterProgramInterface(engine);
         ScriptSourceOptions options;
         options.fileName = "open.pas";
         options.folder = std::filesystem::path(f).parent_path();
         const std::string name = std::filesystem::path(f).filename().string();
         EXPECT_TRUE(engine.Compile("begin\nOpenFile('" + name + "');\nend.", options));
         engine.Execute();
         return ProjectFileName == f;
       }},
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
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=OneProjectAtATime.LoadsAndSavesInAFreshProgram";
    std::vector<char*> argv{const_cast<char*>(self.c_str()), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind(std::string(kFreshLoad) + "=", 0) != 0) env.emplace_back(*e);
    env.push_back(std::string(kFreshLoad) + "=" + road + "\n" + project);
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

// The files X is made of: each format's geometry with the smallest settings section that format
// takes (four lines a layer before the permeability and loss tangent came, six from then on).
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
    projects.emplace_back(f.tag, geometry(f.file, f.tag) + "* starting section\r\n" +
                                     (FileVersionFromTag(f.tag) > 10 ? sixLines : fourLines));
  }
  // The smallest project of the present format: no shape, no variable, no layer name.
  projects.emplace_back("minimal",
                        "ORLIX_11_1\r\n0.001\r\n 1.00000000000000E-0002\r\n0.008\r\n5\r\n0\r\n"
                        "no matrix\r\n0\r\n//Table of variables and optimization\r\n0\r\n0\r\n"
                        "1, 2\r\n1.0\r\n1.0\r\n0\r\n100\r\n1e-2\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n"
                        "\r\n\r\n\r\n\r\n\r\n* starting section\r\n" +
                            sixLines);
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

} // namespace
} // namespace quelmar
