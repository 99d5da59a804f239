// Products split into panels fixed by the matrix alone, each panel on one OpenBLAS thread and the
// panels side by side on the threads the product would take. OpenBLAS groups the sums of a
// threaded product (gemm, syrk, symm) otherwise than on one thread, so a factor, and the Y solved
// with it, would change in its last bits with the thread count; in fixed panels it has the same
// bits on any number of threads. Triangular solves go in panels too (by rows or right-hand sides,
// which are independent); only OpenBLAS's column-major solve from the left keeps its threads,
// which it splits by right-hand sides.
#pragma once

#include <cstddef>
#include <functional>

namespace quelmar {

inline constexpr int kProductPanel = 128;

// body(first, width) for each panel [first, first + width) of [0, count), on BlasCallThreads(flops)
// threads (kept from one product to the next) with OpenBLAS on one thread.
void ForEachProductPanel(int count, double flops, const std::function<void(int, int)>& body);

// As ForEachProductPanel for a pass bound by memory rather than arithmetic (a product with a few
// right-hand sides, a copy) over `bytes` of a matrix: threads by BulkPassThreads(bytes).
void ForEachBulkPanel(int count, std::size_t bytes, const std::function<void(int, int)>& body);

// For a rank update of the lower triangle of a count x count matrix: body(i0, iw, j0, jw) for each
// tile of rows [i0, i0 + iw) and columns [j0, j0 + jw) on or below the diagonal (i0 == j0: a
// diagonal tile, of which only the lower triangle belongs to the update), tiles of kProductPanel,
// threads and OpenBLAS as above.
void ForEachLowerTile(int count, double flops, const std::function<void(int, int, int, int)>& body);

// Ends the threads the panels ran on (ParkBlasThreads calls it after a threaded phase); the next
// threaded product starts them again.
void EndProductThreads();

} // namespace quelmar
