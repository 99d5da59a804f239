#include "automation/working_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace quelmar {

bool IsPlainDocumentName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

TWorkingFolder::TWorkingFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = runtime && *runtime ? runtime : std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/quelmar-automation-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp creates the folder exclusively with mode 0700.
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("Unable to create the working folder in " + base);
  path_ = buffer.data();
}

TWorkingFolder::~TWorkingFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

} // namespace quelmar
