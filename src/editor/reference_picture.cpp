// The editor's import companions: the BMP reference picture's state and the questions and
// warnings around an import.
#include "editor/edit_shape_window.h"

#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"

namespace quelmar {

namespace {
// The comparison is strict: 50 shapes pass silently, 51 bring the warning.
constexpr std::size_t kComplexImportShapes = 50;
}

void TFmEditShape::ReferenceBitmapImported() {
  ReferenceBitmapLoaded = true;
  Control("ClearBMPImage1").Visible = Control("ClearBMPImage2").Visible = true;
  NotifyChanged();
}

void TFmEditShape::DropReferenceBitmap() {
  // The release hook is optional; the flag and the controls are reset even when none is set.
  if (FreeReferenceBitmap) FreeReferenceBitmap();
  ReferenceBitmapLoaded = false;
  // One lookup covers both controls, which are shown and hidden as a pair.
  if (HasControl("ClearBMPImage1"))
    Control("ClearBMPImage1").Visible = Control("ClearBMPImage2").Visible = false;
}

void TFmEditShape::ClearBMPImage1Click() {
  DropReferenceBitmap();
  // Dropping the picture does not call for a redraw itself, so the handler does.
  DrawShapes(true);
}

void TFmEditShape::OfferRealTimeMeshOff() {
  if (!Mesh1Checked) return;
  if (MessageDlg(
          "While importing files it is raccommanded to disable the automatic mesh algorithm; disable now?",
          mtWarning, mbYesNo, 0) == mrYes)
    Mesh1Click();
}

void TFmEditShape::WarnIfComplexImport() {
  // Counts the whole layout, so shapes present before the import count too.
  if (ListaOggetti.size() > kComplexImportShapes)
    LogAdd(
        "warning: the imported structure seems to be rather complex; editing the structure before starting "
        "computation is recommended");
}

} // namespace quelmar
