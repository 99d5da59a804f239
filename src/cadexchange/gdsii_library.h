// One GDSII stream library in memory: structures holding boundary, path, reference, text and
// box elements, read from and written to the big-endian record format. Coordinates are signed
// 32-bit database units; `UnitFact` turns them into metres. The reader treats the file as
// untrusted (every length is checked against what the record holds), reports a format fault
// by its message with the byte position in a warning box titled "GDS Read Error" (a file it
// cannot read to the end, in the plain warning box) and never throws to its caller; the writer
// writes boundaries only, refuses what the format cannot hold, and throws CadFileError.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quelmar {

// A file that cannot be written, or data the format cannot represent.
class CadFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct GdsPoint {
  std::int32_t x = 0; // [database units]
  std::int32_t y = 0; // [database units]
  bool operator==(const GdsPoint&) const = default;
};

// A date and time as the stream stores it: six numbers, the full year.
struct GdsDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const GdsDateTime&) const = default;
};
GdsDateTime GdsNow();
bool IsValidGdsDate(const GdsDateTime& d);

class TGDSElement {
public:
  virtual ~TGDSElement() = default;
  virtual void AddXY(GdsPoint xy) { Lxy.push_back(xy); }
  int elFlags = 0;
  int Layer = 0;
  int plex = 0;
  std::vector<GdsPoint> Lxy;
};

class TGDSBoundary : public TGDSElement {
public:
  int DataType = 0;
};

class TGDSPath : public TGDSElement {
public:
  int Datatype = 0, PathType = 0, width = 0;
  bool MagIndependent = false; // the width was given negative, i.e. absolute
};

class TGDSText : public TGDSElement {
public:
  int TextType = 0, pathType = 0, Presentation = 0, Strans = 0;
  std::string asciiString;
  int width = 0;
  GdsPoint position;
  double Magnification = 0, RotationAngle = 0;
};

class TGDSBox : public TGDSElement {
public:
  int BoxType = 0;
};

class TGDSStructReference : public TGDSElement {
public:
  std::string Name;
  int Strans = 0;
  double Magnification = 0, RotationAngle = 0;
  GdsPoint position;
};

class TGDSArrayReference : public TGDSElement {
public:
  std::string Name;
  int Strans = 0, numRows = 0, numColumns = 0;
  double Magnification = 0, RotationAngle = 0;
  GdsPoint positionTopLeft, PositionTopRight, PositionBottomLeft;
};

class TGDSNode : public TGDSElement {
public:
  int NodeType = 0;
};

class TGDSStructure {
public:
  std::string Name;
  GdsDateTime DateLastAccess, DateLastModify;
  std::vector<std::unique_ptr<TGDSElement>> Elements;
};

// A format fault; the message carries the byte position after a line break.
class GDSII_read_exception : public std::runtime_error {
public:
  GDSII_read_exception(const std::string& err_msg, long long line);
};

class GdsRecordStream;

// Largest stream file opened; only regular files are (never FIFOs or devices).
inline constexpr std::uint64_t MaxGdsFileBytes = std::uint64_t{1} << 32;

class TGDSHandler {
public:
  bool GDSLoaded = false;
  int VerNumber = 0;
  std::string LibraryName;
  std::string attrTable;
  int Generations = 0;
  int GDSformat = 0;
  std::string MASK;
  GdsDateTime DateLastAccess, DateLastModify;
  double MetersPerUnit = 0;    // [m] per database unit
  double userUnitsPerUnit = 0; // user units per database unit
  double UnitFact = 0;         // [m] per database unit, used by the import
  std::string RefLibraries[2];
  std::string Fonts[4];
  // Extents of every point read; Minx > Maxx while no point was read.
  std::int32_t Minx = 0, Miny = 0, Maxx = 0, Maxy = 0;
  std::vector<int> LayerList;
  std::vector<std::unique_ptr<TGDSStructure>> StructureList;

  TGDSHandler();
  void AddToLayerList(int index);
  void ClearLayerList() { LayerList.clear(); }
  void SetExtremes(GdsPoint p);

  // Reads a file record by record (or the bytes of one); a fault is shown to the user and leaves
  // GDSLoaded false with what was read up to it. Never throws.
  void LoadFromFile(const std::string& FileName);
  void LoadFromBytes(std::string_view bytes);
  // The message of the last fault shown by a load, empty after a clean one.
  const std::string& LoadError() const { return loadError_; }

  // The stream bytes of the library (boundaries only, fixed nanometre units), and the file.
  std::string WriteToBytes() const;
  void WriteToFile(const std::string& FileName) const;

private:
  void Reset();
  void Load(GdsRecordStream& stream);
  std::string loadError_;
};

} // namespace quelmar
