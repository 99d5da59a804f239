// The open-stub example with its sweep set to a number of frequencies, written into a folder, for
// the benchmarks that run it through the "/R" command. Header-only, for the benchmark programs.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quelmar {

// The example project with NSTEP set to `points`, as `folder`/open_stub_notch.kvx; empty when the
// example has no NSTEP line.
inline std::filesystem::path StubProject(const std::filesystem::path& folder, int points) {
  std::ifstream in(std::filesystem::path(QUELMAR_EXAMPLES_DIR) / "open_stub_notch.kvx", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  const std::string key = "NSTEP=";
  const std::size_t at = s.find(key);
  if (at == std::string::npos) return {};
  const std::size_t end = s.find_first_of("\r\n", at);
  s.replace(at, end - at, key + std::to_string(points));
  const std::filesystem::path project = folder / "open_stub_notch.kvx";
  std::ofstream(project, std::ios::binary) << s;
  return project;
}

} // namespace quelmar
