// Saving and opening a project: SaveFile writes the ".kvx" file and its side files, the Save As
// and Save commands ask for the name and guard against overwriting and against losing results
// of an older format, OpenFile replaces the open project by a file of any of the fifteen formats
// and the Open command wraps it with the save prompt, the results rebuild offer and the side
// files. Every function reports to the user through the platform's dialogs, reaches the windows
// and side files through the services handed in (the program's by default) and returns whether
// it succeeded. A project is never lost: the file is replaced only once the new one is complete,
// ProjectModified is cleared only after that, and a file that cannot be read whole leaves the
// open project as it was.
#pragma once

#include <functional>
#include <string>

#include "project/project_services.h"

namespace quelmar {

// Why a project whose file name holds a CR, LF or NUL is neither opened nor saved: the name goes
// into the project file and the files beside it, one a line.
inline constexpr const char* LineBreakInNameText =
    "a project name with a line break or a NUL character cannot be written into the project's files";
// Why a project whose name holds a backslash is neither opened nor saved: names read from project
// files take a backslash for a folder's end, so the project's outputs would be named otherwise than
// the project, or refused.
inline constexpr const char* BackslashInNameText =
    "a project name with a backslash cannot name the project's output files";
// Why a project cannot be opened or saved under this file name ("" when it can).
std::string ProjectNameFault(const std::string& fileName);

// The whole project file text (geometry part and solver-settings section), naming the results'
// frequencies unless they are out of date or `withResults` is false. A name or expression that
// cannot be written on its line: std::invalid_argument.
std::string ProjectFileText(TProjectWindows& windows = ProgramProjectServices(), bool withResults = true);

// Writes the project to `name` and its side files beside it. On failure the old file stays,
// ProjectModified stays set, the name does not change and "Error encountered while saving " +
// name is shown; false is returned.
// The side files are written first and the project file is renamed into place last, so that a
// save cut short leaves the previous project (whose results-file stamp then tells a newer ".dat"
// apart). SaveSideFilesComplete is false after a save in which a results or standard file could
// not be written (logged); the project then names no results file. The project names only the
// result files the save placed (the last run's, or under a new name copies of those it holds) or
// that hold its results unchanged; a failed save puts every file back before it tells so. The
// save holds the lock of the outputs of `name` throughout: while another program holds it, the
// save fails. Results the project names from files that another program's run has replaced since
// (its results file holds that run's) are kept by no save: the project is saved without results,
// and the question before writing over that program's project file says so.
bool SaveFile(const std::string& name, TProjectServices& services = ProgramProjectServices());
extern bool SaveSideFilesComplete;
// What the question before writing over a project file another program changed adds when that
// program's run replaced the results the open project names.
inline constexpr const char* ResultsReplacedConsequence =
    "Its results are no longer beside it: another program's run replaced them, and the project is "
    "saved without results.";
// Whether the results file `datName` (which `exists` or not) may hold the results the open project
// names (ProjectRunOutputs.ResultsStamp). A missing file the project names, or one written by another run, is
// logged with the reason; false then.
bool ResultsFileBelongsToProject(const std::string& datName, bool exists);
// Save As: the file dialog, the overwrite and older-format questions, then SaveFile. False when
// cancelled or failed.
bool ToolBSaveClick(TProjectServices& services = ProgramProjectServices());
// Save: under the current name; Save As for an untitled project.
bool Save2Click(TProjectServices& services = ProgramProjectServices());

// The question before a command that replaces the project (Open, New, closing): with unsaved
// work, "The current work has not been saved: Save now?" (Yes, No, Cancel). Yes runs Save As.
// The command may go on only after No or a save that went through.
enum class SavePromptResult { GoOn, Cancelled, NotSaved };
SavePromptResult AskSaveModifiedProject(TProjectServices& services = ProgramProjectServices());

// Reads the project `fileName`; true only when it was read completely. A file that cannot be
// opened, has an unknown tag (FileErrorText "Not loaded"), a geometry or a solver-settings
// section that cannot be read (an expression that cannot be evaluated is named with its line)
// leaves the open project as it was: the section is tried before anything is replaced, so that
// no project read in part can be computed or saved over its file.
bool OpenFile(const std::string& fileName, TProjectServices& services = ProgramProjectServices());
// The same for a project file the caller read (a script's file, read beneath its folder without
// following links): `text` is its content, or `readCode` the I/O code of the read that failed;
// the name only names the project and the files beside it.
bool OpenFileFromText(const std::string& fileName, const std::string& text, int readCode,
                      TProjectServices& services = ProgramProjectServices());
// The Open command; `chosenName` replaces the file dialog when given (Reopen, command line).
// True when the project was read completely.
bool ToolBOpenClick(const std::string& chosenName = std::string(),
                    TProjectServices& services = ProgramProjectServices());
// How the Open command ended: the chosen project read completely; a project chosen and not read
// completely (the reader showed why); or none chosen (refused during a run, the save question
// cancelled or its save not done, the file dialog cancelled).
enum class TOpenCommandEnd { Opened, NotOpened, NoneChosen };
TOpenCommandEnd OpenCommand(const std::string& chosenName = std::string(),
                            TProjectServices& services = ProgramProjectServices());
// Reads `name` in place of the open project, after the save question was answered: the error
// shown, or the suggested mode counts and cell size, then (`beforeSideFiles` first) the results,
// description and chart settings beside it; last the auto-run scripts are offered. True when
// the project was read completely.
// The question before stored results are loaded: Open's, and the recent list's own wording.
inline constexpr const char* OpenResultsQuestion = "A previously computed data file, linked to the structure "
                                                   "being opened, does exist:Load simulation from file?";
inline constexpr const char* ReopenResultsQuestion =
    "A previously computed data file, linked to the structure being opened, does exist:Load results from "
    "file?";
bool OpenChosenProject(const std::string& name, const std::function<void()>& beforeSideFiles = {},
                       const char* resultsQuestion = OpenResultsQuestion,
                       TProjectServices& services = ProgramProjectServices());
// The project's scripts marked to run on opening: each runs only on the user's Yes (default No),
// asked every time, and never in an unattended run.
void OfferAutoRunScripts(TProjectScripts& scripts = ProgramProjectServices());

// The suggested asymptotic mode counts along x and z for the present stack and box.
int SuggestedAsymptoticModes(double boxDim, int maxModes);
// The default cell length in micrometres: the free-space wavelength at FMaxGHz divided by
// CellsPerWavelength and by the largest permittivity, at least 1.
long long DefaultCellMicrometres(int cellsPerWavelength);

} // namespace quelmar
