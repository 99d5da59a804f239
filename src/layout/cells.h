// The current cells of a meshed structure (the moment-method basis functions): x and z rooftops,
// vertical cells and the half rooftops at walls and junctions, the lists that hold them for the
// structure and for each side's de-embedding standard, and the per-level counts. Coordinates in
// metres in box coordinates. Each list owns its records. Cells are grouped by level in every list
// (level 1 first). Per-level arrays hold level k at element k - 1.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layout/state.h"

namespace quelmar {

// x rooftop: cells [Infx, Supx] and [Supx, Sup2x] over [infz, supz]; the unknown sits on Supx.
struct TElListaJx {
  double Infx = 0, Supx = 0, Sup2x = 0; // [m]
  double l1x = 0, l2x = 0;              // [m]
  double infz = 0, supz = 0, lz = 0;    // [m]
  double SQRTvolume = 0;                // sqrt(area * HLayer / NfyLayer)
  double resistivity1 = 0, epsr1 = 0, scalingResFact1 = 0, gm1 = 0, tau1 = 0, ctrlPlane1 = 0, tand1 = 0;
  std::string ResistivityExp1, epsrExp1, gmExp1, tauExp1, tandExp1;
  bool MDielectric1 = false, ForceSkinEffect1 = false, MActive1 = false, HorizChan1 = false;
  double resistivity2 = 0, epsr2 = 0, scalingResFact2 = 0, gm2 = 0, tau2 = 0, ctrlPlane2 = 0, tand2 = 0;
  std::string ResistivityExp2, epsrExp2, gmExp2, tauExp2, tandExp2;
  bool MDielectric2 = false, ForceSkinEffect2 = false, MActive2 = false, HorizChan2 = false;
  int mDLayer = 0;
  int ctrlLayer1 = 0, CtrlLayer2 = 0;

  bool operator==(const TElListaJx&) const = default;
};

// z rooftop: cells [infz, supz] and [supz, Sup2z] over [Infx, Supx]; the unknown sits on supz.
struct TElListaJz {
  double Infx = 0, Supx = 0, lx = 0;    // [m]
  double infz = 0, supz = 0, Sup2z = 0; // [m]
  double l1z = 0, l2z = 0;              // [m]
  double SQRTvolume = 0;
  double scalingResFact1 = 0, scalingResFact2 = 0;
  double resistivity1 = 0, epsr1 = 0, gm1 = 0, tau1 = 0, ctrlPlane1 = 0, tand1 = 0;
  std::string ResistivityExp1, epsrExp1, gmExp1, tauExp1, tandExp1;
  double resistivity2 = 0, epsr2 = 0, gm2 = 0, tau2 = 0, ctrlPlane2 = 0, tand2 = 0;
  std::string ResistivityExp2, epsrExp2, gmExp2, tauExp2, tandExp2;
  bool MDielectric1 = false, ForceSkinEffect1 = false, MActive1 = false, HorizChan1 = false;
  bool MDielectric2 = false, ForceSkinEffect2 = false, MActive2 = false, HorizChan2 = false;
  int mDLayer = 0;
  int ctrlLayer1 = 0, ctrlLayer2 = 0;

  bool operator==(const TElListaJz&) const = default;
};

// Vertical cell: vertical (y) current out of the level through [Infx, Supx] x [infz, supz].
struct TElListaJy {
  double Infx = 0, Supx = 0, lx = 0; // [m]
  double infz = 0, supz = 0, lz = 0; // [m]
  double SQRTvolume = 0;
  double scalingResFact = 0;
  double resistivity = 0, epsr = 0, gm = 0, tau = 0, ctrlPlane = 0, tand = 0;
  std::string ResistivityExp, epsrExp, gmExp, tauExp, tandExp;
  bool MDielectric = false, ForceSkinEffect = false, MActive = false, HorizChan = false;
  int mDLayer = 0;
  int FromWhichShape = 0; // position of the generating shape in the editor's shape list
  int ctrlLayer = 0;

  bool operator==(const TElListaJy&) const = default;
};

// Half x rooftop: halfLeft keeps [Infx, Supx = Sup2x] (l2x = 0), else [Infx = Supx, Sup2x].
struct TElListaSpecialJx {
  double Infx = 0, Supx = 0, Sup2x = 0;
  double l1x = 0, l2x = 0;
  double infz = 0, supz = 0, lz = 0;
  double SQRTvolume = 0;
  double scalingResFact = 0;
  bool halfLeft = false;
  bool MDielectric = false, ForceSkinEffect = false, MActive = false, HorizChan = false;
  double resistivity = 0, epsr = 0, gm = 0, tau = 0, ctrlPlane = 0, tand = 0;
  std::string ResistivityExp, epsrExp, gmExp, tauExp, tandExp;
  int mDLayer = 0;
  int ctrlLayer = 0;

  bool operator==(const TElListaSpecialJx&) const = default;
};

// Half z rooftop: halfTop keeps [infz, supz = Sup2z] (l2z = 0), else [infz = supz, Sup2z].
struct TElListaSpecialJz {
  double Infx = 0, Supx = 0, lx = 0;
  double infz = 0, supz = 0, Sup2z = 0;
  double l1z = 0, l2z = 0;
  double SQRTvolume = 0;
  double scalingResFact = 0;
  bool halfTop = false;
  double resistivity = 0, epsr = 0, gm = 0, tau = 0, ctrlPlane = 0, tand = 0;
  std::string ResistivityExp, epsrExp, gmExp, tauExp, tandExp;
  bool MDielectric = false, ForceSkinEffect = false, MActive = false, HorizChan = false;
  int mDLayer = 0;
  int ctrlLayer = 0;

  bool operator==(const TElListaSpecialJz&) const = default;
};

using TJxList = std::vector<std::unique_ptr<TElListaJx>>;
using TJyList = std::vector<std::unique_ptr<TElListaJy>>;
using TJzList = std::vector<std::unique_ptr<TElListaJz>>;
using TSpecialJxList = std::vector<std::unique_ptr<TElListaSpecialJx>>;
using TSpecialJzList = std::vector<std::unique_ptr<TElListaSpecialJz>>;

inline constexpr int MaxLevels = 50;
using NfyType = std::array<int, MaxLevels>; // level k at element k - 1
using TEmptyLayerFlags = std::array<bool, MaxLevels>;

// What one meshing of the structure made: its cell lists and per-level counts, the box modes its
// smallest cells ask for, and whether a shape is an active brick or takes its material from
// expressions.
struct TMesh {
  TJxList ListaJx;
  TJyList ListaJy;
  TJzList ListaJz;
  TSpecialJxList ListaSpecialJx;
  TSpecialJzList ListaSpecialJz;
  // All x cells, vertical cells, all z cells, x rooftops only, z rooftops only, per level.
  NfyType VDimx{}, VDimY{}, VDimz{}, VNdimx{}, VNDimz{};
  // Level without x, y and z cells that no active brick controls from.
  TEmptyLayerFlags EmptyLayer{};
  int SuggestedModesX = 0;
  int SuggestedModesZ = 0;
  bool ActiveBrickPresent = false;
  bool MaterialExpressionsUsed = false;
  // The de-embedding standards' calibration box this mesh was made for. [m]
  double HStdBoxSize = 0, VStdBoxSize = 0;
  // The sheet resistivity of the last shape on the sense layer, when a shape lies there. [ohm m]
  std::optional<double> SenseLayerResistivity;
};

// The mesh the program holds: the structure's, and the de-embedding standards of the left (DL),
// right (DR), top (DT) and bottom (DB) sides with their wall and reference-plane ports.
struct TProjectMesh : TMesh {
  TJxList ListaJxDL, ListaJxDR, ListaJxDT, ListaJxDB;
  TJyList ListaJyDL, ListaJyDR, ListaJyDT, ListaJyDB;
  TJzList ListaJzDL, ListaJzDR, ListaJzDT, ListaJzDB;
  TSpecialJxList ListaSpecialJxDL, ListaSpecialJxDR, ListaSpecialJxDT, ListaSpecialJxDB;
  TSpecialJzList ListaSpecialJzDL, ListaSpecialJzDR, ListaSpecialJzDT, ListaSpecialJzDB;
  TPortList ListaPorteDL, ListaPorteDR, ListaPorteDT, ListaPorteDB; // wall ports
  TPortList ListaPortePlaneDL, ListaPortePlaneDR, ListaPortePlaneDT, ListaPortePlaneDB;
  NfyType VDimxDL{}, VDimYDL{}, VDimzDL{}, VNdimxDL{}, VNDimzDL{};
  NfyType VDimxDR{}, VDimYDR{}, VDimzDR{}, VNdimxDR{}, VNDimzDR{};
  NfyType VDimxDT{}, VDimYDT{}, VDimzDT{}, VNdimxDT{}, VNDimzDT{};
  NfyType VDimxDB{}, VDimYDB{}, VDimzDB{}, VNdimxDB{}, VNDimzDB{};
  TEmptyLayerFlags EmptyLayerDL{}, EmptyLayerDR{}, EmptyLayerDT{}, EmptyLayerDB{};
};
extern TProjectMesh ProjectMesh;

// Makes `mesh` the structure's mesh; the standards stay.
void InstallMesh(TMesh mesh);
// A copy of every cell, port and count of `mesh` that shares nothing with it: what a run keeps
// of the mesh it computes.
TProjectMesh CopyOfMesh(const TProjectMesh& mesh);

// The names the mesh's readers know it by.
inline auto& ListaJx = ProjectMesh.ListaJx;
inline auto& ListaJy = ProjectMesh.ListaJy;
inline auto& ListaJz = ProjectMesh.ListaJz;
inline auto& ListaSpecialJx = ProjectMesh.ListaSpecialJx;
inline auto& ListaSpecialJz = ProjectMesh.ListaSpecialJz;
inline auto& VDimx = ProjectMesh.VDimx;
inline auto& VDimY = ProjectMesh.VDimY;
inline auto& VDimz = ProjectMesh.VDimz;
inline auto& VNdimx = ProjectMesh.VNdimx;
inline auto& VNDimz = ProjectMesh.VNDimz;
inline auto& EmptyLayer = ProjectMesh.EmptyLayer;
inline auto& SuggestedModesX = ProjectMesh.SuggestedModesX;
inline auto& SuggestedModesZ = ProjectMesh.SuggestedModesZ;
inline auto& ActiveBrickPresent = ProjectMesh.ActiveBrickPresent;
inline auto& MaterialExpressionsUsed = ProjectMesh.MaterialExpressionsUsed;
inline auto& ListaJxDL = ProjectMesh.ListaJxDL;
inline auto& ListaJyDL = ProjectMesh.ListaJyDL;
inline auto& ListaJzDL = ProjectMesh.ListaJzDL;
inline auto& ListaSpecialJxDL = ProjectMesh.ListaSpecialJxDL;
inline auto& ListaSpecialJzDL = ProjectMesh.ListaSpecialJzDL;
inline auto& ListaPorteDL = ProjectMesh.ListaPorteDL;
inline auto& ListaPortePlaneDL = ProjectMesh.ListaPortePlaneDL;
inline auto& VDimxDL = ProjectMesh.VDimxDL;
inline auto& VDimYDL = ProjectMesh.VDimYDL;
inline auto& VDimzDL = ProjectMesh.VDimzDL;
inline auto& VNdimxDL = ProjectMesh.VNdimxDL;
inline auto& VNDimzDL = ProjectMesh.VNDimzDL;
inline auto& EmptyLayerDL = ProjectMesh.EmptyLayerDL;
inline auto& ListaJxDR = ProjectMesh.ListaJxDR;
inline auto& ListaJyDR = ProjectMesh.ListaJyDR;
inline auto& ListaJzDR = ProjectMesh.ListaJzDR;
inline auto& ListaSpecialJxDR = ProjectMesh.ListaSpecialJxDR;
inline auto& ListaSpecialJzDR = ProjectMesh.ListaSpecialJzDR;
inline auto& ListaPorteDR = ProjectMesh.ListaPorteDR;
inline auto& ListaPortePlaneDR = ProjectMesh.ListaPortePlaneDR;
inline auto& VDimxDR = ProjectMesh.VDimxDR;
inline auto& VDimYDR = ProjectMesh.VDimYDR;
inline auto& VDimzDR = ProjectMesh.VDimzDR;
inline auto& VNdimxDR = ProjectMesh.VNdimxDR;
inline auto& VNDimzDR = ProjectMesh.VNDimzDR;
inline auto& EmptyLayerDR = ProjectMesh.EmptyLayerDR;
inline auto& ListaJxDT = ProjectMesh.ListaJxDT;
inline auto& ListaJyDT = ProjectMesh.ListaJyDT;
inline auto& ListaJzDT = ProjectMesh.ListaJzDT;
inline auto& ListaSpecialJxDT = ProjectMesh.ListaSpecialJxDT;
inline auto& ListaSpecialJzDT = ProjectMesh.ListaSpecialJzDT;
inline auto& ListaPorteDT = ProjectMesh.ListaPorteDT;
inline auto& ListaPortePlaneDT = ProjectMesh.ListaPortePlaneDT;
inline auto& VDimxDT = ProjectMesh.VDimxDT;
inline auto& VDimYDT = ProjectMesh.VDimYDT;
inline auto& VDimzDT = ProjectMesh.VDimzDT;
inline auto& VNdimxDT = ProjectMesh.VNdimxDT;
inline auto& VNDimzDT = ProjectMesh.VNDimzDT;
inline auto& EmptyLayerDT = ProjectMesh.EmptyLayerDT;
inline auto& ListaJxDB = ProjectMesh.ListaJxDB;
inline auto& ListaJyDB = ProjectMesh.ListaJyDB;
inline auto& ListaJzDB = ProjectMesh.ListaJzDB;
inline auto& ListaSpecialJxDB = ProjectMesh.ListaSpecialJxDB;
inline auto& ListaSpecialJzDB = ProjectMesh.ListaSpecialJzDB;
inline auto& ListaPorteDB = ProjectMesh.ListaPorteDB;
inline auto& ListaPortePlaneDB = ProjectMesh.ListaPortePlaneDB;
inline auto& VDimxDB = ProjectMesh.VDimxDB;
inline auto& VDimYDB = ProjectMesh.VDimYDB;
inline auto& VDimzDB = ProjectMesh.VDimzDB;
inline auto& VNdimxDB = ProjectMesh.VNdimxDB;
inline auto& VNDimzDB = ProjectMesh.VNDimzDB;
inline auto& EmptyLayerDB = ProjectMesh.EmptyLayerDB;

// Empties the structure's cells and every side standard's cells and ports, and zeroes their
// per-level counts and empty-level flags: no mesh at all.
void ClearMeshCells();

// An equal footprint (1e-5 relative on every coordinate) already exists on interface dLayer.
// x rooftop: (Infx, infz)-(Sup2x, supz); z rooftop: (Infx, infz)-(Supx, Sup2z); vertical cell:
// its rectangle.
bool JxCellExists(const TJxList& list, double x1, double z1, double x2, double z2, int dLayer);
bool JyCellExists(const TJyList& list, double x1, double z1, double x2, double z2, int dLayer);
bool JzCellExists(const TJzList& list, double x1, double z1, double x2, double z2, int dLayer);

// First position of a level's cells in a list grouped by level: the counts of levels
// 1 .. level - 1 summed (0 for level 1).
int LayerStartIndex(int level, NfyType counts);

// Whether 1 <= level <= 50, so a per-level element exists for it.
inline bool LevelInRange(int level) {
  return level >= 1 && level <= MaxLevels;
}

} // namespace quelmar
