// The memory this process may use: the machine's physical memory, lowered by the process's
// address-space and data-segment limits when those are set. Work whose size comes from outside
// (a mesh cell size, a mode count, a sweep length read from a file) is compared with it before
// anything is allocated, so that a hostile or mistaken value is refused with a message instead of
// growing until the allocation fails or the machine swaps.
#pragma once

#include <cstdint>

namespace quelmar {

std::uint64_t MachineMemoryBytes();

} // namespace quelmar
