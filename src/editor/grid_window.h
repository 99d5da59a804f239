// Grid (GridForm1): the grid dialog's model. The box is divided into GridX x GridZ cells; new
// rectangles and vertices snap to them while "Fit in Grid" is ticked. A cell count must be a
// whole number of at least 1 and must not exceed the picture's pixels; a count that breaks this
// is refused with a message and the field shows the count in force again.
#pragma once

#include <string>

#include "platform/edit_field.h"

namespace quelmar {

inline constexpr int GridHelpContext = 1700;

class TGridForm1 {
public:
  bool CkFit = true;      // "&Fit in Grid"
  bool CbShowGrid = true; // "&Show Grid": whether grid dots are drawn
  TEditField EGridx{"32"}, EGridz{"32"};
  int ModalResult = 0;

  // Leaving a field, with the picture's width or height [px]: false when refused (the field
  // shows GridX or GridZ again). A text that is no integer throws EConvertError.
  bool EGridxExit(int pictureWidth);
  bool EGridzExit(int pictureHeight);
  // OK closes only with counts of at least 1 in both fields.
  void BOkClick();
  void BCancelClick();
};

extern TGridForm1 GridForm1;

} // namespace quelmar
