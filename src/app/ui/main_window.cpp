/*
 * Builds the application's main frame around a central MDI area and keeps its menus and tray icon
 * in step with the model object FmMainWindow. User actions go through the binding, to the model
 * for commands or to the window itself for arranging, showing and closing. In the other direction,
 * the model's Changed callback triggers a pull that refreshes the enabled entries, the title and
 * the tray hint. Sub-windows registered by role can be put back into a default arrangement, and
 * closing asks the model first.
 */
#include "app/ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/main_window_model.h"
#include "app/startup.h"
#include "app/ui/model_binding.h"
#include "app/ui/slot_guard.h"

namespace quelmar {

namespace {
constexpr int kTrayFrames = 8;

// The frame's menu entries, grouped by menu in menu order; each runs the command of its name.
struct FrameMenuEntry {
  const char* Menu;
  const char* Name;
  const char* Caption;
  const char* Shortcut;
};
// Entries of one menu must stay adjacent: the constructor compares each entry only with the menu
// it opened last, so a split group would produce a second menu with the same title.
constexpr FrameMenuEntry kFrameMenu[] = {
    {"&File", "Open1", "&Open...", ""},
    {"&View", "Messages1", "&Messages", ""},
    {"&Settings", "Preferences1", "&Preferences", ""},
    {"&Action", "Computation1", "Comp&utation", ""},
};

// Tray frames: a ring with a bright segment that turns one eighth per frame.
QIcon TrayFrame(int frame) {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(30, 60, 140), 5));
  p.drawEllipse(5, 5, 22, 22);
  p.setPen(QPen(QColor(250, 190, 40), 5));
  // Qt counts angles in sixteenths of a degree, so 5760 is the full circle and one segment is 5760
  // / 8 = 720, or 45 degrees. The negative start makes the segment turn clockwise: frame 2 starts
  // at -1440, a quarter turn past frame 0.
  p.drawArc(5, 5, 22, 22, -frame * (5760 / kTrayFrames), 5760 / kTrayFrames);
  return QIcon(picture);
}
} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  FmMainWindow.FormCreate();
  setWindowTitle(MainWindowCaption);
  mdi_ = new QMdiArea(this);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  binding_ = new ModelBinding(this);

  // The editor's entries that reach the frame, until its menus merge in here.
  QMenu* menu = nullptr;
  for (const FrameMenuEntry& e : kFrameMenu) {
    if (menu == nullptr || menu->title() != e.Menu) menu = menuBar()->addMenu(e.Menu);
    QAction* entry = menu->addAction(e.Caption);
    entry->setObjectName(e.Name);
    if (*e.Shortcut != '\0') entry->setShortcut(QKeySequence(e.Shortcut));
    const std::string name = e.Name;
    binding_->Trigger(entry, [name] { FmMainWindow.RunCommand(name); });
    entries_[name] = entry;
  }

  window1_ = menuBar()->addMenu("&Window");
  connect(window1_, &QMenu::aboutToShow, this, [this] { FillWindowMenu(); });
  // No sub-window exists yet, so this first fill holds just the three arranging entries; each
  // later opening of the menu rebuilds the list.
  FillWindowMenu();

  // Must run before the first pull, which uses StopPausesimulation1 without a null check.
  CreateTray();
  binding_->OnPull([this] {
    for (const auto& [name, entry] : entries_)
      entry->setEnabled(FmMainWindow.CommandEnabled(name));
    StopPausesimulation1->setVisible(FmMainWindow.StopPausesimulation1Visible);
    const QString title =
        QString::fromStdString(FmMainWindow.TrayHint.empty() ? ApplicationTitle : FmMainWindow.TrayHint);
    if (QGuiApplication::applicationDisplayName() != title) QGuiApplication::setApplicationDisplayName(title);
    if (tray_) tray_->setToolTip(title);
  });
  FmMainWindow.Changed = [this] { binding_->Pull(); };
  binding_->Pull();
}

// The callback captures this window, so the model must drop it here or a later change would call
// into a destroyed object.
MainWindow::~MainWindow() {
  FmMainWindow.Changed = nullptr;
}

void MainWindow::CreateTray() {
  auto* pmicon = new QMenu(this);
  QAction* show = pmicon->addAction("Show Orlix");
  QAction* hide = pmicon->addAction("Hide Orlix");
  StopPausesimulation1 = pmicon->addAction("Stop/Pause simulation");
  pmicon->addSeparator();
  QAction* about = pmicon->addAction("About");
  about->setEnabled(false); // the About box is not there yet
  pmicon->addSeparator();
  QAction* exit = pmicon->addAction("Exit");
  binding_->Trigger(show, [this] { ShowOrlix1Click(); });
  binding_->Trigger(hide, [this] { HideOrlix1Click(); });
  binding_->Trigger(StopPausesimulation1, [] { FmMainWindow.StopPausesimulation1Click(); });
  // Goes through close() so that closeEvent puts the same question to the model as the window's
  // own close button.
  binding_->Trigger(exit, [this] { close(); });
  // The actions are created above this return because the pull sets the visibility of
  // StopPausesimulation1 even on a desktop without a tray.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return; // the menu stays, unused
  tray_ = new QSystemTrayIcon(TrayFrame(0), this);
  tray_->setContextMenu(pmicon);
  tray_->show();
  trayTimer_ = new QTimer(this);
  connect(trayTimer_, &QTimer::timeout, this, [this] {
    trayFrame_ = (trayFrame_ + 1) % kTrayFrames;
    tray_->setIcon(TrayFrame(trayFrame_));
  });
  trayTimer_->start(TrayAnimationMilliseconds);
}

QMdiSubWindow* MainWindow::AddChild(QWidget* child) {
  return mdi_->addSubWindow(child);
}

// The enum value is the index into standing_, and Default1Click reads the same slot. A null window
// is accepted there and skipped.
void MainWindow::SetStandingChild(StandingChild which, QMdiSubWindow* window) {
  standing_[static_cast<std::size_t>(which)] = window;
}

// Finds entries built from kFrameMenu by their Name, not their caption; the Window menu and tray
// actions are not in the map. Returns null for an unknown name, so callers must check.
QAction* MainWindow::Entry(const std::string& name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : it->second;
}

// Rebuilds from scratch, since clear() deletes the actions the menu owns. Doing this just before
// the menu shows keeps the captured child pointers matched to the sub-windows that exist then.
void MainWindow::FillWindowMenu() {
  window1_->clear();
  binding_->Trigger(window1_->addAction("&Tile"), [this] { mdi_->tileSubWindows(); });
  binding_->Trigger(window1_->addAction("&Cascade"), [this] { mdi_->cascadeSubWindows(); });
  binding_->Trigger(window1_->addAction("&Default"), [this] { Default1Click(); });
  const auto children = mdi_->subWindowList();
  if (!children.isEmpty()) window1_->addSeparator();
  for (QMdiSubWindow* child : children) {
    QAction* item = window1_->addAction(child->windowTitle());
    item->setCheckable(true);
    item->setChecked(child == mdi_->activeSubWindow());
    binding_->Trigger(item, [this, child] { mdi_->setActiveSubWindow(child); });
  }
}

// Works from the outer frame size, including the title bar and borders. Each placed window is
// raised, so the order of the calls decides the stacking: the rendering view lands over the 3D
// view, and the editor, placed last, ends on top.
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
  auto child = [this](StandingChild c) { return standing_[static_cast<std::size_t>(c)]; };
  place(child(StandingChild::View3D), g.View3D);
  // The rendering view covers the 3D view when the preferences ask for one for new projects.
  if (FmMainWindow.AllocateRendering && FmMainWindow.AllocateRendering())
    place(child(StandingChild::RenderingView), g.View3D);
  place(child(StandingChild::DataBrowser), g.DataBrowser);
  place(child(StandingChild::Editor), g.Editor);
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
  // Starts as true so that a FormClose call that ends without giving an answer does not keep the
  // window open; only an explicit false cancels the close.
  bool close = true;
  RunGuarded([&] { close = FmMainWindow.FormClose(); });
  if (!close) {
    event->ignore();
    return;
  }
  event->accept();
  if (tray_) tray_->hide();
  QApplication::quit();
}

} // namespace quelmar
