// "Stay on Top" of a window: its frame in the multiple-document area (or the window itself when
// it stands alone) kept above its siblings, or not.
#pragma once

class QWidget;

namespace quelmar {

void ApplyStayOnTop(QWidget* window, bool on);

} // namespace quelmar
