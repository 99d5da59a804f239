// Where Window > Default puts the shown windows it does not place itself (the log, the charts, the
// field views), around the three standing children it places. Pure geometry in pixels of the
// frame's area (its top left corner is 0, 0); a window's title bar is its top TitleHeight pixels.
#pragma once

#include <cstddef>
#include <vector>

namespace quelmar {

struct WindowGeometry {
  int Width = 0;
  int Height = 0;
  int Left = 0;
  int Top = 0;
  bool operator==(const WindowGeometry&) const = default;
};

struct RowWindow {
  int Width = 0; // its own
  int MinWidth = 0;
  int MinHeight = 0;
  int NeedWidth = 0; // to be read (a log's lines): narrowed no further where the row has room
};
struct RowPlace {
  std::size_t Window = 0; // index into the windows given
  WindowGeometry At;
  bool operator==(const RowPlace&) const = default;
};

// Windows in a row along the bottom of `row`, all as high as the row or as the tallest minimum
// height among them. Each keeps its own width while the row has room, the row then ending at its
// right; else the wider ones narrow first, none below its minimum width. When even their minimum
// widths do not fit they overlap, left to right from the widest to the narrowest, each in front of
// the one before and each showing the same share of its width (the last all of it), so that every
// title shows its start; a minimum wider than the row reaches past its right, up to `rightLimit`.
// A window keeps the width it needs (NeedWidth) where the row holds it whole with every other
// window more than half in sight: such windows stand side by side at the row's right, in front
// of the others, the largest needs kept first. Windows whose minimum heights fit the row's height
// one above the other share a column. The result lists the windows in the order they are brought
// to the front.
std::vector<RowPlace> ArrangeInRow(const std::vector<RowWindow>& windows, const WindowGeometry& row,
                                   int rightLimit);

// The share of each window (back to front) that no window in front of it covers, inside an area
// of areaWidth x areaHeight; and the share of its title bar in sight, 0 when the title's start
// (its icon) is covered.
struct WindowSight {
  double Body = 0;
  double Title = 0;
};
std::vector<WindowSight> SightOf(const std::vector<WindowGeometry>& backToFront, int areaWidth,
                                 int areaHeight, int titleHeight);

// The default arrangement of the other windows. The editor keeps its left, top and width and ends
// where a band along the area's bottom begins; the band holds the others side by side or
// overlapping (ArrangeInRow), reaching from the editor's column over the data browser only as far
// as that helps. A window too tall for the band (a chart readable only at a larger height) stands
// behind it, below the editor's tool bar, and the editor then ends a little above the band so
// that a click in the editor leaves a strip of it in sight. Each window is given at least the
// height of its title and a body of LeastBodyHeight. Among the bands tried the one kept shows
// every title, then shows the most windows with the width they need to be read in sight (their
// NeedWidth, else their minimum; counted where every window then shows more than half and none is
// lost behind the editor once that comes to the front), then shows the most of the least seen
// window, then leaves every window in sight after the editor comes to the front, then gives the
// editor the most height.
inline constexpr int LeastBodyHeight = 200;
struct OthersInput {
  int AreaWidth = 0;
  int AreaHeight = 0;
  WindowGeometry Editor;              // its place when no other window is shown
  int EditorBars = 0;                 // from the editor's top to the bottom of its tool bar
  int TitleHeight = 0;                // of the windows arranged
  std::vector<WindowGeometry> Placed; // the standing windows besides the editor, back to front
  std::vector<RowWindow> Others;      // the windows to arrange
};
struct OthersArrangement {
  int EditorHeight = 0;
  std::vector<RowPlace> Places; // in the order brought to the front
};
OthersArrangement ArrangeOthers(const OthersInput& input);

} // namespace quelmar
