// The asymptotic-information file (".~mp" beside the project): the asymptotic matrices of the
// main structure and of the de-embedding standards, so that a reopened project skips their
// estimation. 16-byte records of two little-endian doubles: (N, 1.0 version), (nL, nR), (nT, nB),
// then main M1 and M2 (N x N each, row by row), M1 and M2 of the left, right, top and bottom
// standards (a side of size 0 has none), and main M3 when active bricks are present. Matrices are
// always whole on disk (a packed M1 or M2 writes zeros below its diagonal, as the full form
// holds there), and M1 and M2 are read straight into packed storage (KeptPacked).
// Failures come back as error texts (empty = success). The reader checks every count against the
// records left before allocating; a failed load leaves no asymptotic information at all.
#pragma once

#include <array>
#include <string>

#include "solver/asymptotic_matrices.h"

namespace quelmar {

// Writes the cache's matrices atomically, only while KeepAsymptoticInfo is set (the project's save
// calls it only while the "&Save EM computation" box is checked). Without asymptotic information
// in the cache an old file of that name is removed, so a project never reopens with matrices of an
// earlier substrate or mesh. A matrix whose order differs from its size gives "Error encountered
// while opening " + name.
void SaveAsymptoticInfo(const std::string& fileName, const TTailCache& cache, int N, int nL, int nR, int nT,
                        int nB, std::string& errorText);

// Reads the file into the cache's matrices (allocated here): the main M1 and M2, the two matrices
// of every side with ports, and M3 when ActiveBrickPresent. Sets the cache's AsymptoticAvailable
// and the substrate window's indicator on success; on any failure (sizes that do not match the
// current mesh, a short file, information already loaded) the cache's information is dropped.
void LoadAsymptoticInfo(const std::string& fileName, TTailCache& cache, int N, int nL, int nR, int nT, int nB,
                        std::string& errorText);

} // namespace quelmar
