/*
 * Hosts the layout editor's window: a canvas panel, menus, tool bar, tabs, scroll bars and status
 * line around the global model FmEditShape. Input flows from the widgets to the model's handlers;
 * the model answers through its Changed and PointerMoved hooks, upon which Pull or a lighter
 * repaint copies its state back. Menu entries and tool buttons are kept by name in maps of
 * actions, handlers and availability tests, which can be filled separately. The pulling_ flag
 * keeps signals raised by Pull's own widget updates from returning to the model. The last part
 * installs the window and merges the menu bars.
 */
#include "editor/ui/edit_form.h"
#include "editor/rectangle_tool.h"
#include "editor/ui/editor_icons.h"
#include "editor/ui/editor_shortcuts.h"
#include "frame/ui/print_preview_window.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>
#include <vector>

#include "editor/edit_shape_window.h"
#include "editor/structure_view.h"
#include "editor/ui/box_dimensions_dialog.h"
#include "editor/ui/grid_dialog.h"
#include "editor/ui/layout_painter.h"
#include "editor/ui/port_dialog.h"
#include "editor/ui/shape_tool_commands.h"
#include "editor/ui/structure_view_window.h"
#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "frame/ui/paced_pull.h"
#include "frame/ui/slot_guard.h"
#include "frame/ui/window_frame.h"
#include "layout/port.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "project/memory_estimate.h"
#include "project/project_state.h"
#include "project/result_window_commands.h"
#include "project/ui/project_dialogs.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// A button picture: ours (or the desktop theme's) from the icon table, else the initials of the
// hint for a button the table does not know yet.
QIcon ButtonIcon(const std::string& name, const std::string& hint) {
  // A null icon means that the table has no picture for the name. The fallback takes at most two
  // words that begin with a letter or digit, so a hint "Add internal port" gives AI; empty parts
  // are skipped, which makes word[0] valid.
  if (QIcon ours = EditorIcon(name); !ours.isNull()) return ours;
  QString initials;
  for (const QString& word : QString::fromStdString(hint).split(' ', Qt::SkipEmptyParts))
    if (initials.size() < 2 && word[0].isLetterOrNumber()) initials += word[0].toUpper();
  QPixmap picture(24, 24);
  // A new pixmap has undefined content, so it is cleared before the rounded tile is drawn.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(40, 70, 120));
  p.setBrush(QColor(210, 225, 245));
  p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
  QFont font = p.font();
  font.setPixelSize(10);
  font.setBold(true);
  p.setFont(font);
  p.drawText(picture.rect(), Qt::AlignCenter, initials);
  return QIcon(picture);
}

// The hatch of a layer tab's picture: the hatch new shapes on that tab get.
QIcon HatchIcon(int tab) {
  static const Qt::BrushStyle hatches[6] = {Qt::BDiagPattern, Qt::FDiagPattern, Qt::DiagCrossPattern,
                                            Qt::HorPattern,   Qt::VerPattern,   Qt::CrossPattern};
  QPixmap picture(14, 14);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setPen(Qt::black);
  // The model's image index selects the hatch and is not checked here, so it has to stay within 0
  // to 5, the size of the table.
  p.setBrush(QBrush(Qt::black, hatches[TFmEditShape::TabControl1GetImageIndex(tab)]));
  p.drawRect(0, 0, 13, 13);
  return QIcon(picture);
}

// A panel holding one scroll bar (shown only while the canvas is magnified).
QWidget* ScrollPanel(QWidget* parent, const char* name, Qt::Orientation orientation, const char* barName,
                     QScrollBar*& bar) {
  // The caller gets the panel back and the bar through the reference parameter: the panel goes
  // into the layout and is shown or hidden as a unit, while the bar is kept for its range and
  // value.
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  auto* box = new QBoxLayout(
      orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, panel);
  box->setContentsMargins(0, 0, 0, 0);
  bar = new QScrollBar(orientation, panel);
  bar->setObjectName(barName);
  box->addWidget(bar);
  return panel;
}

// A File menu entry contributed from elsewhere; run receives the editor form, which can serve as
// the parent of a dialog.
struct FileCommand {
  std::string name;
  QString caption;
  std::function<void(QWidget*)> run;
};
std::vector<FileCommand>& FileCommands() {
  // Built on first use, so a command can be added before an editor exists and whatever the
  // initialisation order of other globals.
  static std::vector<FileCommand> commands;
  return commands;
}

// The first status panel: the pointer's read-out, and while the rectangle tool waits for its first
// corner the tool's hint after it, so that moving onto the canvas does not hide how to draw.
QString CanvasStatus() {
  const TFmEditShape& e = FmEditShape;
  QString text = QString::fromStdString(e.StatusPanel0);
  if (e.RectangleTool && !e.RectangleStarted && e.StatusPanel0 != RectangleToolHint)
    text += QStringLiteral("   ") + RectangleToolHint;
  return text;
}

// Picture pixel under a panel point.
QPoint PicturePoint(const QPoint& panel) {
  // Converts to the coordinates the model's mouse handlers take. With the canvas at Left 10 and
  // Top 5, panel point (30, 25) is picture point (20, 20); points outside the picture come out
  // negative or too large and are not clipped.
  return panel - QPoint(FmEditShape.Canvas.Left, FmEditShape.Canvas.Top);
}

} // namespace

EditorPanel::EditorPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("Panel1");
  setCursor(Qt::CrossCursor);
  // Qt does not erase the background with this attribute set, so paintEvent has to cover the whole
  // exposed area; it does so by drawing from an image as large as the panel.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Move events are needed without a button held too, for the pointer read-out and the figures
  // that follow the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus); // arrows and Delete reach the editor's key handler
  setMinimumSize(40, 40);
}

// The layout is drawn into a cached image only when it is marked dirty or the panel has a new
// size, and is copied to the screen from there. Pointer figures and the mesh overlay are painted
// straight on the widget afterwards, so they leave the cache untouched and can change without a
// redrawing of the shapes.
void EditorPanel::paintEvent(QPaintEvent* event) {
  if (picture_.size() != size()) {
    // A freshly created QImage has undefined pixels, hence the forced redraw.
    picture_ = QImage(size(), QImage::Format_RGB32);
    layoutDirty_ = true;
  }
  if (layoutDirty_) PaintLayout(picture_, FmEditShape);
  layoutDirty_ = false;
  QPainter painter(this);
  painter.drawImage(event->rect(), picture_, event->rect());
  PaintPointerFigures(painter, FmEditShape);
  if (FmEditShape.MeshOverlayShown) PaintMeshOverlay(painter);
}

// The inspected cells in the picture's pixels, over the layout.
void EditorPanel::PaintMeshOverlay(QPainter& painter) const {
  const TFmEditShape& e = FmEditShape;
  painter.save();
  painter.translate(e.Canvas.Left, e.Canvas.Top);
  painter.setBrush(Qt::NoBrush);
  for (const TOverlayCommand& c : e.MeshOverlay) {
    if (c.Kind == TOverlayCommand::TKind::Rectangle) {
      painter.setPen(Qt::red);
      painter.drawRect(QRect(QPoint(c.X0, c.Z0), QPoint(c.X1, c.Z1)));
    } else {
      painter.setPen(Qt::black);
      painter.drawText(c.X0, c.Z0, QString::fromStdString(c.Text));
    }
  }
  painter.restore();
}

void EditorPanel::resizeEvent(QResizeEvent*) {
  layoutDirty_ = true;
  RunGuarded([this] { FmEditShape.SetPanelSize(width(), height()); });
}

void EditorPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint panel = event->position().toPoint();
  const QPoint at = PicturePoint(panel);
  TFmEditShape& e = FmEditShape;
  if (e.DragSource && (event->buttons() & Qt::LeftButton)) {
    // The drag starts once the pointer left the press point by the platform's threshold.
    dragging_ = dragging_ || (panel - pressAt_).manhattanLength() >= QApplication::startDragDistance();
    // Once set, dragging_ holds until the next press or left release, so returning near the press
    // point does not end the drag. Going from (100, 100) to (106, 105) is a distance of 11 and
    // starts a drag with a threshold of 10. Below the threshold the move falls through to the
    // plain pointer handling.
    if (dragging_) {
      RunGuarded([at] { FmEditShape.Image1DragOver(at.x(), at.y()); });
      return;
    }
  }
  RunGuarded([at] { FmEditShape.Image1MouseMove(at.x(), at.y()); });
}

void EditorPanel::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  FmEditShape.MeshOverlayShown = false; // the inspected cells stay until the next click
  const QPoint panel = event->position().toPoint();
  const QPoint at = PicturePoint(panel);
  // A press arrives without a movement before it when the pointer jumped there.
  RunGuarded([at] { FmEditShape.Image1MouseMove(at.x(), at.y()); });
  // Cleared before the hit test, because a press on a shape or port returns early and its release
  // must not count as a click on the canvas.
  pressed_ = false;
  dragging_ = false;
  pressAt_ = panel;
  const TClickSender sender = FmEditShape.ControlAt(panel.x(), panel.y());
  // A hit control gets the press position relative to its own corner: pressing panel point (120,
  // 80) on a shape at Left 100, Top 50 passes (20, 30). The port's corner is used when Shape is
  // null.
  if (sender.Shape || sender.Port) {
    const QPoint corner = sender.Shape ? QPoint(sender.Shape->Left, sender.Shape->Top)
                                       : QPoint(sender.Port->Left, sender.Port->Top);
    const QPoint inside = panel - corner;
    const bool left = event->button() == Qt::LeftButton;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    RunGuarded([&] { FmEditShape.OnClickDw(sender, left, shift, inside.x(), inside.y()); });
    return;
  }
  // A plain canvas click is carried out on release; here it is merely armed, and just for the left
  // button.
  pressed_ = event->button() == Qt::LeftButton;
  rectangleDrag_ = false;
  if (pressed_ && FmEditShape.RectangleTool && !FmEditShape.RectangleStarted) {
    // The first corner where the button went down, so that a drag draws the rectangle; a release
    // on the spot leaves the second corner to the next click.
    pressed_ = false;
    // With pressed_ off and this flag on, the release takes the rectangle branch and does not
    // place another point through Image1Click.
    rectangleDrag_ = true;
    RunGuarded([] { FmEditShape.Image1Click(); });
    update();
  }
}

// Ends a press in one of three ways: a shape drag is closed through EndDrag, a rectangle drag sets
// its second corner if the pointer went far enough, and an armed canvas click runs if the pointer
// is still over the panel. EndDrag runs on each left release, including those where no drag took
// place.
void EditorPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  FmEditShape.EndDrag();
  dragging_ = false;
  if (rectangleDrag_) {
    rectangleDrag_ = false;
    const QPoint panel = event->position().toPoint();
    if ((panel - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
      // A drag past the picture's edge ends on that edge.
      const QPoint raw = PicturePoint(panel);
      // With a canvas 600 wide, a raw x of -7 becomes 0 and 650 becomes 600. std::clamp needs its
      // lower bound not to exceed the upper, so the canvas size must not be negative.
      const QPoint at(std::clamp(raw.x(), 0, FmEditShape.Canvas.Width),
                      std::clamp(raw.y(), 0, FmEditShape.Canvas.Height));
      RunGuarded([at] {
        // RectangleDragReleased receives no position, so the move has to come first to tell the
        // model where the pointer is.
        FmEditShape.Image1MouseMove(at.x(), at.y());
        RectangleDragReleased(FmEditShape);
      });
      update();
    }
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  // Leaving the panel before letting go cancels the click, as with a push button.
  if (!rect().contains(event->position().toPoint())) return;
  RunGuarded([] { FmEditShape.Image1Click(); });
}

void EditorPanel::keyPressEvent(QKeyEvent* event) {
  const int key = EditorKeyCode(*event);
  // Zero marks a key the editor has no code for. The base class ignores it, so Qt offers it to the
  // parent widget.
  if (key == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  const unsigned shift = EditorShiftState(event->modifiers());
  RunGuarded([key, shift] { FmEditShape.FormKeyDown(key, shift); });
  update(); // a key that ends a tool takes its rubber line away at once
}

// The port under a panel point, the topmost (last drawn) first; -1 when none.
static int PortAt(const QPoint& at) {
  for (int i = static_cast<int>(ListaPorte.size()) - 1; i >= 0; --i) {
    const TEdgePort& p = *ListaPorte[static_cast<std::size_t>(i)];
    if (p.Visible && QRect(p.Left, p.Top, p.Width, p.Height).contains(at)) return i;
  }
  return -1;
}

// Qt sends this in place of the second press, so that press neither starts a drag nor arms a
// click. Away from a port it does nothing.
void EditorPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  const int i = PortAt(event->position().toPoint());
  if (i < 0 || StructureLocked()) return;
  RunGuarded([i] {
    ListaPorte[static_cast<std::size_t>(i)]->OnDoubleClick(ListaOggetti, ListaPorte);
    FmEditShape.DrawShapes(false);
  });
}

// PopupMenuPorts on a port; the shapes' pop-up menu on a shape; the canvas's elsewhere. None while
// a run goes on: their entries edit the layout the run is computing.
void EditorPanel::contextMenuEvent(QContextMenuEvent* event) {
  if (StructureLocked()) return;
  const int i = PortAt(event->pos());
  if (i < 0) {
    QMenu* menu = FmEditShape.ControlAt(event->pos().x(), event->pos().y()).Shape ? PopupMenu1 : PopupMenu2;
    if (menu) menu->exec(event->globalPos());
    return;
  }
  // The entries' handlers take no arguments, so the port is marked through Tag. The other ports
  // are reset to 0, which leaves a single marked port whatever an earlier menu had set.
  for (std::size_t k = 0; k < ListaPorte.size(); ++k)
    ListaPorte[k]->Tag = static_cast<int>(k) == i ? 1 : 0;
  QMenu menu(this);
  menu.setObjectName("PopupMenuPorts");
  TFmEditShape& e = FmEditShape;
  const std::pair<const char*, void (TFmEditShape::*)()> items[] = {
      {"Edit Port properties", &TFmEditShape::EditPortproperties1Click},
      {"Reference plane", &TFmEditShape::Referenceplane1Click},
      {"Delete Port", &TFmEditShape::DeletePort1Click}};
  for (const auto& [caption, handler] : items) {
    // A structured binding cannot be captured by a lambda before C++20, so the pointer is copied
    // to a plain variable.
    const auto run = handler;
    connect(menu.addAction(caption), &QAction::triggered, this, [run] { RunGuarded([run] { (e.*run)(); }); });
  }
  menu.exec(event->globalPos());
}

// Letters map by offset: Key_C is two past Key_A, so it returns 'A' + 2, which is 67. The table
// covers the special keys, and the 0 returned for the rest, digits and function keys among them,
// tells the caller to leave the event to Qt.
int EditorKeyCode(const QKeyEvent& event) {
  static const std::map<int, int> codes{{Qt::Key_Escape, 27}, {Qt::Key_Left, 37},   {Qt::Key_Up, 38},
                                        {Qt::Key_Right, 39},  {Qt::Key_Down, 40},   {Qt::Key_Delete, 46},
                                        {Qt::Key_Shift, 16},  {Qt::Key_Control, 17}};
  if (const auto it = codes.find(event.key()); it != codes.end()) return it->second;
  if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) return 'A' + (event.key() - Qt::Key_A);
  return 0;
}

// Translates Qt's flags to the model's; several can be set at once, so Ctrl+Shift yields ssCtrl
// and ssShift combined. Modifiers outside these three, such as Meta, are dropped.
unsigned EditorShiftState(Qt::KeyboardModifiers modifiers) {
  unsigned shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= TFmEditShape::ssShift;
  if (modifiers & Qt::AltModifier) shift |= TFmEditShape::ssAlt;
  if (modifiers & Qt::ControlModifier) shift |= TFmEditShape::ssCtrl;
  return shift;
}

// The order of the steps matters. Menus and buttons come before the availability, shortcut and
// icon steps, which work on what was registered; signals are connected after the page tabs exist;
// the model's hooks are set before FormCreate; and the closing Pull needs the widgets, the actions
// and the model in place.
EditForm::EditForm(QWidget* parent) : QWidget(parent) {
  setObjectName("FmEditShape");
  setWindowTitle(EditorCaption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  menu_ = new QMenuBar(this);
  menu_->setObjectName("MainMenu1");
  menu_->setNativeMenuBar(false);
  layout->setMenuBar(menu_);

  pages_ = new QTabBar(this);
  pages_->setObjectName("TabControlMenu");
  for (const char* caption : TabControlMenuCaptions)
    pages_->addTab(caption);
  pages_->setExpanding(false);
  layout->addWidget(pages_);
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName("ToolBar1");
  toolBar_->setIconSize(QSize(24, 24));
  toolBar_->installEventFilter(this);
  layout->addWidget(toolBar_);
  // The outer and middle layouts are kept so that PlaceToolBar can move the tool bar between them.
  outer_ = layout;

  auto* middle = new QHBoxLayout;
  middle_ = middle;
  middle->setSpacing(0);
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  panel_ = new EditorPanel(this);
  left->addWidget(panel_, 1);
  lowScroll_ = ScrollPanel(this, "LowScroll", Qt::Horizontal, "HScroll", hScroll_);
  left->addWidget(lowScroll_);
  middle->addLayout(left, 1);
  rightScroll_ = ScrollPanel(this, "RightScroll", Qt::Vertical, "VScroll", vScroll_);
  middle->addWidget(rightScroll_);
  layout->addLayout(middle, 1);

  layers_ = new QTabBar(this);
  layers_->setObjectName("TabControl1");
  layers_->setShape(QTabBar::RoundedSouth);
  layers_->setExpanding(false);
  layout->addWidget(layers_);
  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(false);
  const int widths[3] = {450, 150, 60};
  for (int i = 0; i < 3; ++i) {
    status_[i] = new QLabel(status);
    status_[i]->setMinimumWidth(widths[i]);
    status->addWidget(status_[i]);
  }
  status_[2]->setAlignment(Qt::AlignCenter);
  layout->addWidget(status);

  BuildToolBar();
  BuildMenus();
  // The pop-up menus' and the shortcuts' editing entries, which no menu of the editing commands
  // holds: greyed while a computation goes (their commands refuse then anyway).
  for (const char* entry :
       {"xdimension1", "BringtoFront1", "SendToBack1", "Resistivity1", "MeshOptions1",
        "SpecifydeEmbeddingplane1", "CutCTRLX1", "Paste2", "DeleteObjectDEL1", "MeshStructureNow1",
        "EditPropertiesofthecurrentlayer1", "MeshStructureNow2", "EditPropertiesofthecurrentlayer2",
        "Removeconductor1", "Boxdimensions1", "N25DMode1"})
    if (handlers_.count(entry) != 0 && available_.count(entry) == 0)
      available_[entry] = [] { return !StructureLocked(); };
  ApplyEditorExtraShortcuts(this, actions_);
  for (const auto& [name, action] : actions_)
    if (action->icon().isNull()) action->setIcon(EditorIcon(name)); // menu entries of the tool commands

  // QTabBar emits currentChanged when its first tab is added, so the connection waits until the
  // pages are in. The pulling_ test drops the changes that Pull makes itself.
  connect(pages_, &QTabBar::currentChanged, this, [this](int index) {
    if (!pulling_) RunGuarded([index] { FmEditShape.SelectToolBarPage(index); });
  });
  connect(layers_, &QTabBar::currentChanged, this, [this](int index) {
    if (!pulling_) RunGuarded([index] { FmEditShape.SelectLayerTab(index); });
  });
  connect(hScroll_, &QScrollBar::valueChanged, this, [this](int v) {
    if (!pulling_) RunGuarded([v] { FmEditShape.HScrollChange(v); });
  });
  connect(vScroll_, &QScrollBar::valueChanged, this, [this](int v) {
    if (!pulling_) RunGuarded([v] { FmEditShape.VScrollChange(v); });
  });

  TFmEditShape& e = FmEditShape;
  // The model opens its dialogs through these hooks. They capture this form as parent, which is
  // why the destructor clears them.
  e.ShowBoxDialog = [this](TDLGBoxDim& d) { return BoxDimensionsDialog::Show(this, d); };
  e.ShowGridDialog = [this](TGridForm1& g) {
    return GridDialog::Show(this, g, FmEditShape.Canvas.Width, FmEditShape.Canvas.Height);
  };
  e.ShowShapeDialog = [this](TDLGBoxDim& d) { return BoxDimensionsDialog::Show(this, d); };
  e.ChooseColor = [this](TColor& c) {
    const QColor chosen = QColorDialog::getColor(ToQColor(c), this, "Background color");
    if (!chosen.isValid()) return false;
    // Red sits in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. A
    // cancelled picker returns an invalid colour, and c then keeps its value.
    c = static_cast<TColor>(chosen.red() | chosen.green() << 8 | chosen.blue() << 16);
    return true;
  };
  e.ShowReferencePlaneDialog = [this](TResistDlg1&) {
    MaterialDialog dialog(this);
    return dialog.Run();
  };
  // Material and reference plane share one dialog, which does not use the hook's argument.
  e.ShowMaterialDialog = e.ShowReferencePlaneDialog;
  e.ShowMeshOptionsDialog = [this](TFmMeshOption&) {
    MeshOptionsDialog dialog(this);
    return dialog.Run();
  };
  e.ShowPortDialog = [this](TPortDialog& d, TEdgePort& p) { return PortDialog::Show(this, d, p); };
  // A run announces its state (its status text, the result commands) several times a frequency:
  // the editor follows at the run's pace.
  pacer_ = new PacedPull(this, [this] { Pull(); });
  e.Changed = [this] { pacer_->Request(); };
  // Bypasses Pull: the status text and a repaint are enough here, and the repaint can reuse the
  // cached layout image.
  e.PointerMoved = [this] {
    status_[0]->setText(CanvasStatus());
    panel_->update();
  };
  // The model is global and can outlive a window, so a window opened later takes it as it stands.
  if (!e.Created()) e.FormCreate();
  Pull();
}

// FmEditShape lives on after the form, and these hooks captured the form, so a later call through
// one would reach a destroyed object. A hook added in the constructor needs its line here too.
EditForm::~EditForm() {
  fmPrintPreview.UnregisterPageGenerator(this);
  RemoveShapeToolDialogs();
  TFmEditShape& e = FmEditShape;
  e.Changed = nullptr;
  e.PointerMoved = nullptr;
  e.ShowBoxDialog = nullptr;
  e.ShowGridDialog = nullptr;
  e.ShowShapeDialog = nullptr;
  e.ChooseColor = nullptr;
  e.ShowReferencePlaneDialog = nullptr;
  e.ShowMaterialDialog = nullptr;
  e.ShowMeshOptionsDialog = nullptr;
  e.ShowPortDialog = nullptr;
}

QAction* EditForm::Action(const std::string& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

// Registers or replaces the command behind a name. Leaving out the availability test also erases
// an earlier one, so a second call defines the command afresh; the name need not have an action
// yet.
void EditForm::SetHandler(const std::string& name, std::function<void()> run,
                          std::function<bool()> available) {
  handlers_[name] = std::move(run);
  if (available)
    available_[name] = std::move(available);
  else
    available_.erase(name);
}

// Creates an entry, files it under its name and returns it, so that the caller can add a shortcut.
// An empty run leaves the handler to a later SetHandler.
QAction* EditForm::AddAction(QMenu* menu, const std::string& name, const QString& caption,
                             std::function<void()> run, bool checkable) {
  auto* action = menu->addAction(caption);
  action->setObjectName(QString::fromStdString(name));
  action->setCheckable(checkable);
  actions_[name] = action;
  if (run) SetHandler(name, std::move(run));
  // The handler is looked up by name at the time of the click, so a replacement made after this
  // connection takes effect. The Pull that follows also corrects ticks: Qt flips a checkable
  // action by itself, and the model's state overrides that where it has a control of the name.
  connect(action, &QAction::triggered, this, [this, name] {
    const auto it = handlers_.find(name);
    if (it != handlers_.end()) RunGuarded(it->second);
    RunGuarded([this] { Pull(); });
  });
  return action;
}

// The editor's tool buttons that run a frame command (the main window's entry of that name):
// each follows the command's state, disabled while the command's window is not there. One row
// per button; a window built later adds its row here.
const std::vector<std::pair<std::string, std::string>>& FrameButtons() {
  static const std::vector<std::pair<std::string, std::string>> table{
      {"ToolBNew", "New1"},
      {"ToolBOpen", "Open1"},
      {"ToolBSave", "Save2"},
      {"ToolBComputation", "Computation1"},
      {"ToolBSUbstrate", "AnalysisData1"},
      // View
      {"ToolBDataBrowser", "DataBrowser1"},
      {"ToolB3DView", "N3DView1"},
      {"ToolBMessages", "Messages1"},
      {"ToolBVariables", "VariablesParameters1"},
      {"ToolBProject", "Projectdescription1"},
      {"ToolBCalculator", "ShowCalculator1"},
      {"ToolBPlot2D", "Graph1"},
      {"ToolBCurrents", "N3DGraph1"},
      {"ToolBAddChart", "AddRectangularNetworkPlot1"},
      // The data browser's new windows: available once their kind of window is built.
      {"ToolBAddSmithChart", "AddSmith1"},
      {"ToolBAddAntennaPolarPlot", "AddAntennaPolarPlot1"},
      {"ToolBAdd3DViewRendering", "Add3DViewwithRendering1"},
      {"ToolBAddCurrentViewRendering", "Add3DRenderedGraph1"},
      {"ToolB3DAntennaPlotAdd", "Add3DFarFieldGraph1"},
      {"ToolBAdd3DPLot", "Add3DGraph1"},
      {"ToolBAddcontourPLot", "AddContour3DGraph1"},
      {"ToolBAddMagneticForce", "AddMagForceGraph1"},
      {"ToolBAddMultimedia", "AddMultimediadocument1"},
      // Action
      {"TBWvGCal", "WaveguideCalibration1"},
      {"ToolBDeEmb", "DeembeddingLineparameters1"},
      // Tools
      {"ToolbParametric", "ParametricAnalysis1"},
      {"ToolBScript", "ScriptEditor1"},
      {"ToolBScriptAdd", "AddScripttoProject1"},
      {"ToolBAddGlobalScript", "AddGlobalScripttoOrlix1"},
      {"ToolBSymmetry", "Postprocessorsymmetricstructures1"},
      {"ToolBBatch", "BatchSimulation1"},
      {"ToolBDifferentialPorts", "DifferentialPorts1"},
      {"ToolBSpice", "SpiceModelExtractor1"},
      {"ToolBCircuit", "CircuitSolver1"},
      {"ToolBAddAcousticMaterial", "AddAcousticMaterialAnalysis1"},
      {"ToolbOptimizer", "Optimizer1"},
      {"ToolBShowTuner", "tuner1"},
      {"ToolBZentrix", "Zentrix1"},
      {"ToolbMacroModel", "MacroModelBuilder1"},
      {"ToolMeasEditor", "MeasurementEditor1"}};
  return table;
}

// Creates one action per name in ToolBar1Buttons() and then attaches handlers by name. A button
// left without a handler is disabled by Pull.
void EditForm::BuildToolBar() {
  for (const std::string& name : ToolBar1Buttons()) {
    const std::string hint = ToolButtonHint(name);
    auto* action = toolBar_->addAction(ButtonIcon(name, hint), QString::fromStdString(hint));
    action->setObjectName(QString::fromStdString(name));
    action->setToolTip(QString::fromStdString(hint));
    actions_[name] = action;
    connect(action, &QAction::triggered, this, [this, name] {
      const auto it = handlers_.find(name);
      if (it != handlers_.end()) RunGuarded(it->second);
      RunGuarded([this] { Pull(); });
    });
  }
  // Each name here must also come from ToolBar1Buttons(): operator[] on the map would insert a
  // null action for an unknown one, and setCheckable would then be called on it.
  for (const char* toggle :
       {"ToolBzoom", "ToolBZoomArea", "ToolBMeasure", "ToolBGroupSelect", "ToolBConductor", "ToolBMoveShp",
        "ToolBAddPort", "ToolBAddViaPort", "ToolBAddInternalHPort", "ToolBAddInternalVPort",
        "ToolBAddSenseLayer", "ToolBCalculator"})
    actions_[toggle]->setCheckable(true);
  // A reference bound to a global object can be used in lambdas without a capture, which is why
  // the handlers below name e with an empty capture list.
  TFmEditShape& e = FmEditShape;
  for (const auto& [button, command] : FrameButtons())
    SetHandler(button, [command = command] { FmMainWindow.RunCommand(command); });
  SetHandler("ToolBPrint", [this] { Print1Click(); });
  // The button shows the animation window as it is; the menu entry restores it too. Both are
  // offered together.
  SetHandler(
      "ToolBAnim", [] { ToolBAnimClick(); }, [] { return FmMainWindow.CommandEnabled("Animationwindow1"); });
  SetHandler("ToolBAddPort", [] { e.ToolBAddPortClick(); });
  SetHandler("ToolBAddViaPort", [] { e.ToolBAddViaPortClick(); });
  SetHandler("ToolBAddInternalHPort", [] { e.ToolBAddInternalHPortClick(); });
  SetHandler("ToolBAddInternalVPort", [] { e.ToolBAddInternalVPortClick(); });
  SetHandler("ToolBAddSenseLayer", [] { e.AddSenseLayerForAntennacalculation1Click(); });
  SetHandler("ToolBSize", [] { e.ToolBSizeClick(); });
  SetHandler("ToolBzoom", [] { e.Zoom2001Click(); });
  SetHandler("ToolBZoomArea", [] { e.ZoomArea1Click(); });
  SetHandler("ToolBGrid", [] { e.Grid1Click(); });
  SetHandler("ToolBUndo", [] { e.Undo1Click(); });
  SetHandler("ToolBRedo", [] { e.Redo1Click(); });
  SetHandler("HelpButton", [] { e.HelpF11Click(); });
  SetHandler("ToolBMeasure", [] { e.ToolBMeasureClick(); });
  SetHandler("ToolBGroupSelect", [] { e.ToolBGroupSelectClick(); });
  SetHandler("ToolBConductor", [] { e.ToolBConductorClick(); });
  SetHandler("ToolBMoveShp", [] { e.ToolBMoveShpClick(); });
  SetHandler("ToolBCopy", [] { e.Copy1Click(); });
  SetHandler("ToolBCut", [] { e.Cut1Click(); });
  SetHandler("ToolBPaste", [] { e.Paste1Click(); });
  SetHandler("ToolBRatio", [this] { ToolBRatioClick(); });
}

// Fills the menu bar and registers its commands. The menu actions of Edit, Settings, Action and
// Reopen are filed in actions_ as well, so Pull can switch a whole menu off by name.
void EditForm::BuildMenus() {
  TFmEditShape& e = FmEditShape;
  QMenu* file = menu_->addMenu("&File");
  file->setObjectName("File1");
  AddAction(file, "New1", "&New", [] { FmMainWindow.RunCommand("New1"); });
  AddAction(file, "Open1", "&Open...", [] { FmMainWindow.RunCommand("Open1"); });
  QMenu* reopen = file->addMenu("&Reopen");
  reopen->setObjectName("Reopen1");
  actions_["Reopen1"] = reopen->menuAction();
  // The recent projects, numbered from 0; the path comes from the list, not from the caption.
  connect(reopen, &QMenu::aboutToShow, this, [this, reopen] {
    // The list is rebuilt at each opening, so it follows the recent projects without a signal;
    // clear() deletes the old actions together with their connections.
    reopen->clear();
    std::vector<std::string> captions;
    RunGuarded([&captions] { captions = FmMainWindow.CommandItems("Reopen1"); });
    for (int tag = 0; tag < static_cast<int>(captions.size()); ++tag) {
      QString caption = QString::fromStdString(captions[static_cast<std::size_t>(tag)]);
      // Other ampersands are doubled so that the menu shows them literally. A caption "&0 a&b"
      // becomes "&&0 a&&b" and, with its first two characters replaced, "&0 a&&b". This relies on
      // captions that begin with '&'.
      caption.replace('&', "&&").replace(0, 2, "&"); // the first '&' marks the number only
      connect(reopen->addAction(caption), &QAction::triggered, this, [this, tag] {
        RunGuarded([tag] { FmMainWindow.RunCommandItem("Reopen1", tag); });
        RunGuarded([this] { Pull(); });
      });
    }
  });
  AddAction(file, "Save2", "&Save", [] { FmMainWindow.RunCommand("Save2"); });
  AddAction(file, "Save1", "Save &As...", [] { FmMainWindow.RunCommand("Save1"); });
  AddAction(file, "Print1", "Print", [this] { Print1Click(); });
  if (!FileCommands().empty()) file->addSeparator();
  // run is copied into the handler, so the entry does not depend on the list after this.
  for (const FileCommand& c : FileCommands())
    AddAction(file, c.name, c.caption, [this, run = c.run] { run(this); });

  QMenu* edit = menu_->addMenu("&Edit");
  edit->setObjectName("Edit1");
  actions_["Edit1"] = edit->menuAction();
  AddAction(edit, "Undo1", "Undo", [] { e.Undo1Click(); })->setShortcut(QKeySequence("Alt+Backspace"));
  AddAction(edit, "Redo1", "Redo", [] { e.Redo1Click(); })->setShortcut(QKeySequence("Shift+Alt+Backspace"));
  edit->addSeparator();
  AddAction(edit, "Copy1", "&Copy ", [] { e.Copy1Click(); });
  AddAction(edit, "Cut1", "Cu&t", [] { e.Cut1Click(); });
  AddAction(edit, "Paste1", "&Paste", [] { e.Paste1Click(); });
  edit->addSeparator();
  AddAction(edit, "Selectgroup1", "Select group", [] { e.ToolBGroupSelectClick(); });
  AddAction(edit, "Measure1", "Mea&sure", [] { e.Measure1Click(); });
  AddAction(
      edit, "DragMode1", "&Drag Mode", [] { e.DragMode1Click(); }, true);
  AddAction(edit, "CloseServerEditor1", "Cl&ose Server Editor",
            [] { FmMainWindow.RunCommand("CloseServerEditor1"); });

  QMenu* view = menu_->addMenu("&View");
  view->setObjectName("View1");
  AddAction(
      view, "Zoom2001", "Zoom Editor 200%", [] { e.Zoom2001Click(); }, true);
  AddAction(
      view, "ZoomEditor4001", "Zoom Editor 400%", [] { e.ZoomEditor4001Click(); }, true)
      ->setShortcut(QKeySequence("Ctrl+Alt+Z"));
  AddAction(view, "ZoomArea1", "Zoom Area", [] { e.ZoomArea1Click(); });
  AddAction(view, "ViewAllUnzoom1", "View All (Unzoom)", [] { e.ViewAllUnzoom1Click(); });
  AddAction(view, "RefreshEditWindow1", "Refresh Edit Window", [] { e.Panel1Resize(); });
  AddAction(view, "Realboxratio1", "Actual box p&roportions", [this] { ToolBRatioClick(); });
  view->addSeparator();
  AddAction(
      view, "ShowAlllayers1", "&Show All layers", [] { e.ShowAlllayers1Click(); }, true)
      ->setShortcut(QKeySequence("Ctrl+A"));
  AddAction(
      view, "ToolBar2", "Tool Bar", [] { e.ToolBar2Click(); }, true);
  view->addSeparator();
  // Its tick is the structure view's rotation, which that window's "Auto Rotate" also switches.
  QAction* rotate = AddAction(
      view, "Rotate3Dplot1", "Auto Rotate 3D View",
      [] {
        FmView3D.AutoRotate1Click();
        if (FmView3D.Changed) FmView3D.Changed();
      },
      true);
  connect(view, &QMenu::aboutToShow, rotate, [rotate] { rotate->setChecked(FmView3D.Timer1Enabled); });
  // Ctrl+N and Ctrl+O zoom the structure view while the editor has the focus; a view window with
  // the focus zooms itself with the same keys.
  const std::tuple<const char*, const char*, const char*, void (TFmView3D::*)()> zoom3D[] = {
      {"ZoomIn3DView1", "Zoom I&n 3D View", "Ctrl+N", &TFmView3D::ZoomIn1Click},
      {"ZoomOut3DView1", "Zoom &Out 3D View", "Ctrl+O", &TFmView3D::ZoomOut1Click}};
  for (const auto& [name, caption, keys, zoom] : zoom3D) {
    QAction* item = AddAction(view, name, caption, [zoom = zoom] {
      (FmView3D.*zoom)();
      if (FmView3D.Changed) FmView3D.Changed();
    });
    item->setShortcut(QKeySequence(keys));
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // This shortcut context covers the widgets the action was added to and their children, so the
    // form itself has to hold the action besides the menu.
    addAction(item);
  }

  QMenu* settings = menu_->addMenu("&Settings");
  settings->setObjectName("EnclosureUnits1");
  actions_["EnclosureUnits1"] = settings->menuAction();
  AddAction(settings, "Boxdimensions1", "&Box dimensions/Units", [] { e.ToolBSizeClick(); });
  AddAction(settings, "Grid1", "&Grid", [] { e.Grid1Click(); });
  AddAction(settings, "Backgroundcolor1", "Background color", [] { e.Backgroundcolor1Click(); });
  AddAction(
      settings, "N25DMode1", "&2.5 D Mode", [] { e.N25DMode1Click(); }, true);

  QMenu* action = menu_->addMenu("&Action");
  action->setObjectName("Addconductor1");
  actions_["Addconductor1"] = action->menuAction();
  // The model's handler runs first and the Pull copies the result, so the menu opens with current
  // states.
  connect(action, &QMenu::aboutToShow, this, [this] {
    RunGuarded([] { e.Addconductor1Click(); });
    RunGuarded([this] { Pull(); });
  });
  AddAction(action, "AddConductor2", "&Add Conductor", [] { e.AddConductor2Click(); });
  AddAction(action, "Removeconductor1", "&Remove conductor", [] { e.Removeconductor1Click(); });
  AddAction(action, "Modifyconductor1", "&Modify conductor", [] { e.Modifyconductor1Click(); });
  AddAction(action, "Highlightcontactshapes2", "Highlight contact s&hapes",
            [] { e.Highlightcontactshapes1Click(); });
  AddAction(action, "ResistivityMaterialspecif1", "Resistivi&ty/Material specif.",
            [] { e.Resistivity1Click(); });
  AddAction(action, "MeshOptions2", "&Mesh Options", [] { e.MeshOptions1Click(); });
  AddAction(action, "SpecifydeEmbeddingplane2", "Specify de-Em&bedding plane",
            [] { e.SpecifydeEmbeddingplane1Click(); });
  AddAction(
      action, "Mesh1", "Real Time M&esh", [] { e.Mesh1Click(); }, true);
  AddAction(action, "MeshNow1", "Mesh Now", [] { e.MeshStructureNow1Click(); });
  AddAction(
      action, "DisableMeshWarnings1", "Disable Mesh Warnin&gs", [] { e.DisableMeshWarnings1Click(); }, true);
  action->addSeparator();
  AddAction(action, "Computation1", "Comp&utation", [] { FmMainWindow.RunCommand("Computation1"); });
  AddAction(action, "Informationsaboutcomputation1", "&Information about  computation",
            [] { Informationsaboutcomputation1Click(); });
  AddAction(action, "Test1", "Test Mesh x", [] { e.Test1Click(); });
  AddAction(action, "Test21", "TestDemb Left", [] { e.Test21Click(); });
  AddAction(action, "TestDembRight1", "Test Demb Right", [] { e.TestDembRight1Click(); });
  AddAction(action, "TestDembTop1", "Test Demb Top", [] { e.TestDembTop1Click(); });
  AddAction(action, "TestDEembBot1", "Test DEemb Bot", [] { e.TestDEembBot1Click(); });
  AddAction(action, "TestDBG1", "TestDBG", [] { e.TestDBG1Click(); });
  // Hidden diagnostics, reached by their shortcuts only.
  const std::tuple<const char*, const char*, const char*, void (TFmEditShape::*)()> hidden[] = {
      {"TestMeshy1", "Check Mesh (y)", "Ctrl+F9", &TFmEditShape::TestMeshy1Click},
      {"TestMeshz1", "Test Mesh z", "Ctrl+F11", &TFmEditShape::TestMeshz1Click}};
  for (const auto& [name, caption, keys, handler] : hidden) {
    QAction* item = AddAction(action, name, caption, [run = handler] { (e.*run)(); });
    item->setShortcut(QKeySequence(keys));
    item->setShortcutContext(Qt::WindowShortcut);
    action->removeAction(item);
    addAction(item); // the window keeps the shortcut alive
  }
  AddAction(action, "MeasurementEditor1", "Measurement Editor",
            [] { FmMainWindow.RunCommand("MeasurementEditor1"); });
  // Offered with the tool button: for exactly two ports.
  AddAction(action, "WaveguideCalibration1", "&Waveguide Calibration", nullptr);
  // AddAction takes no availability test, so the entry was added without a handler and gets both
  // here. It is offered when the tool button's control is enabled and the frame has the command
  // available.
  SetHandler(
      "WaveguideCalibration1", [] { FmMainWindow.RunCommand("WaveguideCalibration1"); },
      [] { return e.Control("TBWvGCal").Enabled && FmMainWindow.CommandEnabled("WaveguideCalibration1"); });
  AddAction(action, "MultimodeWaveguideCalibration1", "Multi-mode Waveguide Calibration",
            [] { FmMainWindow.RunCommand("MultimodeWaveguideCalibration1"); });
  AddAction(action, "DeembeddingLineparameters1", "De-embedding &Line parameters",
            [] { FmMainWindow.RunCommand("DeembeddingLineparameters1"); });
  action->addSeparator();
  AddAction(action, "AddPort1", "Add &Port", [] { e.AddPort1Click(); });
  AddAction(action, "AddViaport1", "Add &Via port", [] { e.ToolBAddViaPortClick(); });
  AddAction(action, "AddInternalHPort1", "Add Internal Horizontal  Port",
            [] { e.ToolBAddInternalHPortClick(); });
  AddAction(action, "AddInternalVPort1", "Add Internal Vertical Port",
            [] { e.ToolBAddInternalVPortClick(); });
  AddAction(action, "AddSenseLayerForAntennacalculation1", "Add Sense Layer For Antenna calc.",
            [] { e.AddSenseLayerForAntennacalculation1Click(); });
  // Has to run before BuildPopupMenus, which looks up entries by name and needs some, such as
  // ClosePolygonESC1, that the lines above do not create.
  AddShapeToolCommands(*this, action);

  BuildPopupMenus();

  QMenu* help = menu_->addMenu("&Help");
  help->setObjectName("Help1");
  AddAction(help, "HelpF11", "&Help [F1]", [] { e.HelpF11Click(); });
  BuildHelpPages(help);
}

namespace {

// One entry of the editor's pop-up menus. `caption` nullptr: the menu bar's entry `name` itself,
// shown here too. Otherwise a new entry that runs `run`, or when that is nullptr the command of
// the entry `same` (none when that entry is not there: the entry then stays disabled).
struct PopupEntry {
  const char* menu; // PopupMenu1 (on a shape) or PopupMenu2 (on the bare canvas)
  const char* name; // nullptr: a separator
  const char* caption;
  void (TFmEditShape::*run)();
  const char* same;
};

// The canvas's menu first: the shapes' menu shows one of its entries again.
constexpr PopupEntry kPopupEntries[] = {
    {"PopupMenu2", "Paste2", "Paste", &TFmEditShape::Paste1Click, nullptr},
    {"PopupMenu2", "PasteCTRLV1", "Paste (CTRL+V)", &TFmEditShape::Paste1Click, nullptr},
    {"PopupMenu2", "ClosePolygonESC1", nullptr, nullptr, nullptr},
    {"PopupMenu2", "DeleteLastPointDEL1", nullptr, nullptr, nullptr},
    {"PopupMenu2", "TranslateCopyMoveAllObjectsinlayer1", nullptr, nullptr, nullptr},
    {"PopupMenu2", nullptr, nullptr, nullptr, nullptr},
    {"PopupMenu2", "ZoomArea3", "Zoom Area", &TFmEditShape::ZoomArea1Click, nullptr},
    {"PopupMenu2", "ViewAllUnzoom2", "View All (unzoom)", &TFmEditShape::ViewAllUnzoom1Click, nullptr},
    {"PopupMenu2", "Selectagroup1", "Select a group", &TFmEditShape::ToolBGroupSelectClick, nullptr},
    {"PopupMenu2", "ClearBMPImage2", "Clear BMP Image", nullptr, "ClearBMPImage1"},
    {"PopupMenu2", "ClearDXFImage2", "Clear DXF Image", nullptr, "ClearDXFImage1"},
    {"PopupMenu2", nullptr, nullptr, nullptr, nullptr},
    {"PopupMenu2", "MeshStructureNow2", "Mesh Structure Now", &TFmEditShape::MeshStructureNow1Click, nullptr},
    {"PopupMenu2", "EditPropertiesofthecurrentlayer2", "Edit Properties of the current layer",
     &TFmEditShape::EditPropertiesofthecurrentlayer1Click, nullptr},
    {"PopupMenu2", "Help3", "Help", &TFmEditShape::HelpF11Click, nullptr},

    {"PopupMenu1", "xdimension1", "&Dimension and Position", &TFmEditShape::xdimension1Click, nullptr},
    {"PopupMenu1", "BringtoFront1", "Bring to &Front", &TFmEditShape::BringtoFront1Click, nullptr},
    {"PopupMenu1", "SendToBack1", "Send To B&ack", &TFmEditShape::SendToBack1Click, nullptr},
    {"PopupMenu1", "Resistivity1", "&Resistivity/Material specif.", &TFmEditShape::Resistivity1Click,
     nullptr},
    {"PopupMenu1", "MeshOptions1", "Mesh Op&tions", &TFmEditShape::MeshOptions1Click, nullptr},
    {"PopupMenu1", "SpecifydeEmbeddingplane1", "Specify de-Em&bedding plane",
     &TFmEditShape::SpecifydeEmbeddingplane1Click, nullptr},
    {"PopupMenu1", "Highlightcontactshapes1", "Highlight &contact shapes",
     &TFmEditShape::Highlightcontactshapes1Click, nullptr},
    {"PopupMenu1", "CopyCTRLC1", "Copy CTRL+C", &TFmEditShape::Copy1Click, nullptr},
    {"PopupMenu1", "CutCTRLX1", "Cut CTRL+X", &TFmEditShape::Cut1Click, nullptr},
    {"PopupMenu1", "PasteCTRLV1", nullptr, nullptr, nullptr},
    {"PopupMenu1", "DeleteObjectDEL1", "Delete Object (DEL)", &TFmEditShape::Removeconductor1Click, nullptr},
    {"PopupMenu1", nullptr, nullptr, nullptr, nullptr},
    {"PopupMenu1", "Mirrorx1", "Mirror &x", nullptr, "Mirrorx2"},
    {"PopupMenu1", "Mirrory1", "Mirror &z", nullptr, "Mirrory2"},
    {"PopupMenu1", "MergePolygon1", "Merge Shapes", nullptr, "MergePolygon2"},
    {"PopupMenu1", "TranslateCopyMoveAllObjectsinlayer2", "&Translate/Copy/Move All Objects in layer",
     nullptr, "TranslateCopyMoveAllObjectsinlayer1"},
    {"PopupMenu1", "ClosePolygonESC2", "Close Polygon (ESC)", nullptr, "ClosePolygonESC1"},
    {"PopupMenu1", "DeleteLastPoint1", "Delete Last Point", nullptr, "DeleteLastPointDEL1"},
    {"PopupMenu1", nullptr, nullptr, nullptr, nullptr},
    {"PopupMenu1", "ZoomArea2", "Zoom Area", &TFmEditShape::ZoomArea1Click, nullptr},
    {"PopupMenu1", "Selectgroup2", "Select Group", &TFmEditShape::ToolBGroupSelectClick, nullptr},
    {"PopupMenu1", nullptr, nullptr, nullptr, nullptr},
    {"PopupMenu1", "MeshStructureNow1", "Mesh Structure Now", &TFmEditShape::MeshStructureNow1Click, nullptr},
    {"PopupMenu1", "EditPropertiesofthecurrentlayer1", "Edit Properties of the current layer",
     &TFmEditShape::EditPropertiesofthecurrentlayer1Click, nullptr},
    {"PopupMenu1", "Help2", "Help", &TFmEditShape::HelpF11Click, nullptr},
};

} // namespace

void EditForm::BuildPopupMenus() {
  TFmEditShape& e = FmEditShape;
  std::map<std::string, QMenu*> menus;
  for (const char* name : {"PopupMenu1", "PopupMenu2"}) {
    menus[name] = new QMenu(this);
    menus[name]->setObjectName(name);
  }
  // The order of the tests matters, as a separator has neither name nor caption. Of the rest, a
  // row without a caption reuses an existing action, one with run makes a new entry with its own
  // handler, and the last branch makes a new entry that borrows one.
  for (const PopupEntry& entry : kPopupEntries) {
    QMenu* menu = menus[entry.menu];
    if (entry.name == nullptr) {
      menu->addSeparator();
    } else if (entry.caption == nullptr) {
      // at() throws for an unknown name, so the entry must already exist: PasteCTRLV1 is created
      // by the canvas menu's rows before the shape menu's row asks for it. The same QAction in
      // both menus shares its state.
      menu->addAction(actions_.at(entry.name));
    } else if (entry.run != nullptr) {
      AddAction(menu, entry.name, entry.caption, [run = entry.run] { (e.*run)(); });
    } else {
      AddAction(menu, entry.name, entry.caption, nullptr);
      // Copies the function as it is now; a handler set for the other entry later is not picked up
      // here, and its availability test is not carried over.
      if (const auto it = handlers_.find(entry.same); it != handlers_.end())
        SetHandler(entry.name, it->second);
    }
  }
  panel_->PopupMenu1 = menus["PopupMenu1"];
  panel_->PopupMenu2 = menus["PopupMenu2"];
}

// The Help menu: the entries that open a help topic are always there; a tutorial entry and its
// tool button are there too, and enabled only when the tutorial's page is in the help folder.
void EditForm::BuildHelpPages(QMenu* help) {
  struct Entry {
    const char* Name;
    const char* Caption;
    const char* Button; // empty: no tool button
    const char* Page;   // the page looked for in the help folder; empty: a help topic
    const char* Opened; // the page opened (the time-domain page is looked for in another case)
    int Topic;
  };
  static const Entry reference[] = {{"GettingStarted1", "&Getting Started", "", "", "", 2700},
                                    {"ReleaseNotes1", "&Release Notes", "", "", "", 1}};
  static const Entry tutorials[] = {
      {"hickStriplinemodeling1", "Thick Stripline modeling", "ToolBTutThick", "thickstripline.htm",
       "thickstripline.htm", 0},
      {"ModelingDielectricResonators1", "Modeling Dielectric Resonators", "ToolBTutDR", "dr.htm", "dr.htm",
       0},
      {"ParametrizationandOptimization1", "Parametrization and Optimization", "ToolbTutOpti",
       "optiandparameters.htm", "optiandparameters.htm", 0},
      {"Meshing1", "Meshing", "ToolBTutMesh", "mesh.htm", "mesh.htm", 0},
      {"Macromodeling1", "Macromodeling", "ToolBTutMacromodel", "macromodel.htm", "macromodel.htm", 0},
      {"Extractionofequivalentcircuitsandcircuitsimulation1",
       "Extraction of equivalent circuits and circuit simulation", "ToolBTutSpice", "spiceandcircuit.htm",
       "spiceandcircuit.htm", 0},
      {"ModelingofBulkAcousticWaveResonators1", "Modeling of Bulk Acoustic Wave Resonators", "ToolBTutFBAR",
       "piezo.htm", "piezo.htm", 0},
      {"Modelingantennas1", "Modeling antennas", "ToolBTutAntennas", "antenna.htm", "antenna.htm", 0},
      {"Creatingascript1", "Creating a script", "ToolBTutScript", "script.htm", "script.htm", 0},
      {"MEMSSwitchnotanimated1", "MEMS Switch (not animated)", "", "", "", 4000},
      {"WorkingwithTimeDomain1", "Working with Time Domain", "ToolBTutTimeDomain", "TimeDomain.htm",
       "timedomain.htm", 0},
      {"ModelingActivedevices1", "Modeling Active devices", "ToolBtutActive", "active.htm", "active.htm", 0}};
  static const Entry errors[] = {{"ListOfMainE1", "&List Of Main Error Messages", "", "", "", 310}};
  TFmEditShape& e = FmEditShape;
  // Adds an entry in one of two forms. Without a page it opens a help topic by number; with a page
  // it opens that page and shares handler and availability with its tool button, if it names one.
  const auto add = [this](QMenu* menu, const Entry& entry) {
    if (*entry.Page == '\0') {
      const int topic = entry.Topic;
      AddAction(menu, entry.Name, entry.Caption, [topic] {
        if (FmEditShape.ShowHelp) FmEditShape.ShowHelp(topic);
      });
      return;
    }
    // Asked once while the menu is built, and the answer is stored in the test; a page that
    // appears later is not noticed by this window. With no HelpPageExists hook the page counts as
    // missing and the entry stays disabled.
    const bool there = e.HelpPageExists && e.HelpPageExists(entry.Page);
    const std::string opened = entry.Opened;
    const auto open = [opened] {
      if (FmEditShape.ShowHelpPage) FmEditShape.ShowHelpPage(opened);
    };
    AddAction(menu, entry.Name, entry.Caption, nullptr);
    SetHandler(entry.Name, open, [there] { return there; });
    if (*entry.Button != '\0') SetHandler(entry.Button, open, [there] { return there; });
  };
  help->addSeparator();
  for (const Entry& entry : reference)
    add(help, entry);
  QMenu* animated = help->addMenu("Animated &Tutorials");
  animated->setObjectName("utorial1");
  for (const Entry& entry : tutorials)
    add(animated, entry);
  for (const Entry& entry : errors)
    add(help, entry);
}

// Pull calls this with pulling_ set, which matters because removing, adding and selecting tabs can
// emit currentChanged. The layer tabs are rebuilt when their number differs from the model's;
// otherwise just the selection and the hint are updated.
void EditForm::PullTabs() {
  const TFmEditShape& e = FmEditShape;
  if (layers_->count() != static_cast<int>(e.TabControl1Tabs.size())) {
    while (layers_->count() > 0)
      layers_->removeTab(0);
    for (std::size_t i = 0; i < e.TabControl1Tabs.size(); ++i)
      layers_->addTab(HatchIcon(static_cast<int>(i)), QString::fromStdString(e.TabControl1Tabs[i]));
  }
  layers_->setCurrentIndex(e.TabControl1TabIndex);
  layers_->setToolTip(QString::fromStdString(e.TabControl1Hint));
  pages_->setCurrentIndex(e.TabControlMenuTabIndex);
}

// Copies the model's state into the widgets and ignores calls made while it is at work. Setters
// below raise signals whose slots test pulling_, so the flag spans the whole copy.
void EditForm::Pull() {
  if (pulling_) return;
  pulling_ = true;
  const TFmEditShape& e = FmEditShape;
  PullTabs();
  // The project's caption once New, Open or Save gave it one.
  setWindowTitle(QString::fromStdString(ProjectView.Caption.empty() ? e.Caption : ProjectView.Caption));
  // Buttons and entries that run a frame command follow that command's state.
  static const std::map<std::string, std::string> frameCommands = [] {
    // Maps action names to frame commands. The tool buttons come from FrameButtons(), and the menu
    // entries listed here carry the command's own name, so they map to themselves.
    std::map<std::string, std::string> map(FrameButtons().begin(), FrameButtons().end());
    for (const char* entry :
         {"New1", "Open1", "Computation1", "Save2", "Save1", "Reopen1", "MultimodeWaveguideCalibration1",
          "DeembeddingLineparameters1", "CloseServerEditor1"})
      map[entry] = entry;
    return map;
  }();
  // Three sources in order of precedence: the state of a frame command, then a registered test,
  // then whether a handler exists. ToolBSave follows Save2, WaveguideCalibration1 runs its test,
  // and an entry with neither test nor handler is off.
  const auto commandAvailable = [this](const std::string& name) {
    if (const auto it = frameCommands.find(name); it != frameCommands.end())
      return FmMainWindow.CommandEnabled(it->second);
    if (const auto it = available_.find(name); it != available_.end()) return it->second();
    return handlers_.count(name) != 0;
  };
  for (const auto& [name, action] : actions_) {
    const bool modelled = e.HasControl(name);
    const bool submenu = action->menu() != nullptr;
    // An action is on when the model allows it and its command is available. A name the model has
    // no control for passes the first test. Submenus have no handler and would fail the second, so
    // they skip it; Reopen1 is a submenu too but stands for a frame command.
    bool enabled = modelled ? e.Control(name).Enabled : true;
    if (!submenu || name == "Reopen1") enabled = enabled && commandAvailable(name);
    action->setEnabled(enabled);
    if (modelled) {
      if (!submenu) action->setVisible(e.Control(name).Visible);
      if (action->isCheckable()) action->setChecked(e.Control(name).Checked);
    }
  }
  // Set after the loop, so the structure view's state prevails over a tick the loop may have set.
  if (const auto it = actions_.find("Rotate3Dplot1"); it != actions_.end())
    it->second->setChecked(FmView3D.Timer1Enabled);
  PlaceToolBar();
  actions_["AddSenseLayerForAntennacalculation1"]->setText(QString::fromStdString(SenseLayerMenuCaption()));
  toolBar_->setVisible(e.Control("ToolBar1").Visible);
  pages_->setVisible(e.Control("TabControlMenu").Visible);
  lowScroll_->setVisible(e.Control("LowScroll").Visible);
  rightScroll_->setVisible(e.Control("RightScroll").Visible);
  // Range before value: a scroll bar clamps to the range in force, so with an old range of 0 to 0
  // a value of 50 would end up as 0.
  hScroll_->setRange(0, e.Canvas.HScrollMax);
  hScroll_->setValue(e.Canvas.HScrollPosition);
  vScroll_->setRange(0, e.Canvas.VScrollMax);
  vScroll_->setValue(e.Canvas.VScrollPosition);
  status_[0]->setText(CanvasStatus());
  // The comparison limits the immediate repaint below to a text that has changed, as Pull also
  // runs after each command.
  if (status_[1]->text() != QString::fromStdString(e.StatusPanel1)) {
    status_[1]->setText(QString::fromStdString(e.StatusPanel1));
    // The meshing and the run set it and work on before the event loop runs again.
    status_[1]->repaint();
  }
  status_[2]->setText(QString::fromStdString(e.StatusPanel2));
  panel_->setCursor(e.ZoomAreaTool || e.PortToolArmed() ? Qt::PointingHandCursor : Qt::CrossCursor);
  panel_->LayoutChanged();
  pulling_ = false;
}

void EditForm::Print1Click() {
  // The screen copy itself, not a redrawing at the printer's resolution.
  PrintPicture(
      this, [this] { Print1Click(); }, ScreenCopy());
}

QImage EditForm::ScreenCopy() {
  // Drawn by the widgets themselves rather than read back from the screen, so an overlapping
  // window or the menu that ran the command is not in the picture.
  QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
  // Inside the MDI area the subwindow is grabbed, so its frame is in the picture; a form without
  // one grabs itself. The cast gives both branches of the conditional the same type.
  return (frame != nullptr ? frame : static_cast<QWidget*>(this))->grab().toImage();
}

void AddEditorFileCommand(const std::string& name, const QString& caption,
                          std::function<void(QWidget*)> run) {
  // Takes effect for editor forms built afterwards, since the File menu reads the list once, in
  // BuildMenus.
  FileCommands().push_back({name, caption, std::move(run)});
}

// Watches the tool bar without taking its events: they go on to the base class, so the bar keeps
// its normal behaviour. A left press followed by a release beyond the drag threshold is passed to
// the model as a drop, and the Pull after it lets PlaceToolBar follow the model's dock.
bool EditForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched != toolBar_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    toolBarPressed_ = mouse->button() == Qt::LeftButton;
    // Positions are mapped to the form, as the drop point is handed over together with the form's
    // width and height.
    toolBarPressAt_ = toolBar_->mapTo(this, mouse->position().toPoint());
  } else if (event->type() == QEvent::MouseButtonRelease && toolBarPressed_) {
    toolBarPressed_ = false;
    const QPoint at = toolBar_->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
    if ((at - toolBarPressAt_).manhattanLength() >= QApplication::startDragDistance()) {
      QWidget* first = toolBar_->widgetForAction(Action("ToolBNew"));
      // One button's width serves as the margin, or 24 when the first button has no widget.
      const int margin = first ? first->width() : 24;
      RunGuarded([&] { FmEditShape.FormDragDrop(at.x(), at.y(), width(), height(), margin); });
      Pull();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The window resized so that the picture shows the box in its true proportions.
void EditForm::ToolBRatioClick() {
  QWidget* frame = parentWidget() && qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
  // A maximised or minimised window has to return to its normal state before resize() has a
  // lasting effect.
  frame->showNormal();
  const QRect screenRect = frame->screen()->geometry();
  const double sw = screenRect.width(), sh = screenRect.height();
  // The height above the picture inside the frame does not scale with the box, so it is added
  // after the scaling in one branch and subtracted before it in the other.
  const int top = panel_->mapTo(frame, QPoint(0, 0)).y() + FmEditShape.Canvas.Top;
  const int height = static_cast<int>(std::lround(sw / sh * frame->width() * BoxDimZ / BoxDimX)) + top;
  // If the height derived from the present width would not fit the screen, the height stays and
  // the width is derived from it, using the same relation solved for the width. Neither box
  // dimension may be zero, as each serves as a divisor.
  if (height < sh) {
    frame->resize(frame->width(), height);
  } else {
    const int width = static_cast<int>(std::lround(sh / sw * (frame->height() - top) * BoxDimX / BoxDimZ));
    frame->resize(width, frame->height());
  }
}

void EditForm::PlaceToolBar() {
  const auto dock = FmEditShape.ToolBarDock;
  // Pull calls this each time, so an unchanged dock returns before the layouts are disturbed.
  if (dockedAt_ == static_cast<int>(dock)) return;
  dockedAt_ = static_cast<int>(dock);
  // Removed from both layouts, since which one holds it is not recorded; removing it from the
  // other does nothing. With the bar gone, outer_ holds the page tabs at 0, the canvas row at 1
  // and the layer tabs at 2, so inserting at 1 puts it above the canvas and at 2 below it.
  outer_->removeWidget(toolBar_);
  middle_->removeWidget(toolBar_);
  using TDock = TFmEditShape::TDock;
  const bool side = dock == TDock::alLeft || dock == TDock::alRight;
  toolBar_->setOrientation(side ? Qt::Vertical : Qt::Horizontal);
  if (dock == TDock::alLeft)
    middle_->insertWidget(0, toolBar_);
  else if (dock == TDock::alRight)
    middle_->addWidget(toolBar_);
  else // above the canvas, below the page tabs; or below the canvas, above the layer tabs
    outer_->insertWidget(outer_->indexOf(pages_) + (dock == TDock::alTop ? 1 : 2), toolBar_);
}

namespace {

// The name an entry goes by: a submenu's is its menu's.
QString EntryName(const QAction* a) {
  return a->menu() ? a->menu()->objectName() : a->objectName();
}

// The editor's menus join the frame's menu bar, as an MDI program shows one menu bar: a menu of the
// same title takes the editor's entries after its own, leaving out those the frame already has;
// other menus go in before the frame's next matching menu (the Window menu last). The entries stay
// the editor's actions, so its enabling and ticks show in the frame; a merged menu is enabled as
// the editor's menu of that title is.
void MergeIntoFrameMenuBar(MainWindow& main, QMenuBar* own) {
  QMenuBar* bar = main.menuBar();
  // Titles are compared as raw text, mnemonic included: "&File" finds "&File" but not "F&ile".
  const auto frameMenu = [bar](const QString& title) -> QMenu* {
    for (QAction* a : bar->actions())
      if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
  };
  const auto inFrame = [&main](const QAction* a) {
    const QString name = EntryName(a);
    return !name.isEmpty() && main.Entry(name.toStdString()) != nullptr;
  };
  const QList<QAction*> menus = own->actions();
  for (int i = 0; i < menus.size(); ++i) {
    QMenu* menu = menus[i]->menu();
    if (!menu) continue;
    if (QMenu* target = frameMenu(menus[i]->text())) {
      bool separated = false;
      for (QAction* a : menu->actions()) {
        // Separators are dropped until a first entry has been taken over. With New and Open
        // already in the frame, the sequence New, Open, separator, Print, separator, Foo arrives
        // as a new separator, Print, separator, Foo; if nothing is left to take over, no separator
        // is added.
        if (inFrame(a) || (a->isSeparator() && !separated)) continue;
        if (!separated) target->addSeparator();
        separated = true;
        target->addAction(a);
      }
      // Menus that set their entries up when opened.
      QObject::connect(target, &QMenu::aboutToShow, menu, &QMenu::aboutToShow);
      // A menu the editor switches off whole (Settings and Action while a computation runs) is
      // off whole in the frame too, the frame's own entries in it included.
      QAction* editors = menus[i];
      QAction* frames = target->menuAction();
      // QAction emits changed for its enabled state as well, so this follows what Pull sets. The
      // frame's action is the context object, which ends the connection when that action is
      // deleted. The call after it applies the present state, as connecting alone does not.
      QObject::connect(editors, &QAction::changed, frames,
                       [editors, frames] { frames->setEnabled(editors->isEnabled()); });
      frames->setEnabled(editors->isEnabled());
      continue;
    }
    // Searches to the right for the first editor menu the frame has too. If the frame had File,
    // View, Window and Help, Edit would go before View, and Settings and then Action before Help,
    // keeping their order. Without a match the Window menu is the anchor, and a null anchor makes
    // insertAction append.
    QAction* before = nullptr;
    for (int j = i + 1; j < menus.size() && !before; ++j)
      if (QMenu* next = frameMenu(menus[j]->text())) before = next->menuAction();
    if (!before) before = frameMenu("&Window") ? frameMenu("&Window")->menuAction() : nullptr;
    bar->insertAction(before, menus[i]);
  }
  // Hidden and not deleted, because its menus own the entries the frame now shows.
  own->hide();
}

} // namespace

// Hands the frame a function that builds the editor, merges its menus into the frame's bar and
// places it as an MDI child.
void InstallEditorWindows(WindowFrame& frame) {
  frame.InstallWindow("TFmEditShape", [&frame] {
    auto* editor = new EditForm();
    MergeIntoFrameMenuBar(*frame.Main(), editor->findChild<QMenuBar*>("MainMenu1"));
    // The frame's commands (Save As among them) change what the editor shows, its caption too.
    QObject::connect(frame.Main()->menuBar(), &QMenuBar::triggered, editor, [editor] {
      // The zero delay puts the Pull after the current event, when the triggered command's slots
      // have run, whatever their order. With the editor as context object the call is dropped if
      // the editor is gone by then.
      QTimer::singleShot(0, editor, [editor] { RunGuarded([editor] { editor->Pull(); }); });
    });
    QMdiSubWindow* sub = frame.Main()->AddChild(editor);
    frame.Main()->SetStandingChild(StandingChild::Editor, sub);
    sub->show();
    return editor;
  });
  InstallStructureViewWindow(frame);
}

} // namespace quelmar
