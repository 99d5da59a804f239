/*
 * Forwards requests from the layout and project layers to the single FmEditShape model or to the
 * editor wiring's functions, keeping no state of its own.
 */
#include "editor/editor_services.h"

#include "editor/edit_shape_window.h"
#include "editor/editor_wiring.h"

namespace quelmar {

void TEditorLayoutServices::SetStatusText(const std::string& text) {
  ShowEditorStatus(text);
}
void TEditorLayoutServices::DrawShapes(bool with3D) {
  FmEditShape.DrawShapes(with3D);
}
void TEditorLayoutServices::PortsChanged(int portCount) {
  FmEditShape.PortsChanged(portCount);
}
void TEditorLayoutServices::ShapeRemoving(TMyShape* shape) {
  FmEditShape.ShapeRemoving(shape);
}
// With no dialog hook installed the result is 0, which differs from OK (1), Cancel (2) and delete
// (20).
int TEditorLayoutServices::ShowPortDialog(TPortDialog& dialog, TEdgePort& port) {
  return FmEditShape.ShowPortDialog ? FmEditShape.ShowPortDialog(dialog, port) : 0;
}

void TEditorProjectServices::LayoutLoaded() {
  FmEditShape.LayoutLoaded();
}
void TEditorProjectServices::DisableResultCommands() {
  DisableEditorResultCommands();
}

} // namespace quelmar
