// Running the exchange peers (KLayout in batch mode, Debian's Python with gdspy or ezdxf) from
// the tests. A peer that is not installed makes its test skip with the package to install;
// CI installs them all.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace quelmar::test {

// Runs a shell command (whose arguments the test itself built), collecting stdout; the exit
// status is returned.
inline int RunPeer(const std::string& command, std::string& output) {
  output.clear();
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    output.append(buf, n);
  return ::pclose(p);
}

inline bool PythonModulePresent(const std::string& module) {
  std::string out;
  return RunPeer("/usr/bin/python3 -c 'import " + module + "'", out) == 0;
}

inline bool KlayoutPresent() {
  std::string out;
  return RunPeer("klayout -v", out) == 0 && out.find("KLayout") != std::string::npos;
}

inline std::string WriteScript(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

// Runs a Python script with Debian's interpreter and the given arguments; fails the test when
// the script fails.
inline std::string RunPython(const std::string& script, const std::string& args) {
  std::string out;
  const int status = RunPeer("/usr/bin/python3 " + script + " " + args, out);
  EXPECT_EQ(status, 0) << out;
  return out;
}

} // namespace quelmar::test

#define QUELMAR_REQUIRE_PYTHON_MODULE(module, package)                                                       \
  if (!quelmar::test::PythonModulePresent(module))                                                           \
  GTEST_SKIP() << "peer check skipped: Python module " module " is not installed (Debian package " package ")"
