// The planar structure an automation host defines, collected as a value: the dielectric stack
// (layers 1..NSubs from the bottom, thicknesses in metres), the enclosure and its walls, the
// conductor shapes and vias in metres with their mesh and material settings, and the ports
// resolved to a shape and a side. The server builds it call by call and hands it to the open
// project in one step when the definition ends; nothing here touches the project.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "numerics/geometry.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

struct TMaterialDefinition {
  std::string Name;
  std::int32_t FillSpec = 0;
  std::int32_t MaterialType = 0;
  double Er = 1, Tand = 0, Ur = 1;
  double Sigma = 0;        // [S/m]
  double DCResistance = 0; // [ohm m]
  double RFImpedance = 0;  // [ohm]
};

// One port call waiting for the end of the definition; coordinates in host units.
struct TPortDefinition {
  enum Kinds : std::uint8_t { Extension = 0, Vertical = 1, InternalEdge = 2 };
  std::uint8_t Kind = Extension;
  std::int32_t Material = 0;
  std::int32_t Layer = 0; // for a vertical port: the shape index
  std::int32_t DeEmbedDistance = 0;
  std::int32_t X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
  std::int32_t MatrixIndex = 0;
};

struct TDefinedLayer {
  double Eps = 1, MuRe = 1, MuIm = 0, Sigma = 0, Tand = 0;
  double H = 0; // [m]
};

struct TDefinedShape {
  bool Via = false;
  bool Rectangle = false;
  int DLayer = 0;
  std::vector<TRealPoint> Points;                // [m] (x, z)
  double Posx = 0, Posy = 0, Dimx = 0, Dimz = 0; // [m] bounding rectangle
  std::uint32_t Colour = 0;                      // RGB of the material's fill
  int HatchIndex = 0;                            // into the levels' hatch styles
  bool DrawBorderx = false, DrawBorderz = false;
  bool UniformMesh = false;
  int numCellx = 0, numCellz = 0;
  double BorderRatiox = 0, BorderRatioz = 0;
  double FracLambdax = 0, FracLambdaz = 0; // [m]
  double Resistivity = 0;                  // [ohm m]
  double epsr = 1, tand = 0;
};

enum class TPortSide { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// A port placed on a shape of the structure.
struct TDefinedPort {
  enum class Kinds { Edge, InternalH, InternalV, Via };
  Kinds Kind = Kinds::Edge;
  int Shape = 0;                    // index into Shapes
  TPortSide Side = TPortSide::Left; // edge ports
  bool Orientation = false;         // internal ports
  double PosInHostCond = 0;         // [m] internal ports
};

struct TDefinedStructure {
  int NSubs = 5;
  std::array<TDefinedLayer, MaxLayers + 1> Layers{}; // index 1..NSubs
  // Wall flags and the substrate window's wall choice (0 closed, 1 open, 2 layer); -1 = untouched.
  bool TopWallClosed = true, TopWallOpen = false, TopWallPMC = false;
  bool BottomWallClosed = true, BottomWallOpen = false, BottomWallPMC = false;
  int RadioTop = -1, RadioBottom = -1;
  double BoxDimX = 0, BoxDimZ = 0; // [m]; 0 = no enclosure given
  int GridX = 0, GridZ = 0;
  std::array<double, 4> DeEmbDistance{}; // [m] left, right, top, bottom
  std::vector<std::string> LayerTabs;
  std::vector<std::string> LayerNames; // NSubs entries
  int CurrentDLayer = 0;
  std::vector<TDefinedShape> Shapes; // sorted by level, highest first
  std::vector<TDefinedPort> Ports;   // in the order of the host's matrix indices
};

} // namespace quelmar
