// The substrate window's hooks into the editor: the layer tabs follow every stack command, the
// port tools follow the selected tab, the 2.5D switch shows in the editor's menu and status bar,
// and a changed setting leaves one undo snapshot; the result-window commands join the frame's.
// Models only; installed with the core wiring.
#pragma once

#include <string>

#include "solver/run_reports.h" // AsymIndicatorState

namespace quelmar {

void InstallSubstrateWindowHooks();

// The substrate window's asymptotic-information indicator: its colour, the discard button
// (enabled for Available) and the hint. An edit and a project's file reach it through
// SolverHooks, a run through its presentation.
void ShowAsymptoticIndicator(AsymIndicatorState state, const std::string& hint);

} // namespace quelmar
