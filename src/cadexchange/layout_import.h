// The steps the DXF and GDSII imports share: starting from an empty layout, recording the
// import, and turning one outline into a layout shape on an editor layer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "numerics/geometry.h"

namespace quelmar {

// Discards the existing layout (CadExchangeServices.NewLayout); false when the user kept it.
bool StartNewLayout();
// Marks the project changed with its results out of date, records one undo snapshot, sets the
// current format; called before an import adds its shapes (the overlap skip indexes the layout afresh from
// there).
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

// Farthest a coordinate may lie from the origin, and widest an imported drawing may be, in
// metres: beyond it a layout is meaningless and its arithmetic loses the small features.
inline constexpr double MaxImportCoordinate = 1e4; // [m]
bool ImportCoordinateInRange(double metres);

// Why an outline cannot become a shape: fewer than three distinct vertices (a single point
// included), no area, an edge crossing another, or a vertex that is not a finite number within
// MaxImportCoordinate. Edges that only touch or run along each other (the cut of a polygon with
// a hole, as GDSII writers store it) are no crossing.
enum class TOutlineFault { None, TooFewVertices, ZeroArea, SelfCrossing, OutOfRange };
TOutlineFault OutlineFault(const TRealPointArray& vertices);
// "fewer than three vertices", "no area", "crossing itself", "coordinates out of range".
const char* OutlineFaultText(TOutlineFault fault);

// Counts of what an import left out, by kind, in the order first met; Text() gives them as
// one line ("2 paths, 1 reference").
class TImportTally {
public:
  void Add(const std::string& singular, const std::string& plural, int count = 1);
  bool Empty() const { return counts_.empty(); }
  std::string Text() const;

private:
  struct Entry {
    std::string singular, plural;
    int count = 0;
  };
  std::vector<Entry> counts_;
};

} // namespace quelmar
