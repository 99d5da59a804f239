// Pictures of the waveguide calibration windows: the single-mode window with a Thru and a
// short loaded and a calibration enabled at port 1 (FmWaveguide.png); the multimode window with a
// 4-port Thru and two standards loaded, the second's termination from a file
// (FmMMWaveguide.png). Checks on the way that the red port label shows, the short's distance
// group is visible, and the second short distance hides with a loaded termination. The picture folder is the
// first argument; fails with a reason on stderr.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/mm_waveguide_window.h"
#include "netdata/network_store.h"
#include "netdata/ui/mm_waveguide_window.h"
#include "netdata/ui/waveguide_window.h"
#include "netdata/waveguide_window.h"
#include "platform/number_text.h"
#include "screenshot_checks.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("waveguide_screenshot", reason);
}

bool Save(QWidget* w, const QString& file) {
  w->show();
  quelmar::screenshot::Settle(20);
  const QImage picture = w->grab().toImage();
  const int colours = quelmar::screenshot::ColourCount(picture);
  if (colours < 16) std::fprintf(stderr, "%s: %d colours\n", qPrintable(file), colours);
  return colours >= 16 && picture.save(file, "PNG");
}

// A Touchstone Y file of p ports over 9, 10 and 11 GHz.
std::string WriteY(const QString& folder, const char* name, int p) {
  const std::string path = (folder + "/" + name).toStdString();
  std::ofstream out(path, std::ios::binary);
  out << "# GHZ Y RI R 1\r\n";
  for (double f : {9.0, 10.0, 11.0}) {
    out << quelmar::RealText23(f);
    for (int i = 0; i < p * p; ++i)
      out << " " << quelmar::RealText23(0.01 * (i + 1)) << " " << quelmar::RealText23(-0.003 * f);
    out << "\r\n";
  }
  return path;
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 2) return Fail("usage: waveguide_screenshot <picture folder>");
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(folder);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  QTemporaryDir work;
  if (!work.isValid()) return Fail("no temporary folder");
  CreateResultLists();
  FmDataBrowser.FormCreate();
  LengthUnit = 1e-3;

  WaveguideWindow single;
  TFmWaveguide& m = FmWaveguide;
  m.BeforeShow = [] {
    m.awg = 0.02286;
    m.shortLength = 0.005;
    m.LabUnit = "mm";
  };
  m.Show();
  auto pick = [](std::string path) {
    return [path](const std::string&) { return std::optional<std::string>(path); };
  };
  m.CbThruClick(pick(WriteY(work.path(), "thru.y2p", 2)));
  m.CBReactiveClick(pick(WriteY(work.path(), "short.y1p", 1)));
  std::string error;
  m.LoadCalFile(WriteY(work.path(), "cal.y2p", 2), error);
  if (!error.empty()) return Fail(error.c_str());
  m.EnableCalibrationatPort1Click();
  single.show();
  quelmar::screenshot::Settle(10);
  const auto* lb1 = single.findChild<QLabel*>("LbCal1");
  const auto* lb2 = single.findChild<QLabel*>("LbCal2");
  if (!lb1 || !lb1->isVisible() || !lb2 || lb2->isVisible())
    return Fail("port labels do not follow the port checks");
  if (!single.findChild<QWidget*>("GroupLength")->isVisible())
    return Fail("short distance hidden with a short");
  if (!Save(&single, folder + "/FmWaveguide.png")) return Fail("FmWaveguide.png not saved");
  single.hide();

  MMWaveguideWindow multi;
  TFmMMWaveguide& mm = FmMMWaveguide;
  mm.BeforeShow = [] {
    mm.a_wg = 0.02;
    mm.b_wg = 0.01;
    mm.LabUnit = "mm";
  };
  mm.FormActivate();
  mm.CbThruClick(pick(WriteY(work.path(), "thru.y4p", 4)));
  mm.CbMatchClick(pick(WriteY(work.path(), "match.y2p", 2)));
  mm.cbShort2Click(pick(WriteY(work.path(), "short2.y2p", 2)));
  mm.cbLoad2Click();
  mm.Bload2Click(pick(WriteY(work.path(), "load2.y2p", 2)));
  mm.cbReport = true;
  multi.Pull();
  multi.show();
  quelmar::screenshot::Settle(10);
  if (multi.findChild<QWidget*>("EshortDistance2")->isVisible()) return Fail("short distance 2 shown");
  if (!multi.findChild<QWidget*>("BCreate")->isEnabled()) return Fail("create disabled with every standard");
  if (!Save(&multi, folder + "/FmMMWaveguide.png")) return Fail("FmMMWaveguide.png not saved");
  return 0;
}
