#include "platform/machine_memory.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace quelmar {

std::uint64_t MachineMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  std::uint64_t bytes = pages > 0 && pageSize > 0
                            ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                            : std::uint64_t{1} << 32; // unknown: assume a small machine
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      bytes = std::min<std::uint64_t>(bytes, limit.rlim_cur);
  }
  return bytes;
}

} // namespace quelmar

namespace quelmar {

namespace {

// The user half of the x86-64 and arm64 address space with 4-level page tables (47 bits).
constexpr std::uint64_t kUserAddressSpace = std::uint64_t{1} << 47; // [B]

// The value of a "Key:   123 kB" line, in bytes; nullopt when absent or malformed.
std::optional<std::uint64_t> KilobyteField(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
    std::istringstream fields(line.substr(key.size() + 1));
    std::uint64_t kb = 0;
    std::string unit;
    if (!(fields >> kb) || !(fields >> unit) || unit != "kB" || kb > UINT64_MAX / 1024) return std::nullopt;
    return kb * 1024;
  }
  return std::nullopt;
}

// The soft "Max address space" of /proc/self/limits; nullopt when unlimited or unreadable.
std::optional<std::uint64_t> AddressSpaceLimit(const std::string& text) {
  static const std::string key = "Max address space";
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::istringstream fields(line.substr(key.size()));
    std::string soft;
    fields >> soft;
    if (soft.empty() || soft.find_first_not_of("0123456789") != std::string::npos || soft.size() > 19)
      return std::nullopt;
    return std::stoull(soft);
  }
  return std::nullopt;
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  char buffer[4096];
  // /proc files report size 0: read until the end, capped against a hostile fixture.
  while (in && text.size() < (1u << 20)) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  return text;
}

} // namespace

MemoryStatus ReadMemoryStatus(const std::string& procRoot) {
  MemoryStatus s;
  const std::string meminfo = ReadSmallFile(procRoot + "/meminfo");
  s.TotalPhys = KilobyteField(meminfo, "MemTotal").value_or(0);
  s.AvailPhys =
      KilobyteField(meminfo, "MemAvailable").value_or(KilobyteField(meminfo, "MemFree").value_or(0));
  s.TotalVirtual = AddressSpaceLimit(ReadSmallFile(procRoot + "/self/limits")).value_or(kUserAddressSpace);
  const std::uint64_t mapped = KilobyteField(ReadSmallFile(procRoot + "/self/status"), "VmSize").value_or(0);
  s.AvailVirtual = mapped < s.TotalVirtual ? s.TotalVirtual - mapped : 0;
  return s;
}

} // namespace quelmar
