/*
 * Checks ReadMemoryStatus against small made-up proc trees and then against the running system.
 * Each fixture case writes meminfo, self/limits and self/status into its own folder, passes that
 * folder as the root and compares four byte counts. Physical figures come from meminfo, while the
 * virtual ones combine the address-space limit with the size already mapped.
 */
#include "platform/machine_memory.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quelmar {
namespace {

void Write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // reader opens it. A failed open goes unreported here.
  std::ofstream(path, std::ios::binary) << text;
}

constexpr std::uint64_t kMiB = 1024 * 1024;
// 128 TiB, the total expected when the limit is unlimited, malformed or absent.
constexpr std::uint64_t kUserHalf = std::uint64_t{1} << 47;

TEST(MemoryStatus, ReadsAFixtureProcTree) {
  struct Case {
    const char* name;
    const char* meminfo;
    const char* limits;
    const char* status;
    MemoryStatus expected;
  };
  const char* unlimited = "Limit                     Soft Limit           Hard Limit           Units\n"
                          "Max address space         unlimited            unlimited            bytes\n";
  // Has no heading row, unlike the text above, so the row must be found by its label. The value is
  // in bytes, whereas VmSize is in kB: 8192 MiB less 1048576 kB (1024 MiB) leaves 7168 MiB.
  const char* limited = "Max address space         8589934592           unlimited            bytes\n";
  const Case cases[] = {
      {"a typical machine",
       "MemTotal:       16384000 kB\nMemFree:  100 kB\nMemAvailable:    8192000 kB\n",
       unlimited,
       "Name:\tquelmar\nVmPeak:\t  9000 kB\nVmSize:\t    2048 kB\n",
       {16384000 * 1024ull, 8192000 * 1024ull, kUserHalf, kUserHalf - 2 * kMiB}},
      // An old kernel without MemAvailable: the free memory stands in.
      {"no MemAvailable",
       "MemTotal: 1024 kB\nMemFree: 512 kB\n",
       unlimited,
       "VmSize: 0 kB\n",
       {kMiB, kMiB / 2, kUserHalf, kUserHalf}},
      // An address-space limit (ulimit -v) is the process's whole virtual space.
      {"address space limited",
       "MemTotal: 1024 kB\nMemAvailable: 1024 kB\n",
       limited,
       "VmSize: 1048576 kB\n",
       {kMiB, kMiB, 8192 * kMiB, 7168 * kMiB}},
      // More mapped than the limit allows (the limit was lowered later): nothing is left, no wrap.
      {"mapped beyond the limit", "", limited, "VmSize: 9437184 kB\n", {0, 0, 8192 * kMiB, 0}},
      // Malformed values give 0, never a throw or a garbage figure.
      {"malformed",
       "MemTotal: lots kB\nMemAvailable: 12 MB\n",
       "Max address space  -5  x  bytes\n",
       "VmSize: 99999999999999999999 kB\n",
       {0, 0, kUserHalf, kUserHalf}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    Write(temp.Path("meminfo"), c.meminfo);
    Write(temp.Path("self/limits"), c.limits);
    Write(temp.Path("self/status"), c.status);
    const MemoryStatus s = ReadMemoryStatus(temp.Dir().string());
    EXPECT_EQ(s.TotalPhys, c.expected.TotalPhys) << c.name;
    EXPECT_EQ(s.AvailPhys, c.expected.AvailPhys) << c.name;
    EXPECT_EQ(s.TotalVirtual, c.expected.TotalVirtual) << c.name;
    EXPECT_EQ(s.AvailVirtual, c.expected.AvailVirtual) << c.name;
  }
  // No tree at all.
  const MemoryStatus none = ReadMemoryStatus("/nonexistent-proc");
  EXPECT_EQ(none.TotalPhys, 0u);
  // With no VmSize to subtract, the whole default range counts as available.
  EXPECT_EQ(none.AvailVirtual, kUserHalf);
}

TEST(MemoryStatus, TheRunningSystemGivesPlausibleFigures) {
  const MemoryStatus s = ReadMemoryStatus();
  EXPECT_GT(s.TotalPhys, 0u);
  // Live figures vary between machines and moments, so only their order and sign can be checked.
  EXPECT_LE(s.AvailPhys, s.TotalPhys);
  EXPECT_GT(s.AvailVirtual, 0u);
  EXPECT_LE(s.AvailVirtual, s.TotalVirtual);
}

} // namespace
} // namespace quelmar
