// A DXF drawing in memory: the drawing owns its layers, a layer owns one entity list per entity
// class met on it, a list owns its entities. Names compare exactly, except the search of a
// layer's list names, which ignores case. Extents are in drawing units.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cadexchange/dxf_entities.h"

namespace quelmar {

class DXF_Layer;

class Entity_List {
public:
  explicit Entity_List(const std::string& l_name) : list_name(l_name) {}
  std::string list_name;
  DXF_Layer* parent_layer = nullptr;
  std::vector<std::unique_ptr<DXF_Entity>> entities;

  void add_entity_to_list(std::unique_ptr<DXF_Entity> entity) { entities.push_back(std::move(entity)); }
  bool remove_entity(const DXF_Entity* ent);
  void draw_primitives(DxfCanvas& acanvas, const coord_convert& map_fn, const Matrix* OCS);
  void draw_vertices(DxfCanvas& acanvas, const coord_convert& map_fn, const Matrix* OCS);
  int num_entities() const { return static_cast<int>(entities.size()); }
  int count_points() const;
  int count_lines() const;
  int count_polys_open() const;
  int count_polys_closed() const;
  void max_min_extents(Point3D& emax, Point3D& emin) const;
  void setcolour(TColor col);
  double closest_vertex_square_distance_2D(const Point3D& p, DXF_Entity*& cl) const;
  DXF_Entity* find_bounding_object(const Point3D& p) const;
};

class DXF_Layer {
public:
  explicit DXF_Layer(const std::string& l_name) : layer_name(l_name) {}
  std::string layer_name;
  int layer_colinx = 0;
  std::vector<std::string> entity_names;
  std::vector<std::unique_ptr<Entity_List>> entity_lists;

  // Files the entity in the list of its class (created when missing); an entity of colour
  // number 0 or 256 ("by block", "by layer") takes the layer's colour.
  bool add_entity_to_layer(std::unique_ptr<DXF_Entity> entity);
  void add_entity_list(std::unique_ptr<Entity_List> elist);
  Entity_List& create_or_find_list_type(const std::string& aname);
  int num_lists() const { return static_cast<int>(entity_names.size()); }
  void max_min_extents(Point3D& emax, Point3D& emin) const;

private:
  Entity_List* FindList(const std::string& aname) const;
  Entity_List& AppendList(std::unique_ptr<Entity_List> list);
};

class DXF_Object {
public:
  explicit DXF_Object(const std::string& aname = {}) : DXF_name(aname.empty() ? "Untitled" : aname) {}
  std::string DXF_name;
  std::vector<std::unique_ptr<DXF_Layer>> layer_lists;
  Point3D emax, emin;

  int num_layers() const { return static_cast<int>(layer_lists.size()); }
  DXF_Layer& new_layer(const std::string& aname, bool DUPs_OK);
  void add_layer(std::unique_ptr<DXF_Layer> layer);
  DXF_Layer* layer(const std::string& aname) const;
  bool add_entity_to_layer(std::unique_ptr<DXF_Entity> entity, const std::string& aname);
  DXF_Layer& create_or_find_layer(const std::string& aname);
  void merge_files(DXF_Object& other);
  void remove_empty_layers_and_lists();
  // The drawing's outline: its name, each layer indented by two blanks, each list by four.
  std::vector<std::string> copy_to_strings() const;
  Point3D get_min_extent() const { return emin; }
  Point3D get_max_extent() const { return emax; }
  void max_min_extents(Point3D& emax_, Point3D& emin_) const;
  // The drawing as DXF text, and written to a file (CadFileError when that fails).
  std::string to_DXF() const;
  void save_to_file(const std::string& aname) const;
};

} // namespace quelmar
