// The entities of a DXF drawing: points, texts, attributes, block definitions and references,
// lines, circles, arcs, polylines, 3D faces, solids, polygon and polyface meshes. Each draws
// itself on a DxfCanvas through a caller's coordinate mapping, reports its extents, answers
// vertex and inside queries, summarises itself as text and writes itself as DXF groups. An
// entity owns its placement matrix, points, faces, attributes or block members. Model errors
// are thrown as DXF_exception.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cadexchange/dxf_geometry.h"

namespace quelmar {

// Carries its message in what(). It is thrown for too many attributes, an unknown block name, a
// face index that is too large and a centre asked of something other than a triangle.
class DXF_exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Where entities draw. Pixel rows grow downward. Lines leave out their end pixel; closed
// shapes are outlined with the pen and filled with the canvas's current brush.
class DxfCanvas {
public:
  virtual ~DxfCanvas() = default;
  TColor PenColour() const { return pen_; }
  // Stores the colour before calling the hook, so PenColour() already gives the new value inside
  // PenChanged. The hook runs even for an unchanged colour; ApplyPen does the comparing.
  void SetPenColour(TColor c) {
    pen_ = c;
    PenChanged(c);
  }
  int FontHeight() const { return fontHeight_; }
  TColor FontColour() const { return fontColour_; }
  // Height and colour are set together so that one FontChanged call covers both.
  void SetFont(int heightPx, TColor colour) {
    fontHeight_ = heightPx;
    fontColour_ = colour;
    FontChanged(heightPx, colour);
  }
  virtual void Line(TPoint from, TPoint to) = 0;
  // The corners may arrive with top and bottom exchanged, because circles pass them on as the
  // mapping delivers them.
  virtual void Ellipse(TPoint topLeft, TPoint bottomRight) = 0;
  // Counter-clockwise on the screen from the start to the end point.
  virtual void Arc(TPoint topLeft, TPoint bottomRight, TPoint start, TPoint end) = 0;
  // The edge from the last point back to the first is the canvas's task; closed outlines do not
  // repeat their first point.
  virtual void Polygon(const std::vector<TPoint>& points) = 0;
  // Draws an open run of points; a caller that wants it closed repeats the first point at the end.
  virtual void Polyline(const std::vector<TPoint>& points) = 0;
  virtual void Pixel(TPoint p, TColor colour) = 0;
  // 0 baseline left, 1 baseline centre, 2 baseline right.
  virtual void TextOut(TPoint p, int alignment, const std::string& text) = 0;

protected:
  // Optional hooks for a canvas that keeps a real pen or font object; one that reads the current
  // values on each call can leave them empty.
  virtual void PenChanged(TColor) {}
  virtual void FontChanged(int, TColor) {}

private:
  // An implementation has to begin with a pen of colour 0. Entities compare their colour with this
  // value first, so an entity of colour 0 on a new canvas does not trigger PenChanged.
  TColor pen_ = 0;
  // Zero matches no size that texts ask for, as those are at least 3, so the first text drawn sets
  // the font.
  int fontHeight_ = 0;
  TColor fontColour_ = 0;
};

// Maps a drawing point, with the matrix that places it (possibly none), to a pixel.
using coord_convert = std::function<TPoint(const Point3D&, const Matrix*)>;

// DXF group text: each group is its code and its value on two CRLF-ended lines.
class DxfOutput {
public:
  void Group(int code, const std::string& value);
  void Int(int code, long long value) { Group(code, std::to_string(value)); }
  void Real(int code, double value) { Group(code, float_to_dxf(value)); }
  // The whole output so far, growing with each group; the caller takes it from here.
  std::string text;
};

// A forward declaration is enough, because this header handles the list only through pointers.
class Entity_List;

// Base of everything in a drawing. The defaults below describe an entity with one point and no
// lines or area that ignores moving and rounding, so a derived class overrides just what differs.
class DXF_Entity {
public:
  // Virtual because blocks own their members through pointers to this base.
  virtual ~DXF_Entity() = default;
  // The colour used for drawing. Change it through setcolour or setcolour_index so that colinx
  // follows.
  TColor colour = 0;
  int colinx = 0;
  // Carries stored points to world coordinates, or is null when they are there already. Blocks and
  // references keep their whole placement in it. Being a unique_ptr, it also makes entities
  // impossible to copy.
  std::unique_ptr<Matrix> OCS_WCS;
  // The extrusion direction as given. It is kept beside the matrix because a reference's matrix
  // mixes it with scale, rotation and position.
  Point3D OCS_axis;

  // When called from a constructor this runs the version of the class under construction, not that
  // of a class derived from it.
  virtual void init_OCS_WCS_matrix(const Point3D& OCSaxis);
  virtual void update_block_links(Entity_List*) {}
  // The last argument is the placement of the enclosing reference, or null at the top level. An
  // entity applies its own matrix first and this one after it.
  virtual void Draw(DxfCanvas& acanvas, const coord_convert& map_fn, const Matrix* OCS) = 0;
  // Marks the vertices with small crosses instead of drawing the shape.
  virtual void DrawVertices(DxfCanvas& acanvas, const coord_convert& map_fn, const Matrix* OCS) = 0;
  void setcolour_index(int col);
  void setcolour(TColor col);
  // Does nothing by default, so an entity such as a block definition stays in place when a whole
  // drawing is shifted.
  virtual void translate(const Point3D&) {}
  virtual void quantize_coords(double, unsigned char) {}
  virtual int count_points() const { return 1; }
  virtual int count_lines() const { return 0; }
  virtual int count_polys_open() const { return 0; }
  virtual int count_polys_closed() const { return 0; }
  // The name of the entity's class, which names the entity list holding it ("Line_").
  virtual std::string ClassName() const = 0;
  // The DXF entity name: the class name in capitals without its last character.
  virtual std::string proper_name() const;
  void write_DXF_Point(DxfOutput& out, int code, const Point3D& p) const;
  virtual void write_to_DXF(DxfOutput& out, const std::string& layer) const;
  virtual std::string details() const = 0;
  // Widens the two corners by this entity and does not reset them, so one pair can be passed
  // through a whole list.
  virtual void max_min_extents(Point3D& emax, Point3D& emin) const = 0;
  // Pairs with closest_vertex: compare entities by this value, then ask the nearest one for the
  // point itself.
  virtual double closest_vertex_square_distance_2D(const Point3D& p) const = 0;
  virtual Point3D closest_vertex(const Point3D& p) const = 0;
  virtual bool is_point_inside_object2D(const Point3D&) const { return false; }
  // Returns true if a vertex equal to the first point was found and moved to the second.
  virtual bool Move_point(const Point3D&, const Point3D&) { return false; }

protected:
  std::string OcsLine() const;
  // Compares first, so a run of entities with one colour causes a single pen change.
  void ApplyPen(DxfCanvas& c) const {
    if (c.PenColour() != colour) c.SetPenColour(colour);
  }
};

// A named group of entities that is drawn through references. Its members keep their coordinates
// relative to basepoint, and the constructor stores the opposite shift in OCS_WCS.
class Block_ : public DXF_Entity {
public:
  Block_(const std::string& bname, const Point3D& refpoint);
  std::string name;
  Point3D basepoint;
  // Owned members; they may include references to other blocks, which is how nesting arises.
  std::vector<std::unique_ptr<DXF_Entity>> entities;

  std::string ClassName() const override { return "Block_"; }
  void update_block_links(Entity_List* blist) override;
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override;
  void DrawVertices(DxfCanvas&, const coord_convert&, const Matrix*) override;
  std::string details() const override;
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
  // Left empty so that a definition, which is not itself placed in the drawing, adds nothing to
  // the extents.
  void max_min_extents(Point3D&, Point3D&) const override {}
  // A huge distance and a far-off point keep a definition from winning a search for the nearest
  // vertex.
  double closest_vertex_square_distance_2D(const Point3D&) const override { return 1e9; }
  Point3D closest_vertex(const Point3D&) const override { return {1e9, 1e9, 1e9}; }
};

// An entity held by a single point, and the base of the texts, references, lines and circles,
// which reuse p1 as their anchor.
class Point_ : public DXF_Entity {
public:
  Point_(const Point3D& OCSaxis, const Point3D& p, int col);
  Point3D p1;

  std::string ClassName() const override { return "Point_"; }
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override;
  void DrawVertices(DxfCanvas&, const coord_convert&, const Matrix*) override;
  void translate(const Point3D& T) override;
  void quantize_coords(double epsilon, unsigned char mask) override;
  std::string details() const override;
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
  void max_min_extents(Point3D& emax, Point3D& emin) const override;
  double closest_vertex_square_distance_2D(const Point3D& p) const override;
  Point3D closest_vertex(const Point3D& p) const override;
  bool Move_point(const Point3D& p, const Point3D& newpoint) override;

protected:
  // For derived classes that must fill in their own fields before the matrix can be built, as a
  // reference does.
  Point_() = default;
};

class Text_ : public Point_ {
public:
  Text_(const Point3D& OCSaxis, const Point3D& p, const Point3D& ap, const std::string& ss, double height,
        int col, int ha);
  // Height in drawing units; calcText turns it into pixels for the current mapping.
  double h = 0;
  std::string textstr;
  // Where the lettering is drawn, while p1 answers for extents and vertex searches. If the
  // constructor is given the origin, that means no separate point and p1's position is used.
  Point3D align_pt;
  // Passed unchanged to TextOut, which defines the values 0 to 2.
  int hor_align = 0;

  std::string ClassName() const override { return "Text_"; }
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override;
  std::string details() const override;
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
  void max_min_extents(Point3D& emax, Point3D& emin) const override;
  void calcText(DxfCanvas& acanvas, const coord_convert& map_fn, const Matrix* OCS, const std::string& t);
};

// A text with a tag and a visibility flag, owned by the reference it belongs to.
class Attrib_ : public Text_ {
public:
  Attrib_(const Point3D& OCSaxis, const Point3D& p, const Point3D& ap, const std::string& ss,
          const std::string& tag, int flag70, int flag72, double height, int col);
  std::string tagstr;
  bool visible = true;

  std::string ClassName() const override { return "Attrib_"; }
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override;
  std::string details() const override;
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
};

// Adds a prompt to an attribute. It is a definition, so Draw is empty, while the inherited
// DrawVertices still marks its point.
class Attdef_ : public Attrib_ {
public:
  Attdef_(const Point3D& OCSaxis, const Point3D& p, const Point3D& ap, const std::string& ss,
          const std::string& tag, const std::string& prompt, int flag70, int flag72, double height, int col);
  std::string promptstr;

  std::string ClassName() const override { return "Attdef_"; }
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override {}
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
};

// Places a block in the drawing by position, scale, rotation and axis. It owns its attributes but
// only points to the block, which belongs to the list.
class Insert_ : public Point_ {
public:
  static constexpr int kMaxAttribs = 16;
  // Takes over the attributes; more than 16 are refused (the caller keeps them then).
  Insert_(const Point3D& OCSaxis, const Point3D& p, const Point3D& s_f, double rotDegrees, int col,
          std::vector<std::unique_ptr<Attrib_>>& atts, const std::string& blockName);
  std::vector<std::unique_ptr<Attrib_>> attribs;
  std::string blockname;
  // One factor per axis, applied after the rotation.
  Point3D scale;
  double rotation = 0; // [rad]
  // Filled by the first successful lookup and then reused. The block must live as long as this
  // reference, since nothing here notices its removal.
  Block_* blockptr = nullptr;
  // Not owned; set by update_block_links, and without it a lookup by name throws.
  Entity_List* blocklist = nullptr;

  int num_attribs() const { return static_cast<int>(attribs.size()); }
  std::string ClassName() const override { return "Insert_"; }
  void init_OCS_WCS_matrix(const Point3D& OCSaxis) override;
  void update_block_links(Entity_List* blist) override;
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override;
  std::string details() const override;
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
  void max_min_extents(Point3D& emax, Point3D& emin) const override;
  // Returns a valid block or throws, so callers need no null check.
  Block_* block();
};

// The inherited p1 is one end and p2 the other. Both are world coordinates, as the constructor
// passes the world z axis.
class Line_ : public Point_ {
public:
  Line_(const Point3D& p_1, const Point3D& p_2, int col);
  Point3D p2;

  std::string ClassName() const override { return "Line_"; }
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override;
  void DrawVertices(DxfCanvas&, const coord_convert&, const Matrix*) override;
  void translate(const Point3D& T) override;
  void quantize_coords(double epsilon, unsigned char mask) override;
  int count_points() const override { return 2; }
  int count_lines() const override { return 1; }
  std::string details() const override;
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
  void max_min_extents(Point3D& emax, Point3D& emin) const override;
  double closest_vertex_square_distance_2D(const Point3D& p) const override;
  Point3D closest_vertex(const Point3D& p) const override;
  bool Move_point(const Point3D& p, const Point3D& newpoint) override;
};

class Circle_ : public Point_ {
public:
  Circle_(const Point3D& OCSaxis, const Point3D& p_1, double radius_, int col);
  // Writing class before the name declares Polyline_ on the spot; its definition comes further
  // down, after the circles. The new circle takes over the outline's axis and colour index.
  static std::unique_ptr<Circle_> create_from_polyline(const class Polyline_& ent1);
  double radius = 0;

  std::string ClassName() const override { return "Circle_"; }
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override;
  std::string details() const override;
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
  bool is_point_inside_object2D(const Point3D& p) const override;
  void max_min_extents(Point3D& emax, Point3D& emin) const override;

protected:
  // The mapped box of the circle; false when it is under two pixels either way.
  bool MappedBox(const coord_convert& map_fn, const Matrix* m, TPoint& tl, TPoint& br) const;
};

class Arc_ : public Circle_ {
public:
  Arc_(const Point3D& OCSaxis, const Point3D& p_1, double radius_, double saDegrees, double eaDegrees,
       int col);
  // The arc runs counter-clockwise from angle1 to angle2, so exchanging them gives the other part
  // of the circle.
  double angle1 = 0, angle2 = 0; // [rad]

  std::string ClassName() const override { return "Arc_"; }
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override;
  std::string details() const override;
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
  // An arc bounds no area, so the disc test inherited from the circle is switched off.
  bool is_point_inside_object2D(const Point3D&) const override { return false; }
  void max_min_extents(Point3D& emax, Point3D& emin) const override;
};

// An ordered list of vertices, open or closed, and the base of the faces and meshes, which reuse
// its storage, mapping and vertex searches.
class Polyline_ : public DXF_Entity {
public:
  Polyline_(const Point3D& OCSaxis, const std::vector<Point3D>& points, int col, bool closed_);
  // When true, an edge from the last vertex to the first is implied and need not be stored.
  bool closed = false;
  std::vector<Point3D> polypoints;
  int bulged_segments = 0; // vertices whose bulge (an arc) the reader kept as a straight segment
  // One more than the highest slot in use; get_attrib returns 0 for slots at or beyond it.
  int numattrs = 0;
  double attribs[16] = {};

  int numvertices() const { return static_cast<int>(polypoints.size()); }
  std::string ClassName() const override { return "Polyline_"; }
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override;
  void DrawVertices(DxfCanvas&, const coord_convert&, const Matrix*) override;
  void translate(const Point3D& T) override;
  void quantize_coords(double epsilon, unsigned char mask) override;
  int count_points() const override { return numvertices(); }
  // Four vertices make 4 lines when closed and 3 when open. The max keeps an empty open outline at
  // 0 instead of -1.
  int count_lines() const override { return closed ? numvertices() : std::max(0, numvertices() - 1); }
  int count_polys_open() const override { return closed ? 0 : 1; }
  int count_polys_closed() const override { return closed ? 1 : 0; }
  std::string details() const override;
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
  void max_min_extents(Point3D& emax, Point3D& emin) const override;
  double closest_vertex_square_distance_2D(const Point3D& p) const override;
  Point3D closest_vertex(const Point3D& p) const override;
  bool Move_point(const Point3D& p, const Point3D& newpoint) override;
  bool is_point_inside_object2D(const Point3D& p) const override;
  Point3D triangle_centre() const;
  void set_attrib(int i, double v);
  double get_attrib(int i) const;
  void copy_attribs(Polyline_& p) const;

protected:
  // Lets a derived class store its vertices as they are, without the step that turns a repeated
  // first point into a closed outline.
  Polyline_() = default;
  std::vector<TPoint> MapAll(const coord_convert& map_fn, const Matrix* m) const;
};

class Face3D_ : public Polyline_ {
public:
  Face3D_(const std::vector<Point3D>& points, int col, bool closed_);
  std::string ClassName() const override { return "Face3D_"; }
  // Written out because the general rule would turn the class name into "FACE3D".
  std::string proper_name() const override { return "3DFACE"; }
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;

protected:
  void WriteCorners(DxfOutput& out, const std::string& name, const std::string& layer) const;
};

// A filled outline with a thickness and, unlike a plain 3D face, an axis of its own. It is closed
// whatever its points are.
class Solid_ : public Face3D_ {
public:
  Solid_(const Point3D& OCSaxis, const std::vector<Point3D>& points, int col, double t);
  double thickness = 0;
  std::string ClassName() const override { return "Solid_"; }
  // Needed again here, since the name inherited from Face3D_ would be "3DFACE".
  std::string proper_name() const override { return "SOLID"; }
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
  std::string details() const override;
};

// A grid of M rows with N vertices each, stored row by row in polypoints. closeM and closeN join
// its ends, while the inherited closed flag stays false.
class Polygon_mesh_ : public Polyline_ {
public:
  Polygon_mesh_(const std::vector<Point3D>& points, int Mc, int Nc, int closebits, int col);
  // Their product has to equal the number of vertices, or Draw leaves the mesh out.
  int M = 0, N = 0;
  bool closeM = false, closeN = false;
  std::string ClassName() const override { return "Polygon_mesh_"; }
  // Both mesh classes give this name, as DXF stores them as kinds of polyline; the general rule
  // would give "POLYGON_MESH".
  std::string proper_name() const override { return "POLYLINE"; }
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
  std::string details() const override;
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override;
};

// Faces that share one vertex list. A vertex used by several faces is stored and mapped once, so
// moving it changes all of them.
class Polyface_mesh_ : public Polyline_ {
public:
  // Faces whose indexes lie outside the vertex list are refused (DXF_exception).
  Polyface_mesh_(const std::vector<Point3D>& points, const std::vector<polyface>& faces, int col);
  // Indexes count from 0 into polypoints, and a negative one ends its face. Removing vertices
  // later would break the range checked in the constructor.
  std::vector<polyface> facelist;
  int numfaces() const { return static_cast<int>(facelist.size()); }
  std::string ClassName() const override { return "Polyface_mesh_"; }
  std::string proper_name() const override { return "POLYLINE"; }
  void write_to_DXF(DxfOutput& out, const std::string& layer) const override;
  std::string details() const override;
  void Draw(DxfCanvas&, const coord_convert&, const Matrix*) override;
};

} // namespace quelmar
