#include "layout/mesh_structure.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "layout/cell_index.h"
#include "layout/cells.h"
#include "layout/conductor_levels.h"
#include "layout/contacts.h"
#include "layout/layout_services.h"
#include "layout/mesh_cleanup.h"
#include "layout/mesh_drawing.h"
#include "layout/mesh_grid_cells.h"
#include "layout/mesh_legacy.h"
#include "layout/mesh_polygon.h"
#include "layout/mesh_rectangle.h"
#include "layout/mesh_v7.h"
#include "layout/solver_values.h"
#include "layout/via_cell_lines.h"
#include "numerics/physical_constants.h"
#include "platform/dialogs.h"
#include "platform/machine_memory.h"
#include "platform/message_log.h"

namespace quelmar {

TMeshGeneratorTable MeshGenerators{&MeshShapeV4,   &MeshShapeV6,   &MeshRectangleV7,
                                   &MeshPolygonV7, &MeshRectangle, &MeshPolygon};

std::string MeshTooLargeText(double expected, double limit) {
  const auto whole = [](double v) { return std::to_string(static_cast<long long>(std::min(v, 9e18))); };
  return "The mesh options ask for about " +
         (std::isfinite(expected) ? whole(expected) : std::string("endless")) +
         " cells, more than can be computed (at most " + whole(limit) + "): the structure is not meshed";
}

namespace {

// The calibration box for the mesh: the one set stays while results stand or are rebuilt from
// file, or when the user fixed it (choice 2, both sizes given).
void SizeCalibrationBox(TMesh& m, double boxX, double boxZ, bool rebuildingResults) {
  m.HStdBoxSize = HStdBoxSize;
  m.VStdBoxSize = VStdBoxSize;
  if (ResultsValid() || rebuildingResults) return;
  if (RadioCalibrationIndex == 1) {
    const double q = SpeedOfLight / (FMaxGHz * 4e9); // [m] a quarter of the shortest wavelength
    m.HStdBoxSize = std::max(std::min(boxX, q), boxX / 3);
    m.VStdBoxSize = std::max(std::min(boxZ, q), boxZ / 3);
  } else if (RadioCalibrationIndex == 0 || m.HStdBoxSize == 0.0 || m.VStdBoxSize == 0.0) {
    m.HStdBoxSize = boxX;
    m.VStdBoxSize = boxZ;
  }
}

bool Degenerate(const TMyShape& s) {
  return s.Dimx == 0.0 || s.Dimz == 0.0;
}

// Shapes without width or depth cannot be meshed: they go, with their ports. During an
// unattended run (optimizer, sweeps, tuner) a parameter value may pass through zero for one
// step only: the shape is then skipped for this mesh and kept, with its ports.
void RemoveDegenerateShapes(TShapeList& shapes, TPortList& ports) {
  for (std::size_t k = 0; k < shapes.size();) {
    TMyShape& s = *shapes[k];
    if (!Degenerate(s)) {
      ++k;
      continue;
    }
    if (UnattendedRemeshing()) {
      LogAddOnce(NullSizeShapeSkippedText);
      ++k;
      continue;
    }
    s.Visible = false;
    // Each deletion renumbers the slots of every shape: read the next slot afresh.
    DeletePort(shapes, ports, s.PortL);
    DeletePort(shapes, ports, s.PortR);
    DeletePort(shapes, ports, s.PortT);
    DeletePort(shapes, ports, s.PortB);
    DeletePort(shapes, ports, s.ViaPort);
    DeletePort(shapes, ports, s.InternalPortV);
    DeletePort(shapes, ports, s.InternalPortH);
    NotifyShapeRemoving(&s); // the editor drops it from its selection, clipboard and undo
    shapes.erase(shapes.begin() + static_cast<std::ptrdiff_t>(k));
    LogAdd(NullSizeShapeText);
  }
}

void BuildContactLists(const TShapeList& shapes, TContactLists& xLists, TContactLists& zLists) {
  xLists.clear();
  zLists.clear();
  if (FileVersion >= 7) {
    BuildPolygonContactLists(shapes, xLists, false);
    BuildPolygonContactLists(shapes, zLists, false);
  } else {
    BuildRectContactLists(shapes, xLists, zLists);
  }
}

// The stretching of touching rectangles, pair by pair in list order. Rectangles of two layers, and
// two rectangles of the same extent, leave each other as they are: a run of twins on another layer
// is passed over, and of a run still as drawn a shape of their extent meets only those stretched
// since, so that shapes drawn over each other are not paired each with all the others.
void ApplyContacts(TShapeList& shapes, const TContactLists& xLists, const TContactLists& zLists) {
  const bool legacy = FileVersion <= 4;
  const bool resize = FileVersion < 8 || CbAutoresizeChecked;
  if (!resize) return;
  const int count = static_cast<int>(shapes.size());
  struct TExtent {
    double x, z, dx, dz;
  };
  std::vector<TExtent> drawn;
  for (const auto& s : shapes)
    drawn.push_back({s->Posx, s->Posy, s->Dimx, s->Dimz});
  const auto asDrawn = [&](int k, int as) { // shape k has the extent shape `as` was drawn with
    const TMyShape& s = *shapes[static_cast<std::size_t>(k)];
    const TExtent now{s.Posx, s.Posy, s.Dimx, s.Dimz};
    return std::memcmp(&now, &drawn[static_cast<std::size_t>(as)], sizeof now) == 0;
  };
  std::set<int> stretched;
  for (int i = 0; i < count && static_cast<std::size_t>(i) < xLists.size(); ++i) {
    const auto apply = [&](const TContactEntry& e, bool alongX) {
      const int runLength = 1 + e.Twins.Count();
      const auto member = [&](int k) { return k == 0 ? e.ShapeIndex : e.Twins[k - 1]; };
      // Twins share their layer and kind: a run on another layer, or of polygons (or met by one),
      // is stretched by no pair.
      if (runLength > 1 && e.ShapeIndex >= 0 && e.ShapeIndex < count) {
        const TMyShape &p = *shapes[static_cast<std::size_t>(i)],
                       &q = *shapes[static_cast<std::size_t>(e.ShapeIndex)];
        const auto rect = [](const TMyShape& s) { return s.Shape() == TNewShapeType::stNRectangle; };
        if (p.DLayer != q.DLayer || (!legacy && (!rect(p) || !rect(q)))) return;
      }
      for (int k = 0; k < runLength;) {
        const int j = member(k);
        const bool valid = j >= 0 && j < count;
        if (valid && runLength > 1 && asDrawn(j, j) && asDrawn(i, j)) {
          // Up to the next twin stretched since, each is as i is: nothing to do.
          const auto first = e.Twins.Members->begin() + e.Twins.From - 1,
                     last = e.Twins.Members->begin() + e.Twins.To;
          int next = runLength;
          for (auto it = stretched.upper_bound(j);
               it != stretched.end() && *it <= *(last - 1) && next == runLength; ++it)
            if (const auto at = std::lower_bound(first, last, *it); at != last && *at == *it)
              next = static_cast<int>(at - first);
          k = next;
          continue;
        }
        ++MeshPlacementComparisons();
        if (alongX)
          legacy ? ApplyContactXV4(i, j, shapes) : ApplyContactX(i, j, shapes);
        else
          legacy ? ApplyContactZV4(i, j, shapes) : ApplyContactZ(i, j, shapes);
        for (const int changed : {i, j})
          if (changed >= 0 && changed < count && !asDrawn(changed, changed)) stretched.insert(changed);
        ++k;
      }
    };
    for (const auto& e : xLists[static_cast<std::size_t>(i)])
      apply(*e, true);
    if (static_cast<std::size_t>(i) < zLists.size())
      for (const auto& e : zLists[static_cast<std::size_t>(i)])
        apply(*e, false);
  }
}

[[noreturn]] void MissingGenerator(const char* what) {
  throw std::logic_error(std::string("No mesh generator is linked in for ") + what +
                         " of project file version " + std::to_string(FileVersion));
}

void MeshOneShape(TMesh& m, TMyShape& s, TContactLists& xLists, TContactLists& zLists, TPortList& ports,
                  double boxX, double boxZ, int index) {
  const bool rect = s.Shape() == TNewShapeType::stNRectangle;
  if (FileVersion <= 6) {
    TLegacyMeshGenerator g = FileVersion <= 4 ? MeshGenerators.V4 : MeshGenerators.V6;
    if (g == nullptr) MissingGenerator("shapes");
    g(s, m.ListaJx, m.ListaJy, m.ListaJz, m.ListaSpecialJx, m.ListaSpecialJz, xLists, zLists, ports,
      ListaPortePlaneDL, m.VDimx, m.VDimY, m.VDimz, m.VNdimx, m.VNDimz, false, true, boxX, boxZ, index, 0);
    return;
  }
  TMeshGenerator g = FileVersion == 7 ? (rect ? MeshGenerators.RectangleV7 : MeshGenerators.PolygonV7)
                                      : (rect ? MeshGenerators.Rectangle : MeshGenerators.Polygon);
  if (g == nullptr) MissingGenerator(rect ? "rectangles" : "polygons");
  // The generators of versions 7 and later receive the second set of contact lists.
  g(s, m.ListaJx, m.ListaJy, m.ListaJz, m.ListaSpecialJx, m.ListaSpecialJz, zLists, ports, ListaPortePlaneDL,
    m.VDimx, m.VDimY, m.VDimz, m.VNdimx, m.VNDimz, false, true, boxX, boxZ, index, 0);
}

} // namespace

double ExpectedMeshCells(const TShapeList& shapes, double boxX, double boxZ) {
  const auto across = [](double dim, double step, bool uniform, int count, double box) {
    // A uniform mesh counts its cells across the box; otherwise the target cell length rules.
    if (uniform) return 1 + std::fabs(dim) * std::max(count, 0) / box;
    return step > 0 ? 1 + std::fabs(dim) / step : 1.0;
  };
  double cells = 0;
  for (const auto& s : shapes)
    cells += across(s->Dimx, s->FracLambdax, s->UniformMesh, s->numCellx, boxX) *
             across(s->Dimz, s->FracLambdaz, s->UniformMesh, s->numCellz, boxZ);
  return cells;
}

TFinestCells FinestCells(const TMesh& mesh, double boxX, double boxZ) {
  TFinestCells f;
  const auto take = [](int& modes, double& finest, double box, double length) {
    if (!(length > 0)) return; // the missing half of a half rooftop
    if (const int m = RoundHalfEven(box / length); m > modes) {
      modes = m;
      finest = length;
    }
  };
  const auto x = [&](double length) { take(f.modesX, f.lengthX, boxX, length); };
  const auto z = [&](double length) { take(f.modesZ, f.lengthZ, boxZ, length); };
  for (const auto& c : mesh.ListaJx)
    x(c->l1x), x(c->l2x), z(c->lz);
  for (const auto& c : mesh.ListaSpecialJx)
    x(c->l1x), x(c->l2x), z(c->lz);
  for (const auto& c : mesh.ListaJy)
    x(c->lx), z(c->lz);
  for (const auto& c : mesh.ListaJz)
    x(c->lx), z(c->l1z), z(c->l2z);
  for (const auto& c : mesh.ListaSpecialJz)
    x(c->lx), z(c->l1z), z(c->l2z);
  return f;
}

double MeshCellLimit() {
  // A few hundred bytes a cell in the lists and their drawing.
  return std::min(kMaxMeshCells, static_cast<double>(MachineMemoryBytes()) / 512);
}

TMeshResult MeshStructure(TShapeList& shapes, TPortList& ports, double boxX, double boxZ,
                          const std::function<void()>& shapesSettled, bool rebuildingResults,
                          const TMeshCellCheck& check) {
  const TMeshedShapeListScope meshed(shapes);
  // A list of this mesh may sit where one of the last mesh did, its cells too: no index of then
  // is taken for one of now.
  DropCellIndexes();
  TMeshResult result;
  TMesh& m = result.Mesh;
  SizeCalibrationBox(m, boxX, boxZ, rebuildingResults);
  RemoveDegenerateShapes(shapes, ports);
  // Mesh options that ask for more cells than can be held are refused before the first cell is
  // made (a 1e-12 m cell length would otherwise grow the lists until memory runs out).
  const double expected = ExpectedMeshCells(shapes, boxX, boxZ);
  if (!(expected <= MeshCellLimit())) {
    result.Refusal = MeshTooLargeText(expected, MeshCellLimit());
    return result;
  }
  const auto start = std::chrono::steady_clock::now();
  ShowStatus("Meshing structure...wait");
  const TSuggestedModesScope modes(m.SuggestedModesX, m.SuggestedModesZ);

  TContactLists xLists, zLists;
  BuildContactLists(shapes, xLists, zLists);
  ApplyContacts(shapes, xLists, zLists);
  BuildContactLists(shapes, xLists, zLists); // the stretched shapes' contacts
  // Each cell of a 2.5D via must lie within one cell of the conductors it ends on: a via whose
  // lines do not split their cells takes their lines.
  if (FileVersion >= 8 && Mode25D) AddViaCellLines(shapes, zLists, ports, boxX, boxZ);

  for (auto& p : ports)
    p->ListaIndici.clear();
  if (shapesSettled) shapesSettled();
  // The cells the lines promise may already be too many: refused before the first is made.
  if (std::string refusal = CheckMeshCellFloor(shapes, zLists, ports, boxX, boxZ, check); !refusal.empty()) {
    result.Refusal = std::move(refusal);
    return result;
  }

  for (std::size_t i = 0; i < shapes.size(); ++i) {
    TMyShape& s = *shapes[i];
    if (s.DLayer == NSubs - 2) m.SenseLayerResistivity = s.Resistivity;
    if (s.Active() && std::fabs(s.gm) > 1e-9) {
      // Marks the control level as used; resolved with the empty levels below.
      if (LevelInRange(s.ctrlLayer)) m.EmptyLayer[static_cast<std::size_t>(s.ctrlLayer - 1)] = true;
      m.ActiveBrickPresent = true;
    }
    if (!s.ResistivityExp.empty() || !s.gmExp.empty() || !s.tauExp.empty() || !s.epsrExp.empty() ||
        !s.tandExp.empty())
      m.MaterialExpressionsUsed = true;
    if (Degenerate(s)) continue; // kept through an unattended run, not meshed
    MeshOneShape(m, s, xLists, zLists, ports, boxX, boxZ, static_cast<int>(i));
  }

  if (FileVersion < 7 || FileVersion > 10)
    MergeJyCells(m.ListaJy, ports, m.VDimY);
  else
    MergeJyCellsV10(m.ListaJy, ports, m.VDimY);
  if (FileVersion >= 8) {
    RemoveDuplicateSpecialJz(m.ListaSpecialJz, m.ListaJz, m.VDimz, ports);
    RemoveDuplicateSpecialJx(m.ListaSpecialJx, m.ListaJx, m.VDimx, ports);
    JoinHalfRooftopsX(m.ListaSpecialJx, m.ListaJx, m.VDimx, m.VNdimx, ports);
    JoinHalfRooftopsZ(m.ListaSpecialJz, m.ListaJz, m.VDimz, m.VNDimz, ports);
  }

  for (int level = 1; level <= NumConductorLevels && level <= MaxLevels; ++level) {
    const auto k = static_cast<std::size_t>(level - 1);
    if (m.EmptyLayer[k])
      m.EmptyLayer[k] = false; // an active brick's control level
    else
      m.EmptyLayer[k] = m.VDimx[k] == 0 && m.VDimY[k] == 0 && m.VDimz[k] == 0;
  }

  if (MeshWarningShown) MeshHelpPending = false;
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  if (Mesh1Checked && seconds.count() > 10) LogAddOnce(SlowRealTimeMeshHint);
  ShowStatus("Editing mode");
  if (m.SuggestedModesX >= 201)
    LogAddOnce(ModesHintLargeX);
  else if (m.SuggestedModesZ >= 201)
    LogAddOnce(ModesHintLargeZ);
  else if (m.SuggestedModesX > 100)
    LogAddOnce(ModesHintSlightlyLargeX);
  else if (m.SuggestedModesZ > 100)
    LogAddOnce(ModesHintSlightlyLargeZ);
  return result;
}

void MeshLayout(bool rebuildingResults, const TMeshCellCheck& check) {
  TMeshResult r = MeshStructure(
      ListaOggetti, ListaPorte, BoxDimX, BoxDimZ,
      [] {
        // The levels follow the settled shapes, and the planes the de-embedding switch, with or
        // without an editor to draw them.
        UpdateConductorLevels();
        ClearUnusedReferencePlanes();
        RedrawLayout(false);
        ClearMeshDrawing(); // the new mesh is drawn over the fresh layout
      },
      rebuildingResults, check);
  // The settings keep the calibration box and the sense layer's resistivity the mesh was made with.
  HStdBoxSize = r.Mesh.HStdBoxSize;
  VStdBoxSize = r.Mesh.VStdBoxSize;
  if (r.Mesh.SenseLayerResistivity) SenseLayerResistivity = *r.Mesh.SenseLayerResistivity;
  InstallMesh(std::move(r.Mesh));
  if (r.Refusal.empty()) return;
  AbortRequested = true;
  MessageDlg(r.Refusal, mtError, {mbOK}, 0);
}

} // namespace quelmar
