// A picture of the acoustic material window on its own (TFmAcousticMat.png): the default ZnO
// resonator linked to its variables, a fourth layer added, a density typed into the grid (whose
// impedance cell must follow), a comment, and a lumped analysis run in a scratch folder (which
// must register its data source). The picture folder is the first argument; fails with a reason
// on stderr.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "design/ui/acoustic_material_window.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "screenshot_checks.h"
#include "solver/solver_unit.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("acoustic_material_screenshot", reason);
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 2) return Fail("usage: acoustic_material_screenshot <picture folder>");
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(folder);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  QTemporaryDir work;
  if (!work.isValid()) return Fail("no temporary folder");
  QDir::setCurrent(work.path());
  SetUnattended(true);
  InitSolverUnit();
  CreateResultLists();
  FmDataBrowser.FormCreate();

  AcousticMaterialWindow window;
  TFmAcousticMat& m = window.Model();
  m.Caption = "Acoustic Material/Analysis 1";
  m.BCreateClick(false);
  window.findChild<QPushButton*>("BAdd")->click();
  auto* grid = window.findChild<QTableWidget*>("GridMaterials");
  if (!grid || grid->rowCount() != 4) return Fail("the added layer is not in the grid");
  grid->item(3, 1)->setText("Mo");
  grid->item(3, 2)->setText("10200");
  if (grid->item(3, 4)->text() != "32640000") return Fail("the impedance did not follow the density");
  window.findChild<QPlainTextEdit*>("Memo1")->setPlainText("ZnO FBAR with gold electrodes on a Mo layer");
  window.findChild<QPushButton*>("BAnalyze")->click();
  if (DataSourceNames() != std::vector<std::string>{"ZNO.Y2P"})
    return Fail("the analysis registered no data source");
  window.show();
  window.resize(1000, 520);
  screenshot::Settle(20);
  const QImage picture = window.grab().toImage();
  if (screenshot::ColourCount(picture) < 16) return Fail("the picture is next to one colour");
  if (!picture.save(folder + "/TFmAcousticMat.png", "PNG")) return Fail("TFmAcousticMat.png cannot be saved");
  return 0;
}
