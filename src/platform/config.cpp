/*
 * Builds folder paths from environment variables, the password database and /proc/self/exe, and
 * looks files up beneath them. The config folder is worked out afresh on each call, so a changed
 * environment takes effect at once, while the temporary folder is made once and kept. With no home
 * known, ConfigFolder falls back on that temporary folder, so merely asking for a config path can
 * create a folder on disk.
 */
#include "platform/config.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quelmar {

namespace {

// An unset variable and one set to nothing both come back empty, so callers need only test
// empty().
std::string EnvValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
  std::string home = EnvValue("HOME");
  if (!home.empty()) return home;
  // getpwuid_r puts the strings that pw points to in buf, so the folder name must be copied out
  // before buf goes.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
    return result->pw_dir;
  return {};
}

} // namespace

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return IncludeTrailingPathDelimiter(exe.parent_path().string());
}

std::string ConfigFolder() {
  std::string dir = EnvValue("QUELMAR_CONFIG_DIR");
  if (dir.empty()) {
    // XDG: a relative XDG_CONFIG_HOME is invalid and must be ignored.
    std::string xdg = EnvValue("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/') {
      dir = xdg + "/quelmar";
    } else {
      std::string home = HomeFolder();
      // Without any home the config would land in a random place; keep it private instead.
      dir = home.empty() ? SessionTempFolder() + "config" : home + "/.config/quelmar";
    }
  }
  return IncludeTrailingPathDelimiter(dir);
}

int EnsureConfigFolder() {
  std::string dir = ConfigFolder();
  // mkdir -p, each new level private (0700); existing levels are left as they are.
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    // Cuts at each "/" and at the end: "/home/a/" gives "/home", "/home/a" and "/home/a/", the
    // last of which meets EEXIST. Starting at 1 skips the root.
    if (i != dir.size() && dir[i] != '/') continue;
    std::string part = dir.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return IOResultFromErrno(errno, true);
  }
  // mkdir reports EEXIST for a plain file of that name too, so the end result is checked to be a
  // folder.
  return DirectoryExists(dir) ? 0 : IoCode::kPathNotFound;
}

std::string ConfigFilePath(std::string_view name) {
  return ConfigFolder().append(name);
}

std::optional<std::string> FindConfigFile(std::string_view name) {
  return FindSideFile(ConfigFilePath(name));
}

std::optional<std::string> FindReadOnlyConfigFile(std::string_view name) {
  if (auto found = FindConfigFile(name)) return found;
  return FindSideFile(ExecutableFolder().append(name));
}

PrivateTempFolder::PrivateTempFolder() {
  std::string base = EnvValue("TMPDIR");
  if (base.empty() || base.front() != '/') base = "/tmp";
  // mkdtemp writes the chosen name over the X's in place, hence a writable string of our own.
  std::string tmpl = IncludeTrailingPathDelimiter(base) + "quelmar-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) {
    error_ = IOResultFromErrno(errno, true);
    return;
  }
  path_ = tmpl + "/";
}

PrivateTempFolder::~PrivateTempFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_.substr(0, path_.size() - 1), ec); // links inside are not followed
}

// A failed creation is not tried again: the path then stays empty for the rest of the process.
const std::string& SessionTempFolder() {
  static PrivateTempFolder folder;
  return folder.Path();
}

} // namespace quelmar
