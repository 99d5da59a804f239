#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "layout/solver_values.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"
#include "project/project_format.h"

namespace quelmar {

namespace {

constexpr std::array<std::string_view, 15> kTags = {
    "Tarvo3_1",  "Tarvo3_24", "Tarvo3_25", "Tarvo3_28", "Tarvo3_29", "Tarvo3_31", "ORLIX_4.0", "ORLIX_5.0",
    "ORLIX_5.1", "ORLIX_5.3", "ORLIX_60",  "ORLIX_70",  "ORLIX_80",  "ORLIX_90",  "ORLIX_11_1"};

// Highest port index a file may name; far above any layout that can be meshed, it only keeps a
// hostile index from sizing the port list.
constexpr int kMaxPortIndex = 100000;

// Pascal reads over the project file, with two guards of our own: running out of file inside the
// geometry part is an error (Pascal would read zeros and empty texts), and every read after the
// first failure is a no-op, so a record is checked once at its end.
class GeometryReader {
public:
  explicit GeometryReader(PascalTextReader& r) : r_(r) {}

  int Error() const { return error_ != 0 ? error_ : r_.Error(); }
  bool Failed() const { return Error() != 0; }
  void Fail(int code) {
    if (error_ == 0) error_ = code;
  }
  // A value no project can hold: the file is refused and the reason kept for its message.
  void Refuse(const std::string& reason) {
    if (Failed()) return;
    Fail(IoCode::kInvalidFormat);
    reason_ = reason;
  }
  const std::string& Reason() const { return reason_; }

  double Real() {
    if (!BeforeNumber()) return 0.0;
    const double v = r_.ReadReal();
    r_.Readln();
    return v;
  }
  int Integer() {
    if (!BeforeNumber()) return 0;
    const int v = r_.ReadInteger();
    r_.Readln();
    return v;
  }
  bool Boolean() { return (Integer() & 0xFF) != 0; }
  std::string Text() {
    if (Failed()) return {};
    if (r_.Eof()) {
      Fail(IoCode::kReadError);
      return {};
    }
    return r_.ReadLine();
  }
  // A vertex line: two numbers, then the rest of the line is dropped.
  TRealPoint Vertex() {
    TRealPoint p;
    if (!BeforeNumber()) return p;
    p.x = r_.ReadReal();
    if (!BeforeNumber()) return p;
    p.y = r_.ReadReal();
    r_.Readln();
    return p;
  }

private:
  bool BeforeNumber() {
    if (Failed()) return false;
    if (r_.SeekEof()) {
      Fail(IoCode::kReadError);
      return false;
    }
    return true;
  }

  PascalTextReader& r_;
  int error_ = 0;
  std::string reason_;
};

// Far beyond any planar structure, and small enough that the editor's pixel arithmetic stays
// finite: a coordinate or size beyond it (or one that is no number) is damage, not a layout.
constexpr double kMaxCoordinate = 1e3; // [m]

bool UsableLength(double v) {
  return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate;
}

// A box narrower than a nanometre (or none: a width read as 0) leaves nothing to draw or mesh and
// turns every position into infinite pixels.
constexpr double kMinBoxDim = 1e-9; // [m]

bool UsableBoxDim(double v) {
  return UsableLength(v) && v >= kMinBoxDim;
}

// Positions, sizes, vertices and internal-port positions of shape `number` (from 1).
void CheckShapeGeometry(GeometryReader& in, int number, const TMyShape& s, const TRealPointArray& vertices,
                        double posV, double posH) {
  double bad = 0;
  bool ok = true;
  const auto check = [&](double v) {
    if (ok && !UsableLength(v)) ok = false, bad = v;
  };
  for (double v : {s.Posx, s.Posy, s.Dimx, s.Dimz, posV, posH})
    check(v);
  for (const TRealPoint& p : vertices)
    check(p.x), check(p.y);
  if (!ok)
    in.Refuse("shape " + IntToStr(number) + " has a position or size that is not a number of metres within " +
              FloatToStr(kMaxCoordinate) + " m (" + FloatToStr(bad) + ")");
  // The mesher divides the edges of a shape by its cell size: no number there cannot be meshed. A
  // size of 0 or below is a shape the mesher does not subdivide (the default of a new shape, and
  // what a typed 0 in the mesh options leaves), which files the program wrote may hold.
  for (const auto& [axis, cell] : {std::pair{"x", s.FracLambdax}, std::pair{"z", s.FracLambdaz}})
    if (!std::isfinite(cell))
      in.Refuse("shape " + IntToStr(number) + " has a cell size " + axis +
                " that is not a number of metres (" + FloatToStr(cell) + ")");
}

// Colours of shapes from formats that stored none.
void DefaultColours(TMyShape& s) {
  if (s.Active()) {
    s.StdColor = 0x6172E4;
    s.UnselColor = 0xC4CAF4;
  } else if (s.Material == 1) {
    s.StdColor = 0x008000;
    s.UnselColor = 0x00FF00;
  } else {
    s.StdColor = 0xC0C0C0;
    s.UnselColor = 0x00FFFF;
  }
}

enum class PortSlot { Left, Right, Top, Bottom, Via, InternalV, InternalH };

std::unique_ptr<TEdgePort> MakePort(PortSlot slot, const TMyShape& s, int nSubs) {
  auto p = std::make_unique<TEdgePort>();
  switch (slot) {
  case PortSlot::Left:
    p->Horizontal = true, p->Orientation = true;
    break;
  case PortSlot::Right:
    p->Horizontal = true, p->Orientation = false;
    break;
  case PortSlot::Top:
    p->Horizontal = false, p->Orientation = true;
    break;
  case PortSlot::Bottom:
    p->Horizontal = false, p->Orientation = false;
    break;
  case PortSlot::Via:
    p->kind = TKindPort::kVia;
    break;
  case PortSlot::InternalV:
    p->kind = TKindPort::kInternal, p->Horizontal = false;
    break;
  case PortSlot::InternalH:
    p->kind = TKindPort::kInternal, p->Horizontal = true;
    break;
  }
  p->Layer = nSubs - s.DLayer - 1;
  p->ShowHint = true;
  p->Visible = true;
  return p;
}

// Ports by their stored index; gaps and repeats are found once all records are read.
class PortCollector {
public:
  explicit PortCollector(GeometryReader& in) : in_(in) {}
  void Place(int index, std::unique_ptr<TEdgePort> port) {
    if (index < 0) return;
    if (index > kMaxPortIndex || byIndex_.count(index) != 0) {
      in_.Fail(IoCode::kInvalidFormat);
      return;
    }
    byIndex_[index] = std::move(port);
  }
  // The port list in index order; false when the indices leave a gap.
  bool Finish(TPortList& ports) {
    int expected = 0;
    for (auto& [index, port] : byIndex_) {
      if (index != expected++) return false;
      port->Hint = "P " + IntToStr(index + 1);
      ports.push_back(std::move(port));
    }
    return true;
  }

private:
  GeometryReader& in_;
  std::map<int, std::unique_ptr<TEdgePort>> byIndex_;
};

std::unique_ptr<TMyShape> ReadShape(GeometryReader& in, int number, int v, int nSubs, double boxX,
                                    double boxZ, PortCollector& ports) {
  auto s = std::make_unique<TMyShape>();
  const bool polygon = v >= 7 && in.Text() == "Polygon";
  s->SetShape(polygon ? TNewShapeType::stNPolygon : TNewShapeType::stNRectangle);
  s->Posx = in.Real();
  s->Posy = in.Real();
  s->Dimx = in.Real();
  s->Dimz = in.Real();
  if (v >= 12) {
    s->PosxExp = in.Text();
    s->PosyExp = in.Text();
    s->DimxExp = in.Text();
    s->DimzExp = in.Text();
  }
  s->FracLambdax = in.Real();
  s->FracLambdaz = in.Real();
  s->BorderRatiox = in.Real();
  s->BorderRatioz = in.Real();
  s->DrawBorderx = in.Boolean() ? 1 : 0;
  s->DrawBorderz = in.Boolean() ? 1 : 0;
  TRealPointArray vertices;
  TExpPointArray expressions;
  if (polygon) {
    const int n = in.Integer();
    for (int i = 0; i < n && !in.Failed(); ++i)
      vertices.push_back(in.Vertex());
    expressions.resize(vertices.size());
    if (v >= 12)
      for (std::size_t i = 0; i < vertices.size() && !in.Failed(); ++i) {
        expressions[i].x = in.Text();
        expressions[i].y = in.Text();
      }
  }
  s->Resistivity = in.Real();
  if (v >= 10) {
    s->gm = in.Real();
    s->tau = in.Real();
    s->SetctrlPlane(in.Real());
    s->ctrlLayer = in.Integer();
    s->SetHorizChan(in.Boolean());
    s->SetActive(in.Boolean());
  } else {
    s->gm = 0, s->tau = 0, s->ctrlLayer = 1;
  }
  if (v >= 11) {
    s->tand = in.Real();
    s->ResistivityExp = in.Text();
    s->epsrExp = in.Text();
    s->gmExp = in.Text();
    s->tauExp = in.Text();
    s->tandExp = in.Text();
  }
  if (v >= 6) {
    s->scaleResistivity = in.Boolean() ? 1 : 0;
    s->ForceSkinEffect = in.Boolean() ? 1 : 0;
    s->scaleFact = in.Real();
  } else {
    s->scaleFact = 1.0;
  }
  s->PortL = in.Integer();
  s->PortR = in.Integer();
  s->PortT = in.Integer();
  s->PortB = in.Integer();
  s->ViaPort = v >= 4 ? in.Integer() : -1;
  double posV = 0, posH = 0;
  bool orientV = false, orientH = false;
  if (v >= 14) {
    s->InternalPortV = in.Integer();
    if (s->InternalPortV >= 0) posV = in.Real(), orientV = in.Boolean();
    s->InternalPortH = in.Integer();
    if (s->InternalPortH >= 0) posH = in.Real(), orientH = in.Boolean();
  } else {
    s->InternalPortV = s->InternalPortH = -1;
  }
  s->DLayer = in.Integer();
  if (v >= 3) {
    s->epsr = in.Real();
    s->Material = in.Integer();
  } else {
    // The layer's permittivity, once the file's own stack is read (TakeLayerPermittivities).
    s->Material = -2;
    s->epsr = 0.0;
  }
  if (v >= 7) {
    s->StdColor = static_cast<TColor>(in.Integer());
    s->UnselColor = static_cast<TColor>(in.Integer());
  } else {
    DefaultColours(*s);
  }
  if (v >= 9) {
    s->UniformMesh = in.Boolean();
    s->numCellx = in.Integer();
    s->numCellz = in.Integer();
  } else {
    s->UniformMesh = false, s->numCellx = s->numCellz = DefaultGridCells;
  }
  s->noShadowMesh = v >= 13 ? in.Boolean() : false;
  if (in.Failed()) return s;
  CheckShapeGeometry(in, number, *s, vertices, posV, posH);
  if (in.Failed()) return s;

  if (s->DLayer < 0 || s->DLayer > nSubs) in.Fail(IoCode::kInvalidFormat);
  // The bounding box edge meshing starts from, and the outline.
  s->BorderxL = s->Posx;
  s->BorderxR = s->Posx + s->Dimx;
  s->BorderyT = s->Posy;
  s->BorderyB = s->Posy + s->Dimz;
  if (polygon) {
    // Canvas scale of the box being read.
    const double scaleX = boxX != 0 ? Image1.Width / boxX : 0.0;
    const double scaleZ = boxZ != 0 ? Image1.Height / boxZ : 0.0;
    s->AssignRPoints(vertices.data(), static_cast<int>(vertices.size()), scaleX, scaleZ);
    for (std::size_t i = 0; i < expressions.size() && i < s->SPoints.size(); ++i)
      s->SPoints[i] = expressions[i];
  } else {
    s->AssignItsRect();
  }
  // Appearance: the layer's colour, a white outline and a hatch by layer.
  s->Brush().Color = s->StdColor;
  s->Brush().Style = LayerHatch(nSubs, s->DLayer);
  s->Pen().Color = clWhite;
  s->Visible = true;

  ports.Place(s->PortL, MakePort(PortSlot::Left, *s, nSubs));
  ports.Place(s->PortR, MakePort(PortSlot::Right, *s, nSubs));
  ports.Place(s->PortT, MakePort(PortSlot::Top, *s, nSubs));
  ports.Place(s->PortB, MakePort(PortSlot::Bottom, *s, nSubs));
  ports.Place(s->ViaPort, MakePort(PortSlot::Via, *s, nSubs));
  if (s->InternalPortV >= 0) {
    auto p = MakePort(PortSlot::InternalV, *s, nSubs);
    p->PosInHostCond = posV;
    p->Orientation = orientV;
    ports.Place(s->InternalPortV, std::move(p));
  }
  if (s->InternalPortH >= 0) {
    auto p = MakePort(PortSlot::InternalH, *s, nSubs);
    p->PosInHostCond = posH;
    p->Orientation = orientH;
    ports.Place(s->InternalPortH, std::move(p));
  }
  return s;
}

// The tolerance is stored as typed and shown back in the general format with 8 digits ("1e-2"
// comes back as "0.01"). A text that is no number (a blank field) is kept as it is: the writer
// stores whatever the field holds, and such a line must not make the whole file unreadable.
std::string ToleranceText(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return line;
  const auto end = line.find_first_of(" \t", first);
  double value = 0;
  if (Val(line.substr(first, end == std::string::npos ? std::string::npos : end - first), value) != 0)
    return line;
  return FloatToStrF(value, FloatFormat::General, 8, 0);
}

void ReadTable(GeometryReader& in, int v, VariableTable& t) {
  in.Text(); // the title line, not checked
  const int count = in.Integer();
  for (int j = 0; j < count && !in.Failed(); ++j) {
    VariableTableRow row;
    row.SheetRow = in.Text();
    for (int c = 0; c < 3; ++c)
      row.GridCells[c] = in.Text();
    row.GridCells[3] = v >= 14 ? in.Text() : "N";
    t.Rows.push_back(std::move(row));
  }
  if (in.Failed()) return;
  const int goals = in.Integer();
  for (int g = 0; g < goals && !in.Failed(); ++g)
    t.Goals.push_back(in.Text());
  if (in.Failed()) return;
  t.ERange = in.Text();
  t.EGoal = in.Text();
  t.Eweight = in.Text();
  t.KindOfOptimization = in.Integer();
  t.EMaxIter = in.Integer();
  t.ETol = ToleranceText(in.Text());
  t.ComboTypeMatrix = in.Integer();
  t.CDataSource = in.Integer();
  t.RadioGoal = in.Integer();
  t.PartQuantityGroup = in.Integer();
  t.CheckDB = in.Boolean();
  t.CkDeEmb = in.Boolean();
  t.CkDeembedToPort = in.Boolean();
}

} // namespace

int FileVersionFromTag(std::string_view tag) {
  for (std::size_t i = 0; i < kTags.size(); ++i)
    if (kTags[i] == tag) return static_cast<int>(i) + 1;
  return 0;
}

std::string_view FormatTagOf(int fileVersion) {
  if (fileVersion < 1 || fileVersion > static_cast<int>(kTags.size())) return {};
  return kTags[static_cast<std::size_t>(fileVersion - 1)];
}

TBrushStyle LayerHatch(int nSubs, int dLayer) {
  static constexpr std::array<TBrushStyle, 6> kHatches = {TBrushStyle::bsBDiagonal, TBrushStyle::bsFDiagonal,
                                                          TBrushStyle::bsDiagCross, TBrushStyle::bsHorizontal,
                                                          TBrushStyle::bsVertical,  TBrushStyle::bsCross};
  // The top interface (dLayer = nSubs - 1) would give -1: wrap into the list instead.
  const int k = ((nSubs - dLayer - 2) % 6 + 6) % 6;
  return kHatches[static_cast<std::size_t>(k)];
}

int ReadProjectGeometry(PascalTextReader& r, int v, ProjectGeometry& out) {
  GeometryReader in(r);
  out.FileVersion = v;
  ProjectHeader& h = out.Header;
  h.LengthUnit = in.Real();
  h.BoxDimX = in.Real();
  h.BoxDimZ = in.Real();
  h.NSubs = in.Integer();
  h.ResultFrequencyCount = in.Integer();
  h.SaveMatrix = in.Text() == "save matrix";
  if (in.Failed()) return in.Error();
  if (h.NSubs < 1 || h.NSubs > MaxLayers) return IoCode::kInvalidFormat;
  if (!std::isfinite(h.LengthUnit) || !UsableBoxDim(h.BoxDimX) || !UsableBoxDim(h.BoxDimZ)) {
    out.Fault = "the box size is not a number of metres from " + FloatToStr(kMinBoxDim) + " to " +
                FloatToStr(kMaxCoordinate) + " m (" + FloatToStr(h.BoxDimX) + " x " + FloatToStr(h.BoxDimZ) +
                ")";
    return IoCode::kInvalidFormat;
  }

  PortCollector ports(in);
  const int shapes = in.Integer();
  for (int i = 0; i < shapes && !in.Failed(); ++i) {
    auto s = ReadShape(in, i + 1, v, h.NSubs, h.BoxDimX, h.BoxDimZ, ports);
    if (!in.Failed()) out.Shapes.push_back(std::move(s));
  }
  out.Fault = in.Reason();
  if (in.Failed()) return in.Error();
  if (!ports.Finish(out.Ports)) return IoCode::kInvalidFormat;

  if (v >= 12) {
    out.HasVariablesTable = true;
    ReadTable(in, v, out.Table);
    if (in.Failed()) return in.Error();
  }
  out.LayerNames.assign(static_cast<std::size_t>(h.NSubs), std::string());
  if (v >= 13)
    for (auto& name : out.LayerNames)
      name = in.Text();
  return in.Error();
}

} // namespace quelmar
