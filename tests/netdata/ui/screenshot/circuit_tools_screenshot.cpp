// Pictures of the circuit tools, each window on its own: the circuit window after a sweep of a
// quarter-wave line between two ports (TFmCircuitDialog.png), the SPICE extractor after an
// extraction from that result (TFmSpiceDialog.png), the differential-port window on the same
// two-port with a push-pull numbering (TFmDifferentialCreator.png) and the symmetry wizard on
// its summary page (FmSymmetryHandler.png). Checks on the way that the run registered its data
// source and that the SPICE window saved its ".cir". The picture folder is the first argument;
// fails with a reason on stderr.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/ui/circuit_window.h"
#include "netdata/ui/differential_window.h"
#include "netdata/ui/spice_window.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "screenshot_checks.h"
#include "solver_settings/solver_state.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("circuit_tools_screenshot", reason);
}

bool Save(QWidget* w, const QString& file) {
  w->show();
  quelmar::screenshot::Settle(20);
  const QImage picture = w->grab().toImage();
  const int colours = quelmar::screenshot::ColourCount(picture);
  if (colours < 16) std::fprintf(stderr, "%s: %d colours\n", qPrintable(file), colours);
  return colours >= 16 && picture.save(file, "PNG");
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 2) return Fail("usage: circuit_tools_screenshot <picture folder>");
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(folder);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  QTemporaryDir work;
  if (!work.isValid()) return Fail("no temporary folder");
  QDir::setCurrent(work.path());
  CreateResultLists();
  FmDataBrowser.FormCreate();

  // A 100 ohm line, a quarter wave at 1.5 GHz with Eeff 4 (2.4982 cm), between two ports.
  CircuitWindow circuit;
  TFmCircuitDialog& c = circuit.Model();
  c.Caption = "Circuit1";
  c.SetText("; quarter-wave transformer between two 50 ohm ports\nP 1\nTL 1 2 0.024982 100.0 4.0\nP 2\n"
            "R 2 0 1.0 kOhm");
  c.EnumPoints.UserEdit("11");
  c.EnumPointsChange();
  c.circuitModified = false;
  circuit.Pull();
  circuit.findChild<QPushButton*>("BRun")->click();
  if (DataSourceNames() != std::vector<std::string>{"CIRCUIT1.Y2P"} ||
      FmDataBrowser.SourceNames().size() != 1)
    return Fail("the run registered no data source");
  if (!Save(&circuit, folder + "/TFmCircuitDialog.png")) return Fail("no picture of the circuit window");

  ProjectFileName = QDir(work.path()).filePath("transformer.kvx").toStdString(); // names the model
  SpiceWindow spice;
  TFmSpiceDialog& s = spice.Model();
  s.SourceItems.push_back(FmDataBrowser.SourceNames()[0]);
  spice.Pull();
  spice.findChild<QComboBox*>("CDataSource")->setCurrentIndex(1);
  spice.findChild<QPushButton*>("BExtract")->click();
  const std::string cir = QDir(work.path()).filePath("model.cir").toStdString();
  s.Save1Click([&](const std::string&) { return std::optional<std::string>(cir); });
  if (!FileExists(cir) || s.CircuitModified) return Fail("the SPICE window saved no .cir");
  if (s.Memo1.find(".SUBCKT") == std::string::npos) return Fail("the extraction wrote no subcircuit");
  if (!Save(&spice, folder + "/TFmSpiceDialog.png")) return Fail("no picture of the SPICE window");

  DifferentialWindow differential;
  TFmDifferentialCreator& d = differential.Model();
  d.AppendSource(FmDataBrowser.SourceNames()[0]);
  d.CDataSourceChange(1);
  d.GridPorts[2][1] = "-1";
  differential.Pull();
  if (differential.findChild<QTableWidget*>("GridPorts")->rowCount() != 2)
    return Fail("the port grid is not filled");
  if (!Save(&differential, folder + "/TFmDifferentialCreator.png"))
    return Fail("no picture of the differential window");

  // The wizard on its summary page: the run's result as both halves.
  SymmetryWizardWindow wizard;
  TFmSymmetryHandler& w = wizard.Model();
  w.BNextClick();
  w.BNextClick();
  w.SourcePicked(0, "Circuit1.y2p", 2);
  w.BNextClick();
  w.SourcePicked(0, "Circuit1.y2p", 2);
  w.BNextClick();
  if (w.step != 4) return Fail("the wizard did not reach its summary page");
  if (!Save(&wizard, folder + "/FmSymmetryHandler.png")) return Fail("no picture of the symmetry wizard");
  return 0;
}
