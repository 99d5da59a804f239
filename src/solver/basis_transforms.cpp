/*
 * Turns the lists of conductor cells into flat vectors: each cell's projection on one box mode,
 * its control weight as an active-brick cell, a flag marking such cells, and a delay per unknown.
 * The mode transforms and the flags go through WalkCells, which visits the lists level by level
 * and hands each record to a visitor that computes one value and stores it with Put at the level's
 * cell offset plus the cell index. The delays use the unknown offsets instead, because a level's
 * cells repeat there once per sublayer. The counts, offsets and lists must therefore describe the
 * same mesh; an index outside a list or vector throws std::out_of_range.
 */
#include "solver/basis_transforms.h"

#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "solver/box_modes.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Names for the bool argument of the projection functions: a rooftop along the current's own
// direction is projected on the cosine, a pulse across it on the sine.
constexpr bool Cosine = true;
constexpr bool Sine = false;

// T is deduced from the span and from the value, so both must have exactly the same element type.
// The sign is tested before the cast, since a negative index would turn into a huge unsigned one.
template <typename T> void Put(std::span<T> v, int index, T value) {
  if (index < 0 || static_cast<std::size_t>(index) >= v.size())
    throw std::out_of_range("cell or unknown index beyond its vector");
  v[static_cast<std::size_t>(index)] = value;
}

// The lists hold pointers, and the record itself is returned by reference, so it must not be kept
// beyond the list's own lifetime. Counts larger than the list end in an exception instead of a
// read past its end.
template <typename List> const auto& At(const List& list, int pos) {
  if (pos < 0 || static_cast<std::size_t>(pos) >= list.size())
    throw std::out_of_range("per-level cell count beyond its cell list");
  return *list[static_cast<std::size_t>(pos)];
}

// The five lists and their per-level counts, walked level by level: x cells (regular, then
// special), y cells, z cells (regular, then special). Each visitor gets the level, the record
// and the cell's index within its level and family; the running list positions carry over from
// one level to the next because the lists are grouped by level.
struct CellLists {
  // VDimx and VDimz count all the cells of a level, VNdimx and VNDimz only the regular ones. With
  // VNdimx = 3 and VDimx = 5, cells 0 to 2 are regular and cells 3 and 4 special.
  const NfyType& VDimx;
  const NfyType& VDimY;
  const NfyType& VDimz;
  const NfyType& VNdimx;
  const NfyType& VNDimz;
  const TJxList& ListaJx;
  const TSpecialJxList& ListaSpecialJx;
  const TJyList& ListaJy;
  const TJzList& ListaJz;
  const TSpecialJzList& ListaSpecialJz;
};

// Only references are gathered, so the structure must outlive the result. The initialisers are
// positional and the five counts share one type: a swapped pair would still compile and walk the
// wrong cells.
CellLists ListsOf(const TStructureCells& s) {
  return {s.VDimx,    s.VDimY,           s.VDimz,    s.VNdimx,   s.VNDimz,
          *s.ListaJx, *s.ListaSpecialJx, *s.ListaJy, *s.ListaJz, *s.ListaSpecialJz};
}

// A visitor that also takes the record's position in its list gets it: the frequency's material
// values run parallel to the lists.
template <typename F, typename R> void Visit(F& f, int L, const R& r, int n, int pos) {
  // The choice has to be made at compile time: a visitor accepts either three or four arguments,
  // and the call it does not accept would not compile.
  if constexpr (std::is_invocable_v<F&, int, const R&, int, std::size_t>)
    f(L, r, n, static_cast<std::size_t>(pos));
  else
    f(L, r, n);
}

// Visits x, special x, y, z and special z cells of level 1, then of level 2 and so on. If level 1
// has 3 regular and 5 total x cells and level 2 has 2 regular ones, level 2 reads ListaJx at
// positions 3 and 4, with n back at 0 and 1.
template <typename FJx, typename FSx, typename FJy, typename FJz, typename FSz>
void WalkCells(const CellLists& c, const TLevelTables& levels, FJx onJx, FSx onSpecialJx, FJy onJy, FJz onJz,
               FSz onSpecialJz) {
  int pJx = 0, pSx = 0, pJy = 0, pJz = 0, pSz = 0;
  for (int L = 1; L <= levels.NumConductorLevels; ++L) {
    // Cells first..last of level L, numbered on from `pos` in their list.
    const auto walk = [L](auto& on, const auto& list, int& pos, int first, int last) {
      // An empty range calls nothing and leaves the list position where it was, so a level without
      // cells of a family does not shift the levels after it.
      for (int n = first; n < last; ++n) {
        const int p = pos++;
        Visit(on, L, At(list, p), n, p);
      }
    };
    const int nx = LevelValue(c.VNdimx, L), nz = LevelValue(c.VNDimz, L);
    walk(onJx, c.ListaJx, pJx, 0, nx);
    // Special cells continue the regular ones' numbering (n starts at nx) but sit in a list of
    // their own, whose position starts at 0. That is why n and the position are counted
    // separately.
    walk(onSpecialJx, c.ListaSpecialJx, pSx, nx, LevelValue(c.VDimx, L));
    walk(onJy, c.ListaJy, pJy, 0, LevelValue(c.VDimY, L));
    walk(onJz, c.ListaJz, pJz, 0, nz);
    walk(onSpecialJz, c.ListaSpecialJz, pSz, nz, LevelValue(c.VDimz, L));
  }
}

// An active-brick half is live when its brick is active with a transconductance above 1e-9.
bool Live(bool active, double gm) {
  // The magnitude is compared, so a negative transconductance counts as well; one of exactly 1e-9
  // does not.
  return active && std::fabs(gm) > 1e-9;
}

} // namespace

// Every entry is a product of an x factor and a z factor, divided by the cell's SQRTvolume. An x
// current takes its rooftop along x and a pulse along z, a z current the reverse, and a vertical
// current a pulse along both. Each cell gets one entry whatever the number of sublayers, and every
// walked cell is written, so `out` needs no clearing first.
void ModeTransform(std::span<double> out, const TModeProjection& mode, const TStructureCells& cells,
                   const TUnknownNumbering& numbering, const TLevelTables& levels) {
  // Plain copies rather than a structured binding: the lambdas below capture them (clang 14).
  const double kx = mode.kx, kx2 = mode.kx2, kz = mode.kz, kz2 = mode.kz2, q = mode.q, q2 = mode.q2,
               Lx = mode.Lx, Lz = mode.Lz;
  const NfyType &CellOffsetX = numbering.CellOffsetX, &CellOffsetY = numbering.CellOffsetY,
                &CellOffsetZ = numbering.CellOffsetZ;
  const CellLists lists = ListsOf(cells);
  WalkCells(
      lists, levels,
      [&](int L, const TElListaJx& c, int n) {
        const double vx =
            RooftopProjection(c.Sup2x, c.Supx, c.Infx, c.l1x, c.l2x, Cosine, kx, kx2, q, q2, Lx);
        const double vz = PulseProjection(c.supz, c.infz, Sine, kz, Lz);
        Put(out, LevelValue(CellOffsetX, L) + n, vx * vz / c.SQRTvolume);
      },
      [&](int L, const TElListaSpecialJx& c, int n) {
        // A special cell carries half a rooftop: the rising half when halfLeft is set, otherwise
        // the falling one. It shares the offset of the regular x cells, because n already starts
        // after them.
        const double vx =
            c.halfLeft
                ? RisingHalfProjection(c.Sup2x, c.Supx, c.Infx, c.l1x, c.l2x, Cosine, kx, kx2, q, q2, Lx)
                : FallingHalfProjection(c.Sup2x, c.Supx, c.Infx, c.l1x, c.l2x, Cosine, kx, kx2, q, q2, Lx);
        const double vz = PulseProjection(c.supz, c.infz, Sine, kz, Lz);
        Put(out, LevelValue(CellOffsetX, L) + n, vx * vz / c.SQRTvolume);
      },
      [&](int L, const TElListaJy& c, int n) {
        const double vx = PulseProjection(c.Supx, c.Infx, Sine, kx, Lx);
        const double vz = PulseProjection(c.supz, c.infz, Sine, kz, Lz);
        Put(out, LevelValue(CellOffsetY, L) + n, vx * vz / c.SQRTvolume);
      },
      [&](int L, const TElListaJz& c, int n) {
        const double vx = PulseProjection(c.Supx, c.Infx, Sine, kx, Lx);
        const double vz =
            RooftopProjection(c.Sup2z, c.supz, c.infz, c.l1z, c.l2z, Cosine, kz, kz2, q, q2, Lz);
        Put(out, LevelValue(CellOffsetZ, L) + n, vx * vz / c.SQRTvolume);
      },
      [&](int L, const TElListaSpecialJz& c, int n) {
        const double vx = PulseProjection(c.Supx, c.Infx, Sine, kx, Lx);
        const double vz =
            c.halfTop
                ? RisingHalfProjection(c.Sup2z, c.supz, c.infz, c.l1z, c.l2z, Cosine, kz, kz2, q, q2, Lz)
                : FallingHalfProjection(c.Sup2z, c.supz, c.infz, c.l1z, c.l2z, Cosine, kz, kz2, q, q2, Lz);
        Put(out, LevelValue(CellOffsetZ, L) + n, vx * vz / c.SQRTvolume);
      });
}

// Meant for modes with kx or kz equal to zero. Only kx is tested: any mode with a nonzero kx is
// treated as a kz = 0 mode. Cells that do not couple get an explicit 0, so values left in `out` by
// an earlier mode do not survive.
void ModeTransformAxial(std::span<double> out, const TModeProjection& mode, const TStructureCells& cells,
                        const TUnknownNumbering& numbering, const TLevelTables& levels) {
  // The squares do not enter: the axial projections are of the profile's mean or of a pulse.
  const double kx = mode.kx, kz = mode.kz, q = mode.q, q2 = mode.q2, Lx = mode.Lx, Lz = mode.Lz;
  const CellLists lists = ListsOf(cells);
  const NfyType &CellOffsetX = numbering.CellOffsetX, &CellOffsetY = numbering.CellOffsetY;
  const NfyType& CellOffsetZ = numbering.CellOffsetZ;
  // An x current couples to a kx = 0 mode only (constant along x), a z current to a kz = 0 mode
  // only; a vertical current's sine factors vanish in every axial mode.
  WalkCells(
      lists, levels,
      [&](int L, const TElListaJx& c, int n) {
        double v = 0.0;
        // The comparison is exact, so the caller must pass a true 0.0; a kx that is merely tiny
        // would zero the x currents and fill the z currents instead.
        if (kx == 0.0)
          v = RooftopMeanProjection(c.Sup2x, c.Supx, c.Infx, c.l1x, c.l2x, q, q2, Lx) *
              PulseProjection(c.supz, c.infz, Sine, kz, Lz) / c.SQRTvolume;
        Put(out, LevelValue(CellOffsetX, L) + n, v);
      },
      [&](int L, const TElListaSpecialJx& c, int n) {
        double v = 0.0;
        if (kx == 0.0) {
          const double m = c.halfLeft
                               ? RisingHalfMeanProjection(c.Sup2x, c.Supx, c.Infx, c.l1x, c.l2x, q, q2, Lx)
                               : FallingHalfMeanProjection(c.Sup2x, c.Supx, c.Infx, c.l1x, c.l2x, q, q2, Lx);
          v = m * PulseProjection(c.supz, c.infz, Sine, kz, Lz) / c.SQRTvolume;
        }
        Put(out, LevelValue(CellOffsetX, L) + n, v);
      },
      [&](int L, const TElListaJy&, int n) { Put(out, LevelValue(CellOffsetY, L) + n, 0.0); },
      [&](int L, const TElListaJz& c, int n) {
        double v = 0.0;
        if (kx != 0.0)
          v = PulseProjection(c.Supx, c.Infx, Sine, kx, Lx) *
              RooftopMeanProjection(c.Sup2z, c.supz, c.infz, c.l1z, c.l2z, q, q2, Lz) / c.SQRTvolume;
        Put(out, LevelValue(CellOffsetZ, L) + n, v);
      },
      [&](int L, const TElListaSpecialJz& c, int n) {
        double v = 0.0;
        if (kx != 0.0) {
          const double m = c.halfTop
                               ? RisingHalfMeanProjection(c.Sup2z, c.supz, c.infz, c.l1z, c.l2z, q, q2, Lz)
                               : FallingHalfMeanProjection(c.Sup2z, c.supz, c.infz, c.l1z, c.l2z, q, q2, Lz);
          v = PulseProjection(c.Supx, c.Infx, Sine, kx, Lx) * m / c.SQRTvolume;
        }
        Put(out, LevelValue(CellOffsetZ, L) + n, v);
      });
}

// Projects the control side of the active bricks: each live half contributes its control weight at
// ctrlPlane times transconductance, resistivity and the level's NfFactorLevel. The channel
// direction decides the family, x cells taking halves with HorizChan set and z cells the others,
// so one half never enters both. Entries of vertical cells are not written and keep what the
// caller had in `out`. The mode's q and q2 appear here as K and K2.
void ModeTransformActive(std::span<double> out, const TModeProjection& mode, const TStructureCells& cells,
                         const TUnknownNumbering& numbering, const TLevelTables& levels,
                         const TCellMaterials* materials) {
  const LevelRealArray& NfFactorLevel = levels.NfFactorLevel;
  const double kx = mode.kx, kx2 = mode.kx2, kz = mode.kz, kz2 = mode.kz2, K = mode.q, K2 = mode.q2,
               Lx = mode.Lx, Lz = mode.Lz;
  const NfyType &CellOffsetX = numbering.CellOffsetX, &CellOffsetZ = numbering.CellOffsetZ;
  const CellLists lists = ListsOf(cells);
  WalkCells(
      lists, levels,
      [&](int L, const TElListaJx& c, int n, std::size_t k) {
        // The visitor takes the list position k as well, since the material values are looked up
        // by it; n restarts on each level and would pick another cell's values.
        const double F = LevelValue(NfFactorLevel, L);
        const TCellMaterialValues m1 = CellMaterial(materials, c, k, 1),
                                  m2 = CellMaterial(materials, c, k, 2);
        // The halves are added because both may belong to live bricks, each with its own control
        // plane and material values. A half that is not live leaves the sum alone.
        double s = 0.0;
        if (Live(c.MActive1, m1.gm) && c.HorizChan1)
          s = RisingHalfControlWeight(c.Sup2x, c.Supx, c.Infx, c.l1x, c.l2x, c.ctrlPlane1, kx, kx2, K, K2,
                                      Lx) *
              m1.gm * m1.resistivity * F;
        if (Live(c.MActive2, m2.gm) && c.HorizChan2)
          s = s + FallingHalfControlWeight(c.Sup2x, c.Supx, c.Infx, c.l1x, c.l2x, c.ctrlPlane2, kx, kx2, K,
                                           K2, Lx) *
                      m2.gm * m2.resistivity * F;
        // A cell without a live half skips the pulse projection and still stores an exact 0,
        // overwriting the previous mode's value.
        const double v = s == 0.0 ? 0.0 : s * PulseProjection(c.supz, c.infz, Sine, kz, Lz) / c.SQRTvolume;
        Put(out, LevelValue(CellOffsetX, L) + n, v);
      },
      [&](int L, const TElListaSpecialJx& c, int n, std::size_t k) {
        // A special cell is a single half, so it has one set of material values and no half number
        // is passed.
        const TCellMaterialValues m = CellMaterial(materials, c, k);
        double v = 0.0;
        if (Live(c.MActive, m.gm) && c.HorizChan) {
          const double w = c.halfLeft ? RisingHalfControlWeight(c.Sup2x, c.Supx, c.Infx, c.l1x, c.l2x,
                                                                c.ctrlPlane, kx, kx2, K, K2, Lx)
                                      : FallingHalfControlWeight(c.Sup2x, c.Supx, c.Infx, c.l1x, c.l2x,
                                                                 c.ctrlPlane, kx, kx2, K, K2, Lx);
          v = w * m.gm * LevelValue(NfFactorLevel, L) * m.resistivity *
              PulseProjection(c.supz, c.infz, Sine, kz, Lz) / c.SQRTvolume;
        }
        Put(out, LevelValue(CellOffsetX, L) + n, v);
      },
      [](int, const TElListaJy&, int) {},
      [&](int L, const TElListaJz& c, int n, std::size_t k) {
        const double F = LevelValue(NfFactorLevel, L);
        const TCellMaterialValues m1 = CellMaterial(materials, c, k, 1),
                                  m2 = CellMaterial(materials, c, k, 2);
        double s = 0.0;
        // Same sum as for the x cells with the channel test negated and the roles of x and z
        // exchanged; the two tests must stay opposite, or a half would count in both directions or
        // in neither.
        if (Live(c.MActive1, m1.gm) && !c.HorizChan1)
          s = RisingHalfControlWeight(c.Sup2z, c.supz, c.infz, c.l1z, c.l2z, c.ctrlPlane1, kz, kz2, K, K2,
                                      Lz) *
              m1.gm * m1.resistivity * F;
        if (Live(c.MActive2, m2.gm) && !c.HorizChan2)
          s = s + FallingHalfControlWeight(c.Sup2z, c.supz, c.infz, c.l1z, c.l2z, c.ctrlPlane2, kz, kz2, K,
                                           K2, Lz) *
                      m2.gm * m2.resistivity * F;
        const double v = s == 0.0 ? 0.0 : s * PulseProjection(c.Supx, c.Infx, Sine, kx, Lx) / c.SQRTvolume;
        Put(out, LevelValue(CellOffsetZ, L) + n, v);
      },
      [&](int L, const TElListaSpecialJz& c, int n, std::size_t k) {
        const TCellMaterialValues m = CellMaterial(materials, c, k);
        double v = 0.0;
        if (Live(c.MActive, m.gm) && !c.HorizChan) {
          const double w = c.halfTop ? RisingHalfControlWeight(c.Sup2z, c.supz, c.infz, c.l1z, c.l2z,
                                                               c.ctrlPlane, kz, kz2, K, K2, Lz)
                                     : FallingHalfControlWeight(c.Sup2z, c.supz, c.infz, c.l1z, c.l2z,
                                                                c.ctrlPlane, kz, kz2, K, K2, Lz);
          v = w * m.gm * LevelValue(NfFactorLevel, L) * m.resistivity *
              PulseProjection(c.Supx, c.Infx, Sine, kx, Lx) / c.SQRTvolume;
        }
        Put(out, LevelValue(CellOffsetZ, L) + n, v);
      });
}

// Flags are only ever set to 1, never reset, so the caller must hand in a cleared vector. The
// tests mirror those of ModeTransformActive, but the transconductance comes from the cell record
// itself. Change the direction or liveness rule in both places together.
void MarkActiveCells(std::span<std::uint8_t> flags, const NfyType& VDimx, const NfyType& VDimY,
                     const NfyType& VDimz, const NfyType& VNdimx, const NfyType& VNDimz,
                     const NfyType& CellOffsetX, const NfyType& /*CellOffsetY*/, const NfyType& CellOffsetZ,
                     const TJxList& ListaJx, const TSpecialJxList& ListaSpecialJx, const TJyList& ListaJy,
                     const TJzList& ListaJz, const TSpecialJzList& ListaSpecialJz,
                     const TLevelTables& levels) {
  const CellLists lists{VDimx,   VDimY,          VDimz,   VNdimx,  VNDimz,
                        ListaJx, ListaSpecialJx, ListaJy, ListaJz, ListaSpecialJz};
  // Typed on purpose: Put deduces one type from span and value, and a plain literal 1 would deduce
  // int and fail to compile.
  const std::uint8_t one = 1;
  WalkCells(
      lists, levels,
      [&](int L, const TElListaJx& c, int n) {
        if ((Live(c.MActive1, c.gm1) && c.HorizChan1) || (Live(c.MActive2, c.gm2) && c.HorizChan2))
          Put(flags, LevelValue(CellOffsetX, L) + n, one);
      },
      [&](int L, const TElListaSpecialJx& c, int n) {
        if (Live(c.MActive, c.gm) && c.HorizChan) Put(flags, LevelValue(CellOffsetX, L) + n, one);
      },
      [](int, const TElListaJy&, int) {},
      [&](int L, const TElListaJz& c, int n) {
        if ((Live(c.MActive1, c.gm1) && !c.HorizChan1) || (Live(c.MActive2, c.gm2) && !c.HorizChan2))
          Put(flags, LevelValue(CellOffsetZ, L) + n, one);
      },
      [&](int L, const TElListaSpecialJz& c, int n) {
        if (Live(c.MActive, c.gm) && !c.HorizChan) Put(flags, LevelValue(CellOffsetZ, L) + n, one);
      });
}

namespace {

// Delay of a rooftop whose halves may each belong to a brick: the first half's when its channel
// runs along the cell's direction, else (or when that delay is 0) the second half's.
double RooftopDelay(bool chan1, double tau1, bool chan2, double tau2) {
  // With both channels along the cell and delays 2 and 3 the result is 2; with delays 0 and 3 it
  // is 3; with neither channel along it, 0. The delays are not added or averaged.
  double value = 0.0;
  if (chan1) value = tau1;
  if (std::fabs(value) <= 1e-80 && chan2) value = tau2;
  return value;
}

} // namespace

// Writes one delay per unknown, not per cell: the cells of a level are repeated for each of its
// NfyLevel sublayers. Since the same records are read again for every sublayer, they are reached
// through the list offsets rather than by a running walk. Whether a brick is active is not
// consulted, only its channel direction.
void FillUnknownDelays(std::span<double> delays, const NfyType& VDimx, const NfyType& VDimY,
                       const NfyType& VDimz, const NfyType& VNdimx, const NfyType& VNDimz,
                       const NfyType& ListOffsetJx, const NfyType& /*ListOffsetJy*/,
                       const NfyType& ListOffsetJz, const NfyType& ListOffsetSpecialJx,
                       const NfyType& ListOffsetSpecialJz, const TJxList& ListaJx,
                       const TSpecialJxList& ListaSpecialJx, const TJyList& /*ListaJy*/,
                       const TJzList& ListaJz, const TSpecialJzList& ListaSpecialJz,
                       const TLevelTables& levels, const NfyType& UnknownOffsetX,
                       const NfyType& UnknownOffsetY, const NfyType& UnknownOffsetZ) {
  for (int L = 1; L <= levels.NumConductorLevels; ++L) {
    const int subs = LevelValue(levels.NfyLevel, L);
    const int allx = LevelValue(VDimx, L), nx = LevelValue(VNdimx, L);
    const int ally = LevelValue(VDimY, L);
    const int allz = LevelValue(VDimz, L), nz = LevelValue(VNDimz, L);
    for (int s = 0; s < subs; ++s) {
      for (int n = 0; n < allx; ++n) {
        double value = 0.0;
        if (n < nx) {
          const auto& c = At(ListaJx, LevelValue(ListOffsetJx, L) + n);
          value = RooftopDelay(c.HorizChan1, c.tau1, c.HorizChan2, c.tau2);
        } else {
          // n - nx restarts the count for the special list: with nx = 3, cell 3 is the level's
          // first special cell.
          const auto& c = At(ListaSpecialJx, LevelValue(ListOffsetSpecialJx, L) + n - nx);
          if (c.HorizChan) value = c.tau;
        }
        // Sublayers follow one another in blocks of allx: with allx = 5, cell 3 of sublayer 1
        // lands 8 places after the level's offset.
        Put(delays, LevelValue(UnknownOffsetX, L) + s * allx + n, value);
      }
      // Vertical unknowns get a delay of 0, which makes the phase factor AddAsymptoticMatrices
      // builds from it equal to 1.
      for (int n = 0; n < ally; ++n)
        Put(delays, LevelValue(UnknownOffsetY, L) + s * ally + n, 0.0);
      for (int n = 0; n < allz; ++n) {
        double value = 0.0;
        if (n < nz) {
          const auto& c = At(ListaJz, LevelValue(ListOffsetJz, L) + n);
          // For z cells the channel flags are negated, so a delay counts only when the channel
          // runs along z.
          value = RooftopDelay(!c.HorizChan1, c.tau1, !c.HorizChan2, c.tau2);
        } else {
          const auto& c = At(ListaSpecialJz, LevelValue(ListOffsetSpecialJz, L) + n - nz);
          if (!c.HorizChan) value = c.tau;
        }
        Put(delays, LevelValue(UnknownOffsetZ, L) + s * allz + n, value);
      }
    }
  }
}

} // namespace quelmar
