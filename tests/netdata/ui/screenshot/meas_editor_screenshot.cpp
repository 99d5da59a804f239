// Picture of the measurement editor (FmMeasEditor.png) with three definitions, one selected.
// Checks on the way that the window's widgets act on the model: "Add to List" appends the typed
// line, selecting a line shows its expression and enables the delete button.
// The folder for the pictures is the first argument; fails with a reason on stderr.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>

#include "netdata/meas_editor_window.h"
#include "netdata/ui/meas_editor_window.h"
#include "platform/number_text.h"
#include "screenshot_checks.h"

int main(int argc, char** argv) {
  using namespace quelmar;
  auto fail = [](const char* reason) { return screenshot::Fail("meas_editor_screenshot", reason); };
  if (argc < 2) return fail("usage: meas_editor_screenshot <picture folder>");
  QTemporaryDir config;
  if (!config.isValid()) return fail("no temporary folder");
  setenv("QUELMAR_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale

  FmMeasEditor.FormCreate();
  FmMeasEditor.ListCustomMeas = {"Gain dB:20*log10(sqrt(ReS2_1*ReS2_1+ImS2_1*ImS2_1))", "Return:ReS1_1"};
  MeasEditorWindow window;
  window.show();
  auto* expression = window.findChild<QLineEdit*>("EExpression");
  auto* add = window.findChild<QPushButton*>("BAdd");
  auto* list = window.findChild<QListWidget*>("ListCustomMeas");
  auto* del = window.findChild<QPushButton*>("BDelete");
  if (!expression || !add || !list || !del) return fail("controls missing");
  expression->selectAll();
  expression->insert("ImS1_2"); // as typed
  add->click();
  if (list->count() != 3 || list->item(2)->text() != "Custom Measurement 1:ImS1_2")
    return fail("Add to List");
  if (del->isEnabled()) return fail("delete enabled without a selection");
  list->setCurrentRow(1);
  if (!del->isEnabled() || FmMeasEditor.EExpression != "ReS1_1" || expression->text() != "ReS1_1")
    return fail("selection does not show the expression");
  screenshot::Settle(20);
  const QImage picture = window.grab().toImage();
  QDir().mkpath(QString::fromLocal8Bit(argv[1]));
  if (screenshot::ColourCount(picture) < 16 ||
      !picture.save(QString::fromLocal8Bit(argv[1]) + "/FmMeasEditor.png", "PNG"))
    return fail("picture trivial or not saved");
  return 0;
}
