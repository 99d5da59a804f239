// quelmar-make-examples <folder>: builds the example projects through the layout model and the
// solver settings and writes them with the program's own project writers. Each is small enough
// to compute in seconds:
//   microstrip_through.kvx  a 50 ohm microstrip through line, de-embedded 2 mm from both walls;
//   open_stub_notch.kvx     the same line with an open-circuited quarter-wave stub (notch ~5 GHz);
//   via_two_layers.kvx      a top-layer line that drops through a via to a buried line.
// Substrate: relative permittivity 10.2, 0.635 mm thick, ground under it (closed bottom wall);
// a 0.6 mm strip is close to 50 ohm on it (effective permittivity about 6.8).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

struct Layer {
  double eps;
  double h; // [m]
};

void SetStack(const std::vector<Layer>& layers) {
  InitSolverDefaults();
  TLayerStack stack = LayerStack;
  stack.NSubs = static_cast<int>(layers.size());
  for (int i = 1; i <= stack.NSubs; ++i)
    stack.SetLayer(i, {{layers[static_cast<std::size_t>(i - 1)].eps, 0},
                       {1, 0},
                       0,
                       0,
                       layers[static_cast<std::size_t>(i - 1)].h,
                       1,
                       1,
                       {},
                       {},
                       {},
                       {},
                       {}});
  ReplaceLayerStack(stack);
  EditEnclosureWalls([](TEnclosureWalls& w) { w.TopWallClosed = w.BottomWallClosed = true; });
  NumConductorLevels = NSubs - 3;
  Mode25D = true;
  LengthUnit = mm;
  EditSolverOptions([](TSolverOptions& o) { o.DeembedOn = true; }); // each side with a plane uses it
  RadioCalibrationIndex = 0;
}

TMyShape& AddRect(double x, double z, double dx, double dz, int dLayer) {
  auto s = std::make_unique<TMyShape>();
  s->Posx = x;
  s->Posy = z;
  s->Dimx = dx;
  s->Dimz = dz;
  s->BorderxL = x;
  s->BorderxR = x + dx;
  s->BorderyT = z;
  s->BorderyB = z + dz;
  s->FracLambdax = s->FracLambdaz = 0.4 * mm;
  s->BorderRatiox = s->BorderRatioz = 40;
  s->DrawBorderx = s->DrawBorderz = 1;
  s->Resistivity = 0; // lossless conductor
  s->Material = -2;
  s->DLayer = dLayer;
  s->AssignItsRect();
  ListaOggetti.push_back(std::move(s));
  return *ListaOggetti.back();
}

// An edge port on the left (x = 0) or right (x = BoxDimX) wall at the shape's level.
int AddEdgePort(bool left, int dLayer) {
  auto p = std::make_unique<TEdgePort>();
  p->kind = TKindPort::kEdge;
  p->Horizontal = true;
  p->Orientation = left;
  p->Layer = NSubs - dLayer - 1;
  p->Hint = "P " + std::to_string(ListaPorte.size() + 1);
  ListaPorte.push_back(std::move(p));
  return static_cast<int>(ListaPorte.size()) - 1;
}

bool Save(const std::string& path) {
  PascalTextWriter w;
  ProjectHeader header;
  header.LengthUnit = LengthUnit;
  header.BoxDimX = BoxDimX;
  header.BoxDimZ = BoxDimZ;
  header.NSubs = NSubs;
  header.SaveMatrix = true; // a new project keeps its current distribution
  std::vector<std::string> names(static_cast<std::size_t>(NSubs));
  WriteProjectGeometry(w, header, ListaOggetti, ListaPorte, VariableTable{}, names);
  SolverSectionData data;
  data.cbAlwaysUseSuggmodes = true; // as a new project's analysis settings have it
  WriteSolverSection(w, data);
  const int rc = w.SaveTo(path);
  if (rc != 0) {
    std::fprintf(stderr, "cannot write %s (I/O result %d)\n", path.c_str(), rc);
    return false;
  }
  // Read the geometry back as the program would, so that a broken example never ships.
  PascalTextReader r = PascalTextReader::OpenFile(path);
  const int version = FileVersionFromTag(r.ReadLine());
  ProjectGeometry back;
  if (version != kCurrentFileVersion || ReadProjectGeometry(r, version, back) != 0 ||
      back.Shapes.size() != ListaOggetti.size() || back.Ports.size() != ListaPorte.size()) {
    std::fprintf(stderr, "%s does not read back\n", path.c_str());
    return false;
  }
  return true;
}

void StartProject(double boxX, double boxZ, double fMin, double fMax, int steps) {
  ListaOggetti.clear();
  ListaPorte.clear();
  BoxDimX = boxX;
  BoxDimZ = boxZ;
  EditFrequencyPlan([&](TFrequencyPlan& p) {
    p.FMinGHz = fMin;
    p.FMaxGHz = fMax;
    p.NStep = steps;
  });
  DeEmbDistance = {};
}

// Ground (bottom wall) | substrate | strip level | 3 mm air | top cover.
const std::vector<Layer> kMicrostrip = {{1, 1e-8}, {10.2, 0.635 * mm}, {1, 1e-8}, {1, 3 * mm}, {1, 1e-8}};
constexpr int kStripLayer = 3; // DLayer of conductor level 1
constexpr double kWidth = 0.6 * mm;

bool Through(const std::string& folder) {
  SetStack(kMicrostrip);
  StartProject(10 * mm, 8 * mm, 1, 6, 6);
  TMyShape& line = AddRect(0, 4 * mm - kWidth / 2, 10 * mm, kWidth, kStripLayer);
  line.PortL = AddEdgePort(true, kStripLayer);
  line.PortR = AddEdgePort(false, kStripLayer);
  DeEmbDistance = {2 * mm, 2 * mm, 0, 0};
  return Save(folder + "/microstrip_through.kvx");
}

// Quarter wave at 5 GHz: 60 mm / sqrt(6.8) / 4 = 5.75 mm, less about 0.2 mm for the open end.
bool Stub(const std::string& folder) {
  SetStack(kMicrostrip);
  StartProject(12 * mm, 12 * mm, 3, 7, 9);
  const double lineZ = 3 * mm;
  TMyShape& line = AddRect(0, lineZ - kWidth / 2, 12 * mm, kWidth, kStripLayer);
  line.PortL = AddEdgePort(true, kStripLayer);
  line.PortR = AddEdgePort(false, kStripLayer);
  AddRect(6 * mm - kWidth / 2, lineZ + kWidth / 2, kWidth, 5.25 * mm, kStripLayer);
  DeEmbDistance = {2 * mm, 2 * mm, 0, 0};
  return Save(folder + "/open_stub_notch.kvx");
}

// Ground | substrate | buried level | substrate (vias) | top level | 3 mm air | cover.
bool Via(const std::string& folder) {
  SetStack({{1, 1e-8}, {10.2, 0.635 * mm}, {1, 1e-8}, {10.2, 0.635 * mm}, {1, 1e-8}, {1, 3 * mm}, {1, 1e-8}});
  StartProject(10 * mm, 8 * mm, 1, 6, 6);
  constexpr int top = 5, via = 4, buried = 3; // DLayer of levels 1, 2 and 3
  const double z = 4 * mm - kWidth / 2;
  TMyShape& upper = AddRect(0, z, 5 * mm, kWidth, top);
  upper.PortL = AddEdgePort(true, top);
  AddRect(5 * mm - kWidth, z, kWidth, kWidth, via);
  TMyShape& lower = AddRect(5 * mm - kWidth, z, 5 * mm + kWidth, kWidth, buried);
  lower.PortR = AddEdgePort(false, buried);
  DeEmbDistance = {2 * mm, 2 * mm, 0, 0};
  return Save(folder + "/via_two_layers.kvx");
}

} // namespace
} // namespace quelmar

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  const bool ok = quelmar::Through(folder) && quelmar::Stub(folder) && quelmar::Via(folder);
  return ok ? 0 : 1;
}
