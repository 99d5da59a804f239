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

} // namespace
