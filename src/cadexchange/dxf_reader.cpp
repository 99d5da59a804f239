/*
 * Reads the text of a DXF drawing and builds a DXF_Object from it: layers with their entities, and
 * the extents. The text is a run of groups, each a code line and a value line; a one-group
 * push-back lets a record end where the next begins. Sections are taken in the order HEADER,
 * TABLES, BLOCKS, ENTITIES, as an INSERT needs its block read before it. Each entity record is
 * gathered into an abstract_entity and then turned into its own class. Format errors travel as
 * DXF_read_exception and end in message boxes, so a partly read drawing is still returned.
 */
#include "cadexchange/dxf_reader.h"

#include <cmath>
#include <limits>

#include "cadexchange/gdsii_library.h"
#include "platform/captioned_dialog.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace quelmar {

// A negative line leaves the message without a position, for errors that belong to no single line.
DXF_read_exception::DXF_read_exception(const std::string& err_msg, int line)
    : std::runtime_error(
          line < 0 ? err_msg : err_msg + "\r\nError occured at or near line number " + std::to_string(line)) {
}

namespace {

// Characters past this length are dropped, but the line is still consumed to its end, so code and
// value lines stay paired.
constexpr std::size_t kMaxLine = 255;
// Applies to both polyline forms: read_polyline counts VERTEX records against it,
// read_entity_groups the group 10 entries of one record.
constexpr std::size_t kMaxPolylineVertices = 8192;
constexpr std::size_t kMaxPolyfaceFaces = 4096;
constexpr std::size_t kMaxInsertAttribs = 256;

// The groups of one entity (or vertex), by group code.
struct abstract_entity {
  Point3D p1, p2, p3, p4;
  // One field serves several entity types: rad_hgt is group 40, a radius or a text height; fv1 to
  // fv3 are groups 41 to 43, the scale factors of an INSERT. Angles stay in degrees, as the file
  // has them.
  double rad_hgt = 0, angle1 = 0, angle2 = 0, fv1 = 0, fv2 = 0, fv3 = 0, thickness = 0, elev = 0;
  int colour = 0;
  int flag_70 = 0, flag_71 = 0, flag_72 = 0, flag_73 = 0, flag_74 = 0, attflag = 0;
  // These follow the group codes 2, 1, 3 and 8 and not the meaning: for a TEXT the string itself
  // arrives in tagstr, and for an ATTRIB namestr holds the tag and tagstr the value.
  std::string namestr, tagstr, promptstr, layer;
  Point3D OCS_Z{0, 0, 1};
  // Every 10/20 pair in order: the vertices of a lightweight polyline.
  std::vector<Point3D> xy;
  int bulges = 0; // groups 42 that are not 0: arcs the import draws as straight segments
};

// The reading state is pos_, Line_num, the value line in fLine and the push-back pair fCode and
// backflag. Every group must be fetched through next_group_code, or a pushed-back group would be
// lost or read twice.
class DXF_Reader {
public:
  // The bytes are viewed and not copied, so they must outlive the reader. skipped may be null when
  // the caller does not want the names.
  DXF_Reader(std::string_view bytes, std::vector<std::string>* skipped) : data_(bytes), skipped_(skipped) {}

  void read_file() {
    try {
      mark_position();
      // If a section is missing or the data runs out inside it, the position returns to the mark
      // and the next search starts from the same place. HEADER, TABLES and BLOCKS are therefore
      // optional; only ENTITIES is required.
      if (!(move_to_section("HEADER") && read_header())) return_to_mark();
      mark_position();
      if (!(move_to_section("TABLES") && read_tables())) return_to_mark();
      mark_position();
      if (!(move_to_section("BLOCKS") && read_blocks())) return_to_mark();
      mark_position();
      if (!(move_to_section("ENTITIES") && read_entities()))
        throw DXF_read_exception("No Entities or invalid Entities section in DXF file", -1);
    } catch (const DXF_read_exception& e) {
      // The error stops here after one message. Layers and entities read so far stay in place, and
      // the extents below are still worked out from them.
      MessageDlgCaptioned("DXF Read Error", e.what(), mtWarning, {mbOK}, 0);
    }
    // Header extents stand only when both were read, are finite numbers forming a box, and are
    // away from the origin; one of them at the origin gets the entities folded in, as written.
    // Without a usable pair (writers that never computed them leave 1e20 placeholders in
    // reverse order) the extents are the entities' own.
    auto finite = [](const Point3D& p) {
      return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    const bool usable = extminRead_ && extmaxRead_ && finite(min_extents) && finite(max_extents) &&
                        min_extents.x <= max_extents.x && min_extents.y <= max_extents.y;
    const bool headerBox =
        usable && !points_equal_3D(min_extents, origin3D) && !points_equal_3D(max_extents, origin3D);
    if (!headerBox) {
      if (!usable) {
        // Reversed infinities are the neutral start for a box: the first point folded in replaces
        // both corners, whatever its coordinates.
        constexpr double inf = std::numeric_limits<double>::infinity();
        min_extents = {inf, inf, inf};
        max_extents = {-inf, -inf, -inf};
      }
      for (const auto& l : layers)
        l->max_min_extents(max_extents, min_extents);
      // If no entity contributed a point, the corners are still plus and minus infinity, the test
      // fails and the box collapses to the origin.
      if (!(min_extents.x <= max_extents.x && min_extents.y <= max_extents.y))
        min_extents = max_extents = origin3D; // nothing drawn: an empty box
    }
  }

  Point3D min_extents, max_extents;
  std::vector<std::unique_ptr<DXF_Layer>> layers;

private:
  // ---- lines and groups -------------------------------------------------------------------

  bool read_line() {
    fLine.clear();
    ++Line_num;
    while (pos_ < data_.size()) {
      const char c = data_[pos_++];
      if (c == '\n') return true;
      if (c == '\r') {
        if (pos_ < data_.size() && data_[pos_] == '\n') {
          ++pos_;
          return true;
        }
        continue; // a lone CR is dropped
      }
      if (fLine.size() < kMaxLine) fLine.push_back(c);
    }
    return false; // a last line without its terminator is not read
  }

  // Returns the code and leaves the value text in fLine, where the group_value functions and
  // read_group find it. -2 stands for the end of the data and also for a code line that is no
  // number or is negative, so callers need only test for a code below 0.
  int next_group_code() {
    if (backflag) {
      backflag = false;
      return fCode;
    }
    do {
      // Blank lines are passed over only in front of a code; an empty value line is a valid value
      // and is kept.
      if (!read_line()) return fCode = -2;
    } while (fLine.empty());
    std::int32_t code;
    if (Val(fLine, code) != 0 || code < 0) return fCode = -2;
    if (!read_line()) return fCode = -2;
    return fCode = code;
  }

  // Only the code is stored, because fLine still holds the value. This works for a single group,
  // and only while no further line is read before next_group_code hands it out again.
  void push_back_group(int code) {
    fCode = code;
    backflag = true;
  }

  // Works on the value line of the last group fetched, so it must be called before the next group
  // is read. A text that is no number raises an exception with the current line number.
  double group_value_float() const {
    double v;
    if (!TryStrToFloat(fLine, v)) throw DXF_read_exception("Invalid Floating point conversion", Line_num);
    return v;
  }

  int group_value_int() const {
    std::int32_t v;
    if (Val(fLine, v) != 0) throw DXF_read_exception("Invalid Integer conversion", Line_num);
    return v;
  }

  // value is a copy, so it survives later reads that overwrite fLine. On failure code is negative
  // and value keeps its old text.
  bool read_group(int& code, std::string& value) {
    code = next_group_code();
    if (code < 0) return false;
    value = fLine;
    return true;
  }

  // A name is added each time it is met, so the list can hold duplicates.
  void Skip(const std::string& name) {
    if (skipped_) skipped_->push_back(name);
  }

  // The mark holds one position, and a new call overwrites the old one. It does not cover a
  // pushed-back group, so it is set between sections, where none is pending.
  void mark_position() {
    marked_pos_ = pos_;
    marked_line_ = Line_num;
  }
  void return_to_mark() {
    pos_ = marked_pos_;
    Line_num = marked_line_; // messages keep naming lines of the file
  }

  // ---- sections ---------------------------------------------------------------------------

  bool move_to_section(const std::string& name) {
    int code;
    std::string value;
    while (read_group(code, value)) {
      if (code != 0) continue;
      if (value != "SECTION") {
        Skip(value);
        continue;
      }
      if (!read_group(code, value)) return false;
      if (code != 2)
        Skip(value);
      else if (value == name)
        return true;
    }
    return false;
  }

  // Groups before the 10 are ignored. Only x and y are taken, so z keeps its default of 0, and
  // read_file compares just x and y when it judges the header's box.
  bool read_header_point(Point3D& p) {
    int code;
    std::string value;
    do {
      if (!read_group(code, value)) return false;
    } while (code != 10);
    p.x = group_value_float();
    if (!read_group(code, value)) return false;
    p.y = group_value_float();
    return true;
  }

  bool read_header() {
    int code;
    std::string value;
    // Group 9 names a header variable and its value follows in the next groups. The two read flags
    // are set by the assignments inside the conditions, and read_file uses them to tell an absent
    // extent from one that is really 0.
    while (read_group(code, value)) {
      if (code == 0 && value == "ENDSEC") return true;
      if (code != 9) continue;
      if (value == "$EXTMAX" && !(extmaxRead_ = read_header_point(max_extents))) return false;
      if (value == "$EXTMIN" && !(extminRead_ = read_header_point(min_extents))) return false;
      if (value == "$CECOLOR" && read_group(code, value) && code == 62 && group_value_int() == 256)
        colour_BYLAYER = true;
    }
    return false;
  }

  // TABLE is followed by a group 2 with the table's kind. LAYER and VPORT are handed to their own
  // readers; another kind is noted as skipped and its groups run through this loop unused.
  bool read_tables() {
    int code;
    std::string value;
    while (read_group(code, value)) {
      if (code == 0 && value == "ENDSEC") return true;
      if (code != 0 || value != "TABLE") continue;
      if (!read_group(code, value)) return false;
      if (code != 2) continue;
      if (value == "LAYER")
        read_layer_information();
      else if (value == "VPORT")
        read_vport_information();
      else
        Skip(value);
    }
    return false;
  }

  bool read_layer_information() {
    int code;
    std::string value;
    DXF_Layer* current = nullptr;
    // Starts as true so that a group 2 met before the first LAYER entry creates no layer; each
    // LAYER entry clears it, and its first group 2 sets it again.
    bool named = true;
    while (read_group(code, value)) {
      if (code == 0) {
        if (value == "ENDTAB") return true;
        if (value == "LAYER")
          named = false; // the entry's name is its first group 2
        else
          Skip(value);
      } else if (code == 2 && !named) {
        layers.push_back(std::make_unique<DXF_Layer>(value));
        // The raw pointer stays valid when layers grows, because the vector holds unique_ptrs and
        // only those are moved.
        current = layers.back().get();
        named = true;
      } else if (code == 62 && current) {
        current->layer_colinx = group_value_int();
      }
    }
    return false;
  }

  bool read_vport_information() {
    int code;
    std::string value;
    while (read_group(code, value)) {
      if (code != 0) continue;
      if (value != "VPORT") {
        Skip(value);
        continue;
      }
      if (!read_group(code, value)) return false;
      if (code != 2) continue;
      if (value != "*ACTIVE") {
        Skip(value);
        continue;
      }
      // Nothing of the active viewport is kept; its groups are read only to reach ENDTAB.
      while (read_group(code, value))
        if (code == 0 && value == "ENDTAB") return true;
      return false;
    }
    return false;
  }

  bool read_blocks() {
    int code;
    std::string value;
    while (read_group(code, value)) {
      if (code == 0 && value == "ENDSEC") return true;
      if (code == 0 && value == "BLOCK" && !read_block()) return false;
    }
    return false;
  }

  // Reads the BLOCK record's own groups first, then entities until ENDBLK. Its name comes from
  // group 2 and its base point from group 10.
  bool read_block() {
    int layerIndex;
    std::unique_ptr<abstract_entity> e = read_entity_data(layerIndex);
    if (!e) return false;
    // Blocks all go to layer "0", whatever layer their record names, because block_list returns a
    // single list and would not find blocks spread over several layers. The layer is created if
    // the file did not define it.
    int zero = layer_num("0");
    if (zero < 0) {
      layers.push_back(std::make_unique<DXF_Layer>("0"));
      zero = static_cast<int>(layers.size()) - 1;
    }
    auto owned = std::make_unique<Block_>(e->namestr, e->p1);
    Block_* block = owned.get();
    layers[static_cast<std::size_t>(zero)]->add_entity_to_layer(std::move(owned));
    // The block is already in the list that references are resolved against while its contents are
    // read. openBlock_ lets read_insert recognise a reference to it.
    openBlock_ = block;
    int code;
    std::string value;
    while (read_group(code, value)) {
      if (code != 0) continue;
      std::unique_ptr<DXF_Entity> entity;
      if (read_entity(value, "ENDBLK", entity, layerIndex)) {
        openBlock_ = nullptr;
        return true;
      }
      // Entities inside a block belong to the block and not to the layer their own group 8 names,
      // though that layer is still created if it was unknown.
      if (entity) block->entities.push_back(std::move(entity));
    }
    openBlock_ = nullptr;
    return false;
  }

  bool read_entities() {
    int code;
    std::string value;
    while (read_group(code, value)) {
      if (code != 0) continue;
      // The try block sits inside the loop so that one bad entity does not end the section. After
      // an exception the loop passes over groups until the next code 0, which is the start of the
      // following record. In the earlier sections the same exception goes straight to read_file
      // and ends the reading.
      try {
        std::unique_ptr<DXF_Entity> entity;
        int layerIndex = 0;
        if (read_entity(value, "ENDSEC", entity, layerIndex)) return true;
        // entity is null for a skipped record. When it is set, read_entity_data has already made
        // layerIndex a valid position in layers.
        if (entity) layers[static_cast<std::size_t>(layerIndex)]->add_entity_to_layer(std::move(entity));
      } catch (const DXF_read_exception& e) {
        // OK goes on with the next entity, Cancel ends the reading.
        if (MessageDlgCaptioned("DXF read error warning", e.what(), mtWarning, mbOKCancel, 0, mrOk) ==
            mrCancel)
          throw DXF_read_exception("User aborted", -1);
      } catch (const std::exception& e) {
        ShowMessage(e.what());
      }
    }
    return false;
  }

  // ---- entities -----------------------------------------------------------------------------

  bool read_entity(const std::string& name, const std::string& terminator,
                   std::unique_ptr<DXF_Entity>& entity, int& layerIndex) {
    // A name listed here goes to read_simple_entity, whose last branch takes whatever is left as
    // an ATTRIB. A new name therefore needs its own branch there as well.
    static const char* const simple[] = {"POINT",  "TEXT", "LINE",   "3DFACE", "SOLID",
                                         "CIRCLE", "ARC",  "ATTDEF", "ATTRIB"};
    bool known = name == "INSERT" || name == "POLYLINE" || name == "LWPOLYLINE";
    for (const char* s : simple)
      known = known || name == s;
    if (known) {
      bool ok;
      if (name == "INSERT")
        ok = read_insert(entity, layerIndex);
      else if (name == "POLYLINE")
        ok = read_polyline(entity, layerIndex);
      else if (name == "LWPOLYLINE")
        ok = read_lwpolyline(entity, layerIndex);
      else
        ok = read_simple_entity(name, entity, layerIndex);
      // A reader's false means the record was incomplete or broke a rule; it becomes an exception
      // here, so the result of this method only says whether the terminator was reached.
      if (!ok) throw DXF_read_exception("Error reading " + name + " entity", Line_num);
      return false;
    }
    if (name == terminator) return true;
    // Only the name is recorded. The groups of an unsupported record have codes other than 0, and
    // the caller's loop passes over them.
    Skip(name);
    return false;
  }

  // Collects groups without knowing the entity type, up to the next group 0. A group that is
  // absent leaves its field at the default, and a repeated one overwrites it.
  bool read_entity_groups(abstract_entity& e) {
    e.OCS_Z = {0, 0, 1};
    for (;;) {
      const int code = next_group_code();
      if (code < 0) return false;
      if (code == 0) {
        // This group 0 already names the next record, so it is handed back for the caller to read.
        push_back_group(code);
        // The length is tested before normalize3D, which would divide by it. An extrusion of (0,
        // 0, 2) becomes (0, 0, 1), and one that is zero or not finite becomes WCS_Z.
        const double l = std::sqrt(e.OCS_Z.x * e.OCS_Z.x + e.OCS_Z.y * e.OCS_Z.y + e.OCS_Z.z * e.OCS_Z.z);
        e.OCS_Z = l > 0 && std::isfinite(l) ? normalize3D(e.OCS_Z) : WCS_Z; // a zero extrusion means none
        return true;
      }
      switch (code) {
      // clang-format off
      case 10: e.p1.x = group_value_float();
        if (e.xy.size() >= kMaxPolylineVertices)
          throw DXF_read_exception("Polyline contained more than " + std::to_string(kMaxPolylineVertices) + " vertices", Line_num);
        // A group 10 opens a new vertex with y = 0, and the group 20 after it fills in the y of
        // that last vertex. p1 ends up with the last pair, which is all that single-point entities
        // need.
        e.xy.push_back({e.p1.x, 0, 0});
        break;
      case 20: e.p1.y = group_value_float(); if (!e.xy.empty()) e.xy.back().y = e.p1.y; break;
      case 30: e.p1.z = group_value_float(); break;
      case 11: e.p2.x = group_value_float(); break;
      case 21: e.p2.y = group_value_float(); break;
      case 31: e.p2.z = group_value_float(); break;
      case 12: e.p3.x = group_value_float(); break;
      case 22: e.p3.y = group_value_float(); break;
      case 32: e.p3.z = group_value_float(); break;
      case 13: e.p4.x = group_value_float(); break;
      case 23: e.p4.y = group_value_float(); break;
      case 33: e.p4.z = group_value_float(); break;
      case 40: e.rad_hgt = group_value_float(); break;
      case 50: e.angle1 = group_value_float(); break;
      case 51: e.angle2 = group_value_float(); break;
      case 41: e.fv1 = group_value_float(); break;
      // Group 42 is the y scale of an INSERT and the bulge of a polyline vertex, so it is both
      // stored and counted; the count is used only for polylines.
      case 42: e.fv2 = group_value_float(); if (e.fv2 != 0) ++e.bulges; break;
      case 43: e.fv3 = group_value_float(); break;
      case 39: e.thickness = group_value_float(); break;
      case 62: e.colour = group_value_int(); break;
      case 70: e.flag_70 = group_value_int(); break;
      case 71: e.flag_71 = group_value_int(); break;
      case 72: e.flag_72 = group_value_int(); break;
      case 73: e.flag_73 = group_value_int(); break;
      case 74: e.flag_74 = group_value_int(); break;
      case 66: e.attflag = group_value_int(); break;
      case 2: e.namestr = fLine; break;
      case 1: e.tagstr = fLine; break;
      case 3: e.promptstr = fLine; break;
      case 8: e.layer = fLine; break;
      case 38: e.elev = group_value_float(); break;
      case 210: e.OCS_Z.x = group_value_float(); break;
      case 220: e.OCS_Z.y = group_value_float(); break;
      case 230: e.OCS_Z.z = group_value_float(); break;
      default: break;
        // clang-format on
      }
    }
  }

  // The match is exact, upper and lower case included, and the first of several equal names wins.
  // -1 means there is none.
  int layer_num(const std::string& name) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (layers[i]->layer_name == name) return static_cast<int>(i);
    return -1;
  }

  std::unique_ptr<abstract_entity> read_entity_data(int& layerIndex) {
    auto e = std::make_unique<abstract_entity>();
    if (!read_entity_groups(*e)) return nullptr;
    layerIndex = layer_num(e->layer);
    // Files may use a layer they never defined. It is created under the name given, which is empty
    // when the record has no group 8, so callers can index layers without a check.
    if (layerIndex < 0) {
      layers.push_back(std::make_unique<DXF_Layer>(e->layer));
      layerIndex = static_cast<int>(layers.size()) - 1;
    }
    return e;
  }

  // Returns the first list of blocks found, or null when no block has been read. entity_names and
  // entity_lists run in parallel, so index i in one belongs to index i in the other.
  Entity_List* block_list() const {
    for (const auto& l : layers)
      for (std::size_t i = 0; i < l->entity_names.size(); ++i)
        if (l->entity_names[i] == "Block_") return l->entity_lists[i].get();
    return nullptr;
  }

  static std::unique_ptr<Attrib_> MakeAttrib(const abstract_entity& a) {
    return std::make_unique<Attrib_>(a.OCS_Z, a.p1, a.p2, a.namestr, a.tagstr, a.flag_70, a.flag_72,
                                     a.rad_hgt, a.colour);
  }

  bool read_simple_entity(const std::string& name, std::unique_ptr<DXF_Entity>& entity, int& layerIndex) {
    const std::unique_ptr<abstract_entity> e = read_entity_data(layerIndex);
    if (!e) return false;
    // Equal third and fourth corners mean a triangle, the form WriteCorners gives it on output.
    // The list is built for every type but used only by 3DFACE and SOLID.
    const std::vector<Point3D> corners = points_equal_3D(e->p3, e->p4)
                                             ? std::vector<Point3D>{e->p1, e->p2, e->p3}
                                             : std::vector<Point3D>{e->p1, e->p2, e->p3, e->p4};
    if (name == "POINT")
      entity = std::make_unique<Point_>(e->OCS_Z, e->p1, e->colour);
    else if (name == "TEXT")
      entity = std::make_unique<Text_>(e->OCS_Z, e->p1, e->p2, e->tagstr, e->rad_hgt, e->colour, e->flag_72);
    else if (name == "LINE")
      entity = std::make_unique<Line_>(e->p1, e->p2, e->colour);
    else if (name == "CIRCLE")
      entity = std::make_unique<Circle_>(e->OCS_Z, e->p1, e->rad_hgt, e->colour);
    else if (name == "ARC")
      entity = std::make_unique<Arc_>(e->OCS_Z, e->p1, e->rad_hgt, e->angle1, e->angle2, e->colour);
    else if (name == "3DFACE")
      entity = std::make_unique<Face3D_>(corners, e->colour, true);
    else if (name == "SOLID")
      entity = std::make_unique<Solid_>(e->OCS_Z, corners, e->colour, e->thickness);
    else if (name == "ATTDEF")
      entity = std::make_unique<Attdef_>(e->OCS_Z, e->p1, e->p2, e->namestr, e->tagstr, e->promptstr,
                                         e->flag_70, e->flag_72, e->rad_hgt, e->colour);
    else
      entity = MakeAttrib(*e);
    return true;
  }

  bool read_insert(std::unique_ptr<DXF_Entity>& entity, int& layerIndex) {
    const std::unique_ptr<abstract_entity> e = read_entity_data(layerIndex);
    if (!e) return false;
    std::vector<std::unique_ptr<Attrib_>> atts;
    // With attributes announced, this stays false until the closing SEQEND is read. A different
    // record or the end of the data in between leaves it false, and read_entity then reports the
    // INSERT as an error.
    bool collected = true;
    if (e->attflag == 1) {
      collected = false;
      int code;
      std::string value;
      while (read_group(code, value) && code == 0) {
        if (value == "SEQEND") {
          collected = read_group(code, value); // the first group of the SEQEND record
          break;
        }
        if (value != "ATTRIB") break;
        int attribLayer;
        const std::unique_ptr<abstract_entity> a = read_entity_data(attribLayer);
        if (!a) break;
        if (atts.size() >= kMaxInsertAttribs) return false;
        atts.push_back(MakeAttrib(*a));
      }
    }
    // An absent factor arrives as 0, the field's default, and counts as 1. A zero written in the
    // file is treated the same way, so an insert never gets a zero scale: factors 2, 0, 0 become
    // 2, 1, 1.
    auto scaleOf = [](double f) { return f == 0 ? 1.0 : f; };
    auto insert =
        std::make_unique<Insert_>(e->OCS_Z, e->p1, Point3D{scaleOf(e->fv1), scaleOf(e->fv2), scaleOf(e->fv3)},
                                  e->angle1, e->colour, atts, e->namestr);
    Entity_List* blocks = block_list();
    try {
      // A missing block list, a failed link and a self-reference all raise the same exception, so
      // the handler below turns them into one message with a line number.
      if (!blocks) throw DXF_exception("no blocks");
      insert->update_block_links(blocks);
      // A block is defined only at its ENDBLK: a reference to the block being read would draw
      // itself without end.
      if (insert->blockptr && insert->blockptr == openBlock_) throw DXF_exception("recursive block");
    } catch (const DXF_exception&) {
      throw DXF_read_exception(
          "Cannot reference an undefined BLOCK\r\n\r\n(File may not have been saved with BLOCKs)\r\n",
          Line_num);
    }
    if (collected) entity = std::move(insert);
    return collected;
  }

  // Gathers the VERTEX records up to SEQEND first and then picks the class from group 70 of the
  // POLYLINE: bit 16 a polygon mesh, bit 64 a polyface mesh, otherwise a plain polyline.
  bool read_polyline(std::unique_ptr<DXF_Entity>& entity, int& layerIndex) {
    const std::unique_ptr<abstract_entity> e = read_entity_data(layerIndex);
    if (!e) return false;
    std::vector<abstract_entity> vertices;
    int code;
    std::string value;
    bool ended = false;
    while (read_group(code, value)) {
      if (value == "SEQEND") {
        ended = code == 0;
        break;
      }
      // Groups that do not start a VERTEX are ignored. read_entity_groups hands back the 0 that
      // ends each vertex, so this loop sees the next VERTEX or the SEQEND.
      if (code != 0 || value != "VERTEX") continue;
      if (vertices.size() >= kMaxPolylineVertices)
        throw DXF_read_exception(
            "Polyline contained more than " + std::to_string(kMaxPolylineVertices) + " vertices", Line_num);
      abstract_entity v;
      if (!read_entity_groups(v)) return false;
      // The vertex is kept in p1, so the pair list would only cost memory.
      v.xy.clear();
      vertices.push_back(std::move(v));
    }
    // The data ended, or became unreadable, before SEQEND: the whole polyline is refused, not
    // shortened.
    if (!ended) return false;

    std::vector<Point3D> points;
    if (e->flag_70 & 16) { // polygon mesh of M x N vertices
      for (const abstract_entity& v : vertices) {
        if (!(v.flag_70 & 64)) return false;
        points.push_back(v.p1);
      }
      // The product is formed in 64 bits because two large int values could overflow. A 3 x 4 mesh
      // needs 12 vertices; with another count entity stays null and the result is still true, so
      // the mesh is left out without an error message.
      if (static_cast<long long>(e->flag_71) * e->flag_72 == static_cast<long long>(points.size()))
        entity = std::make_unique<Polygon_mesh_>(points, e->flag_71, e->flag_72, e->flag_70, e->colour);
      return true;
    }
    if (e->flag_70 & 64) { // polyface mesh: vertices, then faces indexing them from 1
      std::vector<polyface> faces;
      for (const abstract_entity& v : vertices) {
        // Both bits 128 and 64 mark a position, 128 alone a face; a vertex with neither pattern
        // makes the mesh invalid.
        if ((v.flag_70 & 192) == 192) {
          points.push_back(v.p1);
        } else if ((v.flag_70 & 192) == 128) {
          if (faces.size() >= kMaxPolyfaceFaces) return false;
          polyface f;
          const int idx[4] = {v.flag_71, v.flag_72, v.flag_73, v.flag_74};
          // The sign only marks an edge as invisible and is dropped, and a 0 becomes -1, which
          // ends the face: 3, -4, 5, 0 gives 2, 3, 4, -1. The lowest int has no positive
          // counterpart, so it is mapped to a huge index that the range check refuses.
          for (int i = 0; i < 4; ++i)
            f.nf[i] = (idx[i] == INT32_MIN ? INT32_MAX : std::abs(idx[i])) - 1;
          faces.push_back(f);
        } else {
          return false;
        }
      }
      // Checked only after all records are read, so faces may come before the vertices they use.
      // With 8 points the highest index allowed is 7.
      for (const polyface& f : faces)
        for (int i : f.nf)
          if (i >= static_cast<int>(points.size())) return false;
      entity = std::make_unique<Polyface_mesh_>(points, faces, e->colour);
      return true;
    }
    int bulges = 0;
    for (const abstract_entity& v : vertices) {
      points.push_back(v.p1);
      bulges += v.bulges;
    }
    // Bit 1 of group 70 means closed; the writer's 9 reads back as closed and its 8 as open.
    auto polyline = std::make_unique<Polyline_>(e->OCS_Z, points, e->colour, e->flag_70 & 1);
    polyline->bulged_segments = bulges;
    entity = std::move(polyline);
    return true;
  }

  // A lightweight polyline: its 10/20 pairs in the entity's object coordinates at its elevation.
  bool read_lwpolyline(std::unique_ptr<DXF_Entity>& entity, int& layerIndex) {
    const std::unique_ptr<abstract_entity> e = read_entity_data(layerIndex);
    if (!e) return false;
    std::vector<Point3D> points = e->xy;
    for (Point3D& p : points)
      p.z = e->elev;
    auto polyline = std::make_unique<Polyline_>(e->OCS_Z, points, e->colour, e->flag_70 & 1);
    polyline->bulged_segments = e->bulges;
    entity = std::move(polyline);
    return true;
  }

  std::string_view data_;
  std::size_t pos_ = 0;
  std::size_t marked_pos_ = 0;
  int marked_line_ = 0;
  int Line_num = 0;
  std::string fLine;
  int fCode = 0;
  bool backflag = false;
  bool colour_BYLAYER = false;
  bool extminRead_ = false, extmaxRead_ = false;
  std::vector<std::string>* skipped_;
  const Block_* openBlock_ = nullptr;
};

} // namespace

std::unique_ptr<DXF_Object> DxfFromBytes(std::string_view bytes, const std::string& name,
                                         std::vector<std::string>* skipped) {
  DXF_Reader reader(bytes, skipped);
  reader.read_file();
  auto drawing = std::make_unique<DXF_Object>(name);
  drawing->emin = reader.min_extents;
  drawing->emax = reader.max_extents;
  drawing->layer_lists = std::move(reader.layers);
  return drawing;
}

std::unique_ptr<DXF_Object> DxfFromFile(const std::string& path, std::vector<std::string>* skipped) {
  std::string bytes;
  const int code = ReadFileBytes(path, bytes, MaxDxfFileBytes);
  if (code != 0) throw CadFileError(IOErrorMessage(code));
  return DxfFromBytes(bytes, ExtractFileName(path), skipped);
}

} // namespace quelmar
