// The help viewer: each window's help names that window, the program is called Orlix on every
// page, and the viewer opens in front of the window that asked, inside the screen.
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/ui/help_service.h"
#include "charts/ui/chart_dialogs.h"

namespace quelmar {
namespace {

// A window as the program makes them: its object name, its caption and a Help button.
std::unique_ptr<QDialog> WindowWithHelp(const char* name, const char* caption) {
  auto window = std::make_unique<QDialog>();
  window->setObjectName(name);
  window->setWindowTitle(caption);
  auto* help = new QPushButton("&Help", window.get());
  help->setObjectName("BHelp");
  (new QVBoxLayout(window.get()))->addWidget(help);
  return window;
}

TEST(HelpService, EachWindowsHelpNamesItsWindowInFrontOfIt) {
  InstallHelpService();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Row {
    const char *name, *caption, *heading;
    QPoint at;
  };
  // A window with a page of its own, then windows without one, one of them near a screen corner.
  const Row rows[] = {
      {"SmithPlot", "Smith Chart 1", "Smith chart", {40, 40}},
      {"FmPreferences", "Preferences", "Preferences", {screen.right() - 120, screen.bottom() - 90}},
      {"TFmEvents", "Messages", "Messages", {10, 10}}};
  QString previousText;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto window = WindowWithHelp(row.name, row.caption);
    window->move(row.at);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->findChild<QPushButton*>("BHelp")->click();
    QTextBrowser* viewer = HelpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->windowTitle().contains(row.heading)) << viewer->windowTitle().toStdString();
    EXPECT_TRUE(viewer->windowTitle().contains("Orlix")) << viewer->windowTitle().toStdString();
    EXPECT_TRUE(viewer->toPlainText().startsWith(row.heading)) << viewer->toPlainText().toStdString();
    EXPECT_FALSE(viewer->toPlainText().contains("Quelmar"));
    EXPECT_NE(viewer->toPlainText(), previousText); // unrelated windows, different pages
    previousText = viewer->toPlainText();
    // Kept in front of the asking window by the window manager, and wholly on screen.
    EXPECT_EQ(viewer->parentWidget(), window.get());
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_TRUE(screen.contains(viewer->frameGeometry()))
        << viewer->frameGeometry().x() << "," << viewer->frameGeometry().y();
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The help of a modal dialog opens beside it, not over it: the dialog stays readable and can
// still be answered.
TEST(HelpService, HelpOfAModalDialogOpensBesideIt) {
  InstallHelpService();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const bool atLeft : {true, false}) {
    SCOPED_TRACE(atLeft ? "dialog at the left" : "dialog at the right");
    auto dialog = WindowWithHelp("FmPreferences", "Preferences");
    dialog->setModal(true);
    dialog->resize(260, 200);
    dialog->move(atLeft ? screen.left() + 30 : screen.right() - 300, screen.top() + 60);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->findChild<QPushButton*>("BHelp")->click();
    QTextBrowser* viewer = HelpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->frameGeometry().intersects(dialog->frameGeometry()));
    EXPECT_TRUE(screen.contains(viewer->frameGeometry()));
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Once the dialog named `name` runs modally, `act` gets it.
void WhenShown(const char* name, std::function<void(QDialog&)> act) {
  QTimer::singleShot(0, [name, act = std::move(act)] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name) return act(*d);
    ADD_FAILURE() << name << " is not shown";
  });
}

// The chart dialogs' Help buttons: those of the trace and plot-area dialogs open the page beside
// the dialog, which stays open; the axis dialog's closes it as cancelled, limits unchanged, and
// its page then stands on its own.
TEST(HelpService, ChartDialogsHelpButtonsOpenTheirPages) {
  InstallHelpService();
  const struct {
    const char *dialog, *button, *caption, *heading;
    std::function<bool()> edit; // true: the dialog ended without a change
  } rows[] = {
      {"FmTraceProperties", "BHelp", "&Help [F1]", "Trace Properties",
       [] { return !TracePropertiesDialog::Edit(nullptr, TTraceProperties{}); }},
      {"FmPlotSetup", "HelpBtn", "&Help", "Plot Setup",
       [] {
         TPlotSetupOptions options;
         return PlotSetupDialog::Edit(nullptr, options) == PlotSetupDialog::Result::Cancel;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dialog);
    WhenShown(row.dialog, [&row](QDialog& d) {
      // The dialog is closed whatever is found, so that a failure does not leave it waiting.
      if (auto* help = d.findChild<QPushButton*>(row.button)) {
        EXPECT_EQ(help->text(), row.caption);
        help->click();
        EXPECT_TRUE(HelpViewer() && HelpViewer()->isVisible());
        if (HelpViewer()) {
          EXPECT_TRUE(HelpViewer()->toPlainText().startsWith(row.heading))
              << HelpViewer()->toPlainText().toStdString();
        }
        EXPECT_TRUE(d.isVisible());
      } else {
        ADD_FAILURE() << "no " << row.button;
      }
      d.reject();
    });
    EXPECT_TRUE(row.edit());
  }

  TAxisLimits current;
  current.MinX = 1, current.MaxX = 2;
  WhenShown("FAxisLmtsDlg", [](QDialog& d) {
    d.findChild<QLineEdit*>("RSEMaxX")->setText("7"); // a limit typed, then Help
    auto* help = d.findChild<QPushButton*>("BHelp");
    if (!help) {
      ADD_FAILURE() << "no BHelp";
      d.reject();
      return;
    }
    EXPECT_EQ(help->text(), "Help [F1]");
    help->click();
  });
  EXPECT_FALSE(AxisLimitsDialog::Edit(nullptr, current).has_value());
  ASSERT_NE(HelpViewer(), nullptr);
  EXPECT_TRUE(HelpViewer()->isVisible());
  EXPECT_TRUE(HelpViewer()->toPlainText().startsWith("Axis Limits"))
      << HelpViewer()->toPlainText().toStdString();
  HelpViewer()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(HelpService, NoPageCallsTheProgramByItsCodeName) {
  InstallHelpService(); // carries the pages in
  int pages = 0;
  for (QDirIterator it(":/help"); it.hasNext(); ++pages) {
    QFile page(it.next());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(page.readAll()).contains("Quelmar")) << page.fileName().toStdString();
  }
  EXPECT_GT(pages, 1);
}

} // namespace
} // namespace quelmar
