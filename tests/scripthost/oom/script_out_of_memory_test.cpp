// The command-line runner when a script uses up the address space: it ends with status 1 and the
// script's "Out of memory" report, never by an uncaught exception. The script runs in a child
// process under a lowered RLIMIT_AS; there, once an allocation has failed every later one fails
// too (operator new below), as when the script's data holds all that is left, so the report must
// be written without allocating.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scripthost/script_runner.h"
#include "temp_folder.h"

namespace {

std::atomic<bool> exhaustAfterFirstFailure{false};
std::atomic<bool> exhausted{false};

} // namespace

void* operator new(std::size_t bytes) {
  if (!exhausted)
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  if (exhaustAfterFirstFailure) exhausted = true;
  throw std::bad_alloc();
}
// The pair of the operator new above: what it returns comes from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace quelmar {
namespace {

// Writes straight to a descriptor, allocating nothing.
class FdOutput : public std::streambuf {
public:
  explicit FdOutput(int fd) : fd_(fd) {}

protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return ::write(fd_, &ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::streamsize done = 0;
    while (done < n) {
      const ssize_t k = ::write(fd_, s + done, static_cast<std::size_t>(n - done));
      if (k <= 0) break;
      done += k;
    }
    return done;
  }

private:
  int fd_;
};

// The address space this process uses now, in bytes (0 when /proc does not say).
std::size_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  return statm >> pages ? pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

constexpr int kNoLimit = 77;   // the child could not lower its limit
constexpr int kNoMeasure = 78; // /proc/self/statm does not give the address space in use

TEST(ScriptRunnerOutOfMemory, EndsWithStatusOneAndTheReport) {
  TempFolder folder;
  const std::string script = folder.Path("grow.pas");
  std::ofstream(script) << "var s: string;\nbegin\n  s := 'x';\n  while True do s := s + s;\nend.\n";
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    // Measured here, in the child, which has no other thread: the parent's address space may
    // still grow after a measurement there (a library's thread making its malloc arena), which
    // would leave the child less than its margin, or none.
    const std::size_t inUse = AddressSpaceInUse();
    if (inUse == 0) ::_exit(kNoMeasure);
    const rlimit limit{inUse + (64u << 20), inUse + (64u << 20)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(kNoLimit);
    FdOutput errBuf(pipeFds[1]), outBuf(pipeFds[1]);
    std::ostream err(&errBuf), out(&outBuf);
    exhaustAfterFirstFailure = true;
    ::_exit(RunScriptCommand({script}, out, err));
  }
  ::close(pipeFds[1]);
  std::string written;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    written.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoLimit)
    GTEST_SKIP() << "RLIMIT_AS cannot be lowered here";
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoMeasure)
    GTEST_SKIP() << "/proc/self/statm does not give the address space in use";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(written.rfind("Runtime Error: Out of memory at [", 0), 0u) << written;
}

} // namespace
} // namespace quelmar
