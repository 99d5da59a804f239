// Shows one of the project's windows on the X display with the example project that has a stub
// and a notch loaded, and keeps a picture of it: "DataForm_general" and "DataForm_stack" the
// substrate window's two tabs, "FmMeshOption" the mesh options of the example's first shape,
// "ResistDlg1" its material ("_active" with a controlled source, "_source_off" after ticking and
// unticking it), "OKRightDlg_insert" the layer dialog as "Insert new layer" opens it. Fails (non-zero status,
// reason on stderr) when the picture is next to one colour or, for the stack, when a conductor wall band is
// not hatched red. Meant for a virtual display (Xvfb); every question takes its unattended answer.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/core_wiring.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/analysis_settings.h"
#include "project/layer_stack.h"
#include "project/material_dialog.h"
#include "project/mesh_options.h"
#include "project/project_commands.h"
#include "project/substrate_window.h"
#include "project/ui/project_dialogs.h"
#include "project/ui/stack_picture_view.h"
#include "project/ui/substrate_window.h"
#include "screenshot_checks.h"
#include "solver_settings/solver_state.h"

namespace {

using namespace quelmar;

int Fail(const char* reason) {
  return screenshot::Fail("project_windows_screenshot", reason);
}

using screenshot::ColourCount;

void Settle() {
  screenshot::Settle(30);
}

// Red pixels inside a band of the picture widget.
int RedPixels(const QImage& picture, const QRect& band) {
  int red = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x)
      if (picture.pixelColor(x, y) == QColor(Qt::red)) ++red;
  return red;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: project_windows_screenshot <case> <picture.png>");
  const std::string which = argv[1];
  const QString pictureName = QString::fromLocal8Bit(argv[2]);
  QTemporaryDir config, work;
  if (!config.isValid() || !work.isValid()) return Fail("no temporary folder");
  setenv("QUELMAR_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  SetUnattended(true);
  InstallCoreWiring();
  const QString project = work.filePath("open_stub_notch.kvx");
  if (!QFile::copy(QStringLiteral(QUELMAR_EXAMPLES "/open_stub_notch.kvx"), project))
    return Fail("cannot copy the example project");
  if (!OpenFile(project.toStdString())) return Fail("the example project did not open");
  if (ListaOggetti.empty()) return Fail("the example has no shapes");

  std::unique_ptr<QWidget> window;
  QImage shown; // a picture taken while the case ran, kept instead of the window's last state
  if (which == "DataForm_general" || which == "DataForm_stack") {
    auto* form = new SubstrateWindow();
    window.reset(form);
    form->resize(760, 720);
    FillAnalysisSettings();
    DataForm.PageControl1 = which == "DataForm_general" ? TDataForm::TabOption : TDataForm::TabDielectrics;
    form->Pull();
  } else if (which == "FmMeshOption") {
    FillMeshOptionDialog(FmMeshOption, *ListaOggetti.front(), "mm");
    auto* dialog = new MeshOptionsDialog();
    dialog->Pull();
    window.reset(dialog);
  } else if (which == "ResistDlg1" || which == "ResistDlg1_active") {
    FillMaterialDialog(ResistDlg1, *ListaOggetti.front(), "mm");
    if (which == "ResistDlg1_active") { // the controlled-source settings shown
      ResistDlg1.cbControlledSourceVisible = true;
      ResistDlg1.cbControlledSource = true;
      ResistDlg1.cbControlledSourceClick();
    }
    auto* dialog = new MaterialDialog();
    dialog->Pull();
    window.reset(dialog);
  } else if (which == "ResistDlg1_source_off") {
    // Ticking the controlled source and unticking it again gives the dialog back its height.
    FillMaterialDialog(ResistDlg1, *ListaOggetti.front(), "mm");
    ResistDlg1.cbControlledSourceVisible = true;
    auto* dialog = new MaterialDialog();
    window.reset(dialog);
    dialog->Pull();
    dialog->show();
    Settle();
    const int plain = dialog->height();
    auto* source = dialog->findChild<QCheckBox*>("cbControlledSource");
    if (!source || !source->isVisible()) return Fail("no controlled-source box");
    source->click();
    Settle();
    if (dialog->height() <= plain) return Fail("the controlled-source settings are not shown");
    source->click();
    Settle();
    if (dialog->height() != plain) return Fail("the unticked dialog keeps the settings' room");
  } else if (which == "OKRightDlg_insert") {
    // The layer dialog lives as long as the program: the insert group's room goes with it.
    auto* dialog = new LayerDialog();
    window.reset(dialog);
    int height = 0;
    DataFormServices.ShowLayerDialog = [&](TOKRightDlg&) {
      dialog->Pull();
      dialog->show();
      Settle();
      height = dialog->height();
      if (OKRightDlg.GWhereVisible) shown = dialog->grab().toImage();
      dialog->hide();
      return 2;
    };
    DataForm.ModifyLayer(2);
    const int modify = height;
    DataForm.BInsertClick();
    const int insert = height;
    DataForm.ModifyLayer(2);
    DataFormServices.ShowLayerDialog = nullptr;
    if (shown.isNull() || insert <= modify) return Fail("the insert group is not shown");
    if (height != modify) return Fail("the edit dialog keeps the insert group's room");
  } else {
    return Fail("unknown case");
  }
  window->show();
  Settle();
  const QImage picture = shown.isNull() ? window->grab().toImage() : shown;
  if (picture.isNull()) return Fail("no picture");
  if (ColourCount(picture) < 8) return Fail("the picture is next to a single colour");

  if (which == "DataForm_stack") {
    if (!TopWallClosed || !BottomWallClosed) return Fail("the example's walls are not conductors");
    auto* view = window->findChild<StackPictureView*>("Image1");
    if (!view || !view->isVisible()) return Fail("the stack picture is not shown");
    const QImage stack = view->grab().toImage();
    int hatched = 0;
    for (const TStackBand& band : DataForm.Picture.Bands) {
      if (band.style != TBandStyle::ConductorWall) continue;
      const QRect r(QPoint(band.rect.Left + 1, band.rect.Top + 1),
                    QPoint(band.rect.Right - 1, band.rect.Bottom - 1));
      if (RedPixels(stack, r) < r.width()) return Fail("a conductor wall band is not hatched red");
      ++hatched;
    }
    if (hatched != 2) return Fail("not two conductor wall bands");
    // The room a thin stack leaves above its top wall is not painted as part of the picture.
    int top = stack.height();
    for (const TStackBand& band : DataForm.Picture.Bands)
      top = std::min(top, band.rect.Top);
    if (top > 2 && stack.pixelColor(stack.width() / 2, top / 2) == QColor(Qt::white))
      return Fail("the room above the top wall is painted white");
    if (static_cast<int>(DataForm.Picture.ListView1.size()) != NSubs - 2)
      return Fail("the layer list does not hold every inner layer");
  }
  if (which == "DataForm_general" && DataForm.EStartf.Text != "3")
    return Fail("the sweep is not the example's");
  QDir().mkpath(QFileInfo(pictureName).absolutePath());
  if (!picture.save(pictureName, "PNG")) return Fail("the picture could not be saved");
  std::printf("saved %s (%dx%d)\n", qPrintable(pictureName), picture.width(), picture.height());
  return 0;
}
