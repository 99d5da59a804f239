// The server's private working folder: created once per server with mode 0700 under
// $XDG_RUNTIME_DIR (else the temporary folder), removed with everything in it when the server
// ends. Its name carries the server's process id ("quelmar-automation-<pid>-XXXXXX"), so that the
// folders of servers that died without cleaning up (killed, or ended by a signal the program
// could not answer) are known as such and removed when the next server starts. The host's
// document name only ever becomes one plain file name inside it.
#pragma once

#include <string>

namespace quelmar {

// Whether `name` can stand as one file name in the folder: not empty, at most 200 bytes, no
// separator, no control character, not "." or "..".
bool IsPlainDocumentName(const std::string& name);

// Removes from `base` the working folders of servers that no longer run: only folders (never
// links) of this user whose name is a working folder's and whose process id names no process.
// Returns how many were removed.
int RemoveStaleWorkingFolders(const std::string& base);

class TWorkingFolder {
public:
  TWorkingFolder(); // throws std::runtime_error when the folder cannot be created
  ~TWorkingFolder();
  TWorkingFolder(const TWorkingFolder&) = delete;
  TWorkingFolder& operator=(const TWorkingFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string FileFor(const std::string& plainName) const { return path_ + "/" + plainName; }

private:
  std::string path_;
};

} // namespace quelmar
