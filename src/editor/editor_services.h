// The editor's part of what the layers below ask of the windows: the layout's status text,
// redraw, shape release, port-list refresh and port dialog (over the solver's evaluation), and
// the project's loaded layout and result commands. The program's composition builds on these;
// tests of the editor hand them in.
#pragma once

#include "project/project_services.h"
#include "solver/solver_unit.h"

namespace quelmar {

class TEditorLayoutServices : public TSolverLayoutServices {
public:
  void SetStatusText(const std::string& text) override;
  void DrawShapes(bool with3D) override;
  void PortsChanged(int portCount) override;
  void ShapeRemoving(TMyShape* shape) override;
  int ShowPortDialog(TPortDialog& dialog, TEdgePort& port) override;
};

class TEditorProjectServices : public TProjectServices {
public:
  // The editor draws every loaded layout, which also counts its conductor levels.
  void LayoutLoaded() override;
  void DisableResultCommands() override;
};

} // namespace quelmar
