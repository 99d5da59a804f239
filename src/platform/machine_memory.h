// The memory this process may use: the machine's physical memory, lowered by the process's
// address-space and data-segment limits when those are set. Work whose size comes from outside
// (a mesh cell size, a mode count, a sweep length read from a file) is compared with it before
// anything is allocated, so that a hostile or mistaken value is refused with a message instead of
// growing until the allocation fails or the machine swaps.
// The memory status the system-information window shows is read from a /proc tree (the real one,
// or a fixture folder laid out the same way); all figures in bytes.
#pragma once

#include <cstdint>
#include <string>

namespace quelmar {

std::uint64_t MachineMemoryBytes();

struct MemoryStatus {
  std::uint64_t TotalPhys = 0;    // [B] MemTotal
  std::uint64_t AvailPhys = 0;    // [B] MemAvailable (MemFree on kernels without it)
  std::uint64_t TotalVirtual = 0; // [B] the process's address space: its limit, else the user half
  std::uint64_t AvailVirtual = 0; // [B] TotalVirtual less what the process has mapped (VmSize)
};

// Reads <procRoot>/meminfo, <procRoot>/self/limits and <procRoot>/self/status. A missing or
// malformed file leaves its figures at 0; never throws.
MemoryStatus ReadMemoryStatus(const std::string& procRoot = "/proc");

} // namespace quelmar
