/*
 * Connects the CAD import and export code to the Qt desktop. InstallCadexchangeWindows hands the
 * dialogs, the drawing underlay and the File-menu commands to the editor as callbacks, which do
 * their work later, when they are invoked. An import runs from the file dialog through
 * ImportCadFile to the bitmap, GDSII or DXF reader, then redraws the shapes and notifies the
 * editor. The callbacks share global state such as FmEditShape, FmImportDLG and the box
 * dimensions.
 */
#include "cadexchange/ui/cadexchange_windows.h"

#include <QApplication>
#include <QFileDialog>
#include <QImageReader>
#include <QPainter>
#include <stdexcept>

#include "cadexchange/cad_translation.h"
#include "cadexchange/exchange_dialogs.h"
#include "cadexchange/ui/exchange_dialogs.h"
#include "cadexchange/ui/qt_dxf_canvas.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "editor/ui/layout_painter.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/window_frame.h"
#include "layout/state.h"
#include "platform/files.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

const char* const kExportDxfFilter = "AutoCAD (*.dxf)";
// Also the key the export command compares with the dialog's selected filter, so both uses must
// keep the same text.
const char* const kExportGdsFilter = "Calma GDSII stream format (*.gds)";
const char* const kImportFilters =
    "Autocad file (*.dxf *.DXF);;Calma GDSII stream format (*.gds *.GDS);;Windows BMP (*.bmp *.BMP)";

std::string UpperExt(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  for (char& c : ext)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The extension keeps its dot, so "chip.Gds" gives ".GDS". The cast above is needed because
  // toupper is undefined for negative char values other than EOF.
  return ext;
}

bool IsGds(const std::string& fileName) {
  return UpperExt(fileName) == ".GDS";
}

// The hourglass for the length of an import.
struct BusyCursor {
  // Qt stacks override cursors, so each set needs one restore; the destructor provides it even
  // when an import throws.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

void Redraw() {
  FmEditShape.DrawShapes(true);
  FmEditShape.NotifyChanged();
}

} // namespace

void ImportReferenceBitmap(const std::string& fileName) {
  // The earlier picture goes first, also when the new one cannot be read.
  FmEditShape.DropReferenceBitmap();
  QImageReader reader(QString::fromStdString(fileName), "bmp");
  QImage picture = reader.read();
  if (picture.isNull()) throw std::runtime_error(reader.errorString().toStdString() + ": " + fileName);
  // Reached only with a readable picture; after a failed read the throw above leaves the earlier
  // one already dropped.
  SetReferenceBitmap(std::move(picture));
  FmEditShape.ReferenceBitmapImported();
  Redraw();
}

void ImportCadFile(const std::string& fileName) {
  if (UpperExt(fileName) == ".BMP") {
    ImportReferenceBitmap(fileName);
  } else {
    // Made before the block below, so the wait cursor set there does not cover this offer. The
    // block ends before the redraw, which an exception from the importer skips along with the
    // warning.
    FmEditShape.OfferRealTimeMeshOff();
    {
      BusyCursor busy;
      if (IsGds(fileName))
        ImportGDSFile(fileName, false);
      else
        ImportDXFFile(fileName);
    }
    Redraw();
  }
  FmEditShape.WarnIfComplexImport();
}

void InstallCadexchangeWindows(WindowFrame&) {
  FmImportDLG.ShowModal = [](TFmImportDLG& m) { return ImportDialog::Show(QApplication::activeWindow(), m); };
  FmDialogExportDXF.ShowModal = [](TFmDialogExportDXF& m) {
    return ExportDialog::Show(QApplication::activeWindow(), m);
  };
  // The drawing follows the picture as the editor lays it (zoom and scroll included).
  SetLayoutUnderlay([](QPainter& painter, const TFmEditShape& e) {
    // The box dimensions are divisors below, so an unset box paints nothing. The scales are worked
    // out at each paint because the canvas size can change: 800 across a box of 0.02 gives 40000.
    if (!DXFImageLoaded || BoxDimX <= 0 || BoxDimZ <= 0) return;
    FmImportDLG.xscale = e.Canvas.Width / BoxDimX;
    FmImportDLG.yscale = e.Canvas.Height / BoxDimZ;
    painter.translate(e.Canvas.Left, e.Canvas.Top);
    PaintDxfImage(painter);
  });
  AddEditorFileCommand("Import1", "&Import", [](QWidget* parent) {
    const QString name = QFileDialog::getOpenFileName(parent, "Import", InProjectFolder(), kImportFilters);
    if (!name.isEmpty()) ImportCadFile(name.toStdString());
  });
  AddEditorFileCommand("Export1", "&Export", [](QWidget* parent) {
    // The dialog offers the project's own name, without folder and extension, in its folder. The extension
    // and the overwrite question follow the filter chosen, after the dialog.
    QFileDialog dialog(parent, "Export", InProjectFolder(ChangeFileExt(ExtractFileName(ProjectFileName), "")),
                       QString(kExportDxfFilter) + ";;" + kExportGdsFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // Any filter other than the GDSII one means DXF, so a third export format would need its own
    // case here.
    const TExportFilter filter =
        dialog.selectedNameFilter() == kExportGdsFilter ? TExportFilter::GDSII : TExportFilter::DXF;
    Export1Click(dialog.selectedFiles().first().toStdString(), filter);
  });
  AddEditorFileCommand("ClearDXFImage1", "Clear DXF Image", [](QWidget*) {
    ClearDXFImage();
    Redraw();
  });
  // Putting a null QImage in its place releases this side's hold on the picture.
  FmEditShape.FreeReferenceBitmap = [] { SetReferenceBitmap(QImage()); };
  AddEditorFileCommand("ClearBMPImage1", "Clear BMP Image", [](QWidget*) {
    FmEditShape.ClearBMPImage1Click();
    FmEditShape.NotifyChanged();
  });
}

} // namespace quelmar
