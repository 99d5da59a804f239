#include "app/ui/help_service.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <algorithm>
#include <map>

#include "charts/ui/chart_dialogs.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "frame/ui/slot_guard.h"
#include "platform/files.h"

// Resources of a static library are registered by hand, outside any namespace.
static void InitHelpResources() {
  Q_INIT_RESOURCE(help);
}

namespace quelmar {

namespace {

QPointer<QTextBrowser> viewer;

bool IsHelpButton(const QAbstractButton& b) {
  const QString name = b.objectName();
  return name == "BHelp" || name == "BEHlp" || name == "HelpBtn" ||
         (name == "Button3" && b.text().contains("Help"));
}

// A menu-bar entry whose caption is Help and that runs something (not a submenu).
bool IsHelpEntry(const QAction& a) {
  QString caption = a.text();
  caption.remove('&');
  return !a.menu() && caption.startsWith("Help");
}

// The window a control belongs to: its top-level window, or the document inside an MDI frame
// (also when the document's frame itself has the focus, as after a click on a plot that takes
// none).
QWidget* WindowOf(QWidget* w) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && sub->widget()) return sub->widget();
  for (QWidget* p = w; p; p = p->parentWidget())
    if (p->isWindow() || qobject_cast<QMdiSubWindow*>(p->parentWidget())) return p;
  return nullptr;
}

// Opens the page of the window `w` belongs to, in front of that window.
void ShowHelpOf(QWidget* w) {
  QWidget* window = WindowOf(w);
  if (!window) {
    ShowHelpPage(QString());
    return;
  }
  QString caption = window->windowTitle();
  caption.remove("[*]");
  ShowHelpPage(window->objectName(), caption, window->window());
}

QString Escaped(const QString& text) {
  return text.toHtmlEscaped();
}

// A window without a page of its own gets one that names it, over the general introduction.
QString PageNamingWindow(const QString& caption) {
  QFile index(":/help/index.html");
  QString body;
  if (index.open(QIODevice::ReadOnly)) {
    body = QString::fromUtf8(index.readAll());
    const int from = body.indexOf("<p>"), to = body.lastIndexOf("</body>");
    body = from >= 0 && to > from ? body.mid(from, to - from) : QString();
  }
  return "<html><head><title>" + Escaped(caption) + "</title></head><body><h2>" + Escaped(caption) +
         "</h2><p>This is the help of the window <b>" + Escaped(caption) +
         "</b>. Its own page is not written yet; the overview below tells where each task is done.</p>" +
         "<h3>Orlix</h3>" + body + "</body></html>";
}

// The viewer's frame inside the available screen area beside `near` (the side with more room,
// narrowed to it down to a readable width), so that a window and its help are read side by side.
// Without the room: a dialog's help goes to the screen's edge on the roomier side, covering as
// little of the dialog as it can; another window's opens over its middle.
void PlaceOnScreen(QWidget& viewer, QWidget* near) {
  QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QRect g(QPoint(), viewer.size().boundedTo(area.size() - QSize(40, 60)));
  g.moveCenter(near ? near->frameGeometry().center() : area.center());
  if (near) {
    constexpr int kGap = 8, kMargin = 20, kReadableWidth = 320;
    const QRect owner = near->frameGeometry();
    const int right = area.right() - kMargin - owner.right() - kGap;
    const int left = owner.left() - kGap - (area.left() + kMargin);
    const bool beside = std::max(right, left) >= kReadableWidth;
    if (beside || near->windowType() == Qt::Dialog) {
      g.setWidth(std::min(g.width(), std::max({right, left, kReadableWidth})));
      g.moveTop(owner.top());
      if (right >= left)
        g.moveLeft(std::min(owner.right() + kGap, area.right() - kMargin - g.width() + 1));
      else
        g.moveRight(std::max(owner.left() - kGap, area.left() + kMargin + g.width() - 1));
    }
  }
  if (g.right() > area.right() - 20) g.moveRight(area.right() - 20);
  if (g.bottom() > area.bottom() - 20) g.moveBottom(area.bottom() - 20);
  if (g.left() < area.left() + 20) g.moveLeft(area.left() + 20);
  if (g.top() < area.top() + 40) g.moveTop(area.top() + 40); // room for the title bar
  viewer.setGeometry(g);
}

void WireMenuBar(QMenuBar& bar) {
  const QList<QAction*> top = bar.actions();
  std::vector<QAction*> pending(top.begin(), top.end());
  while (!pending.empty()) {
    QAction* a = pending.back();
    pending.pop_back();
    if (a->menu()) {
      for (QAction* inner : a->menu()->actions())
        pending.push_back(inner);
      continue;
    }
    if (!IsHelpEntry(*a) || a->property("quelmarHelp").toBool()) continue;
    a->setProperty("quelmarHelp", true);
    QObject::connect(a, &QAction::triggered, &bar, [&bar] { RunGuarded([&bar] { ShowHelpOf(&bar); }); });
  }
}

// A pop-up menu's Help entries open the page of the window that owns the menu.
void WirePopup(QMenu& menu) {
  QWidget* owner = menu.parentWidget();
  if (!owner || qobject_cast<QMenuBar*>(owner) || qobject_cast<QMenu*>(owner)) return; // a menu bar's
  for (QAction* a : menu.actions()) {
    if (!IsHelpEntry(*a) || a->property("quelmarHelp").toBool()) continue;
    a->setProperty("quelmarHelp", true);
    QObject::connect(a, &QAction::triggered, &menu, [owner] { RunGuarded([owner] { ShowHelpOf(owner); }); });
  }
}

class HelpFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Polish) {
      if (auto* button = qobject_cast<QAbstractButton*>(watched);
          button && IsHelpButton(*button) && !button->property("quelmarHelp").toBool()) {
        button->setProperty("quelmarHelp", true);
        button->setEnabled(true);
        connect(button, &QAbstractButton::clicked, button,
                [button] { RunGuarded([button] { ShowHelpOf(button); }); });
      } else if (auto* bar = qobject_cast<QMenuBar*>(watched)) {
        WireMenuBar(*bar);
      } else if (auto* menu = qobject_cast<QMenu*>(watched)) {
        WirePopup(*menu);
      }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
               static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) {
        ShowHelpOf(QApplication::focusWidget() ? QApplication::focusWidget() : w);
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

} // namespace

QString HelpPageUrl(const QString& windowName) {
  const QString page = ":/help/" + windowName + ".html";
  return "qrc" + (!windowName.isEmpty() && QFile::exists(page) ? page : QString(":/help/index.html"));
}

void ShowHelpPage(const QString& windowName, const QString& caption, QWidget* near) {
  // The viewer belongs to the window that asks: the window manager keeps it in front of that
  // window, and a modal dialog's help is not blocked by the dialog.
  QWidget* owner = near ? near->window() : nullptr;
  if (viewer && viewer->parentWidget() != owner) {
    viewer->hide();
    viewer->deleteLater();
    viewer = nullptr;
  }
  const bool fresh = !viewer;
  if (fresh) {
    viewer = new QTextBrowser(owner);
    // A stay-on-top window's page stays on top too, else the window hides its own help.
    const bool onTop = owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    viewer->setWindowFlags(onTop ? Qt::Window | Qt::WindowStaysOnTopHint : Qt::Window);
    viewer->setObjectName("HelpViewer");
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->resize(560, 420);
    viewer->setOpenExternalLinks(true);
  }
  const QString url = HelpPageUrl(windowName);
  if (url == HelpPageUrl(QString()) && !caption.isEmpty()) {
    viewer->setHtml(PageNamingWindow(caption));
  } else {
    viewer->setSource(QUrl(url));
  }
  const QString title = viewer->documentTitle();
  viewer->setWindowTitle(title.contains("Orlix") ? title : title + " - Orlix help");
  if (fresh) PlaceOnScreen(*viewer, owner);
  viewer->showNormal();
  viewer->raise();
  viewer->activateWindow();
}

QTextBrowser* HelpViewer() {
  return viewer.data();
}

void InstallHelpService() {
  static bool installed = false;
  if (!installed) {
    installed = true;
    InitHelpResources();
    qApp->installEventFilter(new HelpFilter(qApp));
  }
  FmEditShape.ShowHelp = [](int topic) { ShowHelpTopic(topic); };
  ShowChartDialogHelp = [](int topic, QWidget* near) { ShowHelpTopic(topic, near); };
}

QString HelpTopicPage(int topic) {
  // Help contexts of the windows and the Help menu's topics, each to the page that explains it.
  static const std::map<int, const char*> pages{
      {1, "releasenotes"},      {10, "FmEditShape"},         {300, "DLGBoxDim"},
      {310, "errormessages"},   {320, "FmMeshOption"},       {330, "ProgressForm"},
      {340, "DataForm"},        {350, "OKRightDlg"},         {500, "PlotForm1"},
      {540, "TCurrentPlot"},    {1001, "FmMacroModel"},      {1110, "SmithPlot"},
      {1250, "AnimForm"},       {1500, "FormDescription"},   {1600, "FmView3D"},
      {1700, "GridForm1"},      {1800, "FmPlotLineParam"},   {2400, "DlgPolygon"},
      {2500, "mesh"},           {2700, "gettingstarted"},    {2800, "FmWaveguide"},
      {2900, "FmImportDLG"},    {3000, "FmDialogExportDXF"}, {3100, "FmCircleDLG"},
      {3200, "FmDataBrowser"},  {3300, "TFmSpiceDialog"},    {3400, "FmPreferences"},
      {3500, "SmithPlot"},      {3515, "FmContourPlot"},     {3600, "FmSlantingDialog"},
      {3602, "meshcellsize"},   {3700, "modecount"},         {3702, "TFmCircuitDialog"},
      {3800, "FmDialogTransl"}, {3900, "FmEMPressurePlot"},  {4000, "memsswitch"},
      {4100, "CurrentPlotGL"},  {4200, "Render3DView"},      {4300, "TFmAcousticMat"},
      {5000, "FmInterpolate"},  {5100, "FmOptimizer"},       {5200, "FmCalculator"},
      {5500, "FmVariables"},    {6000, "FmSymmetryHandler"}, {6200, "FmDifferentialCreator"},
      {7001, "FmTuner"},        {7002, "FarFieldPlotGL"},    {7004, "FmMMWaveguide"},
      {7006, "SmithPlotPolar"}, {7007, "EditForm"},          {7008, "FmAviPlayer"},
      {8000, "FmMeasEditor"},   {6100, "FmBatchPlanner"},    {8100, "FmParametric"},
      {2100, "FAxisLmtsDlg"},   {2200, "FmTraceProperties"}, {2300, "FmPlotSetup"}};
  const auto it = pages.find(topic);
  if (it == pages.end() || !QFile::exists(QString(":/help/") + it->second + ".html")) return QString();
  return it->second;
}

void ShowHelpTopic(int topic, QWidget* near) {
  const QString page = HelpTopicPage(topic);
  if (page.isEmpty() && !near) {
    ShowActiveWindowHelp();
    return;
  }
  if (!near) near = QApplication::activeModalWidget();
  if (!near) near = QApplication::activeWindow();
  ShowHelpPage(page, QString(), near);
}

std::optional<std::string> HelpFolderPage(const std::string& page) {
  // A plain page name only: the folder's own files, never a path that leaves it.
  if (page.empty() || page.find('/') != std::string::npos || page == "." || page == "..") return std::nullopt;
  const std::optional<std::string> path = FindSideFile(IncludeTrailingPathDelimiter(HelpFolder) + page);
  if (!path || !QFileInfo(QString::fromStdString(*path)).isFile()) return std::nullopt;
  return path;
}

void ShowHelpFolderPage(const std::string& page) {
  const std::optional<std::string> path = HelpFolderPage(page);
  if (!path) return;
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(*path));
  if (QDesktopServices::openUrl(url)) return;
  ShowHelpPage(QString());
  viewer->setSource(url);
  viewer->setWindowTitle(viewer->documentTitle() + " - Orlix help");
}

void ShowActiveWindowHelp() {
  QWidget* w = QApplication::activeWindow();
  ShowHelpOf(w && QApplication::focusWidget() ? QApplication::focusWidget() : w);
}

} // namespace quelmar
