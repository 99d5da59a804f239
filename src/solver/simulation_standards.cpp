// The de-embedding standards' storage in a run, and the fill two standards share. The left and
// right standards (or the top and bottom ones) are filled in boxes of the same kind, with the
// same end walls; where the mesher made the same cells for both, as it does for the two ends of a
// straight line, their matrices are equal entry for entry and only their ports differ: the
// second is then a copy of the first's fill, tail included, and is solved with its own ports.
// Its tail matrices are read by no fill of the run: they are copied from the first's only when
// the run releases its large matrices, so that they never add to a pass's memory peak.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "layout/cells.h"
#include "solver/simulation_run.h"

namespace quelmar {

namespace {

template <typename Cell>
bool SameCells(const std::vector<std::unique_ptr<Cell>>* a, const std::vector<std::unique_ptr<Cell>>* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                    [](const auto& x, const auto& y) { return *x == *y; });
}

// The shape a vertical cell came from names it for the editor; no matrix entry depends on it.
bool SameVerticalCells(const TJyList* a, const TJyList* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const auto& x, const auto& y) {
    TElListaJy other = *y;
    other.FromWhichShape = x->FromWhichShape;
    return *x == other;
  });
}

bool SameCells(const TStructureCells& a, const TStructureCells& b) {
  return SameCells(a.ListaJx, b.ListaJx) && SameCells(a.ListaSpecialJx, b.ListaSpecialJx) &&
         SameVerticalCells(a.ListaJy, b.ListaJy) && SameCells(a.ListaJz, b.ListaJz) &&
         SameCells(a.ListaSpecialJz, b.ListaSpecialJz) && a.VDimx == b.VDimx && a.VDimY == b.VDimY &&
         a.VDimz == b.VDimz && a.VNdimx == b.VNdimx && a.VNDimz == b.VNDimz && a.EmptyLayer == b.EmptyLayer;
}

void BorrowRows(TRunStructure& st, Complesso* block) {
  const std::size_t n = static_cast<std::size_t>(st.n);
  st.borrowedRows.assign(n + 1, block);
  for (std::size_t i = 0; i < n; ++i)
    st.borrowedRows[i + 1] = block + i * n;
}

// `to` takes the form its position is kept in (packed or full).
void CopyTail(const AsymptoticMatrix& from, AsymptoticMatrix& to, bool packed) {
  if (!from.Allocated()) return;
  if (packed) {
    to.AllocatePacked(from.Order());
  } else {
    to.Allocate(from.Order());
  }
  std::vector<Complesso> row(static_cast<std::size_t>(from.Order()));
  for (int i = 0; i < from.Order(); ++i) {
    from.CopyRow(i, row.data());
    to.StoreRow(i, row.data());
  }
}

} // namespace

TSimulationRun::StandardBox TSimulationRun::StandardBoxOf(int s) const {
  StandardBox box;
  const std::size_t side = static_cast<std::size_t>(s);
  const double length = input_.StdLength[side];
  StandardModeCounts(settings_.modes, s, input_.StdUseMainModes[side], length, input_.BoxDimX, input_.BoxDimZ,
                     box.xModes, box.zModes);
  const bool leftRight = s < 2;
  box.a = leftRight ? length : input_.BoxDimX;
  box.b = leftRight ? input_.BoxDimZ : length;
  return box;
}

bool TSimulationRun::FillsAsSideBefore(int s) const {
  if (!input_.sweep.fillEqualStandardsOnce || (s != 1 && s != 3)) return false;
  const TRunStandard& a = std_[static_cast<std::size_t>(s - 1)];
  const TRunStandard& b = std_[static_cast<std::size_t>(s)];
  if (!a.present || !b.present || a.s.n != b.s.n) return false;
  // The pair's boxes have the same kind of end walls (StandardFrequencyState); their lengths and
  // mode counts are the standards' own.
  const StandardBox ba = StandardBoxOf(s - 1), bb = StandardBoxOf(s);
  return ba.a == bb.a && ba.b == bb.b && ba.xModes == bb.xModes && ba.zModes == bb.zModes &&
         SameCells(a.s.cells, b.s.cells);
}

void TSimulationRun::GiveStandardsTheirMatrices() {
  // A pass fills the standards after the main structure's solve and tail, when its Z is spent:
  // one after the other, each standard that fits in its storage borrows it (the memory peak of
  // a pass is then the main structure's). A standard that takes a copy of the other's fill needs
  // its own place beside it: it shares that fill only where both fit.
  Complesso* const base = main_.n > 0 ? ComplexMatrixBase(main_.Z.Get()) : nullptr;
  const std::size_t room = static_cast<std::size_t>(main_.n) * static_cast<std::size_t>(main_.n);
  for (int s = 0; s < 4; ++s) {
    TRunStandard& sd = std_[static_cast<std::size_t>(s)];
    sd.fillOf = -1;
    if (!sd.present) continue;
    const std::size_t n = static_cast<std::size_t>(sd.s.n);
    const bool equal = FillsAsSideBefore(s);
    if (base == nullptr || n < 1 || n > static_cast<std::size_t>(main_.n)) {
      sd.s.Z.Allocate(sd.s.n, sd.s.n);
      if (equal) sd.fillOf = s - 1;
      continue;
    }
    if (equal && 2 * n * n <= room) {
      BorrowRows(sd.s, base + n * n);
      sd.fillOf = s - 1;
    } else {
      BorrowRows(sd.s, base);
    }
  }
}

void TSimulationRun::CopyFilledStandard(int s, PComplexMatrix Z, const std::array<PComplexMatrix, 4>& sideZ) {
  for (int t = s + 1; t < 4; ++t) {
    const TRunStandard& sd = std_[static_cast<std::size_t>(t)];
    if (sd.present && sd.fillOf == s) CopyComplexMatrix(Z, sideZ[static_cast<std::size_t>(t)], sd.s.n);
  }
}

std::array<bool, 4> TSimulationRun::SidesCopyingTheirPair() const {
  std::array<bool, 4> copied{};
  for (std::size_t s = 0; s < 4; ++s)
    copied[s] = std_[s].present && std_[s].fillOf >= 0;
  return copied;
}

void TSimulationRun::CopySharedTails() noexcept {
  const std::array<bool, 4> pending = tailsToCopy_;
  tailsToCopy_ = {};
  // Only a tail this run completed is copied; a cut one was discarded with the others.
  if (!tailAvailable_) return;
  try {
    for (int t = 0; t < 4; ++t) {
      if (!pending[static_cast<std::size_t>(t)]) continue;
      const int s = std_[static_cast<std::size_t>(t)].fillOf;
      for (const int m : {AsymLeftM1, AsymLeftM2})
        CopyTail(tail_.AsymMatrices[static_cast<std::size_t>(m + s)],
                 tail_.AsymMatrices[static_cast<std::size_t>(m + t)], KeptPacked(tail_, m + t));
    }
  } catch (...) {
    // Without the copies the stored tail no longer fits the mesh: it is dropped, to be computed
    // again by the next run.
    if (DropTailInformation(tail_)) TailDropped();
  }
}

} // namespace quelmar
