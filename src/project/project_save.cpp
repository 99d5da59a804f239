#include <array>

#include "layout/solver_values.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/pascal_text.h"
#include "project/project_commands.h"
#include "project/project_format.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "project/solver_section_link.h"

namespace quelmar {

namespace {

// A side file copy or move that failed: the log says so and the data stays where it is.
void LogSideFileError(const std::string& what, const std::string& from, const std::string& to, int code) {
  ProjectLog("Error: " + what + " " + from + " could not be written as " + to + ": " + IOErrorMessage(code));
}

// The current distribution of the last run: a waiting ".tmp" file becomes the project's ".dat";
// under a new name an existing results file is copied.
void SaveResultsFile(const std::string& name, bool saveAs) {
  if (IsEmbeddedMode() && !FileExists(ChangeFileExt(DataFileName, ".dat")) &&
      DataFileName.find(ProgramFolder) == std::string::npos)
    DataFileName = ProgramFolder + DataFileName;
  const std::string target = ChangeFileExt(name, ".dat");
  const std::string waiting = ChangeFileExt(DataFileName, ".tmp");
  if (FileExists(waiting)) {
    // One rename replaces the old results; until it succeeds they stay as they were.
    const int code = MoveFile(waiting, target);
    if (code == 0)
      DataFileName = target;
    else
      LogSideFileError("results file", waiting, target, code);
  } else if (FileExists(DataFileName) && ProjectResultsExist() && saveAs) {
    const int code = CopyFile(DataFileName, target);
    if (code == 0)
      DataFileName = target;
    else
      LogSideFileError("results file", DataFileName, target, code);
  }
}

// The de-embedding standards of the last run ("TmpD" + side + EOutFileName) or, under a new name,
// of the previous name, copied to the new name's standard files. A temporary standard is
// removed only once its copy exists.
void SaveStandardFiles(const std::string& name, bool saveAs) {
  static constexpr std::array<const char*, 4> kSides = {"L", "R", "T", "B"};
  const std::string oldFolder = ExtractFilePath(ProjectFileName);
  const std::string newBase = ChangeFileExt(ExtractFileName(name), "");
  for (int side = 0; side < 4; ++side) {
    const int n = ProjectServices.StandardPortCount ? ProjectServices.StandardPortCount(side) : 0;
    const std::string suffix = ".y" + std::to_string(n) + "p";
    std::string source = oldFolder + "TmpD" + kSides[side] + DataFormFiles.EOutFileName + suffix;
    const std::string target = ExtractFilePath(name) + "D" + kSides[side] + "Y" + newBase + suffix;
    if (!FileExists(source)) {
      if (!saveAs) continue;
      source = oldFolder + "D" + kSides[side] + DataFormFiles.EOutFileName + suffix;
      if (!FileExists(source)) continue;
    }
    const int code = CopyFile(source, target);
    if (code != 0) {
      LogSideFileError("de-embedding standard", source, target, code);
      continue;
    }
    if (ExtractFileName(source).rfind("Tmp", 0) == 0) DeleteFile(source);
  }
}

void SaveAsymptoticFile(const std::string& name) {
  if (!(AsymptoticOn && KeepAsymptoticInfo && AsymptoticAvailable)) return;
  ProjectLog("Saving asymptotic information...It may take a few minutes; please wait...");
  ProcessMessages();
  if (ProjectServices.SaveAsymptoticInfo) ProjectServices.SaveAsymptoticInfo(ChangeFileExt(name, ".~mp"));
  ProjectLog(FileErrorText.empty() ? std::string("Successfully done") : "Error: " + FileErrorText);
}

} // namespace

std::string ProjectFileText(const std::string& fileName) {
  ProjectHeader header;
  header.LengthUnit = LengthUnit;
  header.BoxDimX = BoxDimX;
  header.BoxDimZ = BoxDimZ;
  header.NSubs = NSubs;
  header.ResultFrequencyCount = ResultFrequencyCount;
  header.SaveMatrix = DataFormFiles.CkSaveMatrix;
  ProjectSolverData.EmbeddedMode = IsEmbeddedMode();
  PascalTextWriter w;
  WriteProjectGeometry(w, header, ListaOggetti, ListaPorte, CollectVariableTable(), LayerNames);
  WriteProjectSolverSection(w, fileName);
  return w.Take();
}

bool SaveFile(const std::string& name) {
  const bool saveAs = name != ProjectFileName;

  if (!IsEmbeddedMode() && ProjectServices.AnimationPending && ProjectServices.AnimationPending()) {
    const std::string avi = ChangeFileExt(name, ".avi");
    if (MessageDlg("Save also animation as " + avi, mtConfirmation, mbYesNo, mrNo) == mrYes &&
        ProjectServices.SaveAnimation && !ProjectServices.SaveAnimation(avi))
      ProjectLog("Error: the animation could not be saved as " + avi);
  }

  const std::string previousMacroModel = ProjectSolverData.macroModelFIleName;
  ProjectSolverData.macroModelFIleName = ChangeFileExt(name, ".mmd");
  FileErrorText.clear();
  const std::string text = ProjectFileText(name);
  if (!FileErrorText.empty()) {
    Beep();
    ShowProjectError(FileErrorText);
    FileErrorText.clear();
  }
  // The file is replaced in one rename once the new one is complete and on disk.
  const int code = SaveFileAtomically(name, text);
  if (code != 0) {
    ShowProjectError("Error encountered while saving " + name);
    ProjectSolverData.macroModelFIleName = previousMacroModel;
    ProjectLog("Error encountered while saving " + name + ": " + IOErrorMessage(code));
    return false;
  }

  ProjectView.Caption = " ORLIX: loaded " + name;
  ProjectView.ApplicationTitle = " ORLIX: " + ExtractFileName(name);
  UpdateListUsedFiles(name);
  if (ProjectServices.SaveGraphicSettings) ProjectServices.SaveGraphicSettings(ChangeFileExt(name, ".gos"));
  if (ProjectSolverData.macromodelAvailable && ProjectServices.SaveMacroModel)
    ProjectServices.SaveMacroModel(ChangeFileExt(name, ".mmd"));
  SaveAsymptoticFile(name);
  SaveResultsFile(name, saveAs);
  if (ProjectResultsExist() && DataFormFiles.CkAutomaticDembd) SaveStandardFiles(name, saveAs);
  if (ProjectServices.SaveDescription) ProjectServices.SaveDescription(ChangeFileExt(name, ".des"));

  ProjectFileName = name;
  DataFormFiles.EOutFileName = "Y" + ChangeFileExt(ExtractFileName(name), "");
  ProjectModified = false;
  return true;
}

bool ToolBSaveClick() {
  if (!ProjectServices.ChooseSaveName) return false;
  const std::optional<std::string> chosen = ProjectServices.ChooseSaveName(ProjectFileName);
  if (!chosen || chosen->empty()) return false;
  const std::string& name = *chosen;
  if (FileExists(name) && name != ProjectFileName &&
      MessageDlg("File " + name + " does exist: overwrite? ", mtWarning, mbOKCancel, mrCancel) != mrOk)
    return false;
  if (FileVersion != kCurrentFileVersion && ResultFrequencyCount > 0 &&
      MessageDlg(
          "The active file belongs to a previous version of ORLIX; available results may be lost. Continue? ",
          mtWarning, mbOKCancel, mrCancel) == mrCancel)
    return false;
  return SaveFile(name);
}

bool Save2Click() {
  if (ProjectFileName.empty() || ExtractFileName(ProjectFileName) == kUntitledProject)
    return ToolBSaveClick();
  if (FileVersion != kCurrentFileVersion && ProjectResultsExist() &&
      MessageDlg(
          "The active file belong to a previous version of ORLIX; available results may be lost. Continue? ",
          mtWarning, mbOKCancel, mrCancel) != mrOk)
    return false;
  return SaveFile(ProjectFileName);
}

} // namespace quelmar
