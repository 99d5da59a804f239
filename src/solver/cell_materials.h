// The material values of one structure's cells at one frequency: resistivity, relative
// permittivity, loss tangent, transconductance and delay of every material set, evaluated from the
// sets' expressions. They travel with the frequency (the fill reads them through its request), so
// the cell records keep the values their shapes gave them and are never written during a run.
// Without a frequency's values (none of the cells' materials has an expression) a reader takes the
// record's own. Vectors run parallel to the structure's cell lists; a rooftop has two sets.
#pragma once

#include <cstddef>
#include <vector>

#include "layout/cells.h"

namespace quelmar {

struct TCellMaterialValues {
  double resistivity = 0; // [ohm m]
  double epsr = 0;
  double tand = 0;
  double gm = 0;  // [S] transconductance of an active brick
  double tau = 0; // [s] channel delay of an active brick
};

struct TCellMaterials {
  std::vector<TCellMaterialValues> jx1, jx2; // x rooftops: set 1, set 2
  std::vector<TCellMaterialValues> specialJx;
  std::vector<TCellMaterialValues> jy;
  std::vector<TCellMaterialValues> jz1, jz2; // z rooftops: set 1, set 2
  std::vector<TCellMaterialValues> specialJz;
};

// The values of material set `set` (1 or 2) of the rooftop at `index` in its list, from
// `materials` when given, else from the record. Throws std::out_of_range when `materials` does not
// cover the index (values of another structure).
TCellMaterialValues CellMaterial(const TCellMaterials* materials, const TElListaJx& c, std::size_t index,
                                 int set);
TCellMaterialValues CellMaterial(const TCellMaterials* materials, const TElListaJz& c, std::size_t index,
                                 int set);
// The one material set of a vertical cell or a half rooftop at `index` in its list.
TCellMaterialValues CellMaterial(const TCellMaterials* materials, const TElListaJy& c, std::size_t index);
TCellMaterialValues CellMaterial(const TCellMaterials* materials, const TElListaSpecialJx& c,
                                 std::size_t index);
TCellMaterialValues CellMaterial(const TCellMaterials* materials, const TElListaSpecialJz& c,
                                 std::size_t index);

} // namespace quelmar
