// Pictures of the shape tools' dialogs on a virtual X display, each as its tool prepares it: the
// circular-item dialog in its circle, spiral, ring and curve forms, the slanting-line dialog, the
// polygon dialog and the layer-translation dialog. Each case checks that the picture is not
// trivial and that the panels the tool asks for are shown and the others hidden, then cancels.
// Usage: shape_dialogs_screenshot <case> <picture.png>.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/circle_window.h"
#include "editor/edit_shape_window.h"
#include "editor/polygon_tool.h"
#include "editor/polygon_window.h"
#include "editor/shape_tools.h"
#include "editor/slanting_window.h"
#include "editor/translate_window.h"
#include "editor/ui/circle_dialog.h"
#include "editor/ui/polygon_dialog.h"
#include "editor/ui/slanting_dialog.h"
#include "editor/ui/translate_dialog.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "screenshot_checks.h"
#include "solver/solver_unit.h"

namespace {

using namespace quelmar;

int Fail(const char* reason) {
  return screenshot::Fail("shape_dialogs_screenshot", reason);
}

QString pictureName;
int failed = 0;

// Shows the dialog without blocking, keeps its picture and checks it.
void Capture(QDialog& dialog, const std::function<const char*(QDialog&)>& check) {
  dialog.show();
  screenshot::Settle(20);
  const QImage picture = dialog.grab().toImage();
  QDir().mkpath(QFileInfo(pictureName).absolutePath());
  if (!picture.save(pictureName, "PNG")) failed = Fail("the picture could not be saved");
  if (screenshot::ColourCount(picture) < 8) failed = Fail("the picture is next to a single colour");
  if (const char* reason = check(dialog)) failed = Fail(reason);
  std::printf("saved %s (%dx%d)\n", qPrintable(pictureName), picture.width(), picture.height());
  dialog.close();
}

bool Shown(QDialog& d, const char* name) {
  const QWidget* w = d.findChild<QWidget*>(name);
  return w != nullptr && w->isVisible();
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: shape_dialogs_screenshot <case> <picture.png>");
  const std::string which = argv[1];
  pictureName = QString::fromLocal8Bit(argv[2]);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  SetUnattended(true);
  InitSolverUnit();
  FmEditShape.FormCreate();
  // The circular-item dialog in the form each tool gives it: the visible panels per tool.
  struct Form {
    const char* name;
    void (*tool)(TFmEditShape&);
    bool spiral, strip, angles, center;
  };
  const Form forms[] = {{"circle", ToolBAddCircleClick, false, false, false, false},
                        {"spiral", ToolBAddSpiralClick, true, true, false, true},
                        {"ring", ToolBRingClick, false, true, false, false},
                        {"curve", ToolBCurveClick, false, true, true, false}};
  for (const Form& f : forms) {
    if (which != f.name) continue;
    FmCircleDLG.ShowModal = [&f](TFmCircleDLG& model) {
      CircleDialog dialog(nullptr, model);
      Capture(dialog, [&f](QDialog& d) -> const char* {
        if (Shown(d, "PanelSpiral") != f.spiral || Shown(d, "PanStrip") != f.strip ||
            Shown(d, "GAngle") != f.angles || Shown(d, "GroupCenter") != f.center)
          return "the panels shown are not the tool's";
        if (d.findChild<QLineEdit*>("ERadius")->text().isEmpty()) return "the radius is not preset";
        // The shown panels' edits line up under the radius.
        const int left = d.findChild<QLineEdit*>("ERadius")->mapTo(&d, QPoint(0, 0)).x();
        for (const char* edit : {"Ediv", "Ewidth", "ETurns", "ESpacing"}) {
          const QLineEdit* e = d.findChild<QLineEdit*>(edit);
          if (e->isVisibleTo(&d) && e->mapTo(&d, QPoint(0, 0)).x() != left)
            return "the fields are not aligned";
        }
        return nullptr;
      });
      return mrCancel;
    };
    f.tool(FmEditShape);
  }
  if (which == "slanted") {
    FmSlantingDialog.ShowModal = [](TFmSlantingDialog& model) {
      SlantingDialog dialog(nullptr, model);
      Capture(dialog, [](QDialog& d) -> const char* {
        return d.findChild<QLineEdit*>("EDx")->text() == "156.25" ? nullptr
                                                                  : "five grid cells are not preset";
      });
      return mrCancel;
    };
    ToolBSlantingClick(FmEditShape);
  }
  if (which == "polygon") {
    DlgPolygon.ShowModal = [](TDlgPolygon& model) {
      PolygonDialog dialog(nullptr, model);
      Capture(dialog, [](QDialog& d) -> const char* {
        return Shown(d, "GroupVert") && Shown(d, "Panel1") ? nullptr
                                                           : "the vertex group or the panel is missing";
      });
      model.CancelBtnClick();
      return mrCancel;
    };
    ToolBPolygonClick(FmEditShape); // unattended: no mouse mode, the dialog
  }
  if (which == "translate") {
    FmDialogTransl.ShowModal = [](TFmDialogTransl& model) {
      TranslateDialog dialog(nullptr, model);
      Capture(dialog, [](QDialog& d) -> const char* {
        if (!Shown(d, "ComboWhereFrom") || !Shown(d, "CBCopy")) return "the layer lists are missing";
        // Room beyond what the controls ask for shows as an empty band.
        return d.height() > d.sizeHint().height() ? "the dialog is taller than its contents" : nullptr;
      });
      return mrCancel;
    };
    TranslateCopyMoveAllObjectsinlayer1Click(FmEditShape);
  }
  if (!QFileInfo::exists(pictureName)) return Fail("no dialog was shown");
  return failed;
}
