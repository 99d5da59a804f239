#include "project/solver_section_link.h"

#include "netdata/data_browser.h"
#include "netdata/waveguide_window.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/pascal_text.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "solver/current_file.h"
#include "solver/settings_section.h"
#include "solver_settings/solver_state.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace quelmar {

void WriteProjectSolverSection(PascalTextWriter& w, TProjectWindows& windows) {
  DataForm.CollectSolverData(ProjectSolverData);
  // The calibration window's box, file and port checks, and whether the editor offers it.
  ProjectSolverData.CalibrationToolEnabled = ProjectView.WaveguideCalibrationEnabled;
  ProjectSolverData.CalibrationChecked = FmWaveguide.CbCalibration;
  if (FmWaveguide.CbCalibration) ProjectSolverData.CalFile = FmWaveguide.CalFile;
  ProjectSolverData.CalibrationAtPort = {FmWaveguide.EnableCalibrationatPort1Checked,
                                         FmWaveguide.EnableCalibrationatPort2Checked};
  windows.CollectInterpolationSettings(ProjectSolverData);
  // A circuit belongs to the project through its netlist file, made or renamed at any time: the
  // project names the circuit windows as they are now (a program without them keeps the names
  // the file gave).
  if (FmDataBrowser.CanCreate(TDocumentKind::CircuitSolver)) {
    ProjectSolverData.CircuitFiles = FmDataBrowser.CircuitFiles();
    for (std::string& name : UnopenedNames(ProjectSolverData, {"//CMDLOADCIRCUIT="}))
      ProjectSolverData.CircuitFiles.push_back(std::move(name));
  }
  WriteSolverSection(w, ProjectSolverData);
}

std::string LoadProjectCalibration(const std::string& name) {
  // The browser lists the file without changing the project's own load commands.
  std::function<void()> notice = std::exchange(FmDataBrowser.SourcesChanged, nullptr);
  std::string error;
  FmWaveguide.LoadCalFile(name, error);
  FmDataBrowser.SourcesChanged = std::move(notice);
  return error;
}

namespace {

// What is wrong with a file a load command could not use, for the end of its log line: nothing
// for a missing file (the line says it), else what the name holds instead of a readable file.
std::string FileProblem(const std::string& name, SolverSectionHost& host) {
  struct stat st;
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "a FIFO, not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a regular file";
    return "not a regular file";
  }
  // /proc and /sys hold files that call themselves regular; none is a document of a project.
  if (NonRegularFileExists(name)) return "a file of the system, not a regular file";
  if (host.FileExists(name)) return "the file is there but its contents could not be loaded";
  return {};
}

std::string MissingFileLine(const std::string& name, const std::string& command, const std::string& what,
                            const std::string& problem = std::string()) {
  return "Unable to find file " + name + ": Command \"" + command + "\" [" + what + "] Ignored" +
         (problem.empty() ? std::string() : ": " + problem);
}

// A file that is there but that its reader refused (a netlist larger than a netlist may be),
// with the reader's reason.
std::string RefusedFileLine(const std::string& name, const std::string& command, const std::string& what,
                            const std::string& reason) {
  return "Unable to load file " + name + ": Command \"" + command + "\" [" + what + "] Ignored: " + reason;
}

// True when the file exists; otherwise asks the user to locate it ("Please locate file ...").
bool LocateMissingFile(std::string& fileName, const std::string& defaultExtension, const std::string& filter,
                       SolverSectionHost& host) {
  if (host.FileExists(fileName)) return true;
  host.ShowMessage("Please locate file " + fileName);
  std::string chosen = fileName;
  if (!host.PickFile(chosen, defaultExtension, filter)) return false;
  fileName = chosen;
  return true;
}

// The name a document is known by whatever way the project names its file ("a.net", "./a.net",
// a symbolic or a hard link to it): the file's device and inode when it exists, else its absolute
// path with links resolved, as far as they exist.
std::string DocumentKey(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) == 0)
    return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  std::error_code ec;
  const std::filesystem::path key =
      std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec);
  return ec ? name : key.string();
}

struct LoadCommandRunner {
  const std::string& fileName;
  SolverSectionData& data;
  SolverSectionHost& host;
  // The documents each kind of command has named so far, how many of them it opened, and how many
  // it left unopened beyond the bound.
  std::map<std::string, std::set<std::string>> named = {};
  std::map<std::string, std::size_t> opened = {};
  std::map<std::string, std::size_t> beyond = {};

  // Whether `name` is named by a command of this kind for the first time: a document named again
  // makes no second window (thousands of lines naming one file would make thousands).
  bool FirstNaming(const std::string& kind, const std::string& name) {
    return named[kind].insert(DocumentKey(name)).second;
  }
  // Whether the document `name` of the command `c` is opened: named for the first time, and
  // within the documents a project opens of one kind; the command of one beyond is kept unopened.
  bool Opens(const TLoadCommand& c, const std::string& kind, const std::string& name) {
    if (!FirstNaming(kind, name)) return false;
    if (opened[kind] < kMaxProjectDocuments) {
      ++opened[kind];
      return true;
    }
    ++beyond[kind];
    data.UnopenedDocuments.push_back(c);
    return false;
  }
  // A document the program could not open (missing, too large, unreadable: the log says which)
  // is still the project's: a share not mounted today, a file being copied. Its command is kept
  // as written, so that the next save names it again.
  void KeepUnopened(const TLoadCommand& c) { data.UnopenedDocuments.push_back(c); }
  // One line for each kind of which documents were left unopened beyond the bound.
  void LogUnopened() const {
    for (const auto& [kind, count] : beyond)
      host.LogEvent("The project names more documents with \"" + kind + "\" than the " +
                    std::to_string(kMaxProjectDocuments) + " it opens: " + std::to_string(count) +
                    " more are not opened, and the project keeps naming them");
  }

  // Names stored on Windows carry "\\" separators, which the name helpers understand.
  std::string Locate(const std::string& name) const {
    // A name that holds something other than a file (a FIFO, a device) is reported as named.
    if (host.FileExists(name) || NonRegularFileExists(name)) return name;
    return ExtractFilePath(fileName) + ExtractFileName(name);
  }

  void LoadCalibration(const std::string& value) {
    const std::string name = Locate(value);
    const std::string error = host.LoadCalFile(name);
    data.CarriedCalibrationAtPort = {};
    if (error.empty()) {
      data.CalibrationChecked = true;
      data.CalFile = name;
      data.CarriedCalFile.clear();
    } else {
      data.CalibrationChecked = false;
      data.CarriedCalFile = value;
      host.LogEvent(MissingFileLine(name, "//CMDLOADWGCALIBRATION=", "load calibration file",
                                    host.FileExists(name) ? error : FileProblem(name, host)));
    }
  }
  void EnableCalibration(int port, const std::string& value) {
    std::string upper = value;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (data.CalibrationChecked && data.CalibrationToolEnabled && upper == "OK")
      data.CalibrationAtPort[static_cast<std::size_t>(port)] = true;
    // A calibration that could not be loaded (a share not mounted today) keeps its port checks
    // with its name, for the reopen that finds the file again.
    if (!data.CalibrationChecked && !data.CarriedCalFile.empty())
      data.CarriedCalibrationAtPort[static_cast<std::size_t>(port)] = upper == "OK";
  }
  void LoadData(const TLoadCommand& c) {
    const std::string name = Locate(c.Value);
    if (!Opens(c, "//CMDLOADDATA=", name)) return;
    if (host.LoadDataSource(name)) return;
    host.LogEvent(MissingFileLine(name, "//CMDLOADDATA=", "load data source file", FileProblem(name, host)));
    KeepUnopened(c);
  }
  void LoadCircuit(const TLoadCommand& c) {
    const std::string name = Locate(c.Value);
    if (!Opens(c, "//CMDLOADCIRCUIT=", name)) return;
    std::string error;
    if (host.FileExists(name) && host.LoadCircuit(name, error)) return;
    host.LogEvent(error.empty() ? MissingFileLine(name, "//CMDLOADCIRCUIT=", "load circuit file",
                                                  FileProblem(name, host))
                                : RefusedFileLine(name, "//CMDLOADCIRCUIT=", "load circuit file", error));
    KeepUnopened(c);
  }
  void LoadAcousticMaterial(const TLoadCommand& c) {
    std::string name = Locate(c.Value);
    if (!Opens(c, "//CMDLOADACOUSTICMAT=", name)) return;
    if (!LocateMissingFile(name, "AMT", "Orlix Acoustic  Material Model (.amt)|*.AMT", host)) {
      host.LogEvent(
          MissingFileLine(name, "//CMDLOADACOUSTICMAT=", "load circuit file", FileProblem(name, host)));
      KeepUnopened(c);
      return;
    }
    try {
      host.LoadAcousticMaterial(name);
    } catch (const std::exception& e) {
      host.LogEvent(std::string("Error while loading acoustic material definition: ") + e.what());
      KeepUnopened(c);
    }
  }
  // The project's one macro model: each model read replaces the one before, and the project
  // keeps naming the last (CarriedMacroModel), so only the last line's model is read.
  const TLoadCommand* lastMacroModel = nullptr;
  void LoadMacroModel(const std::string& value) {
    std::string name = Locate(value);
    if (!LocateMissingFile(name, "MMD", "Orlix Macro Model (.mmd)|*.MMD", host)) {
      host.LogEvent(
          MissingFileLine(name, "//CMDMACROMODEL=", "load macromodel from file", FileProblem(name, host)));
      return;
    }
    host.LoadMacroModel(name);
  }
  void LoadScript(const TLoadCommand& c, bool autoRun) {
    const std::string name = Locate(c.Value);
    // One window per script, whichever of the two commands names it first.
    if (!Opens(c, "//CMDLOADSCRIPT=", name)) return;
    if (host.FileExists(name) && host.ImportScript(name, autoRun)) return;
    host.LogEvent(MissingFileLine(name, autoRun ? "//CMDLOADAUTORUNCRIPT=" : "//CMDLOADSCRIPT=",
                                  "load scripting", FileProblem(name, host)));
    KeepUnopened(c);
  }
  void LoadMedia(const TLoadCommand& c) {
    const std::string name = Locate(c.Value);
    if (!Opens(c, "//CMDLOADMULTIMEDIADOC=", name)) return;
    if (host.FileExists(name))
      host.AddMediaDoc(name);
    else
      KeepUnopened(c);
  }

  void Run(const TLoadCommand& c) {
    const std::string& k = c.Key;
    if (k == "//CMDLOADWGCALIBRATION=")
      LoadCalibration(c.Value);
    else if (k == "//CMDENABLECAL1=")
      EnableCalibration(0, c.Value);
    else if (k == "//CMDENABLECAL2=")
      EnableCalibration(1, c.Value);
    else if (k == "//CMDLOADDATA=")
      LoadData(c);
    else if (k == "//CMDLOADCIRCUIT=")
      LoadCircuit(c);
    else if (k == "//CMDLOADACOUSTICMAT=")
      LoadAcousticMaterial(c);
    else if (k == "//CMDMACROMODEL=" && &c == lastMacroModel)
      LoadMacroModel(c.Value);
    else if (k == "//CMDLOADSCRIPT=")
      LoadScript(c, false);
    else if (k == "//CMDLOADAUTORUNSCRIPT=")
      LoadScript(c, true);
    else if (k == "//CMDLOADMULTIMEDIADOC=")
      LoadMedia(c);
  }
};

// A section host whose load commands go to another, and which asks the project's variable sheet
// whether a layer's text names a variable: a layer given by a variable ("eps2= er") stays that
// variable's, on every road that reads the project.
class TProjectSectionHost : public SolverSectionHost {
public:
  TProjectSectionHost(SolverSectionHost& host, TProjectVariables& variables)
      : host_(host), variables_(variables) {}
  bool FileExists(const std::string& name) override { return host_.FileExists(name); }
  bool IncludesVariables(const std::string& expression) override {
    return variables_.IncludesVariables(expression);
  }
  void LogEvent(const std::string& line) override { host_.LogEvent(line); }
  void ShowMessage(const std::string& text) override { host_.ShowMessage(text); }
  bool PickFile(std::string& name, const std::string& defaultExtension, const std::string& filter) override {
    return host_.PickFile(name, defaultExtension, filter);
  }
  std::string LoadCalFile(const std::string& name) override { return host_.LoadCalFile(name); }
  bool LoadDataSource(const std::string& name) override { return host_.LoadDataSource(name); }
  bool LoadCircuit(const std::string& name, std::string& error) override {
    return host_.LoadCircuit(name, error);
  }
  void LoadAcousticMaterial(const std::string& name) override { host_.LoadAcousticMaterial(name); }
  std::vector<std::pair<std::string, double>> AcousticMaterialParameters(const std::string& name) override {
    return host_.AcousticMaterialParameters(name);
  }
  void LoadMacroModel(const std::string& name) override { host_.LoadMacroModel(name); }
  bool ImportScript(const std::string& name, bool autoRun) override {
    return host_.ImportScript(name, autoRun);
  }
  void AddMediaDoc(const std::string& name) override { host_.AddMediaDoc(name); }

private:
  SolverSectionHost& host_;
  TProjectVariables& variables_;
};

// Without the windows that own side documents: their references are kept and a missing
// document is reported in the message log.
class LoggingSectionHost : public SolverSectionHost {
public:
  void LogEvent(const std::string& line) override { LogAdd(line); }
  std::string LoadCalFile(const std::string& name) override { return LoadProjectCalibration(name); }
};

// The data browser's tree redraw and the windows' source lists held back while it lives, and
// shown once when it ends.
class TBrowserRefreshHeld {
public:
  TBrowserRefreshHeld() : held_(std::exchange(FmDataBrowser.Changed, nullptr)) {
    FmDataBrowser.HoldSourceLists();
  }
  ~TBrowserRefreshHeld() {
    FmDataBrowser.ReleaseSourceLists();
    FmDataBrowser.Changed = std::move(held_);
    if (FmDataBrowser.Changed) FmDataBrowser.Changed();
  }
  TBrowserRefreshHeld(const TBrowserRefreshHeld&) = delete;
  TBrowserRefreshHeld& operator=(const TBrowserRefreshHeld&) = delete;

private:
  std::function<void()> held_;
};

constexpr const char* kAcousticMaterialKey = "//CMDLOADACOUSTICMAT=";

// The acoustic materials' load commands of the section that `section` starts, in file order. They
// come after the layer keys, whose expressions may read the variables a material defines: they
// are run first.
std::vector<TLoadCommand> AcousticMaterialCommands(PascalTextReader section) {
  std::vector<TLoadCommand> commands;
  int lineCounter = 0;
  while (!section.Eof()) {
    double real = 0;
    int integer = 0, status = 0;
    std::string key, value;
    ReadKeyValueLine(section, real, integer, status, key, value, lineCounter);
    if (key == kAcousticMaterialKey) commands.push_back({key, value});
  }
  return commands;
}

// The recorded commands in file order, the acoustic materials' only when `materials`.
void RunRecorded(LoadCommandRunner& runner, const SolverSectionData& data, bool materials) {
  for (const TLoadCommand& c : data.LoadCommands)
    if (c.Key == "//CMDMACROMODEL=") runner.lastMacroModel = &c;
  for (const TLoadCommand& c : data.LoadCommands)
    if (materials || c.Key != kAcousticMaterialKey) runner.Run(c);
  runner.LogUnopened();
}

} // namespace

void RunLoadCommands(const std::string& fileName, SolverSectionData& data, SolverSectionHost& host) {
  data.UnopenedDocuments.clear();
  LoadCommandRunner runner{fileName, data, host};
  RunRecorded(runner, data, true);
}

TSectionMaterials SectionAcousticMaterials(const PascalTextReader& section, const std::string& fileName,
                                           TProjectWindows& windows) {
  TSectionMaterials found;
  const std::vector<TLoadCommand> commands = AcousticMaterialCommands(section.Copy());
  if (commands.empty()) return found;
  SolverSectionHost headless;
  SolverSectionHost* windowsHost = windows.SectionHost();
  SolverSectionHost& host = windowsHost ? *windowsHost : headless;
  SolverSectionData unused;
  LoadCommandRunner runner{fileName, unused, host};
  for (const TLoadCommand& c : commands) {
    const std::string name = runner.Locate(c.Value);
    // Only the documents the load commands open: each once, and no more than they open.
    if (!runner.Opens(c, kAcousticMaterialKey, name)) continue;
    try {
      for (auto& parameter : host.AcousticMaterialParameters(name))
        found.Parameters.push_back(std::move(parameter));
    } catch (const std::exception& e) {
      found.Unreadable.push_back({name, e.what()});
    }
  }
  return found;
}

TLoadedSectionMaterials LoadSectionAcousticMaterials(const PascalTextReader& r, const std::string& fileName,
                                                     TProjectServices& services) {
  const std::vector<TLoadCommand> commands = AcousticMaterialCommands(r.Copy());
  if (commands.empty()) return {};
  TProjectWindows& windows = services;
  LoggingSectionHost headless;
  SolverSectionHost* windowsHost = windows.SectionHost();
  TProjectSectionHost host(windowsHost ? *windowsHost : headless, services);
  SolverSectionData& data = ProjectSolverData;
  LoadCommandRunner runner{fileName, data, host};
  // Each document a command makes would have the browser's whole tree drawn again: it is shown
  // once, when the commands have run.
  const TBrowserRefreshHeld held;
  data.UnopenedDocuments.clear();
  for (const TLoadCommand& c : commands)
    runner.Run(c);
  // The read starts the lists of the section afresh.
  TLoadedSectionMaterials loaded{std::move(data.UnopenedDocuments)};
  data.UnopenedDocuments.clear();
  return loaded;
}

void ReadProjectSolverSection(PascalTextReader& r, const std::string& fileName, TProjectServices& services) {
  TLoadedSectionMaterials materials = LoadSectionAcousticMaterials(r, fileName, services);
  ReadProjectSolverSection(r, fileName, services, std::move(materials));
}

void ReadProjectSolverSection(PascalTextReader& r, const std::string& fileName, TProjectServices& services,
                              TLoadedSectionMaterials materials) {
  TProjectWindows& windows = services;
  LoggingSectionHost headless;
  SolverSectionHost* windowsHost = windows.SectionHost();
  TProjectSectionHost host(windowsHost ? *windowsHost : headless, services);
  SolverSectionData& data = ProjectSolverData;
  LoadCommandRunner runner{fileName, data, host};
  std::vector<TLoadCommand> unopenedMaterials = std::move(materials.Unopened);
  try {
    ReadSolverSection(r, fileName, data, host);
  } catch (const std::exception& e) {
    // A layer value whose expression cannot be evaluated ends the section like any other fault.
    if (FileErrorText.empty()) FileErrorText = e.what();
  }
  // The substrate window shows the project's sweep before the load commands: a circuit they
  // open starts from it.
  DataForm.ShowSolverData(data);
  {
    const TBrowserRefreshHeld held;
    data.UnopenedDocuments = std::move(unopenedMaterials);
    RunRecorded(runner, data, false);
  }
  // The window takes the project's lengths and, when its file was loaded, the port checks; a
  // calibration that failed to load leaves the project uncalibrated (the reader logged it).
  FmWaveguide.awg = ProjectSolverData.awg;
  FmWaveguide.shortLength = ProjectSolverData.shortLength;
  FmWaveguide.SetPortChecks(ProjectSolverData.CalibrationAtPort[0], ProjectSolverData.CalibrationAtPort[1]);
  SavedByVersion = ProjectSolverData.ProjectVersionText;
  ProjectRunOutputs.ResultsStamp = ProjectSolverData.ResultsStamp;
  windows.ShowInterpolationSettings(ProjectSolverData);
}

} // namespace quelmar
