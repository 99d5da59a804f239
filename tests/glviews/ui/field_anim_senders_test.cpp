// The canvas field windows animated through their "&Animate" command: frames over phase and
// frequency from each kind, the phase frames' range fixed to the magnitude's and released
// afterwards, the contour window's button and progress bar following the frames, and a window closed while
// its frames are prepared.
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fieldviews/ui/pressure_plot_window.h"
#include "glviews/solved_run_sources.h"
#include "glviews/ui/field_anim_senders.h"
#include "glviews/ui/height_field_windows.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "project/result_window_commands.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// A 10 x 10 mm box with one vertical cell over [0, 5] x [0, 5] mm: coefficient 1 at 1 GHz,
// 2 at 2 GHz.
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

void Prepare(TFieldWindowModel& m, TFieldDisplay display) {
  m.Run = TSolvedRun(SmallRun());
  m.InitializeListOfPorts(1);
  m.InsertFrequency(0, "1");
  m.InsertFrequency(1, "2");
  m.PrepareRefresh(1);
  m.CJcomp = TFieldComponent::Jy;
  m.numPhaseSteps = 4;
  m.RadioAnimate = display;
}

enum class Kind { Contour, Pressure, Graph };

// The window of the kind, prepared, with its animate command and its model.
struct Subject {
  QPointer<QWidget> window;
  TFieldWindowModel* model = nullptr;
  std::function<void()> animate;
};

Subject Make(Kind kind, TFieldDisplay display) {
  Subject s;
  if (kind == Kind::Graph) {
    auto* w = new CurrentPlotWindow;
    w->resize(200, 150);
    s = {w, &w->Model(), [w] { CurrentPlotWindow::AnimateHandler(*w); }};
  } else {
    ContourPlotWindow* w = kind == Kind::Pressure ? new PressurePlotWindow : new ContourPlotWindow;
    w->SetPictureSize(QSize(60, 40));
    s = {w, &w->Model(), [w] { ContourPlotWindow::AnimateHandler(*w); }};
  }
  Prepare(*s.model, display);
  return s;
}

class FieldAnimation : public ::testing::Test {
protected:
  void SetUp() override {
    InstallFieldWindowAnimation();
    previous_ = SetDialogService(&dialogs_);
    saved_ = ResultFrequencyCount;
    ResultFrequencyCount = 2;
    AnimForm.DiscardData();
  }
  void TearDown() override {
    SetProcessMessagesHook({});
    SetDialogService(previous_);
    ResultFrequencyCount = saved_;
    AnimForm.DiscardData();
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  int saved_ = 0;
};

TEST_F(FieldAnimation, EveryCanvasKindSendsItsFramesOverPhaseAndFrequency) {
  const struct {
    Kind kind;
    TAnimOrigin origin;
    TFieldDisplay display;
    std::size_t frames;
  } cases[] = {
      {Kind::Contour, TAnimOrigin::ContourPlot, TFieldDisplay::OverPhase, 5},
      {Kind::Contour, TAnimOrigin::ContourPlot, TFieldDisplay::Frequency, 2},
      {Kind::Pressure, TAnimOrigin::PressurePlot, TFieldDisplay::OverPhase, 5},
      {Kind::Graph, TAnimOrigin::CurrentPlot, TFieldDisplay::OverPhase, 5},
      {Kind::Graph, TAnimOrigin::CurrentPlot, TFieldDisplay::Frequency, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.origin) * 10 + int(c.display));
    Subject s = Make(c.kind, c.display);
    dialogs_.QueueAnswer(mrOk); // the contour kinds ask first
    s.animate();
    EXPECT_EQ(AnimForm.Origin, c.origin);
    ASSERT_EQ(AnimForm.AnimFrames.size(), c.frames);
    EXPECT_GT(AnimForm.ImageWidth, 0);
    EXPECT_EQ(AnimForm.AnimFrames.front().Width, AnimForm.ImageWidth);
    EXPECT_FALSE(s.model->animating);
    EXPECT_FALSE(s.model->CBSetRange); // the range fixed for the phase frames is released
    EXPECT_EQ(s.model->RadioAnimate, c.display);
    if (c.display == TFieldDisplay::OverPhase && c.kind == Kind::Graph) {
      EXPECT_EQ(s.model->Eymax, "1"); // the phase frames kept the magnitude's maximum at 1 GHz
      EXPECT_FALSE(TCurrentPlot::PhaseCacheWanted || TCurrentPlot::PhaseCacheFilled);
    }
    EXPECT_FALSE(ContourPlotWindow::AnimationPreparing || CurrentPlotWindow::AnimationPreparing);
    delete s.window.data();
  }
}

// The contour window's "&Animate" button reads "&Stop processing" while the frames are made and
// its ProgressBar1 runs from 0 to the last frame, one step a frame; both are back once the frames
// are ready. A click on the button is the command.
TEST_F(FieldAnimation, ContourAnimateButtonAndProgressBarFollowTheFrames) {
  Subject s = Make(Kind::Contour, TFieldDisplay::OverPhase); // 4 phase steps: frames 0 to 4
  auto* bar = s.window->findChild<QProgressBar*>("ProgressBar1");
  auto* button = s.window->findChild<QPushButton*>("BAnimate");
  ASSERT_TRUE(bar && button);
  EXPECT_EQ(button->text(), "&Animate");
  EXPECT_EQ(button->toolTip(), "Animate current view vs. frequency or Phase");
  // (position, maximum) at each pump once the bar counts the frames, repeats left out.
  std::vector<std::pair<int, int>> seen;
  std::vector<QString> captions;
  SetProcessMessagesHook([&] {
    const std::pair<int, int> now{bar->value(), bar->maximum()};
    if (now.second == 4 && (seen.empty() || seen.back() != now)) seen.push_back(now);
    if (captions.empty() || captions.back() != button->text()) captions.push_back(button->text());
  });
  dialogs_.QueueAnswer(mrOk);
  button->click();
  SetProcessMessagesHook({});
  ASSERT_EQ(AnimForm.AnimFrames.size(), 5u);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {0, 4}}));
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(captions.front(), "&Stop processing");
  EXPECT_EQ(button->text(), "&Animate");
  EXPECT_EQ(button->toolTip(), "Animate current view");
  delete s.window.data();
}

TEST_F(FieldAnimation, ContourCancelledAtTheQuestionRendersNothing) {
  Subject s = Make(Kind::Contour, TFieldDisplay::OverPhase);
  s.animate(); // unattended: the safe answer, Cancel
  EXPECT_TRUE(AnimForm.AnimFrames.empty());
  EXPECT_FALSE(ContourPlotWindow::AnimationPreparing);
  delete s.window.data();
}

TEST_F(FieldAnimation, WindowClosedWhilePreparingEndsThePreparation) {
  for (Kind kind : {Kind::Contour, Kind::Graph}) {
    Subject s = Make(kind, TFieldDisplay::Frequency);
    int rounds = 0;
    SetProcessMessagesHook([&] {
      if (++rounds == 1) delete s.window.data();
    });
    dialogs_.QueueAnswer(mrOk);
    s.animate();
    SetProcessMessagesHook({});
    EXPECT_TRUE(s.window.isNull());
    EXPECT_LE(AnimForm.AnimFrames.size(), 1u);
    EXPECT_FALSE(ContourPlotWindow::AnimationPreparing || CurrentPlotWindow::AnimationPreparing);
    AnimForm.DiscardData();
  }
}

// An OpenGL current graph of SmallRun with its "&Animate" item.
struct GLGraph {
  TCurrentPlotGL graph;
  TSolvedRunGridSource source;
  std::unique_ptr<TCurrentPlotGLWindow> window;
  QAction* animate = nullptr;
  explicit GLGraph(TFieldDisplay display) {
    source.Fase = &graph.Fase;
    graph.Source = &source;
    graph.numPhaseSteps = 4;
    window = std::make_unique<TCurrentPlotGLWindow>(graph);
    window->resize(200, 150);
    Prepare(window->Selection, display);
    window->ApplySelection = [this] { source.Select(window->Selection, window->Selection); };
    window->PullSelectors();
    for (QAction* a : window->actions())
      if (a->text() == "&Animate") animate = a;
  }
};

// Its "&Animate" button's hint follows the command as the other graphs' does.
TEST_F(FieldAnimation, SecondAnimateOfAnOpenGLGraphStopsThePreparation) {
  GLGraph g(TFieldDisplay::Frequency);
  ASSERT_NE(g.animate, nullptr);
  auto* button = g.window->findChild<QPushButton*>("BAnimate");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip(), "Animate current view vs. frequency");
  int rounds = 0;
  SetProcessMessagesHook([&] {
    if (++rounds == 1) {
      EXPECT_EQ(g.animate->text(), "&Stop processing");
      EXPECT_EQ(button->toolTip(), "Stop processing");
      g.animate->trigger();
    }
  });
  g.animate->trigger();
  SetProcessMessagesHook({});
  EXPECT_LE(AnimForm.AnimFrames.size(), 1u);
  EXPECT_FALSE(TCurrentPlotGLWindow::AnimationPreparing);
  EXPECT_EQ(g.animate->text(), "&Animate");
  EXPECT_EQ(button->toolTip(), "Animate current view");
}

// Frames over frequency mark their frequency on the first x-y chart, which then comes to the
// front; frames over phase leave the charts where they are. The OpenGL graph's phase frames keep
// the magnitude's range and release it afterwards.
TEST_F(FieldAnimation, FramesOverFrequencyBringTheFirstChartForward) {
  int raised = 0;
  const TWindowList saved = ResultWindows.RectPlotList;
  ResultWindows.RectPlotList = [&] {
    return std::vector<TRaiseWindow>{[&](bool) { ++raised; }, [](bool) { ADD_FAILURE() << "second chart"; }};
  };
  for (const TFieldDisplay display : {TFieldDisplay::Frequency, TFieldDisplay::OverPhase}) {
    SCOPED_TRACE(int(display));
    raised = 0;
    Subject s = Make(Kind::Graph, display);
    s.animate();
    delete s.window.data();

    GLGraph g(display);
    ASSERT_NE(g.animate, nullptr);
    g.animate->trigger();
    TCurrentPlotGL& graph = g.graph;
    TCurrentPlotGLWindow& window = *g.window;
    EXPECT_EQ(g.animate->text(), "&Animate");
    EXPECT_FALSE(TCurrentPlotGLWindow::AnimationPreparing);
    EXPECT_EQ(AnimForm.Origin, TAnimOrigin::CurrentPlotGL);
    EXPECT_EQ(AnimForm.AnimFrames.size(), display == TFieldDisplay::Frequency ? 2u : 5u);
    EXPECT_EQ(window.Selection.RadioAnimate, display);
    EXPECT_FALSE(graph.CBSetRange);
    if (display == TFieldDisplay::OverPhase) {
      EXPECT_EQ(graph.Eymax, "1");
    } // the magnitude at 1 GHz
    EXPECT_EQ(raised, display == TFieldDisplay::Frequency ? 2 : 0);
    AnimForm.DiscardData();
  }
  ResultWindows.RectPlotList = saved;
}

} // namespace
} // namespace quelmar
