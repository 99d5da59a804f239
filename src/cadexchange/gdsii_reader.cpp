// Reading a stream file into TGDSHandler. Each record is taken whole (its payload as a view of
// its own), so a payload shorter than its fields raises "Read beyond end of file" and a longer
// one never shifts the next header. Records the library does not model (properties, nodes,
// path extensions and the rest of the standard) are passed over by their length, also where
// they stand between an element's header and its coordinates. A file is read record by record
// and the reading stops at the first fault.
#include <algorithm>
#include <climits>
#include <optional>

#include "cadexchange/gdsii_library.h"
#include "cadexchange/gdsii_records.h"
#include "platform/captioned_dialog.h"
#include "platform/dialogs.h"
#include "platform/files.h"

#include <unistd.h>

namespace quelmar {

// A negative position leaves the message as it stands. Any other value, zero included, is appended
// after a CR LF, so what() is already the complete text that Load shows.
GDSII_read_exception::GDSII_read_exception(const std::string& err_msg, long long line)
    : std::runtime_error(
          line < 0 ? err_msg : err_msg + "\r\nError occured at or near byte number " + std::to_string(line)) {
}

// Starts from the same state that each load starts from, so the extents are inverted and the dates
// are set before anything is read.
TGDSHandler::TGDSHandler() {
  Reset();
}

// Keeps the layers in order of first appearance, without duplicates: layers 5, 2, 5 give the list
// 5, 2. The search is linear, once for each layer record noted.
void TGDSHandler::AddToLayerList(int index) {
  if (std::find(LayerList.begin(), LayerList.end(), index) == LayerList.end()) LayerList.push_back(index);
}

// Widens the box in both directions for one point. With the limits Reset sets, a first point (5,
// -3) makes both x limits 5 and both y limits -3, so no separate first-point case is needed.
void TGDSHandler::SetExtremes(GdsPoint p) {
  Minx = std::min(Minx, p.x);
  Miny = std::min(Miny, p.y);
  Maxx = std::max(Maxx, p.x);
  Maxy = std::max(Maxy, p.y);
}

// Load runs this before parsing, and LoadFromFile runs it when the file cannot be opened, so
// structures of an earlier load do not remain beside a new result.
void TGDSHandler::Reset() {
  GDSLoaded = false;
  MetersPerUnit = 0;
  // The limits start inverted so that the first point replaces them all. Starting at zero would
  // wrongly pull the origin into the extents of a drawing that lies away from it.
  Minx = Miny = INT32_MAX;
  Maxx = Maxy = INT32_MIN;
  LayerList.clear();
  StructureList.clear();
  // Has to be emptied here because the reader appends to it; otherwise a second load would add its
  // masks to those of the first.
  MASK.clear();
  Generations = 0;
  GDSformat = 0;
  LibraryName.clear();
  // A REFLIBS or FONTS record may fill only the first names, and the rest keep what they hold, so
  // they must be empty beforehand.
  for (auto& r : RefLibraries)
    r.clear();
  for (auto& f : Fonts)
    f.clear();
  VerNumber = 0;
  // The current time stands in until a BGNLIB record supplies both dates.
  DateLastModify = DateLastAccess = GdsNow();
}

namespace {

using namespace GdsRecord;

using Record = GdsRecordView;

// Records an element may carry before its coordinates besides the ones it requires.
bool IsElementExtra(std::uint16_t code) {
  switch (code) {
  case ELFLAGS:
  case PLEX:
  case PATHTYPE:
  case WIDTH:
  case BGNEXTN:
  case ENDEXTN:
  case PRESENTATION:
  case STRANS:
  case MAG:
  case ANGLE:
    return true;
  default:
    return false;
  }
}

// Turns the flat sequence of records into the library. Run handles the library and structure level
// and hands an element's header to ReadElement, which consumes the records up to the last one the
// element requires. Faults leave by exception and are caught in Load. It holds references only, so
// the stream and the handler must outlive it.
class StreamReader {
public:
  StreamReader(GdsRecordStream& stream, TGDSHandler& lib) : c_(stream), lib_(lib) {}

  void Run() {
    // The structure being defined, null between structures. It joins the library at ENDSTR, so a
    // fault inside a structure discards that structure and keeps the completed ones.
    std::unique_ptr<TGDSStructure> open;
    while (!c_.AtEnd()) {
      const Record r = Next();
      GdsCursor p(r.payload);
      switch (r.code) {
      case HEADER:
        // The record length counts the four header bytes, so 6 means one two-byte integer. By the
        // same count BGNLIB needs 28: 4 plus two dates of six two-byte numbers.
        if (r.length != 6) Fail("Wrong file format: header record does not match needed dimensions");
        lib_.VerNumber = p.ReadInt2();
        break;
      case BGNLIB:
        if (r.length != 28) Fail("Wrong file format: BGNLIB record does not match needed dimension");
        // The modification date comes first in the stream, the access date second; the structure
        // dates below follow the same order.
        lib_.DateLastModify = p.ReadDate();
        lib_.DateLastAccess = p.ReadDate();
        break;
      case LIBNAME:
        lib_.LibraryName = p.ReadText(p.Left());
        break;
      case UNITS:
        if (r.length != 20) Fail("UNITS record does not match needed dimensions");
        // The order of the two reals matters: user units first, then metres. A file with 0.001 and
        // 1e-9 has nanometre database units and a user unit of 1000 of them.
        lib_.userUnitsPerUnit = p.ReadReal8();
        lib_.MetersPerUnit = p.ReadReal8();
        lib_.UnitFact = lib_.MetersPerUnit;
        break;
      case ENDLIB:
        // Reading ends here whatever follows, so padding after the library is not parsed as
        // records.
        return;
      case BGNSTR: {
        if (open)
          Fail("\"BGNStr\" command found while defining a structure, before a previous \"ENDSTR\" command");
        open = std::make_unique<TGDSStructure>();
        open->DateLastModify = p.ReadDate();
        open->DateLastAccess = p.ReadDate();
        // The name must be the very next record. Here, unlike within an element, no optional
        // record is stepped over.
        const Record name = Next();
        if (name.code != STRNAME) Fail("\"StrName\" missing while defining a structure");
        open->Name = GdsCursor(name.payload).ReadText(name.payload.size());
        break;
      }
      case ENDSTR:
        if (!open)
          Fail("\"ENDStr\" command found while not defining a structure, before a previous \"BGNSTR\" "
               "command");
        // The move leaves `open` null, which is what lets the next BGNSTR through and makes a
        // second ENDSTR a fault.
        lib_.StructureList.push_back(std::move(open));
        break;
      case BOUNDARY:
      case PATH:
      case SREF:
      case AREF:
      case TEXT:
      case BOX:
        // Checked before ReadElement runs, as the element is stored through `open`. The closing
        // ENDEL is not required by ReadElement; it comes back to this loop and falls to the
        // default case.
        if (!open) Fail(OutsideStructureMessage(r.code));
        open->Elements.push_back(ReadElement(r.code));
        break;
      case REFLIBS:
        if (p.Left() == 0) Fail("REFLIBS record does not match needed dimensions");
        // Names sit in fields of 44 bytes and the last may be short: a payload of 60 bytes gives
        // one name from 44 bytes and one from the remaining 16. With 44 bytes the second name is
        // left untouched, and bytes beyond the second field are ignored.
        for (auto& name : lib_.RefLibraries)
          if (p.Left() > 0) name = p.ReadNameField(std::min<std::size_t>(44, p.Left()));
        break;
      case FONTS:
        if (p.Left() == 0) Fail("FONTS record does not match needed dimensions");
        for (auto& name : lib_.Fonts)
          if (p.Left() > 0) name = p.ReadNameField(std::min<std::size_t>(44, p.Left()));
        break;
      case GENERATIONS:
        if (r.length != 6) Fail("GENERATIONS record does not match needed dimensions");
        lib_.Generations = p.ReadInt2();
        break;
      case ATTRTABLE:
        if (p.Left() == 0) Fail("ATTRTABLE record does not match needed dimensions");
        lib_.attrTable = p.ReadNameField(std::min<std::size_t>(44, p.Left()));
        break;
      case FORMAT:
        if (r.length != 6) Fail("FORMAT record does not match needed dimensions");
        lib_.GDSformat = p.ReadInt2();
        break;
      case MASK:
        // Appended, not assigned, so the texts of several MASK records are joined in file order
        // with no separator. The case label is the record code, while this is the handler's string
        // of the same name.
        lib_.MASK += p.ReadText(p.Left());
        break;
      default: // ENDEL and every record the library does not model: its payload is passed over
        break;
      }
    }
  }

private:
  // The position is where the stream stands when the fault is noticed, which can be past the
  // offending field; hence the "at or near" in the message.
  [[noreturn]] void Fail(const std::string& message) const {
    throw GDSII_read_exception(message, static_cast<long long>(c_.Position()));
  }

  Record Next() { return c_.Next(); }

  std::optional<std::uint16_t> PeekCode() { return c_.PeekCode(); }

  // The next record, which must carry `code`. The optional records met before it are taken by
  // the element being read when it models them (`take` answers true), else passed over.
  template <class Take> GdsCursor Required(std::uint16_t code, const std::string& message, Take take) {
    // Testing for `code` first keeps the wanted record from being stepped over if it were also on
    // the extras list. For a path with WIDTH, BGNEXTN, XY, `take` stores the width and declines
    // BGNEXTN, which goes to CheckExtra, and XY ends the loop.
    for (auto next = PeekCode(); next && *next != code && IsElementExtra(*next); next = PeekCode()) {
      const Record r = Next();
      if (!take(r)) CheckExtra(r);
    }
    const Record r = Next();
    if (r.code != code) Fail(message);
    return GdsCursor(r.payload);
  }
  // For places where no extra is modelled: the callback declines each one, so they are
  // length-checked where CheckExtra has a rule and then dropped.
  GdsCursor Required(std::uint16_t code, const std::string& message) {
    return Required(code, message, [](const Record&) { return false; });
  }

  // The lengths the library checks for the extras it passes over.
  void CheckExtra(const Record& r) {
    if (r.code == ELFLAGS && r.length != 6) Fail("\"Eflags\" is not followed by the right number of bytes ");
    if (r.code == PLEX && r.length != 8)
      Fail("\"PLEX\" command is not followed by the right number of bytes");
  }

  static std::string OutsideStructureMessage(std::uint16_t code) {
    switch (code) {
    case BOUNDARY:
      return "\"Boundary\" element description found while not defining a structure";
    case PATH:
      return "\"PATH\" element description found while not defining a structure";
    case SREF:
      return "\"Sref\" structure description found while not defining a structure";
    case AREF:
      return "\"Aref\" structure description found while not defining a structure";
    case TEXT:
      return "\"Text\" structure description found while not defining a structure";
    default:
      return "\"Box\" structure description found while not defining a structure";
    }
  }

  // Reads the layer and registers it in the library's list in one step. References carry no layer
  // record, so they do not pass through here and keep layer 0.
  int NoteLayer(GdsCursor p) {
    const int layer = p.ReadInt2();
    lib_.AddToLayerList(layer);
    return layer;
  }

  // Takes the cursor by reference so that successive calls walk through a list. Each coordinate
  // pair read goes through here, so the extents also include text positions and the points of
  // references, but not the geometry a reference would place.
  GdsPoint Point(GdsCursor& p) {
    GdsPoint xy;
    xy.x = p.ReadInt4();
    xy.y = p.ReadInt4();
    lib_.SetExtremes(xy);
    return xy;
  }

  void PointList(GdsCursor p, TGDSElement& e) {
    // A point is two four-byte integers, so 40 bytes give five points and 44 are refused. An empty
    // payload passes and yields an element without points.
    if (p.Left() % 8 != 0) Fail("\"XY\" invalid number of coordinates specified " + std::to_string(p.Left()));
    e.Lxy.reserve(p.Left() / 8);
    while (p.Left() > 0)
      e.AddXY(Point(p));
  }

  GdsPoint SinglePoint(GdsCursor p) {
    if (p.Left() != 8) Fail("\"XY\" invalid number of coordinates specified " + std::to_string(p.Left()));
    return Point(p);
  }

  // STRANS, MAG and ANGLE of a reference or a text, in whatever order they come.
  template <class Ref> static bool Transform(Ref& e, const Record& r) {
    GdsCursor p(r.payload);
    if (r.code == STRANS)
      e.Strans = p.ReadInt2();
    else if (r.code == MAG)
      e.Magnification = p.ReadReal8();
    else if (r.code == ANGLE)
      e.RotationAngle = p.ReadReal8();
    else
      return false;
    return true;
  }

  std::unique_ptr<TGDSElement> ReadElement(std::uint16_t kind) {
    // Held in locals because the element object does not exist until ReadElementBody has picked
    // its type; they are copied in afterwards.
    int elFlags = 0, plex = 0;
    // Accepts the two records in either order, and a repeated one overrides the earlier. At the
    // end of the stream the empty optional equals neither code, so the loop stops.
    for (auto code = PeekCode(); code == ELFLAGS || code == PLEX; code = PeekCode()) {
      const Record r = Next();
      GdsCursor p(r.payload);
      if (r.code == ELFLAGS) {
        if (r.length != 6) Fail("\"Eflags\" is not followed by the right number of bytes ");
        elFlags = p.ReadInt2();
      } else {
        if (r.length != 8) Fail("\"PLEX\" command is not followed by the right number of bytes");
        plex = p.ReadInt4();
      }
    }
    std::unique_ptr<TGDSElement> element = ReadElementBody(kind);
    element->elFlags = elFlags;
    element->plex = plex;
    return element;
  }

  // Reads the mandatory records in their fixed order. Each cursor is used up before the next
  // record is requested; keep that order when adding fields.
  std::unique_ptr<TGDSElement> ReadElementBody(std::uint16_t kind) {
    switch (kind) {
    case BOUNDARY: {
      auto e = std::make_unique<TGDSBoundary>();
      e->Layer =
          NoteLayer(Required(LAYER, "\"Layer\" command expected but not found in structure \"boundary\""));
      e->DataType =
          Required(DATATYPE, "\"Datatype\" command expected but not found in structure boundary").ReadInt2();
      PointList(Required(XY, "\"XY\" command expected but not found in structure boundary"), *e);
      return e;
    }
    case PATH: {
      auto e = std::make_unique<TGDSPath>();
      e->Layer = NoteLayer(Required(LAYER, "\"Layer\" command expected but noy found in structure Path"));
      e->Datatype =
          Required(DATATYPE, "\"Datatype\" command expected but noy found in structure boundary").ReadInt2();
      auto take = [&](const Record& r) {
        GdsCursor p(r.payload);
        if (r.code == PATHTYPE) {
          e->PathType = p.ReadInt2();
        } else if (r.code == WIDTH) {
          const std::int32_t w = p.ReadInt4();
          e->MagIndependent = w < 0;
          // The sign goes to the flag and the magnitude stays: -100 becomes width 100 with the
          // flag set. The smallest 32-bit value has no positive counterpart and negating it would
          // overflow, so it becomes the largest one.
          e->width = w == INT32_MIN ? INT32_MAX : (w < 0 ? -w : w);
        } else {
          return false; // the extensions of pathtype 4 and the rest are passed over
        }
        return true;
      };
      PointList(Required(XY, "\"XY\" command expected but not found in structure Path", take), *e);
      return e;
    }
    case SREF: {
      auto e = std::make_unique<TGDSStructReference>();
      GdsCursor name = Required(SNAME, "\"SNAME\" command expected but noy found in structure SREF");
      e->Name = name.ReadText(name.Left());
      auto take = [&](const Record& r) { return Transform(*e, r); };
      e->position =
          SinglePoint(Required(XY, "\"XY\" command expected but not found in structure SREF", take));
      return e;
    }
    case AREF: {
      auto e = std::make_unique<TGDSArrayReference>();
      GdsCursor name = Required(SNAME, "\"SNAME\" command expected but noy found in structure AREF");
      e->Name = name.ReadText(name.Left());
      // Passed both before COLROW and before XY, so transform records are stored on either side of
      // COLROW.
      auto take = [&](const Record& r) { return Transform(*e, r); };
      GdsCursor colrow =
          Required(COLROW, "\"COLROW\" command expected but not found in structure AREF", take);
      if (colrow.Left() != 4)
        Fail("\"COLROW\" command is not followed by the right number of bytes in structure AREF");
      // Columns come before rows in the record; swapping these two reads would transpose the
      // array.
      e->numColumns = colrow.ReadInt2();
      e->numRows = colrow.ReadInt2();
      GdsCursor xy = Required(XY, "\"XY\" command expected but not found in structure AREF", take);
      // Exactly three points of 8 bytes, read below in stream order.
      if (xy.Left() != 24)
        Fail("\"XY\" invalid number of coordinates specified for array AREF" + std::to_string(xy.Left()));
      e->positionTopLeft = Point(xy);
      e->PositionTopRight = Point(xy);
      e->PositionBottomLeft = Point(xy);
      return e;
    }
    case TEXT: {
      auto e = std::make_unique<TGDSText>();
      e->Layer = NoteLayer(Required(LAYER, "\"Layer\" command expected but noy found in structure text"));
      e->TextType =
          Required(TEXTTYPE, "\"Texttype\" command expected but noy found in structure Text").ReadInt2();
      auto take = [&](const Record& r) {
        GdsCursor p(r.payload);
        if (r.code == PRESENTATION)
          e->Presentation = p.ReadInt2();
        else if (r.code == PATHTYPE)
          e->pathType = p.ReadInt2();
        else if (r.code == WIDTH)
          e->width = p.ReadInt4();
        else
          return Transform(*e, r);
        return true;
      };
      e->position =
          SinglePoint(Required(XY, "\"XY\" command expected but not found in structure Path", take));
      GdsCursor text = Required(STRING, "\"ASCIISTRING\" command expected but not found in structure Text");
      e->asciiString = text.ReadText(text.Left());
      return e;
    }
    // Stands for BOX: Run calls ReadElement for six kinds and the other five have their own case.
    default: {
      auto e = std::make_unique<TGDSBox>();
      e->Layer = NoteLayer(Required(LAYER, "\"Layer\" command expected but noy found in structure box"));
      e->BoxType =
          Required(BOXTYPE, "\"Boxtype\" command expected but noy found in structure box").ReadInt2();
      PointList(Required(XY, "\"XY\" command expected but not found in structure Box"), *e);
      return e;
    }
    }
  }

  GdsRecordStream& c_;
  TGDSHandler& lib_;
};

} // namespace

// Shared by both entry points. The outcome is in GDSLoaded and LoadError, since faults of the
// reading are turned into a message here.
void TGDSHandler::Load(GdsRecordStream& stream) {
  Reset();
  loadError_.clear();
  try {
    StreamReader(stream, *this).Run();
    // Reached only when Run returned without a fault; otherwise the false set by Reset stands.
    GDSLoaded = true;
    return;
  } catch (const GDSII_read_exception& e) {
    // A fault of the format: the reader's own box.
    loadError_ = e.what();
    // This handler must come before the one for std::exception, its base class, or format faults
    // would end up in the plain box. The return afterwards prevents a second box.
    MessageDlgCaptioned("GDS Read Error", loadError_, mtWarning, {mbOK}, 0);
    return;
  } catch (const std::exception& e) {
    loadError_ = std::string("GDSII Translator: ") + e.what();
  }
  MessageDlg(loadError_, mtWarning, {mbOK}, 0);
}

// The stream lives only for this call, so the bytes need to stay valid no longer than that.
void TGDSHandler::LoadFromBytes(std::string_view bytes) {
  GdsRecordStream stream(bytes);
  Load(stream);
}

void TGDSHandler::LoadFromFile(const std::string& FileName) {
  int code = 0;
  const int fd = OpenRegularFileForReading(FileName, code, MaxGdsFileBytes);
  if (fd < 0) {
    // Load is not reached on this path, so the old contents have to be dropped here.
    Reset();
    loadError_ = "GDSII Translator: " + IOErrorMessage(code);
    MessageDlg(loadError_, mtWarning, {mbOK}, 0);
    return;
  }
  // Closes the descriptor on each way out after a successful open. Being declared before the
  // stream, it is destroyed after it, so the descriptor stays open for the stream's whole life.
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closer{fd};
  GdsRecordStream stream(fd);
  Load(stream);
}

} // namespace quelmar
