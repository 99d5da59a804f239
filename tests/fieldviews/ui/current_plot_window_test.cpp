// The canvas current graph's own controls, each changed as a user changes it: the phase field
// turns the phase display (two phases, two pictures), the fixed range and the drawing boxes
// change the picture, "Auto Rotate" turns it, a step count out of range is refused and the time
// interval shows with the time display only.
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "charts/chart_export.h"
#include "fieldviews/ui/current_plot_window.h"
#include "layout/state.h"
#include "netdata/stored_results.h"
#include "platform/dialogs.h"
#include "run_verdict.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// A 10 x 10 mm box with two vertical cells at 1 GHz: A over [0, 5] x [0, 5] mm with the
// coefficient 1, B over [5, 10] x [5, 10] mm with j. The phase display shows Re(J e^(j phase)):
// at 0 deg A stands at 1 and B is flat, at 90 deg A is flat and B sinks to -1.
TSolvedRunData TwoCellRun() {
  TSolvedRunData d;
  d.BoxDimX = d.BoxDimZ = 10e-3;
  d.ListaJy = {{0, 5e-3, 0, 5e-3, 1, 5e-3, 5e-3, 3}, {5e-3, 10e-3, 5e-3, 10e-3, 1, 5e-3, 5e-3, 3}};
  d.VDimY[0] = 2;
  d.NumUnknowns = 2;
  d.NumConductorLevels = 1;
  d.Frequencies = {1};
  d.RawY = {{{0.02, 0}}};
  d.PortJ = {{{{1, 0}, {0, 1}}}};
  d.Ports.resize(1);
  return d;
}

class CurrentGraph : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    saved_ = ResultFrequencyCount;
    ResultFrequencyCount = 1;
    window_.resize(320, 260);
    TCurrentPlot& m = window_.Model();
    m.Run = TSolvedRun(TwoCellRun());
    m.InitializeListOfPorts(1);
    m.InsertFrequency(0, "1");
    m.PrepareRefresh(1);
    m.CJcomp = TFieldComponent::Jy;
    m.numinx = m.numiny = 10;
    window_.Make3DPlot();
  }
  void TearDown() override {
    ResultFrequencyCount = saved_;
    SetDialogService(previous_);
  }
  template <class W> W* Find(const char* name) {
    W* w = window_.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Types text into a cleared field as a user does; leave ends the edit.
  void Type(const char* field, const char* text, bool leave) {
    auto* e = Find<QLineEdit>(field);
    e->clear();
    QTest::keyClicks(e, text);
    if (leave) emit e->editingFinished();
  }
  QImage Redrawn() {
    window_.Make3DPlot();
    return window_.Picture();
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  int saved_ = 0;
  CurrentPlotWindow window_;
};

TEST_F(CurrentGraph, PhaseFieldTurnsThePhaseDisplay) {
  TCurrentPlot& m = window_.Model();
  m.RadioAnimate = TFieldDisplay::OverPhase;
  Type("EStartFase", "0", false);
  EXPECT_DOUBLE_EQ(m.Fase, 0);
  EXPECT_DOUBLE_EQ(m.StartFase, 0);
  const QImage atZero = Redrawn();
  EXPECT_EQ(m.Eymax, "1"); // A's unit coefficient at phase 0
  Type("EStartFase", "90", false);
  EXPECT_DOUBLE_EQ(m.Fase, 6.283185307179586 / 4);
  const QImage atNinety = Redrawn();
  EXPECT_NE(atZero, atNinety);

  // A text that is no number beeps and is refused; the phase in force stays.
  Type("EStartFase", "x", false);
  EXPECT_DOUBLE_EQ(m.Fase, 6.283185307179586 / 4);
  ASSERT_FALSE(dialogs_.Texts().empty());
  EXPECT_EQ(dialogs_.Texts().back(), "Invalid numeric format");
  EXPECT_GE(dialogs_.BeepCount(), 1);
}

TEST_F(CurrentGraph, FixedRangeAndDrawingBoxesChangeThePicture) {
  TCurrentPlot& m = window_.Model();
  const struct {
    const char* what;
    std::function<void()> change;
    std::function<bool()> landed;
  } cases[] = {
      {"fixed range",
       [&] {
         Find<QCheckBox>("CBSetRange")->click();
         Type("Eymax", "10", true); // redraws at once
       },
       [&] { return m.CBSetRange && m.Eymax == "10" && m.Plot.fixedRange; }},
      {"black/white", [&] { Find<QCheckBox>("CBW")->click(); }, [&] { return m.CBW && !m.Plot.UseColors(); }},
      {"hidden lines", [&] { Find<QCheckBox>("CbHiddenLines")->click(); },
       [&] { return !m.Plot.DrawHiddenLines; }},
      {"axes", [&] { Find<QCheckBox>("CbAxes")->click(); }, [&] { return !m.Plot.DrawAxes; }},
      {"keep ratio", [&] { Find<QCheckBox>("CbKeepRatio")->click(); }, [&] { return !m.Plot.KeepRatio(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage before = window_.Picture();
    c.change();
    EXPECT_TRUE(c.landed());
    EXPECT_NE(window_.Picture(), before);
  }
  // A bound that is no number is refused before it is kept.
  Type("EyMin", "abc", true);
  EXPECT_EQ(m.EyMin, "0");
}

TEST_F(CurrentGraph, AutoRotateTurnsThePictureUntilUnchecked) {
  const QImage still = window_.Picture();
  window_.SetAutoRotate(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_.Picture() != still; }, 5000));
  window_.SetAutoRotate(false);
  EXPECT_FALSE(Find<QTimer>("Timer1")->isActive());
}

TEST_F(CurrentGraph, StepsAndTimeFieldsFollowTheirRules) {
  TCurrentPlot& m = window_.Model();
  for (const char* refused : {"1", "101"}) {
    Type("ESteps", refused, true);
    EXPECT_EQ(m.numPhaseSteps, 36) << refused;
    EXPECT_EQ(dialogs_.Texts().back(), "Steps: Out of Range [2,100]");
  }
  Type("ESteps", "12", true);
  EXPECT_EQ(m.numPhaseSteps, 12);

  auto* time = Find<QGroupBox>("GrTDR");
  EXPECT_TRUE(time->isHidden());
  window_.findChild<QGroupBox*>("RadioAnimate")->findChildren<QRadioButton*>().at(2)->click();
  EXPECT_EQ(m.RadioAnimate, TFieldDisplay::Time);
  EXPECT_FALSE(time->isHidden());
  EXPECT_EQ(dialogs_.Texts().back(), "Visualization of the time-domain response may require a while");
  Type("EToTime", "2", true);
  EXPECT_EQ(m.EToTime, "2");
  window_.findChild<QGroupBox*>("RadioAnimate")->findChildren<QRadioButton*>().at(1)->click();
  EXPECT_TRUE(time->isHidden());
}

TEST_F(CurrentGraph, PlotGroupSaysWhenFramesArePrepared) {
  auto* plot = Find<QGroupBox>("Plot");
  EXPECT_EQ(plot->title(), "Current behavior");
  window_.ShowPreparing(true);
  EXPECT_EQ(plot->title(), "....wait while processing for animation");
  window_.ShowPreparing(false);
  EXPECT_EQ(plot->title(), "Current behavior");
}

// "Export Matrix of currents as currently displayed" writes what the window draws: a project never
// computed and results out of date are refused, saying which, before a file is asked for.
TEST(CurrentGraphExport, WithoutResultsToDrawTheExportIsRefusedBeforeTheFileDialog) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  const int savedCount = ResultFrequencyCount;
  const bool available = ProjectResults.ResultsAvailable, valid = ResultsValid();
  const struct {
    const char* name;
    bool computed;
    const char* text;
  } cases[] = {{"never computed", false, NoResultsToExportText}, {"out of date", true, ResultsOutOfDateText}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentPlotWindow window;
    ResultFrequencyCount = c.computed ? 1 : 0;
    ProjectResults.ResultsAvailable = c.computed;
    TRunVerdictForTests::SetResultsValid(!c.computed);
    if (c.computed) window.Model().Run = TSolvedRun(TwoCellRun());
    dialogs.Clear();
    int fileDialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&fileDialogs] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
          ++fileDialogs;
          d->reject();
        }
    });
    answer.start(10);
    QTimer::singleShot(0, [] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        for (QAction* a : menu->actions())
          if (a->text() == "Export Matrix of currents as currently displayed") {
            menu->close();
            a->trigger();
          }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), window.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&window, &event);
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.text});
  }
  ResultFrequencyCount = savedCount;
  ProjectResults.ResultsAvailable = available;
  TRunVerdictForTests::SetResultsValid(valid);
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
