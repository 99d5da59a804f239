// The x and z rooftop families seen through one interface, so that a routine written once serves
// both. "Along" is the direction of the current (x for Jx cells, z for Jz cells): Inf, Sup, Sup2
// and the lengths L1, L2 of the two cells; "cross" is the other direction: CrossInf, CrossSup and
// CrossLen. A family's half and whole rooftops use the same field names, so each accessor serves
// both. Accessors only; no state, no failure.
#pragma once

#include "layout/cells.h"

namespace quelmar {

struct XRooftopFamily {
  using Half = TElListaSpecialJx;
  using Roof = TElListaJx;
  static constexpr bool kHorizontal = true; // the ports' direction flag for x cells
  // A half that keeps the first (left) cell.
  template <class H> static auto& KeepsFirstCell(H& h) { return h.halfLeft; }
  template <class C> static auto& Inf(C& c) { return c.Infx; }
  template <class C> static auto& Sup(C& c) { return c.Supx; }
  template <class C> static auto& Sup2(C& c) { return c.Sup2x; }
  template <class C> static auto& L1(C& c) { return c.l1x; }
  template <class C> static auto& L2(C& c) { return c.l2x; }
  template <class C> static auto& CrossInf(C& c) { return c.infz; }
  template <class C> static auto& CrossSup(C& c) { return c.supz; }
  template <class C> static auto& CrossLen(C& c) { return c.lz; }
};

struct ZRooftopFamily {
  using Half = TElListaSpecialJz;
  using Roof = TElListaJz;
  static constexpr bool kHorizontal = false;
  // A half that keeps the first (top) cell.
  template <class H> static auto& KeepsFirstCell(H& h) { return h.halfTop; }
  template <class C> static auto& Inf(C& c) { return c.infz; }
  template <class C> static auto& Sup(C& c) { return c.supz; }
  template <class C> static auto& Sup2(C& c) { return c.Sup2z; }
  template <class C> static auto& L1(C& c) { return c.l1z; }
  template <class C> static auto& L2(C& c) { return c.l2z; }
  template <class C> static auto& CrossInf(C& c) { return c.Infx; }
  template <class C> static auto& CrossSup(C& c) { return c.Supx; }
  template <class C> static auto& CrossLen(C& c) { return c.lx; }
};

} // namespace quelmar
