// The field views' part of the desktop program: the field windows as data-browser document
// kinds and their commands.
#pragma once

namespace quelmar {

class WindowFrame;

void InstallFieldviewsWindows(WindowFrame& frame);

} // namespace quelmar
