#include "fieldviews/ui/fieldviews_windows.h"

#include "frame/ui/window_frame.h"

namespace quelmar {

void InstallFieldviewsWindows(WindowFrame& /*frame*/) {}

} // namespace quelmar
