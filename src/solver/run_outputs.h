// A run's result files on their way to the project's save. The run writes each one under a hidden
// name private to this process beside the name it is for, so that runs of other projects in the
// same folder never touch it and a run never saved leaves nothing beside the project; the save
// renames them into place (project/project_save.cpp). Every hidden name is registered as a run
// temporary, and those still there when the process ends are removed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quelmar {

// One result file of a run: where it was written and the name it is for.
struct TRunOutputFile {
  std::string Hidden; // where the run wrote it; empty when it wrote nothing
  std::string Final;  // the name it was written for
};
// What a run wrote for the project's save.
struct TRunOutputs {
  // The raw results ("<out>.Y<P>p") and the de-embedded export ("Deemb<out>.y<P>p"), in the order
  // written; with StageOutputs clear in the run's input they went straight to their names
  // (Hidden = Final).
  std::vector<TRunOutputFile> Staged;
  // Per side L, R, T, B, the de-embedding standard; Final is "TmpD?<out>.Y<Q>p", whose extension
  // carries the port count (the hidden name may be shortened to the file system's limit).
  std::array<TRunOutputFile, 4> Standards;
  // The current distribution, when it is kept with the results; Final is the project's ".dat".
  TRunOutputFile Current;
  // The stamp in Current's header; 0 when no file holds the run's results.
  std::uint64_t ResultsStamp = 0;
};

// The hidden private names of a run's result files: the current distribution of the project
// ("<project>.tmp"), and any other result file. Both register the name as a run temporary.
std::string NewRunCurrentFileName(const std::string& projectFileName);
std::string RunHiddenName(const std::string& fileName);
// Every registered run temporary still there when the process ends (or when a project is left
// without saving) is removed; a saved one has left its name.
void RegisterRunTemporaryFile(const std::string& fileName);
void DiscardRunTemporaryFiles();
// Removes the hidden files of `outputs` that are still there (a run superseded before its save).
void DiscardRunOutputs(const TRunOutputs& outputs);
// `path` in the folder `to` (with its trailing separator) when it lies in the folder `from`
// itself (ExtractFilePath(path) == from), else `path` as it is: a name of a folder renamed or moved.
std::string InMovedFolder(const std::string& path, const std::string& from, const std::string& to);
// The names of `outputs` and the registered run temporaries of the folder `from` moved to `to`.
void MoveRunOutputNames(TRunOutputs& outputs, const std::string& from, const std::string& to);

} // namespace quelmar
