// Writing TGDSHandler as a stream file: boundaries only, DATATYPE 0, fixed nanometre UNITS.
// Everything is checked before the first byte reaches the disk, so a library the format cannot
// hold (a boundary of more than 8191 points, a layer outside 0..65535, an over-long name)
// leaves any existing file untouched.
#include "cadexchange/gdsii_library.h"
#include "cadexchange/gdsii_records.h"
#include "platform/files.h"

namespace quelmar {

namespace {

using namespace GdsRecord;

// An XY record holds 8 bytes per point after its 4-byte header within a 16-bit length.
constexpr std::size_t kMaxBoundaryPoints = (0xFFFF - 4) / 8;

void CheckBoundary(const TGDSStructure& s, const TGDSBoundary& b) {
  if (b.Lxy.size() > kMaxBoundaryPoints)
    throw CadFileError("GDSII boundary on layer " + std::to_string(b.Layer) + " of structure " + s.Name +
                       " has " + std::to_string(b.Lxy.size()) + " points; a boundary holds at most " +
                       std::to_string(kMaxBoundaryPoints));
  if (b.Layer < 0 || b.Layer > 0xFFFF)
    throw CadFileError("GDSII layer number " + std::to_string(b.Layer) + " is outside 0 to 65535");
}

} // namespace

std::string TGDSHandler::WriteToBytes() const {
  GdsWriter w;
  w.RecordHeader(6, HEADER);
  w.Int2(VerNumber);
  w.RecordHeader(28, BGNLIB);
  w.Date(DateLastModify);
  w.Date(DateLastAccess);
  w.TextRecord(LIBNAME, LibraryName);
  w.RecordHeader(20, UNITS);
  w.Units();
  for (const auto& s : StructureList) {
    w.RecordHeader(28, BGNSTR);
    w.Date(s->DateLastModify);
    w.Date(s->DateLastAccess);
    w.TextRecord(STRNAME, s->Name);
    for (const auto& e : s->Elements) {
      const auto* b = dynamic_cast<const TGDSBoundary*>(e.get());
      if (!b) continue;
      CheckBoundary(*s, *b);
      w.RecordHeader(4, BOUNDARY);
      w.RecordHeader(6, LAYER);
      w.Int2(b->Layer);
      w.RecordHeader(6, DATATYPE);
      w.Int2(0);
      w.RecordHeader(8 * b->Lxy.size() + 4, XY);
      for (const GdsPoint& p : b->Lxy) {
        w.Int4(p.x);
        w.Int4(p.y);
      }
      w.RecordHeader(4, ENDEL);
    }
    w.RecordHeader(4, ENDSTR);
  }
  w.RecordHeader(4, ENDLIB);
  return std::move(w.Bytes());
}

void TGDSHandler::WriteToFile(const std::string& FileName) const {
  const std::string bytes = WriteToBytes();
  const int code = SaveFileAtomically(FileName, bytes);
  if (code != 0) throw CadFileError(WriteErrorText(FileName, code));
}

} // namespace quelmar
