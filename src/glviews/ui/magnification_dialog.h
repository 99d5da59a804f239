// TDlgMagnification, "Scale Dimensions by Magnification Factors": three factor fields and Ok.
#pragma once

#include <QWidget>

#include "glviews/magnification.h"

namespace quelmar {

// Shows the factors, runs the dialog and takes the three fields however it is closed; a field
// that does not evaluate throws and changes nothing.
void ShowMagnificationDialog(QWidget* parent, TMagFactors& factors);

} // namespace quelmar
