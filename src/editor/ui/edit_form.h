// The layout editor's window over FmEditShape: caption "Editor", an MDI child with its own menus,
// the tool bar of 79 buttons shown page by page through the "General", "Draw/Edit tools",
// "Post Processing" and "Tutorials" tabs, the canvas panel that paints the model's layout (with
// its scroll bars while zoomed), the layer tabs below it and the three-panel status bar. Every
// widget and action carries its control's name. Commands served by the frame (open, save,
// computation, messages) run through FmMainWindow; a button whose command does not exist yet
// stays disabled.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QHBoxLayout;
class QVBoxLayout;
class QKeyEvent;
class QContextMenuEvent;
class QPainter;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollBar;
class QTabBar;
class QToolBar;

namespace quelmar {

class PacedPull;
class WindowFrame;

// Panel1: paints the layout with the pointer tools' rubber band over it, and forwards pointer
// movements and clicks to the model in picture pixels.
class EditorPanel : public QWidget {
public:
  explicit EditorPanel(QWidget* parent);
  // The layout changed: the next paint draws it afresh (a moving rubber band alone does not).
  void LayoutChanged() {
    layoutDirty_ = true;
    update();
  }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void PaintMeshOverlay(QPainter& painter) const;

public:
  QMenu* PopupMenu1 = nullptr; // the shapes' pop-up menu
  QMenu* PopupMenu2 = nullptr; // the canvas's pop-up menu

private:
  QImage picture_;             // the layout as last painted
  bool layoutDirty_ = true;    // picture_ is out of date
  bool pressed_ = false;       // a left press on the bare picture waits for its release
  QPoint pressAt_;             // where a press in drag mode started
  bool dragging_ = false;      // past the drag threshold
  bool rectangleDrag_ = false; // the press set a rectangle's first corner; a drag's release sets the second
};

// The platform's key code and modifier set of a key event, as the editor's key handler takes them;
// 0 for a key it has no code for.
int EditorKeyCode(const QKeyEvent& event);
unsigned EditorShiftState(Qt::KeyboardModifiers modifiers);

class EditForm : public QWidget {
public:
  explicit EditForm(QWidget* parent = nullptr);
  ~EditForm() override;

  EditorPanel* Panel1() const { return panel_; }
  QAction* Action(const std::string& name) const;
  // Writes the model into the widgets.
  void Pull();
  // "Print": the editor window as the screen shows it, on a page of the print preview.
  void Print1Click();
  // The picture of the whole editor window: its frame in the multiple-document area with the
  // title bar, tool bar, layer tabs, canvas and status bar (the window itself when it stands
  // alone).
  QImage ScreenCopy();
  // A menu entry named as its control, and the command a button or entry of that name runs.
  QAction* AddAction(QMenu* menu, const std::string& name, const QString& caption, std::function<void()> run,
                     bool checkable = false);
  // `available`, when given, decides the enabling (else: enabled while a handler exists).
  void SetHandler(const std::string& name, std::function<void()> run, std::function<bool()> available = {});
  // "Actual box proportions": the window's height (or, when that does not fit the screen, its
  // width) follows the box's aspect ratio.
  void ToolBRatioClick();

private:
  void BuildMenus();
  void BuildPopupMenus();
  void BuildHelpPages(QMenu* help);
  void BuildToolBar();
  void PullTabs();

  QMenuBar* menu_ = nullptr;
  QTabBar* pages_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  EditorPanel* panel_ = nullptr;
  QWidget* lowScroll_ = nullptr;
  QWidget* rightScroll_ = nullptr;
  QScrollBar* hScroll_ = nullptr;
  QScrollBar* vScroll_ = nullptr;
  QTabBar* layers_ = nullptr;
  QLabel* status_[3] = {};
  std::map<std::string, QAction*> actions_;
  std::map<std::string, std::function<void()>> handlers_;
  std::map<std::string, std::function<bool()>> available_;
  bool pulling_ = false;
  PacedPull* pacer_ = nullptr; // the model's announcements, at a run's pace
  // The tool bar docks where it is dropped after a drag on its free area.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void PlaceToolBar();
  QVBoxLayout* outer_ = nullptr;
  QHBoxLayout* middle_ = nullptr;
  int dockedAt_ = -1;     // the dock the tool bar was last placed at
  QPoint toolBarPressAt_; // form point of a press on the tool bar's free area
  bool toolBarPressed_ = false;
};

// Registers the editor with the desktop frame: its creation among the long-lived windows, as
// the standing child at the left of the main window.
void InstallEditorWindows(WindowFrame& frame);

// The tool buttons that run a frame command, as (button, command) rows.
const std::vector<std::pair<std::string, std::string>>& FrameButtons();

// A command other subsystems add to the editor's File menu (import, export); it runs with the
// editor window as parent for its dialogs. Register before the editor is created.
void AddEditorFileCommand(const std::string& name, const QString& caption, std::function<void(QWidget*)> run);

} // namespace quelmar
