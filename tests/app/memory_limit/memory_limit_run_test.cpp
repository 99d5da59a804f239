// A run under an address-space limit (ulimit -v) ends with its own answer: OpenBLAS gives every
// thread of its pool 128 MiB of address space, and a pool started for every core could not map
// them all, so its threads tried again for ever and the program waited for them at its start.
// Each case runs quelmar-run in a process of its own under the limit, bounded by a deadline: a run
// that has not ended by then is killed and the case fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct Outcome {
  bool ended = false;
  int status = 0;
  std::string errors;
};

// quelmar-run computing `project` under an address-space limit of `limitBytes`, its stderr collected.
Outcome RunUnderLimit(rlim_t limitBytes, const std::string& project, const std::string& config) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::setenv("QUELMAR_CONFIG_DIR", config.c_str(), 1);
    const struct rlimit limit { limitBytes, limitBytes };
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(97);
    ::execl(QUELMAR_RUN_PROGRAM, "quelmar-run", project.c_str(), "/R", static_cast<char*>(nullptr));
    ::_exit(98);
  }
  ::close(pipeFds[1]);
  Outcome outcome;
  if (child < 0) {
    ::close(pipeFds[0]);
    return outcome;
  }
  (void)::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      outcome.errors.append(buffer, static_cast<std::size_t>(n));
    if (outcome.ended) break;
    const pid_t done = ::waitpid(child, &outcome.status, WNOHANG);
    if (done == child) {
      outcome.ended = true; // one more read for what is left in the pipe
      continue;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(pipeFds[0]);
  return outcome;
}

TEST(MemoryLimit, RunUnderAnAddressSpaceLimitEndsWithItsError) {
  char folder[] = "/tmp/quelmar-memory-limit-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string project = std::string(folder) + "/missing.kvx";
  // 700,000 KiB holds the program and two BLAS threads; 300 MiB only the program and one.
  for (const rlim_t limit : {rlim_t{700000} << 10, rlim_t{300} << 20}) {
    SCOPED_TRACE(limit);
    const Outcome outcome = RunUnderLimit(limit, project, folder);
    ASSERT_TRUE(outcome.ended) << "still running at the deadline: " << outcome.errors;
    ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.errors;
    EXPECT_NE(WEXITSTATUS(outcome.status), 0);
    EXPECT_NE(outcome.errors.find("File not found"), std::string::npos) << outcome.errors;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// The via example, and the same with its via's 0.6 mm side typed as 51 (metres): some 227,000
// vertical cells, whose matrix would take some 780 GB. Under a limit of 4 GiB (the memory the run
// may take, whatever the machine) the example runs, and the long via, which reaches 51 m beyond
// its 10 mm box, is refused at set-up with the shape's name, before a cell is made: its message, a
// failed exit, within the deadline that meshing the via cell by cell once took minutes to pass.
// (A structure inside its box that the memory cannot hold is refused from the cells its lines
// promise: MeshMemoryRefusal's own test.)
TEST(MemoryLimit, AStructureTooLargeForTheMemoryIsRefusedBeforeItIsMeshed) {
  char folder[] = "/tmp/quelmar-memory-limit-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  std::ifstream in(std::string(QUELMAR_EXAMPLES) + "/via_two_layers.kvx", std::ios::binary);
  const std::string example((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The via: position x, position z, width, depth.
  const std::string via = "Rectangle\r\n 4.40000000000000E-0003\r\n 3.70000000000000E-0003\r\n "
                          "6.00000000000000E-0004\r\n";
  const std::size_t at = example.find(via);
  ASSERT_NE(at, std::string::npos);
  std::string longVia = example;
  longVia.replace(
      at, via.size(),
      "Rectangle\r\n 4.40000000000000E-0003\r\n 3.70000000000000E-0003\r\n 5.10000000000000E+0001\r\n");
  struct Case {
    const char* name;
    const std::string& project;
    bool refused;
  };
  for (const Case& c : {Case{"example", example, false}, Case{"long via", longVia, true}}) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(folder) + "/" + c.name + ".kvx";
    std::ofstream(file, std::ios::binary) << c.project;
    const Outcome outcome = RunUnderLimit(rlim_t{4} << 30, file, folder);
    ASSERT_TRUE(outcome.ended) << "still running at the deadline: " << outcome.errors;
    ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.errors;
    EXPECT_EQ(WEXITSTATUS(outcome.status) != 0, c.refused) << outcome.errors;
    const bool refusal = outcome.errors.find("Unable to start computation: shape 2 reaches beyond the box") !=
                         std::string::npos;
    EXPECT_EQ(refusal, c.refused) << outcome.errors;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

} // namespace
