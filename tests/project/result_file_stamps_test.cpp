// The sum a project keeps of each result file is read as a stream: checking a large file costs one
// buffer of memory, not the file's size, and gives the sum of all its bytes.
#include "project/result_file_stamps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/fnv1a.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The process's address space now [bytes]; 0 when it cannot be read.
std::uint64_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

TEST(ResultFileStamps, SumIsThatOfTheWholeFile) {
  TempFolder folder;
  const struct {
    std::string bytes;
    std::uint64_t sum;
  } cases[] = {
      {"", 0xcbf29ce484222325ull},  // FNV-1a's offset basis: no byte added
      {"a", 0xaf63dc4c8601ec8cull}, // published test vector of 64-bit FNV-1a
      // Longer than one read: the sum runs on across the reads' boundaries.
      {std::string(200000, 'x') + "end", Fnv1a(std::string(200000, 'x') + "end")},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(SaveFileAtomically(folder.Path("Yp.Y2p"), c.bytes), 0);
    EXPECT_EQ(FileContentStamp(folder.Path("Yp.Y2p")), c.sum) << c.bytes.size();
  }
  EXPECT_EQ(FileContentStamp(folder.Path("missing.Y2p")), std::nullopt);
  EXPECT_EQ(FileContentStamp(folder.Path()), std::nullopt); // a folder is no result file
}

// A result file many times larger than the memory the process may still take is summed all the
// same: the whole file is never held at once.
TEST(ResultFileStamps, LargeFileIsSummedWithinASmallMemoryLimit) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
  const std::uint64_t inUse = AddressSpaceInUse();
  if (inUse == 0) GTEST_SKIP() << "the process's address space cannot be read (/proc/self/statm)";
  TempFolder folder;
  const std::string path = folder.Path("Yp.Y2p");
  constexpr std::uint64_t kFileBytes = std::uint64_t{64} << 20;
  constexpr std::uint64_t kRoom = std::uint64_t{16} << 20; // what the process may take beyond its use
  { std::ofstream(path) << "x"; }
  std::error_code ec;
  std::filesystem::resize_file(path, kFileBytes, ec); // sparse: no disk space taken
  if (ec) GTEST_SKIP() << "no sparse file of " << kFileBytes << " bytes: " << ec.message();
  TFnv1a expected;
  expected.Add("x");
  const std::string zeros(1 << 16, '\0');
  for (std::uint64_t done = 1; done < kFileBytes;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), kFileBytes - done));
    expected.Add(std::string_view(zeros.data(), n));
    done += n;
  }

  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
  rlimit small = old;
  small.rlim_cur = static_cast<rlim_t>(AddressSpaceInUse() + kRoom);
  if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < small.rlim_cur) small.rlim_cur = old.rlim_cur;
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &small), 0);
  std::optional<std::uint64_t> sum;
  bool outOfMemory = false;
  try {
    sum = FileContentStamp(path);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  ::setrlimit(RLIMIT_AS, &old);
  EXPECT_FALSE(outOfMemory) << "the file was read whole into memory";
  EXPECT_EQ(sum, expected.Value());
}

} // namespace
} // namespace quelmar
