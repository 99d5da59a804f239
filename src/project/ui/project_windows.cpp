/*
 * Hands the frame a creation callback for each project window, keyed by name. Three of the
 * callbacks also fill a DataFormServices entry, so that entry is set here only once its window has
 * been created. The services keep plain pointers, so the windows must outlive their use.
 */
#include "project/ui/project_windows.h"

#include "frame/ui/main_window.h"
#include "frame/ui/window_frame.h"
#include "project/analysis_settings.h"
#include "project/substrate_window.h"
#include "project/ui/project_dialogs.h"
#include "project/ui/substrate_window.h"

namespace quelmar {

void InstallProjectWindows(WindowFrame& frame) {
  frame.InstallWindow("TDataForm", [&frame] {
    auto* window = new SubstrateWindow(frame.Main());
    DataFormServices.ShowModal = [window] {
      // Pulled before exec() so that the window opens on the current model state.
      window->Pull();
      window->exec();
    };
    frame.InstallWindowCommand("AnalysisData1", window, [] { AnalysisData1Click(); });
    return window;
  });
  frame.InstallWindow("TFmMeshOption", [&frame] { return new MeshOptionsDialog(frame.Main()); });
  frame.InstallWindow("TOKRightDlg", [&frame] {
    auto* dialog = new LayerDialog(frame.Main());
    // The model argument is ignored because the dialog is bound to the global OKRightDlg.
    DataFormServices.ShowLayerDialog = [dialog](TOKRightDlg&) { return dialog->Run(); };
    return dialog;
  });
  frame.InstallWindow("TResistDlg1", [&frame] { return new MaterialDialog(frame.Main()); });
  frame.InstallWindow("TFmDeleteDialog", [&frame] {
    auto* dialog = new DeleteLayerDialog(frame.Main());
    DataFormServices.ShowDeleteDialog = [dialog](TFmDeleteDialog&) { return dialog->Run(); };
    return dialog;
  });
}

} // namespace quelmar
