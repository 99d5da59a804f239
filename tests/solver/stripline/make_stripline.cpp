// make_stripline <folder>: writes five projects of striplines through the box, to be computed by
// quelmar-run and checked by check_stripline.py:
//   stripline_edges.kvx    the strip meshed with edge lines along and across it;
//   stripline_plain.kvx    the same strip without edge lines;
//   stripline_uniform.kvx  without edge lines, with the uniform-mesh flag set;
//   stripline_polygon.kvx  the strip drawn as a polygon with a uniform mesh of the same cells;
//   stripline_pair.kvx     two such strips without edge lines, 0.3 mm apart (four ports).
// A 0.7 mm strip halfway between two ground planes 1 mm apart, relative permittivity 2.2
// throughout (a TEM line: effective permittivity 2.2, 55.7 ohm), in a 10 x 8 mm box, fed by a
// port on each side wall and de-embedded 2 mm from both walls; cells of 0.5 mm along the strip
// and 0.1 mm across it.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/pascal_text.h"
#include "project/project_format.h"
#include "solver/settings_section.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

constexpr double mm = 1e-3;
constexpr int kStripLayer = 3; // DLayer of the conductor level, between the two 0.5 mm layers

void SetStripline() {
  InitSolverDefaults();
  TLayerStack stack = LayerStack;
  stack.NSubs = 5;
  const double heights[5] = {1e-8, 0.5 * mm, 1e-8, 0.5 * mm, 1e-8};
  for (int i = 1; i <= 5; ++i)
    stack.SetLayer(i, {{2.2, 0}, {1, 0}, 0, 0, heights[i - 1], 1, 1, {}, {}, {}, {}, {}});
  ReplaceLayerStack(stack);
  EditEnclosureWalls([](TEnclosureWalls& w) { w.TopWallClosed = w.BottomWallClosed = true; });
  NumConductorLevels = 1;
  Mode25D = true;
  LengthUnit = mm;
  EditSolverOptions([](TSolverOptions& o) { o.DeembedOn = true; });
  RadioCalibrationIndex = 0;
  BoxDimX = 10 * mm;
  BoxDimZ = 8 * mm;
  EditFrequencyPlan([](TFrequencyPlan& p) {
    p.FMinGHz = 1;
    p.FMaxGHz = 5;
    p.NStep = 3;
  });
  DeEmbDistance = {2 * mm, 2 * mm, 0, 0};
}

int AddEdgePort(bool left) {
  auto p = std::make_unique<TEdgePort>();
  p->kind = TKindPort::kEdge;
  p->Horizontal = true;
  p->Orientation = left;
  p->Layer = NSubs - kStripLayer - 1;
  p->Hint = "P " + std::to_string(ListaPorte.size() + 1);
  ListaPorte.push_back(std::move(p));
  return static_cast<int>(ListaPorte.size()) - 1;
}

enum class Kind { Edges, Plain, Uniform, Polygon, Pair };

// A strip of width w whose near edge is at z [m], with a port at each side wall.
void AddStrip(double z, double w, Kind kind) {
  const bool edgeLines = kind == Kind::Edges;
  auto s = std::make_unique<TMyShape>();
  s->Posx = 0;
  s->Posy = z;
  s->Dimx = BoxDimX;
  s->Dimz = w;
  s->BorderxL = 0;
  s->BorderxR = BoxDimX;
  s->BorderyT = z;
  s->BorderyB = z + w;
  s->FracLambdax = 0.5 * mm;
  s->FracLambdaz = 0.1 * mm;
  s->BorderRatiox = s->BorderRatioz = 40;
  s->DrawBorderx = s->DrawBorderz = edgeLines ? 1 : 0;
  s->UniformMesh = kind == Kind::Uniform || kind == Kind::Polygon;
  s->numCellx = 20; // the polygon's uniform grid: 0.5 mm along, 0.1 mm across
  s->numCellz = 80;
  s->Resistivity = 0;
  s->Material = -2;
  s->DLayer = kStripLayer;
  s->AssignItsRect();
  if (kind == Kind::Polygon) {
    const TRealPoint corners[] = {{0, z}, {BoxDimX, z}, {BoxDimX, z + w}, {0, z + w}};
    s->SetShape(TNewShapeType::stNPolygon);
    s->AssignRPoints(corners, 4, 1000, 1000);
  }
  s->PortL = AddEdgePort(true);
  s->PortR = AddEdgePort(false);
  ListaOggetti.push_back(std::move(s));
}

bool Write(const std::string& path, Kind kind) {
  ListaOggetti.clear();
  ListaPorte.clear();
  const double w = 0.7 * mm, gap = 0.3 * mm;
  if (kind == Kind::Pair) {
    AddStrip(BoxDimZ / 2 - gap / 2 - w, w, kind);
    AddStrip(BoxDimZ / 2 + gap / 2, w, kind);
  } else {
    AddStrip((BoxDimZ - w) / 2, w, kind);
  }

  PascalTextWriter out;
  ProjectHeader header;
  header.LengthUnit = LengthUnit;
  header.BoxDimX = BoxDimX;
  header.BoxDimZ = BoxDimZ;
  header.NSubs = NSubs;
  std::vector<std::string> names(static_cast<std::size_t>(NSubs));
  WriteProjectGeometry(out, header, ListaOggetti, ListaPorte, VariableTable{}, names);
  SolverSectionData data;
  data.cbAlwaysUseSuggmodes = true;
  WriteSolverSection(out, data);
  if (out.SaveTo(path) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

} // namespace
} // namespace quelmar

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  quelmar::SetStripline();
  using quelmar::Kind;
  const std::pair<const char*, Kind> projects[] = {{"edges", Kind::Edges},
                                                   {"plain", Kind::Plain},
                                                   {"uniform", Kind::Uniform},
                                                   {"polygon", Kind::Polygon},
                                                   {"pair", Kind::Pair}};
  bool ok = true;
  for (const auto& [name, kind] : projects)
    ok = ok && quelmar::Write(folder + "/stripline_" + name + ".kvx", kind);
  return ok ? 0 : 1;
}
