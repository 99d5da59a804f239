// The main window over FmMainWindow: the MDI frame "Orlix Electromagnetic 3D Solver" in which the
// standing windows live, its "&Window" menu (tile, cascade, the default arrangement, the open
// children), the tray icon with its menu, and until the editor's menus merge in, the editor's
// entries that reach the frame's windows and the project commands. Each entry runs the
// FmMainWindow command of its name and is disabled while that command is not installed (see
// window_frame.h). The application title (FmMainWindow.TrayHint: the project, a run's
// progress) is the tray icon's hint and follows the caption in this window's title, and in no
// other window's. Closing the window ends the program.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/main_window_model.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace quelmar {

class ModelBinding;
struct WindowGeometry;

// The standing children the default arrangement places.
enum class StandingChild { View3D, RenderingView, DataBrowser, Editor };

// What a child's close box does. Windows that live as long as the program (the editor, the log,
// the data browser) and documents another owner frees are only hidden: their commands show them
// again. A passing window (a data file's viewer) is deleted.
enum class ChildClose { Hide, Delete };

// A child's property: the width (pixels) it needs to be read. The default arrangement narrows it
// no further while its band has room for every window's need (a log of long lines, a text).
inline constexpr const char* kNeedWidthProperty = "quelmarNeedWidth";

class MainWindow : public QMainWindow {
public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  QMdiArea* MdiArea() const { return mdi_; }
  // Puts a window into the MDI area; the sub-window is returned.
  QMdiSubWindow* AddChild(QWidget* child, ChildClose onClose = ChildClose::Hide);
  void SetStandingChild(StandingChild which, QMdiSubWindow* window);
  // A standing child that changes (the data browser's first rendering view): looked up at each
  // arrangement; null when there is none.
  void SetStandingChild(StandingChild which, std::function<QMdiSubWindow*()> find);
  QMdiSubWindow* StandingChildWindow(StandingChild which) const; // null when there is none
  // The menu entry of a frame command ("Open1"), null for a name the menus do not have.
  QAction* Entry(const std::string& name) const;

  // Runs `step` once the window has its final size: after it was shown and its size stayed put
  // for a moment (a window manager maximises a new window after mapping it). At once when that
  // has happened already.
  void WhenSized(std::function<void()> step);
  bool Sized() const { return sized_; }

  // Tray and menu handlers, named as the model names them.
  // The default arrangement: the 3D view, the data browser and the editor where the model says;
  // the other shown windows in front of them in a band along the bottom of the area, the editor
  // ending above it (ArrangeOthers), where their titles and most of their bodies show.
  void Default1Click();
  // "&Tile": the shown children side by side in a grid filling the area, every one inside it.
  void TileChildren();
  // Cascade: each shown child one title bar lower and to the right of the one before it, every
  // one large enough to work in (two thirds of the area at least), inside the area.
  void CascadeChildren();
  // A child chosen in the Window menu: shown (from minimised or hidden), in front and active.
  void BringChildForward(QMdiSubWindow* child);
  void ShowOrlix1Click();
  void HideOrlix1Click();

  // Null when the platform has no notification area (offscreen, some desktops).
  QSystemTrayIcon* TrayIcon1() const { return tray_; }
  QAction* StopPausesimulation1 = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void ArrangeTheOthers(const std::vector<QMdiSubWindow*>& placed, const WindowGeometry& editor);
  void CreateTray();
  void FillWindowMenu();
  // The numbered items of a command's submenu, as they are now.
  void FillItems(QMenu* items, const std::string& name);

  QMdiArea* mdi_ = nullptr;
  QMenu* window1_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QTimer* trayTimer_ = nullptr;
  int trayFrame_ = 0;
  std::array<QIcon, TrayAnimationFrames> trayIcons_{}; // drawn for this slot side and colour
  int trayIconsSide_ = -1;
  bool trayIconsAdaptive_ = false;
  ModelBinding* binding_ = nullptr;
  std::array<QPointer<QMdiSubWindow>, 4> standing_{};
  std::array<std::function<QMdiSubWindow*()>, 4> findStanding_{};
  std::map<std::string, QAction*> entries_;
  QTimer* settle_ = nullptr;
  // Looks whether a close answered during a computation may complete.
  QTimer* closeWait_ = nullptr;
  bool sized_ = false;
  std::vector<std::function<void()>> whenSized_;
};

} // namespace quelmar
