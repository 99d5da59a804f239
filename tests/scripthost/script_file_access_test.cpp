// A script's file routines reach only the script's folder and the project's folder: names that
// climb out with "..", absolute names elsewhere and links (pointing out, dangling, or even pointing
// inside) are refused before anything is opened, a folder swapped for a link while a script reads
// or writes in it never carries a read or a write outside, and a refused file's content never
// shows in a message.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "layout/state.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_import.h"
#include "platform/dialogs.h"
#include "scripthost/program_interface.h"
#include "scripting/script_engine.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecret = "SECRET-CONTENT-LINE";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// root/scripts (the script's folder) with data/inside.s1p and two links, root/project (the open
// project's folder), root/outside with a file that must stay untouched and unread.
class ScriptFileAccess : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    ResetLayoutState();
    CreateResultLists();
    savedProject_ = ProjectFileName;
    for (const char* d : {"scripts/data", "project", "outside"})
      fs::create_directories(Root() / d);
    WriteText(Root() / "outside/secret.s1p", std::string(kSecret) + "\n");
    WriteText(Root() / "scripts/data/inside.s1p", "# GHZ Y RI R 50\n1.0 0.5 0.25\n");
    WriteText(Root() / "project/near.s1p", "# GHZ Y RI R 50\n1.0 0.5 0.25\n");
    fs::create_symlink(Root() / "outside/secret.s1p", Root() / "scripts/out.s1p");
    fs::create_symlink(Root() / "scripts/data/inside.s1p", Root() / "scripts/in.s1p");
    fs::create_symlink(Root() / "outside/planted.s1p", Root() / "scripts/dangling.s1p");
    fs::create_symlink(Root() / "outside", Root() / "scripts/away");
    ProjectFileName = (Root() / "project/board.kvx").string();
  }
  void TearDown() override {
    ProjectFileName = savedProject_;
    SetDialogService(previous_);
    ResetLayoutState();
    CreateResultLists();
  }
  fs::path Root() const { return scratch_.Dir(); }

  // Another process that keeps exchanging root/scripts/sub with a link to root/outside
  // (renameat2 RENAME_EXCHANGE) until StopSwapping; -1 when it could not start.
  pid_t StartSwapping() {
    fs::create_directories(Root() / "scripts/sub");
    fs::create_symlink(Root() / "outside", Root() / "scripts/swap");
    const std::string sub = (Root() / "scripts/sub").string(), swap = (Root() / "scripts/swap").string();
    const pid_t swapper = ::fork();
    if (swapper == 0) {
      for (;;)
        ::syscall(SYS_renameat2, AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
    }
    return swapper;
  }
  static void StopSwapping(pid_t swapper) {
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
  }

  // Runs the script from root/scripts; its output, or the compile or run-time error.
  std::string Run(const std::string& body) {
    ScriptEngine engine;
    RegisterProgramInterface(engine);
    std::string out;
    engine.Hooks.Output = [&out](const std::string& text) { out += text; };
    ScriptSourceOptions options;
    options.fileName = "access.pas";
    options.folder = Root() / "scripts";
    if (!engine.Compile("var Y: TSCOMPLEXMATRIX; e: string; i: Integer;\nbegin\n" + body + "\nend.", options))
      return "compile: " + engine.CompileMessages().at(0).text;
    if (engine.Execute() != ScriptRunResult::Success) out += engine.LastError().Report();
    return out;
  }

  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  std::string savedProject_;
  TempFolder scratch_;
};

struct AccessCase {
  const char* what;
  std::string name; // "@" stands for the scratch root
  bool allowed;
};

std::vector<AccessCase> Cases() {
  return {
      {"inside, relative", "data/inside.s1p", true},
      {"inside, absolute", "@/scripts/data/inside.s1p", true},
      {"the project's folder", "@/project/near.s1p", true},
      // Links are not followed at all: which side they point to may change after the check.
      {"link pointing inside", "in.s1p", false},
      {"dot-dot out", "../outside/secret.s1p", false},
      {"dot-dot through a subfolder", "data/../../outside/secret.s1p", false},
      {"absolute outside", "@/outside/secret.s1p", false},
      {"system file", "/etc/passwd", false},
      {"link pointing out", "out.s1p", false},
      {"dangling link pointing out", "dangling.s1p", false},
      {"folder that is a link out", "away/new.s1p", false},
  };
}

std::string Expand(std::string name, const fs::path& root) {
  if (!name.empty() && name[0] == '@') name = root.string() + name.substr(1);
  return name;
}

TEST_F(ScriptFileAccess, SaveTouchStoneFileWritesOnlyInsideItsFolders) {
  for (const char* append : {"false", "true"})
    for (const AccessCase& c : Cases()) {
      const std::string name = Expand(c.name, Root());
      const std::string out = Run("try SaveTouchStoneFile('" + name + "', " + append +
                                  ", 'Y', Y, 1, 1.0, false); writeln('written'); except "
                                  "writeln(ExceptionMessage); end;");
      if (c.allowed) {
        EXPECT_EQ(out, "written\n") << c.what << " append " << append;
      } else {
        EXPECT_NE(out.find("SaveTouchStoneFile: access to '" + name + "' refused"), std::string::npos)
            << c.what << " append " << append << ": " << out;
      }
    }
  // Nothing outside was written or made, and the links stay links.
  EXPECT_EQ(ReadAll(Root() / "outside/secret.s1p"), std::string(kSecret) + "\n");
  EXPECT_FALSE(fs::exists(Root() / "outside/planted.s1p"));
  EXPECT_FALSE(fs::exists(Root() / "outside/new.s1p"));
  for (const char* link : {"scripts/out.s1p", "scripts/in.s1p", "scripts/dangling.s1p", "scripts/away"})
    EXPECT_TRUE(fs::is_symlink(Root() / link)) << link;
  EXPECT_NE(ReadAll(Root() / "scripts/data/inside.s1p").find("# GHZ Y"), std::string::npos);
}

// A file the user made read-only is kept, whether the script rewrites or appends: the script
// stops with the reason. An append never writes through a second name (a hard link) of a file
// outside the folders.
TEST_F(ScriptFileAccess, SaveTouchStoneFileKeepsReadOnlyFilesAndNeverAppendsThroughAHardLink) {
  WriteText(Root() / "scripts/ro.s1p", "kept\n");
  fs::permissions(Root() / "scripts/ro.s1p", fs::perms(0444));
  ASSERT_EQ(::link((Root() / "outside/secret.s1p").c_str(), (Root() / "scripts/hard.s1p").c_str()), 0);
  const struct {
    const char* name;
    const char* append;
  } cases[] = {{"ro.s1p", "false"}, {"ro.s1p", "true"}, {"hard.s1p", "true"}};
  for (const auto& c : cases) {
    const std::string out = Run(std::string("SaveTouchStoneFile('") + c.name + "', " + c.append +
                                ", 'Y', Y, 1, 1.0, false); writeln('written');");
    EXPECT_NE(out.find(std::string("Error writing ") + c.name + ": Access denied"), std::string::npos)
        << c.name << " append " << c.append << ": " << out;
    EXPECT_EQ(out.find("written"), std::string::npos) << out;
  }
  EXPECT_EQ(ReadAll(Root() / "scripts/ro.s1p"), "kept\n");
  EXPECT_EQ(fs::status(Root() / "scripts/ro.s1p").permissions() & fs::perms::all, fs::perms(0444));
  EXPECT_EQ(ReadAll(Root() / "outside/secret.s1p"), std::string(kSecret) + "\n");
}

// Another process keeps exchanging a subfolder of the script's folder with a link to a folder
// outside (renameat2 RENAME_EXCHANGE) while the script writes into the subfolder, appending and
// rewriting: a write either lands in the real subfolder or is refused, and nothing, not even a
// temporary file, appears outside.
TEST_F(ScriptFileAccess, FolderSwappedForALinkDuringWritesKeepsEveryWriteInside) {
  const pid_t swapper = StartSwapping();
  ASSERT_GE(swapper, 0);
  // Each write looks at the path more than once, and a swapper the scheduler leaves in one state
  // refuses them all for a while: the loop goes on (within a bound) until race1 was written once.
  const std::string out = Run(
      "i := 0;\n"
      "while (i < 1500) or ((e = '') and (i < 200000)) do begin\n"
      "  i := i + 1;\n"
      "  try SaveTouchStoneFile('sub/race' + IntToStr(i mod 7) + '.s1p', (i mod 10) <> 0, 'Y', Y, 1, 1.0, "
      "false); if i mod 7 = 1 then e := 'written'; except end;\n"
      "end;\n"
      "writeln('done');");
  StopSwapping(swapper);
  EXPECT_EQ(out, "done\n");
  std::vector<std::string> outside;
  for (const auto& entry : fs::directory_iterator(Root() / "outside"))
    if (entry.path().filename() != "secret.s1p") outside.push_back(entry.path().filename().string());
  EXPECT_TRUE(outside.empty()) << outside.size() << " files outside, first " << outside.front();
  // The writes did happen, in whichever name the real subfolder has at the end.
  const fs::path real =
      fs::is_symlink(Root() / "scripts/sub") ? Root() / "scripts/swap" : Root() / "scripts/sub";
  EXPECT_TRUE(fs::exists(real / "race1.s1p"));
}

// The script's folder itself is exchanged with a link to a folder outside (renameat2
// RENAME_EXCHANGE) by a racer that starts once the run has started, while the script writes and
// appends 400 times: every write goes to the folder the script started in, under whichever name
// it has, and nothing appears outside.
TEST_F(ScriptFileAccess, ScriptFolderSwappedForALinkAfterTheStartKeepsEveryWriteInIt) {
  const fs::path scripts = Root() / "scripts", link = Root() / "swap";
  fs::create_symlink(Root() / "outside", link);
  // A file system that cannot exchange two names has no such race to show.
  for (int k = 0; k < 2; ++k)
    if (::syscall(SYS_renameat2, AT_FDCWD, scripts.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0)
      GTEST_SKIP() << "renameat2 with RENAME_EXCHANGE: " << std::strerror(errno);
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread racer;
  ScriptEngine engine;
  RegisterProgramInterface(engine);
  std::string out;
  engine.Hooks.Output = [&out](const std::string& text) { out += text; };
  engine.Hooks.BeforeRun = [&] {
    racer = std::thread([&] {
      for (int i = 0; i < 2000000 && !stop; ++i)
        if (::syscall(SYS_renameat2, AT_FDCWD, scripts.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0)
          ++swaps;
    });
  };
  ScriptSourceOptions options;
  options.fileName = "access.pas";
  options.folder = scripts;
  ASSERT_TRUE(engine.Compile("var Y: TSCOMPLEXMATRIX; i: Integer;\nbegin\nfor i := 1 to 400 do "
                             "SaveTouchStoneFile('h.s1p', i > 1, 'Y', Y, 1, i, false);\nend.",
                             options));
  const ScriptRunResult result = engine.Execute();
  stop = true;
  racer.join();
  EXPECT_EQ(result, ScriptRunResult::Success) << engine.LastError().text;
  EXPECT_GT(swaps.load(), 0);
  std::vector<std::string> outside;
  for (const auto& entry : fs::directory_iterator(Root() / "outside"))
    if (entry.path().filename() != "secret.s1p") outside.push_back(entry.path().filename().string());
  EXPECT_TRUE(outside.empty()) << outside.size() << " files outside, first " << outside.front();
  const fs::path real = fs::is_symlink(scripts) ? link : scripts;
  std::istringstream lines(ReadAll(real / "h.s1p"));
  int frequencies = 0;
  for (std::string line; std::getline(lines, line);)
    frequencies += !line.empty() && line[0] != '#' && line[0] != '!' ? 1 : 0;
  EXPECT_EQ(frequencies, 400);
}

// Reads race the same swapping: the data file and the project under the subfolder's name are
// read from the real subfolder or refused, never from the look-alikes outside (another
// admittance, another box).
TEST_F(ScriptFileAccess, FolderSwappedForALinkDuringReadsNeverReadsOutside) {
  fs::create_directories(Root() / "scripts/sub");
  WriteText(Root() / "scripts/sub/data.s1p", "# GHZ Y RI R 50\n1.0 0.5 0.25\n");
  WriteText(Root() / "outside/data.s1p", "# GHZ Y RI R 50\n1.0 0.75 0.25\n");
  // What each file gives when loaded by its own path.
  double gInside = 0, gOutside = 0;
  for (const auto& [file, g] :
       {std::pair{"scripts/sub/data.s1p", &gInside}, {"outside/data.s1p", &gOutside}}) {
    std::string error;
    LoadNetMatrixFromFile((Root() / file).string(), error);
    ASSERT_EQ(error, "");
    *g = ExtDataSources.back().Matrices.at(0)[0][0].Re;
  }
  CreateResultLists();
  ASSERT_NE(gInside, gOutside);
  std::string project = ReadAll(QUELMAR_TEST_DATA "/../../examples/microstrip_through.kvx");
  WriteText(Root() / "scripts/sub/board.kvx", project);
  // The third line is the box's width: 10 mm inside, 20 mm outside.
  const std::string box = " 1.00000000000000E-0002";
  const std::size_t at = project.find(box);
  ASSERT_NE(at, std::string::npos);
  WriteText(Root() / "outside/board.kvx", project.replace(at, box.size(), " 2.00000000000000E-0002"));
  const pid_t swapper = StartSwapping();
  ASSERT_GE(swapper, 0);
  const std::string out =
      Run("for i := 1 to 1500 do LoadNetMatrixFromFile('sub/data.s1p', e);\nwriteln('done');");
  int projectsOpened = 0, projectsFromOutside = 0;
  for (int i = 0; i < 300; ++i) {
    BoxDimX = 0;
    Run("OpenFile('sub/board.kvx');");
    projectsOpened += BoxDimX == 1e-2 ? 1 : 0;
    projectsFromOutside += BoxDimX == 2e-2 ? 1 : 0;
  }
  StopSwapping(swapper);
  EXPECT_EQ(out, "done\n");
  int inside = 0, outside = 0;
  for (const TDataSource& source : ExtDataSources) {
    const double g = source.Matrices.at(0)[0][0].Re;
    inside += g == gInside ? 1 : 0;
    outside += g == gOutside ? 1 : 0;
  }
  EXPECT_EQ(outside, 0) << inside << " loads from inside";
  EXPECT_GT(inside, 0);
  EXPECT_EQ(projectsFromOutside, 0) << projectsOpened << " opened from inside";
  EXPECT_GT(projectsOpened, 0);
}

TEST_F(ScriptFileAccess, LoadNetMatrixFromFileReadsOnlyInsideItsFolders) {
  for (const AccessCase& c : Cases()) {
    const std::string name = Expand(c.name, Root());
    const std::string out = Run("LoadNetMatrixFromFile('" + name + "', e); writeln('[' + e + ']');");
    EXPECT_EQ(out.find(kSecret), std::string::npos) << c.what;
    EXPECT_EQ(out.find("root:"), std::string::npos) << c.what;
    if (c.allowed)
      EXPECT_EQ(out.find("refused"), std::string::npos) << c.what << ": " << out;
    else
      EXPECT_NE(out.find("LoadNetMatrixFromFile: access to '" + name + "' refused"), std::string::npos)
          << c.what << ": " << out;
  }
}

TEST_F(ScriptFileAccess, OpenFileRefusesProjectsOutsideItsFolders) {
  for (const AccessCase& c : Cases()) {
    if (c.allowed) continue;
    const std::string name = Expand(c.name, Root());
    const std::string out = Run("OpenFile('" + name + "');");
    EXPECT_NE(out.find("OpenFile: access to '" + name + "' refused"), std::string::npos)
        << c.what << ": " << out;
    EXPECT_EQ(out.find(kSecret), std::string::npos) << c.what;
    EXPECT_EQ(out.find("root:"), std::string::npos) << c.what;
  }
}

// A name with a NUL in it is refused with the whole message: the NUL is shown, not taken for the
// end of the text.
TEST_F(ScriptFileAccess, RefusalOfANameWithANulKeepsItsReason) {
  const std::string out = Run("try SaveTouchStoneFile('a'#0'b.s1p', false, 'Y', Y, 1, 1.0, false); except "
                              "writeln(ExceptionMessage); end;");
  EXPECT_NE(out.find("SaveTouchStoneFile: access to 'a#0b.s1p' refused: no valid file name"),
            std::string::npos)
      << out;
}

// A script without a folder (untitled) and without a saved project may use no file at all.
TEST_F(ScriptFileAccess, UntitledScriptWithoutProjectUsesNoFile) {
  ProjectFileName = (Root() / "Untitled.KVX").string();
  ScriptEngine engine;
  RegisterProgramInterface(engine);
  ASSERT_TRUE(engine.Compile("var Y: TSCOMPLEXMATRIX;\nbegin\nSaveTouchStoneFile('x', false, 'Y', Y, 1, "
                             "1.0, true);\nend."));
  EXPECT_EQ(engine.Execute(), ScriptRunResult::Error);
  EXPECT_NE(engine.LastError().text.find("refused"), std::string::npos) << engine.LastError().text;
  EXPECT_FALSE(fs::exists(Root() / "x.Y1p"));
}

} // namespace
} // namespace quelmar
