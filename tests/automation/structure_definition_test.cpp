#include <gtest/gtest.h>

#include "automation/orlix_server.h"
#include "automation_fakes.h"
#include "platform/dialogs.h"

namespace quelmar {
namespace {

using test::FakeProject;

// The host passes only the properties whose bits are set, in increasing bit order.
constexpr std::int32_t ShapeBits = SP_MatlIndex | SP_MeshIndex | SP_LayerIndex | SP_Thickness;
constexpr std::int32_t PortBits =
    SP_MatlIndex | SP_MeshIndex | SP_LayerIndex | SP_MatrixIndex | SP_DeEmbedDist;

struct Definition {
  FakeProject project;
  TOrlix server{project};
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  ~Definition() { SetDialogService(previous); }

  std::int32_t Material(const std::string& name, std::int32_t type, std::int32_t bits = 0,
                        std::vector<double> values = {}) {
    std::int32_t index = -1;
    EXPECT_EQ(server.AddMaterial(name, 0x123456, bits, type, static_cast<std::int32_t>(values.size()), values,
                                 index),
              S_OK);
    return index;
  }
  std::int32_t Layer(std::int32_t material, std::int32_t thickness) {
    std::int32_t index = -1;
    EXPECT_EQ(server.AddDielectricLayer(SP_MatlIndex | SP_Thickness, 2, {material, thickness}, index), S_OK);
    return index;
  }
  HRESULT Shape(std::int32_t material, std::int32_t layer, std::vector<std::int32_t> x,
                std::vector<std::int32_t> y, std::int32_t& index, std::int32_t thickness = 0) {
    return server.AddPlanarShape(ShapeBits, 4, {material, 0, layer, thickness},
                                 static_cast<std::int32_t>(x.size()), x, y, index);
  }
};

TEST(StructureDefinition, CallsThatNeedTheDefinitionPhaseFailOutsideIt) {
  Definition d;
  std::int32_t out = 0;
  const std::vector<std::int32_t> props{0, 0, 1, 0}, xs{0, 10, 10}, ys{0, 0, 10};
  for (HRESULT hr : {d.server.AddMeshingSpec(MS_Default, out), d.server.AddDielectricLayer(5, 2, {0, 1}, out),
                     d.server.AddEnclosure(100, 100, 16, 16), d.server.AddBoundary(EB_Up, 0, out),
                     d.server.AddPlanarShape(ShapeBits, 4, props, 3, xs, ys, out),
                     d.server.AddPlanarVia(ShapeBits, 4, props, 3, xs, ys, out),
                     d.server.AddPlanarExtensionPort(PortBits, 4, props, {0, 0}, {0, 1}, out),
                     d.server.AddInternalEdgePort(PortBits, 4, props, {0, 0}, {0, 1}, out),
                     d.server.AddVerticalPort(0, 1, out)})
    EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(d.server.DefineScale(1e-6, 1e-6, 1e-6), S_OK);
  EXPECT_EQ(d.Material("air", MT_Dielectric), 0);
  // End without Begin has no definition to close: it fails and claims no geometry.
  EXPECT_EQ(d.server.StructureDefinitionEnd(), E_FAIL);
  EXPECT_EQ(d.project.Installs, 0);
  EXPECT_EQ(d.server.SolutionState, 0);
  EXPECT_EQ(d.server.DefMaterials.size(), 1u);
}

TEST(StructureDefinition, ArgumentsOutsideAPhysicalRangeAreRefusedAndChangeNothing) {
  Definition d;
  ASSERT_EQ(d.server.StructureDefinitionBegin(), S_OK);
  ASSERT_EQ(d.server.DefineScale(1e-6, 1e-6, 1e-6), S_OK);
  const std::int32_t sub = d.Material("sub", MT_Dielectric, MP_Er, {2.2});
  std::int32_t spec = -1, index = -1;
  ASSERT_EQ(d.server.AddMeshingSpec(MS_Default, spec), S_OK);
  d.Layer(sub, 100);
  ASSERT_EQ(d.server.AddEnclosure(1000, 1000, 32, 32), S_OK);
  const TDefinedStructure before = d.server.Structure;
  const std::int32_t big = 2147483647; // host units of 1 um: 2,147 m
  const std::int32_t layerBits = SP_MatlIndex | SP_Thickness;
  const std::vector<std::int32_t> shapeProps{sub, 0, 1, 0}, portProps{sub, 0, 1, 1, big};
  const std::pair<const char*, HRESULT> cases[] = {
      {"divisions 2^31-1", d.server.AddEnclosure(1000, 1000, big, big)},
      {"a grid finer than the drawing", d.server.AddEnclosure(1000, 1000, 1282, 32)},
      {"a 2,147 m box", d.server.AddEnclosure(big, big, 32, 32)},
      {"a 2,147 m substrate", d.server.AddDielectricLayer(layerBits, 2, {sub, big}, index)},
      {"a negative layer", d.server.AddDielectricLayer(layerBits, 2, {sub, -1}, index)},
      {"negative permittivity", d.server.AddMaterial("neg", 0, MP_Er, MT_Dielectric, 1, {-4}, index)},
      {"zero permeability", d.server.AddMaterial("mu0", 0, MP_Ur, MT_Dielectric, 1, {0}, index)},
      {"gain", d.server.AddMaterial("gain", 0, MP_Tand, MT_Dielectric, 1, {-0.01}, index)},
      {"negative conductivity", d.server.AddMaterial("sig", 0, MP_Sigma, MT_Dielectric, 1, {-1}, index)},
      {"negative resistance",
       d.server.AddMaterial("dc", 0, MP_DC_Resistance, MT_RealCond, 1, {-1e-8}, index)},
      {"a name of 257 bytes",
       d.server.AddMaterial(std::string(MaxNameBytes + 1, 'n'), 0, MP_Er, MT_Dielectric, 1, {2}, index)},
      {"a shape right of the box", d.Shape(sub, 1, {900, 1001, 1001}, {0, 0, 10}, index)},
      {"a shape above the box", d.Shape(sub, 1, {0, 10, 10}, {-1, -1, 10}, index)},
      // The drawing has 640 pixels across each side, 1.5625 um each.
      {"a strip narrower than a pixel", d.Shape(sub, 1, {0, 1000, 1000, 0}, {500, 500, 501, 501}, index)},
      {"a via narrower than a pixel",
       d.server.AddPlanarVia(ShapeBits, 4, shapeProps, 4, {500, 501, 501, 500}, {0, 0, 1000, 1000}, index)},
      {"a 2,147 m conductor",
       d.server.AddPlanarShape(ShapeBits, 4, {sub, 0, 1, big}, 3, {0, 10, 10}, {0, 0, 10}, index)},
      {"a 2,147 m reference plane",
       d.server.AddPlanarExtensionPort(PortBits, 5, portProps, {0, 0}, {400, 600}, index)},
  };
  for (const auto& [what, hr] : cases)
    EXPECT_EQ(hr, E_INVALIDARG) << what;
  const TDefinedStructure& after = d.server.Structure;
  EXPECT_EQ(after.BoxDimX, before.BoxDimX);
  EXPECT_EQ(after.GridX, before.GridX);
  EXPECT_EQ(after.NSubs, before.NSubs);
  EXPECT_TRUE(after.Shapes.empty());
  EXPECT_TRUE(d.server.PortDefinitions.empty());
  EXPECT_EQ(d.server.DefMaterials.size(), 1u);
  // The walls themselves are in the box, and the box cannot shrink from under a shape.
  EXPECT_EQ(d.Shape(sub, 1, {0, 1000, 1000, 0}, {0, 0, 1000, 1000}, index), S_OK);
  EXPECT_EQ(d.server.AddEnclosure(500, 1000, 32, 32), E_INVALIDARG);
  EXPECT_EQ(d.server.Structure.BoxDimX, before.BoxDimX);
  // Nor grow so far that a shape in it narrows below a pixel of its drawing.
  EXPECT_EQ(
      d.server.AddPlanarVia(ShapeBits, 4, shapeProps, 4, {0, 1000, 1000, 0}, {500, 500, 502, 502}, index),
      S_OK);
  EXPECT_EQ(d.server.AddEnclosure(1000, 2000, 32, 32), E_INVALIDARG);
  EXPECT_EQ(d.server.Structure.BoxDimZ, before.BoxDimZ);
}

// Every project the definition builds opens again: a scale that could not reach the narrowest box
// a project file holds, or a unit longer than any structure, is refused, and so is a box
// narrower than that.
TEST(StructureDefinition, ScalesAndBoxesWhoseProjectsCouldNotBeReadBackAreRefused) {
  const struct {
    double scale;
    HRESULT result;
  } scales[] = {{1e-300, E_INVALIDARG}, {1e-19, E_INVALIDARG}, {1e-18, S_OK},    {1e-6, S_OK},
                {1000, S_OK},           {1001, E_INVALIDARG},  {0, E_INVALIDARG}};
  for (const auto& c : scales) {
    Definition d;
    EXPECT_EQ(d.server.DefineScale(c.scale, 1e-6, 1e-6), c.result) << c.scale;
    EXPECT_EQ(d.server.DefScaleX, c.result == S_OK ? c.scale : 1.0);
    EXPECT_EQ(d.server.DefineScale(1e-6, 1e-6, c.scale), c.result) << c.scale;
    EXPECT_EQ(d.server.DefScaleZ, c.result == S_OK ? c.scale : 1.0);
  }
  Definition d;
  ASSERT_EQ(d.server.StructureDefinitionBegin(), S_OK);
  ASSERT_EQ(d.server.DefineScale(1e-15, 1e-15, 1e-15), S_OK);
  const double box = d.server.Structure.BoxDimX;
  EXPECT_EQ(d.server.AddEnclosure(999999, 2000000, 32, 32), E_INVALIDARG); // 1 nm less 1 fm wide
  EXPECT_EQ(d.server.Structure.BoxDimX, box);
  EXPECT_EQ(d.server.AddEnclosure(1000001, 2000000, 32, 32), S_OK);
  EXPECT_NEAR(d.server.Structure.BoxDimX, 1e-9, 1e-14);
}

// Meshing lists the contacts of every pair of shapes whose boxes meet: shapes piled on each other
// are refused once their pairs would outgrow the memory a run may use, apart ones still fit.
TEST(StructureDefinition, OverlappingShapesBeyondTheMemoryARunMayUseAreRefused) {
  Definition d;
  d.project.Memory = 2 * 100 * ContactPairBytes; // room for 100 pairs
  ASSERT_EQ(d.server.StructureDefinitionBegin(), S_OK);
  ASSERT_EQ(d.server.DefineScale(1e-6, 1e-6, 1e-6), S_OK);
  const std::int32_t sub = d.Material("sub", MT_Dielectric, MP_Er, {2.2});
  std::int32_t spec = -1, index = -1;
  ASSERT_EQ(d.server.AddMeshingSpec(MS_Default, spec), S_OK);
  d.Layer(sub, 100);
  ASSERT_EQ(d.server.AddEnclosure(10000, 10000, 32, 32), S_OK);
  // Strips shifted by a step: shape k meets the k before it, k (k + 1) / 2 pairs in all.
  int accepted = 0;
  HRESULT refused = S_OK;
  for (int k = 0; k < 30 && refused == S_OK; ++k) {
    const std::int32_t x0 = 100 * k;
    refused = d.Shape(sub, 1, {x0, x0 + 5000, x0 + 5000, x0}, {0, 0, 1000, 1000}, index);
    if (refused == S_OK) ++accepted;
  }
  EXPECT_EQ(refused, E_INVALIDARG);
  EXPECT_EQ(accepted, 14); // 14 strips: 91 pairs; the 15th would make 105
  EXPECT_EQ(d.server.Structure.Shapes.size(), 14u);
  // A shape that meets none adds no pair.
  EXPECT_EQ(d.Shape(sub, 1, {0, 1000, 1000, 0}, {5000, 5000, 6000, 6000}, index), S_OK);
  // A new definition starts counting again.
  ASSERT_EQ(d.server.StructureDefinitionBegin(), S_OK);
  ASSERT_EQ(d.server.AddMeshingSpec(MS_Default, spec), S_OK);
  EXPECT_EQ(d.server.AddEnclosure(10000, 10000, 32, 32), S_OK);
  d.Layer(sub, 100);
  EXPECT_EQ(d.Shape(sub, 1, {0, 5000, 5000, 0}, {0, 0, 1000, 1000}, index), S_OK);
}

TEST(StructureDefinition, MaterialsAreFoundByNameInAnyCaseAndTakeOnlyTheirBits) {
  Definition d;
  const std::int32_t bits = MP_Er | MP_ErX | MP_Tand | MP_DC_Resistance | MP_RF_Impedance;
  EXPECT_EQ(d.Material("Alumina", MT_Dielectric, bits, {9.8, 99, 1e-4, 2e-8, 0.01}), 0);
  EXPECT_EQ(d.Material("ALUMINA", MT_RealCond, MP_Er, {3}), 0);
  ASSERT_EQ(d.server.DefMaterials.size(), 1u);
  const TMaterialDefinition& m = d.server.DefMaterials[0];
  EXPECT_EQ(m.MaterialType, MT_Dielectric);
  EXPECT_EQ(m.Er, 9.8);
  EXPECT_EQ(m.Tand, 1e-4);
  EXPECT_EQ(m.Ur, 1);
  EXPECT_EQ(m.DCResistance, 2e-8);
  EXPECT_EQ(m.RFImpedance, 0.01);
  std::int32_t index = -1;
  // More bits than values, or a count that is not the array's length.
  EXPECT_EQ(d.server.AddMaterial("x", 0, MP_Er | MP_Tand, MT_Dielectric, 1, {2}, index), E_INVALIDARG);
  EXPECT_EQ(d.server.AddMaterial("x", 0, MP_Er, MT_Dielectric, 2, {2}, index), E_INVALIDARG);
}

// The names the server keeps are bounded: as many materials as a definition may have, each named
// up to the longest name, and no more; a name already there still gives its index.
TEST(StructureDefinition, MaterialsAreBoundedInNumberAndNameLength) {
  Definition d;
  const std::string longest(MaxNameBytes, 'm');
  EXPECT_EQ(d.Material(longest, MT_Dielectric, MP_Er, {2}), 0);
  for (std::size_t k = 1; k < MaxMaterials; ++k)
    ASSERT_EQ(d.Material(std::to_string(k), MT_Dielectric, MP_Er, {2}), static_cast<std::int32_t>(k));
  std::int32_t index = -1;
  EXPECT_EQ(d.server.AddMaterial("one more", 0, MP_Er, MT_Dielectric, 1, {2}, index), E_INVALIDARG);
  EXPECT_EQ(d.Material("7", MT_Dielectric, MP_Er, {2}), 7);
  EXPECT_EQ(d.Material(std::string(MaxNameBytes, 'M'), MT_Dielectric, MP_Er, {2}), 0);
  EXPECT_EQ(d.server.DefMaterials.size(), MaxMaterials);
}

TEST(StructureDefinition, LayersStackWithTheFirstOnTopAndThinCopiesBetween) {
  Definition d;
  ASSERT_EQ(d.server.StructureDefinitionBegin(), S_OK);
  ASSERT_EQ(d.server.DefineScale(1e-6, 1e-6, 1e-6), S_OK);
  const std::int32_t a = d.Material("a", MT_Dielectric, MP_Er, {2});
  const std::int32_t b = d.Material("b", MT_Dielectric, MP_Er, {3});
  const std::int32_t c = d.Material("c", MT_Dielectric, MP_Er, {4});
  const TDefinedStructure& s = d.server.Structure;
  std::vector<int> nsubs;
  EXPECT_EQ(d.Layer(a, 100), 0);
  nsubs.push_back(s.NSubs);
  EXPECT_EQ(d.Layer(b, 200), 1);
  nsubs.push_back(s.NSubs);
  EXPECT_EQ(d.Layer(c, 300), 2);
  nsubs.push_back(s.NSubs);
  EXPECT_EQ(nsubs, (std::vector<int>{5, 5, 7}));
  // Bottom to top: wall layer, c, thin copy of c, b, thin copy of b, a, wall layer.
  const double eps[] = {0, 1, 4, 4, 3, 3, 2, 1};
  const double h[] = {0, 1e-3, 300e-6, 1e-9, 200e-6, 1e-9, 100e-6, 1e-3};
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(s.Layers[i].Eps, eps[i]) << "layer " << i;
    EXPECT_DOUBLE_EQ(s.Layers[i].H, h[i]) << "layer " << i;
  }
  EXPECT_EQ(s.LayerTabs, (std::vector<std::string>{"Layer 1", "Layer 2", "Layer 3", "Layer 4"}));
  EXPECT_EQ(s.LayerNames.size(), 7u);
  EXPECT_EQ(s.CurrentDLayer, 5);

  // Up to 24 layers fit in the stack; the 25th is refused and changes nothing.
  for (int i = 3; i < 24; ++i)
    d.Layer(a, 10);
  EXPECT_EQ(s.NSubs, 49);
  std::int32_t index = -1;
  EXPECT_EQ(d.server.AddDielectricLayer(SP_MatlIndex | SP_Thickness, 2, {a, 10}, index), E_INVALIDARG);
  EXPECT_EQ(s.NSubs, 49);
  EXPECT_EQ(d.server.AddDielectricLayer(SP_MatlIndex | SP_Thickness, 2, {7, 10}, index), E_INVALIDARG);
}

TEST(StructureDefinition, BoundariesMapToWallFlagsAndTheOuterLayer) {
  struct Case {
    std::int32_t type;
    double rfImpedance;
    bool closed, open;
    int radio;
    double wallEps, wallSigma;
  };
  // A magnetic wall closes the box with a conductor; a surface impedance of zero is a conductor
  // too (its layer conductivity would be infinite); 1 ohm gives π·μ0 / 1² S/m.
  const Case cases[] = {
      {MT_PEC_Cond, 0, true, false, 0, 1, 0},      {MT_BoundPEC, 0, true, false, 0, 1, 0},
      {MT_BoundPMW, 0, true, false, 0, 1, 0},      {MT_RealCond, 0, true, false, 0, 1, 0},
      {MT_BoundABS, 0, false, true, 1, 1, 0},      {MT_BoundNone, 0, false, false, 2, 2.2, 0},
      {MT_Dielectric, 0, false, false, 2, 5, 0.5}, {MT_BoundSI, 1, false, false, 2, 1, 3.947841760435743e-6},
      {MT_BoundSI, 0, true, false, 0, 1, 0},
  };
  for (const Case& c : cases) {
    for (std::int32_t side : {EB_Up, EB_Down}) {
      Definition d;
      ASSERT_EQ(d.server.StructureDefinitionBegin(), S_OK);
      d.Layer(d.Material("sub", MT_Dielectric, MP_Er, {2.2}), 100);
      d.Layer(0, 100);
      const std::int32_t wall =
          d.Material("wall", c.type, MP_Er | MP_Sigma | MP_RF_Impedance, {5, 0.5, c.rfImpedance});
      std::int32_t index = -1;
      ASSERT_EQ(d.server.AddBoundary(side, wall, index), S_OK);
      EXPECT_EQ(index, 0);
      const TDefinedStructure& s = d.server.Structure;
      const bool top = side == EB_Up;
      const std::string what = "type " + std::to_string(c.type) + (top ? " top" : " bottom");
      EXPECT_EQ(top ? s.TopWallClosed : s.BottomWallClosed, c.closed) << what;
      EXPECT_EQ(top ? s.TopWallOpen : s.BottomWallOpen, c.open) << what;
      EXPECT_FALSE(top ? s.TopWallPMC : s.BottomWallPMC) << what;
      EXPECT_EQ(top ? s.RadioTop : s.RadioBottom, c.radio) << what;
      const TDefinedLayer& outer = s.Layers[top ? s.NSubs : 1];
      EXPECT_DOUBLE_EQ(outer.Eps, c.wallEps) << what;
      EXPECT_DOUBLE_EQ(outer.Sigma, c.wallSigma) << what;
      EXPECT_TRUE(std::isfinite(outer.Sigma));
    }
  }
  Definition d;
  ASSERT_EQ(d.server.StructureDefinitionBegin(), S_OK);
  std::int32_t index = -1;
  EXPECT_EQ(d.server.AddBoundary(EB_Up, 0, index), E_INVALIDARG); // no material 0 yet
}

TEST(StructureDefinition, EnclosureScalesToMetresAndHalvesTheDivisions) {
  Definition d;
  ASSERT_EQ(d.server.StructureDefinitionBegin(), S_OK);
  ASSERT_EQ(d.server.DefineScale(1e-6, 1e-6, 1e-6), S_OK);
  ASSERT_EQ(d.server.AddEnclosure(1000, 500, 64, 33), S_OK);
  EXPECT_DOUBLE_EQ(d.server.Structure.BoxDimX, 1e-3);
  EXPECT_DOUBLE_EQ(d.server.Structure.BoxDimZ, 0.5e-3);
  EXPECT_EQ(d.server.Structure.GridX, 32);
  EXPECT_EQ(d.server.Structure.GridZ, 16);
  for (auto [x, y, dx, dy] : {std::array{0, 5, 4, 4}, std::array{5, 5, 1, 4}, std::array{5, -5, 4, 4}})
    EXPECT_EQ(d.server.AddEnclosure(x, y, dx, dy), E_INVALIDARG);
  EXPECT_EQ(d.server.DefineScale(0, 1, 1), E_INVALIDARG);
  EXPECT_EQ(d.server.DefineScale(1, std::nan(""), 1), E_INVALIDARG);
}

TEST(StructureDefinition, ShapesLandOnTheirLevelWithAThicknessThatIsAlwaysFinite) {
  Definition d;
  ASSERT_EQ(d.server.StructureDefinitionBegin(), S_OK);
  ASSERT_EQ(d.server.DefineScale(1e-6, 1e-6, 1e-6), S_OK);
  const std::int32_t sub = d.Material("sub", MT_Dielectric, MP_Er, {2.2});
  // A surface impedance without a DC resistance: no thickness follows from the material.
  const std::int32_t sheet = d.Material("sheet", MT_RealCond, MP_RF_Impedance, {0.05});
  const std::int32_t copper =
      d.Material("copper", MT_RealCond, MP_DC_Resistance | MP_RF_Impedance, {1.7e-8, 1.0});
  std::int32_t spec = -1;
  ASSERT_EQ(d.server.AddMeshingSpec(MS_High, spec), S_OK);
  d.Layer(sub, 100);
  d.Layer(sub, 100);
  ASSERT_EQ(d.server.AddEnclosure(1000, 1000, 32, 32), S_OK);
  const TDefinedStructure& s = d.server.Structure;
  std::int32_t index = -1;
  const std::vector<std::int32_t> props{sheet, 0, 1, 0}, xs{0, 500, 500, 0}, ys{100, 100, 200, 200};
  ASSERT_EQ(d.server.AddPlanarShape(ShapeBits, 4, props, 4, xs, ys, index), S_OK);
  EXPECT_EQ(props, (std::vector<std::int32_t>{sheet, 0, 1, 0})); // the host's array is left alone
  ASSERT_EQ(s.Shapes.size(), 1u);
  const TDefinedShape& shape = s.Shapes[0];
  EXPECT_EQ(shape.DLayer, 3);
  EXPECT_TRUE(shape.Rectangle);
  EXPECT_EQ(shape.Colour, 0x123456u);
  EXPECT_DOUBLE_EQ(shape.Posy, 100e-6);
  EXPECT_DOUBLE_EQ(shape.Dimx, 500e-6);
  EXPECT_EQ(shape.numCellx, 64);
  EXPECT_DOUBLE_EQ(s.Layers[3].H, 1e-8);

  // Copper: 1 / ((π·μ0 / 1²) · 1.7e-8) = 1.49e4 m, the thickness the material rule gives.
  ASSERT_EQ(d.Shape(copper, 2, {0, 100, 100}, {0, 0, 100}, index), S_OK);
  EXPECT_EQ(index, 1); // the lower level sorts after the upper one
  EXPECT_NEAR(s.Layers[1].H, 1.0 / (3.947841760435743e-6 * 1.7e-8), 1e-6);
  EXPECT_DOUBLE_EQ(s.Shapes[1].Resistivity, 1.7e-8 * s.Layers[1].H);

  // A shape inside one already on its level is dropped, and the host is told which covers it.
  EXPECT_EQ(d.Shape(sheet, 1, {10, 20, 20}, {110, 110, 150}, index), S_FALSE);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(s.Shapes.size(), 2u);

  // Indices and lengths from the host are checked before use.
  EXPECT_EQ(d.Shape(9, 1, {0, 1, 1}, {0, 0, 1}, index), E_INVALIDARG);   // material past the end
  EXPECT_EQ(d.Shape(sub, 0, {0, 1, 1}, {0, 0, 1}, index), E_INVALIDARG); // level above the tabs
  EXPECT_EQ(d.Shape(sub, 3, {0, 1, 1}, {0, 0, 1}, index), E_INVALIDARG); // below the stack
  EXPECT_EQ(d.Shape(sub, 1, {0, 1}, {0, 0}, index), E_INVALIDARG);       // two points
  EXPECT_EQ(d.server.AddPlanarShape(ShapeBits, 4, {sub, 0, 1, 0}, 3, {0, 1, 1}, {0, 0}, index), E_INVALIDARG);
  EXPECT_EQ(d.server.AddPlanarShape(ShapeBits, 4, {sub, 5, 1, 0}, 3, {0, 1, 1}, {0, 0, 1}, index),
            E_INVALIDARG);
  EXPECT_EQ(s.Shapes.size(), 2u);
}

TEST(StructureDefinition, PortsFindTheirWallAndShapeAtTheEnd) {
  Definition d;
  d.project.Frequencies = {1, 2};
  ASSERT_EQ(d.server.StructureDefinitionBegin(), S_OK);
  ASSERT_EQ(d.server.DefineScale(1e-6, 1e-6, 1e-6), S_OK);
  const std::int32_t sub = d.Material("sub", MT_Dielectric, MP_Er, {2.2});
  std::int32_t spec = -1, index = -1;
  ASSERT_EQ(d.server.AddMeshingSpec(MS_Default, spec), S_OK);
  d.Layer(sub, 100);
  ASSERT_EQ(d.server.AddEnclosure(1000, 1000, 32, 32), S_OK);
  // A cross touching all four walls, and a patch in the middle.
  ASSERT_EQ(d.Shape(sub, 1, {0, 1000, 1000, 0}, {400, 400, 600, 600}, index), S_OK);
  ASSERT_EQ(d.Shape(sub, 1, {400, 600, 600, 400}, {0, 0, 1000, 1000}, index), S_OK);
  ASSERT_EQ(d.Shape(sub, 1, {700, 800, 800, 700}, {700, 700, 800, 800}, index), S_OK);
  auto port = [&](std::int32_t matrix, std::vector<std::int32_t> x, std::vector<std::int32_t> y,
                  bool internal = false) {
    const std::vector<std::int32_t> props{sub, 0, 1, matrix, 50};
    return internal ? d.server.AddInternalEdgePort(PortBits, 5, props, x, y, index)
                    : d.server.AddPlanarExtensionPort(PortBits, 5, props, x, y, index);
  };
  // Given out of matrix order: placed in matrix order.
  ASSERT_EQ(port(4, {400, 600}, {1000, 1000}), S_OK); // bottom
  ASSERT_EQ(port(1, {0, 0}, {400, 600}), S_OK);       // left
  ASSERT_EQ(port(3, {400, 600}, {0, 0}), S_OK);       // top
  ASSERT_EQ(port(2, {1000, 1000}, {400, 600}), S_OK); // right
  ASSERT_EQ(port(5, {0, 0}, {100, 200}), S_OK);       // left, but no shape is there
  ASSERT_EQ(port(6, {750, 750}, {700, 800}, true), S_OK);
  ASSERT_EQ(d.server.AddVerticalPort(7, 7, index), S_OK); // no shape 7
  ASSERT_EQ(d.server.StructureDefinitionEnd(), S_OK);

  ASSERT_EQ(d.project.Installs, 1);
  const auto& ports = d.project.Installed.Ports;
  ASSERT_EQ(ports.size(), 5u);
  const TPortSide sides[] = {TPortSide::Left, TPortSide::Right, TPortSide::Top, TPortSide::Bottom};
  const int shapes[] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ports[i].Kind, TDefinedPort::Kinds::Edge);
    EXPECT_EQ(ports[i].Side, sides[i]) << i;
    EXPECT_EQ(ports[i].Shape, shapes[i]) << i;
  }
  EXPECT_EQ(ports[4].Kind, TDefinedPort::Kinds::InternalH);
  EXPECT_EQ(ports[4].Shape, 2);
  EXPECT_FALSE(ports[4].Orientation);
  EXPECT_DOUBLE_EQ(ports[4].PosInHostCond, 50e-6);
  ASSERT_EQ(d.server.PortMessages.size(), 2u);
  EXPECT_EQ(d.server.PortMessages[0].rfind(
                "Unable to define one of the ports on the left hand side: port 5. Only one "
                "port per side may be attached to a single polygonal shape; If you need",
                0),
            0u);
  EXPECT_EQ(d.dialogs.Records().size(), 2u);
  for (double dist : d.project.Installed.DeEmbDistance)
    EXPECT_DOUBLE_EQ(dist, 50e-6);
  EXPECT_EQ(d.server.SolutionState, 3);
  EXPECT_EQ(d.project.SweepApplied, 1);
  EXPECT_FALSE(d.project.Modified);
  EXPECT_TRUE(d.server.DefMaterials.empty());
  EXPECT_TRUE(d.server.PortDefinitions.empty());
}

} // namespace
} // namespace quelmar
