// The fewest cells a structure's mesh is sure to hold on each level, counted from its shapes'
// mesh lines before any cell is made, so that a structure whose cells alone are too many can be
// refused before meshing. The count never exceeds what meshing then keeps: per level, the x
// cells, vertical cells and z cells of the one shape that has most, counting only cells no lookup
// can take for one another (lines the lookups' relative tolerance cannot confuse) and, for
// vertical cells, only those of a shape no other vertical cell of its level can nest with. Counted
// for the generators of project versions 8 and later; other versions and generators count
// nothing. Lengths in metres.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/port.h"

namespace quelmar {

// Per level (level k at element k - 1): x cells, vertical cells, z cells.
struct TMeshCellFloor {
  std::array<double, MaxLevels> Jx{}, Jy{}, Jz{};
};

// What a mesh is held to before its cells are made: "" to go on, else why it is refused. It must
// be monotone: a floor it refuses, it refuses with more cells too.
using TMeshCellCheck = std::function<std::string(const TMeshCellFloor&)>;

// The floor of the shapes' mesh with the contact lists and ports the generators will read.
TMeshCellFloor MeshCellFloor(const TShapeList& shapes, const TContactLists& contacts, TPortList& ports,
                             double boxX, double boxZ);

// `check` on that floor (none: ""). A polygon's inside cells are counted only when a floor that
// takes all its grid cells would be refused.
std::string CheckMeshCellFloor(const TShapeList& shapes, const TContactLists& contacts, TPortList& ports,
                               double boxX, double boxZ, const TMeshCellCheck& check);

} // namespace quelmar
