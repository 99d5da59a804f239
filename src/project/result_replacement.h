// Replacing a project's result files during its save so that a kill at any point leaves a project
// whose results are there. Every file the save replaces or removes (results file, asymptotic
// file, Touchstone outputs, standards) is first kept under a hidden backup name beside it
// (PrivateSiblingName with ".~old": ".<name>.~old-quelmar-<8 letters or digits>", shortened for
// a long name; a hidden name without the program's mark is a user's), and so is the project file
// itself; a symbolic link at such a name is kept as the link it is (a shared copy elsewhere that
// the save replaces by the project's own file), never followed, what it leads to untouched. The
// backups go only once the project that names the new files is in place, the project's own last.
// A save that fails puts every kept name back as it was, links included. A kill leaves backups:
// the next open of the project (or run of it) puts them back when the project is still the old
// one, else removes them.
#pragma once

#include <string>
#include <vector>

namespace quelmar {

class TResultReplacement {
public:
  // Keeps the project file `projectFile` as it is now.
  explicit TResultReplacement(const std::string& projectFile);
  ~TResultReplacement(); // an uncommitted replacement is rolled back
  TResultReplacement(const TResultReplacement&) = delete;
  TResultReplacement& operator=(const TResultReplacement&) = delete;

  // Keeps what is at target now (a regular file, or a symbolic link as a link; nothing for anything
  // else), before a writer replaces or removes it; once per target.
  void Keep(const std::string& target);
  // Keep, then the move or copy of source over target: 0 or the I/O result code (target then
  // as it was). A moved file goes back to source on a roll-back.
  int Move(const std::string& source, const std::string& target);
  int Copy(const std::string& source, const std::string& target);
  // Keep, then removes target: 0 or the I/O result code.
  int Remove(const std::string& target);

  // The project naming the new files is in place: the backups go, the project's own last.
  void Commit();
  // Puts every kept file back (and a moved file back where it came from).
  void RollBack();

private:
  struct Entry {
    std::string Target, Backup, MovedFrom;
    bool Existed = false;
    bool Replaced = false;          // a Move, Copy or Remove of ours went through
    bool ReplacedElsewhere = false; // kept for a writer of its own, which may have replaced it
  };
  Entry* Find(const std::string& target);
  Entry& KeepEntry(const std::string& target);
  std::string project_, projectBackup_;
  std::vector<Entry> entries_;
  bool done_ = false;
};

// Whether `path` names a regular file itself, not a link or anything else: only such a file under
// an output name is the project's own.
bool RegularFile(const std::string& path);

// After a save that was killed: when the project file is still the one kept before the save,
// every backup beside it goes back over its name; otherwise (the new project is in place) the
// backups are removed. Only backups of the project's own outputs and of the project file are
// touched, and only under the lock of the project's output names (nothing happens while another
// process holds it). Returns how many backups were put back.
int RecoverInterruptedSave(const std::string& projectFile);

} // namespace quelmar
