// The structure-definition calls of the automation server: materials, stack, enclosure,
// boundaries, shapes, vias and ports, collected into TOrlix::Structure and handed to the project
// at the end.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <string>

#include "automation/orlix_server.h"
#include "layout/state.h"
#include "platform/dialogs.h"

namespace quelmar {

namespace {

// π·μ0 with μ0 = 4π·1e-7 H/m: a sheet of surface resistance R at 1 Hz has σ = π·μ0 / R² per
// unit thickness, the conductivity a run scales with frequency. [H/m]
constexpr double PiMu0 = 3.947841760435743e-6;
constexpr double ThinLayer = 1e-9;             // [m] the copy that holds a level between two layers
constexpr double DefaultShapeThickness = 1e-8; // [m]

// Host property lists carry only the properties whose bits are set, in increasing bit order.
bool ListFits(std::int32_t passed, std::int32_t count, size_t length) {
  return passed >= 0 && count >= 0 && static_cast<size_t>(count) == length &&
         std::popcount(static_cast<std::uint32_t>(passed)) <= count;
}

template <class T>
bool PropertyValue(std::int32_t passed, const std::vector<T>& properties, std::int32_t bit, T& value) {
  if ((passed & bit) == 0) return false;
  const auto mask = static_cast<std::uint32_t>(passed) & ((static_cast<std::uint32_t>(bit) << 1) - 1);
  const size_t k = static_cast<size_t>(std::popcount(mask));
  if (k < 1 || k > properties.size()) return false;
  value = properties[k - 1];
  return true;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void SetLayer(TDefinedLayer& layer, const TMaterialDefinition& m, double h) {
  layer.Eps = m.Er;
  layer.MuRe = m.Ur;
  layer.Sigma = m.Sigma;
  layer.Tand = m.Tand;
  layer.H = h;
}

void ThinCopy(TDefinedStructure& s, int i) {
  s.Layers[i] = s.Layers[i - 1];
  s.Layers[i].H = ThinLayer;
}

// [m] a length the structure can hold: not negative, finite, at most MaxStructureLength.
bool InLengthRange(double metres) {
  return metres >= 0 && metres <= MaxStructureLength;
}

// Whether a shape of extents dx, dz [m] spans at least one pixel of the editor's drawing of a box
// boxX by boxZ [m] along both axes. A narrower one vanishes from the drawing and meshes to no
// metal a port could feed: the host hears it when it adds the shape, not from a Y that means
// nothing.
bool OnDrawing(const TAutomationProject& project, double dx, double dz, double boxX, double boxZ) {
  const auto [pixelsX, pixelsZ] = project.GridCellLimits();
  return pixelsX <= 0 || pixelsZ <= 0 || (dx >= boxX / pixelsX && dz >= boxZ / pixelsZ);
}

// A coordinate on the side of a box `side` long (its walls included, up to rounding).
bool InBox(double metres, double side) {
  const double tolerance = 1e-9 * side;
  return metres >= -tolerance && metres <= side + tolerance;
}

const char* const PortTail =
    ". Only one port per side may be attached to a single polygonal shape; "
    "If you need more ports at the same side, just split the polygon in two polygons";

} // namespace

HRESULT TOrlix::AddMaterial(const std::string& name, std::int32_t fillSpec, std::int32_t passedProperties,
                            std::int32_t materialType, std::int32_t propertyCount,
                            const std::vector<double>& properties, std::int32_t& materialIndex) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  if (name.size() > MaxNameBytes) return E_INVALIDARG;
  if (!ListFits(passedProperties, propertyCount, properties.size())) return E_INVALIDARG;
  for (const double v : properties)
    if (!std::isfinite(v)) return E_INVALIDARG;
  TMaterialDefinition m;
  PropertyValue(passedProperties, properties, MP_Er, m.Er);
  PropertyValue(passedProperties, properties, MP_Tand, m.Tand);
  PropertyValue(passedProperties, properties, MP_Ur, m.Ur);
  PropertyValue(passedProperties, properties, MP_Sigma, m.Sigma);
  PropertyValue(passedProperties, properties, MP_DC_Resistance, m.DCResistance);
  PropertyValue(passedProperties, properties, MP_RF_Impedance, m.RFImpedance);
  // A passive medium: positive permittivity and permeability, no gain, no negative resistance.
  if (!(m.Er > 0) || !(m.Ur > 0) || m.Tand < 0 || m.Sigma < 0 || m.DCResistance < 0 || m.RFImpedance < 0)
    return E_INVALIDARG;
  for (size_t i = 0; i < DefMaterials.size(); ++i)
    if (SameNameIgnoringCase(DefMaterials[i].Name, name)) {
      materialIndex = static_cast<std::int32_t>(i);
      return S_OK;
    }
  if (DefMaterials.size() >= MaxMaterials) return E_INVALIDARG;
  m.Name = name;
  m.FillSpec = fillSpec;
  m.MaterialType = materialType;
  DefMaterials.push_back(m);
  materialIndex = static_cast<std::int32_t>(DefMaterials.size() - 1);
  return S_OK;
}

HRESULT TOrlix::StructureDefinitionBegin() {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  return Guard([&] {
    DefinitionOpen = true;
    DefLayerCount = 0;
    contactPairs_ = 0;
    DefBoundaries.clear();
    DefMeshSpecs.clear();
    PortDefinitions.clear();
    // The project file lives in the working folder under the (plain) document name.
    Structure = project_.NewProject(folder_.FileFor(DocName + ".KVX"), DocName);
    Structure.NSubs = 5;
    Structure.LayerNames.resize(5);
    Structure.LayerTabs = {"Layer 1", "Layer 2"};
    Structure.CurrentDLayer = Structure.NSubs - 2;
    Structure.Shapes.clear();
    Structure.Ports.clear();
    project_.SetProjectModified(false);
    return S_OK;
  });
}

HRESULT TOrlix::DefineScale(double scaleX, double scaleY, double scaleZ) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  // A unit must stay a length the project holds, and the longest the host can pass must reach the
  // narrowest enclosure a project file keeps: with another scale every saved project is refused
  // when it is loaded again.
  constexpr double longestUnits = 2147483647.0;
  for (const double s : {scaleX, scaleY, scaleZ})
    if (!std::isfinite(s) || s <= 0 || s > MaxStructureLength || s * longestUnits < MinEnclosureSide)
      return E_INVALIDARG;
  DefScaleX = scaleX;
  DefScaleY = scaleY;
  DefScaleZ = scaleZ;
  return S_OK;
}

HRESULT TOrlix::AddMeshingSpec(std::int32_t passedProperties, std::int32_t& meshIndex) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  if (!DefinitionOpen) return E_FAIL;
  DefMeshSpecs.push_back(passedProperties);
  meshIndex = static_cast<std::int32_t>(DefMeshSpecs.size() - 1);
  return S_OK;
}

HRESULT TOrlix::AddDielectricLayer(std::int32_t passedProperties, std::int32_t nProps,
                                   const std::vector<std::int32_t>& properties, std::int32_t& layerIndex) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  if (!DefinitionOpen) return E_FAIL;
  std::int32_t m = -1, t = 0;
  if (!ListFits(passedProperties, nProps, properties.size()) ||
      !PropertyValue(passedProperties, properties, SP_MatlIndex, m) ||
      !PropertyValue(passedProperties, properties, SP_Thickness, t))
    return E_INVALIDARG;
  if (m < 0 || static_cast<size_t>(m) >= DefMaterials.size() || !InLengthRange(t * DefScaleZ))
    return E_INVALIDARG;
  TDefinedStructure& s = Structure;
  // From the third layer on each adds two layers (the layer and its thin copy).
  if (DefLayerCount >= 2 && s.NSubs + 2 > MaxLayers) return E_INVALIDARG;
  const TMaterialDefinition& mat = DefMaterials[static_cast<size_t>(m)];
  const double h = t * DefScaleZ;
  if (DefLayerCount == 0) {
    SetLayer(s.Layers[s.NSubs - 1], mat, h);
  } else if (DefLayerCount == 1) {
    SetLayer(s.Layers[s.NSubs - 3], mat, h);
    ThinCopy(s, 3);
  } else {
    s.NSubs += 2;
    for (int j = s.NSubs; j >= 3; --j)
      s.Layers[j] = s.Layers[j - 2]; // top down: nothing overwritten
    SetLayer(s.Layers[2], mat, h);
    ThinCopy(s, 3);
  }
  if (s.NSubs > 5) {
    s.LayerTabs.push_back("Layer " + std::to_string(s.NSubs - 4));
    s.LayerTabs.push_back("Layer " + std::to_string(s.NSubs - 3));
    s.LayerNames.insert(s.LayerNames.begin() + std::min<size_t>(1, s.LayerNames.size()), 2, std::string());
    s.CurrentDLayer = s.NSubs - 2;
  }
  layerIndex = DefLayerCount++;
  return S_OK;
}

HRESULT TOrlix::AddEnclosure(std::int32_t dimX, std::int32_t dimY, std::int32_t divX, std::int32_t divY) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  if (!DefinitionOpen) return E_FAIL;
  // Fewer than two divisions would leave a grid of no cells; a grid finer than the editor's
  // drawing is refused as the editor's grid window refuses it.
  const auto [cellsX, cellsZ] = project_.GridCellLimits();
  if (dimX <= 0 || dimY <= 0 || !InLengthRange(dimX * DefScaleX) || !InLengthRange(dimY * DefScaleY) ||
      dimX * DefScaleX < MinEnclosureSide || dimY * DefScaleY < MinEnclosureSide || divX < 2 || divY < 2 ||
      divX / 2 > cellsX || divY / 2 > cellsZ)
    return E_INVALIDARG;
  // A box smaller than the shapes already in it would leave them outside; one much larger would
  // shrink them below a pixel of its drawing.
  for (const TDefinedShape& shape : Structure.Shapes) {
    for (const TRealPoint& p : shape.Points)
      if (!InBox(p.x, dimX * DefScaleX) || !InBox(p.y, dimY * DefScaleY)) return E_INVALIDARG;
    if (!OnDrawing(project_, shape.Dimx, shape.Dimz, dimX * DefScaleX, dimY * DefScaleY)) return E_INVALIDARG;
  }
  Structure.BoxDimX = dimX * DefScaleX;
  Structure.BoxDimZ = dimY * DefScaleY;
  EnclosureDivX = divX;
  EnclosureDivY = divY;
  Structure.GridX = divX / 2;
  Structure.GridZ = divY / 2;
  return S_OK;
}

HRESULT TOrlix::AddBoundary(std::int32_t side, std::int32_t materialIndex, std::int32_t& boundIndex) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  if (!DefinitionOpen) return E_FAIL;
  if (materialIndex < 0 || static_cast<size_t>(materialIndex) >= DefMaterials.size()) return E_INVALIDARG;
  if (side < EB_North || side > EB_Down) return E_INVALIDARG;
  auto found = std::find(DefBoundaries.begin(), DefBoundaries.end(), materialIndex);
  if (found == DefBoundaries.end()) found = DefBoundaries.insert(DefBoundaries.end(), materialIndex);
  boundIndex = static_cast<std::int32_t>(found - DefBoundaries.begin());
  if (side != EB_Up && side != EB_Down) return S_OK;

  TDefinedStructure& s = Structure;
  const bool top = side == EB_Up;
  bool& closed = top ? s.TopWallClosed : s.BottomWallClosed;
  bool& open = top ? s.TopWallOpen : s.BottomWallOpen;
  bool& pmc = top ? s.TopWallPMC : s.BottomWallPMC;
  int& radio = top ? s.RadioTop : s.RadioBottom;
  TDefinedLayer& wall = s.Layers[top ? s.NSubs : 1];
  const TDefinedLayer& inner = s.Layers[top ? s.NSubs - 1 : 2];
  const TMaterialDefinition& m = DefMaterials[static_cast<size_t>(materialIndex)];
  int type = m.MaterialType;
  // A surface impedance of zero is a perfect conductor (its layer conductivity would be infinite).
  if (type == MT_BoundSI && !(m.RFImpedance > 1e-9)) type = MT_BoundPEC;
  switch (type) {
  case MT_BoundABS:
    closed = false, open = true, pmc = false, radio = 1;
    break;
  case MT_BoundNone:
    closed = open = pmc = false, radio = 2;
    wall.Eps = inner.Eps, wall.Sigma = inner.Sigma, wall.MuRe = inner.MuRe, wall.MuIm = inner.MuIm,
    wall.Tand = inner.Tand;
    break;
  case MT_Dielectric:
    closed = open = pmc = false, radio = 2;
    wall.Eps = m.Er, wall.Sigma = m.Sigma, wall.MuRe = m.Ur, wall.Tand = m.Tand;
    break;
  case MT_BoundSI:
    closed = open = pmc = false, radio = 2;
    wall.Eps = 1, wall.Sigma = PiMu0 / (m.RFImpedance * m.RFImpedance), wall.MuRe = 1, wall.Tand = 0;
    break;
  default: // conductors, PEC and the magnetic wall all close the box with a conductor
    closed = true, open = false, pmc = false, radio = 0;
    break;
  }
  return S_OK;
}

HRESULT TOrlix::AddPlanarShape(std::int32_t passedProperties, std::int32_t nProps,
                               const std::vector<std::int32_t>& properties, std::int32_t nPts,
                               const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                               std::int32_t& shapeIndex) {
  return AddShapeOrVia(false, passedProperties, nProps, properties, nPts, x, y, shapeIndex);
}

HRESULT TOrlix::AddPlanarVia(std::int32_t passedProperties, std::int32_t nProps,
                             const std::vector<std::int32_t>& properties, std::int32_t nPts,
                             const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                             std::int32_t& shapeIndex) {
  return AddShapeOrVia(true, passedProperties, nProps, properties, nPts, x, y, shapeIndex);
}

HRESULT TOrlix::AddShapeOrVia(bool via, std::int32_t passedProperties, std::int32_t nProps,
                              const std::vector<std::int32_t>& properties, std::int32_t nPts,
                              const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                              std::int32_t& shapeIndex) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  if (!DefinitionOpen) return E_FAIL;
  TDefinedStructure& s = Structure;
  std::int32_t m = -1, spec = -1, L = 0, t = 0;
  if (!ListFits(passedProperties, nProps, properties.size()) || nPts < 3 ||
      static_cast<size_t>(nPts) != x.size() || static_cast<size_t>(nPts) != y.size() ||
      !PropertyValue(passedProperties, properties, SP_MatlIndex, m) ||
      !PropertyValue(passedProperties, properties, SP_MeshIndex, spec) ||
      !PropertyValue(passedProperties, properties, SP_LayerIndex, L))
    return E_INVALIDARG;
  PropertyValue(passedProperties, properties, SP_Thickness, t);
  if (m < 0 || static_cast<size_t>(m) >= DefMaterials.size() || spec < 0 ||
      static_cast<size_t>(spec) >= DefMeshSpecs.size() || L < 1 || L > DefLayerCount ||
      !InLengthRange(t * DefScaleZ))
    return E_INVALIDARG;
  const int dLayer = s.NSubs - 2 * L - (via ? 1 : 0);
  if (dLayer < 1 || dLayer >= s.NSubs) return E_INVALIDARG;
  if (!(s.BoxDimX > 0) || !(s.BoxDimZ > 0)) return E_FAIL;
  // Conductors lie in the box: a point outside it has no currents the box modes could carry.
  for (int i = 0; i < nPts; ++i)
    if (!InBox(x[static_cast<size_t>(i)] * DefScaleX, s.BoxDimX) ||
        !InBox(y[static_cast<size_t>(i)] * DefScaleY, s.BoxDimZ))
      return E_INVALIDARG;
  const TMaterialDefinition& mat = DefMaterials[static_cast<size_t>(m)];
  const std::int32_t meshSpec = DefMeshSpecs[static_cast<size_t>(spec)];

  TDefinedShape shape;
  shape.Via = via;
  shape.DLayer = dLayer;
  double c = 0;
  if (!via) {
    if (t != 0) {
      c = t * DefScaleZ;
    } else {
      c = DefaultShapeThickness;
      // The thickness that makes the DC resistance equal the sheet's at 1 Hz: 1 / (σ_s · ρ_DC).
      // Without a DC resistance there is no such thickness and the default stays.
      if (mat.RFImpedance > 1e-9 && mat.DCResistance > 0) {
        const double fromMaterial = 1.0 / ((PiMu0 / (mat.RFImpedance * mat.RFImpedance)) * mat.DCResistance);
        if (std::isfinite(fromMaterial) && fromMaterial > 0) c = fromMaterial;
      }
    }
  }
  double minX = s.BoxDimX, minZ = s.BoxDimZ, maxX = 0, maxZ = 0;
  for (int i = 0; i < nPts; ++i) {
    const TRealPoint p{x[static_cast<size_t>(i)] * DefScaleX, y[static_cast<size_t>(i)] * DefScaleY};
    shape.Points.push_back(p);
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.y), maxZ = std::max(maxZ, p.y);
  }
  if (!OnDrawing(project_, maxX - minX, maxZ - minZ, s.BoxDimX, s.BoxDimZ)) return E_INVALIDARG;
  shape.Rectangle = IsRectanglePolygon(shape.Points.data(), nPts);
  shape.Colour = static_cast<std::uint32_t>(mat.FillSpec & FS_Color_Filter);
  shape.HatchIndex = ((s.NSubs - dLayer - 2) % 6 + 6) % 6;
  shape.Posx = minX, shape.Posy = minZ, shape.Dimx = maxX - minX, shape.Dimz = maxZ - minZ;
  const auto [edgeX, edgeZ] = project_.EdgeMeshDefaults();
  shape.DrawBorderx = !via && edgeX;
  shape.DrawBorderz = !via && edgeZ;
  const int w = (meshSpec & MS_VeryHi) ? 256 : (meshSpec & MS_High) ? 128 : (meshSpec & MS_Medium) ? 64 : 32;
  shape.numCellx = shape.numCellz = w / 2;
  shape.BorderRatiox = s.GridX;
  shape.BorderRatioz = s.GridZ;
  const auto [cellX, cellZ] = project_.MeshCellSizes();
  shape.FracLambdax = std::min(cellX, s.BoxDimX / 3);
  shape.FracLambdaz = std::min(cellZ, s.BoxDimZ / 3);
  if (!via) s.Layers[dLayer].H = c;
  if (mat.DCResistance != 0) shape.Resistivity = mat.DCResistance * (via ? s.Layers[dLayer].H : c);
  shape.epsr = mat.Er;
  shape.tand = mat.Tand;
  if ((meshSpec & MS_VeryHi) && !shape.Rectangle) {
    shape.UniformMesh = true;
    shape.numCellx = s.GridX;
    shape.numCellz = s.GridZ;
    shape.DrawBorderx = shape.DrawBorderz = false;
  }
  // A shape already covered on its level adds nothing; the host learns which shape covers it.
  for (size_t i = 0; i < s.Shapes.size(); ++i) {
    const TDefinedShape& other = s.Shapes[i];
    if (other.DLayer != dLayer) continue;
    const bool covered = std::all_of(shape.Points.begin(), shape.Points.end(), [&](const TRealPoint& p) {
      return PointInPolygon(p.x, p.y, other.Points.data(), static_cast<int>(other.Points.size()));
    });
    if (covered) {
      shapeIndex = static_cast<std::int32_t>(i);
      return S_FALSE;
    }
  }
  // Meshing lists the contacts of every pair of shapes whose outline boxes meet (overlapping
  // shapes on any level): a shape that would take them beyond the memory a run may use is refused
  // now, not by a run that grows until it fails.
  std::uint64_t pairs = 0;
  const double tolerance = 1e-9 * std::max(s.BoxDimX, s.BoxDimZ);
  for (const TDefinedShape& other : s.Shapes)
    if (other.Posx <= shape.Posx + shape.Dimx + tolerance &&
        shape.Posx <= other.Posx + other.Dimx + tolerance &&
        other.Posy <= shape.Posy + shape.Dimz + tolerance &&
        shape.Posy <= other.Posy + other.Dimz + tolerance)
      ++pairs;
  if ((contactPairs_ + pairs) * ContactPairBytes > project_.MemoryBytes() / 2) return E_INVALIDARG;
  contactPairs_ += pairs;
  // Highest level first, arrival order within a level.
  const auto at = std::find_if(s.Shapes.begin(), s.Shapes.end(),
                               [&](const TDefinedShape& other) { return other.DLayer < dLayer; });
  const auto position = at - s.Shapes.begin();
  s.Shapes.insert(at, std::move(shape));
  shapeIndex = static_cast<std::int32_t>(position);
  return S_OK;
}

HRESULT TOrlix::AddPlanarExtensionPort(std::int32_t passedProperties, std::int32_t nProps,
                                       const std::vector<std::int32_t>& properties,
                                       const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                                       std::int32_t& portIndex) {
  return AddPlanarPort(TPortDefinition::Extension, passedProperties, nProps, properties, x, y, portIndex);
}

HRESULT TOrlix::AddInternalEdgePort(std::int32_t passedProperties, std::int32_t nProps,
                                    const std::vector<std::int32_t>& properties,
                                    const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                                    std::int32_t& portIndex) {
  return AddPlanarPort(TPortDefinition::InternalEdge, passedProperties, nProps, properties, x, y, portIndex);
}

HRESULT TOrlix::AddPlanarPort(std::uint8_t kind, std::int32_t passedProperties, std::int32_t nProps,
                              const std::vector<std::int32_t>& properties, const std::vector<std::int32_t>& x,
                              const std::vector<std::int32_t>& y, std::int32_t& portIndex) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  if (!DefinitionOpen) return E_FAIL;
  TPortDefinition p;
  p.Kind = kind;
  if (!ListFits(passedProperties, nProps, properties.size()) || x.size() != 2 || y.size() != 2 ||
      !PropertyValue(passedProperties, properties, SP_MatlIndex, p.Material) ||
      !PropertyValue(passedProperties, properties, SP_LayerIndex, p.Layer) ||
      !PropertyValue(passedProperties, properties, SP_MatrixIndex, p.MatrixIndex))
    return E_INVALIDARG;
  if (p.Material < 0 || static_cast<size_t>(p.Material) >= DefMaterials.size() || p.Layer < 1 ||
      p.Layer > DefLayerCount)
    return E_INVALIDARG;
  PropertyValue(passedProperties, properties, SP_DeEmbedDist, p.DeEmbedDistance);
  if (!InLengthRange(std::fabs(p.DeEmbedDistance * DefScaleZ))) return E_INVALIDARG;
  p.X0 = x[0], p.X1 = x[1], p.Y0 = y[0], p.Y1 = y[1];
  PortDefinitions.push_back(p);
  portIndex = static_cast<std::int32_t>(PortDefinitions.size() - 1);
  return S_OK;
}

HRESULT TOrlix::AddVerticalPort(std::int32_t shapeIndex, std::int32_t sMatrixIndex, std::int32_t& portIndex) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  if (!DefinitionOpen) return E_FAIL;
  TPortDefinition p;
  p.Kind = TPortDefinition::Vertical;
  p.Layer = shapeIndex; // checked against the shapes at the end, when all are in
  p.MatrixIndex = sMatrixIndex;
  PortDefinitions.push_back(p);
  portIndex = static_cast<std::int32_t>(PortDefinitions.size() - 1);
  return S_OK;
}

void TOrlix::PlacePorts() {
  TDefinedStructure& s = Structure;
  std::stable_sort(
      PortDefinitions.begin(), PortDefinitions.end(),
      [](const TPortDefinition& a, const TPortDefinition& b) { return a.MatrixIndex < b.MatrixIndex; });
  auto fail = [&](const std::string& text) {
    PortMessages.push_back(text);
    MessageDlg(text, mtError, {mbOK}, 0);
  };
  auto hasPort = [&](int shape, TDefinedPort::Kinds kind, TPortSide side) {
    return std::any_of(s.Ports.begin(), s.Ports.end(), [&](const TDefinedPort& p) {
      return p.Shape == shape && p.Kind == kind && (kind != TDefinedPort::Kinds::Edge || p.Side == side);
    });
  };
  auto inside = [](const TDefinedShape& shape, double px, double pz) {
    return PointInPolygon(px, pz, shape.Points.data(), static_cast<int>(shape.Points.size()));
  };
  for (const TPortDefinition& d : PortDefinitions) {
    const std::string n = std::to_string(s.Ports.size() + 1);
    if (d.Kind == TPortDefinition::Vertical) {
      if (d.Layer < 0 || static_cast<size_t>(d.Layer) >= s.Shapes.size() ||
          hasPort(d.Layer, TDefinedPort::Kinds::Via, TPortSide::Left)) {
        fail("Unable to define one of the vertical ports: port " + n + ": no shape " +
             std::to_string(d.Layer));
        continue;
      }
      TDefinedPort p;
      p.Kind = TDefinedPort::Kinds::Via;
      p.Shape = d.Layer;
      s.Ports.push_back(p);
      continue;
    }
    const int level = s.NSubs - 2 * d.Layer;
    auto find = [&](auto&& matches) {
      for (size_t i = 0; i < s.Shapes.size(); ++i)
        if (!s.Shapes[i].Via && s.Shapes[i].DLayer == level && matches(static_cast<int>(i), s.Shapes[i]))
          return static_cast<int>(i);
      return -1;
    };
    const double minX = std::min(d.X0, d.X1) * DefScaleX, minY = std::min(d.Y0, d.Y1) * DefScaleY;
    TDefinedPort p;
    if (d.Kind == TPortDefinition::Extension) {
      TPortSide side;
      double px, pz;
      if (d.X0 == d.X1 && d.X0 == 0)
        side = TPortSide::Left, px = 0, pz = minY;
      else if (d.X0 == d.X1)
        side = TPortSide::Right, px = s.BoxDimX, pz = minY;
      else if (d.Y0 == 0)
        side = TPortSide::Top, px = minX, pz = 0;
      else
        side = TPortSide::Bottom, px = minX, pz = s.BoxDimZ;
      const int shape = find([&](int i, const TDefinedShape& sh) {
        const bool onWall = side == TPortSide::Left    ? IsEqualRel(sh.Posx, 0)
                            : side == TPortSide::Right ? IsEqualRel(sh.Posx + sh.Dimx, s.BoxDimX)
                            : side == TPortSide::Top   ? IsEqualRel(sh.Posy, 0)
                                                       : IsEqualRel(sh.Posy + sh.Dimz, s.BoxDimZ);
        return onWall && inside(sh, px, pz) && !hasPort(i, TDefinedPort::Kinds::Edge, side);
      });
      // The reference plane is set whether or not a shape takes the port.
      s.DeEmbDistance[static_cast<size_t>(side)] = d.DeEmbedDistance * DefScaleZ;
      if (shape < 0) {
        static const char* const names[] = {"left", "right", "top", "bottom"};
        fail(std::string("Unable to define one of the ports on the ") + names[static_cast<int>(side)] +
             " hand side: port " + n + PortTail);
        continue;
      }
      p.Kind = TDefinedPort::Kinds::Edge, p.Shape = shape, p.Side = side;
    } else if (d.X0 == d.X1) {
      const int shape = find([&](int i, const TDefinedShape& sh) {
        return inside(sh, d.X0 * DefScaleX, minY) &&
               !hasPort(i, TDefinedPort::Kinds::InternalH, TPortSide::Left);
      });
      if (shape < 0) {
        fail("Unable to define one of internal edge port: port " + n + PortTail);
        continue;
      }
      p.Kind = TDefinedPort::Kinds::InternalH, p.Shape = shape;
      p.Orientation = !(d.Y0 < d.Y1);
      p.PosInHostCond = d.X0 * DefScaleX - s.Shapes[static_cast<size_t>(shape)].Posx;
    } else {
      const int shape = find([&](int i, const TDefinedShape& sh) {
        return inside(sh, minX, d.Y0 * DefScaleY) &&
               !hasPort(i, TDefinedPort::Kinds::InternalV, TPortSide::Left);
      });
      if (shape < 0) {
        fail("Unable to define one of the vertical internal ports: port " + n + PortTail);
        continue;
      }
      p.Kind = TDefinedPort::Kinds::InternalV, p.Shape = shape;
      p.Orientation = d.X0 < d.X1;
      p.PosInHostCond = d.Y0 * DefScaleY - s.Shapes[static_cast<size_t>(shape)].Posy;
    }
    s.Ports.push_back(p);
  }
}

HRESULT TOrlix::StructureDefinitionEnd() {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  // An end without a beginning has no definition to close: it would report geometry that was
  // never defined.
  if (!DefinitionOpen) return E_FAIL;
  return Guard([&] {
    DefinitionOpen = false;
    PortMessages.clear();
    PlacePorts();
    project_.Install(Structure);
    PortDefinitions.clear();
    DefMaterials.clear();
    if (!project_.UserFrequencies().empty()) project_.ApplySweepFields();
    project_.SetProjectModified(false);
    project_.HideMainWindow();
    SolutionState = SM_Frequency | SM_Geometry;
    return S_OK;
  });
}

} // namespace quelmar
