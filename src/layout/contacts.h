// Which shapes of a layout touch, and what the mesher does with it: contact lists per shape (with
// the contact points of outlines), the stretching of touching rectangles so that their meshes
// overlap (auto-resize), and the tests whether a cell edge continues into a touching shape.
// Lengths in metres; tolerance 1e-9 on touching rectangles. Shapes are borrowed, never owned.
#pragma once

#include <memory>
#include <vector>

#include "layout/shape.h"
#include "numerics/geometry.h"

namespace quelmar {

// One shape that touches the owner of the list.
struct TContactEntry {
  int ShapeIndex = 0;             // position of the other shape in the shape list
  bool OtherLayer = false;        // the other shape lies on another DLayer
  std::vector<TRealPoint> Points; // contact points (outline contacts only)
};
using TContactList = std::vector<std::unique_ptr<TContactEntry>>;
using TContactLists = std::vector<TContactList>; // entry i belongs to shape i

bool RectanglesTouch(const TMyShape& p, const TMyShape& q);
// Rectangle contacts: one x list and one z list appended per shape.
void BuildRectContactLists(const TShapeList& shapes, TContactLists& xLists, TContactLists& zLists);
// Outline contacts with their points; one list appended per shape. With otherLayersOnly the
// shapes of the owner's own DLayer are left out.
void BuildPolygonContactLists(const TShapeList& shapes, TContactLists& lists, bool otherLayersOnly);
// Shape shapeIndex's own list of per-shape contact lists; null when the index lies outside them.
const TContactList* ContactsOfShape(const TContactLists& contacts, int shapeIndex);

// Stretch the narrower of two touching rectangles of one layer one edge cell into the wider.
void ApplyContactX(int i, int j, TShapeList& shapes);
void ApplyContactZ(int i, int j, TShapeList& shapes);
void ApplyContactXV4(int i, int j, TShapeList& shapes);
void ApplyContactZV4(int i, int j, TShapeList& shapes);

// The middle of the x cell edge ((a + b) / 2, c) lies in a touching shape of the same layer.
bool CellInsideContactX(double a, double b, double c, const TMyShape& shape, const TContactList& contacts,
                        const TShapeList& shapes);
// The middle of the z cell edge (c, (a + b) / 2) lies in a touching shape of the same layer.
bool CellInsideContactZ(double a, double b, double c, const TMyShape& shape, const TContactList& contacts,
                        const TShapeList& shapes);

// The shape list a meshing run works on: the list MeshStructure was given while it runs, else
// the editor's ListaOggetti. Shape indices in contact lists and cells refer to it.
const TShapeList& MeshedShapeList();
class TMeshedShapeListScope {
public:
  explicit TMeshedShapeListScope(const TShapeList& shapes);
  ~TMeshedShapeListScope();
  TMeshedShapeListScope(const TMeshedShapeListScope&) = delete;
  TMeshedShapeListScope& operator=(const TMeshedShapeListScope&) = delete;

private:
  const TShapeList* previous_;
};

// [a, b] and [c, d] overlap by more than a shared end; lo and hi are min(b, d) and max(b, d).
bool IntervalsOverlap(double a, double b, double c, double d, double& lo, double& hi);

} // namespace quelmar
