// Shows the desktop program computing an example project and keeps a picture of it: the main
// window with its message log and the progress window over it, taken from the X screen while the
// run goes on and saved as the PNG named by the first argument, and of the frame after the run
// (the log with the run's lines) under the second, when given. Fails (non-zero status, reason
// on stderr) when the run does not reach its progress window, produces no results, or the
// picture cannot be taken or saved or is trivial (not the screen's size, next to no colours).
// Meant for a virtual display (Xvfb); every question takes its unattended answer, so nothing
// waits for a click.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/frame_host.h"
#include "app/ui/desktop_program.h"
#include "app/ui/progress_window.h"
#include "app/ui/qt_platform.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "frame/ui/main_window.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "solver_settings/solver_state.h"

namespace {

int Fail(const char* reason) {
  std::fprintf(stderr, "main_window_run_screenshot: %s\n", reason);
  return 1;
}

// Distinct colours of a region, sampled every other pixel.
int ColourCount(const QImage& image, const QRect& region) {
  QSet<QRgb> colours;
  const QRect r = region.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); y += 2)
    for (int x = r.left(); x <= r.right(); x += 2)
      colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 2) return Fail("usage: main_window_run_screenshot <picture.png>");
  const QString pictureName = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir config, work;
  if (!config.isValid() || !work.isValid()) return Fail("no temporary folder");
  setenv("QUELMAR_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);

  QApplication application(argc, argv);

  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  const QString project = work.filePath("microstrip_through.kvx");
  {
    // The example's six frequencies can end before the progress window has painted on a machine
    // with many cores: a longer sweep of the same structure keeps the run going for the picture.
    QFile source(QStringLiteral(QUELMAR_EXAMPLES "/microstrip_through.kvx"));
    if (!source.open(QIODevice::ReadOnly)) return Fail("cannot read the example project");
    QByteArray text = source.readAll();
    const qsizetype at = text.indexOf("NSTEP=");
    if (at < 0) return Fail("the example project has no frequency count");
    text.replace(at, text.indexOf("\r\n", at) - at, "NSTEP=600");
    QFile target(project);
    if (!target.open(QIODevice::WriteOnly) || target.write(text) != text.size())
      return Fail("cannot copy the example project");
  }

  InstallQtPlatform();
  SetUnattended(true);
  StartupPlan plan;
  plan.ShowMainWindow = false; // placed below: a bare X server has no window manager to maximise it
  WindowFrame frame;
  CreateDesktopWindows(frame, plan);
  MainWindow* main = frame.Main();
  auto* progress = frame.WindowAs<ProgressWindow>("TProgressForm");
  QScreen* screen = QGuiApplication::primaryScreen();
  main->setGeometry(screen->geometry());
  main->show();
  InstallDesktopWiring();
  // The start-up arrangement and the log's place wait for the frame's final size.
  for (int i = 0; i < 200 && !main->Sized(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  if (!main->Sized()) return Fail("the main window never settled at its size");
  if (FrameRunCommandLine({project.toStdString()}) != 0) return Fail("the example project did not open");

  // The picture is taken from inside the run's message pump, once the progress window has shown
  // a finished frequency and the windows have had a pace (half a second) to paint.
  QImage picture;
  QRect progressArea;
  bool taking = false;
  QTimer grabber;
  grabber.setInterval(0);
  QObject::connect(&grabber, &QTimer::timeout, [&] {
    if (taking || !picture.isNull() || !progress->isVisible() || ProgressForm.OverallProgressBar.Position < 1)
      return;
    taking = true;
    for (int i = 0; i < 25; ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(20);
    }
    picture = screen->grabWindow(0).toImage();
    progressArea = progress->frameGeometry();
    std::printf("picture taken: title \"%s\", progress window at %d,%d %dx%d\n",
                FmMainWindow.TrayHint.c_str(), progressArea.x(), progressArea.y(), progressArea.width(),
                progressArea.height());
    taking = false;
  });
  grabber.start();
  QAction* computation = main->Entry("Computation1");
  if (!computation->isEnabled()) return Fail("the computation entry is disabled");
  computation->trigger(); // returns when the run has ended
  grabber.stop();

  if (!ProjectResults.ResultsAvailable) return Fail("the run produced no results");
  if (picture.isNull()) return Fail("the run ended before its progress window was shown and painted");
  if (picture.size() != screen->geometry().size() * screen->devicePixelRatio())
    return Fail("the picture is not the size of the screen");
  if (ColourCount(picture, picture.rect()) < 16) return Fail("the picture is next to a single colour");
  if (ColourCount(picture, progressArea) < 4) return Fail("the progress window's area is blank");
  QDir().mkpath(QFileInfo(pictureName).absolutePath());
  if (!picture.save(pictureName, "PNG")) return Fail("the picture could not be saved");
  std::printf("saved %s (%dx%d)\n", qPrintable(pictureName), picture.width(), picture.height());

  // The second picture, after the run: the log in sight at the bottom of the frame, holding the
  // run's lines.
  if (argc > 2) {
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(20);
    }
    const QImage done = screen->grabWindow(0).toImage();
    QWidget* log = frame.Window("TFmEvents")->parentWidget();
    const QRect logArea(log->mapToGlobal(QPoint(0, 0)), log->size());
    const QRect mdiArea(main->MdiArea()->viewport()->mapToGlobal(QPoint(0, 0)),
                        main->MdiArea()->viewport()->size());
    if (!mdiArea.contains(logArea) || logArea.bottom() != mdiArea.bottom())
      return Fail("the log is not at the bottom of the frame's area");
    // No window over the log's title bar: the data browser beside it does not cover it.
    const auto stack = main->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    const QRect title(log->geometry().topLeft(), QSize(log->width(), frame.Window("TFmEvents")->y()));
    for (auto it = std::find(stack.begin(), stack.end(), log) + 1; it < stack.end(); ++it)
      if ((*it)->isVisible() && !(*it)->isMinimized() && (*it)->geometry().intersects(title))
        return Fail("a window covers the log's title bar");
    if (ColourCount(done, logArea) < 4) return Fail("the log's area is blank");
    const QString doneName = QString::fromLocal8Bit(argv[2]);
    if (!done.save(doneName, "PNG")) return Fail("the second picture could not be saved");
    std::printf("saved %s\n", qPrintable(doneName));
  }
  UninstallQtPlatform();
  return 0;
}
