#include "project/deembed_standards.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "layout/contacts.h"
#include "layout/layout_services.h"
#include "layout/mesh_grid_cells.h"
#include "layout/mesh_polygon.h"
#include "layout/mesh_rectangle.h"
#include "layout/state.h"
#include "numerics/geometry.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

std::array<bool, 4> AutoDeEmb{};

namespace {

constexpr const char* kSideNames[4] = {"Left", "Right", "Top", "Bottom"};

bool AlongX(int side) {
  return side < 2;
}

int& SidePort(TMyShape& s, int side) {
  switch (side) {
  case 0:
    return s.PortL;
  case 1:
    return s.PortR;
  case 2:
    return s.PortT;
  default:
    return s.PortB;
  }
}
int SidePort(const TMyShape& s, int side) {
  const int ports[4] = {s.PortL, s.PortR, s.PortT, s.PortB};
  return ports[side];
}
int OppositeSide(int side) {
  return side ^ 1;
}

bool TouchesWall(const TMyShape& s, int side) {
  switch (side) {
  case 0:
    return OnLowWall(s.Posx, BoxDimX);
  case 1:
    return OnHighWall(s.Posx + s.Dimx, BoxDimX);
  case 2:
    return OnLowWall(s.Posy, BoxDimZ);
  default:
    return OnHighWall(s.Posy + s.Dimz, BoxDimZ);
  }
}

// The shape reaches inside half the standard's length from the wall.
bool ReachesIntoStandard(const TMyShape& s, int side, double stdLength) {
  switch (side) {
  case 0:
    return stdLength / 2 > s.Posx + 1e-9;
  case 1:
    return s.Posx + s.Dimx > BoxDimX - stdLength / 2 + 1e-9;
  case 2:
    return stdLength / 2 > s.Posy + 1e-9;
  default:
    return s.Posy + s.Dimz > BoxDimZ - stdLength / 2 + 1e-9;
  }
}

std::unique_ptr<TEdgePort> NewPortControl(int layer) {
  auto p = std::make_unique<TEdgePort>();
  p->Visible = false;
  p->Layer = layer;
  return p;
}

// The lines along the line of the side's standard taken from the structure's: those between the
// wall and the de-embedding plane, measured from the side's wall and mirrored about the plane (the
// standard's middle), with the wall, the middle and the far end. The standard's piece from the wall
// to the plane is then meshed cell for cell as the line is, and it is symmetric about its middle,
// as the de-embedding of its two halves assumes.
std::vector<double> MirroredAlongLines(const std::vector<double>& structureAlong, int alongLast, int side) {
  const double length = StdLength[side], plane = length / 2;
  const double box = AlongX(side) ? BoxDimX : BoxDimZ;
  const double wall = side == 0 || side == 2 ? 0.0 : box;
  const double gap = box / BandMax; // closer lines merge in the structure too
  std::vector<double> along{0.0, plane, length};
  for (int k = 0; k <= alongLast; ++k) {
    // Measured into the box: the grid of a polygon that starts inside the box runs on past the far
    // wall, and a line beyond it mirrored into the standard made cells there that the structure
    // does not have (of no length where it fell on a line inside).
    const double line = structureAlong[static_cast<std::size_t>(k)];
    const double fromWall = wall == 0 ? line : wall - line;
    if (fromWall <= gap || fromWall >= plane - gap) continue;
    along.push_back(fromWall);
    along.push_back(length - fromWall);
  }
  std::sort(along.begin(), along.end());
  return along;
}

// The lines of the side's standard of a polygon line: along the line, the structure's
// (MirroredAlongLines); across it, the polygon's own lines. A rectangle's subdivision would halve the
// last cell before the plane, the far end and the strip's last row, where a uniform polygon has
// whole grid cells and any polygon its own: the port's and the plane's cells would differ from the
// line's, and cells smaller than the structure's would go unresolved by the box modes the
// structure's cells ask for.
void PolygonStandardLines(const TMyShape& shape, int i, int side, const TContactLists& contacts,
                          TMeshLines& lines, int& m, int& n) {
  const bool alongX = AlongX(side);
  TPortList noPorts; // the standard stands for a piece of plain line: no internal port lines
  TMeshLines structure;
  int sm = -1, sn = -1;
  PolygonMeshLines(shape, ContactsOfShape(contacts, i), noPorts, false, alongX, BoxDimX, BoxDimZ, structure,
                   sm, sn);
  std::vector<double> along = MirroredAlongLines(alongX ? structure.x : structure.z, alongX ? sm : sn, side);
  const std::vector<double>& structureAcross = alongX ? structure.z : structure.x;
  const int acrossLast = alongX ? sn : sm;
  std::vector<double> across(structureAcross.begin(), structureAcross.begin() + (acrossLast + 1));
  lines = TMeshLines{};
  (alongX ? lines.x : lines.z) = std::move(along);
  (alongX ? lines.z : lines.x) = std::move(across);
  m = static_cast<int>(lines.x.size()) - 1;
  n = static_cast<int>(lines.z.size()) - 1;
}

// The cell next to the side's wall along `along` (lines 0..last from low to high); 0 when there is
// none.
double WallCell(const std::vector<double>& along, int last, bool lowWall) {
  if (last < 1) return 0;
  const auto end = static_cast<std::size_t>(last);
  return lowWall ? along[1] - along[0] : along[end] - along[end - 1];
}

// The lines of the side's standard of shape i, a copy meshed as a rectangle: its own subdivision,
// which gives the cells the line has at the side's wall where the structure and the standard
// subdivide from the same wall or plane. Not where the plane is the wall and the side is a far
// one: the structure subdivides the whole line from its near end, so that its cells at the far
// wall are what is left of the line's length, the standard's what is left of its half. Without
// edge lines, which fix the cells at the walls, a 6 mm line of 0.4 mm cells ends in two of 0.2 mm
// and its 6 mm standard in two of 0.3 mm: the right side's plane moved and the de-embedded S was
// off by 0.01 per GHz. Where the cell at the side's wall (its port's) differs from the line's,
// the standard's lines along the line are the line's own (MirroredAlongLines), across it its own.
void RectangleStandardLines(const TMyShape& shape, int i, int side, bool portShape,
                            const TContactLists& contacts, const TMyShape& copy, TPortList& ports,
                            TMeshLines& lines, int& m, int& n) {
  const bool alongX = AlongX(side), low = side == 0 || side == 2;
  const double stdX = alongX ? StdLength[side] : BoxDimX, stdZ = alongX ? BoxDimZ : StdLength[side];
  RectangleMeshLines(copy, ContactsOfShape(contacts, i), ports, true, alongX, stdX, stdZ, lines, m, n);
  if (!portShape || shape.Shape() != TNewShapeType::stNRectangle) return;
  TPortList noPorts; // the standard stands for a piece of plain line: no internal port lines
  TMeshLines structure;
  int sm = -1, sn = -1;
  RectangleMeshLines(shape, ContactsOfShape(contacts, i), noPorts, false, alongX, BoxDimX, BoxDimZ, structure,
                     sm, sn);
  const double line = WallCell(alongX ? structure.x : structure.z, alongX ? sm : sn, low);
  const double own = WallCell(alongX ? lines.x : lines.z, alongX ? m : n, low);
  if (std::abs(line - own) <= (alongX ? BoxDimX : BoxDimZ) * 1e-9) return;
  (alongX ? lines.x : lines.z) =
      MirroredAlongLines(alongX ? structure.x : structure.z, alongX ? sm : sn, side);
  m = static_cast<int>(lines.x.size()) - 1;
  n = static_cast<int>(lines.z.size()) - 1;
}

// Meshes the side's standard copy of shape i on `lines` (x[0..m], z[0..n]).
void MeshStandardOnLines(TMyShape& copy, int i, int side, TContactLists& contacts, TStandardLists& lists,
                         const TMeshLines& lines, int m, int n, const TGridCellRules& rules, int planeIndex) {
  const bool alongX = AlongX(side);
  TGridCellTargets targets{lists.Jx,
                           lists.Jy,
                           lists.Jz,
                           lists.SpecialJx,
                           lists.SpecialJz,
                           lists.Ports,
                           lists.PlanePorts,
                           lists.VDimx,
                           lists.VDimY,
                           lists.VDimz,
                           lists.VNdimx,
                           lists.VNDimz,
                           true,
                           alongX,
                           alongX ? StdLength[side] : BoxDimX,
                           alongX ? BoxDimZ : StdLength[side],
                           planeIndex,
                           ContactsOfShape(contacts, i)};
  MakeGridCells(copy, lines, m, n, rules, targets);
}

void MeshOnPolygonLines(const TMyShape& shape, int i, int side, TMyShape& copy, TContactLists& contacts,
                        TStandardLists& lists, int planeIndex) {
  TMeshLines lines;
  int m = -1, n = -1;
  PolygonStandardLines(shape, i, side, contacts, lines, m, n);
  MeshStandardOnLines(copy, i, side, contacts, lists, lines, m, n, PolygonCellRules(), planeIndex);
}

// Copies shape i into the side's standard (case A: a port shape, with its three ports; case B:
// a conductor touching the wall) and meshes the copy.
void CopyIntoStandard(const TMyShape& shape, int i, int side, bool caseA, TMyShape& copy,
                      TContactLists& contacts) {
  double c1 = 0, c2 = 0, length = 0;
  // A shape that only meets the wall at a vertex has no span to copy; it is not part of the
  // standard (its span would otherwise be read from nothing).
  if (!PolygonEdgeOnWallSpan(shape, side, c1, c2, length)) return;

  const bool alongX = AlongX(side);
  const double stdLength = StdLength[side];
  const double B = alongX ? BoxDimX : BoxDimZ;

  copy.Assign(shape);
  copy.PortL = copy.PortR = copy.PortT = copy.PortB = -1;
  copy.ViaPort = copy.InternalPortV = copy.InternalPortH = -1;

  if (!caseA) {
    if (shape.Active()) LogAddOnce(ActiveBrickStandardWarning(kSideNames[side]));
    const double extent = alongX ? shape.Dimx : shape.Dimz;
    if (stdLength / 2 > extent + 1e-9 && !AutoDeEmb[side])
      LogAddOnce(DiscontinuityStandardRemark(kSideNames[side]));
  }
  copy.SetShape(TNewShapeType::stNRectangle);

  // Across the line: the shape's edge on the wall.
  const double start = std::min(c1, c2);
  if (alongX) {
    copy.Posy = start;
    copy.Dimz = length;
    copy.BorderyT = start;
    copy.BorderyB = start + length;
  } else {
    copy.Posx = start;
    copy.Dimx = length;
    copy.BorderxL = start;
    copy.BorderxR = start + length;
  }
  // Along the line: from the wall, the standard's length. The shape's edge lies on the wall by the
  // wall tolerance, and the structure is meshed from the wall: so is the standard (a copy reaching
  // 1e-10 m past the wall of a 4 mm standard made one cell fewer at its far end, and the
  // de-embedded |S| of a line a hair past the left wall moved by 9e-4).
  switch (side) {
  case 0:
  case 1:
    copy.Dimx = stdLength;
    copy.Posx = 0;
    copy.BorderxL = 0;
    copy.BorderxR = stdLength;
    break;
  case 2:
  default:
    copy.Dimz = stdLength;
    copy.Posy = 0;
    copy.BorderyT = 0;
    copy.BorderyB = stdLength;
    break;
  }
  // The standard stands for the line's own piece from the wall to the plane, so it is meshed along
  // the line as the line is: the edge lines only where the line has them, its own cell lengths.
  // The port's cell at the wall fixes where the de-embedding puts the reference plane: a standard
  // whose cell there differs from the line's shifts the plane and turns a TEM line a few percent
  // slow or fast.
  // The edge mesh sits at (box length along the line) / ratio from the border: scaling the
  // ratio by the standard's box keeps that distance in metres equal to the structure's.
  double& ratio = alongX ? copy.BorderRatiox : copy.BorderRatioz;
  ratio = ratio * stdLength / B;
  if (!AutoDeEmb[side]) {
    const double extent = alongX ? copy.BorderxR - copy.BorderxL : copy.BorderyB - copy.BorderyT;
    if (std::min(stdLength / ratio, extent / 2) + 1e-9 >= DeEmbDistance[side]) {
      // The edge-mesh line would reach the de-embedding plane: keep the shape's own ratio (a
      // finer edge mesh) and solve the standard with the structure's own modes.
      ratio = ratio * B / stdLength;
      StdUseMainModes[side] = true;
    }
  }
  copy.AssignItsRect();

  TStandardLists lists = StandardListsOf(side);
  int planeIndex = -1;
  if (caseA) {
    const int layer = NSubs - copy.DLayer - 1;
    lists.Ports.push_back(NewPortControl(layer));
    SidePort(copy, side) = static_cast<int>(lists.Ports.size()) - 1;
    lists.Ports.push_back(NewPortControl(layer));
    SidePort(copy, OppositeSide(side)) = static_cast<int>(lists.Ports.size()) - 1;
    lists.PlanePorts.push_back(NewPortControl(layer));
    planeIndex = static_cast<int>(lists.PlanePorts.size()) - 1;
  }
  // A rectangle's mesh takes its cell lengths whatever its uniform flag, in the structure as here.
  // A polygon's mesh is no rectangle's subdivision, uniform or not: the standard of a polygon line
  // takes the polygon's lines (on 0.8 mm cells a 0.6 mm strip had rows of 0.2 and 0.4 mm in the
  // line and of 0.2 mm in a rectangle copy's standard, and other cells before the plane: its
  // de-embedded S was 0.07 off without a word). A polygon touching the wall without a port is
  // copied as the rectangle over its edge there.
  if (shape.Shape() == TNewShapeType::stNPolygon && (shape.UniformMesh || caseA)) {
    MeshOnPolygonLines(shape, i, side, copy, contacts, lists, planeIndex);
    return;
  }
  TMeshLines lines;
  int m = -1, n = -1;
  RectangleStandardLines(shape, i, side, caseA, contacts, copy, lists.Ports, lines, m, n);
  if (TooManyCellsAbort(copy, alongX ? stdLength : BoxDimX, alongX ? BoxDimZ : stdLength, TooManyCellsText))
    return;
  MeshStandardOnLines(copy, i, side, contacts, lists, lines, m, n, TGridCellRules{}, planeIndex);
}

// Whether a side's standard is solved with the structure's count scaled to its length.
bool StandardScaled(int s) {
  return DeembedOn && SideHasPorts[s] && !StdUseMainModes[s] && !StandardListsOf(s).Ports.empty() &&
         StdLength[s] > 0;
}

// A standard is solved with the structure's count scaled to its length along its line, but never
// with fewer than StandardMinimumModes. A structure with fewer modes per metre than that minimum
// asks for would leave a standard on a finer spectrum than the line it stands for: the two lines
// then differ by a few percent in their phase velocity, and the de-embedding moves the reference
// planes by as much. The structure's suggested count rises to what keeps both on one spectrum.
void AskModesForStandardMinimum() {
  for (int s = 0; s < 4; ++s) {
    const double length = StdLength[s];
    if (!StandardScaled(s)) continue;
    const double box = AlongX(s) ? BoxDimX : BoxDimZ;
    const int needed = static_cast<int>(std::ceil(StandardMinimumModes * box / length - 1e-9));
    int& suggested = AlongX(s) ? SuggestedModesX : SuggestedModesZ;
    suggested = std::max(suggested, needed);
  }
}

// A standard's count is the structure's scaled to its length and rounded: unless that product is
// whole, the standard's spectrum ends short of its line's or beyond it, and the de-embedded line
// reads a phase velocity off by about a fifth of the difference (a 4 mm standard in a 10 mm box:
// 41 modes give it 16, 2.4 % short, and a stripline reads eps_eff 0.54 % low; 45 give it 18).
// The structure's suggested count rises to the first that keeps every standard along that
// direction within StandardSpectrumTolerance, searched up to a quarter more modes (lengths whose
// ratio to the box has no small denominator), else to the one that comes closest.
void AskModesForStandardSpectra() {
  for (const bool alongX : {true, false}) {
    const auto mismatch = [&](int count) {
      TModeCounts modes;
      modes.NMax = modes.MMax = count;
      double worst = 0;
      for (int s = 0; s < 4; ++s)
        if (AlongX(s) == alongX && StandardScaled(s))
          worst = std::max(worst, StandardSpectrumMismatch(modes, s, false, StdLength[s], BoxDimX, BoxDimZ));
      return worst;
    };
    int& suggested = alongX ? SuggestedModesX : SuggestedModesZ;
    const int from = std::max(suggested, StandardMinimumModes);
    int best = from;
    double least = mismatch(from);
    for (int count = from + 1; count <= from + from / 4 && least > StandardSpectrumTolerance; ++count)
      if (const double m = mismatch(count); m < least) {
        best = count;
        least = m;
      }
    if (best > from) suggested = best;
  }
}

} // namespace

std::string ActiveBrickStandardWarning(const char* sideName) {
  return std::string("WARNING: no active brick should be defined between the port and its de-embedding "
                     "plane; this happens at ") +
         sideName + " port(s); the standard being defined for de-embedding may lead to wrong results!";
}

std::string StandardSpectrumRemark(const char* sideName, int modes, double mismatch, bool shortOf) {
  return std::string("Remark: the ") + sideName + " de-embedding standard is solved with " +
         std::to_string(modes) + " modes along its length, which end its spectrum " +
         FloatToStrF(100 * mismatch, FloatFormat::Fixed, 15, 1) + " % " + (shortOf ? "short of" : "beyond") +
         " the structure's; the de-embedded results may be off by about a fifth of that (the suggested "
         "numbers of modes keep both on one spectrum)";
}

void RemarkStandardSpectra(const TModeCounts& modes) {
  for (int s = 0; s < 4; ++s) {
    // A count the suggestion gave is the closest it found.
    const int count = AlongX(s) ? modes.NMax : modes.MMax;
    if (!StandardScaled(s) || count == std::max(AlongX(s) ? SuggestedModesX : SuggestedModesZ, 16)) continue;
    const double mismatch = StandardSpectrumMismatch(modes, s, false, StdLength[s], BoxDimX, BoxDimZ);
    if (mismatch <= StandardSpectrumTolerance) continue;
    int x = 0, z = 0;
    StandardModeCounts(modes, s, false, StdLength[s], BoxDimX, BoxDimZ, x, z);
    const int own = AlongX(s) ? x : z;
    const double box = AlongX(s) ? BoxDimX : BoxDimZ;
    LogAddOnce(StandardSpectrumRemark(kSideNames[s], own, mismatch, own * box < count * StdLength[s]));
  }
}

std::string DiscontinuityStandardRemark(const char* sideName) {
  return std::string("Remark: the de-embedding plane for ") + sideName +
         " ports is defined after a discontinuity; the standard being defined for de-embedding "
         "may lead to wrong results!";
}

TStandardLists StandardListsOf(int side) {
  switch (side) {
  case 0:
    return {ListaJxDL,    ListaJyDL,         ListaJzDL,   ListaSpecialJxDL, ListaSpecialJzDL,
            ListaPorteDL, ListaPortePlaneDL, VDimxDL,     VDimYDL,          VDimzDL,
            VNdimxDL,     VNDimzDL,          EmptyLayerDL};
  case 1:
    return {ListaJxDR,    ListaJyDR,         ListaJzDR,   ListaSpecialJxDR, ListaSpecialJzDR,
            ListaPorteDR, ListaPortePlaneDR, VDimxDR,     VDimYDR,          VDimzDR,
            VNdimxDR,     VNDimzDR,          EmptyLayerDR};
  case 2:
    return {ListaJxDT,    ListaJyDT,         ListaJzDT,   ListaSpecialJxDT, ListaSpecialJzDT,
            ListaPorteDT, ListaPortePlaneDT, VDimxDT,     VDimYDT,          VDimzDT,
            VNdimxDT,     VNDimzDT,          EmptyLayerDT};
  default:
    return {ListaJxDB,    ListaJyDB,         ListaJzDB,   ListaSpecialJxDB, ListaSpecialJzDB,
            ListaPorteDB, ListaPortePlaneDB, VDimxDB,     VDimYDB,          VDimzDB,
            VNdimxDB,     VNDimzDB,          EmptyLayerDB};
  }
}

bool PolygonEdgeOnWallSpan(const TMyShape& shape, int side, double& c1, double& c2, double& length) {
  const int n = std::min(shape.numPoints(), static_cast<int>(shape.RPoints.size()));
  const bool vertical = side < 2; // the wall is a line x = const
  const double box = vertical ? BoxDimX : BoxDimZ;
  const auto onWall = [&](double u) {
    return side == 0 || side == 2 ? OnLowWall(u, box) : OnHighWall(u, box);
  };
  for (int k = 0; k < n; ++k) {
    const TRealPoint& a = shape.RPoints[static_cast<std::size_t>(k)];
    const TRealPoint& b = shape.RPoints[static_cast<std::size_t>((k + 1) % n)];
    const double ua = vertical ? a.x : a.y, ub = vertical ? b.x : b.y;
    if (n < 2 || !onWall(ua) || !onWall(ub)) continue;
    const double va = vertical ? a.y : a.x, vb = vertical ? b.y : b.x;
    if (va == vb) continue; // a single vertex is no edge
    c1 = va;
    c2 = vb;
    length = std::abs(va - vb);
    return true;
  }
  return false;
}

int PolygonEdgeOnWall(const TMyShape& shape, int side, bool& found) {
  double a = 0, b = 0, length = 0;
  found = PolygonEdgeOnWallSpan(shape, side, a, b, length);
  if (!found) return 0;
  const double mid = std::min(a, b) + length / 2;
  return side < 2 ? RoundHalfEven(mid * Image1.Height / BoxDimZ)
                  : RoundHalfEven(mid * Image1.Width / BoxDimX);
}

int StandardEndPortCount(const TShapeList& shapes, int side) {
  double c1 = 0, c2 = 0, length = 0;
  return 2 * static_cast<int>(std::count_if(shapes.begin(), shapes.end(), [&](const auto& shape) {
           return SidePort(*shape, side) >= 0 && PolygonEdgeOnWallSpan(*shape, side, c1, c2, length);
         }));
}

void GenerateDeEmbedStd(const TShapeList& shapes, bool automaticDeembed) {
  TMyShape copy; // scratch: receives each copy in turn
  TMeshedShapeListScope scope(shapes);

  for (int s = 0; s < 4; ++s) {
    SideHasPorts[static_cast<std::size_t>(s)] =
        std::any_of(shapes.begin(), shapes.end(), [s](const auto& p) { return SidePort(*p, s) > -1; });
    // A plane within 1e-9 m of its wall is the wall, as for the mesh and the run: such a side gets
    // the automatic standard a plane at 0 gets, never a standard of no length.
    AutoDeEmb[static_cast<std::size_t>(s)] = !(DeEmbDistance[s] > 1e-9) && automaticDeembed;
  }
  for (int s = 0; s < 4; ++s) {
    TStandardLists l = StandardListsOf(s);
    for (NfyType* a : {&l.VDimx, &l.VDimY, &l.VDimz, &l.VNdimx, &l.VNDimz})
      a->fill(0);
    l.EmptyLayer.fill(false);
  }
  TContactLists contacts;
  BuildPolygonContactLists(shapes, contacts, false);
  StdUseMainModes.fill(false);
  int modesX = 0, modesZ = 0;
  TSuggestedModesScope modes(modesX, modesZ);

  for (int s = 0; s < 4; ++s) {
    TStandardLists l = StandardListsOf(s);
    l.Jx.clear();
    l.Jy.clear();
    l.Jz.clear();
    l.SpecialJx.clear();
    l.SpecialJz.clear();
    l.Ports.clear();
    l.PlanePorts.clear();
    const bool build = DeEmbDistance[s] > 1e-9 || (AutoDeEmb[s] && SideHasPorts[s]);
    if (build) {
      for (std::size_t i = 0; i < shapes.size(); ++i) {
        const TMyShape& shape = *shapes[i];
        StdLength[s] = AutoDeEmb[s] ? (AlongX(s) ? HStdBoxSize : VStdBoxSize) : 2 * DeEmbDistance[s];
        const int port = SidePort(shape, s);
        if (port >= 0) {
          CopyIntoStandard(shape, static_cast<int>(i), s, true, copy, contacts);
        } else if (TouchesWall(shape, s)) {
          CopyIntoStandard(shape, static_cast<int>(i), s, false, copy, contacts);
        } else if (port == -1 && !AutoDeEmb[s] && ReachesIntoStandard(shape, s, StdLength[s])) {
          LogAddOnce(DiscontinuityStandardRemark(kSideNames[s]));
        }
      }
    }
  }
  // The standards' smallest cells ask for box modes of the structure's run too.
  SuggestedModesX = std::max(SuggestedModesX, modesX);
  SuggestedModesZ = std::max(SuggestedModesZ, modesZ);
  AskModesForStandardMinimum();
  AskModesForStandardSpectra();

  for (int k = 1; k <= NumConductorLevels && k <= MaxLevels; ++k)
    for (int s = 0; s < 4; ++s) {
      TStandardLists l = StandardListsOf(s);
      const std::size_t e = static_cast<std::size_t>(k - 1);
      l.EmptyLayer[e] = l.VDimx[e] == 0 && l.VDimY[e] == 0 && l.VDimz[e] == 0;
    }
  for (int s = 0; s < 4; ++s)
    AutoDeEmb[s] = AutoDeEmb[s] && !StandardListsOf(s).Ports.empty();
}

} // namespace quelmar
