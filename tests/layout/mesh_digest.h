// One number for everything a mesh holds: every cell of every list in list order with every field
// (numbers by their bits), the per-level counts, the empty-level flags, the suggested modes and
// the ports' cell positions. Two meshes with equal digests are the same mesh, bit for bit.
#pragma once

#include <cstdint>
#include <string>

#include "layout/cells.h"
#include "layout/port.h"
#include "platform/fnv1a.h"

namespace quelmar::mesh_digest {

// The length goes in before the characters, so that neighbouring strings cannot trade letters
// unnoticed: "ab" then "c" and "a" then "bc" would otherwise feed the same characters.
inline void Text(TFnv1a& h, const std::string& s) {
  h.AddValue(s.size());
  h.Add(s);
}

// The order of the fields is part of the digest: moving one changes the numbers recorded in the
// mesh identity test, even when the meshes are the same. A new field of the cell has to be added
// here by hand, or a change in it goes unseen.
inline void Cell(TFnv1a& h, const TElListaJx& c) {
  for (double v : {c.Infx,
                   c.Supx,
                   c.Sup2x,
                   c.l1x,
                   c.l2x,
                   c.infz,
                   c.supz,
                   c.lz,
                   c.SQRTvolume,
                   c.resistivity1,
                   c.epsr1,
                   c.scalingResFact1,
                   c.gm1,
                   c.tau1,
                   c.ctrlPlane1,
                   c.tand1,
                   c.resistivity2,
                   c.epsr2,
                   c.scalingResFact2,
                   c.gm2,
                   c.tau2,
                   c.ctrlPlane2,
                   c.tand2})
    h.AddValue(v);
  // Pointers, since a braced list of the strings themselves would copy each one.
  for (const std::string* s : {&c.ResistivityExp1, &c.epsrExp1, &c.gmExp1, &c.tauExp1, &c.tandExp1,
                               &c.ResistivityExp2, &c.epsrExp2, &c.gmExp2, &c.tauExp2, &c.tandExp2})
    Text(h, *s);
  // A braced list in a range-for must hold a single type, so the flags and the integers have loops
  // of their own.
  for (bool b : {c.MDielectric1, c.ForceSkinEffect1, c.MActive1, c.HorizChan1, c.MDielectric2,
                 c.ForceSkinEffect2, c.MActive2, c.HorizChan2})
    h.AddValue(b);
  for (int i : {c.mDLayer, c.ctrlLayer1, c.CtrlLayer2})
    h.AddValue(i);
}

inline void Cell(TFnv1a& h, const TElListaJz& c) {
  // The order here is not that of the Jx cells: both scaling factors come before the
  // resistivities. Bringing the two overloads into line would change the digests of meshes with Jz
  // cells.
  for (double v : {c.Infx,
                   c.Supx,
                   c.lx,
                   c.infz,
                   c.supz,
                   c.Sup2z,
                   c.l1z,
                   c.l2z,
                   c.SQRTvolume,
                   c.scalingResFact1,
                   c.scalingResFact2,
                   c.resistivity1,
                   c.epsr1,
                   c.gm1,
                   c.tau1,
                   c.ctrlPlane1,
                   c.tand1,
                   c.resistivity2,
                   c.epsr2,
                   c.gm2,
                   c.tau2,
                   c.ctrlPlane2,
                   c.tand2})
    h.AddValue(v);
  for (const std::string* s : {&c.ResistivityExp1, &c.epsrExp1, &c.gmExp1, &c.tauExp1, &c.tandExp1,
                               &c.ResistivityExp2, &c.epsrExp2, &c.gmExp2, &c.tauExp2, &c.tandExp2})
    Text(h, *s);
  for (bool b : {c.MDielectric1, c.ForceSkinEffect1, c.MActive1, c.HorizChan1, c.MDielectric2,
                 c.ForceSkinEffect2, c.MActive2, c.HorizChan2})
    h.AddValue(b);
  for (int i : {c.mDLayer, c.ctrlLayer1, c.ctrlLayer2})
    h.AddValue(i);
}

// The fields the vertical cells and both kinds of half share.
template <class C> void Common(TFnv1a& h, const C& c) {
  for (double v : {c.SQRTvolume, c.scalingResFact, c.resistivity, c.epsr, c.gm, c.tau, c.ctrlPlane, c.tand})
    h.AddValue(v);
  for (const std::string* s : {&c.ResistivityExp, &c.epsrExp, &c.gmExp, &c.tauExp, &c.tandExp})
    Text(h, *s);
  for (bool b : {c.MDielectric, c.ForceSkinEffect, c.MActive, c.HorizChan})
    h.AddValue(b);
  h.AddValue(c.mDLayer);
  h.AddValue(c.ctrlLayer);
}

inline void Cell(TFnv1a& h, const TElListaJy& c) {
  for (double v : {c.Infx, c.Supx, c.lx, c.infz, c.supz, c.lz})
    h.AddValue(v);
  h.AddValue(c.FromWhichShape);
  Common(h, c);
}

inline void Cell(TFnv1a& h, const TElListaSpecialJx& c) {
  for (double v : {c.Infx, c.Supx, c.Sup2x, c.l1x, c.l2x, c.infz, c.supz, c.lz})
    h.AddValue(v);
  h.AddValue(c.halfLeft);
  Common(h, c);
}

inline void Cell(TFnv1a& h, const TElListaSpecialJz& c) {
  for (double v : {c.Infx, c.Supx, c.lx, c.infz, c.supz, c.Sup2z, c.l1z, c.l2z})
    h.AddValue(v);
  h.AddValue(c.halfTop);
  Common(h, c);
}

template <class List> void Cells(TFnv1a& h, const List& list) {
  // With the count in front, an empty list still leaves its mark, and the end of one list is told
  // from the start of the next.
  h.AddValue(list.size());
  for (const auto& c : list)
    Cell(h, *c);
}

// Of each port only its kind, direction, orientation, layer and cell positions go in. A change in
// another field, such as PosInHostCond, shows only if it alters the mesh or these positions.
inline void Ports(TFnv1a& h, const TPortList& ports) {
  h.AddValue(ports.size());
  for (const auto& p : ports) {
    h.AddValue(p->kind);
    h.AddValue(p->Horizontal);
    h.AddValue(p->Orientation);
    h.AddValue(p->Layer);
    // The count separates this port's positions from the next port's fields. The positions go in
    // as they stand, so {1, 2} and {2, 1} feed different sequences.
    h.AddValue(p->ListaIndici.size());
    for (int i : p->ListaIndici)
      h.AddValue(i);
  }
}

inline std::uint64_t Of(const TMesh& m, const TPortList& ports) {
  TFnv1a h;
  Cells(h, m.ListaJx);
  Cells(h, m.ListaJy);
  Cells(h, m.ListaJz);
  Cells(h, m.ListaSpecialJx);
  Cells(h, m.ListaSpecialJz);
  // The pointers are followed, so the counts themselves are hashed and not their addresses, which
  // can differ from run to run.
  for (const NfyType* counts : {&m.VDimx, &m.VDimY, &m.VDimz, &m.VNdimx, &m.VNDimz})
    h.AddValue(*counts);
  h.AddValue(m.EmptyLayer);
  h.AddValue(m.SuggestedModesX);
  h.AddValue(m.SuggestedModesZ);
  h.AddValue(m.ActiveBrickPresent);
  h.AddValue(m.MaterialExpressionsUsed);
  Ports(h, ports);
  return h.Value();
}

} // namespace quelmar::mesh_digest
