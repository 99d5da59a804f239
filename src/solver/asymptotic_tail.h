// The asymptotic tail of the moment-method matrix at fill time: re-adding the stored tail with its
// frequency scaling (M1 / f, M2 f, M3 / f with each row's delay), mirroring the filled upper
// triangle, and keeping the stored matrices consistent with the mesh and with the pass that
// computed them. f is in GHz. The matrices belong to a tail cache (TTailCache: the run's, or the
// caller's); these routines report through their results and never throw.
#pragma once

#include <array>
#include <span>

#include "numerics/complex_matrix.h"
#include "solver/asymptotic_matrices.h"
#include "solver/numbering.h"

namespace quelmar {

// Adds the stored tail to Z. M1 and M2 are read at (min, max); M2 everywhere but between an x
// and a z unknown (Ny, Nz: the first y and z unknowns) unless the structure has vertical currents
// (its tail is fitted, M2 holds a current part everywhere). With active bricks on the main
// structure (activeTerms), whole rows are written, lower entries that are still empty
// (|Z| <= 1e-80) are left to the mirror, and M3 is added with the row unknown's delay; otherwise
// only the upper triangle, and M3 and UnknownDelays are not read. M1 and M2 may be the upper rows
// of packed matrices (AsymptoticMatrix::UpperRows).
void AddAsymptoticMatrices(PComplexMatrix Z, const Complesso* const* M1, const Complesso* const* M2,
                           const Complesso* const* M3, int N, double f, const NfyType& unknownOffsetY,
                           const NfyType& unknownOffsetZ, std::span<const double> UnknownDelays,
                           bool activeTerms);

// Copies the upper triangle into the lower one; with active bricks on the main structure
// (activeTerms) only into lower entries that are still empty (|Z| < 1e-80).
void SymmetrizeMatrix(PComplexMatrix Z, int N, bool activeTerms);

// Whether a structure's tail matrices have the order of its current unknown count (M3 as well
// when it carries active bricks).
bool AsymptoticTailFits(const AsymptoticMatrix& m1, const AsymptoticMatrix& m2, const AsymptoticMatrix* m3,
                        int n);

// Whether a sweep that computes `passes` frequencies is done sooner by computing the tail at its
// first frequency (and summing only the nMaxApp x mMaxApp modes at the others) than by summing
// all nMax x mMax modes at every frequency. frequencyFit: the structure has vertical currents,
// so its tail pass sums the modes twice.
bool AsymptoticTailPays(int passes, int nMax, int mMax, int nMaxApp, int mMaxApp, bool frequencyFit);

// Whether a normal run skips the tail pass when it cannot pay (default on). Off, every run with
// the estimate on computes the tail as the sweep's first pass, however short the sweep.
extern bool SkipUnpaidTailPass;

// The structure whose tails a cache holds: the main structure's unknowns n and active bricks,
// and per side (left, right, top, bottom) whether it is de-embedded (it has ports and the run
// de-embeds) with its standard's unknowns.
struct TTailShape {
  int n = 0;
  bool activeBricks = false;        // the main structure has M3 besides M1 and M2
  std::array<int, 4> nStd{};        // the sides' unknowns
  std::array<bool, 4> deembedded{}; // the sides with a standard in the run
};

// Before a run: when the cache's information is available but does not fit the shape, drops it
// (DropTailInformation) so that the run recomputes it. Returns whether it dropped anything; the
// run tells its environment and its presentation.
bool DropAsymptoticInfoThatDoesNotFit(TTailCache& cache, const TTailShape& shape);

// Before the pass that computes the tail: gives the main structure (and each de-embedded side)
// zeroed tail matrices of the shape's orders in the cache, in the form they are kept in
// (KeptPacked): the fills write the symmetric tails straight into their upper triangle. A side
// marked in copiedLater gets none: its tails are a copy of another side's, which the caller
// makes once the run's large matrices are gone.
void PrepareAsymptoticStorage(TTailCache& cache, const TTailShape& shape,
                              const std::array<bool, 4>& copiedLater = {});

// After the pass that computed the tail: the information becomes available (the result is true)
// only when every fill of the pass summed all its modes into complete tails, and the cache's
// symmetric matrices are then packed to their upper triangle (KeptPacked) where they are not yet;
// otherwise the partial tail is discarded (zeroed) and the next pass computes it again. The
// caller keeps the availability: the cache's AsymptoticAvailable is not written here.
bool ConcludeAsymptoticPass(TTailCache& cache, bool tailsComplete);

// Passes that computed the tail (complete or cut short) since the program started: callers that
// run several computations compare two readings to see whether a tail was computed again.
int TailPassesComputed();

} // namespace quelmar
