// The de-embedding standards: for each side of the enclosure that needs one, the feeding lines
// that run into that wall are copied, cut to the standard's length, given a port at each end and
// one at the de-embedding plane, and meshed into the side's own cell lists and per-level counts.
// Sides are 0 left (x = 0), 1 right (x = BoxDimX), 2 top (z = 0), 3 bottom (z = BoxDimZ);
// lengths in metres. The per-side lists (layout/cells.h) own their records and ports. Doubtful
// standards are still built and only remarked on in the message log; nothing is refused.
#pragma once

#include <array>

#include "layout/cells.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// Per side: the standard is the automatic one (no distance, "Automatic Deembed", ports present).
extern std::array<bool, 4> AutoDeEmb;
// StdUseMainModes (per side: solve the standard with the structure's own mode count along its
// line) is the solver driver's; the generator clears it and sets it per side.

// References to one side's lists and arrays.
struct TStandardLists {
  TJxList& Jx;
  TJyList& Jy;
  TJzList& Jz;
  TSpecialJxList& SpecialJx;
  TSpecialJzList& SpecialJz;
  TPortList& Ports;      // end ports: wall, far end, wall, far end ...
  TPortList& PlanePorts; // one internal port per copied port shape
  NfyType& VDimx;
  NfyType& VDimY;
  NfyType& VDimz;
  NfyType& VNdimx;
  NfyType& VNDimz;
  TEmptyLayerFlags& EmptyLayer;
};
TStandardLists StandardListsOf(int side);

// The first edge of the shape's outline (closing edge last) whose two ends lie on the side's
// wall (OnLowWall, OnHighWall): its ends' coordinates along the wall and its length. False, outputs
// untouched, when the outline has no edge on that wall (a shape that meets the wall at one vertex).
bool PolygonEdgeOnWallSpan(const TMyShape& shape, int side, double& c1, double& c2, double& length);
// The midpoint of that edge along its wall in picture pixels (Image1's height for the left and
// right walls, its width for the top and bottom ones), rounded half to even; 0 with `found`
// false when the shape has no edge on that wall.
int PolygonEdgeOnWall(const TMyShape& shape, int side, bool& found);

// The end ports the side's standard gets from `shapes`: two for each shape with a port on that
// side whose outline has an edge on its wall (those GenerateDeEmbedStd copies). Its files are named
// by that count, so a run can name them before anything is meshed.
int StandardEndPortCount(const TShapeList& shapes, int side);

// Rebuilds the four standards from `shapes` (the editor's ListaOggetti). automaticDeembed is the
// substrate window's "Automatic Deembed" box. A standard's far wall along its length is a
// conductor whatever the box's wall there (the mesher knows a standard by its targets).
void GenerateDeEmbedStd(const TShapeList& shapes, bool automaticDeembed);

// The standards built last whose spectrum the structure's mode counts `modes` (those the run is
// to take) end off their line's by more than StandardSpectrumTolerance, where a count is not the
// suggested one (the user kept his own): one remark each in the message log, as the de-embedded
// results then read their lines' phase velocities off by about a fifth of that.
void RemarkStandardSpectra(const TModeCounts& modes);

// Remark texts for a side name ("Left", "Right", "Top", "Bottom").
std::string ActiveBrickStandardWarning(const char* sideName);
std::string DiscontinuityStandardRemark(const char* sideName);
// 16 modes for a standard 2.4 % short: "Remark: the Left de-embedding standard is solved with 16
// modes along its length, which end its spectrum 2.4 % short of the structure's; ...".
std::string StandardSpectrumRemark(const char* sideName, int modes, double mismatch, bool shortOf);

} // namespace quelmar
