// The project file as this program last read or wrote it. Another program may replace it in the
// meantime (an unattended run that computed and saved newer results, an editor): a save under
// the same name then asks before it writes over that file, as editors do.
#pragma once

#include <string>
#include <string_view>

namespace quelmar {

// The bytes of the project file `path` as read (those parsed) or as written by a save.
void NoteProjectFileBytes(const std::string& path, std::string_view bytes);

// A new project: it was read from no file.
void ForgetProjectFile();

// The result files the project file names (with their sums) hold the results of the project it
// was read or written with. Noted when an open or a save is complete; an edit that voided the
// results since (ResultsVoidingEditCount), or another fingerprint of what a run reads
// (RunInputsFingerprint), makes those files another project's.
void NoteNamedResultsCurrent();
bool NamedResultsVoidedSince();

// Whether `path` names the file the open project was read from or last saved to, however its name
// is spelt: a new project offered under a name already taken has no file of its own.
bool IsProjectsOwnFile(const std::string& path);

// Whether a save may write over `path`: yes unless it is the file noted and its bytes have changed
// since. Then the user is asked, with `consequence` (a sentence, or "") after the question; No (and
// an unattended save's answer) writes nothing and says so.
bool MayOverwriteProjectFile(const std::string& path, const std::string& consequence = std::string());

} // namespace quelmar
