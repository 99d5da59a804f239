// The editor's Help menu on the desktop program's wiring: every entry is there; a tutorial entry
// and its tool button are enabled only when the tutorial's page is in the help folder that
// HELPPATH.CFG names (in any letter case), and the entries that open a help topic always are.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../config_dir_fixture.h"
#include "app/frame_host.h"
#include "app/ui/desktop_program.h"
#include "app/ui/help_service.h"
#include "app/ui/qt_platform.h"
#include "charts/ui/charts_windows.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "frame/ui/main_window.h"
#include "project/substrate_window.h"
#include "ui_fixture.h"

namespace quelmar {
namespace {

EditForm* Editor = nullptr;

// The editor's action of that name (its menu entry or its tool button), else the frame's.
QAction* Find(const char* name) {
  if (Editor)
    if (QAction* a = Editor->Action(name)) return a;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* a = w->findChild<QAction*>(name)) return a;
  return nullptr;
}

TEST_F(UiTest, HelpFolderWithOneTutorialPageEnablesThatEntryAndItsButtonOnly) {
  ScopedConfigDir config;
  PrivateTempFolder pages;
  std::ofstream(pages.Path() + "/timedomain.htm") << "<html><body>Time domain</body></html>";
  config.Write("HELPPATH.CFG", pages.Path() + "/\r\nsecond line\r\n");
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true), {InstallChartsWindows, InstallEditorWindows});
  InstallDesktopWiring();
  Editor = frame.WindowAs<EditForm>("TFmEditShape");
  ASSERT_NE(Editor, nullptr);
  const std::function<void(const std::string&)> desktopPage = FmEditShape.ShowHelpPage;
  std::vector<std::string> opened;
  FmEditShape.ShowHelpPage = [&](const std::string& page) { opened.push_back(page); };
  FmEditShape.NotifyChanged(); // the editor shows its state
  QApplication::processEvents();

  const struct {
    const char* Entry;
    const char* Button; // empty: none
    bool Enabled;
  } entries[] = {{"GettingStarted1", "", true},
                 {"ReleaseNotes1", "", true},
                 {"hickStriplinemodeling1", "ToolBTutThick", false},
                 {"ModelingDielectricResonators1", "ToolBTutDR", false},
                 {"ParametrizationandOptimization1", "ToolbTutOpti", false},
                 {"Meshing1", "ToolBTutMesh", false},
                 {"Macromodeling1", "ToolBTutMacromodel", false},
                 {"Extractionofequivalentcircuitsandcircuitsimulation1", "ToolBTutSpice", false},
                 {"ModelingofBulkAcousticWaveResonators1", "ToolBTutFBAR", false},
                 {"Modelingantennas1", "ToolBTutAntennas", false},
                 {"Creatingascript1", "ToolBTutScript", false},
                 {"MEMSSwitchnotanimated1", "", true},
                 {"WorkingwithTimeDomain1", "ToolBTutTimeDomain", true},
                 {"ModelingActivedevices1", "ToolBtutActive", false},
                 {"Sendfeedbackorreportaproblem1", "", true},
                 {"Checkoutforupdates1", "", true},
                 {"LinktoBrenvikmainpage1", "", true},
                 {"ListOfMainE1", "", true}};
  for (const auto& e : entries) {
    SCOPED_TRACE(e.Entry);
    QAction* entry = Find(e.Entry);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_EQ(entry->isEnabled(), e.Enabled);
    if (*e.Button == '\0') continue;
    QAction* button = Find(e.Button);
    ASSERT_NE(button, nullptr);
    // A tool button counts as enabled while its page of the tool bar is shown.
    auto* pages = Editor->findChild<QTabBar*>("TabControlMenu");
    for (int page = 0; page < pages->count() && !button->isVisible(); ++page)
      pages->setCurrentIndex(page);
    EXPECT_EQ(button->isEnabled(), e.Enabled);
  }
  Find("ToolBTutTimeDomain")->trigger();
  EXPECT_EQ(opened, std::vector<std::string>{"timedomain.htm"});
  const std::optional<std::string> found = HelpFolderPage("TimeDomain.htm");
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(std::filesystem::equivalent(*found, pages.Path() + "/timedomain.htm"));
  EXPECT_FALSE(HelpFolderPage("../timedomain.htm").has_value());
  EXPECT_FALSE(HelpFolderPage("dr.htm").has_value());

  // A help topic opens the page that carries it.
  Find("ReleaseNotes1")->trigger();
  ASSERT_NE(HelpViewer(), nullptr);
  EXPECT_EQ(HelpViewer()->source().toString(), "qrc:/help/releasenotes.html");
  HelpViewer()->close();
  FmEditShape.ShowHelpPage = desktopPage;
  Editor = nullptr;
}

// A box's Help button shows the box's topic and leaves the question open for its answer.
TEST_F(UiTest, HelpButtonOfAMessageBoxOpensItsTopicAndKeepsTheBox) {
  InstallHelpService();
  InstallQtPlatform();
  QString shown;
  int helps = 0;
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (helps++ == 0) {
      box->button(QMessageBox::Help)->click();
    } else {
      if (HelpViewer()) shown = HelpViewer()->source().toString();
      box->button(QMessageBox::Yes)->click();
    }
  });
  timer->start();
  const int answer = MessageDlg("Go on?", mtConfirmation, {mbYes, mbNo, mbHelp}, 3200);
  delete timer;
  UninstallQtPlatform();
  SetDialogService(&dialogs_);
  EXPECT_EQ(answer, mrYes);
  EXPECT_EQ(helps, 2);
  EXPECT_EQ(shown, "qrc:/help/FmDataBrowser.html");
  if (HelpViewer()) HelpViewer()->close();

  // The program's own questions with a Help button: the mesh cell update and the mode count.
  for (const int topic : {TDataForm::CellUpdateHelpTopic, 3700})
    EXPECT_FALSE(HelpTopicPage(topic).isEmpty()) << topic;
}

// Every window has a help page of its own, so that no Help button, F1 or Help entry ever shows
// the page that only names a window. The windows the program makes, by the object name the help
// looks for; and every window of a live frame (the windows installed here) is among those with a
// page, so a window added without one is caught.
TEST_F(UiTest, EveryWindowHasAHelpPageOfItsOwn) {
  InstallHelpService();
  static const char* const windows[] = {"AboutBox",          "AnimForm",       "CurrentPlotGL",
                                        "DLGBoxDim",         "DataForm",       "DialogDownload",
                                        "DlgMagnification",  "DlgPolygon",     "EditForm",
                                        "FAxisLmtsDlg",      "FarFieldPlotGL", "FmAviPlayer",
                                        "FmBatchPlanner",    "FmCalculator",   "FmCircleDLG",
                                        "FmContourPlot",     "FmDataBrowser",  "FmDeleteDialog",
                                        "FmDialogExportDXF", "FmDialogTransl", "FmDifferentialCreator",
                                        "FmEMPressurePlot",  "FmEditShape",    "FmEvents",
                                        "FmGIFMake",         "FmImportDLG",    "FmInfo",
                                        "FmInterpolate",     "FmMMWaveguide",  "FmMacroModel",
                                        "FmMainWindow",      "FmMeasEditor",   "FmMeshOption",
                                        "FmOptimizer",       "FmParametric",   "FmPlotLineParam",
                                        "FmPlotSetup",       "FmPreferences",  "FmSlantingDialog",
                                        "FmSymmetryHandler", "FmSysInfo",      "FmTraceProperties",
                                        "FmTuner",           "FmVariables",    "FmView3D",
                                        "FmViewDataFile",    "FmWaveguide",    "FormDescription",
                                        "GridForm1",         "OKRightDlg",     "PlotForm1",
                                        "PortDialog",        "ProgressForm",   "Render3DView",
                                        "ResistDlg1",        "SmithPlot",      "SmithPlotPolar",
                                        "TCurrentPlot",      "TFmAcousticMat", "TFmCircuitDialog",
                                        "TFmSpiceDialog",    "fmPrintPreview"};
  for (const char* name : windows)
    EXPECT_NE(HelpPageUrl(name), HelpPageUrl(QString())) << name;

  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true), {InstallChartsWindows, InstallEditorWindows});
  InstallDesktopWiring();
  int checked = 0;
  for (QWidget* w : QApplication::allWidgets()) {
    const bool document = qobject_cast<QMdiSubWindow*>(w->parentWidget()) != nullptr;
    const bool window = w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
    if (!document && !window) continue;
    if (w->objectName() == "SplashForm" || w->objectName() == "HelpViewer") continue; // no help of their own
    // Qt's own pieces (menus, the area's title controls) are no windows of the program.
    if (w->objectName().isEmpty() && QByteArray(w->metaObject()->className()).startsWith('Q')) continue;
    ++checked;
    EXPECT_NE(HelpPageUrl(w->objectName()), HelpPageUrl(QString()))
        << "\"" << w->objectName().toStdString() << "\" " << w->metaObject()->className() << " "
        << w->windowTitle().toStdString();
  }
  EXPECT_GT(checked, 5);
}

// A page that tells the user where to click names the menus as they read, in italics: every
// "<i>Menu &gt; Entry</i>" of every help page is an entry of that menu of the program's menu bar,
// and every other italic an entry of some menu of the program (the menu bar's at any depth, or a
// pop-up's), unless the table below says what else it names. A tool button's hint is no menu
// entry: a page that named "Add Edge Port" or "Draw Rectangular Conductor" fails here.
TEST_F(UiTest, EveryMenuPathOfAHelpPageIsAnEntryOfThatMenu) {
  ScopedConfigDir config;
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true), {InstallChartsWindows, InstallEditorWindows});
  InstallDesktopWiring();
  // The program's menu bar: the frame's, into which the editor's menus merge.
  QMenuBar* bar = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<QMainWindow*>(w); main && main->objectName() == "FmMainWindow")
      bar = main->menuBar();
  ASSERT_NE(bar, nullptr);
  const auto plain = [](QString text) {
    text = text.remove('&').simplified();
    return text.endsWith("...") ? text.chopped(3) : text;
  };
  // The entry among `actions` (a menu's entries and submenus) whose caption reads `caption`.
  const auto entry = [&](const QList<QAction*>& actions, const QString& caption) -> QAction* {
    for (QAction* a : actions)
      if (plain(a->text()) == caption) return a;
    return nullptr;
  };
  // Every entry of the menu bar's menus and of the windows' pop-up menus (PopupMenu1 ...), at any
  // depth; not a tool bar's, whose buttons' hints are no menu entries.
  QSet<QString> entries;
  std::vector<QList<QAction*>> menus{bar->actions()};
  for (QWidget* w : QApplication::allWidgets())
    if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->objectName().startsWith("PopupMenu"))
      menus.push_back(menu->actions());
  while (!menus.empty()) {
    const QList<QAction*> actions = menus.back();
    menus.pop_back();
    for (QAction* a : actions) {
      entries.insert(plain(a->text()));
      if (a->menu()) menus.push_back(a->menu()->actions());
    }
  }
  // Italics that name no menu entry, by page: a control or panel of the page's own window, another
  // page, a symbol.
  static const std::set<std::pair<std::string, std::string>> notMenus = {
      {"AnimForm.html", "Animate"},                             // the field views' button
      {"CurrentPlotGL.html", "Animate"},                        // its set-up panel's button
      {"CurrentPlotGL.html", "Animation"},                      // a page of its set-up panel
      {"CurrentPlotGL.html", "Display Setup panel"},            // its own pop-up, made when it opens
      {"CurrentPlotGL.html", "Graph Options"},                  // its set-up panel's button
      {"CurrentPlotGL.html", "Number of Samples"},              // a field of Graph Options
      {"CurrentPlotGL.html", "Zoom (by Mouse)"},                // its set-up panel's box
      {"FmViewDataFile.html", "Close"},                         // its button
      {"FmContourPlot.html", "ProgressBar1"},                   // its set-up panel's bar
      {"FmEMPressurePlot.html", "Assign Magneto-static Field"}, // its floating group
      {"FmWaveguide.html", "Reference to TE10 Zo"},             // the charts' box
      {"PortDialog.html", "Delete Port"},                       // its button
      {"PortDialog.html", "Reference Plane"},                   // its field
      {"ProgressForm.html", "Abort/Pause"},                     // its button
      {"ResistDlg1.html", "f"},                                 // the frequency in an expression
      {"TCurrentPlot.html", "Graph Options"},                   // its set-up panel's button
      {"gettingstarted.html", "Draw/Edit tools"},               // the editor's tab of tools
      {"mesh.html", "Auto Resize Rect. for overlap."},          // a box of the preferences
  };
  const QRegularExpression italic(R"(<i>([^<]*)</i>)");
  int paths = 0, names = 0;
  for (const QString& name : QDir(":/help").entryList({"*.html"})) {
    QFile page(":/help/" + name);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString html = QString::fromUtf8(page.readAll());
    for (auto it = italic.globalMatch(html); it.hasNext();) {
      const QString named = it.next().captured(1);
      SCOPED_TRACE(name.toStdString() + ": " + named.toStdString());
      if (!named.contains("&gt;")) {
        if (notMenus.count({name.toStdString(), plain(named).toStdString()})) continue;
        EXPECT_TRUE(entries.contains(plain(named)))
            << "no menu has an entry \"" << plain(named).toStdString() << "\"";
        ++names;
        continue;
      }
      QList<QAction*> level = bar->actions();
      for (const QString& step : named.split("&gt;")) {
        QAction* found = entry(level, plain(step));
        EXPECT_NE(found, nullptr) << "no entry \"" << plain(step).toStdString() << "\"";
        if (!found) break;
        if (found->menu()) level = found->menu()->actions();
      }
      ++paths;
    }
  }
  EXPECT_GT(paths, 10);
  EXPECT_GT(names, 5);
}

} // namespace
} // namespace quelmar

namespace quelmar {
namespace {

// F1 while a document's frame in the MDI area has the focus (a click on a plot that takes no focus
// itself) opens that document's page, not the main window's.
TEST_F(UiTest, F1InADocumentWhoseFrameHasTheFocusOpensItsPage) {
  InstallHelpService();
  QMainWindow main;
  main.setObjectName("FmMainWindow");
  auto* area = new QMdiArea(&main);
  main.setCentralWidget(area);
  auto* plot = new QWidget;
  plot->setObjectName("FmEMPressurePlot");
  QMdiSubWindow* sub = area->addSubWindow(plot);
  main.show();
  sub->show();
  main.activateWindow();
  if (!QTest::qWaitForWindowActive(&main)) GTEST_SKIP() << "this platform does not activate windows";
  sub->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), sub);
  QTest::keyClick(&main, Qt::Key_F1);
  ASSERT_NE(HelpViewer(), nullptr);
  EXPECT_EQ(HelpViewer()->source().toString().toStdString(), HelpPageUrl("FmEMPressurePlot").toStdString());
  HelpViewer()->close();
}

} // namespace
} // namespace quelmar
