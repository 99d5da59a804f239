// make_grid_line <project.kvx> <stripline|microstrip> <polygon|freepolygon|rectangle> <along mm>
//                <across mm> <border 0|1> [<frequencies> [<loss tangent>]]
// writes one project of a strip through a 10 x 6 mm box, fed by a port on each side wall and
// de-embedded 2 mm from both walls, meshed on the given grid: a polygon with a uniform mesh whose
// cell counts make that grid, a polygon without it, or a rectangle, both with those cell lengths;
// edge lines ("border") on or off.
//   stripline:  a 0.5 mm strip halfway between two ground planes 1 mm apart, relative
//               permittivity 3.5 throughout (a TEM line: effective permittivity 3.5);
//   microstrip: a 1 mm strip on 0.5 mm of relative permittivity 3.5 under 2 mm of air.
// The sweep runs from 0.5 to 5 GHz in the given number of frequencies (default 4); the dielectric
// has the given loss tangent (default 0).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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
constexpr int kStripLayer = 3; // DLayer of the conductor level, between layers 2 and 4

void SetBox(bool microstrip, int frequencies, double tand) {
  InitSolverDefaults();
  TLayerStack stack = LayerStack;
  stack.NSubs = 5;
  const double heights[5] = {1e-8, 0.5 * mm, 1e-8, (microstrip ? 2.0 : 0.5) * mm, 1e-8};
  for (int i = 1; i <= 5; ++i) {
    const double eps = microstrip && i >= 3 ? 1.0 : 3.5;
    stack.SetLayer(i, {{eps, 0}, {1, 0}, 0, tand, heights[i - 1], 1, 1, {}, {}, {}, {}, {}});
  }
  ReplaceLayerStack(stack);
  EditEnclosureWalls([](TEnclosureWalls& w) { w.TopWallClosed = w.BottomWallClosed = true; });
  NumConductorLevels = 1;
  Mode25D = true;
  LengthUnit = mm;
  EditSolverOptions([](TSolverOptions& o) { o.DeembedOn = true; });
  RadioCalibrationIndex = 0;
  BoxDimX = 10 * mm;
  BoxDimZ = 6 * mm;
  EditFrequencyPlan([&](TFrequencyPlan& p) {
    p.FMinGHz = 0.5;
    p.FMaxGHz = 5;
    p.NStep = frequencies;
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

void AddStrip(double w, bool polygon, bool uniform, double along, double across, bool border) {
  const double z = (BoxDimZ - w) / 2;
  auto s = std::make_unique<TMyShape>();
  s->Posx = 0;
  s->Posy = z;
  s->Dimx = BoxDimX;
  s->Dimz = w;
  s->BorderxL = 0;
  s->BorderxR = BoxDimX;
  s->BorderyT = z;
  s->BorderyB = z + w;
  s->FracLambdax = along;
  s->FracLambdaz = across;
  s->BorderRatiox = s->BorderRatioz = 40;
  s->DrawBorderx = s->DrawBorderz = border ? 1 : 0;
  s->UniformMesh = polygon && uniform;
  // A uniform grid steps the box in numCell cells.
  s->numCellx = static_cast<int>(std::lround(BoxDimX / along));
  s->numCellz = static_cast<int>(std::lround(BoxDimZ / across));
  s->Resistivity = 0;
  s->Material = -2;
  s->DLayer = kStripLayer;
  s->AssignItsRect();
  if (polygon) {
    const TRealPoint corners[] = {{0, z}, {BoxDimX, z}, {BoxDimX, z + w}, {0, z + w}};
    s->SetShape(TNewShapeType::stNPolygon);
    s->AssignRPoints(corners, 4, 1000, 1000);
  }
  s->PortL = AddEdgePort(true);
  s->PortR = AddEdgePort(false);
  ListaOggetti.push_back(std::move(s));
}

} // namespace
} // namespace quelmar

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 7) {
    std::fprintf(stderr, "usage: make_grid_line <project.kvx> <stripline|microstrip> "
                         "<polygon|freepolygon|rectangle> <along mm> <across mm> <border 0|1> "
                         "[<frequencies> [<loss tangent>]]\n");
    return 2;
  }
  const std::string path = argv[1];
  const bool microstrip = std::string(argv[2]) == "microstrip";
  const std::string shape = argv[3];
  const bool polygon = shape == "polygon" || shape == "freepolygon";
  const bool uniform = shape == "polygon";
  const double along = std::atof(argv[4]) * mm, across = std::atof(argv[5]) * mm;
  const bool border = std::atoi(argv[6]) != 0;
  const int frequencies = argc > 7 ? std::atoi(argv[7]) : 4;
  const double tand = argc > 8 ? std::atof(argv[8]) : 0;
  SetBox(microstrip, frequencies, tand);
  AddStrip((microstrip ? 1.0 : 0.5) * mm, polygon, uniform, along, across, border);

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
    return 1;
  }
  return 0;
}
