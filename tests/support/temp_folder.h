// A scratch folder for one test: the program's own private temporary folder (fresh and unique, so
// parallel test processes and earlier crashed runs never share one), removed with everything in it
// when the object goes, even after the test took its permissions away.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/config.h"

namespace quelmar {

class TempFolder {
public:
  TempFolder() {
    EXPECT_FALSE(folder_.Path().empty()) << "no temporary folder: I/O error " << folder_.Error();
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(Dir(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder with a trailing '/', and a name inside it.
  const std::string& Path() const { return folder_.Path(); }
  std::string Path(const std::string& name) const { return folder_.Path() + name; }
  // The folder without the trailing '/'.
  std::filesystem::path Dir() const { return std::filesystem::path(folder_.Path()).parent_path(); }

private:
  PrivateTempFolder folder_;
};

} // namespace quelmar
