/*
 * Hands out hidden names for a run's files and cleans up behind them. Each new name enters one
 * process-wide list, which the general discard empties and a folder move rewrites. The list
 * records names, not whether their files exist, so every removal checks for the file first.
 */
#include "solver/run_outputs.h"

#include <algorithm>

#include "platform/files.h"

namespace quelmar {

namespace {
std::vector<std::string> runTemporaryFiles;
} // namespace

std::string NewRunCurrentFileName(const std::string& projectFileName) {
  std::string name = PrivateSiblingName(ChangeFileExt(projectFileName, ".tmp"), ".~run");
  RegisterRunTemporaryFile(name);
  return name;
}

std::string RunHiddenName(const std::string& fileName) {
  std::string name = PrivateSiblingName(fileName, ".~run");
  RegisterRunTemporaryFile(name);
  return name;
}

void RegisterRunTemporaryFile(const std::string& fileName) {
  if (std::find(runTemporaryFiles.begin(), runTemporaryFiles.end(), fileName) == runTemporaryFiles.end())
    runTemporaryFiles.push_back(fileName);
}

void DiscardRunTemporaryFiles() {
  for (const std::string& name : runTemporaryFiles)
    if (FileExists(name)) DeleteFile(name);
  runTemporaryFiles.clear();
}

void DiscardRunOutputs(const TRunOutputs& outputs) {
  const auto discard = [](const TRunOutputFile& f) {
    // A file written straight to its own name (Hidden = Final) is the result itself and must stay.
    if (!f.Hidden.empty() && f.Hidden != f.Final && FileExists(f.Hidden)) DeleteFile(f.Hidden);
  };
  for (const TRunOutputFile& f : outputs.Staged)
    discard(f);
  for (const TRunOutputFile& f : outputs.Standards)
    discard(f);
  discard(outputs.Current);
}

std::string InMovedFolder(const std::string& path, const std::string& from, const std::string& to) {
  // With from "/a/" and to "/b/", "/a/x.tmp" becomes "/b/x.tmp", while "/a/sub/x.tmp" stays, its
  // folder being "/a/sub/".
  return !path.empty() && ExtractFilePath(path) == from ? to + ExtractFileName(path) : path;
}

void MoveRunOutputNames(TRunOutputs& outputs, const std::string& from, const std::string& to) {
  const auto move = [&](TRunOutputFile& f) {
    f.Hidden = InMovedFolder(f.Hidden, from, to);
    f.Final = InMovedFolder(f.Final, from, to);
  };
  for (TRunOutputFile& f : outputs.Staged)
    move(f);
  for (TRunOutputFile& f : outputs.Standards)
    move(f);
  move(outputs.Current);
  // Without this, a later discard would look in the old folder and leave the moved files behind.
  for (std::string& name : runTemporaryFiles)
    name = InMovedFolder(name, from, to);
}

} // namespace quelmar
