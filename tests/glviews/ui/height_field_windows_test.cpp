// The OpenGL current graph's termination selector: "Loads" draws the circuit with the other port
// closed by its load, "Short" the stimulus port's own currents; one port fixes it on "Short". The
// graph the data browser adds shows its model's check boxes. Without results a drawing only
// warns; the time display's bar counts the frequency entries. Both height-field windows' pop-ups
// copy, recolour, save (a PNG that `file` reads), print and open their help topic.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "charts/chart_export.h"
#include "frame/ui/main_window.h"
#include "frame/ui/print_preview_window.h"
#include "glviews/solved_run_sources.h"
#include "glviews/ui/glviews_windows.h"
#include "glviews/ui/height_field_windows.h"
#include "layout/layout_services.h"
#include "layout_services_scope.h"
#include "netdata/data_browser.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "save_dialog_answer.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// A 10 x 10 mm box with two vertical cells: A over [0, 5] x [0, 5] mm carries port 1's current,
// B over [5, 10] x [5, 10] mm port 2's. With Y = [[0.02, -0.01], [-0.01, 0.02]] S and 50 ohm on
// port 2, driving port 1 at 1 V gives -0.01 + 0.02 V2 = -V2 / 50, so V2 = 0.25 and B carries a
// quarter of its own current.
// With frequencies, the same circuit at 1, 2, ... GHz.
TSolvedRunData TwoPortRun(int frequencies = 1) {
  TSolvedRunData d;
  d.BoxDimX = d.BoxDimZ = 10e-3;
  d.ListaJy = {{0, 5e-3, 0, 5e-3, 1, 5e-3, 5e-3, 3}, {5e-3, 10e-3, 5e-3, 10e-3, 1, 5e-3, 5e-3, 3}};
  d.VDimY[0] = 2;
  d.NumUnknowns = 2;
  d.NumConductorLevels = 1;
  d.PortJ.resize(2);
  for (int f = 1; f <= frequencies; ++f) {
    d.Frequencies.push_back(f);
    d.RawY.push_back({{0.02, 0}, {-0.01, 0}, {-0.01, 0}, {0.02, 0}});
    d.PortJ[0].push_back({{1, 0}, {0, 0}});
    d.PortJ[1].push_back({{0, 0}, {1, 0}});
  }
  d.Ports.resize(2);
  return d;
}

// The program's count of frequencies with results, restored afterwards.
class ResultsStored {
public:
  explicit ResultsStored(int count) : saved_(ResultFrequencyCount) { ResultFrequencyCount = count; }
  ~ResultsStored() { ResultFrequencyCount = saved_; }

private:
  int saved_;
};

// A graph drawing port 1's Jy from run, its selection applied before every fill.
struct GraphFixture {
  TCurrentPlotGL graph;
  TSolvedRunGridSource source;
  TCurrentPlotGLWindow window{graph};
  explicit GraphFixture(TSolvedRun run) {
    source.Fase = &graph.Fase;
    graph.Source = &source;
    TCurrentGraphChoice& choice = window.Selection;
    window.ApplySelection = [this] { source.Select(window.Selection, window.Selection); };
    const int n = run.HasResults() ? run.FrequencyCount() : 0;
    choice.Run = std::move(run);
    choice.InitializeListOfPorts(2);
    for (int f = 0; f < n; ++f)
      choice.InsertFrequency(f, std::to_string(f + 1));
    choice.PrepareRefresh(2);
    choice.CJcomp = TFieldComponent::Jy;
    window.PullSelectors();
  }
};

TEST(CurrentPlotGLWindow, LoadsDrawTheLoadedCircuitAndOnePortFixesShort) {
  ResultsStored stored(1);
  TCurrentPlotGL graph;
  graph.Fase = 0; // real coefficients show at phase 0
  TSolvedRunGridSource source;
  source.Fase = &graph.Fase;
  graph.Source = &source;
  TCurrentPlotGLWindow window(graph);
  TFieldWindowModel& choice = window.Selection;
  window.ApplySelection = [&] { source.Select(choice); };
  choice.Run = TSolvedRun(TwoPortRun());
  choice.InitializeListOfPorts(2);
  choice.InsertFrequency(0, "1");
  choice.PrepareRefresh(2);
  choice.CJcomp = TFieldComponent::Jy;
  window.PullSelectors();
  auto* shortButton = window.findChild<QRadioButton*>("GTerminationShort");
  auto* loadsButton = window.findChild<QRadioButton*>("GTerminationLoads");
  ASSERT_TRUE(shortButton && loadsButton);
  EXPECT_TRUE(shortButton->isChecked());
  EXPECT_TRUE(loadsButton->isEnabled());

  // Samples at 3 mm (in A) and 7 mm (in B) on the 50 x 50 grid.
  const auto inA = [&] { return graph.Array2D.at(15).at(15); };
  const auto inB = [&] { return graph.Array2D.at(35).at(35); };
  window.Make3DPlot();
  const std::vector<std::vector<double>> shorted = graph.Array2D;
  EXPECT_NE(inA(), 0);
  EXPECT_EQ(inB(), 0);
  const double ownA = inA();

  loadsButton->click(); // redraws
  EXPECT_EQ(choice.GTermination, TTermination::Loads);
  EXPECT_NE(graph.Array2D, shorted);
  EXPECT_DOUBLE_EQ(inA(), ownA); // the driven port keeps its 1 V
  EXPECT_NEAR(inB() / ownA, 0.25, 1e-12);

  // One port: the refresh selects "Short" and disables the choice.
  choice.PrepareRefresh(1);
  window.PullSelectors();
  EXPECT_EQ(choice.GTermination, TTermination::Short);
  EXPECT_TRUE(shortButton->isChecked());
  EXPECT_FALSE(shortButton->isEnabled());
  EXPECT_FALSE(loadsButton->isEnabled());
}

TEST(CurrentPlotGLWindow, DisplayRadioStartsOnMagnitudeAndShowsTheTimeFieldsForTime) {
  ResultsStored stored(1);
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    TCurrentPlotGL graph;
    TSolvedRunGridSource source;
    source.Fase = &graph.Fase;
    graph.Source = &source;
    TCurrentPlotGLWindow window(graph);
    TCurrentGraphChoice& choice = window.Selection;
    window.ApplySelection = [&] { source.Select(choice, choice); };
    choice.Run = TSolvedRun(TwoPortRun());
    choice.InitializeListOfPorts(2);
    choice.InsertFrequency(0, "1");
    choice.PrepareRefresh(2);
    choice.CJcomp = TFieldComponent::Jy;
    window.PullSelectors();
    auto* frequency = window.findChild<QRadioButton*>("RadioAnimateFrequency");
    auto* time = window.findChild<QRadioButton*>("RadioAnimateTime");
    auto* phase = window.findChild<QRadioButton*>("RadioAnimatePhase");
    auto* timeGroup = window.findChild<QWidget*>("GrTDR");
    ASSERT_TRUE(frequency && time && phase && timeGroup);
    EXPECT_TRUE(frequency->isChecked());
    EXPECT_EQ(window.RadioAnimate(), 1);
    EXPECT_TRUE(timeGroup->isHidden());

    window.Make3DPlot();
    const double magnitude = graph.Array2D.at(15).at(15); // in port 1's cell
    EXPECT_GT(magnitude, 0);

    time->click(); // informs, shows the time fields and draws the time display
    EXPECT_EQ(window.RadioAnimate(), 2);
    EXPECT_FALSE(timeGroup->isHidden());
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0], "Visualization of the time-domain response may require a while");
    // One real coefficient at 1 GHz, shown at 0.5 ns: half a period on, Re(J e^{j pi}) = -|J|.
    EXPECT_NEAR(graph.Array2D.at(15).at(15), -magnitude, 1e-9 * magnitude);
    window.SetCurrentTimeText("0.25");
    EXPECT_EQ(window.findChild<QLineEdit*>("ECurrentTime")->text(), "0.25");
    EXPECT_EQ(window.NumTimePointsText(), "20");

    phase->click(); // the real coefficient at 90 degrees shows nothing
    EXPECT_TRUE(timeGroup->isHidden());
    EXPECT_NEAR(graph.Array2D.at(15).at(15), 0, 1e-12);
  }
  SetDialogService(previous);
}

TEST(CurrentPlotGLWindow, WarnsAndKeepsThePictureWithoutResults) {
  const struct {
    int stored;
    bool runHasResults;
    bool warns;
  } cases[] = {{0, true, true}, {1, false, true}, {1, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", run has results " << c.runHasResults);
    HeadlessDialogs dialogs;
    DialogService* previous = SetDialogService(&dialogs);
    {
      ResultsStored stored(c.stored);
      GraphFixture f(c.runHasResults ? TSolvedRun(TwoPortRun()) : TSolvedRun());
      f.window.Make3DPlot();
      if (c.warns) {
        ASSERT_EQ(dialogs.Texts().size(), 1u);
        EXPECT_EQ(dialogs.Texts()[0], "No result to display; 3D Graph will be not updated");
        EXPECT_TRUE(f.graph.Array2D.empty());
      } else {
        EXPECT_TRUE(dialogs.Texts().empty());
        EXPECT_NE(f.graph.Array2D.at(15).at(15), 0);
      }
    }
    SetDialogService(previous);
  }
}

// The matrix export writes what the graph draws: with no results (a project never computed) it is
// refused before a file is asked for, and nothing is written.
TEST(CurrentPlotGLWindow, ExportWithoutResultsIsRefusedBeforeAFileIsAskedFor) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    ResultsStored stored(0);
    GraphFixture f{TSolvedRun()};
    TempFolder folder;
    const std::string target = folder.Path("currents.txt");
    QAction* exportMatrix = nullptr;
    for (QAction* a : f.window.actions())
      if (a->text() == "Export matrix of currents as currently displayed") exportMatrix = a;
    ASSERT_NE(exportMatrix, nullptr);
    {
      const auto answer = AnswerSaveDialog(QString::fromStdString(target));
      exportMatrix->trigger();
    }
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{NoResultsToExportText});
  }
  SetDialogService(previous);
}

TEST(CurrentPlotGLWindow, TimeDisplayCountsTheFrequencyEntriesThenResetsItsBar) {
  ResultsStored stored(3);
  GraphFixture f(TSolvedRun(TwoPortRun(3)));
  f.window.Selection.RadioAnimate = TFieldDisplay::Time;
  auto* bar = f.window.findChild<QProgressBar*>("ProgressBar2");
  ASSERT_NE(bar, nullptr);
  std::vector<int> shown; // the bar at each processing of messages
  SetProcessMessagesHook([&] { shown.push_back(bar->value()); });
  f.window.Make3DPlot();
  SetProcessMessagesHook({});
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(bar->maximum(), 3);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_NE(f.graph.Array2D.at(15).at(15), 0);
}

// "Number of Samples": a count from 10 to 1000 resamples the grid and the height field
// follows it; a count out of range or no integer is refused and the grid stays.
TEST(CurrentPlotGLWindow, SampleCountsSetTheGridOfTheHeightField) {
  ResultsStored stored(1);
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  GraphFixture f{TSolvedRun(TwoPortRun())};
  f.window.Make3DPlot();
  ASSERT_EQ(f.graph.Array2D.size(), 50u);
  ASSERT_EQ(f.graph.Array2D.at(0).size(), 50u);
  auto* x = f.window.findChild<QLineEdit*>("Enumx");
  auto* z = f.window.findChild<QLineEdit*>("Enumy");
  ASSERT_TRUE(x && z);
  const auto type = [](QLineEdit* e, const char* text) {
    e->setText(text);
    e->setModified(true);
    emit e->editingFinished();
  };
  const struct {
    QLineEdit* edit;
    const char* text;
    std::size_t rows, columns;
    const char* error; // empty: accepted
  } steps[] = {{x, "20", 50, 20, ""},
               {z, "12", 12, 20, ""},
               {x, "5", 12, 20, "Out of Range [10,1000]"},
               {z, "2000", 12, 20, "Out of Range [10,1000]"},
               {x, "1e2", 12, 20, "Invalid numeric format"},
               {z, "1000", 1000, 20, ""}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text);
    dialogs.Clear();
    type(step.edit, step.text);
    EXPECT_EQ(f.graph.Array2D.size(), step.rows);
    EXPECT_EQ(f.graph.Array2D.at(0).size(), step.columns);
    const THeightFieldMesh mesh = BuildHeightFieldMesh(f.graph.HeightField());
    EXPECT_EQ(mesh.Columns, int(step.columns) + 1);
    EXPECT_EQ(mesh.Rows, int(step.rows) + 1);
    if (*step.error == '\0') {
      EXPECT_TRUE(dialogs.Texts().empty());
    } else {
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{step.error});
      EXPECT_EQ(step.edit->text().toStdString(), std::to_string(step.edit == x ? step.columns : step.rows));
    }
  }
  SetDialogService(previous);
}

TEST(CurrentPlotGLWindow, AddedByTheBrowserShowsItsModelsOptions) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true), {InstallNetdataWindows, InstallGlviewsWindows});
    InstallFrameWiring();
    ASSERT_NE(FmDataBrowser.AddDocument(TDocumentKind::CurrentRenderedPlot), nullptr);
    auto* graph = frame.Main()->findChild<TCurrentPlotGLWindow*>();
    ASSERT_NE(graph, nullptr);
    // A new graph's grid and axes are on, its aspect ratio free.
    const struct {
      const char* box;
      bool ticked;
    } boxes[] = {{"CbGrid", true}, {"CbAxes", true}, {"CBW", false}, {"CbKeepRatio", false}};
    for (const auto& b : boxes) {
      auto* box = graph->findChild<QCheckBox*>(b.box);
      ASSERT_NE(box, nullptr) << b.box;
      EXPECT_EQ(box->isChecked(), b.ticked) << b.box;
    }
    FmDataBrowser.FormDestroy();
  }
  for (TDocumentKind kind :
       {TDocumentKind::CurrentRenderedPlot, TDocumentKind::ViewRendering, TDocumentKind::FarField3DView})
    FmDataBrowser.RegisterDocumentKind(kind, nullptr);
  SetDialogService(previous);
}

// The time display processes messages once per frequency; a New meanwhile frees the graph's
// document, and the drawing under way still ends on live data.
TEST(CurrentPlotGLWindow, FreedByTheBrowserDuringTheTimeDisplay) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true), {InstallNetdataWindows, InstallGlviewsWindows});
    InstallFrameWiring();
    ResultsStored stored(1); // after the start-up, which clears the count
    ASSERT_NE(FmDataBrowser.AddDocument(TDocumentKind::CurrentRenderedPlot), nullptr);
    QPointer<TCurrentPlotGLWindow> graph = frame.Main()->findChild<TCurrentPlotGLWindow*>();
    ASSERT_FALSE(graph.isNull());
    TCurrentGraphChoice& s = graph->Selection;
    s.Run = TSolvedRun(TwoPortRun());
    s.InitializeListOfPorts(2);
    s.InsertFrequency(0, "1");
    s.PrepareRefresh(2);
    s.RadioAnimate = TFieldDisplay::Time;
    int rounds = 0;
    SetProcessMessagesHook([&] {
      if (++rounds == 1) FmDataBrowser.RemoveAllGraphics();
    });
    graph->Make3DPlot();
    SetProcessMessagesHook({});
    EXPECT_EQ(rounds, 1);
    EXPECT_TRUE(FmDataBrowser.List(TDocumentKind::CurrentRenderedPlot).empty());
    FmDataBrowser.FormDestroy();
  }
  for (TDocumentKind kind :
       {TDocumentKind::CurrentRenderedPlot, TDocumentKind::ViewRendering, TDocumentKind::FarField3DView})
    FmDataBrowser.RegisterDocumentKind(kind, nullptr);
  SetDialogService(previous);
}

// The window's pop-up item of that caption.
QAction* Item(QWidget& window, const char* caption) {
  for (QAction* a : window.actions())
    if (a->text() == caption) return a;
  ADD_FAILURE() << caption;
  return nullptr;
}

TEST(HeightFieldWindows, PopUpCopiesRecoloursSavesPrintsAndOpensHelp) {
  ResultsStored stored(1);
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  TempFolder folder;
  GraphFixture fixture{TSolvedRun(TwoPortRun())};
  fixture.window.Make3DPlot();
  TFarFieldPlotGL farField;
  TFarFieldWindow farFieldWindow(farField);
  HelpTopicServices help;
  const LayoutServicesScope scope(help);
  const struct {
    const char* name;
    THeightFieldWindowBase* window;
    const char* help;
    int topic;
  } cases[] = {{"graph", &fixture.window, "&Help", 4100}, {"far field", &farFieldWindow, "Help", 7002}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THeightFieldWindowBase& w = *c.window;
    w.resize(200, 160);
    const QImage before = w.Picture();
    if (before.isNull()) GTEST_SKIP() << "no OpenGL context on this platform";

    Item(w, "Copy view")->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), before.size());

    QTimer::singleShot(0, [] {
      if (auto* d = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
        d->setCurrentColor(QColor(0, 200, 0));
        d->accept();
      }
    });
    Item(w, "&Background Color")->trigger();
    const QImage green = w.Picture();
    EXPECT_EQ(green.pixelColor(1, 1), QColor(0, 200, 0)); // a corner the field leaves free
    EXPECT_NE(green, before);

    const std::string file = folder.Path(std::string(c.name) + ".png");
    {
      const auto answer = AnswerSaveDialog(QString::fromStdString(file));
      Item(w, "Save Vie&w to File")->trigger();
    }
    EXPECT_EQ(QImage(QString::fromStdString(file)).size(), green.size());
    QProcess peer;
    peer.start("file", {"-b", QString::fromStdString(file)});
    ASSERT_TRUE(peer.waitForFinished(10000));
    const QString kind = QString::fromUtf8(peer.readAllStandardOutput());
    EXPECT_TRUE(kind.startsWith(QString("PNG image data, %1 x %2").arg(green.width()).arg(green.height())))
        << kind.toStdString();

    fmPrintPreview.Page = TPageSetup{};
    fmPrintPreview.Page.Dpi = 60;
    Item(w, "Print")->trigger();
    EXPECT_EQ(ThePrintPreview().PageCount(), 1);
    EXPECT_TRUE(fmPrintPreview.HasPageGenerator());
    ThePrintPreview().hide();

    Item(w, c.help)->trigger();
    ASSERT_FALSE(help.Topics.empty());
    EXPECT_EQ(help.Topics.back(), c.topic);
  }
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
