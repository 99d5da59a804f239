// The program's command line: which file is opened, imported, loaded or computed, read from the
// arguments by the rules of the first activation (upper-case comparison of arguments and
// extension; a path with blanks may arrive split over several arguments), and the run of that
// plan with the tail that rebuilds stored results and loads the side files. The work around the
// core (opening and saving projects, circuits, GDSII, network data, side documents) is reached
// through TCommandLineHost. RunCommandLine is the headless program: "/R" is unattended, a failed
// open, mesh, run or save ends with a non-zero status and never saves over the project.
#pragma once

#include <string>
#include <vector>

#include "project/computation_command.h"
#include "project/side_files_load.h"

namespace quelmar {

enum class TCommandOp {
  OpenProject,     // ".KVX"
  OpenNetlist,     // ".NET"
  ImportGds,       // ".GDS" or "/G"
  LoadNetworkData, // extension beginning with S, Y or Z
  ExtensionError,  // no extension: "Unable to understand which kind of file is ..."
  BatchCompute,    // "/R": open, compute, save, exit
};

struct TCommandStep {
  TCommandOp Op;
  std::string File;
  bool operator==(const TCommandStep&) const = default;
};

struct TCommandLinePlan {
  bool Embedding = false; // "-EMBEDDING": an automation server, nothing else
  std::vector<TCommandStep> Steps;
  bool Tail = false; // results rebuild and side files of TailFile
  std::string TailFile;
  bool RunScripts = false; // the auto-run scripts are offered afterwards
};

// The extension as the platform's ExtractFileExt gives it: from the last "." of the file part,
// "" when there is none.
std::string ExtractFileExt(const std::string& path);
// The program's own option "--threads=N", a ceiling on the threads a run computes on (workers and
// BLAS threads together, below what the environment and the CPU affinity allow), is taken out of
// `args` wherever it stands and applied (with several, the smallest N); false, with `error` set,
// when N is not a whole number from 1 up. The first activation reads the arguments left.
inline constexpr const char* ThreadOptionPrefix = "--threads=";
bool TakeThreadOption(std::vector<std::string>& args, std::string& error);
// A program that takes this option also hands its limit to OpenBLAS before OpenBLAS loads: it
// starts a thread for every core as it loads, before main, and only its environment variable,
// read then, keeps those threads from ever existing (see command_line.cpp).

// The plan of the arguments (without the program name).
TCommandLinePlan PlanCommandLine(const std::vector<std::string>& args);

// What a command-line run needs beyond the computation.
class TCommandLineHost : public TComputationHost, public TSideFilesHost {
public:
  using TComputationHost::TComputationHost;
  // Project files (the project layer's OpenFile and Save2Click by default): false on any
  // failure, the open project and the file on disk left as they were.
  virtual bool OpenFile(const std::string& file);
  virtual bool Save2Click();
  virtual void Exit1Click() {}
  // Other documents; each reports its own failure (FileErrorText for network data).
  virtual void OpenNetlist(const std::string& file);
  virtual bool ImportGDSFile(const std::string& file); // false when nothing was imported
  virtual void LoadNetworkData(const std::string& file);
  virtual void MainWindowDefaultArrangement() {}
  // The tail's windows and side files.
  virtual void DrawShapes() {}
  void DisableResultCommands() override;                 // the editor's result commands, off until a run
  void SetOutFileName(const std::string& name) override; // DataForm.EOutFileName
  bool FileExists(const std::string& file) const override;
  bool RebuildStoredResults() override; // through the computation command's host (this one)
  void ShowProjectTitle(const std::string& file) override;
  bool KeepsAsymptoticInfo() override;
  void LoadAsymptoticInfo(const std::string& file) override;
  void LoadDescription(const std::string& file) override;
  void LoadGraphicSettings(const std::string& file) override;
  virtual void RunAutoRunScripts() {}
};

// Runs the plan of `args`; returns the process status: 0, or 1 when something the user asked for
// failed (an unattended computation that could not open, mesh, run or save; an unreadable file;
// an import that imported nothing).
int RunCommandLine(const std::vector<std::string>& args, TCommandLineHost& host);
// The headless program: unattended dialogs, every line of the message log on stderr once, as it
// arrives.
int RunCommandLine(const std::vector<std::string>& args);

inline constexpr const char* ImportedGdsHint =
    "Hint: File imported; review file and then enable \"real-time mesh\" from menu action to "
    "verify if further editiing is needed";

} // namespace quelmar
