// Filling new cells from the shape that makes them: the material set (values, expressions,
// flags, control level, interface) and the square root of the cell volume. Used by the mesh
// generators of current projects, which copy every material field including the expressions.
#pragma once

#include "layout/cells.h"
#include "layout/shape.h"

namespace quelmar {

// sqrt(area * HLayer / NfyLayer) of the cell's layer dLayer; 0 for a layer outside 1..50.
double CellSqrtVolume(double area, int dLayer);

void SetCellMaterial(TElListaJx& c, const TMyShape& s); // both sets
void SetCellMaterial(TElListaJz& c, const TMyShape& s); // both sets
void SetCellMaterial(TElListaJy& c, const TMyShape& s);
void SetCellMaterial(TElListaSpecialJx& c, const TMyShape& s);
void SetCellMaterial(TElListaSpecialJz& c, const TMyShape& s);

} // namespace quelmar
