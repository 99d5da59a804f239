/*
 * Gives the process a private folder for as long as the object lives, and clears away folders that
 * dead processes left in the same base. The first TWorkingFolder built in a process runs the sweep
 * before it makes its own folder. Both sides depend on one name pattern: the pid the constructor
 * writes into the name is what the sweep reads back to test whether the owner still runs.
 */
#include "automation/working_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace quelmar {

namespace {

constexpr const char* kPrefix = "quelmar-automation-";

// An empty variable counts as unset; otherwise the folder's path would start at the root.
std::string BaseFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime ? runtime : std::filesystem::temp_directory_path().string();
}

// The process id of a working folder's name "quelmar-automation-<pid>-XXXXXX", or 0.
pid_t OwnerOf(const std::string& name) {
  const std::string prefix = kPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + name.size();
  long long pid = 0;
  const auto [end, ec] = std::from_chars(first, last, pid);
  // The pid, a hyphen and mkdtemp's six characters, nothing else.
  if (ec != std::errc() || end == first || pid <= 0 || pid > 0x7fffffff || last - end != 7 || *end != '-')
    return 0;
  return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only tests the pid. EPERM means the process exists under another
// user, so only ESRCH counts as gone.
bool ProcessGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

bool IsPlainDocumentName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  for (const char c : name) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and be refused as a
    // control character.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

int RemoveStaleWorkingFolders(const std::string& base) {
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    const pid_t pid = OwnerOf(name);
    if (pid == 0 || pid == ::getpid()) continue;
    struct stat st {};
    // Not followed: a link named like a working folder is nobody's folder.
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (!ProcessGone(pid)) continue;
    std::error_code removeError;
    if (std::filesystem::remove_all(entry.path(), removeError) != static_cast<std::uintmax_t>(-1) &&
        !removeError)
      ++removed;
  }
  return removed;
}

TWorkingFolder::TWorkingFolder() {
  const std::string base = BaseFolder();
  // Once per process: the folders a dead server left behind.
  static std::once_flag swept;
  std::call_once(swept, [&] { RemoveStaleWorkingFolders(base); });
  std::string pattern = base + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp creates the folder exclusively with mode 0700.
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("Unable to create the working folder in " + base);
  path_ = buffer.data();
}

TWorkingFolder::~TWorkingFolder() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

} // namespace quelmar
