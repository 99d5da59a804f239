// One script per language construct of the dialect (a sign after an operator, errors of constant
// operations raised at run time, dynamic arrays as references, static arrays to open arrays,
// sets of 256 elements, the formatting and ordinal routines), run by quelmar-script and compared
// with its expected output; where Free Pascal is installed, the same script compiled with
// `fpc -Mdelphi` must print the same text, so the expected outputs are the dialect's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The command's standard output and its exit status.
std::string Capture(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
    out.append(buf, n);
  status = pclose(pipe);
  return out;
}

std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

bool FpcAvailable() {
  return std::system("command -v fpc > /dev/null 2>&1") == 0;
}

class Dialect : public ::testing::TestWithParam<const char*> {};

TEST_P(Dialect, QuelmarScriptPrintsTheDialectsOutput) {
  const fs::path script = fs::path(QUELMAR_DIALECT_SCRIPTS) / (std::string(GetParam()) + ".pas");
  const std::string expected =
      ReadAll(fs::path(QUELMAR_DIALECT_SCRIPTS) / (std::string(GetParam()) + ".out"));
  ASSERT_FALSE(expected.empty());
  int status = 0;
  const std::string ours = Capture(Quoted(QUELMAR_SCRIPT_RUNNER) + " " + Quoted(script) + " 2>&1", status);
  EXPECT_EQ(status, 0) << ours;
  EXPECT_EQ(ours, expected);
}

TEST_P(Dialect, FreePascalInDelphiModePrintsTheSame) {
  if (!FpcAvailable()) GTEST_SKIP() << "fpc not found on PATH: the peer check did not run";
  TempFolder scratch;
  const fs::path script = fs::path(QUELMAR_DIALECT_SCRIPTS) / (std::string(GetParam()) + ".pas");
  const fs::path program = scratch.Dir() / "peer";
  int status = 0;
  const std::string log = Capture("fpc -Mdelphi -v0 -FE" + Quoted(scratch.Dir()) + " -o" + Quoted(program) +
                                      " " + Quoted(script) + " 2>&1",
                                  status);
  ASSERT_EQ(status, 0) << log;
  const std::string theirs = Capture(Quoted(program), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(theirs, ReadAll(fs::path(QUELMAR_DIALECT_SCRIPTS) / (std::string(GetParam()) + ".out")));
}

INSTANTIATE_TEST_SUITE_P(Scripts, Dialect,
                         ::testing::Values("unary_sign", "folding_raises", "dynamic_arrays", "open_array",
                                           "sets256", "routines"));

} // namespace
} // namespace quelmar
