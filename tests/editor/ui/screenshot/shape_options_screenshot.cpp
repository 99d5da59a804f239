// Pictures of the material and mesh-options windows as the editor's shape pop-up opens them on a
// selected rectangle (screenshots/ResistDlg1_from_shape.png, FmMeshOption_from_shape.png). Each
// case fails when the picture is trivial or the window was not filled from the shape.
// Usage: shape_options_screenshot <material|mesh> <picture.png>.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <cstdio>
#include <string>

#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/ui/project_dialogs.h"
#include "screenshot_checks.h"
#include "solver/solver_unit.h"

namespace {

using namespace quelmar;

int Fail(const char* reason) {
  return screenshot::Fail("shape_options_screenshot", reason);
}

QString pictureName;
// Exit status of the run. Capture runs inside a dialog callback and cannot end main, so it leaves
// its failure here; a later check that passes does not reset it.
int failed = 0;

// Pull runs before the window is shown, so the edits hold the model's values when the picture is
// taken. The picture is saved before the checks, so a failing case still leaves one to look at.
// The comparison is by text: `expected` must match the displayed format exactly.
void Capture(ModelDialog& dialog, const char* edit, const QString& expected) {
  dialog.Pull();
  dialog.show();
  screenshot::Settle(20);
  const QImage picture = dialog.grab().toImage();
  QDir().mkpath(QFileInfo(pictureName).absolutePath());
  if (!picture.save(pictureName, "PNG")) failed = Fail("the picture could not be saved");
  if (screenshot::ColourCount(picture) < 8) failed = Fail("the picture is next to a single colour");
  const auto* field = dialog.findChild<QLineEdit*>(edit);
  if (!field || field->text() != expected) failed = Fail("the window was not filled from the shape");
  std::printf("saved %s (%dx%d)\n", qPrintable(pictureName), picture.width(), picture.height());
  dialog.close();
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: shape_options_screenshot <material|mesh> <picture.png>");
  const std::string which = argv[1];
  pictureName = QString::fromLocal8Bit(argv[2]);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  SetUnattended(true);
  InitSolverUnit();
  FmEditShape.FormCreate();
  EditForm form;
  form.resize(800, 600);
  form.show();
  screenshot::Settle(10);

  auto shape = std::make_unique<TMyShape>();
  // In x the rectangle spans 1/4 to 3/4 of the box, in z 1/4 to 1/2.
  shape->Posx = BoxDimX / 4, shape->Posy = BoxDimZ / 4, shape->Dimx = BoxDimX / 2, shape->Dimz = BoxDimZ / 4;
  shape->DLayer = CurrentDLayer;
  shape->Resistivity = 2.5e-8;
  // In metres: 0.05e-3 m is 50 micrometres, the text the mesh case expects in its edit.
  shape->FracLambdax = shape->FracLambdaz = 0.05e-3;
  shape->AssignItsRect();
  // Taken before the move below, which leaves `shape` null; ListaOggetti owns the rectangle from
  // then on.
  TMyShape* s = shape.get();
  ListaOggetti.push_back(std::move(shape));
  FmEditShape.DrawShapes(true);
  TFmEditShape::SetShapeSelected(*s, true);
  FmEditShape.GroupOfShapes.ListofShapes().push_back(s);

  // Both callbacks must be set before the entry is triggered. Each one shows its window through
  // Capture, which does not block, then stores and returns the result, so nobody has to answer.
  FmEditShape.ShowMaterialDialog = [](TResistDlg1& d) {
    MaterialDialog dialog;
    Capture(dialog, "EResistivity", "2.5E-8");
    return d.ModalResult = 2;
  };
  FmEditShape.ShowMeshOptionsDialog = [](TFmMeshOption& d) {
    MeshOptionsDialog dialog;
    Capture(dialog, "Ex", "50"); // micrometres, the display unit
    return d.ModalResult = 2;
  };
  // Any case name other than "material" selects the mesh entry.
  QAction* entry = form.Action(which == "material" ? "Resistivity1" : "MeshOptions1");
  if (!entry) return Fail("no such entry");
  entry->trigger();
  return failed;
}
