#include "frame/ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <optional>

#include "frame/main_window_model.h"
#include "frame/main_window_title.h"
#include "frame/ui/hide_on_close.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/on_screen.h"
#include "frame/ui/slot_guard.h"
#include "layout/state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
// How long a shown window's size must stay put before it counts as final: a window manager
// maximises a new window some moments after mapping it, in one or a few steps.
constexpr int kSettleMilliseconds = 300;
constexpr const char* kStartupCover = "StartupCover";
// The width a window had when the default arrangement first put it in its row.
constexpr const char* kOwnWidth = "quelmarOwnWidth";
constexpr int kMaximiseWaits = 10; // settle periods

// The frame's menu entries, grouped by menu in menu order; each runs the command of its name. A
// submenu lists the command's numbered items.
struct FrameMenuEntry {
  const char* Menu;
  const char* Name;
  const char* Caption;
  const char* Shortcut = "";
  bool Submenu = false;
};
constexpr FrameMenuEntry kFrameMenu[] = {
    {"&File", "New1", "&New"},
    {"&File", "Open1", "&Open "},
    {"&File", "Save2", "S&ave ", "Ctrl+S"},
    {"&File", "Save1", "&Save As"},
    {"&File", "Reopen1", "&Reopen", "", true},
    {"&File", "Exit1", "E&xit"},
    {"&View", "DataBrowser1", "Data Bro&wser"},
    {"&View", "Messages1", "&Messages"},
    {"&View", "AddRectangularNetworkPlot1", "Add &Rectangular Network Graph"},
    {"&View", "AddSmith1", "Add Smit&h Chart"},
    {"&View", "AddAntennaPolarPlot1", "Add Antenna Polar Plot"},
    {"&View", "Add3DViewwithRendering1", "Add 3D View with Rendering"},
    {"&View", "Add3DRenderedGraph1", "Add 3D Graph with Rendering"},
    {"&View", "Add3DFarFieldGraph1", "Add 3D Far Field Graph"},
    {"&View", "Add3DGraph1", "A&dd 3D Graph"},
    {"&View", "AddContour3DGraph1", "Add Contou&r 3D Graph"},
    {"&View", "AddMagForceGraph1", "Add Mag. &Force Graph"},
    {"&View", "AddMultimediadocument1", "Add Multimedia document"},
    {"&View", "Graph1", "&Graph"},
    {"&View", "N3DGraph1", "3&D Graph"},
    {"&View", "Animationwindow1", "&Animation window"},
    {"&View", "N3DView1", "3D &View"},
    {"&View", "SystemInfo1", "System Info"},
    {"&View", "Projectdescription1", "Pro&ject description"},
    {"&View", "ShowCalculator1", "Show Calculato&r"},
    {"&Settings", "Preferences1", "&Preferences"},
    {"&Settings", "AnalysisData1", "&Analysis and subs. Settings"},
    {"&Action", "Computation1", "Comp&utation"},
    {"&Action", "Optimize1", "Optimize"},
    {"&Action", "ZentrixComutation1", "Zentrix Computation"},
    {"&Tools", "ParametricAnalysis1", "Parametric Analysis"},
    {"&Tools", "ScriptEditor1", "Script Editor"},
    {"&Tools", "AddScripttoProject1", "Add Script to Project"},
    {"&Tools", "AddGlobalScripttoOrlix1", "Add Global Script to Orlix"},
    {"&Tools", "Postprocessorsymmetricstructures1", "Post-processor Symmetric structures"},
    {"&Tools", "BatchSimulation1", "Batch Simulation"},
    {"&Tools", "DifferentialPorts1", "Differential Ports"},
    {"&Tools", "SpiceModelExtractor1", "Show Broadband &Spice Model Extractor"},
    {"&Tools", "AddSpiceModelExtractor1", "Add Broadband S&pice Model Extractor"},
    {"&Tools", "Optimizer1", "Optimi&zer"},
    {"&Tools", "tuner1", "Tune&r"},
    {"&Tools", "MacroModelBuilder1", "MacroModel Builder"},
    {"&Tools", "VariablesParameters1", "Varia&bles/Parameters"},
    {"&Tools", "Zentrix1", "Zen&trix"},
    {"&Tools", "SaveCoefficients1", "Save Coefficients"},
    {"&Tools", "ExportResultsinTouchstoneFormat1", "Export Results in Touchstone Format"},
    {"&Tools", "CircuitSolver1", "Show &Circuit Solver"},
    {"&Tools", "AddCircuitSolver1", "Add Circui&t Solver"},
    {"&Tools", "AddAcousticMaterialAnalysis1", "Add Acoustic Material/A&nalysis"},
    {"&Help", "Sendfeedbackorreportaproblem1", "S&end feedback or report a problem"},
    {"&Help", "LinktoBrenvikmainpage1", "Link to Brenvik main page"},
    {"&Help", "Checkoutforupdates1", "Ch&eck out for updates"},
    {"&Help", "About2", "&About"},
};

// Tray frames: a ring with a bright segment that turns one eighth per frame; a green ring while
// an adaptive sweep runs. Drawn at the side of the tray's slot (32 pixels while there is none),
// so the tray shows the whole ring at its own size.
QIcon TrayFrame(int frame, int side) {
  side = side > 0 ? side : 32;
  QPixmap picture(side, side);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(side / 32.0, side / 32.0);
  p.setPen(QPen(FmMainWindow.TrayAdaptiveSweepIcons ? QColor(20, 120, 60) : QColor(30, 60, 140), 5));
  p.drawEllipse(5, 5, 22, 22);
  p.setPen(QPen(QColor(250, 190, 40), 5));
  p.drawArc(5, 5, 22, 22, -frame * (5760 / TrayAnimationFrames), 5760 / TrayAnimationFrames);
  return QIcon(picture);
}

// The side of the slot the tray gives the icon; 0 while there is none.
int TraySlotSide(const QSystemTrayIcon& tray) {
  const QRect slot = tray.geometry();
  return slot.isValid() ? std::min(slot.width(), slot.height()) : 0;
}
} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("FmMainWindow");
  FmMainWindow.FormCreate();
  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMilliseconds);
  connect(settle_, &QTimer::timeout, this, [this, waits = 0]() mutable {
    // A maximised frame whose window manager has not yet given it the screen is not at its final
    // size: wait for it (a few seconds at most), or the arrangement takes the provisional size.
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
    const QRect frame = frameGeometry();
    if ((windowState() & Qt::WindowMaximized) && !screenArea.isEmpty() && waits++ < kMaximiseWaits &&
        (frame.width() < screenArea.width() * 9 / 10 || frame.height() < screenArea.height() * 9 / 10)) {
      settle_->start();
      return;
    }
    sized_ = true;
    std::vector<std::function<void()>> steps;
    steps.swap(whenSized_);
    for (const auto& step : steps)
      RunGuarded(step);
    // The arranged windows appear at once.
    delete mdi_->findChild<QWidget*>(kStartupCover, Qt::FindDirectChildrenOnly);
  });
  mdi_ = new QMdiArea(this);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A window brought forward keeps its own size: one maximised document does not maximise every
  // window opened or chosen after it.
  mdi_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
  setCentralWidget(mdi_);
  // Until the frame has its final size and the windows their places, a plain cover hides them,
  // so the start shows no provisional arrangement.
  auto* cover = new QWidget(mdi_);
  cover->setObjectName(kStartupCover);
  cover->setAutoFillBackground(true);
  cover->setGeometry(0, 0, 16384, 16384);
  binding_ = new ModelBinding(this);

  // The frame's own entries; the editor's menus merge into this bar when the editor is made.
  QMenu* menu = nullptr;
  for (const FrameMenuEntry& e : kFrameMenu) {
    if (menu == nullptr || menu->title() != e.Menu) {
      menu = menuBar()->addMenu(e.Menu);
      // Other windows change what a command offers without telling the frame: each opening
      // shows the state of that moment.
      connect(menu, &QMenu::aboutToShow, this, Guarded([this] { binding_->Pull(); }));
    }
    const std::string name = e.Name;
    QAction* entry = nullptr;
    if (e.Submenu) {
      QMenu* items = menu->addMenu(e.Caption);
      entry = items->menuAction();
      connect(items, &QMenu::aboutToShow, this, Guarded([this, items, name] { FillItems(items, name); }));
    } else {
      entry = menu->addAction(e.Caption);
      if (*e.Shortcut != '\0') entry->setShortcut(QKeySequence(e.Shortcut));
      binding_->Trigger(entry, [name] { FmMainWindow.RunCommand(name); });
    }
    entry->setObjectName(e.Name);
    entries_[name] = entry;
  }

  window1_ = menuBar()->addMenu("&Window");
  connect(window1_, &QMenu::aboutToShow, this, Guarded([this] { FillWindowMenu(); }));
  FillWindowMenu();

  CreateTray();
  binding_->OnPull([this] {
    for (const auto& [name, entry] : entries_)
      entry->setEnabled(FmMainWindow.CommandEnabled(name));
    StopPausesimulation1->setVisible(FmMainWindow.StopPausesimulation1Visible);
    // The application title (the run's progress, the open project) is this window's and the
    // tray's only: as Qt's display name it would be appended to every dialog's caption.
    const QString title =
        QString::fromStdString(FmMainWindow.TrayHint.empty() ? ApplicationTitle : FmMainWindow.TrayHint);
    const QString caption =
        QString::fromStdString(MainWindowTitle(FmMainWindow.TrayHint, ProjectFileName, ResultsOutOfDate()));
    if (windowTitle() != caption) setWindowTitle(caption);
    if (tray_) tray_->setToolTip(title);
  });
  FmMainWindow.Changed = [this] { binding_->Pull(); };
  FmMainWindow.SetShown = [this](bool shown) {
    if (!shown) {
      hide();
      return;
    }
    showMaximized();
    raise();
    activateWindow();
  };
  binding_->Pull();
}

void MainWindow::WhenSized(std::function<void()> step) {
  if (sized_)
    RunGuarded(step);
  else
    whenSized_.push_back(std::move(step));
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (QWidget* cover = mdi_->findChild<QWidget*>(kStartupCover, Qt::FindDirectChildrenOnly))
    cover->raise(); // above children added since
  if (!sized_) settle_->start();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!sized_ && isVisible()) settle_->start(); // wait for the size to stay put
}

MainWindow::~MainWindow() {
  FmMainWindow.Changed = nullptr;
  FmMainWindow.SetShown = nullptr;
}

void MainWindow::CreateTray() {
  auto* pmicon = new QMenu(this);
  QAction* show = pmicon->addAction("Show Orlix");
  QAction* hide = pmicon->addAction("Hide Orlix");
  StopPausesimulation1 = pmicon->addAction("Stop/Pause simulation");
  pmicon->addSeparator();
  QAction* about = pmicon->addAction("About");
  binding_->Trigger(about, [] { FmMainWindow.RunCommand("About2"); });
  binding_->OnPull([about] { about->setEnabled(FmMainWindow.CommandEnabled("About2")); });
  pmicon->addSeparator();
  QAction* exit = pmicon->addAction("Exit");
  binding_->Trigger(show, [this] { ShowOrlix1Click(); });
  binding_->Trigger(hide, [this] { HideOrlix1Click(); });
  binding_->Trigger(StopPausesimulation1, [] { FmMainWindow.StopPausesimulation1Click(); });
  binding_->Trigger(exit, [this] { close(); });
  // The icon is made and shown even while no tray is there (a desktop whose panel starts after
  // the program): Qt watches for the tray and puts the icon in as soon as one appears.
  tray_ = new QSystemTrayIcon(TrayFrame(0, 0), this);
  tray_->setContextMenu(pmicon);
  tray_->show();
  trayTimer_ = new QTimer(this);
  connect(trayTimer_, &QTimer::timeout, this, [this] {
    trayFrame_ = (trayFrame_ + 1) % TrayAnimationFrames;
    // The frames are drawn once per slot size and colour: the animation goes on through a run,
    // whose processor time the drawing would take several times a second.
    const int side = TraySlotSide(*tray_);
    const bool adaptive = FmMainWindow.TrayAdaptiveSweepIcons;
    if (side != trayIconsSide_ || adaptive != trayIconsAdaptive_) {
      trayIcons_.fill(QIcon());
      trayIconsSide_ = side;
      trayIconsAdaptive_ = adaptive;
    }
    QIcon& icon = trayIcons_[static_cast<std::size_t>(trayFrame_)];
    if (icon.isNull()) icon = TrayFrame(trayFrame_, side);
    tray_->setIcon(icon);
  });
  trayTimer_->start(TrayAnimationMilliseconds);
}

namespace {

// The editor's window from its top to the bottom of its tool bar, in the area's coordinates;
// empty while no editor with a tool bar is shown.
QRect EditorBars(const MainWindow& main) {
  QMdiSubWindow* editor = main.StandingChildWindow(StandingChild::Editor);
  if (!editor || !editor->isVisible() || editor->isMinimized() || !editor->widget()) return {};
  int bottom = -1;
  for (const QToolBar* bar : editor->widget()->findChildren<QToolBar*>())
    if (bar->isVisible()) bottom = std::max(bottom, bar->mapTo(editor, QPoint(0, bar->height())).y());
  if (bottom < 0) return {};
  const QRect g = editor->geometry();
  return {g.left(), g.top(), g.width(), bottom};
}

// Brings a child window that opens past the frame's visible area back inside it (shrunk when it
// is larger), so that no window opens with its controls out of reach. A window opening where
// the user has not put it also keeps clear of the editor's tabs and tool bar (opens below them
// when it fits there), so that the next click meant for them does not land in it. Runs after
// the area has placed the window; where the user moves a window it stays.
class KeepInsideOnShow : public QObject {
public:
  KeepInsideOnShow(MainWindow* main, QMdiSubWindow* window) : QObject(window), main_(main) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QMdiSubWindow*>(watched);
    // A window that grows once shown (its controls need more room, a longer trace name) is
    // brought back inside as well.
    if (event->type() == QEvent::Resize && window && window->isVisible()) {
      const bool ours =
          leftAt_ && *leftAt_ == QRect(window->pos(), static_cast<QResizeEvent*>(event)->oldSize());
      QTimer::singleShot(0, this, [this, ours, window = QPointer<QMdiSubWindow>(window)] {
        if (!window || !main_) return;
        FitInside(*window, main_->MdiArea()->viewport()->rect());
        if (ours) leftAt_ = window->geometry();
      });
    }
    if (event->type() == QEvent::Show)
      QTimer::singleShot(0, this, [this, window = QPointer<QMdiSubWindow>(window)] {
        if (!window || !main_) return;
        const QRect area = main_->MdiArea()->viewport()->rect();
        if (!leftAt_ || *leftAt_ == window->geometry()) KeepClearOfTheEditorsBars(*window, area);
        FitInside(*window, area);
        leftAt_ = window->geometry();
      });
    return false;
  }
  // The default arrangement has put the window where it is: the program's place, not the user's.
  void Arranged(const QMdiSubWindow& window) { leftAt_ = window.geometry(); }
  static void FitInside(QMdiSubWindow& window, const QRect& area) {
    if (area.isEmpty() || window.isMaximized() || window.isMinimized()) return;
    const QRect g = FitRectInside(window.geometry(), area);
    if (g != window.geometry()) window.setGeometry(g);
  }

private:
  void KeepClearOfTheEditorsBars(QMdiSubWindow& window, const QRect& area) const {
    if (window.isMaximized() || window.isMinimized() ||
        &window == main_->StandingChildWindow(StandingChild::Editor))
      return;
    const QRect bars = EditorBars(*main_);
    if (bars.isEmpty() || !window.geometry().intersects(bars)) return;
    QRect below = area;
    below.setTop(bars.bottom() + 1);
    if (window.minimumSizeHint().expandedTo(window.minimumSize()).height() > below.height()) return;
    window.setGeometry(FitRectInside(window.geometry().translated(0, below.top() - window.y()), below));
  }

  QPointer<MainWindow> main_;
  std::optional<QRect> leftAt_; // where this filter left the window; elsewhere, the user put it
};

} // namespace

QMdiSubWindow* MainWindow::AddChild(QWidget* child, ChildClose onClose) {
  QMdiSubWindow* window = mdi_->addSubWindow(child);
  if (onClose == ChildClose::Hide) {
    // The area deletes the frame it makes, and the window in it, when the frame is closed; the
    // commands that show the window again and the default arrangement would then reach nothing.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->installEventFilter(new HideOnClose(window));
  }
  window->installEventFilter(new KeepInsideOnShow(this, window));
  return window;
}

void MainWindow::SetStandingChild(StandingChild which, QMdiSubWindow* window) {
  standing_[static_cast<std::size_t>(which)] = window;
}

void MainWindow::SetStandingChild(StandingChild which, std::function<QMdiSubWindow*()> find) {
  findStanding_[static_cast<std::size_t>(which)] = std::move(find);
}

QMdiSubWindow* MainWindow::StandingChildWindow(StandingChild which) const {
  const auto i = static_cast<std::size_t>(which);
  return findStanding_[i] ? findStanding_[i]() : standing_[i].data();
}

void MainWindow::FillItems(QMenu* items, const std::string& name) {
  items->clear();
  int tag = 0;
  for (const std::string& caption : FmMainWindow.CommandItems(name)) {
    const int itemTag = tag++;
    binding_->Trigger(items->addAction(QString::fromStdString(caption)),
                      [name, itemTag] { FmMainWindow.RunCommandItem(name, itemTag); });
  }
}

QAction* MainWindow::Entry(const std::string& name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : it->second;
}

void MainWindow::FillWindowMenu() {
  window1_->clear();
  binding_->Trigger(window1_->addAction("&Tile"), [this] { TileChildren(); });
  binding_->Trigger(window1_->addAction("&Cascade"), [this] { CascadeChildren(); });
  binding_->Trigger(window1_->addAction("&Default"), [this] { Default1Click(); });
  const auto children = mdi_->subWindowList();
  if (!children.isEmpty()) window1_->addSeparator();
  for (QMdiSubWindow* child : children) {
    QAction* item = window1_->addAction(child->windowTitle());
    item->setCheckable(true);
    // The area may still name a window its close box has just hidden as the active one.
    item->setChecked(child == mdi_->activeSubWindow() && child->isVisible());
    binding_->Trigger(item, [this, child] { BringChildForward(child); });
  }
}

void MainWindow::TileChildren() {
  std::vector<QMdiSubWindow*> shown;
  for (QMdiSubWindow* child : mdi_->subWindowList())
    if (child->isVisible() && !child->isMinimized()) shown.push_back(child);
  if (shown.empty()) return;
  const QRect area = mdi_->viewport()->rect();
  const int n = static_cast<int>(shown.size());
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int rows = (n + columns - 1) / columns;
  for (int k = 0; k < n; ++k) {
    QMdiSubWindow* child = shown[static_cast<std::size_t>(k)];
    // The last row shares the whole width among the windows left for it.
    const int row = k / columns;
    const int inRow = row == rows - 1 ? n - row * columns : columns;
    const int column = k - row * columns;
    const QRect cell(
        QPoint(area.left() + area.width() * column / inRow, area.top() + area.height() * row / rows),
        QPoint(area.left() + area.width() * (column + 1) / inRow - 1,
               area.top() + area.height() * (row + 1) / rows - 1));
    child->showNormal();
    child->setGeometry(cell);
    // A window whose controls need more than its cell keeps their size, overlapping its
    // neighbour but inside the area: the frame never grows scroll bars for a tile.
    const QRect inside = FitRectInside(child->geometry(), area);
    if (inside != child->geometry()) child->setGeometry(inside);
  }
}

void MainWindow::CascadeChildren() {
  std::vector<QMdiSubWindow*> shown;
  for (QMdiSubWindow* child : mdi_->subWindowList())
    if (child->isVisible() && !child->isMinimized()) shown.push_back(child);
  if (shown.empty()) return;
  const QRect area = mdi_->viewport()->rect();
  const int step = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 16);
  const int n = static_cast<int>(shown.size());
  // The platform's cascade gives each window its preferred size, which left the editor a strip.
  const QSize size(std::max(area.width() - (n - 1) * step, area.width() * 2 / 3),
                   std::max(area.height() - (n - 1) * step, area.height() * 2 / 3));
  const int room = std::max(std::min(area.width() - size.width(), area.height() - size.height()), 0);
  QMdiSubWindow* active = mdi_->activeSubWindow();
  // The active window takes the last place, in front: in any other place it would hide the
  // title bars of the windows cascaded after it.
  if (const auto it = std::find(shown.begin(), shown.end(), active); it != shown.end())
    std::rotate(it, it + 1, shown.end());
  for (int k = 0; k < n; ++k) {
    QMdiSubWindow* child = shown[static_cast<std::size_t>(k)];
    const int offset = room > 0 ? (k * step) % (room + 1) : 0;
    child->showNormal();
    child->setGeometry(FitRectInside(QRect(area.topLeft() + QPoint(offset, offset), size), area));
    child->raise();
  }
  if (active != nullptr && std::find(shown.begin(), shown.end(), active) != shown.end()) {
    active->raise();
    mdi_->setActiveSubWindow(active);
  }
}

void MainWindow::BringChildForward(QMdiSubWindow* child) {
  if (!mdi_->subWindowList().contains(child)) return; // closed since the menu was filled
  if (child->isMinimized() || !child->isVisible()) child->showNormal();
  if (child->widget() && !child->widget()->isVisible()) child->widget()->show();
  child->raise();
  mdi_->setActiveSubWindow(child);
}

void MainWindow::Default1Click() {
  const QRect outer = frameGeometry();
  const DefaultArrangementGeometry g = DefaultArrangement(outer.width(), outer.height());
  auto place = [](QMdiSubWindow* window, const WindowGeometry& at) {
    if (window == nullptr) return; // that window is not there yet
    // Normal state first: restoring a minimised or maximised sub-window would put back its old
    // geometry over the new one.
    window->showNormal();
    window->setGeometry(at.Left, at.Top, at.Width, at.Height);
    window->raise();
  };
  auto child = [this](StandingChild c) { return StandingChildWindow(c); };
  std::vector<QMdiSubWindow*> placed = {child(StandingChild::View3D), child(StandingChild::DataBrowser),
                                        child(StandingChild::Editor)};
  place(placed[0], g.View3D);
  // The rendering view covers the 3D view when the preferences ask for one for new projects.
  if (FmMainWindow.AllocateRendering && FmMainWindow.AllocateRendering()) {
    placed.push_back(child(StandingChild::RenderingView));
    place(placed.back(), g.View3D);
  }
  place(placed[1], g.DataBrowser);
  place(placed[2], g.Editor);
  // The editor becomes the active window before the others are stacked in front of it. Left on
  // another window, the frame would bring that one forward again at the first click in the editor,
  // over the neighbours the arrangement placed in front of it.
  if (placed[2] != nullptr && placed[2]->isVisible()) mdi_->setActiveSubWindow(placed[2]);
  ArrangeTheOthers(placed, g.Editor);
}

void MainWindow::ArrangeTheOthers(const std::vector<QMdiSubWindow*>& placed, const WindowGeometry& editor) {
  std::vector<QMdiSubWindow*> others;
  for (QMdiSubWindow* window : mdi_->subWindowList(QMdiArea::CreationOrder))
    if (window->isVisible() && !window->isMinimized() &&
        std::find(placed.begin(), placed.end(), window) == placed.end())
      others.push_back(window);
  if (others.empty()) return;
  const QRect area = mdi_->viewport()->rect();
  OthersInput input;
  input.AreaWidth = area.width();
  input.AreaHeight = area.height();
  input.Editor = editor;
  const QRect bars = EditorBars(*this);
  input.EditorBars = bars.isEmpty() ? 0 : bars.height();
  QMdiSubWindow* editorWindow = StandingChildWindow(StandingChild::Editor);
  for (QMdiSubWindow* window : placed)
    if (window != nullptr && window != editorWindow && window->isVisible())
      input.Placed.push_back({window->width(), window->height(), window->x(), window->y()});
  for (QMdiSubWindow* window : others) {
    if (!SimulationRunning()) window->showNormal(); // during a run none changes size (below)
    if (window->widget()) input.TitleHeight = std::max(input.TitleHeight, window->widget()->geometry().top());
    // Its own width is the one it had when first arranged: a window narrowed to share the row
    // widens again when the row has room.
    QVariant own = window->property(kOwnWidth);
    if (!own.isValid()) {
      own = window->width();
      window->setProperty(kOwnWidth, own);
    }
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    input.Others.push_back(
        {own.toInt(), minimum.width(), minimum.height(), window->property(kNeedWidthProperty).toInt()});
  }
  const OthersArrangement arranged = ArrangeOthers(input);
  if (editorWindow != nullptr && editorWindow->isVisible() && editorWindow->height() != arranged.EditorHeight)
    editorWindow->resize(editorWindow->width(), arranged.EditorHeight);
  for (const RowPlace& place : arranged.Places) {
    QMdiSubWindow* window = others[place.Window];
    // While a run goes its charts redraw at the run's pace with the frequencies they took:
    // resized now they would redraw between paces with fewer. They keep their places, in front
    // of the editor; Window > Default after the run arranges them.
    if (!SimulationRunning()) {
      const WindowGeometry& at = place.At;
      window->setGeometry(FitRectInside(QRect(at.Left, at.Top, at.Width, at.Height), area));
    }
    window->raise();
    for (QObject* o : window->children())
      if (auto* keep = dynamic_cast<KeepInsideOnShow*>(o)) keep->Arranged(*window);
  }
}

void MainWindow::ShowOrlix1Click() {
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::HideOrlix1Click() {
  hide();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  bool close = true;
  RunGuarded([&] { close = FmMainWindow.FormClose(); });
  if (!close) {
    event->ignore();
    // A close answered during a computation completes from the event loop once the computation
    // has handed back, not from inside the run's message pump that delivered this event.
    if (FmMainWindow.CloseWait() == TFmMainWindow::TCloseWait::WhileComputing && !closeWait_) {
      closeWait_ = new QTimer(this);
      closeWait_->setInterval(100);
      connect(closeWait_, &QTimer::timeout, this, [this] {
        TFmMainWindow::TCloseWait wait = TFmMainWindow::TCloseWait::None;
        RunGuarded([&] { wait = FmMainWindow.CloseWait(); });
        if (wait == TFmMainWindow::TCloseWait::WhileComputing) return;
        closeWait_->deleteLater();
        closeWait_ = nullptr;
        if (wait == TFmMainWindow::TCloseWait::Ready) this->close();
      });
      closeWait_->start();
    }
    return;
  }
  event->accept();
  if (tray_) tray_->hide();
  QApplication::quit();
}

} // namespace quelmar
