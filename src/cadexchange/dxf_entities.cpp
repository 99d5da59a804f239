/*
 * Builds drawing entities, paints them on a canvas and answers geometric questions about them.
 * Constructors tidy their input and derive an optional matrix from the extrusion axis; a null
 * OCS_WCS means the stored points are already world coordinates. On Draw, a reference or block
 * combines its own matrix with the one handed down and passes the result to its members, so nested
 * placements add up on the way to the pixel mapping. A reference that names a block must be linked
 * to its block list before it is drawn, because the lookup throws when nothing matches. Extents,
 * inside tests and vertex searches work on the stored coordinates and ignore the matrices.
 */
#include "cadexchange/dxf_entities.h"

#include <cctype>
#include <cmath>
#include <numbers>

#include "cadexchange/dxf_drawing.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {

const std::string CRLF = "\r\n";

// Marks a vertex with a 5 by 5 pixel X. Lines leave out their end pixel, so each stroke runs to
// offset 3 in order to cover -2 to +2 and stay centred on p.
void Cross(DxfCanvas& c, TPoint p) {
  c.Line({p.X - 2, p.Y - 2}, {p.X + 3, p.Y + 3});
  c.Line({p.X - 2, p.Y + 2}, {p.X + 3, p.Y - 3});
}

// Here epsilon is the number of steps per unit, not the step size: with 100, 1.234 becomes 123.4,
// then 123, then 1.23. A half such as 0.125 goes to 12.5, then 12, then 0.12. It must not be zero,
// since the result is divided by it.
double Quantize(double v, double epsilon) {
  return std::nearbyint(v * epsilon) / epsilon; // halves to even
}

// The mask picks the axes to round: bit 1 is x, bit 2 is y, bit 4 is z. A mask of 3 therefore
// rounds x and y and leaves z as it was.
void QuantizePoint(Point3D& p, double epsilon, unsigned char mask) {
  if (mask & 1) p.x = Quantize(p.x, epsilon);
  if (mask & 2) p.y = Quantize(p.y, epsilon);
  if (mask & 4) p.z = Quantize(p.z, epsilon);
}

// Widens a running box by one point. The maximum comes first in the argument list, and nothing
// here resets either corner, so the caller seeds both before the first entity is folded in.
void Fold(Point3D& emax, Point3D& emin, const Point3D& p) {
  extend_max(emax, p);
  extend_min(emin, p);
}

} // namespace

// Appends to text and never clears it, so the order of calls is the order of groups in the output.
// The value must not hold a line break, as a reader pairs lines strictly two by two.
void DxfOutput::Group(int code, const std::string& value) {
  text += std::to_string(code);
  text += CRLF;
  text += value;
  text += CRLF;
}

// ---- base --------------------------------------------------------------------------------

void DXF_Entity::init_OCS_WCS_matrix(const Point3D& OCSaxis) {
  // The arbitrary-axis rule: an extrusion direction N other than world z gets the object axes
  // Ax = (Wy x N or Wz x N, whichever is not near-parallel to N), Ay = N x Ax.
  OCS_axis = OCSaxis;
  // With the world z axis no matrix is built and OCS_WCS stays as it was, which is null in a new
  // entity. Drawing then skips a multiplication for the usual flat case.
  if (points_equal_3D(OCSaxis, WCS_Z)) return;
  const Point3D& N = OCSaxis;
  // The 1/64 test picks the helper axis, because a cross product with a nearly parallel vector is
  // too short to normalise well. For N = (0, 0, -1) both x and y are below the limit, so Ax = Wy x
  // N = (-1, 0, 0) and Ay = (0, 1, 0): the drawing is mirrored in x.
  Point3D Ax =
      (std::fabs(N.x) < 1.0 / 64 && std::fabs(N.y) < 1.0 / 64) ? cross3D(WCS_Y, N) : cross3D(WCS_Z, N);
  Ax = normalize3D(Ax);
  const Point3D Ay = normalize3D(cross3D(N, Ax));
  OCS_WCS = std::make_unique<Matrix>(axes_matrix(Ax, Ay, N));
}

// Keeps the index and the colour in step; drawing uses colour alone, so setting colinx directly
// would not change what is seen.
void DXF_Entity::setcolour_index(int col) {
  colinx = col;
  colour = ColourOfIndex(col);
}

// The reverse of setcolour_index: the exact colour is kept and the index is looked up among the 13
// table entries. With no match the index is 0, and with equal entries the last one wins because
// the loop runs to the end.
void DXF_Entity::setcolour(TColor col) {
  colour = col;
  colinx = 0;
  for (int i = 0; i < 13; ++i)
    if (colour_table[i] == col) colinx = i;
}

// Turns "Line_" into "LINE". It relies on ClassName being non-empty and ending in one character to
// drop; classes whose DXF name differs from this rule override it.
std::string DXF_Entity::proper_name() const {
  std::string n = ClassName();
  n.pop_back();
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : n)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return n;
}

// The presence of the matrix, not the value of OCS_axis, decides which text is shown.
std::string DXF_Entity::OcsLine() const {
  return OCS_WCS ? "OCS Axis " + point_to_text(OCS_axis) : "WCS";
}

// ---- Block_ --------------------------------------------------------------------------------

Block_::Block_(const std::string& bname, const Point3D& refpoint) : name(bname), basepoint(refpoint) {
  // The base point is brought to the origin before the reference's own placement applies.
  if (!points_equal_3D(basepoint, origin3D))
    OCS_WCS = std::make_unique<Matrix>(translation_matrix(sub3D(origin3D, basepoint)));
}

// Only references need linking, so other members are skipped. Each one resolves its name at once,
// and a missing block throws out of this loop and leaves later members unlinked.
void Block_::update_block_links(Entity_List* blist) {
  for (auto& e : entities)
    if (dynamic_cast<Insert_*>(e.get())) e->update_block_links(blist);
}

// For a block, OCS_WCS holds the shift of its base point rather than object axes. With base (5, 2,
// 0) a member at (5, 2, 0) lands on the origin, and the matrix from the reference then places it.
void Block_::Draw(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  // The combined matrix lives in this local optional, and members receive a pointer into it, so it
  // has to outlast the loop.
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  for (auto& e : entities)
    e->Draw(c, map_fn, m ? &*m : nullptr);
}

void Block_::DrawVertices(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  for (auto& e : entities)
    e->DrawVertices(c, map_fn, OCS);
}

// Members are listed in full, so a block holding linked references prints their blocks as well.
std::string Block_::details() const {
  std::string s = "Name :\t" + name + CRLF + "Base :\t" + point_to_text(basepoint);
  for (const auto& e : entities)
    s += CRLF + CRLF + e->details();
  return s;
}

// ---- Point_ --------------------------------------------------------------------------------

Point_::Point_(const Point3D& OCSaxis, const Point3D& p, int col) : p1(p) {
  setcolour_index(col);
  init_OCS_WCS_matrix(OCSaxis);
}

void Point_::Draw(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  ApplyPen(c);
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  Cross(c, map_fn(p1, m ? &*m : nullptr));
}

// The qualified call matters: derived classes that inherit this method get a cross at p1, where a
// virtual call would draw their whole shape instead.
void Point_::DrawVertices(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  Point_::Draw(c, map_fn, OCS);
}

void Point_::translate(const Point3D& T) {
  p1 = add3D(p1, T);
}
void Point_::quantize_coords(double epsilon, unsigned char mask) {
  QuantizePoint(p1, epsilon, mask);
}

std::string Point_::details() const {
  return ClassName() + CRLF + OcsLine() + CRLF + point_to_text(p1);
}

void Point_::max_min_extents(Point3D& emax, Point3D& emin) const {
  Fold(emax, emin, p1);
}
// Returns the squared distance and ignores z, which is enough for comparing candidates and saves
// the square root.
double Point_::closest_vertex_square_distance_2D(const Point3D& p) const {
  return sq_dist2D(p1, p);
}
Point3D Point_::closest_vertex(const Point3D&) const {
  return p1;
}
// The old position serves as the key and is compared in all three coordinates. False means that no
// vertex matched and nothing changed, so a caller can go on to another entity.
bool Point_::Move_point(const Point3D& p, const Point3D& newpoint) {
  if (!points_equal_3D(p1, p)) return false;
  p1 = newpoint;
  return true;
}

// ---- Text_, Attrib_, Attdef_ -------------------------------------------------------------

Text_::Text_(const Point3D& OCSaxis, const Point3D& p, const Point3D& ap, const std::string& ss,
             double height, int col, int ha)
    : Point_(OCSaxis, p, col), h(height), textstr(ss), align_pt(points_equal_3D(ap, origin3D) ? p : ap),
      hor_align(ha) {}

void Text_::Draw(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  calcText(c, map_fn, m ? &*m : nullptr, textstr);
}

// Shared by texts and attributes, which differ in the string they pass as t.
void Text_::calcText(DxfCanvas& c, const coord_convert& map_fn, const Matrix*, const std::string& t) {
  // The text height in pixels is measured through the same mapping as the points.
  const int y0 = map_fn(origin3D, nullptr).Y;
  const int y1 = map_fn({0, h, 0}, nullptr).Y;
  // If y 0 maps to row 100 and y h to row 80, the size is 20 + 2 = 22. Taking the difference of
  // two mapped points cancels any offset in the mapping, and the absolute value covers both y
  // directions.
  const int size = std::abs(y0 - y1) + 2; // either way the mapping turns y
  // A size of exactly 2 means the height shrank to zero pixels, so the text is left out when
  // zoomed far out.
  if (size == 2) return;
  // The font is changed only when the height or colour differs, which spares the canvas a new font
  // for every text in a run of equal ones.
  if (c.FontHeight() != size || c.FontColour() != colour) c.SetFont(size, colour);
  c.TextOut(map_fn(align_pt, OCS_WCS.get()), hor_align, t);
}

std::string Text_::details() const {
  return Point_::details() + CRLF + "Text \t" + textstr + CRLF + "TextHeight = " + float_to_dxf(h);
}

// Only the insertion point counts; the width and height of the lettering do not enlarge the
// drawing's extents.
void Text_::max_min_extents(Point3D& emax, Point3D& emin) const {
  Fold(emax, emin, p1);
}

// Bit 1 of flag70 marks the attribute as invisible, so 0 or 2 gives a visible one and 1 or 3 a
// hidden one. flag72 becomes the horizontal alignment of the text.
Attrib_::Attrib_(const Point3D& OCSaxis, const Point3D& p, const Point3D& ap, const std::string& ss,
                 const std::string& tag, int flag70, int flag72, double height, int col)
    : Text_(OCSaxis, p, ap, ss, height, col, flag72), tagstr(tag), visible((flag70 & 1) == 0) {}

void Attrib_::Draw(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  if (!visible) return;
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  calcText(c, map_fn, m ? &*m : nullptr, tagstr);
}

std::string Attrib_::details() const {
  return Text_::details() + CRLF + "Tag \t" + tagstr + CRLF + (visible ? "Visible" : "Invisible");
}

Attdef_::Attdef_(const Point3D& OCSaxis, const Point3D& p, const Point3D& ap, const std::string& ss,
                 const std::string& tag, const std::string& prompt, int flag70, int flag72, double height,
                 int col)
    : Attrib_(OCSaxis, p, ap, ss, tag, flag70, flag72, height, col), promptstr(prompt) {}

// ---- Insert_ -------------------------------------------------------------------------------

Insert_::Insert_(const Point3D& OCSaxis, const Point3D& p, const Point3D& s_f, double rotDegrees, int col,
                 std::vector<std::unique_ptr<Attrib_>>& atts, const std::string& blockName) {
  // Checked before anything is moved, so on a throw the caller's vector is still complete.
  if (atts.size() > kMaxAttribs)
    throw DXF_exception("This version only handles " + std::to_string(kMaxAttribs) + " ATTRIBs");
  p1 = p;
  setcolour_index(col);
  blockname = blockName;
  scale = s_f;
  rotation = rotDegrees * std::numbers::pi / 180;
  // Must come after p1, scale and rotation are set, because the matrix is built from all three.
  // The default Point_ constructor is used above for the same reason: it builds no matrix from
  // half-set fields.
  init_OCS_WCS_matrix(OCSaxis);
  attribs = std::move(atts);
  // A moved-from vector has no promised contents, so it is cleared to hand the caller an empty
  // one.
  atts.clear();
}

// Needs OCS_WCS to be null on entry: for a world z axis the base call leaves it alone, and
// whatever is there is read back as the axes. Afterwards a matrix is present even for a plain
// reference.
void Insert_::init_OCS_WCS_matrix(const Point3D& OCSaxis) {
  // Block points are turned, then scaled, then moved to the insertion point, then carried
  // from the reference's object axes into world coordinates.
  DXF_Entity::init_OCS_WCS_matrix(OCSaxis);
  const Matrix axes = OCS_WCS ? *OCS_WCS : identity_matrix();
  // Products are built in the order in which the steps act on a point. With no rotation, scale (2,
  // 2, 2) and p1 = (10, 0, 0), block point (3, 1, 0) becomes (6, 2, 0) and then (16, 2, 0). Moving
  // before scaling would stretch the insertion point too.
  Matrix m = matrix_product(identity_matrix(), rotation_matrix(std::cos(-rotation), std::sin(-rotation)));
  m = matrix_product(m, scale_matrix(scale));
  m = matrix_product(m, translation_matrix(p1));
  m = matrix_product(m, axes);
  OCS_WCS = std::make_unique<Matrix>(m);
}

// Resolves the name straight away, so a missing block is reported when linking and not in the
// middle of drawing. An empty name is allowed and stands for a reference with attributes alone.
void Insert_::update_block_links(Entity_List* blist) {
  blocklist = blist;
  if (!blockname.empty()) block();
}

// Searches the list once and keeps the result; the first block with exactly this name wins, upper
// and lower case being distinct. The cached pointer is not owned and is not refreshed by a later
// call with another list.
Block_* Insert_::block() {
  if (blockptr) return blockptr;
  if (blocklist)
    for (auto& e : blocklist->entities)
      if (auto* b = dynamic_cast<Block_*>(e.get()); b && b->name == blockname) return blockptr = b;
  throw DXF_exception("Block reference " + blockname + " not found");
}

void Insert_::Draw(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  // Blocks of blocks multiply: a file of a few kilobytes can nest references deep enough to ask
  // for billions of primitives. One outermost reference draws at most kMaxNestedDraws of them.
  static int depth = 0;
  // Both counters are static and so shared by all references: depth tells an outermost call from a
  // nested one, and budget is refilled only at depth 0. Drawing therefore has to stay on one
  // thread.
  static long long budget = 0;
  constexpr long long kMaxNestedDraws = 1000000;
  if (depth == 0) budget = kMaxNestedDraws;
  // Stops silently, leaving a partial picture instead of an error. The depth limit also ends a
  // block that contains a reference to itself.
  if (depth > 64 || --budget < 0) return;
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  const Matrix* mp = m ? &*m : nullptr;
  for (auto& a : attribs)
    a->Draw(c, map_fn, mp);
  if (blockname.empty()) return;
  Block_* b = block();
  ++depth;
  try {
    // The members are charged before they are drawn. A block of 10 references to a block of 10
    // lines costs 1 + 10 for the outer one and 10 times 11 for the inner ones, 121 in total.
    budget -= static_cast<long long>(b->entities.size());
    if (budget >= 0) b->Draw(c, map_fn, mp);
  } catch (...) {
    // The depth has to be restored on a throw too; otherwise the next outermost reference would
    // look nested and would not get a fresh budget.
    --depth;
    throw;
  }
  --depth;
}

std::string Insert_::details() const {
  std::string s = Point_::details() + CRLF + "Block \t" + blockname + CRLF + "Scaling\t" +
                  point_to_text(scale) + CRLF + "Rotation\t" +
                  float_to_dxf(rotation * 180 / std::numbers::pi) + CRLF + "Attribs \t" +
                  std::to_string(num_attribs());
  for (std::size_t i = 0; i < attribs.size(); ++i)
    s += CRLF + CRLF + std::to_string(i + 1) + " : " + attribs[i]->details();
  // Reads blockptr and does not call block(), so a reference that was never linked prints an empty
  // block section instead of throwing.
  s += CRLF + CRLF + "----BLOCK-----" + CRLF + (blockptr ? blockptr->details() : std::string()) + CRLF +
       "---ENDBLOCK---";
  return s;
}

// Counts the insertion point alone; the contents of the block do not enter the extents.
void Insert_::max_min_extents(Point3D& emax, Point3D& emin) const {
  Fold(emax, emin, p1);
}

// ---- Line_ ---------------------------------------------------------------------------------

Line_::Line_(const Point3D& p_1, const Point3D& p_2, int col) : Point_(WCS_Z, p_1, col), p2(p_2) {}

void Line_::Draw(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  ApplyPen(c);
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  const Matrix* mp = m ? &*m : nullptr;
  c.Line(map_fn(p1, mp), map_fn(p2, mp));
}

void Line_::DrawVertices(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  ApplyPen(c);
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  Cross(c, map_fn(p1, m ? &*m : nullptr));
  Cross(c, map_fn(p2, m ? &*m : nullptr));
}

void Line_::translate(const Point3D& T) {
  p1 = add3D(p1, T);
  p2 = add3D(p2, T);
}
void Line_::quantize_coords(double epsilon, unsigned char mask) {
  QuantizePoint(p1, epsilon, mask);
  QuantizePoint(p2, epsilon, mask);
}
std::string Line_::details() const {
  return Point_::details() + CRLF + point_to_text(p2);
}
// A straight line never leaves the box of its two ends, so folding both is exact.
void Line_::max_min_extents(Point3D& emax, Point3D& emin) const {
  Fold(emax, emin, p1);
  Fold(emax, emin, p2);
}
double Line_::closest_vertex_square_distance_2D(const Point3D& p) const {
  return std::min(sq_dist2D(p1, p), sq_dist2D(p2, p));
}
// On equal distances the second end is returned.
Point3D Line_::closest_vertex(const Point3D& p) const {
  return sq_dist2D(p1, p) < sq_dist2D(p2, p) ? p1 : p2;
}
// The first end is tried first, so when both ends coincide only p1 moves and the line opens up
// from there.
bool Line_::Move_point(const Point3D& p, const Point3D& newpoint) {
  if (points_equal_3D(p1, p)) {
    p1 = newpoint;
    return true;
  }
  if (points_equal_3D(p2, p)) {
    p2 = newpoint;
    return true;
  }
  return false;
}

// ---- Circle_, Arc_ -----------------------------------------------------------------------

Circle_::Circle_(const Point3D& OCSaxis, const Point3D& p_1, double radius_, int col)
    : Point_(OCSaxis, p_1, col), radius(radius_) {}

// Fits a circle to the vertices: the centre is their mean and the radius the mean distance to it.
// The square (0,0), (2,0), (2,2), (0,2) gives centre (1,1) and radius about 1.414. Without
// vertices both divisions are skipped and the radius is 0.
std::unique_ptr<Circle_> Circle_::create_from_polyline(const Polyline_& ent1) {
  Point3D centre;
  const int n = ent1.numvertices();
  for (const Point3D& p : ent1.polypoints)
    centre = add3D(centre, p);
  if (n > 0) centre = scale3D(centre, 1.0 / n);
  double r = 0;
  for (const Point3D& p : ent1.polypoints)
    r += dist3D(centre, p);
  if (n > 0) r /= n;
  return std::make_unique<Circle_>(ent1.OCS_axis, centre, r, ent1.colinx);
}

// Both corners are filled in even when the result is false, since the callers then draw a single
// pixel at tl. The names hold only for an unflipped mapping; with y turned, tl is the lower
// corner. Columns 10 and 11 differ by 1, so that box is too small.
bool Circle_::MappedBox(const coord_convert& map_fn, const Matrix* m, TPoint& tl, TPoint& br) const {
  const Point3D r{radius, radius, radius};
  tl = map_fn(sub3D(p1, r), m);
  br = map_fn(add3D(p1, r), m);
  // The box must span more than one pixel either way, whichever way the mapping turns the
  // drawing's y (the editor's background keeps it growing downward, like the layout's z).
  return std::abs(br.X - tl.X) > 1 && std::abs(br.Y - tl.Y) > 1;
}

void Circle_::Draw(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  ApplyPen(c);
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  TPoint tl, br;
  if (MappedBox(map_fn, m ? &*m : nullptr, tl, br))
    c.Ellipse(tl, br);
  else
    c.Pixel(tl, colour);
}

std::string Circle_::details() const {
  return Point_::details() + CRLF + "Radius = " + float_to_dxf(radius);
}
// A point exactly on the circle counts as inside.
bool Circle_::is_point_inside_object2D(const Point3D& p) const {
  return dist2D(p, p1) <= radius;
}
// The radius widens x and y only, because the circle is flat at the height of its centre.
void Circle_::max_min_extents(Point3D& emax, Point3D& emin) const {
  extend_max(emax, add3D(p1, {radius, radius, 0}));
  extend_min(emin, sub3D(p1, {radius, radius, 0}));
}

Arc_::Arc_(const Point3D& OCSaxis, const Point3D& p_1, double radius_, double saDegrees, double eaDegrees,
           int col)
    : Circle_(OCSaxis, p_1, radius_, col), angle1(saDegrees * std::numbers::pi / 180),
      angle2(eaDegrees * std::numbers::pi / 180) {}

void Arc_::Draw(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  ApplyPen(c);
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  const Matrix* mp = m ? &*m : nullptr;
  TPoint tl, br;
  if (!MappedBox(map_fn, mp, tl, br)) {
    c.Pixel(tl, colour);
    return;
  }
  // The ends are taken from the angles before mapping, so they go through the same matrix and
  // mapping as the box.
  const TPoint s = map_fn(add3D(p1, {radius * std::cos(angle1), radius * std::sin(angle1), radius}), mp);
  const TPoint e = map_fn(add3D(p1, {radius * std::cos(angle2), radius * std::sin(angle2), radius}), mp);
  c.Arc(tl, br, s, e);
}

// The angles appear here in radians, as stored, although the constructor takes degrees.
std::string Arc_::details() const {
  return Circle_::details() + CRLF + "Angle 1 = " + float_to_dxf(angle1) + CRLF +
         "Angle 2 = " + float_to_dxf(angle2);
}

void Arc_::max_min_extents(Point3D& emax, Point3D& emin) const {
  auto at = [&](double a) { return Point3D{p1.x + radius * std::cos(a), p1.y + radius * std::sin(a), 0}; };
  Fold(emax, emin, at(angle1));
  Fold(emax, emin, at(angle2));
  // The quadrant points the arc passes between its ends. Both angles are brought into
  // [0, 360) first and the walk takes at most four steps, so any angle in the file ends it.
  auto wholeDegrees = [](double a) {
    // fmod keeps the sign, so -90 stays -90 and becomes 270 by adding 360. The last remainder
    // catches a tiny negative angle whose sum rounds up to 360 itself.
    const double d = std::fmod(a * 180 / std::numbers::pi, 360.0);
    return static_cast<int>(d < 0 ? d + 360 : d) % 360;
  };
  const int d1 = wholeDegrees(angle1), d2 = wholeDegrees(angle2);
  // Rounds the end angle up to a multiple of 90, while f starts at the first multiple above the
  // start angle. For an arc from 30 to 200 degrees, e is 270 and f is 90, so the points at 90 and
  // 180 are folded in and the walk stops at 270.
  int e = (d2 + 89) / 90 * 90 % 360;
  int f = (d1 + 90) / 90 * 90 % 360;
  for (int step = 0; step < 4 && f != e; ++step, f = (f + 90) % 360)
    Fold(emax, emin,
         {p1.x + radius * std::cos(f * std::numbers::pi / 180),
          p1.y + radius * std::sin(f * std::numbers::pi / 180), 0});
}

// ---- Polyline_ and descendants -----------------------------------------------------------

Polyline_::Polyline_(const Point3D& OCSaxis, const std::vector<Point3D>& points, int col, bool closed_) {
  init_OCS_WCS_matrix(OCSaxis);
  polypoints = points;
  if (closed_) {
    closed = true;
  } else if (points.size() > 1 && points_equal_3D(points.front(), points.back())) {
    closed = true; // a repeated first point closes the outline
    polypoints.pop_back();
  }
  setcolour_index(col);
}

// Gives one pixel per vertex in the same order, which lets the meshes use their vertex indexes on
// the result.
std::vector<TPoint> Polyline_::MapAll(const coord_convert& map_fn, const Matrix* m) const {
  std::vector<TPoint> pts;
  pts.reserve(polypoints.size());
  for (const Point3D& p : polypoints)
    pts.push_back(map_fn(p, m));
  return pts;
}

void Polyline_::Draw(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  ApplyPen(c);
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  const std::vector<TPoint> pts = MapAll(map_fn, m ? &*m : nullptr);
  // An empty outline returns here, so the canvas is not asked to draw a shape without points.
  if (pts.empty()) return;
  if (closed)
    c.Polygon(pts);
  else
    c.Polyline(pts);
}

void Polyline_::DrawVertices(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  ApplyPen(c);
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  for (const TPoint& p : MapAll(map_fn, m ? &*m : nullptr))
    Cross(c, p);
}

void Polyline_::translate(const Point3D& T) {
  for (Point3D& p : polypoints)
    p = add3D(p, T);
}
void Polyline_::quantize_coords(double epsilon, unsigned char mask) {
  for (Point3D& p : polypoints)
    QuantizePoint(p, epsilon, mask);
}

std::string Polyline_::details() const {
  std::string s = ClassName() + CRLF + OcsLine() + CRLF + (closed ? "Closed" : "Open");
  for (const Point3D& p : polypoints)
    s += CRLF + point_to_text(p);
  return s;
}

void Polyline_::max_min_extents(Point3D& emax, Point3D& emin) const {
  for (const Point3D& p : polypoints)
    Fold(emax, emin, p);
}

// The starting value 1e10 is also the answer for an outline without vertices, so such an entity
// loses to nearer ones.
double Polyline_::closest_vertex_square_distance_2D(const Point3D& p) const {
  double best = 1e10;
  for (const Point3D& v : polypoints)
    best = std::min(best, sq_dist2D(v, p));
  return best;
}

Point3D Polyline_::closest_vertex(const Point3D& p) const {
  Point3D best;
  double d = 1e10;
  // The strict comparison keeps the earliest of several equally near vertices.
  for (const Point3D& v : polypoints)
    if (sq_dist2D(v, p) < d) {
      d = sq_dist2D(v, p);
      best = v;
    }
  return best;
}

// Moves the first matching vertex only; a later vertex at the same place stays where it is.
bool Polyline_::Move_point(const Point3D& p, const Point3D& newpoint) {
  for (Point3D& v : polypoints)
    if (points_equal_3D(v, p)) {
      v = newpoint;
      return true;
    }
  return false;
}

bool Polyline_::is_point_inside_object2D(const Point3D& p) const {
  if (!closed) return false;
  bool inside = false; // even-odd rule
  const std::size_t n = polypoints.size();
  // Pairs each vertex with the one before it, and the first with the last, which supplies the
  // implied closing edge. With no points n - 1 wraps round, but the loop body does not run.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point3D& a = polypoints[i];
    const Point3D& b = polypoints[j];
    // Counts edges to the right of the point. Each edge includes its lower end and excludes its
    // upper one, so a ray through a shared vertex is not counted twice, and a horizontal edge
    // fails both tests, which keeps the division below from dividing by zero. In the square from
    // (0,0) to (4,4), the point (1,2) crosses only the edge at x = 4 and is inside.
    if ((p.y >= a.y && p.y < b.y) || (p.y >= b.y && p.y < a.y))
      if (p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Averages the corners, which for a triangle is its centroid; any other vertex count throws.
Point3D Polyline_::triangle_centre() const {
  if (polypoints.size() != 3) throw DXF_exception("Shouldn't call this for non triangular facets");
  return scale3D(add3D(add3D(polypoints[0], polypoints[1]), polypoints[2]), 0.3333333333333333);
}

// Slots run from 0 to 15 and other indexes are ignored. numattrs becomes one more than the highest
// slot set: setting slot 3 on a new polyline makes it 4, and slots 0 to 2 read as 0.
void Polyline_::set_attrib(int i, double v) {
  if (i < 0 || i >= 16) return;
  attribs[i] = v;
  numattrs = std::max(numattrs, i + 1);
}
double Polyline_::get_attrib(int i) const {
  return i >= 0 && i < numattrs ? attribs[i] : 0;
}
// Copies from this object into p, replacing p's count.
void Polyline_::copy_attribs(Polyline_& p) const {
  p.numattrs = numattrs;
  for (int i = 0; i < numattrs; ++i)
    p.attribs[i] = attribs[i];
}

Face3D_::Face3D_(const std::vector<Point3D>& points, int col, bool closed_)
    : Polyline_(WCS_Z, points, col, closed_) {}

// The base constructor sets up world z, which builds no matrix, and the call here then applies the
// real axis. Passing true for closed keeps a repeated last corner in the list.
Solid_::Solid_(const Point3D& OCSaxis, const std::vector<Point3D>& points, int col, double t)
    : Face3D_(points, col, true), thickness(t) {
  init_OCS_WCS_matrix(OCSaxis);
}

std::string Solid_::details() const {
  return Polyline_::details() + CRLF + "Thickness\t" + float_to_dxf(thickness);
}

// closebits is a bit set: 1 joins the last row to the first, 32 the last column to the first, and
// 33 does both.
Polygon_mesh_::Polygon_mesh_(const std::vector<Point3D>& points, int Mc, int Nc, int closebits, int col)
    : Polyline_(WCS_Z, points, col, false), M(Mc), N(Nc), closeM(closebits & 1), closeN(closebits & 32) {
  // A mesh keeps every vertex: equal first and last ones are not a closed outline here.
  polypoints = points;
  closed = false;
}

std::string Polygon_mesh_::details() const {
  return "Polyline_ (polygon mesh)" + CRLF + OcsLine() + CRLF + "Vertices\t" + std::to_string(numvertices()) +
         CRLF + "M\t" + std::to_string(M) + CRLF + "N\t" + std::to_string(N) + CRLF + "Closed M\t" +
         bool_to_text(closeM) + CRLF + "Closed N\t" + bool_to_text(closeN);
}

void Polygon_mesh_::Draw(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  ApplyPen(c);
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  const std::vector<TPoint> pts = MapAll(map_fn, m ? &*m : nullptr);
  // The grid is drawn only if the vertex count is exactly M times N, since the index arithmetic
  // below depends on it. The product is taken in long long because two large ints could overflow.
  if (M <= 0 || N <= 0 || static_cast<long long>(M) * N != static_cast<long long>(pts.size())) return;
  for (int r = 0; r < M; ++r) {
    // Vertices are stored row by row. With M = 3 and N = 4, row 1 is vertices 4 to 7 and column 2
    // is vertices 2, 6 and 10.
    std::vector<TPoint> row(pts.begin() + r * N, pts.begin() + (r + 1) * N);
    if (closeN)
      c.Polygon(row);
    else
      c.Polyline(row);
  }
  for (int col = 0; col < N; ++col) {
    std::vector<TPoint> column;
    for (int r = 0; r < M; ++r)
      column.push_back(pts[r * N + col]);
    // Repeating the first vertex closes the column while it is still drawn as a polyline.
    if (closeM) column.push_back(pts[col]);
    c.Polyline(column);
  }
}

Polyface_mesh_::Polyface_mesh_(const std::vector<Point3D>& points, const std::vector<polyface>& faces,
                               int col)
    : facelist(faces) {
  // Only the upper end is checked, because a negative index is allowed and ends a face early.
  // After this test Draw can index the mapped vertices without checking again.
  for (const polyface& f : faces)
    for (int i : f.nf)
      if (i >= static_cast<int>(points.size()))
        throw DXF_exception("Polyface face index beyond the vertex count");
  polypoints = points;
  setcolour_index(col);
}

std::string Polyface_mesh_::details() const {
  return "Polyline_ (polyface mesh)" + CRLF + OcsLine() + CRLF + "Vertices\t" +
         std::to_string(numvertices()) + CRLF + "Faces\t" + std::to_string(numfaces());
}

void Polyface_mesh_::Draw(DxfCanvas& c, const coord_convert& map_fn, const Matrix* OCS) {
  ApplyPen(c);
  const std::optional<Matrix> m = combine_matrices(OCS_WCS.get(), OCS);
  const std::vector<TPoint> pts = MapAll(map_fn, m ? &*m : nullptr);
  for (const polyface& f : facelist) {
    std::vector<TPoint> face;
    for (int i : f.nf) {
      // A face with entries 0, 1, 2, -1 is a triangle. One that starts with a negative entry has
      // no corners and is skipped.
      if (i < 0) break;
      face.push_back(pts[i]);
    }
    if (!face.empty()) c.Polygon(face);
  }
}

} // namespace quelmar
