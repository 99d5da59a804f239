// The picture of the dielectric stack on the substrate window: one band per inner layer, its
// height in proportion to the thickness but kept between a minimum and a maximum number of
// pixels, a band for each wall (hatched red for a conductor, green for a magnetic wall), the
// items that hovering and clicking find, and the layer list beside it. Pure geometry in pixels
// (y grows downwards, rectangles include both edges); the window paints it. Layers are numbered
// 1..NSubs from the bottom; a layer named "@Null Layer" is neither listed nor drawn.
#pragma once

#include <string>
#include <vector>

#include "layout/shape.h"

namespace quelmar {

inline constexpr const char* NullLayerName = "@Null Layer";

// One item of the picture: its caption and data as display texts, its rectangle and the layer
// it stands for (a wall stands for the outer layer beyond it).
struct TImageItem {
  std::string tipo, er, sigma, tand, mu, t, Ny;
  TPixelRect rect;
  int index = 0;
};

enum class TBandStyle { Layer, Wall, ConductorWall, MagneticWall };

// A drawn band: the rectangle, how it is painted and the caption written at (2, TextTop).
struct TStackBand {
  TPixelRect rect;
  TBandStyle style = TBandStyle::Layer;
  std::string Caption;
  int TextTop = 0;
};

// An entry of the layer list: caption, icon (-1: none) and the layer it edits.
struct TStackListEntry {
  std::string Caption;
  int ImageIndex = -1;
  int Layer = 0;
};

struct TStackPicture {
  int Width = 0, Height = 0;
  std::vector<TStackBand> Bands; // in painting order
  std::vector<TImageItem> ImageItems;
  std::vector<TStackListEntry> ListView1;
};

// The picture of the present stack and walls for a W x H image; hmin, hmax limit a layer's
// height; textHeight is the height of the caption font.
TStackPicture DrawDielectricStack(int width, int height, int hmin, int hmax, int textHeight);
// The last item whose rectangle holds the point, -1 when none does.
int FindImageItem(const std::vector<TImageItem>& items, int x, int y);

} // namespace quelmar
