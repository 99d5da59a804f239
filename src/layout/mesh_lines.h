// The generators' mesh-line arrays: absolute x lines and z lines in metres, with a last index per
// direction (lines 0..last are in use). The arrays grow as lines are added, so no input writes
// past them. Merged lines are parked at the end as the sentinel 100000, above every coordinate.
#pragma once

#include <vector>

namespace quelmar {

inline constexpr double MergedMeshLine = 100000.0;

// Lines First .. First + Count - 1 of a half stand for themselves followed by Extra more copies
// of them, in the order the sort reads the lines (the contact points of shapes drawn alike).
struct TLineRepeat {
  int First = 0, Count = 0, Extra = 0;
};

struct TMeshLines {
  std::vector<double> x;
  std::vector<double> z;
  // Blocks given again, in the order of their lines; the next sort of the half reads and drops them.
  std::vector<TLineRepeat> xRepeats{}, zRepeats{};
};

// Stores c at slot last + 1 of `half` and raises last.
void AddMeshLine(std::vector<double>& half, int& last, double c);
// Adds the block's lines `copies` times in a row, as one block and a repeat the sort reads.
void AddRepeatedMeshLines(std::vector<double>& half, int& last, std::vector<TLineRepeat>& repeats,
                          const std::vector<double>& block, int copies);

// Bubble-sorts lines 0..nx (and 0..nz) ascending, each repeated block in full; of two neighbours
// closer than the gap the lower one becomes the sentinel. Each count becomes the last index of the
// lines kept, the sentinels after them up to the count given.
void SortMeshLines(TMeshLines& lines, int& nx, int& nz, double gapX, double gapZ);

// Subdivides each interval k = 0..last-1 (as it stands at the call) to the target length fl:
// n = trunc(L / fl + 1e-9) new lines, the first n - 1 at fl, 2 fl, ... above line k and the last
// in the middle of what remains, so the interval ends with two equal cells. Unsorted.
void SubdivideMeshLines(std::vector<double>& half, int& last, double fl);
// The lines a subdivision's count of cells adds: none when the count is below one or not a
// number (a cell size of 0, below 0, or so small that the count leaves int).
int SubdivisionCount(double count);

// The outermost lines half[0] and half[last] moved onto the walls they lie on (OnLowWall,
// OnHighWall, of a box `box` long): a shape whose edge round-off or a unit conversion put a little
// before or beyond a wall is meshed from the wall itself. A line stays where moving it would make
// its cell empty.
void SnapOntoWalls(std::vector<double>& half, int last, double box);

// Smallest |v - line| over the first n lines of the half (0 = x, 1 = z); 1e10 when n <= 0.
double NearestMeshLine(const TMeshLines& lines, int n, int half, double v);

} // namespace quelmar
