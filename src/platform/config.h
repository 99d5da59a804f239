// Where the program keeps its own files. The program folder of an installed program is
// read-only, so the files kept "beside the program" (preferences, recent files, custom
// measurements, marker files) live in the user's config folder, $QUELMAR_CONFIG_DIR or else
// $XDG_CONFIG_HOME/quelmar (default
// ~/.config/quelmar); read-only ones (HELPPATH.CFG) are also looked for beside the program.
// Temporary copies go to a private folder made exclusively (mkdtemp, mode 0700) and never
// reused. Folder paths carry a trailing "/". Failures are returned, never thrown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelmar {

// The folder of the running program file ("/usr/bin/"); "./" when it cannot be found.
std::string ExecutableFolder();

// The user's config folder, read from the environment at each call (it may not exist yet).
std::string ConfigFolder();

// Creates the config folder and any missing parents (new ones private to the user).
// Returns 0 or an I/O result code.
int EnsureConfigFolder();

// The path for a file this program writes and reads back, in the config folder.
std::string ConfigFilePath(std::string_view name);

// A file this program writes and reads back: in the config folder only (name matched
// without letter case when the exact name is absent).
std::optional<std::string> FindConfigFile(std::string_view name);

// A file the program only reads: the config folder first, then beside the program.
std::optional<std::string> FindReadOnlyConfigFile(std::string_view name);

// A folder of this process's own, made exclusively with mkdtemp in $TMPDIR (when absolute)
// or /tmp; removed with its contents when the object goes. Path() is empty when creation
// failed (Error() then holds the I/O result code).
class PrivateTempFolder {
public:
  PrivateTempFolder();
  ~PrivateTempFolder();
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  const std::string& Path() const { return path_; }
  int Error() const { return error_; }

private:
  std::string path_;
  int error_ = 0;
};

// The process-wide private temporary folder, made on first use and removed at normal exit.
// Empty when it cannot be made.
const std::string& SessionTempFolder();

} // namespace quelmar
