/*
 * Looks up the five material values of one cell, from the vectors evaluated for a frequency when
 * they are given and from the cell's own record otherwise. The argument type picks the overload,
 * and with it the vector that is read.
 */
#include "solver/cell_materials.h"

namespace quelmar {

namespace {

// The braces fill the struct in its declaration order. All five fields are double, so reordering
// them there without doing so here would compile and silently swap values.
TCellMaterialValues Set1(const auto& c) {
  return {c.resistivity1, c.epsr1, c.tand1, c.gm1, c.tau1};
}
TCellMaterialValues Set2(const auto& c) {
  return {c.resistivity2, c.epsr2, c.tand2, c.gm2, c.tau2};
}
TCellMaterialValues OnlySet(const auto& c) {
  return {c.resistivity, c.epsr, c.tand, c.gm, c.tau};
}

} // namespace

TCellMaterialValues CellMaterial(const TCellMaterials* m, const TElListaJx& c, std::size_t index, int set) {
  if (m == nullptr) return set == 1 ? Set1(c) : Set2(c);
  return set == 1 ? m->jx1.at(index) : m->jx2.at(index);
}

TCellMaterialValues CellMaterial(const TCellMaterials* m, const TElListaJz& c, std::size_t index, int set) {
  if (m == nullptr) return set == 1 ? Set1(c) : Set2(c);
  return set == 1 ? m->jz1.at(index) : m->jz2.at(index);
}

TCellMaterialValues CellMaterial(const TCellMaterials* m, const TElListaJy& c, std::size_t index) {
  return m == nullptr ? OnlySet(c) : m->jy.at(index);
}

TCellMaterialValues CellMaterial(const TCellMaterials* m, const TElListaSpecialJx& c, std::size_t index) {
  return m == nullptr ? OnlySet(c) : m->specialJx.at(index);
}

TCellMaterialValues CellMaterial(const TCellMaterials* m, const TElListaSpecialJz& c, std::size_t index) {
  return m == nullptr ? OnlySet(c) : m->specialJz.at(index);
}

} // namespace quelmar
