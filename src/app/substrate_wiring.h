// The substrate window's hooks into the editor: the layer tabs follow every stack command, the
// port tools follow the selected tab, the 2.5D switch shows in the editor's menu and status bar,
// and a changed setting leaves one undo snapshot; the result-window commands join the frame's.
// Models only; installed with the core wiring.
#pragma once

namespace quelmar {

void InstallSubstrateWindowHooks();

} // namespace quelmar
