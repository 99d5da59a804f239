// A file dialog of the program shows its columns whole: the size, the type ("plain text
// document") and the date as wide as their texts, the name taking the rest of a dialog wide
// enough for all four.
#pragma once

class QWidget;

namespace quelmar {

// For a file dialog about to open (anything else is left alone).
void ShowFileDialogColumnsWhole(QWidget& dialog);

} // namespace quelmar
