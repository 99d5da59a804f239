// The process's working folder, set for a test while the object lives; the one before is put back
// however the test ends.
#pragma once

#include <filesystem>

namespace quelmar {

class WorkingFolder {
public:
  explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() { std::filesystem::current_path(previous_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
  std::filesystem::path previous_;
};

} // namespace quelmar
