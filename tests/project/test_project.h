// A rich project for the tests: every shape kind, ports of every kind stored out of order,
// variables, an optimizer table and named layers.
#pragma once

#include <memory>

#include "project/project_format.h"

namespace quelmar::testing_project {

// Builds a complete project geometry in memory, with no file or dialog involved, by filling one
// ProjectGeometry from top to bottom and returning it. The ports go in first because the shapes
// refer to them by their index in the port list, not by pointer. Four shapes follow, a polygon
// among three rectangles, each handed over to the list once its fields are set. Each call makes
// new ports and shapes, so a test may change its result without touching another's.
inline std::unique_ptr<TEdgePort> Port(TKindPort kind, bool horizontal, bool orientation, double pos = 0) {
  auto p = std::make_unique<TEdgePort>();
  p->kind = kind;
  p->Horizontal = horizontal;
  p->Orientation = orientation;
  p->PosInHostCond = pos;
  return p;
}

inline ProjectGeometry RichGeometry() {
  ProjectGeometry g;
  // Later numbers are tied to these: the line's Dimx is the 0.01, the stub's Dimz is the 0.008,
  // and LayerNames has 6 entries. Change them together.
  g.Header = {0.001, 0.01, 0.008, 6, 3, true};
  // Ports 0..6: the shapes below name them in the order 2, 1, 0, ...
  g.Ports.push_back(Port(TKindPort::kEdge, true, false));              // 0: right wall of the line
  g.Ports.push_back(Port(TKindPort::kEdge, true, true));               // 1: left wall of the line
  g.Ports.push_back(Port(TKindPort::kEdge, false, true));              // 2: top wall of the stub
  g.Ports.push_back(Port(TKindPort::kEdge, false, false));             // 3: bottom wall of the stub
  g.Ports.push_back(Port(TKindPort::kVia, false, false));              // 4
  // Only the two internal ports pass a position, and the two differ, so a mix-up between them
  // shows; the other five keep the default 0.
  g.Ports.push_back(Port(TKindPort::kInternal, false, true, 0.0025));  // 5
  g.Ports.push_back(Port(TKindPort::kInternal, true, false, 1.25e-3)); // 6

  auto stub = std::make_unique<TMyShape>();
  stub->Posx = 0.004, stub->Posy = 0.0, stub->Dimx = 0.001, stub->Dimz = 0.008;
  // Indices into g.Ports: a port inserted ahead of these would silently shift what every shape
  // names.
  stub->PortT = 2, stub->PortB = 3, stub->DLayer = 4, stub->Material = -2;
  stub->FracLambdax = 1e-4, stub->FracLambdaz = 2.5e-4, stub->BorderRatiox = 40, stub->BorderRatioz = 30;
  stub->DrawBorderx = 1, stub->scaleResistivity = 1, stub->scaleFact = 3.5e-6, stub->ForceSkinEffect = 1;
  stub->Resistivity = 1.7e-8, stub->ResistivityExp = "RHO";
  stub->AssignItsRect();
  g.Shapes.push_back(std::move(stub));

  auto line = std::make_unique<TMyShape>();
  line->SetShape(TNewShapeType::stNPolygon);
  const TRealPoint pts[] = {{0.0, 0.002}, {0.01, 0.002}, {0.01, 0.003}, {0.0, 0.003}};
  line->AssignRPoints(pts, 4, 64000, 80000);
  line->SPoints[2].x = "L+0.001";
  line->SPoints[3].y = "W*2";
  // Matches the bounding box of the points above: 0.002 to 0.003 in their second coordinate gives
  // Posy 0.002 and Dimz 0.001.
  line->Posx = 0.0, line->Posy = 0.002, line->Dimx = 0.01, line->Dimz = 0.001; // wall to wall
  line->PosxExp = "X0", line->DimzExp = "W";
  line->PortR = 0, line->PortL = 1, line->ViaPort = 4, line->InternalPortV = 5, line->InternalPortH = 6;
  line->DLayer = 4, line->Material = -2, line->UniformMesh = true, line->numCellx = 12, line->numCellz = 3;
  line->StdColor = 0x00C0C0C0, line->UnselColor = 0x0000FFFF, line->noShadowMesh = true;
  g.Shapes.push_back(std::move(line));

  auto brick = std::make_unique<TMyShape>();
  brick->Posx = 0.0, brick->Posy = 0.005, brick->Dimx = 0.002, brick->Dimz = 0.0015;
  brick->DLayer = 3, brick->Material = 1, brick->epsr = 9.8, brick->tand = 2e-4, brick->epsrExp = "ER";
  brick->tandExp = "TD", brick->StdColor = 0x008000, brick->UnselColor = 0x00FF00;
  brick->FracLambdax = brick->FracLambdaz = 5e-4;
  brick->AssignItsRect();
  g.Shapes.push_back(std::move(brick));

  auto active = std::make_unique<TMyShape>();
  active->Posx = 0.006, active->Posy = 0.005, active->Dimx = 0.001, active->Dimz = 0.001;
  // The plane lies midway along the shape's x extent: 0.006 + 0.001 / 2 = 0.0065. Moving Posx
  // means moving it too.
  active->SetActive(true), active->SetHorizChan(true), active->SetctrlPlane(0.0065);
  active->gm = 0.04, active->tau = 2e-12, active->ctrlLayer = 2, active->gmExp = "GM", active->tauExp = "TAU";
  active->DLayer = 3, active->Material = 1, active->epsr = 11.9;
  active->StdColor = 0x6172E4, active->UnselColor = 0xC4CAF4;
  active->FracLambdax = active->FracLambdaz = 5e-4;
  active->AssignItsRect();
  g.Shapes.push_back(std::move(active));

  // Set by hand, since filling Table does not touch this flag.
  g.HasVariablesTable = true;
  // Only W fills the two middle cells, and its 0.001 lies between them.
  g.Table.Rows = {{"W=0.001", {"Y", "0.0005", "0.002", "N"}},
                  {"L=0.008", {"N", "", "", "Y"}},
                  {"ER=9.8", {"N", "", "", "N"}},
                  {"H1=0.635", {"N", "", "", "N"}}};
  g.Table.Goals = {"S21 Mag > -1", "S11 Mag < -20"};
  g.Table.ERange = "1;2;3";
  g.Table.EGoal = "-20";
  g.Table.Eweight = "1";
  g.Table.KindOfOptimization = 1;
  g.Table.EMaxIter = 200;
  g.Table.ETol = "0.001";
  g.Table.ComboTypeMatrix = 2;
  g.Table.CDataSource = 0;
  g.Table.RadioGoal = 1;
  g.Table.PartQuantityGroup = 3;
  g.Table.CheckDB = true;
  g.Table.CkDeEmb = false;
  g.Table.CkDeembedToPort = true;
  // The blank entries hold their places, so "ground" stays at index 5.
  g.LayerNames = {"air", "", "cover", "substrate", "", "ground"};
  return g;
}

} // namespace quelmar::testing_project
