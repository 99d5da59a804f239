/*
 * Keeps a DXF drawing as a tree of layers, entity lists and entities, and answers questions about
 * it by walking down that tree. An entity is filed through its layer, which picks the list by the
 * entity's class name and creates it when missing. Each layer holds list names and lists in two
 * vectors matched by index, so both must change together. Extents are accumulated into the two
 * corners the caller passes in, and no level resets them, so the caller must supply the starting
 * values.
 */
#include "cadexchange/dxf_drawing.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "cadexchange/dxf_entities.h"
#include "platform/dialogs.h"

namespace quelmar {

namespace {
// The sizes are compared first because std::equal takes no end for b and would read past a shorter
// one. The casts matter because tolower is undefined for negative char values.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
} // namespace

// ---- Entity_List -------------------------------------------------------------------------

bool Entity_List::remove_entity(const DXF_Entity* ent) {
  // Matches by address, not by content. Erasing destroys the entity, since the list owns it, so
  // the caller's pointer is dead after a true result.
  auto it = std::find_if(entities.begin(), entities.end(), [&](const auto& e) { return e.get() == ent; });
  if (it == entities.end()) return false;
  entities.erase(it);
  return true;
}

void Entity_List::draw_primitives(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  for (auto& e : entities)
    e->Draw(c, map_fn, OCS);
}
void Entity_List::draw_vertices(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  for (auto& e : entities)
    e->DrawVertices(c, map_fn, OCS);
}

// This and the next three counters add up what each entity reports for itself; an empty list gives
// 0.
int Entity_List::count_points() const {
  int n = 0;
  for (const auto& e : entities)
    n += e->count_points();
  return n;
}
int Entity_List::count_lines() const {
  int n = 0;
  for (const auto& e : entities)
    n += e->count_lines();
  return n;
}
int Entity_List::count_polys_open() const {
  int n = 0;
  for (const auto& e : entities)
    n += e->count_polys_open();
  return n;
}
int Entity_List::count_polys_closed() const {
  int n = 0;
  for (const auto& e : entities)
    n += e->count_polys_closed();
  return n;
}
namespace {

// An entity's extents where it is drawn: an entity with an object coordinate system (one
// extruded along -z, as a mirror command leaves it) has its own box carried into world
// coordinates, corner by corner, which is exact for the extrusions along z and encloses the
// entity for any other. A block reference is placed at its insertion point.
void WorldExtents(const DXF_Entity& e, Point3D& emax, Point3D& emin) {
  if (!e.OCS_WCS) {
    e.max_min_extents(emax, emin);
    return;
  }
  if (dynamic_cast<const Insert_*>(&e)) {
    const Point3D p = transform_point(origin3D, *e.OCS_WCS);
    extend_max(emax, p);
    extend_min(emin, p);
    return;
  }
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The box starts inside out so that the entity's first point sets both corners. If the entity
  // adds nothing, it stays inside out and the test below leaves the caller's extents alone,
  // instead of spreading infinities into them.
  Point3D hi{-inf, -inf, -inf}, lo{inf, inf, inf};
  e.max_min_extents(hi, lo);
  if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return;
  // The three bits of k choose the high or low value per axis: k = 5 gives hi.x, lo.y, hi.z. All
  // eight corners are needed because the matrix may swap which one is extreme: if it negates x, a
  // range of 2 to 5 becomes -5 to -2.
  for (int k = 0; k < 8; ++k) {
    const Point3D corner{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
    const Point3D p = transform_point(corner, *e.OCS_WCS);
    extend_max(emax, p);
    extend_min(emin, p);
  }
}

} // namespace

void Entity_List::max_min_extents(Point3D& emax, Point3D& emin) const {
  for (const auto& e : entities)
    WorldExtents(*e, emax, emin);
}
// Overwrites only the colour field; the colour number colinx stays as it was.
void Entity_List::setcolour(TColor col) {
  for (auto& e : entities)
    e->colour = col;
}
double Entity_List::closest_vertex_square_distance_2D(const Point3D& p, DXF_Entity*& cl) const {
  // The limit is a squared distance, so vertices 100000 units away or more are not found. In that
  // case cl is left untouched and 1e10 is returned; the caller should set cl beforehand. On a tie
  // the earlier entity wins.
  double best = 1e10;
  for (const auto& e : entities) {
    const double d = e->closest_vertex_square_distance_2D(p);
    if (d < best) {
      best = d;
      cl = e.get();
    }
  }
  return best;
}
// With overlapping objects the first in list order is returned, not the smallest or the nearest.
DXF_Entity* Entity_List::find_bounding_object(const Point3D& p) const {
  for (const auto& e : entities)
    if (e->is_point_inside_object2D(p)) return e.get();
  return nullptr;
}

// ---- DXF_Layer ---------------------------------------------------------------------------

Entity_List* DXF_Layer::FindList(const std::string& aname) const {
  for (std::size_t i = 0; i < entity_names.size(); ++i)
    if (SameTextIgnoringCase(entity_names[i], aname)) return entity_lists[i].get();
  return nullptr;
}

// The list lives on the heap, so the returned reference stays valid while the vectors grow, until
// the list itself is removed.
Entity_List& DXF_Layer::AppendList(std::unique_ptr<Entity_List> list) {
  list->parent_layer = this;
  entity_names.push_back(list->list_name);
  entity_lists.push_back(std::move(list));
  if (entity_names.size() != entity_lists.size()) throw DXF_exception("Entity list ID mismatch");
  return *entity_lists.back();
}

bool DXF_Layer::add_entity_to_layer(std::unique_ptr<DXF_Entity> entity) {
  // The reference is taken before ownership moves away; the entity itself stays at the same
  // address, so it can still be used after filing.
  DXF_Entity& e = *entity;
  create_or_find_list_type(e.ClassName()).add_entity_to_list(std::move(entity));
  // The layer's colour number is read at this moment, so layer_colinx must be set before entities
  // are filed.
  if (e.colinx == 0 || e.colinx == 256) e.setcolour_index(layer_colinx);
  return true;
}

void DXF_Layer::add_entity_list(std::unique_ptr<Entity_List> elist) {
  if (std::find(entity_names.begin(), entity_names.end(), elist->list_name) != entity_names.end())
    throw DXF_exception("Attempted to add two lists with same name");
  AppendList(std::move(elist));
}

// The search ignores case, so "LINE" and "Line" share one list, which keeps the spelling that came
// first.
Entity_List& DXF_Layer::create_or_find_list_type(const std::string& aname) {
  if (Entity_List* l = FindList(aname)) return *l;
  return AppendList(std::make_unique<Entity_List>(aname));
}

void DXF_Layer::max_min_extents(Point3D& emax, Point3D& emin) const {
  for (const auto& l : entity_lists)
    l->max_min_extents(emax, emin);
}

// ---- DXF_Object --------------------------------------------------------------------------

DXF_Layer& DXF_Object::new_layer(const std::string& aname, bool DUPs_OK) {
  if (DXF_Layer* l = layer(aname)) {
    if (DUPs_OK) return *l;
    throw DXF_exception("Attempted to create layer with existing name");
  }
  layer_lists.push_back(std::make_unique<DXF_Layer>(aname));
  return *layer_lists.back();
}

void DXF_Object::add_layer(std::unique_ptr<DXF_Layer> l) {
  if (layer(l->layer_name)) throw DXF_exception("Attempted to add layer with existing name");
  layer_lists.push_back(std::move(l));
}

DXF_Layer* DXF_Object::layer(const std::string& aname) const {
  for (const auto& l : layer_lists)
    if (l->layer_name == aname) return l.get();
  return nullptr;
}

// Does not create the layer: an unknown name throws, and the entity passed in is destroyed with
// the parameter.
bool DXF_Object::add_entity_to_layer(std::unique_ptr<DXF_Entity> entity, const std::string& aname) {
  DXF_Layer* l = layer(aname);
  if (!l) throw DXF_exception("Attempted to add to unnamed layer");
  return l->add_entity_to_layer(std::move(entity));
}

DXF_Layer& DXF_Object::create_or_find_layer(const std::string& aname) {
  if (DXF_Layer* l = layer(aname)) return *l;
  return new_layer(aname, true);
}

// Moves the entities rather than copying them, leaving other with its layers and emptied lists.
// Because each list is taken from the back, entities A, B, C arrive as C, B, A. They go straight
// into the target list, bypassing the layer's colour rule, so their colours stay unchanged. other
// must be a different drawing, as a list moved into itself would never run empty.
void DXF_Object::merge_files(DXF_Object& other) {
  Entity_List& bl = create_or_find_layer("0").create_or_find_list_type("Block_");
  for (auto& srcLayer : other.layer_lists) {
    DXF_Layer& dst = create_or_find_layer(srcLayer->layer_name);
    for (auto& srcList : srcLayer->entity_lists) {
      Entity_List& target = dst.create_or_find_list_type(srcList->list_name);
      while (!srcList->entities.empty()) { // from the last entity to the first
        std::unique_ptr<DXF_Entity> e = std::move(srcList->entities.back());
        srcList->entities.pop_back();
        // Block references are handed this drawing's block list, since the one they came from is
        // being emptied.
        if (dynamic_cast<Insert_*>(e.get())) e->update_block_links(&bl);
        target.add_entity_to_list(std::move(e));
      }
    }
  }
}

// Both loops run backwards so that an erase shifts only entries already visited. With lists of 0,
// 3 and 0 entities, k = 2 and k = 0 are erased and the middle one stays. The layer is tested after
// its lists, so one whose lists were all empty goes too.
void DXF_Object::remove_empty_layers_and_lists() {
  for (std::size_t li = layer_lists.size(); li-- > 0;) {
    DXF_Layer& l = *layer_lists[li];
    for (std::size_t k = l.entity_lists.size(); k-- > 0;) {
      if (!l.entity_lists[k]->entities.empty()) continue;
      l.entity_lists.erase(l.entity_lists.begin() + static_cast<long>(k));
      if (k < l.entity_names.size()) l.entity_names.erase(l.entity_names.begin() + static_cast<long>(k));
      if (l.entity_names.size() != l.entity_lists.size())
        MessageDlg("Internal error : Layer lists and names mismatch", mtWarning, {mbOK}, 0);
    }
    if (l.entity_lists.empty()) layer_lists.erase(layer_lists.begin() + static_cast<long>(li));
  }
}

std::vector<std::string> DXF_Object::copy_to_strings() const {
  std::vector<std::string> ts{DXF_name};
  for (const auto& l : layer_lists) {
    ts.push_back("  " + l->layer_name);
    for (const auto& list : l->entity_lists)
      ts.push_back("    " + list->list_name);
  }
  return ts;
}

// Fills only the arguments; the drawing's own emax and emin are not updated.
void DXF_Object::max_min_extents(Point3D& emax_, Point3D& emin_) const {
  for (const auto& l : layer_lists)
    l->max_min_extents(emax_, emin_);
}

} // namespace quelmar
