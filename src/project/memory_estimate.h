// The memory the moment-method matrix of the current layout takes: the structure is meshed, the
// unknowns counted, and each matrix entry is one double-precision complex number (16 bytes);
// the asymptotic estimator keeps two more symmetric matrices of the same order, as their upper
// triangles. Counted in 64 bits, so the figure stays exact for every problem the solver could
// hold.
#pragma once

#include <cstdint>
#include <string>

namespace quelmar {

// N * N * 16 bytes, and N * (N + 1) * 16 more with the asymptotic estimator.
std::uint64_t MatrixMemoryBytes(std::uint64_t unknowns, bool asymptotic);

// Meshes the editor's layout (MeshStructure) and returns the bytes; `unknowns` receives N.
std::uint64_t GetMemoryNeeded(int& unknowns);
std::uint64_t GetMemoryNeeded();

// "This computation requires a NxN matrix (bytes bytes minimum)".
std::string MemoryInformationText(int unknowns, std::uint64_t bytes);
// The information command: meshes, then shows the text with an OK button.
void Informationsaboutcomputation1Click();

} // namespace quelmar
