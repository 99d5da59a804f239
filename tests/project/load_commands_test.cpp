/*
 * Runs RunLoadCommands on lists of key and value pairs and checks two results: the requests that
 * reach the host, and what is left in SolverSectionData. The host stands in for the windows. It
 * appends a tagged line per request and answers from its own list of names, so the made-up /p
 * paths need no disk. The tests about links, FIFOs and folders make real files in a temporary
 * folder, because there the outcome depends on what the disk holds. The host's lists only grow, so
 * a second run needs a new host.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "project/solver_section_link.h"
#include "solver/settings_section.h"
#include "temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quelmar {

namespace {

// Records what the commands asked of the windows; files "exist" when listed.
class RecordingHost : public SolverSectionHost {
public:
  // Compares the spelling exactly: with "/p/doc.net" listed, "/p/./doc.net" counts as absent.
  bool FileExists(const std::string& name) override {
    for (const auto& f : existing)
      if (f == name) return true;
    return false;
  }
  void LogEvent(const std::string& line) override { log.push_back(line); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  // The offered name is recorded before it is overwritten, so picks shows what the user would have
  // seen. An empty pickAnswer plays a cancelled dialog and leaves name as it came.
  bool PickFile(std::string& name, const std::string& ext, const std::string& filter) override {
    picks.push_back(name + "|" + ext + "|" + filter);
    if (pickAnswer.empty()) return false;
    name = pickAnswer;
    return true;
  }
  // The result is an error text, and empty means success. The attempt is recorded first, so a
  // calibration that fails still appears in loads.
  std::string LoadCalFile(const std::string& name) override {
    loads.push_back("cal " + name);
    return FileExists(name) ? "" : "missing";
  }
  // Fails in two ways: for a name that is not listed, and for a listed one containing "malformed".
  // The second plays a file that is present but whose contents cannot be read.
  bool LoadDataSource(const std::string& name) override {
    loads.push_back("data " + name);
    return FileExists(name) && name.find("malformed") == std::string::npos;
  }
  // Does not look at the existing list, so a missing netlist must be caught before this call. The
  // error text is set only on failure, which a name containing "big" brings about.
  bool LoadCircuit(const std::string& name, std::string& error) override {
    loads.push_back("circuit " + name);
    if (name.find("big") == std::string::npos) return true;
    error = "The netlist " + name + " is too large";
    return false;
  }
  // Has no return value, so failure is an exception. It is thrown after the request is recorded,
  // and for one fixed name only.
  void LoadAcousticMaterial(const std::string& name) override {
    loads.push_back("acoustic " + name);
    if (name == "/p/bad.amt") throw std::runtime_error("no table");
  }
  void LoadMacroModel(const std::string& name) override { loads.push_back("macro " + name); }
  // The tag keeps the two script commands apart in loads, since both arrive through this one
  // method.
  bool ImportScript(const std::string& name, bool autoRun) override {
    loads.push_back((autoRun ? "autorun " : "script ") + name);
    return true;
  }
  void AddMediaDoc(const std::string& name) override { loads.push_back("media " + name); }

  std::vector<std::string> existing, log, messages, picks, loads;
  std::string pickAnswer;
};

// Builds the log line expected for a document that was not found. Tests append a reason to it
// where one is given.
std::string Missing(const std::string& name, const std::string& command, const std::string& what) {
  return "Unable to find file " + name + ": Command \"" + command + "\" [" + what + "] Ignored";
}

} // namespace

TEST(LoadCommands, RunInFileOrderBesideTheProject) {
  RecordingHost host;
  // model.mmd is left out on purpose, so that the macro model command has to ask the user for it.
  host.existing = {"/p/cal.y2p", "/p/meas.s2p", "/p/c.net", "/p/a.pas", "/p/b.pas", "/p/v.avi"};
  host.pickAnswer = "/p/model.mmd";
  SolverSectionData data;
  data.CalibrationToolEnabled = true;
  data.LoadCommands = {{"//CMDENABLECAL1=", "ok"}, // before its calibration: no effect
                       {"//CMDLOADWGCALIBRATION=", "/p/cal.y2p"},
                       {"//CMDENABLECAL2=", "Ok"},
                       {"//CMDLOADDATA=", "C:\\old\\meas.s2p"},
                       {"//CMDLOADCIRCUIT=", "/p/c.net"},
                       {"//CMDMACROMODEL=", "/elsewhere/model.mmd"},
                       {"//CMDLOADSCRIPT=", "/p/a.pas"},
                       {"//CMDLOADAUTORUNSCRIPT=", "/p/b.pas"},
                       {"//CMDLOADMULTIMEDIADOC=", "/p/v.avi"}};
  RunLoadCommands("/p/proj.kvx", data, host);
  // Loads follow the order of the commands. "C:\old\meas.s2p" is not listed, so its last part,
  // after the backslash, is looked for in the project's folder and becomes /p/meas.s2p.
  EXPECT_EQ(host.loads, (std::vector<std::string>{"cal /p/cal.y2p", "data /p/meas.s2p", "circuit /p/c.net",
                                                  "macro /p/model.mmd", "script /p/a.pas", "autorun /p/b.pas",
                                                  "media /p/v.avi"}));
  // The stored /elsewhere/model.mmd is absent and so is its counterpart beside the project. The
  // message and the dialog both name the counterpart, and the picked file is then loaded.
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Please locate file /p/model.mmd"}));
  EXPECT_EQ(host.picks, (std::vector<std::string>{"/p/model.mmd|MMD|Orlix Macro Model (.mmd)|*.MMD"}));
  EXPECT_TRUE(host.log.empty());
  EXPECT_TRUE(data.CalibrationChecked);
  EXPECT_EQ(data.CalFile, "/p/cal.y2p");
  // Index 0 is port 1. The second entry also shows that "Ok" is accepted with a capital letter.
  EXPECT_EQ(data.CalibrationAtPort, (std::array<bool, 2>{false, true}));
}

TEST(LoadCommands, MissingOrFailedDocumentsAreLoggedAndTheRestStillRuns) {
  RecordingHost host;
  // The one listed file is the one whose loader throws, so no document in this run loads
  // successfully.
  host.existing = {"/p/bad.amt"};
  SolverSectionData data;
  data.CalibrationToolEnabled = true;
  data.LoadCommands = {{"//CMDLOADWGCALIBRATION=", "/old/cal.y2p"}, {"//CMDENABLECAL1=", "ok"},
                       {"//CMDLOADAUTORUNSCRIPT=", "/old/run.pas"}, {"//CMDLOADDATA=", "/old/m.s2p"},
                       {"//CMDLOADACOUSTICMAT=", "/old/a.amt"},     {"//CMDLOADACOUSTICMAT=", "/p/bad.amt"},
                       {"//CMDLOADMULTIMEDIADOC=", "/old/v.avi"}};
  RunLoadCommands("/p/proj.kvx", data, host);
  // One line for each failure, in command order. The missing multimedia document leaves no line,
  // and neither does the enable command that follows the failed calibration.
  EXPECT_EQ(host.log, (std::vector<std::string>{
                          Missing("/p/cal.y2p", "//CMDLOADWGCALIBRATION=", "load calibration file"),
                          Missing("/p/run.pas", "//CMDLOADAUTORUNCRIPT=", "load scripting"),
                          Missing("/p/m.s2p", "//CMDLOADDATA=", "load data source file"),
                          Missing("/p/a.amt", "//CMDLOADACOUSTICMAT=", "load circuit file"),
                          "Error while loading acoustic material definition: no table"}));
  // Calibration and data are tried through the host even when absent, and their results report the
  // failure. The missing script and a.amt are stopped before any host call.
  EXPECT_EQ(host.loads, (std::vector<std::string>{"cal /p/cal.y2p", "data /p/m.s2p", "acoustic /p/bad.amt"}));
  // The failed calibration is carried under its stored name and enables nothing.
  EXPECT_FALSE(data.CalibrationChecked);
  EXPECT_EQ(data.CarriedCalFile, "/old/cal.y2p");
  EXPECT_EQ(data.CalibrationAtPort, (std::array<bool, 2>{false, false}));
}

// Thousands of lines naming one document, however spelt, open it once; of each kind of
// document that makes a window or a data source, a project opens kMaxProjectDocuments, and keeps
// the commands of the others to name them again, with one line in the log. Of macro models, the
// project's one, the last named is read.
TEST(LoadCommands, ADocumentIsOpenedOnceAndEachKindUpToItsBound) {
  const struct {
    const char* command;
    const char* load; // as the host records it
    const char* extension;
    bool bounded;
  } kinds[] = {
      {"//CMDLOADCIRCUIT=", "circuit", ".net", true},
      {"//CMDLOADACOUSTICMAT=", "acoustic", ".amt", true},
      {"//CMDLOADSCRIPT=", "script", ".pas", true},
      {"//CMDLOADAUTORUNSCRIPT=", "autorun", ".pas", true},
      {"//CMDLOADMULTIMEDIADOC=", "media", ".avi", true},
      {"//CMDLOADDATA=", "data", ".s2p", true},
      {"//CMDMACROMODEL=", "macro", ".mmd", false},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.command);
    const std::string file = std::string("/p/doc") + k.extension;
    RecordingHost host;
    host.existing = {file};
    SolverSectionData data;
    // Gives 3000 commands in three spellings of one path, of which only the plain one is listed. A
    // single load under the plain name is expected.
    for (int i = 0; i < 1000; ++i)
      for (const std::string& name :
           {file, "/p/./doc" + std::string(k.extension), "/p/sub/../doc" + std::string(k.extension)})
        data.LoadCommands.push_back({k.command, name});
    RunLoadCommands("/p/proj.kvx", data, host);
    EXPECT_EQ(host.loads, std::vector<std::string>{std::string(k.load) + " " + file});
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(data.UnopenedDocuments.empty());

    // Only the host and the commands are renewed. The same data can serve again because its list
    // of unopened documents was just checked to be empty.
    host = RecordingHost();
    data.LoadCommands.clear();
    // With a bound of N the names run from doc0 to doc(N+2): doc0 to doc(N-1) are opened, and
    // doc(N), doc(N+1) and doc(N+2) are left over.
    for (std::size_t i = 0; i < kMaxProjectDocuments + 3; ++i) {
      const std::string name = "/p/doc" + std::to_string(i) + k.extension;
      host.existing.push_back(name);
      data.LoadCommands.push_back({k.command, name});
    }
    RunLoadCommands("/p/proj.kvx", data, host);
    if (!k.bounded) {
      EXPECT_EQ(host.loads, std::vector<std::string>{std::string(k.load) + " /p/doc" +
                                                     std::to_string(kMaxProjectDocuments + 2) + k.extension});
      EXPECT_TRUE(host.log.empty());
      EXPECT_TRUE(data.UnopenedDocuments.empty());
      continue;
    }
    ASSERT_EQ(host.loads.size(), kMaxProjectDocuments);
    EXPECT_EQ(host.loads.back(),
              std::string(k.load) + " /p/doc" + std::to_string(kMaxProjectDocuments - 1) + k.extension);
    // Must stop the test on a mismatch, because front() on an empty vector is undefined.
    ASSERT_EQ(data.UnopenedDocuments.size(), 3u);
    EXPECT_EQ(data.UnopenedDocuments.front().Key, k.command);
    EXPECT_EQ(data.UnopenedDocuments.front().Value,
              "/p/doc" + std::to_string(kMaxProjectDocuments) + k.extension);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_NE(host.log[0].find(" 3 more are not opened, and the project keeps naming them"),
              std::string::npos)
        << host.log[0];
    EXPECT_EQ(UnopenedNames(data, {k.command}).size(), 3u);
  }
  // A script named by both commands has one window, as the first names it.
  RecordingHost host;
  host.existing = {"/p/a.pas"};
  SolverSectionData data;
  data.LoadCommands = {{"//CMDLOADAUTORUNSCRIPT=", "/p/a.pas"}, {"//CMDLOADSCRIPT=", "/p/a.pas"}};
  RunLoadCommands("/p/proj.kvx", data, host);
  EXPECT_EQ(host.loads, std::vector<std::string>{"autorun /p/a.pas"});
}

// A file is one document under every name it has: a hard or a symbolic link to a netlist opens
// no second window, and takes no second place among those a project opens.
TEST(LoadCommands, AFileIsOneDocumentUnderEveryNameItHas) {
  TempFolder folder;
  const std::string net = folder.Path("a.net"), hard = folder.Path("b.net"), soft = folder.Path("c.net");
  // The netlist has to exist before the links are made, as a hard link needs an existing target.
  ASSERT_EQ(SaveFileAtomically(net, "R1 1 0 50\n"), 0);
  if (::link(net.c_str(), hard.c_str()) != 0) GTEST_SKIP() << "this file system makes no hard links";
  ASSERT_EQ(::symlink(net.c_str(), soft.c_str()), 0);
  RecordingHost host;
  // All three names are listed, so none can drop out as missing; only recognising them as the same
  // file leaves one load.
  host.existing = {net, hard, soft};
  SolverSectionData data;
  // The hard link comes first, so the expected load shows that the first name given is the one
  // used.
  data.LoadCommands = {{"//CMDLOADCIRCUIT=", hard}, {"//CMDLOADCIRCUIT=", net}, {"//CMDLOADCIRCUIT=", soft}};
  RunLoadCommands(folder.Path("proj.kvx"), data, host);
  EXPECT_EQ(host.loads, std::vector<std::string>{"circuit " + hard});
  EXPECT_TRUE(data.UnopenedDocuments.empty());
}

// A name that holds no readable file is reported under the name the project gives, with what is
// wrong with it after the usual words: a device or FIFO is never taken for a missing file beside
// the project.
TEST(LoadCommands, FilesThatCannotBeLoadedAreReportedWithTheReason) {
  TempFolder folder;
  const std::string fifo = folder.Path("pipe.s2p"), malformed = folder.Path("malformed.s2p"),
                    big = folder.Path("big.net");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // This file is really on disk, whereas big.net is only listed with the host and never created.
  ASSERT_EQ(SaveFileAtomically(malformed, "not network data"), 0);
  const struct {
    const char* command;
    std::string name, logged;
  } cases[] = {
      {"//CMDLOADDATA=", "/dev/zero",
       Missing("/dev/zero", "//CMDLOADDATA=", "load data source file") + ": a device, not a regular file"},
      {"//CMDLOADCIRCUIT=", fifo,
       Missing(fifo, "//CMDLOADCIRCUIT=", "load circuit file") + ": a FIFO, not a regular file"},
      {"//CMDLOADWGCALIBRATION=", fifo,
       Missing(fifo, "//CMDLOADWGCALIBRATION=", "load calibration file") + ": a FIFO, not a regular file"},
      {"//CMDLOADSCRIPT=", folder.Dir().string(),
       Missing(folder.Dir().string(), "//CMDLOADSCRIPT=", "load scripting") + ": a folder, not a file"},
      {"//CMDMACROMODEL=", "/proc/self/mem",
       Missing("/proc/self/mem", "//CMDMACROMODEL=", "load macromodel from file") +
           ": a file of the system, not a regular file"},
      {"//CMDLOADDATA=", malformed,
       Missing(malformed, "//CMDLOADDATA=", "load data source file") +
           ": the file is there but its contents could not be loaded"},
      {"//CMDLOADDATA=", "/nowhere/m.s2p",
       Missing(folder.Path("m.s2p"), "//CMDLOADDATA=", "load data source file")},
      // Found, but refused by the reader: not "Unable to find", and the reader's reason.
      {"//CMDLOADCIRCUIT=", big,
       "Unable to load file " + big +
           ": Command \"//CMDLOADCIRCUIT=\" [load circuit file] Ignored: The netlist " + big +
           " is too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    // The FIFO, the folder and the system paths are not listed, so the reasons logged for them
    // must come from examining the disk, not from the host.
    host.existing = {malformed, big};
    SolverSectionData data;
    data.LoadCommands = {{c.command, c.name}};
    RunLoadCommands(folder.Path("proj.kvx"), data, host);
    // Comparing the whole log also checks that a failure is reported once, without a second line
    // for the same command.
    EXPECT_EQ(host.log, std::vector<std::string>{c.logged});
  }
}

} // namespace quelmar
