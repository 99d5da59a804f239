// Which shapes of a layout touch, and what the mesher does with it: contact lists per shape (with
// the contact points of outlines), the stretching of touching rectangles so that their meshes
// overlap (auto-resize), and the tests whether a cell edge continues into a touching shape.
// Lengths in metres; tolerance 1e-9 on touching rectangles. Shapes are borrowed, never owned.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "layout/mesh_lines.h"
#include "layout/shape.h"
#include "numerics/geometry.h"

namespace quelmar {

// Shapes drawn exactly as another (the same kind, outline, extent, layer and shadow setting) whose
// entries in a list follow that one's, each the same as it: Members[From .. To) of their class, in
// list order, Members[From - 1] being the entry's own shape. A list holds one entry for such a
// run, so that shapes drawn over each other do not each list all the others.
struct TContactTwins {
  std::shared_ptr<const std::vector<int>> Members;
  int From = 0, To = 0;
  int Count() const { return To - From; }
  int operator[](int k) const { return (*Members)[static_cast<std::size_t>(From + k)]; }
};

// One shape that touches the owner of the list, and the twins of it that follow it there.
struct TContactEntry {
  int ShapeIndex = 0;             // position of the other shape in the shape list
  bool OtherLayer = false;        // the other shape lies on another DLayer
  std::vector<TRealPoint> Points; // contact points (outline contacts only)
  TContactTwins Twins{};          // the shapes after it whose entries are this one
};
using TContactList = std::vector<std::unique_ptr<TContactEntry>>;
using TContactLists = std::vector<TContactList>; // entry i belongs to shape i

// f(shape index) for the entry's shape and each of its twins, in list order.
template <class F> void ForEachContactShape(const TContactEntry& e, F f) {
  f(e.ShapeIndex);
  for (int k = 0; k < e.Twins.Count(); ++k)
    f(e.Twins[k]);
}

bool RectanglesTouch(const TMyShape& p, const TMyShape& q);
// Rectangle contacts: one x list and one z list appended per shape.
void BuildRectContactLists(const TShapeList& shapes, TContactLists& xLists, TContactLists& zLists);
// Outline contacts with their points; one list appended per shape. With otherLayersOnly the
// shapes of the owner's own DLayer are left out. Twins share an entry (TContactTwins); the points
// of each pair of classes of twins are found once.
void BuildPolygonContactLists(const TShapeList& shapes, TContactLists& lists, bool otherLayersOnly);
// Appends points to the entries of shapes (the pairs rising by shape), as if entry by entry: a
// shape's points go to its entry, a run of twins split where its shapes are given other points;
// a shape the list has no entry for gets a new one at the end (on another layer), in the pairs'
// order.
void AppendContactPoints(TContactList& list,
                         const std::vector<std::pair<int, std::vector<TRealPoint>>>& added);
// The contact points' coordinates as mesh lines, entry by entry and point by point (the points
// `keep` takes), x into lines.x when xLines and z into lines.z when zLines, each entry's as often
// as the shapes it stands for.
void AddContactLines(const TContactList* contacts, const std::function<bool(const TRealPoint&)>& keep,
                     bool xLines, bool zLines, TMeshLines& lines, int& m, int& n);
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
