// The rectangle tool's hint and its press-drag-release road beside the two clicks.
#pragma once

namespace quelmar {

class TFmEditShape;

inline constexpr const char* RectangleToolHint = "Click a first time in order to set the upper left corner, "
                                                 "and a second time to set the lower right corner";

// The release of a press-drag-release whose press set the first corner: the two points are
// opposite corners in whichever direction the drag went.
void RectangleDragReleased(TFmEditShape& e);

} // namespace quelmar
