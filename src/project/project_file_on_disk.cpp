#include "project/project_file_on_disk.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "layout/run_inputs.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"

namespace quelmar {

namespace {

// The bytes' size and sum: a file written back as it was (restored, copied over) is no change.
struct TNoted {
  std::string Path;
  std::size_t Size = 0, Sum = 0;
};
std::optional<TNoted> Noted;
// When the project file's named results were last those of its project: the count of edits that
// voided results then, and what a run read then (RunInputsFingerprint).
struct TNamedResults {
  std::uint64_t edits = 0;
  std::uint64_t inputs = 0;
};
std::optional<TNamedResults> NamedResults;

std::size_t Sum(std::string_view bytes) {
  return std::hash<std::string_view>{}(bytes);
}

} // namespace

void NoteProjectFileBytes(const std::string& path, std::string_view bytes) {
  Noted = TNoted{path, bytes.size(), Sum(bytes)};
}

void ForgetProjectFile() {
  Noted.reset();
  NamedResults.reset();
}

void NoteNamedResultsCurrent() {
  NamedResults = TNamedResults{ResultsVoidingEditCount(), RunInputsFingerprint()};
}

bool NamedResultsVoidedSince() {
  return NamedResults &&
         (NamedResults->edits != ResultsVoidingEditCount() || NamedResults->inputs != RunInputsFingerprint());
}

bool IsProjectsOwnFile(const std::string& path) {
  return Noted && SameCanonicalName(Noted->Path, path);
}

bool MayOverwriteProjectFile(const std::string& path, const std::string& consequence) {
  if (!IsProjectsOwnFile(path)) return true;
  std::string now;
  // Gone, or not a file that can be read: nothing of another program's is written over.
  if (ReadFileBytes(path, now) != 0) return true;
  if (now.size() == Noted->Size && Sum(now) == Noted->Sum) return true;
  if (MessageDlg("The file " + path +
                     " has been changed on disk by another program since it was read: overwrite it?" +
                     (consequence.empty() ? "" : " " + consequence),
                 mtWarning, mbYesNo, 0, mrNo) == mrYes)
    return true;
  LogAdd("Not saved: " + path + " was changed on disk by another program since it was read");
  return false;
}

} // namespace quelmar
