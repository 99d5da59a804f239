// The steps the DXF and GDSII imports share: starting from an empty layout, recording the
// import, and turning one outline into a layout shape on an editor layer.
#pragma once

#include <cstdint>

#include "numerics/geometry.h"

namespace quelmar {

// Discards the existing layout (CadExchangeServices.NewLayout); false when the user kept it.
bool StartNewLayout();
// Marks the project, records one undo snapshot, sets the current format; called before an
// import adds its shapes (the overlap skip indexes the layout afresh from there).
void RecordImport();
// The mesh settings and material an imported shape takes, read once per import from the
// mesh-options dialog (cell sizes in the display unit) and the stack.
struct TImportedShapeDefaults {
  std::uint8_t DrawBorderx = 0, DrawBorderz = 0;
  double BorderRatiox = 0, BorderRatioz = 0;
  double FracLambdax = 0, FracLambdaz = 0; // [m]
};
TImportedShapeDefaults ImportedShapeDefaults();

// Adds the outline (vertices [m], no repeated closing point) as a shape on editor layer v
// (1 = the top editor layer); a rectangle when it is an axis-parallel rectangle. Outlines of
// fewer than three vertices, and layers the stack does not have, make no shape. With
// skipOverlap, a shape that an existing shape of its layer already covers is dropped. The shape
// is appended; the caller sorts the list by level once the import is done (the same order as
// sorting after every shape, without its quadratic cost). Returns whether a shape was added.
bool AddImportedShape(const TRealPointArray& vertices, int v, bool skipOverlap,
                      const TImportedShapeDefaults& defaults);

} // namespace quelmar
