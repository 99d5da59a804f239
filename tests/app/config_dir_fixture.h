// Points the config folder at a fresh private folder for one test and restores the environment.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/config.h"

namespace quelmar {

class ScopedConfigDir {
public:
  ScopedConfigDir() {
    if (const char* old = std::getenv("QUELMAR_CONFIG_DIR")) saved_ = old, hadOld_ = true;
    setenv("QUELMAR_CONFIG_DIR", folder_.Path().c_str(), 1);
  }
  ~ScopedConfigDir() {
    if (hadOld_)
      setenv("QUELMAR_CONFIG_DIR", saved_.c_str(), 1);
    else
      unsetenv("QUELMAR_CONFIG_DIR");
  }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(folder_.Path() + "/" + name, std::ios::binary) << content;
  }

private:
  PrivateTempFolder folder_;
  std::string saved_;
  bool hadOld_ = false;
};

} // namespace quelmar
