// Edits of whole shapes: mirroring a polygon about its own centre line (its bounding box stays
// put), merging two shapes of a level into one polygon, and aligning one shape's left or top
// edge to another's near or far edge. Merge and align are two-step commands: the first use
// remembers the selected shape itself (not its list position, which deletes, undos and sorts
// change), the second use with another shape selected performs the edit. Every edit that
// changes geometry marks the project modified and drops the stored results. Lengths in metres.
#pragma once

namespace quelmar {

class TFmEditShape;
class TMyShape;

inline constexpr const char* MergeSecondStepText =
    "Now repeat with the shape to merge with this one, selecting \"Merge Shapes\" again";
inline constexpr const char* AlignSecondStepText =
    "Now repeat with the shape to align with this one, selecting \"Align\" again";
inline constexpr const char* AlignLeftQuestion =
    "Do you wish to align on the left side of the second object? (if "
    "you select \"no\" alignment will be on the right)";
inline constexpr const char* AlignTopQuestion =
    "Do you wish to align on the top side of the second object (if you "
    "select \"no\" alignment will be on the bottom)?";

// Mirror a polygon (rectangles and nothing are ignored) in x or in z. The mirrored coordinate's
// vertex expressions are dropped: they describe the unmirrored outline.
void Mirrorx(TFmEditShape& e, TMyShape* shape);
void Mirrory(TFmEditShape& e, TMyShape* shape);

// The two-step commands with the selected shape (none: nothing happens).
void MergePolygon1Click(TFmEditShape& e, TMyShape* selected);
void AlignRectangleinxtootherrectangle1Click(TFmEditShape& e, TMyShape* selected);
void AlignRectangleinztootherrectangle1Click(TFmEditShape& e, TMyShape* selected);

} // namespace quelmar
