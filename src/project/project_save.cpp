#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>

#include "layout/run_inputs.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/pascal_text.h"
#include "project/computation_command.h"
#include "project/output_lock.h"
#include "project/project_commands.h"
#include "project/project_file_on_disk.h"
#include "project/project_format.h"
#include "project/project_named_results.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "project/result_file_stamps.h"
#include "project/result_replacement.h"
#include "project/solver_section_link.h"
#include "project/substrate_window.h"
#include "solver/asymptotic_matrices.h"
#include "solver/current_file.h"
#include "solver/run_outputs.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// The first reason a side file of this save failed: the box of a save it fails gives it.
std::string sideFileFault;

// A side file of the save that failed: the log says why, and the data stays where it is.
void NoteSideFileFault(const std::string& reason) {
  LogAdd("Error: " + reason);
  if (sideFileFault.empty()) sideFileFault = reason;
  SaveSideFilesComplete = false;
}

// A side file copy or move that failed.
void LogSideFileError(const std::string& what, const std::string& from, const std::string& to, int code) {
  NoteSideFileFault(what + " " + from + " could not be written as " + to + ": " + IOErrorMessage(code));
}

// A file of the last run, waiting under a hidden name of the program's, that could not be put in
// place: the user knows the file by its own name, never by the hidden one.
void LogPlacementError(const std::string& what, const std::string& target, int code) {
  NoteSideFileFault(code == IoCode::kNotRegularFile
                        ? "the " + what + " " + WriteErrorText(target, code)
                        : "the " + what + " " + target + " could not be written: " + IOErrorMessage(code));
}

// The current distribution of the last run: the file this program's run left waiting becomes the
// project's ".dat"; under a new name an existing results file is copied. A ".tmp" of the
// project's name that this program did not write (another process's run) is never taken.
// Returns whether results were placed beside `name` (moved from the run or copied).
bool SaveResultsFile(const std::string& name, bool saveAs, TResultReplacement& replacement,
                     TProjectWindows& windows) {
  if (windows.EmbeddedMode() && !FileExists(ChangeFileExt(DataFileName, ".dat")) &&
      DataFileName.find(ProgramFolder) == std::string::npos)
    DataFileName = ProgramFolder + DataFileName;
  const std::string target = ChangeFileExt(name, ".dat");
  const std::string& waiting = ProjectRunOutputs.Current.Hidden;
  if (!waiting.empty() && FileExists(waiting)) {
    // One rename replaces the old results; until it succeeds they stay as they were.
    const int code = replacement.Move(waiting, target);
    if (code == 0) {
      DataFileName = target;
      return true;
    }
    LogPlacementError("results file", target, code);
  } else if (!waiting.empty()) {
    NoteSideFileFault("the results file " + target + " of the last computation is gone (" + waiting +
                      " was removed by another program); compute the project again");
  } else if (DataForm.CkSaveMatrix && FileExists(DataFileName) && ProjectResultsExist() && saveAs) {
    const int code = replacement.Copy(DataFileName, target);
    if (code == 0) {
      DataFileName = target;
      return true;
    }
    LogSideFileError("results file", DataFileName, target, code);
  }
  return false;
}

// Whether the last run left Touchstone outputs under hidden names.
bool OutputsStaged() {
  const auto& staged = ProjectRunOutputs.Staged;
  return std::any_of(staged.begin(), staged.end(),
                     [](const TRunOutputFile& o) { return o.Hidden != o.Final; });
}

// Where a staged Touchstone output goes when the project is saved as `name`. The run named its
// outputs after the project it had ("<out>" and "Deemb<out>", out = "Y" + its base name, beside
// it): under a new name they follow the project, so that the previous project's saved results
// stay as they were and the new one gets its own. A name the user chose for the outputs keeps it.
std::string StagedOutputTarget(const TRunOutputFile& o, const std::string& name) {
  if (SameCanonicalName(name, ProjectFileName) ||
      ExtractFilePath(CanonicalFileName(o.Final)) != ExtractFilePath(CanonicalFileName(ProjectFileName)))
    return o.Final;
  const std::string oldOut = "Y" + ChangeFileExt(ExtractFileName(ProjectFileName), "");
  const std::string newOut = "Y" + ChangeFileExt(ExtractFileName(name), "");
  const std::string leaf = ExtractFileName(o.Final);
  const std::string ext = ExtractFileExt(leaf);
  for (const char* prefix : {"", "Deemb"})
    if (leaf == prefix + oldOut + ext) return ExtractFilePath(name) + prefix + newOut + ext;
  return o.Final;
}

// The result files the saved project names (without folder): those this save placed, or those
// of the open project's results it keeps. A file it did not write, or one another program put
// under a name of the project, is never named.
using TClaimedOutputs = std::set<std::string>;

// The Touchstone outputs of the last run placed for the project saved as `name`: a staged one is
// renamed into place, one the run wrote under its name (an unstaged run) goes with a new name as a
// copy. False when one could not be placed (the rest stay staged), or when a staged file is gone
// (another program removed it): the save then names none of the run's results.
bool PublishRunOutputs(const std::string& name, TResultReplacement& replacement, TClaimedOutputs& claimed) {
  for (const TRunOutputFile& o : ProjectRunOutputs.Staged) {
    const std::string target = StagedOutputTarget(o, name);
    if (o.Hidden == o.Final) {
      if (!FileExists(o.Final)) continue;
      if (target != o.Final) {
        if (const int code = replacement.Copy(o.Final, target); code != 0) {
          LogSideFileError("result file", o.Final, target, code);
          continue;
        }
      }
    } else if (!FileExists(o.Hidden)) {
      NoteSideFileFault("the result file " + target + " of the last computation is gone (" + o.Hidden +
                        " was removed by another program); compute the project again");
      return false;
    } else if (const int code = replacement.Move(o.Hidden, target); code != 0) {
      LogPlacementError("result file", target, code);
      return false;
    }
    claimed.insert(ExtractFileName(target));
  }
  return true;
}

// Whether the results held come from a run since the last save or open (its outputs, placed or
// not), rather than from the files the project names.
bool ResultsOfARun() {
  const auto wrote = [](const TRunOutputFile& f) { return !f.Hidden.empty() || !f.Final.empty(); };
  const TRunOutputs& o = ProjectRunOutputs;
  return !o.Staged.empty() || wrote(o.Current) || std::any_of(o.Standards.begin(), o.Standards.end(), wrote);
}

// The Touchstone outputs beside the open project that hold its results: those the project names
// with their sums, as they still are; a project that names none (written before the sums were
// kept) holds every output of its name.
TResultFileStamps NamedOutputs() {
  TResultFileStamps named;
  for (const std::string& text : ProjectSolverData.ResultsFiles)
    if (const auto stamp = ParseResultFileStamp(text)) named.push_back(*stamp);
  TResultFileStamps present = StampProjectOutputs(ProjectFileName);
  if (named.empty()) return present;
  std::erase_if(present,
                [&](const auto& p) { return std::find(named.begin(), named.end(), p) == named.end(); });
  return present;
}

// The results the open project holds from its files: under its own name they stay and are named
// again; under a new name each goes along as a copy ("Y<old>.Y2p" becomes "Y<new>.Y2p").
void KeepNamedOutputs(const std::string& name, bool saveAs, TResultReplacement& replacement,
                      TClaimedOutputs& claimed) {
  const std::string oldBase = ChangeFileExt(ExtractFileName(ProjectFileName), "");
  const std::string newBase = ChangeFileExt(ExtractFileName(name), "");
  for (const auto& [leaf, sum] : NamedOutputs()) {
    if (!saveAs) {
      claimed.insert(leaf);
      continue;
    }
    // "<prefix><old base>.<ext>": StampProjectOutputs finds no other.
    const std::string ext = ExtractFileExt(leaf);
    const std::string prefix = leaf.substr(0, leaf.size() - oldBase.size() - ext.size());
    const std::string target = ExtractFilePath(name) + prefix + newBase + ext;
    const std::string source = ExtractFilePath(ProjectFileName) + leaf;
    if (const int code = replacement.Copy(source, target); code != 0)
      LogSideFileError("result file", source, target, code);
    else
      claimed.insert(ExtractFileName(target));
  }
}

constexpr std::array<const char*, 4> kSides = {"L", "R", "T", "B"};
// The stamp the project names: that of the results it holds, when the results file beside it
// holds exactly those; else none, so that a stale or missing file is never taken for them.
std::uint64_t StampToName(const std::string& name) {
  const std::uint64_t results = ProjectRunOutputs.ResultsStamp;
  if (results == 0) return 0;
  const auto stamp = ReadResultsStamp(ChangeFileExt(name, ".dat"));
  return stamp && *stamp == results ? results : 0;
}

// ".y2p" of "x/TmpDLYa.Y2p": the standards' extension as the project names them.
std::string LowerExtension(const std::string& path) {
  std::string ext = ExtractFileExt(path);
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The de-embedding standards of the last run (hidden until now), placed under the standard files
// of `name` ("D" + side + "Y" + name, with the standard's own ".y<n>p").
void SaveStandardFiles(const std::string& name, TResultReplacement& replacement, TClaimedOutputs& claimed) {
  const std::string newBase = ChangeFileExt(ExtractFileName(name), "");
  for (int side = 0; side < 4; ++side) {
    const TRunOutputFile& standard = ProjectRunOutputs.Standards[static_cast<std::size_t>(side)];
    if (standard.Hidden.empty()) continue;
    // The run's hidden name ends in its private suffix: the extension is that of the standard's name.
    const std::string suffix =
        LowerExtension(!standard.Final.empty() ? standard.Final : ChangeFileExt(standard.Hidden, ""));
    const std::string target = ExtractFilePath(name) + "D" + kSides[side] + "Y" + newBase + suffix;
    if (!FileExists(standard.Hidden)) {
      NoteSideFileFault("the de-embedding standard " + target + " of the last computation is gone (" +
                        standard.Hidden + " was removed by another program)");
      continue;
    }
    if (const int code = replacement.Move(standard.Hidden, target); code != 0)
      LogPlacementError("de-embedding standard", target, code);
    else
      claimed.insert(ExtractFileName(target));
  }
}

// Removes the output `path` through the save's replacement, and logs what it held (`whose`) and what
// the saved project holds instead; one that stays fails the save's side files.
void RemoveOutput(TResultReplacement& replacement, const std::string& what, const std::string& path,
                  const std::string& whose, const std::string& instead) {
  if (const int code = replacement.Remove(path); code != 0) {
    NoteSideFileFault("the " + what + " " + path + " of " + whose +
                      " could not be removed: " + IOErrorMessage(code));
  } else {
    LogAdd("The " + what + " " + path + " of " + whose + " has been removed: " + instead);
  }
}

// Every file under one of the project's output names beside `name` that this save did not place,
// kept aside until the project is in place; `whose` and `instead` say why it goes. A link at such a
// name is not a file of ours and stays.
void RemoveUnclaimedOutputs(const std::string& name, const TClaimedOutputs& claimed,
                            TResultReplacement& replacement, const std::string& whose,
                            const std::string& instead) {
  const std::string folder = ExtractFilePath(name);
  for (const auto& output : StampProjectOutputs(name))
    if (!claimed.contains(output.first) && RegularFile(folder + output.first))
      RemoveOutput(replacement, "result file", folder + output.first, whose, instead);
}

// The results of a run are the project's whole set: once its Touchstone outputs are placed, a file
// under one of its output names beside `name` that the save did not place (the de-embedded results or a
// standard an earlier computation wrote, which this run refused or did not compute; a raw file of another
// port count) holds another computation's results and goes, kept aside until the project naming the new set
// is in place. A link at such a name is not a file of ours and stays.
void RemoveEarlierOutputs(const std::string& name, const TClaimedOutputs& claimed,
                          TResultReplacement& replacement) {
  RemoveUnclaimedOutputs(name, claimed, replacement, "an earlier computation",
                         "the results saved with " + ExtractFileName(name) + " do not include it");
}

// The project saved under its own name without results, because its structure changed since the
// results its file names were computed: each file it named that still holds exactly what it named
// (the sum it recorded, the results file's stamp) holds another structure's results and goes, kept
// aside until the project without them is in place. A file it did not name, one whose bytes changed
// since, one this save placed, and a link at such a name stay.
void RemoveResultsOfAnEarlierStructure(const std::string& name, const TClaimedOutputs& claimed,
                                       TResultReplacement& replacement) {
  const std::string whose = "the structure before its last changes";
  const std::string instead = ExtractFileName(name) + " is saved without results";
  TResultFileStamps named;
  for (const std::string& text : ProjectSolverData.ResultsFiles)
    if (const auto stamp = ParseResultFileStamp(text)) named.push_back(*stamp);
  // Only the project's own output names: a project file cannot make a save remove anything else.
  const std::string folder = ExtractFilePath(name);
  for (const auto& output : StampProjectOutputs(name))
    if (!claimed.contains(output.first) && std::find(named.begin(), named.end(), output) != named.end() &&
        RegularFile(folder + output.first))
      RemoveOutput(replacement, "result file", folder + output.first, whose, instead);
  const std::string dat = ChangeFileExt(name, ".dat");
  if (ProjectSolverData.ResultsStamp != 0 && RegularFile(dat) &&
      ReadResultsStamp(dat) == ProjectSolverData.ResultsStamp)
    RemoveOutput(replacement, "results file", dat, whose, instead);
}

// Whether the results file `dat` holds the results stamped `stamp` (0: none named).
bool ResultsFileHolds(const std::string& dat, std::uint64_t stamp) {
  return stamp != 0 && RegularFile(dat) && ReadResultsStamp(dat) == stamp;
}

// Why a file of the project that a Save As replaces goes, for its log line.
std::string ReplacedProjectOwner(const std::string& name) {
  return "the project " + ExtractFileName(name) + " that this save replaces";
}
constexpr const char* kNotInReplacingProject = "the project saved in its place does not include it";

// Save As over another project's file: the result files that project named, each while it still
// holds exactly what was named (its sum, the results file's stamp), were its results, and the file
// that named them is being replaced. Each one this save did not place goes, read-only or not, kept
// aside until the project is in place. A file it did not name (a note or a measurement of the
// user's under such a name, the files beside a file that is no project or was never computed), one
// whose bytes changed since, and a link at such a name stay. (Its ".~mp" goes with
// RemoveStaleAsymptoticFile.)
void RemoveResultsOfAReplacedProject(const std::string& name, const TNamedResults& replaced,
                                     const TClaimedOutputs& claimed, bool resultsPlaced,
                                     TResultReplacement& replacement) {
  const std::string whose = ReplacedProjectOwner(name);
  const std::string folder = ExtractFilePath(name);
  for (const auto& output : StampProjectOutputs(name))
    if (!claimed.contains(output.first) &&
        std::find(replaced.Files.begin(), replaced.Files.end(), output) != replaced.Files.end() &&
        RegularFile(folder + output.first))
      RemoveOutput(replacement, "result file", folder + output.first, whose, kNotInReplacingProject);
  const std::string dat = ChangeFileExt(name, ".dat");
  if (!resultsPlaced && ResultsFileHolds(dat, replaced.ResultsStamp))
    RemoveOutput(replacement, "results file", dat, whose, kNotInReplacingProject);
}

// Returns whether the ".~mp" beside `name` now holds this project's asymptotic information.
bool SaveAsymptoticFile(const std::string& name, TProjectSideFiles& sideFiles) {
  if (!(AsymptoticOn && KeepAsymptoticInfo && AsymptoticAvailable)) return false;
  // A tail of other inputs (the stack or the structure changed since it was computed) is no tail of
  // this project: a reopen would take it for one.
  if (ProjectTailCache.inputs && *ProjectTailCache.inputs != TailInputsFingerprint()) return false;
  LogAdd("Saving asymptotic information...It may take a few minutes; please wait...");
  ProcessMessages();
  if (sideFiles.KeepsAsymptoticInfo()) sideFiles.SaveAsymptoticInfo(ChangeFileExt(name, ".~mp"));
  LogAdd(FileErrorText.empty() ? std::string("Successfully done") : "Error: " + FileErrorText);
  // The writer leaves the file alone while "&Save EM computation" is unchecked.
  return FileErrorText.empty() && sideFiles.KeepsAsymptoticInfo() && DataForm.CkSaveMatrix;
}

// Where a Save As puts the project, and what of the files beside it belonged to the project file
// there before.
struct TSaveTarget {
  bool SaveAs = false;
  bool ReplacesAnotherProject = false; // a file stands at the name
  TNamedResults Replaced;              // the results that file names
  bool ReplacedResultsHeld = false;    // its results file holds them still
};

// The ".~mp" is read back whenever the results beside it are: one left from an earlier save
// would pair that run's asymptotic matrices (another substrate or mesh of the same size) with
// results computed without them. It goes when this save placed other results beside it, or took
// over a name with no project file there; an unchanged results file keeps its own. Over another
// project's file it goes with that project's results file, read-only or not as its other result
// files; a file that is no project, or named no results, leaves it to the user.
void RemoveStaleAsymptoticFile(const std::string& name, bool resultsPlaced, const TSaveTarget& target,
                               TResultReplacement& replacement) {
  const std::string mp = ChangeFileExt(name, ".~mp");
  if (!FileExists(mp)) return;
  if (target.ReplacedResultsHeld && RegularFile(mp)) {
    RemoveOutput(replacement, "asymptotic information", mp, ReplacedProjectOwner(name),
                 kNotInReplacingProject);
    return;
  }
  if (!(resultsPlaced || (target.SaveAs && !target.ReplacesAnotherProject))) return;
  // A file made read-only is kept, as the save keeps every read-only file it would replace. The
  // results are saved all the same: the run asked nothing of that file, so it does not fail them.
  if (IsReadOnlyFile(mp)) {
    LogAdd("Warning: the asymptotic information " + mp + " of an earlier run is read-only and was kept");
    return;
  }
  if (const int code = replacement.Remove(mp); code != 0) {
    NoteSideFileFault("the asymptotic information " + mp +
                      " of an earlier run could not be removed: " + IOErrorMessage(code));
  }
}

// The results the project names from the files beside it (no run's outputs wait for this save):
// whether their results file now holds another run's results, which another program computed and
// saved under the project's name meanwhile. The save can then keep none of them.
bool NamedResultsReplaced() {
  if (ResultsOfARun() || ProjectRunOutputs.ResultsStamp == 0) return false;
  const auto stamp = ReadResultsStamp(DataFileName);
  return stamp && *stamp != ProjectRunOutputs.ResultsStamp;
}

// An existing file is written over unasked only when it is the project's own: the one it was read
// from or saved to. A new project is offered under a name that an earlier project may hold.
bool MayWriteOver(const std::string& name) {
  if (!FileExists(name) || (SameCanonicalName(name, ProjectFileName) && IsProjectsOwnFile(name))) return true;
  return MessageDlg("File " + name + " does exist: overwrite? ", mtWarning, mbOKCancel, mrCancel) == mrOk;
}

} // namespace

std::string ProjectFileText(TProjectWindows& windows, bool withResults) {
  ProjectHeader header;
  header.LengthUnit = LengthUnit;
  header.BoxDimX = BoxDimX;
  header.BoxDimZ = BoxDimZ;
  header.NSubs = NSubs;
  // Results computed before the last edit of the structure are not the saved project's.
  const bool keepResults = withResults && !ResultsOutOfDate();
  header.ResultFrequencyCount = keepResults ? ResultFrequencyCount : 0;
  header.SaveMatrix = DataForm.CkSaveMatrix;
  ProjectSolverData.EmbeddedMode = windows.EmbeddedMode();
  // The results file holds the currents of the store's frequencies in store order; reopening
  // rebuilds each from the frequencies named with them, so they are the store's own list, not
  // the sweep's. Results read back from the file but not rebuilt are still described by the
  // frequencies read with them.
  if (keepResults && !FrequencyList.empty())
    ProjectSolverData.StoreFrequencies = FrequencyList;
  else if (!keepResults)
    ProjectSolverData.StoreFrequencies = UserFrequencyList;
  PascalTextWriter w;
  WriteProjectGeometry(w, header, ListaOggetti, ListaPorte, CollectVariableTable(), LayerNames);
  WriteProjectSolverSection(w, windows);
  return w.Take();
}

bool SaveSideFilesComplete = true;

bool ResultsFileBelongsToProject(const std::string& datName, bool exists) {
  if (!exists) {
    if (ProjectRunOutputs.ResultsStamp != 0 && ResultFrequencyCount > 0)
      LogAdd("The results file " + datName + " of this project is missing: its results cannot be loaded");
    return false;
  }
  // A file without a readable header is left to the reader, which reports what is wrong with it.
  const auto stamp = ReadResultsStamp(datName);
  if (!stamp || *stamp == ProjectRunOutputs.ResultsStamp) return true;
  LogAdd("The results file " + datName +
         " does not belong to this project (it holds the results of another run): they are not loaded");
  return false;
}

bool SaveFile(const std::string& name, TProjectServices& services) {
  // Its name is written into the project file and names the files beside it.
  if (const std::string fault = ProjectNameFault(name); !fault.empty()) {
    ShowProjectError("Error encountered while saving " + ShowLineBreaks(name) + ": " + fault);
    return false;
  }
  // Nothing is written over newer work of another program unasked, side files included. When that
  // program's run replaced the results the project names, the question says they are not kept.
  const bool resultsReplaced = NamedResultsReplaced();
  if (!MayOverwriteProjectFile(name, resultsReplaced ? ResultsReplacedConsequence : "")) return false;
  // The project's own file however its name is spelt ("p.kvx" opened, "/d/p.kvx" chosen).
  TSaveTarget target;
  target.SaveAs = !SameCanonicalName(name, ProjectFileName);
  target.ReplacesAnotherProject = target.SaveAs && FileExists(name);
  const bool saveAs = target.SaveAs;
  SaveSideFilesComplete = true;
  sideFileFault.clear();
  // Every failure's box says why, and the log keeps it (the desktop's boxes are not logged).
  const auto refuse = [&](const std::string& reason) {
    LogAdd("Error encountered while saving " + name + ": " + reason);
    ShowProjectError("Error encountered while saving " + name + ": " + reason);
    return false;
  };
  // A project file made read-only is kept, and so is everything saved beside it.
  if (IsReadOnlyFile(name)) return refuse("the file is read-only");
  // Nor is a folder, a FIFO, a device or a socket at the name replaced by the project.
  if (const int code = ReplaceableName(name)) return refuse(WriteErrorText(name, code));

  if (!services.EmbeddedMode() && services.AnimationPending()) {
    const std::string avi = ChangeFileExt(name, ".avi");
    if (MessageDlg("Save also animation as " + avi, mtConfirmation, mbYesNo, mrNo) == mrYes &&
        !services.SaveAnimation(avi))
      LogAdd("Error: the animation could not be saved as " + avi);
  }

  // From the first file replaced to the last put back, no other run of the project computes or
  // saves, and no other program's open puts back what this save kept aside. A folder that cannot
  // hold the lock file keeps no one out, as before.
  TOutputNamesLock lock;
  if (lock.TryLock(name) == TOutputNamesLock::Result::Busy)
    return refuse(std::string("the project") + ProjectHeldReason);
  // What the file at the name named, read before anything beside it is replaced.
  if (target.ReplacesAnotherProject) {
    target.Replaced = NamedResultsOfProjectFile(name);
    target.ReplacedResultsHeld = ResultsFileHolds(ChangeFileExt(name, ".dat"), target.Replaced.ResultsStamp);
  }
  const std::string previousMacroModel = ProjectSolverData.macroModelFIleName;
  const std::string previousDataFileName = DataFileName;
  // Every result file replaced from here on is kept until the project naming the new ones is in
  // place: a failure puts them back, and so does the next open after a kill.
  TResultReplacement replacement(name);
  const auto fail = [&](const std::string& detail = std::string()) {
    // The folder is as before the save when the box tells of the failure.
    replacement.RollBack();
    ProjectSolverData.macroModelFIleName = previousMacroModel;
    DataFileName = previousDataFileName;
    // A side file that failed has logged its reason already.
    if (detail.empty()) {
      ShowProjectError("Error encountered while saving " + name +
                       (sideFileFault.empty() ? "" : ": " + sideFileFault));
      return false;
    }
    return refuse(detail);
  };
  ProjectSolverData.macroModelFIleName = ChangeFileExt(name, ".mmd");
  // The side files first: the project file, renamed into place last, names only what is there.
  // Each is kept as it was until then, so that a save that fails leaves the charts, the macro
  // model and the description of the project that is still on disk.
  replacement.Keep(ChangeFileExt(name, ".gos"));
  services.SaveGraphicSettings(ChangeFileExt(name, ".gos"));
  if (ProjectSolverData.macromodelAvailable) {
    replacement.Keep(ChangeFileExt(name, ".mmd"));
    services.SaveMacroModel(ChangeFileExt(name, ".mmd"));
  }
  replacement.Keep(ChangeFileExt(name, ".~mp"));
  const bool tailSaved = SaveAsymptoticFile(name, services);
  // Everything the run staged is written by now: its Touchstone outputs go into place with the
  // results file, and the project, which stamps them all, goes last.
  const bool outputSet = OutputsStaged();
  const bool runResults = ResultsOfARun();
  TClaimedOutputs claimed;
  // Results of the structure before the last edits stay out of the saved project, and none of
  // their files goes beside it: reopened, they would be shown as the results of a structure they
  // were never computed for. That holds for results held in the program and for those the project
  // file names without their being loaded.
  const bool outOfDate =
      ResultsOutOfDate() || (!ProjectResultsExist() && ResultFrequencyCount > 0 && NamedResultsVoidedSince());
  const bool keepResults = !outOfDate && !resultsReplaced;
  if (outOfDate)
    LogAdd("The results of the last computation do not match the changed structure: " + name +
           " is saved without them");
  else if (resultsReplaced)
    LogAdd("The results file " + DataFileName + " holds the results of another program's run, no longer " +
           "those this project names: " + name + " is saved without results");
  // The results file and the project stay as they were.
  if (keepResults && !PublishRunOutputs(name, replacement, claimed)) return fail();
  const bool resultsPlaced = keepResults && SaveResultsFile(name, saveAs, replacement, services);
  // An unattended run's set whose results file could not follow its Touchstone files.
  if (outputSet && !SaveSideFilesComplete) return fail();
  if (!tailSaved) RemoveStaleAsymptoticFile(name, resultsPlaced, target, replacement);
  // The "Automatic Deembed" box is DeembedOn itself.
  if (keepResults && ProjectResultsExist() && DeembedOn) SaveStandardFiles(name, replacement, claimed);
  // Results read from the files go along with a new name, every file the project names.
  if (keepResults && ProjectResultsExist() && !runResults)
    KeepNamedOutputs(name, saveAs, replacement, claimed);
  // A run that could not write its set staged none: the files beside the project stay as they were.
  // Over another project's file, only what that project named goes (below).
  if (keepResults && runResults && !ProjectRunOutputs.Staged.empty() && !target.ReplacesAnotherProject)
    RemoveEarlierOutputs(name, claimed, replacement);
  if (!saveAs && !(keepResults && ResultFrequencyCount > 0) && IsProjectsOwnFile(name) &&
      NamedResultsVoidedSince())
    RemoveResultsOfAnEarlierStructure(name, claimed, replacement);
  if (target.ReplacesAnotherProject)
    RemoveResultsOfAReplacedProject(name, target.Replaced, claimed, resultsPlaced, replacement);
  // Nor its standards (one kept read-only, say): the whole set goes back.
  if (outputSet && !SaveSideFilesComplete) return fail();
  replacement.Keep(ChangeFileExt(name, ".des"));
  services.SaveDescription(ChangeFileExt(name, ".des"));

  FileErrorText.clear();
  ProjectSolverData.ResultsStamp = keepResults ? StampToName(name) : 0;
  ProjectSolverData.ResultsFiles.clear();
  if (keepResults && ProjectResultsExist())
    for (const auto& stamp : StampProjectOutputs(name))
      if (claimed.contains(stamp.first)) ProjectSolverData.ResultsFiles.push_back(ResultFileStampText(stamp));
  std::string text;
  try {
    text = ProjectFileText(services, keepResults);
  } catch (const std::invalid_argument& e) {
    return fail(e.what());
  }
  if (!FileErrorText.empty()) {
    Beep();
    ShowProjectError(FileErrorText);
    FileErrorText.clear();
  }
  // The file is replaced in one rename once the new one is complete and on disk.
  const int code = SaveFileAtomically(name, text);
  if (code != 0) return fail(WriteErrorText(name, code));
  NoteProjectFileBytes(name, text);
  replacement.Commit();
  // What the run left waiting is in place now; its stamp stays that of the results. Results out
  // of date never will be: their hidden files and the lock of the outputs go now, and the project
  // holds them no longer, though the windows may still draw them marked: putting back the setting
  // that made them out of date does not make the project hold them again.
  if (!keepResults) DiscardProjectRunOutputs();
  if (outOfDate) MarkResultsStale(StaleResults | StaleResultFrequencies);
  DiscardStagedRunOutputs();
  const auto placed = [](TRunOutputFile& f) {
    if (!f.Hidden.empty() && !FileExists(f.Hidden)) f = {};
  };
  placed(ProjectRunOutputs.Current);
  for (TRunOutputFile& standard : ProjectRunOutputs.Standards)
    placed(standard);
  ReleaseProjectOutputsLockWhenSaved();

  ProjectView.Caption = " ORLIX: loaded " + name;
  SetProjectApplicationTitle(" ORLIX: " + ExtractFileName(name), services);
  UpdateListUsedFiles(name);
  ProjectFileName = name;
  DataForm.EOutFileName = "Y" + ChangeFileExt(ExtractFileName(name), "");
  ClearProjectModified();
  NoteNamedResultsCurrent();
  // The file holds a number on every line now: the values in force.
  LinesWithoutNumber.clear();
  return true;
}

bool ToolBSaveClick(TProjectServices& services) {
  const std::optional<std::string> chosen = services.ChooseSaveName(ProjectFileName);
  if (!chosen || chosen->empty()) return false;
  const std::string& name = *chosen;
  if (!MayWriteOver(name)) return false;
  if (FileVersion != kCurrentFileVersion && ResultFrequencyCount > 0 &&
      MessageDlg(
          "The active file belongs to a previous version of ORLIX; available results may be lost. Continue? ",
          mtWarning, mbOKCancel, mrCancel) == mrCancel)
    return false;
  return SaveFile(name, services);
}

bool Save2Click(TProjectServices& services) {
  std::string name = ProjectFileName;
  // A named project is saved under its name at once; only an untitled one asks for a name.
  if (ProjectFileName.empty() || ExtractFileName(ProjectFileName) == kUntitledProject) {
    const std::optional<std::string> chosen = services.ChooseSaveName(ProjectFileName);
    if (!chosen || chosen->empty()) return false;
    if (!MayWriteOver(*chosen)) return false;
    name = *chosen;
  }
  if (FileVersion != kCurrentFileVersion && ProjectResultsExist() &&
      MessageDlg(
          "The active file belong to a previous version of Orlix; available results may be lost. Continue? ",
          mtWarning, mbOKCancel, mrCancel) != mrOk)
    return false;
  return SaveFile(name, services);
}

} // namespace quelmar
