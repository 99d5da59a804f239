/*
 * Empties a scene and builds a height field with three reference grids in it, setting camera,
 * light and background anew. The returned pointers refer to nodes owned by the scene, so the next
 * build, which clears them, makes earlier ones invalid.
 */
#include "glviews/height_field_scene.h"

namespace quelmar {

THeightFieldScene BuildHeightFieldScene(TScene& scene, THeightFieldSpec spec) {
  scene.Root.Children.clear();
  scene.Background = {0, 0, 0, 1};
  scene.Light = {30, 50, 100};
  scene.Camera = TCamera{};
  scene.Camera.Position = {3, 4, 8};
  scene.Camera.Up = {0, 1, 0};
  scene.Camera.FocalLength = 125;
  THeightFieldScene out;
  TSceneNode& field = scene.Root.Add(TSceneKind::HeightField);
  field.Direction = {0, 1, 0};
  field.UpVector = {1, 0, 0};
  field.ShowAxes = true;
  field.Field = std::move(spec);
  out.Field = &field;
  const TColor4 colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (int g = 0; g < 3; ++g) {
    TSceneNode& grid = scene.Root.Add(TSceneKind::Lines);
    grid.Material.Colour = colours[g];
    // Counting in integers gives 21 positions, both ends included, without adding up rounding
    // errors. Each position adds two lines, so a grid has 42 lines and 84 nodes.
    for (int k = 0; k <= 20; ++k) {
      const double a = -1 + 0.1 * k;
      // Two families of lines across the grid's plane.
      grid.Nodes.push_back(g == 0 ? TVec3{0, a, -1} : g == 1 ? TVec3{a, 0, -1} : TVec3{a, -1, 0});
      grid.Nodes.push_back(g == 0 ? TVec3{0, a, 1} : g == 1 ? TVec3{a, 0, 1} : TVec3{a, 1, 0});
      grid.Nodes.push_back(g == 0 ? TVec3{0, -1, a} : g == 1 ? TVec3{-1, 0, a} : TVec3{-1, a, 0});
      grid.Nodes.push_back(g == 0 ? TVec3{0, 1, a} : g == 1 ? TVec3{1, 0, a} : TVec3{1, a, 0});
    }
    out.Grids[g] = &grid;
  }
  return out;
}

} // namespace quelmar
