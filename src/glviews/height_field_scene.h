// The scene of the current graph and the far-field viewer: a height field whose heights point up
// the scene's Y axis, three grids from -1 to 1 in steps of 0.1 (red in the plane X = 0, green in
// Y = 0, blue in Z = 0), the light at (30, 50, 100) and the camera at (3, 4, 8) aimed at the
// origin, on black.
#pragma once

#include "glviews/scene.h"

namespace quelmar {

struct THeightFieldScene {
  TSceneNode* Field = nullptr;
  TSceneNode* Grids[3] = {nullptr, nullptr, nullptr};
};

THeightFieldScene BuildHeightFieldScene(TScene& scene, THeightFieldSpec spec);

} // namespace quelmar
