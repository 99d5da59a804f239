// make_spiral_inductor <template.kvx> <spiral.kvx>: a one-port spiral inductor drawn the way a
// user draws it. The template gives the stack and the solver settings (a 0.635 mm substrate of
// permittivity 10.2 over a closed bottom wall); the box shrinks to 4 x 4 mm, the spiral tool draws
// 1.5 turns of a 0.2 mm strip with 0.2 mm spacing around the box's centre, a via under its inner
// end shorts it to the ground, and a strip from the left wall with an edge port feeds its outer
// end. Swept from 0.5 to 1.5 GHz, well below the first self-resonance (the whole conductor,
// feed included, is about 8 mm long: a quarter wave near 3.5 GHz on this substrate).
#include <cstdio>
#include <memory>
#include <string>

#include "editor/circle_window.h"
#include "editor/edit_shape_window.h"
#include "editor/editor_services.h"
#include "editor/editor_wiring.h"
#include "editor/shape_tools.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "project/project_commands.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace {

using namespace quelmar;

constexpr double mm = 1e-3;

TMyShape& AddRect(double x, double z, double dx, double dz, int dLayer) {
  auto s = std::make_unique<TMyShape>();
  s->Posx = s->BorderxL = x;
  s->Posy = s->BorderyT = z;
  s->Dimx = dx;
  s->Dimz = dz;
  s->BorderxR = x + dx;
  s->BorderyB = z + dz;
  s->FracLambdax = s->FracLambdaz = 0.1 * mm;
  s->BorderRatiox = s->BorderRatioz = 40;
  s->Material = -2;
  s->DLayer = dLayer;
  s->AssignItsRect();
  ListaOggetti.push_back(std::move(s));
  return *ListaOggetti.back();
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_spiral_inductor <template.kvx> <spiral.kvx>\n");
    return 2;
  }
  SetUnattended(true);
  // The editor serves the layout and the project as in the program.
  static TEditorLayoutServices layoutServices;
  InstallProgramLayoutServices(&layoutServices);
  InitSolverUnit();
  InstallEditorWiring();
  TEditorProjectServices projectServices;
  if (!OpenFile(argv[1], projectServices)) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  ListaOggetti.clear();
  ListaPorte.clear();
  BoxDimX = BoxDimZ = 4 * mm;
  LengthUnit = mm;
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 0.5;
    fp.FMaxGHz = 1.5;
    fp.NStep = 3;
    fp.UserFrequencyList.clear();
  });
  EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = false; });
  DeEmbDistance = {};
  TFmEditShape& e = FmEditShape;
  e.SetLayerTabCount(NSubs - 3);
  e.SelectLayerTab(0); // the strip level
  const int strip = CurrentDLayer, via = CurrentDLayer - 1;

  // The spiral, centred at (2, 2) mm: inner radius 0.3, 1.5 turns, so its outer end lies on the
  // -x side, between radii 0.9 and 1.1 mm.
  FmCircleDLG.ShowModal = [](TFmCircleDLG& d) {
    d.ERadius.UserEdit("0.3");
    d.Ewidth.UserEdit("0.2");
    d.ESpacing.UserEdit("0.2");
    d.ETurns.UserEdit("1.5");
    d.Ediv.UserEdit("16");
    d.Ex.UserEdit("2");
    d.Ez.UserEdit("2");
    d.SetSetCenter(true);
    return d.OKBtnClick() ? mrOk : mrCancel;
  };
  ToolBAddSpiralClick(e);
  if (ListaOggetti.size() != 1) {
    std::fprintf(stderr, "the spiral tool added no shape\n");
    return 1;
  }
  // Feed from the left wall into the strip just before its outer end (z from 2 to 2.2 mm).
  TMyShape& feed = AddRect(0, 2 * mm, 1.0 * mm, 0.2 * mm, strip);
  auto port = std::make_unique<TEdgePort>();
  port->kind = TKindPort::kEdge;
  port->Horizontal = true;
  port->Orientation = true;
  port->Layer = NSubs - strip - 1;
  port->Hint = "P 1";
  ListaPorte.push_back(std::move(port));
  feed.PortL = 0;
  // The via under the start square at the inner end: (2.3..2.5, 1.8..2.0) mm down to the ground.
  AddRect(2.3 * mm, 1.8 * mm, 0.2 * mm, 0.2 * mm, via);
  e.SortListaOggetti();
  if (!SaveFile(argv[2], projectServices)) {
    std::fprintf(stderr, "cannot save %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: spiral of %zu vertices, feed and via\n", argv[2], ListaOggetti[0]->RPoints.size());
  return 0;
}
