// The contour plot window bound to its model: the selectors show the model's choices, a
// selector drives a redraw, and a window closed, or given a new run, while its drawing lets
// messages through is not touched afterwards. A shown legend keeps a strip of its own beside the
// picture and "&Font" sets its lettering. The body-force plot's "Show Mag. Assign Panel" shows and
// hides its assignment group, which the mouse drags over the window; its set-up panel names the
// length unit in use.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "charts/chart_export.h"
#include "fieldviews/ui/contour_plot_window.h"
#include "fieldviews/ui/pressure_plot_window.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "save_dialog_answer.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// A 10 x 10 mm box with one vertical cell over [0, 5] x [0, 5] mm carrying coefficient 1.
TSolvedRunData SmallRun() {
  TSolvedRunData d;
  d.BoxDimX = d.BoxDimZ = 10e-3;
  d.ListaJy = {{0, 5e-3, 0, 5e-3, 1, 5e-3, 5e-3, 3}};
  d.VDimY[0] = 1;
  d.NumUnknowns = 1;
  d.NumConductorLevels = 1;
  d.Frequencies = {1, 2};
  d.RawY = {{{0.02, 0}}, {{0.02, 0}}};
  d.PortJ = {{{{1, 0}}, {{2, 0}}}};
  d.Ports.resize(1);
  return d;
}

class ContourWindow : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = ResultFrequencyCount;
    ResultFrequencyCount = 2;
    window_ = new ContourPlotWindow;
    TFmContourPlot& m = window_->Model();
    m.Run = TSolvedRun(SmallRun());
    m.InitializeListOfPorts(1);
    m.InsertFrequency(0, "1");
    m.InsertFrequency(1, "2");
    m.PrepareRefresh(1);
    window_->SetPictureSize(QSize(100, 100));
  }
  void TearDown() override {
    SetProcessMessagesHook({});
    delete window_.data();
    ResultFrequencyCount = saved_;
  }
  QPointer<ContourPlotWindow> window_;
  int saved_ = 0;
};

TEST_F(ContourWindow, SelectorsShowAndDriveTheModel) {
  window_->Make3DPlot();
  auto* frequency = window_->findChild<QComboBox*>("CFrequency");
  ASSERT_NE(frequency, nullptr);
  EXPECT_EQ(frequency->count(), 2);
  EXPECT_EQ(window_->findChild<QLineEdit*>("Eymax")->text(), "1");
  frequency->setCurrentIndex(1);
  emit frequency->activated(1); // the user's choice redraws at 2 GHz: coefficient 2
  EXPECT_EQ(window_->Model().CFrequency.Index, 1);
  EXPECT_EQ(window_->findChild<QLineEdit*>("Eymax")->text(), "2");
  EXPECT_FALSE(window_->Picture().isNull());
  EXPECT_EQ(window_->Picture().pixelColor(10, 10), QColor(255, 255, 255)); // constant field: white
}

TEST_F(ContourWindow, ClosedOrRefilledDuringItsDrawingIsLeftAlone) {
  // The first message round of the drawing deletes the window, as the browser's delete
  // command or New would; the drawing ends on its own model and picture.
  bool done = false;
  SetProcessMessagesHook([this, &done] {
    if (done) return;
    done = true;
    delete window_.data();
  });
  window_->Make3DPlot();
  EXPECT_TRUE(window_.isNull());
}

TEST_F(ContourWindow, NewRunDuringItsDrawingKeepsTheDrawingsOwn) {
  // A run ending (or New) during the drawing replaces the model's run and selectors: the
  // drawing keeps the vectors it started with.
  bool done = false;
  SetProcessMessagesHook([this, &done] {
    if (done) return;
    done = true;
    TFmContourPlot& m = window_->Model();
    m.Run = TSolvedRun();
    m.InitializeListOfPorts(0);
  });
  window_->Make3DPlot();
  ASSERT_FALSE(window_.isNull());
  EXPECT_EQ(window_->Model().LabMax, "1");
  // The range labels show the numbers alone.
  EXPECT_EQ(window_->findChild<QLabel*>("LabMax")->text(), "1");
  EXPECT_EQ(window_->findChild<QLabel*>("Labmin")->text(), window_->findChild<QLineEdit*>("EyMin")->text());
}

TEST_F(ContourWindow, FrameCommandsCopyVectorPictureStayOnTopAndOpenHelp) {
  window_->Make3DPlot();
  window_->CopyViewAsMetafile();
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->data("image/svg+xml").contains("<svg"));
  EXPECT_TRUE(copied->hasImage());

  QMdiArea area;
  QMdiSubWindow* frame = area.addSubWindow(window_);
  area.show();
  frame->show();
  window_->Model().CJcomp = TFieldComponent::Jx;
  window_->StayOnTopClick();
  EXPECT_TRUE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(window_->findChild<QComboBox*>("CJcomp")->currentIndex(), 3); // back on the total
  window_->StayOnTopClick();
  EXPECT_FALSE(frame->windowFlags() & Qt::WindowStaysOnTopHint);

  LayoutRecord.HelpTopics.clear();
  window_->HelpClick();
  EXPECT_EQ(LayoutRecord.HelpTopics, std::vector<int>{3515});
}

TEST_F(ContourWindow, LegendKeepsAStripBesideThePictureAndTakesItsFont) {
  window_->resize(420, 360);
  window_->show();
  window_->Make3DPlot();
  auto* image = window_->findChild<QWidget*>("Image1");
  auto* legend = window_->findChild<QLabel*>("Legend");
  ASSERT_TRUE(image && legend);
  const QColor background = image->grab().toImage().pixelColor(image->width() - 1, image->height() - 1);
  const QImage bare = image->grab().toImage();
  // A row through the cell, found left of the cell's right edge.
  const int x = 40;
  int y = -1;
  for (int row = 0; row < bare.height() && y < 0; ++row)
    if (bare.pixelColor(x, row) != background) y = row;
  ASSERT_GE(y, 0) << "the cell is not drawn at the left";

  window_->findChild<QCheckBox*>("cbShowLegend")->click();
  ASSERT_FALSE(legend->isHidden());
  const QImage withLegend = image->grab().toImage();
  const int strip = legend->width() + 16;
  // Between the legend and the picture the strip is bare background.
  for (int gap = legend->geometry().right() + 2; gap < strip; ++gap)
    EXPECT_EQ(withLegend.pixelColor(gap, y), background) << gap;
  EXPECT_NE(withLegend.pixelColor(strip + 2, y), background); // the cell starts beside the strip

  const int narrow = legend->pixmap().width();
  const auto answerFont = [] {
    if (auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
      QFont big = d->currentFont();
      big.setPointSize(big.pointSize() * 3);
      d->setCurrentFont(big);
      d->accept();
    }
  };
  QTimer::singleShot(0, [answerFont] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
      for (QAction* a : menu->actions())
        if (a->text() == "&Font") {
          menu->close();
          QTimer::singleShot(0, answerFont);
          a->trigger();
        }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), window_->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(window_, &event);
  EXPECT_GT(legend->pixmap().width(), narrow);
}

// "&Display Set-up Panel" in a narrow window near the right edge of the frame: the window grows
// until the panel's texts fit and moves left to stay inside the frame.
TEST_F(ContourWindow, SetUpPanelWidensItsWindowWithinTheFrame) {
  QMdiArea area;
  area.resize(1000, 800);
  QMdiSubWindow* sub = area.addSubWindow(window_);
  sub->setGeometry(700, 20, 280, 500);
  area.show();
  QTimer::singleShot(0, [] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
      for (QAction* a : menu->actions())
        if (a->text() == "&Display Set-up Panel") {
          menu->close();
          a->trigger();
        }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), window_->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(window_, &event);
  QApplication::processEvents();
  ASSERT_TRUE(window_->findChild<QWidget*>("DisplaySetupPanel")->isVisible());
  EXPECT_GE(window_->width(), window_->minimumSizeHint().width());
  EXPECT_GE(sub->x(), 0);
  EXPECT_LE(sub->geometry().right(), area.viewport()->width() - 1);
  area.removeSubWindow(window_);
}

// The currents export writes what the window draws: with no results (a project never computed) it
// is refused before a file is asked for, and nothing is written.
TEST(ContourExport, WithoutResultsTheExportIsRefusedBeforeAFileIsAskedFor) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  const int saved = ResultFrequencyCount;
  ResultFrequencyCount = 0;
  {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("currents.txt");
    ContourPlotWindow window;
    QTimer::singleShot(0, [] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        for (QAction* a : menu->actions())
          if (a->text() == "&Export currents as text file (all components)") {
            menu->close();
            a->trigger();
          }
    });
    {
      const auto answer = AnswerSaveDialog(target);
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), window.mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(&window, &event);
    }
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{NoResultsToExportText});
  }
  ResultFrequencyCount = saved;
  SetDialogService(previous);
}

TEST(PressureWindow, ShowMagAssignPanelShowsAndHidesTheAssignmentGroup) {
  PressurePlotWindow window;
  auto* box = window.findChild<QCheckBox*>("CbShowMSPanel");
  auto* group = window.findChild<QWidget*>("GroupMagnetoStatic");
  ASSERT_TRUE(box && group);
  EXPECT_EQ(box->text(), "Show Mag. Assign Panel");
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(group->isHidden());
  box->click();
  EXPECT_TRUE(group->isHidden());
  box->click();
  EXPECT_FALSE(group->isHidden());
}

// "Display Assigned Field" shows a field of formulae, not the run's: while it is ticked the run's
// selectors and the animation are disabled and the display radio, the range, the read-out and the
// progress bar are hidden, the component selector picks field components and the set-up panel
// shows the plane of the field; unticked, all of them come back.
TEST(PressureWindow, AssignedFieldDisablesAndHidesWhatActsOnTheRun) {
  PressurePlotWindow window;
  auto* display = window.findChild<QCheckBox*>("CbDisplayMagnetostatic");
  ASSERT_NE(display, nullptr);
  const char* disabled[] = {"ComboPort", "CFrequency", "CCLayer",     "CNyLayer", "EFase",
                            "ESteps",    "EVoltage",   "CbAllLayers", "BAnimate", "GTerminationShort"};
  const char* hidden[] = {"RadioAnimatePhase",
                          "RadioAnimateFrequency",
                          "CBSetRange",
                          "Eymax",
                          "EyMin",
                          "LabMax",
                          "Labmin",
                          "ProgressBar1",
                          "StatusBar1"};
  for (const bool assigned : {true, false}) {
    SCOPED_TRACE(assigned);
    display->click();
    ASSERT_EQ(window.Model().CbDisplayMagnetostatic, assigned);
    for (const char* name : disabled)
      EXPECT_EQ(window.findChild<QWidget*>(name)->isEnabled(), !assigned) << name;
    for (const char* name : hidden)
      EXPECT_EQ(window.findChild<QWidget*>(name)->isHidden(), assigned) << name;
    EXPECT_EQ(window.findChild<QWidget*>("PanelH")->isHidden(), !assigned); // the field's plane instead
    EXPECT_EQ(window.findChild<QLabel*>("LabComponent")->text(),
              assigned ? "Field Component" : "Force Component");
    EXPECT_EQ(window.findChild<QComboBox*>("CJcomp")->itemText(3),
              assigned ? "Overall Magnitude" : "Total Force Density");
  }
}

// The set-up panel names the length unit every typed length is in; the assignment group goes
// where the mouse drags it and stays there when the window is resized.
TEST(PressureWindow, PanelNamesTheLengthUnitAndTheAssignmentGroupIsDragged) {
  const double savedUnit = LengthUnit;
  PressurePlotWindow window;
  window.resize(700, 500);
  window.show();
  auto* unit = window.findChild<QLabel*>("LabUnit");
  auto* panel = window.findChild<QWidget*>("DisplaySetupPanel");
  auto* group = window.findChild<QWidget*>("GroupMagnetoStatic");
  ASSERT_TRUE(unit && panel && group);
  for (const auto& [metres, name] : {std::pair{1e-3, "mm"}, std::pair{2.54e-5, "mil"}}) {
    LengthUnit = metres;
    panel->setVisible(false);
    panel->setVisible(true);
    EXPECT_EQ(unit->text(), name);
  }
  LengthUnit = savedUnit;

  const QPoint from = group->pos();
  const QPoint grip(6, 6); // on the group's frame, clear of its fields
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, group->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(group, &e);
  };
  send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
  send(QEvent::MouseMove, grip + QPoint(-120, 40), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, grip + QPoint(-120, 40), Qt::NoButton);
  EXPECT_EQ(group->pos(), from + QPoint(-120, 40));
  window.resize(800, 560);
  QApplication::processEvents();
  EXPECT_EQ(group->pos(), from + QPoint(-120, 40));
}

// Leaving the constants or a field after a change repaints, once: "Ho:=0" takes the default field
// H = (0, Ho, 0) off the picture at once, and a line without ":=", or an expression naming no
// constant, is named once when the box is left, not again when the error box takes the focus.
TEST(PressureWindow, LeavingAChangedAssignmentRepaintsOnceAndNamesAnErrorOnce) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    PressurePlotWindow window;
    TFmEMPressurePlot& m = window.Model();
    m.Run = TSolvedRun(SmallRun());
    m.RadioPlane = TPlane::XZ;
    window.SetPictureSize(QSize(60, 60));
    window.findChild<QCheckBox*>("CbDisplayMagnetostatic")->click(); // the assigned field, Ho = 1
    auto* constants = window.findChild<QPlainTextEdit*>("AddVariables");
    auto* hz = window.findChild<QLineEdit*>("EdHz");
    ASSERT_TRUE(constants && hz);
    const auto type = [&](const char* text) {
      constants->selectAll();
      constants->insertPlainText(text);
    };
    const auto leave = [](QWidget* box) {
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(box, &out);
    };
    const QImage unit = window.Picture();
    type("Ho:=0");
    leave(constants);
    const QImage zero = window.Picture();
    EXPECT_NE(zero, unit) << "the field of Ho = 0 is painted on leaving";
    EXPECT_EQ(zero.pixel(30, 30), qRgb(255, 255, 255)); // a field zero everywhere paints white
    EXPECT_TRUE(dialogs.Texts().empty());

    type("Hb=2");
    leave(constants);
    leave(constants); // the error box took the focus; nothing changed since
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Missing \":=\" in assignment inHb=2"});

    type("Ho:=1");
    leave(constants);
    EXPECT_EQ(window.Picture(), unit);
    dialogs.Clear();
    hz->selectAll();
    QTest::keyClicks(hz, "Hq");
    QTest::keyClick(hz, Qt::Key_Return);
    leave(hz);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Error parsing expression:\rHQ"});
    // The plane's position: a text that does not evaluate is named once as well.
    hz->setText("0");
    auto* plane = window.findChild<QLineEdit*>("EPosPlane");
    ASSERT_NE(plane, nullptr);
    dialogs.Clear();
    plane->selectAll();
    QTest::keyClicks(plane, "1/");
    QTest::keyClick(plane, Qt::Key_Return);
    leave(plane);
    EXPECT_EQ(dialogs.Texts().size(), 1u);
  }
  SetDialogService(previous);
}

// Formula files: a load fills the three fields and the constants and repaints the display (also
// when the dialog was cancelled); a file that cannot be read or written is named with the reason.
TEST(PressureWindow, FormulaFilesLoadRepaintAndNameTheirFailures) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString saved = dir.filePath("field.txt"), missing = dir.filePath("none/field.txt");
  {
    PressurePlotWindow window;
    TFmEMPressurePlot& m = window.Model();
    m.Run = TSolvedRun(SmallRun()); // the field is drawn over its box
    m.RadioPlane = TPlane::XZ;
    window.SetPictureSize(QSize(60, 60));
    window.findChild<QCheckBox*>("CbDisplayMagnetostatic")->click(); // draws the assigned field
    window.findChild<QLineEdit*>("EdHx")->setText("1000*x");
    window.findChild<QLineEdit*>("EdHy")->setText("0");
    window.findChild<QLineEdit*>("EdHz")->setText("0");
    window.findChild<QPlainTextEdit*>("AddVariables")->setPlainText("a:=2");
    window.SaveFormulaFile(saved);
    ASSERT_TRUE(dialogs.Texts().empty());

    m.EdHx = m.EdHy = m.EdHz = "0";
    m.AddVariables.clear();
    window.LoadFormulaFile(QString()); // cancelled: only the repaint
    const QImage blank = window.Picture();
    EXPECT_FALSE(blank.isNull());
    window.LoadFormulaFile(saved);
    EXPECT_EQ(m.EdHx, "1000*x");
    EXPECT_EQ(window.findChild<QLineEdit*>("EdHx")->text(), "1000*x");
    EXPECT_EQ(m.AddVariables, std::vector<std::string>{"a:=2"});
    EXPECT_NE(window.Picture(), blank); // repainted with the loaded field

    window.LoadFormulaFile(missing);
    window.SaveFormulaFile(missing);
    ASSERT_EQ(dialogs.Texts().size(), 2u);
    const std::string name = missing.toStdString();
    for (const auto& [text, prefix] : {std::pair{dialogs.Texts()[0], "Unable to open " + name + ": "},
                                       std::pair{dialogs.Texts()[1], "Unable to save " + name + ": "}}) {
      EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
      EXPECT_GT(text.size(), prefix.size()) << "the reason";
    }
    EXPECT_EQ(m.EdHx, "1000*x"); // the fields keep what was read before
  }
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
