#include "glviews/ui/glviews_windows.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "charts/graphic_settings.h"
#include "frame/ui/main_window.h"
#include "frame/ui/paced_pull.h"
#include "frame/ui/window_frame.h"
#include "glviews/avi_writer.h"
#include "glviews/solved_run_sources.h"
#include "glviews/ui/anim_window.h"
#include "glviews/ui/field_anim_senders.h"
#include "glviews/ui/height_field_windows.h"
#include "glviews/ui/render3d_window.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/solved_run.h"
#include "netdata/ui/mdi_document.h"

#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/result_window_commands.h"
#include "solver_settings/solver_state.h"
#include <QMdiSubWindow>

namespace quelmar {

namespace {

// Owns a share of a document's part for as long as the window it is a child of: children go
// after the window's own destructor, which may still read the part.
class PartShare : public QObject {
public:
  PartShare(QObject* window, std::shared_ptr<void> part) : QObject(window), part_(std::move(part)) {}

private:
  std::shared_ptr<void> part_;
};

void ShareWithWindow(QWidget* window, std::shared_ptr<void> part) {
  new PartShare(window, std::move(part));
}

// A run lists each frequency in the open views as it is computed: a view's selectors follow at
// the run's pace, not at every frequency, and as the run grows (each pull lists every frequency
// so far). The pacer is
// the window's child and goes with it.
PacedPull* FrequencyPacer(QWidget* window, std::function<void()> pull) {
  auto* pacer = new PacedPull(window, std::move(pull));
  pacer->GrowsWith([] { return FrequencyList.size(); });
  return pacer;
}

// The model of a document lives in a base built before MdiDocument, which is handed the window
// made on it (a member would be built only after the window had read it). The browser frees the
// document at once but its window only at the next turn of the event loop, and that window reads
// the model to its end: the window holds a share of it.
template <class Model> struct ModelHolder {
  std::shared_ptr<Model> held_ = std::make_shared<Model>();
  Model& model_ = *held_;
  void ShareWith(QWidget* window) { ShareWithWindow(window, held_); }
};

class FarFieldDocument : private ModelHolder<TFarFieldPlotGL>, public MdiDocument {
public:
  explicit FarFieldDocument(MainWindow* main)
      : MdiDocument(main, new TFarFieldWindow(model_)),
        window_(static_cast<TFarFieldWindow*>(widget_.data())),
        frequencyPull_(FrequencyPacer(window_, [w = window_] { w->Pull(); })) {
    ShareWith(window_);
  }
  void InitializeListOfPorts(int numPorts) override {
    model_.InitializeListOfPorts(numPorts);
    window_->Pull();
  }
  // Port entries go to both the stimulus port and the excited-port list.
  void SetPortItems(const std::vector<std::string>& items) override {
    model_.ComboPort = items;
    model_.ComboPortIndex = model_.ComboPortListIndex = items.empty() ? -1 : 0;
    window_->Pull();
  }
  // Created with the ports of the first current graph: evaluated and plotted when a run has
  // results.
  void SetUp(TDocumentWindow* first) override {
    if (first) ResultsReady(0, ResultFrequencyCount > 0);
  }
  void InsertFrequency(int where, const std::string& text) override {
    model_.CFrequency.InsertPending(where, text);
    frequencyPull_->Request();
  }
  // After a run: the store's solved run, its first frequency evaluated and plotted; errors are
  // the window's own.
  void ResultsReady(int, bool availDataPlot) override {
    if (!availDataPlot) return;
    model_.Run = StoredSolvedRun();
    model_.CFrequency.List(model_.Run);
    window_->Pull();
    if (model_.CFrequency.Items.empty()) return;
    try {
      if (model_.EValuateFarField()) window_->Make3DPlot();
    } catch (const std::exception&) {
    }
  }

private:
  TFarFieldWindow* window_;
  PacedPull* frequencyPull_;
};

class RenderDocument : private ModelHolder<TRender3DView>,
                       public MdiDocument,
                       public T3DViewSettingsDocument {
public:
  explicit RenderDocument(MainWindow* main)
      : MdiDocument(main, new TRender3DWindow(model_)),
        window_(static_cast<TRender3DWindow*>(widget_.data())),
        frequencyPull_(FrequencyPacer(window_, [w = window_.data()] { w->SyncSelectors(); })) {
    ShareWith(window_);
    ShareWithWindow(window_, source_); // the model samples it
    model_.Source = source_.get();
    window_->Refresh();
  }
  // A run's results: the view samples them from now on.
  void ResultsReady(int, bool availDataPlot) override {
    source_->SetRun(StoredSolvedRun());
    model_.ResultsShown = availDataPlot && source_->Run().HasResults();
    // The run's frequencies; the entry chosen before stays chosen.
    const int chosen = model_.CFrequency.Index;
    model_.CFrequency.List(source_->Run());
    if (chosen >= 0 && chosen < int(model_.CFrequency.Items.size())) model_.CFrequency.Index = chosen;
    if (window_) window_->SyncSelectors();
  }
  // The window shows the model's caption after every build (it reads the wait text while one
  // runs), so the browser's name goes there too.
  void SetCaption(const std::string& caption) override {
    model_.Caption = caption;
    MdiDocument::SetCaption(caption);
  }
  // Created after a run (the ports copied from the first current graph): its results are shown
  // from the start, not only after the next run.
  void SetUp(TDocumentWindow*) override {
    ResultsReady(0, ResultFrequencyCount > 0 && ResultsValid());
    if (window_) window_->Refresh();
  }
  void InitializeListOfPorts(int numPorts) override {
    model_.InitializeListOfPorts(numPorts);
    if (window_) window_->SyncSelectors();
  }
  void SetPortItems(const std::vector<std::string>& items) override {
    model_.ComboPort = items;
    model_.ComboPortIndex = items.empty() ? -1 : 0;
    if (window_) window_->SyncSelectors();
  }
  void InsertFrequency(int where, const std::string& text) override {
    model_.CFrequency.InsertPending(where, text);
    if (model_.CFrequency.Index < 0) model_.CFrequency.Index = 0;
    if (window_) frequencyPull_->Request();
  }
  void UpdateScene() override {
    if (window_) window_->Refresh();
  }
  void StopSceneUpdates() override { model_.quit = true; }
  // A quarter of the main window's width, a third of its height, at its top right.
  void Place(int w, int h, int mainWidth) {
    ShowDocument();
    QWidget* frameWidget = sub_ ? static_cast<QWidget*>(sub_) : static_cast<QWidget*>(window_);
    if (!frameWidget) return;
    frameWidget->showNormal();
    frameWidget->setGeometry(mainWidth - w - 15, 0, w, h);
    frameWidget->raise();
  }

  TGos3DView GraphicSettings() const override {
    TGos3DView v;
    v.Name = Caption();
    v.ShowCurrents = model_.ShowCurrents1;
    v.ShowVectorCurrents = model_.ShowVectorCurrents1;
    const TColor4& b = model_.Scene.Background;
    const auto byte = [](double c) { return std::uint32_t(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
    v.BackgroundColor = ColorValueOf(byte(b.R) << 16 | byte(b.G) << 8 | byte(b.B));
    return v;
  }
  void ApplyGraphicSettings(const TGos3DView& v) override {
    if (v.Name) SetCaption(*v.Name);
    if (v.ShowCurrents) model_.ShowCurrents1 = *v.ShowCurrents;
    if (v.ShowVectorCurrents) model_.ShowVectorCurrents1 = *v.ShowVectorCurrents;
    if (v.BackgroundColor) {
      const std::uint32_t rgb = RgbOfColorValue(*v.BackgroundColor);
      model_.Scene.Background = {(rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                                 1};
    }
    if (window_) window_->Refresh();
  }

private:
  std::shared_ptr<TSolvedRunRenderSource> source_ = std::make_shared<TSolvedRunRenderSource>(model_);
  QPointer<TRender3DWindow> window_;
  PacedPull* frequencyPull_; // the window's child: asked only while the window lives
};

// The graph's model and its samples. The window shares them, so a drawing that processes
// messages (the time display) keeps them when the browser frees the document meanwhile.
struct CurrentGraphParts {
  TCurrentPlotGL model;
  TSolvedRunGridSource source;
};

// The rendered current graph of the chosen port, termination, frequency, level, slice,
// component and display.
class CurrentGraphDocument : private ModelHolder<CurrentGraphParts>, public MdiDocument {
public:
  explicit CurrentGraphDocument(MainWindow* main)
      : MdiDocument(main, new TCurrentPlotGLWindow(model_.model)),
        window_(static_cast<TCurrentPlotGLWindow*>(widget_.data())),
        frequencyPull_(FrequencyPacer(window_, [w = window_] { w->PullSelectors(); })) {
    TCurrentPlotGL& graph = model_.model;
    TSolvedRunGridSource& source = model_.source;
    graph.Source = &source;
    source.Fase = &graph.Fase;
    window_->KeepAlive = held_; // also through a drawing that processes messages
    TCurrentPlotGLWindow* window = window_;
    window_->ApplySelection = [window, &graph, &source] {
      const TCurrentGraphChoice& s = window->Selection;
      source.Select(s, s);
      if (s.Run.HasResults()) {
        graph.BoxX = s.Run->BoxDimX;
        graph.BoxZ = s.Run->BoxDimZ;
      }
    };
  }
  void SetUp(TDocumentWindow*) override {
    TFieldWindowModel& s = window_->Selection;
    s.Run = StoredSolvedRun();
    s.InitializeListOfPorts(static_cast<int>(ListaPorte.size()));
    s.PrepareRefresh(s.Run.PortCount());
    window_->PullSelectors();
    if (s.Run.HasResults()) window_->Make3DPlot(TDrawCause::Program);
  }
  void InitializeListOfPorts(int numPorts) override {
    window_->Selection.Run = StoredSolvedRun();
    window_->Selection.InitializeListOfPorts(numPorts);
    window_->PullSelectors();
  }
  void InsertFrequency(int where, const std::string& text) override {
    window_->Selection.InsertFrequency(where, text);
    frequencyPull_->Request();
  }
  void UncheckFixedRange() override { window_->UncheckFixedRange(); }
  void ResultsReady(int portCount, bool availDataPlot) override {
    TFieldWindowModel& s = window_->Selection;
    s.Run = StoredSolvedRun();
    s.PrepareRefresh(portCount);
    window_->PullSelectors();
    if (availDataPlot) window_->Make3DPlot(TDrawCause::Program);
  }

private:
  TCurrentPlotGLWindow* window_;
  PacedPull* frequencyPull_;
};

// The frame the views were installed with; none in a program without them.
WindowFrame* installedFrame = nullptr;

} // namespace

void InstallGlviewsWindows(WindowFrame& frame) {
  InstallFieldWindowAnimation();
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::FarField3DView,
                                     [&frame](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
                                       if (!frame.Main()) return nullptr;
                                       return std::make_unique<FarFieldDocument>(frame.Main());
                                     });
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::ViewRendering,
                                     [&frame](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
                                       if (!frame.Main()) return nullptr;
                                       return std::make_unique<RenderDocument>(frame.Main());
                                     });
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::CurrentRenderedPlot,
                                     [&frame](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
                                       if (!frame.Main()) return nullptr;
                                       return std::make_unique<CurrentGraphDocument>(frame.Main());
                                     });
  // Frames over frequency mark their frequency on the first x-y chart: the previous frame's mark
  // is erased, then the point of the frame's frequency entry of the selected trace is marked.
  AnimForm.MarkChartPoint = [](int erase, int mark) {
    auto* chart = dynamic_cast<TPlotFormDocument*>(FmDataBrowser.First(TDocumentKind::RectPlot));
    if (!chart) return;
    TPlotForm1& form = chart->Form();
    if (form.ComboTracesIndex < 0 && !form.ComboTraces.empty()) form.ComboTracesIndex = 0;
    const int trace = form.ComboTracesIndex;
    if (form.posEvidenziata) chart->MarkPoint(erase, trace);
    chart->MarkPoint(mark, trace);
  };
  // A deleted graph whose position in its list is the one the animation was made from takes the
  // animation commands with it.
  FmDataBrowser.RemovingCurrentGraph = [](TDocumentWindow* graph) {
    const std::optional<TDocumentKind> kind = FmDataBrowser.KindOf(graph);
    if (!kind) return;
    const auto& list = FmDataBrowser.List(*kind);
    const auto at =
        std::find_if(list.begin(), list.end(), [graph](const auto& w) { return w.get() == graph; });
    if (at - list.begin() == AnimForm.selectedPlot && ResultWindows.AnimationCommandsEnabled)
      ResultWindows.AnimationCommandsEnabled(false);
  };
  // Closing pauses the playback and only hides the window; the frames stay.
  static QPointer<TAnimWindow> animWindow;
  ResultWindows.AnimationInvalidated = [] {
    AnimForm.animSaved = false;
    if (animWindow) animWindow->close();
  };
  ResultWindows.AnimationDiscarded = [] { AnimForm.DiscardData(); };
  frame.InstallWindow("TAnimForm", [] {
    auto* w = new TAnimWindow(AnimForm);
    w->setWindowFlag(Qt::Window);
    animWindow = w;
    ResultWindows.AnimForm = [w = QPointer<TAnimWindow>(w)](bool restoreNormal) {
      if (!w) return;
      if (restoreNormal) w->showNormal();
      w->show();
      w->raise();
    };
    return w;
  });
  installedFrame = &frame;
}

void AddNewProjectRenderedView() {
  if (!installedFrame) return;
  MainWindow* main = installedFrame->Main();
  TDocumentWindow* doc = FmDataBrowser.AddDocument(TDocumentKind::ViewRendering);
  auto* view = dynamic_cast<RenderDocument*>(doc);
  if (!main || !view) return;
  view->Place(main->width() / 4, main->height() / 3, main->width());
}

// Only a program with the animation window makes frames.
bool ProjectAnimationPending() {
  return installedFrame && !AnimForm.AnimFrames.empty() && !AnimForm.animSaved;
}

bool SaveProjectAnimation(const std::string& aviName) {
  std::string error;
  if (!WriteAviFile(aviName, AnimForm.AnimFrames, AnimForm.AnimStartFrame, AnimForm.AnimStopFrame,
                    AnimForm.ImageWidth, AnimForm.ImageHeight, AnimForm.Fps(), error)) {
    LogAdd("Error: " + error);
    return false;
  }
  AnimForm.animSaved = true;
  FmDataBrowser.AddMediaDoc(aviName, true);
  return true;
}

} // namespace quelmar
