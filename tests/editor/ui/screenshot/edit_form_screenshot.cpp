// Draws the layout editor, as the desktop program installs it in its frame, on the X display and keeps a
// picture of it: "new" shows the untitled project (1 mm box, 32 x 32 grid dots, two layer tabs, the "General"
// page), "example" opens the example project with a stub and a notch through the command line and meshes it
// as real-time meshing would. The picture is checked where the model says what lies there: grid dots white,
// the background in its colour, every shape's area in its fill colour, mesh lines white, ports
// in their colour. Fails (non-zero status, reason on stderr) when a check fails. Meant for a
// virtual display (Xvfb); every question takes its unattended answer. "selection" is a
// scripted session with real mouse and key events on the canvas: two rectangles drawn, one moved
// by keys against the other, the pair copied and pasted, undone and redone, saved and opened
// again; the picture then shows the pasted pair selected as a group and the contact highlight of
// its last member's neighbour.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "editor/circle_window.h"
#include "editor/edit_shape_window.h"
#include "editor/shape_tools.h"
#include "editor/slanting_window.h"
#include "editor/ui/edit_form.h"
#include "editor/ui/layout_painter.h"
#include "editor/ui/port_dialog.h"
#include "frame/ui/main_window.h"
#include "frame/ui/window_frame.h"
#include "layout/mesh_drawing.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/preferences.h"
#include "project/project_commands.h"
#include "screenshot_checks.h"

namespace {

using namespace quelmar;

int Fail(const char* reason) {
  return screenshot::Fail("edit_form_screenshot", reason);
}

using screenshot::ColourCount;

void Settle() {
  screenshot::Settle(20);
}

// Share of the pixels inside a panel rectangle (without its outline) that have `colour`.
double Share(const QImage& picture, const QPoint& panelAt, QRect r, const QColor& colour) {
  r = r.adjusted(2, 2, -2, -2);
  int hits = 0, all = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      ++all;
      if (picture.pixelColor(panelAt + QPoint(x, y)) == colour) ++hits;
    }
  return all == 0 ? 0 : static_cast<double>(hits) / all;
}

int CheckNew(const QImage& picture, const QPoint& panelAt, const EditForm& form) {
  const TFmEditShape& e = FmEditShape;
  if (BoxDimX != 0.001 || GridX != 32 || GridZ != 32) return Fail("not the untitled project's box and grid");
  if (form.findChild<QTabBar*>("TabControl1")->count() != 2) return Fail("not two layer tabs");
  if (form.findChild<QTabBar*>("TabControlMenu")->currentIndex() != 0) return Fail("not the General page");
  if (!e.GridDotsShown()) return Fail("the grid dots are not drawn");
  int dots = 0;
  for (int i = 1; i < GridX; ++i)
    for (int k = 1; k < GridZ; ++k) {
      const QPoint dot(e.Canvas.GridDotX(i, GridX), e.Canvas.GridDotZ(k, GridZ));
      if (picture.pixelColor(panelAt + dot) == Qt::white) ++dots;
      if (picture.pixelColor(panelAt + dot + QPoint(2, 2)) != ToQColor(e.BackgroundColor))
        return Fail("the background is not in its colour between the grid dots");
    }
  if (dots != (GridX - 1) * (GridZ - 1)) return Fail("a grid dot is not white");
  std::printf("new: %d grid dots, picture %dx%d\n", dots, e.Canvas.Width, e.Canvas.Height);
  return 0;
}

int CheckExample(const QImage& picture, const QPoint& panelAt) {
  int shapes = 0;
  for (const auto& s : ListaOggetti) {
    if (!s->Visible) continue;
    const double share =
        Share(picture, panelAt, QRect(s->Left, s->Top, s->Width, s->Height), ToQColor(s->Brush().Color));
    std::printf("shape at %d,%d %dx%d: %.0f %% in its colour\n", s->Left, s->Top, s->Width, s->Height,
                100 * share);
    if (share < 0.05) return Fail("a shape's area does not show its colour");
    ++shapes;
  }
  if (shapes < 2) return Fail("fewer than two shapes are shown");
  const auto underPort = [](const QPoint& at) {
    for (const auto& p : ListaPorte)
      if (p->Visible && QRect(p->Left, p->Top, p->Width, p->Height).contains(at)) return true;
    return false;
  };
  int lines = 0;
  for (const TMeshStroke& m : MeshDrawing) {
    if (m.Kind != TMeshStroke::TKind::Line) continue;
    const QPoint mid((m.X0 + m.X1) / 2, (m.Z0 + m.Z1) / 2);
    if (underPort(mid)) continue;
    if (picture.pixelColor(panelAt + mid) != ToQColor(m.Color)) {
      std::fprintf(stderr, "line %d,%d-%d,%d: %s\n", m.X0, m.Z0, m.X1, m.Z1,
                   qPrintable(picture.pixelColor(panelAt + mid).name()));
      return Fail("a mesh line is not drawn");
    }
    ++lines;
  }
  if (lines == 0) return Fail("no mesh lines");
  for (const auto& p : ListaPorte)
    if (p->Visible &&
        picture.pixelColor(panelAt + QPoint(p->Left + 3, p->Top + 3)) != ToQColor(p->Brush.Color))
      return Fail("a port is not in its colour");
  std::printf("example: %d shapes, %d mesh lines, %zu ports\n", shapes, lines, ListaPorte.size());
  return 0;
}

// Real events, as the window system would deliver them to the canvas.
void Move(QWidget* panel, const QPoint& at) {
  QMouseEvent move(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(panel, &move);
}

void Click(QWidget* panel, const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  Move(panel, at);
  QMouseEvent press(QEvent::MouseButtonPress, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    modifiers);
  QApplication::sendEvent(panel, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      modifiers);
  QApplication::sendEvent(panel, &release);
}

void Key(QWidget* panel, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(panel, &event);
}

// Panel pixel of grid node (i, k), a little inside so that the pointer snaps onto it.
QPoint Node(int i, int k) {
  const TFmEditShape& e = FmEditShape;
  return QPoint(e.Canvas.GridDotX(i, GridX) + 2 + e.Canvas.Left,
                e.Canvas.GridDotZ(k, GridZ) + 2 + e.Canvas.Top);
}

struct Rect {
  double x, z, w, d;
  bool operator==(const Rect&) const = default;
};

std::vector<Rect> Layout() {
  std::vector<Rect> r;
  for (const auto& s : ListaOggetti)
    r.push_back({s->Posx, s->Posy, s->Dimx, s->Dimz});
  return r;
}

int RunSelectionSession(EditForm& form, const QString& projectName) {
  TFmEditShape& e = FmEditShape;
  QWidget* panel = form.Panel1();
  panel->setFocus();
  for (int n = 0; n < 2; ++n) {
    form.Action("ToolBConductor")->trigger();
    Click(panel, Node(2 + 8 * n, 2));
    Click(panel, Node(6 + 8 * n, 6));
  }
  if (ListaOggetti.size() != 2) return Fail("the rectangle tool did not draw two rectangles");
  Click(panel, Node(11, 4)); // the second rectangle
  for (int step = 0; step < 4; ++step)
    Key(panel, Qt::Key_Left);
  if (std::abs(ListaOggetti[1]->Posx - ListaOggetti[0]->Posx - ListaOggetti[0]->Dimx) > 1e-12)
    return Fail("four Left keys did not bring the second rectangle against the first");
  form.Action("ToolBGroupSelect")->trigger();
  Click(panel, Node(1, 1));
  Click(panel, Node(11, 7));
  if (e.GroupOfShapes.ListofShapes().size() != 2) return Fail("the group rectangle did not take both");
  Key(panel, Qt::Key_C, Qt::ControlModifier);
  Key(panel, Qt::Key_V, Qt::ControlModifier);
  Move(panel, Node(3, 6));
  Click(panel, Node(2, 10));
  if (ListaOggetti.size() != 4) return Fail("the pasted group is not there");
  const std::vector<Rect> drawn = Layout();
  form.Action("ToolBUndo")->trigger();
  if (ListaOggetti.size() != 2) return Fail("undo did not take the pasted group away");
  form.Action("ToolBRedo")->trigger();
  if (Layout() != drawn) return Fail("redo did not bring the pasted group back");
  if (!SaveFile(projectName.toStdString())) return Fail("the project was not saved");
  ListaOggetti.clear();
  if (!OpenFile(projectName.toStdString())) return Fail("the saved project did not open");
  if (Layout() != drawn) return Fail("the opened project does not hold the same shapes");
  form.Pull();

  // The picture: the pasted pair selected as a group, and what touches its last member.
  form.Action("ToolBGroupSelect")->trigger();
  Click(panel, Node(1, 9));
  Click(panel, Node(11, 15));
  if (e.GroupOfShapes.ListofShapes().size() != 2) return Fail("the pasted pair is not selected");
  TMyShape* last = e.GroupOfShapes.ListofShapes().back();
  form.Action("Highlightcontactshapes2")->trigger();
  int aqua = 0;
  for (const auto& s : ListaOggetti)
    if (s->Pen().Color == 0xFFFF00) ++aqua;
  if (aqua != 1 || last->Pen().Color == 0xFFFF00)
    return Fail("the contact highlight did not mark the neighbour");
  std::printf("selection: %zu shapes, group of 2, %d highlighted\n", ListaOggetti.size(), aqua);
  return 0;
}

int CheckSelection(const QImage& picture, const QPoint& panelAt) {
  int white = 0, aqua = 0;
  for (const auto& s : ListaOggetti) {
    const QPoint edge = panelAt + QPoint(s->Left + s->Width / 2, s->Top);
    const QColor c = picture.pixelColor(edge);
    if (s->Tag == 1 && c == Qt::white) ++white;
    if (s->Pen().Color == 0xFFFF00 && c == QColor(0, 255, 255)) ++aqua;
  }
  if (white < 1) return Fail("no selected shape shows its white outline");
  if (aqua != 1) return Fail("the touching shape does not show the aqua outline");
  return 0;
}

// Whether a pixel of `colour` lies within `radius` pixels of a picture point (the hatch leaves
// gaps of up to 7 pixels, so a 9 x 9 window inside a shape always meets its colour).
bool ColourNear(const QImage& picture, const QPoint& panelAt, const QPoint& p, const QColor& colour,
                int radius) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (picture.pixelColor(panelAt + p + QPoint(dx, dy)) == colour) return true;
  return false;
}

// The panel pixel of a layout point [m].
QPoint Pixel(double x, double z) {
  const TEditorCanvas& c = FmEditShape.Canvas;
  return {RoundHalfEven(x * c.Width / BoxDimX) + c.Left, RoundHalfEven(z * c.Height / BoxDimZ) + c.Top};
}

QPoint Midpoint(const TRealPoint& a, const TRealPoint& b) {
  return Pixel((a.x + b.x) / 2, (a.y + b.y) / 2);
}

// Draws one parametric shape with its tool as a user would (dialog answered with OK) and checks
// that the shape's colour is inside its strip where the vertices put it and absent from the gaps
// (between spiral turns, the hole of the ring, the corners the slanted strip leaves free).
int DrawAndCheckTool(const char* which, EditForm& form, QImage& picture, const QPoint& panelAt) {
  const std::string tool = which;
  FmCircleDLG.ShowModal = [](TFmCircleDLG& d) {
    d.ERadius.UserEdit("100");
    d.Ewidth.UserEdit("60");
    d.ESpacing.UserEdit("50");
    d.ETurns.UserEdit("2");
    d.Ex.UserEdit("500");
    d.Ez.UserEdit("500");
    d.SetSetCenter(true);
    return d.OKBtnClick() ? mrOk : mrCancel;
  };
  FmSlantingDialog.ShowModal = [](TFmSlantingDialog& d) {
    d.EDx.UserEdit("600");
    d.EDz.UserEdit("120");
    d.Epx.UserEdit("200");
    d.Epz.UserEdit("700");
    d.EAngle.UserEdit("30");
    return mrOk;
  };
  if (tool == "spiral") ToolBAddSpiralClick(FmEditShape);
  if (tool == "ring") ToolBRingClick(FmEditShape);
  if (tool == "slanted") ToolBSlantingClick(FmEditShape);
  if (ListaOggetti.size() != 1) return Fail("the tool added no shape");
  form.Pull();
  Settle();
  picture = form.grab().toImage();
  const TMyShape& s = *ListaOggetti[0];
  const QColor fill = ToQColor(s.Brush().Color);
  const TRealPointArray& v = s.RPoints;
  const int n = static_cast<int>(v.size());
  int inside = 0, gaps = 0;
  const auto expect = [&](const QPoint& p, bool shape) {
    if (ColourNear(picture, panelAt, p, fill, 4) != shape) {
      std::fprintf(stderr, "%s at %d,%d\n", shape ? "no shape colour" : "shape colour", p.x(), p.y());
      return false;
    }
    ++(shape ? inside : gaps);
    return true;
  };
  if (tool == "spiral") {
    // Inner vertex i and outer vertex N + 1 - i lie across the strip at the same angle. One turn
    // further out, past the spacing (50 um), lies the next turn: half the spacing beyond the
    // outer edge is the gap's middle.
    const int m = (n - 2) / 2;
    const double turns = 2, spacing = 50e-6, cx = 500e-6, cz = 500e-6;
    for (int i = 2; i < m - 1; ++i) {
      const TRealPoint& outer = v[n - 1 - i];
      if (!expect(Midpoint(v[i], outer), true))
        return Fail("the spiral's strip is not where its vertices are");
      if ((i - 1.0) / (m - 1) * turns + 1 > turns) continue; // the last turn has no neighbour outside
      const double r = std::hypot(outer.x - cx, outer.y - cz);
      const double k = (r + spacing / 2) / r;
      if (!expect(Pixel(cx + (outer.x - cx) * k, cz + (outer.y - cz) * k), false))
        return Fail("the spiral's gap between turns is filled");
    }
  } else if (tool == "ring") {
    const int d = n / 2 - 1;
    for (int i = 1; i < d; ++i)
      if (!expect(Midpoint(v[i], v[n - 1 - i]), true)) return Fail("the ring is not where its vertices are");
    if (!expect(Pixel(500e-6, 500e-6), false)) return Fail("the ring's hole is filled");
  } else {
    if (!expect(Midpoint(v[0], v[2]), true) || !expect(Midpoint(v[1], v[3]), true))
      return Fail("the slanted strip is not where its vertices are");
    // Corners of the bounding box outside the turned rectangle.
    if (!expect(Pixel(s.Posx + 20e-6, s.Posy + 20e-6), false) ||
        !expect(Pixel(s.Posx + s.Dimx - 20e-6, s.Posy + s.Dimz - 20e-6), false))
      return Fail("the slanted strip covers its bounding box's corners");
  }
  std::printf("%s: %d vertices, %d strip samples in colour, %d gap samples free\n", which, n, inside, gaps);
  return 0;
}

// A strip across the box with an edge port at each end, placed by clicks, and reference planes
// a tenth of the box in from both walls.
int BuildPorts() {
  TFmEditShape& e = FmEditShape;
  e.New1Click();
  auto strip = std::make_unique<TMyShape>();
  strip->Posx = 0;
  strip->Posy = 0.45 * BoxDimZ;
  strip->Dimx = BoxDimX;
  strip->Dimz = 0.1 * BoxDimZ;
  strip->AssignItsRect();
  strip->DLayer = CurrentDLayer;
  ListaOggetti.push_back(std::move(strip));
  e.DrawShapes(true);
  TMyShape& s = *ListaOggetti.back();
  for (int x : {5, s.Width - 5}) {
    e.ToolBAddPortClick();
    if (!e.AddPort(s, x, s.Height / 2)) return Fail("a port was refused");
  }
  DeEmbDistance[0] = DeEmbDistance[1] = 0.1 * BoxDimX;
  e.DrawShapes(true);
  return 0;
}

int CheckPorts(const QImage& picture, const QPoint& panelAt) {
  if (ListaPorte.size() != 2) return Fail("not two ports");
  for (const auto& p : ListaPorte)
    if (!p->Visible ||
        picture.pixelColor(panelAt + QPoint(p->Left + 3, p->Top + 3)) != ToQColor(p->Brush.Color))
      return Fail("a port is not shown in its colour");
  int planes = 0;
  for (const TCanvasLine& line : FmEditShape.ShapeLines) {
    if (line.X0 != line.X1) continue;
    const QPoint at(line.X0, line.Y0 + 2);
    if (picture.pixelColor(panelAt + at) != ToQColor(line.Color))
      return Fail("a reference plane is not drawn");
    ++planes;
  }
  if (planes != 2) return Fail("not two reference planes");
  std::printf("ports: %zu ports, %d reference planes\n", ListaPorte.size(), planes);
  return 0;
}

// The empty height between a dialog part and the OK button below it [px].
int GapAboveOk(const QWidget& dialog, const char* part) {
  const QWidget* above = dialog.findChild<QWidget*>(part);
  const QWidget* ok = dialog.findChild<QWidget*>("OKBtn");
  return ok->mapTo(&dialog, QPoint(0, 0)).y() - above->mapTo(&dialog, QPoint(0, above->height())).y();
}

// The port dialog of an internal port, as a double click opens it; the dialog of an edge port,
// which shows neither terminal nor position, must close up above its buttons as well.
int PortDialogPicture(const QString& pictureName) {
  constexpr int kMostGap = 24; // [px] layout spacing and margins, no empty band
  {
    TEdgePort edge;
    edge.Hint = "P 2";
    TPortDialog model;
    edge.PreparePortDialog(model);
    PortDialog dialog(nullptr, model, edge);
    dialog.show();
    Settle();
    if (GapAboveOk(dialog, "EReZo") > kMostGap) return Fail("an empty band above the edge port's buttons");
  }
  TEdgePort port;
  port.kind = TKindPort::kInternal;
  port.Horizontal = true;
  port.Orientation = true;
  port.PosInHostCond = 0.25e-3;
  port.Hint = "P 1";
  TPortDialog model;
  port.PreparePortDialog(model);
  PortDialog dialog(nullptr, model, port);
  dialog.move(0, 0);
  dialog.show();
  Settle();
  const QImage picture = dialog.grab().toImage();
  if (ColourCount(picture) < 4) return Fail("the port dialog is next to a single colour");
  if (dialog.windowTitle() != "Port P 1") return Fail("not the port's caption");
  if (!dialog.findChild<QWidget*>("GrPositionInHostCond")->isVisible()) return Fail("no position field");
  if (dialog.findChild<QWidget*>("Breference")->isVisible())
    return Fail("an internal port has no reference plane");
  if (GapAboveOk(dialog, "GrPositionInHostCond") > kMostGap) return Fail("an empty band above the buttons");
  QDir().mkpath(QFileInfo(pictureName).absolutePath());
  if (!picture.save(pictureName, "PNG")) return Fail("the picture could not be saved");
  std::printf("saved %s (%dx%d)\n", qPrintable(pictureName), picture.width(), picture.height());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return Fail("usage: edit_form_screenshot new|example|selection|spiral|ring|slanted|ports|portdialog "
                "<picture.png>");
  const bool example = std::strcmp(argv[1], "example") == 0;
  const bool selection = std::strcmp(argv[1], "selection") == 0;
  const bool ports = std::strcmp(argv[1], "ports") == 0;
  const bool tool = std::strcmp(argv[1], "new") != 0 && !example && !selection && !ports;
  const QString pictureName = QString::fromLocal8Bit(argv[2]);
  QTemporaryDir config, work;
  if (!config.isValid() || !work.isValid()) return Fail("no temporary folder");
  setenv("QUELMAR_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  SetUnattended(true);
  if (std::strcmp(argv[1], "portdialog") == 0) return PortDialogPicture(pictureName);

  // The desktop program's frame with the editor installed as the program installs it.
  WindowFrame frame;
  StartupPlan plan;
  plan.ShowMainWindow = false; // placed below: a bare X server has no window manager
  CreateDesktopWindows(frame, plan, {InstallEditorWindows});
  frame.Main()->setGeometry(0, 0, 1280, 1000);
  frame.Main()->show();
  InstallDesktopWiring();
  // The frame's own arrangement at its settled size comes first: made later, in the middle of a
  // session on a quick machine, it would lay the editor out afresh and redraw the outlines shown.
  for (int i = 0; i < 200 && !frame.Main()->Sized(); ++i)
    screenshot::Settle(10);
  if (!frame.Main()->Sized()) return Fail("the main window never settled at its size");
  frame.Main()->Default1Click();
  auto* editor = frame.WindowAs<EditForm>("TFmEditShape");
  if (editor == nullptr) return Fail("the frame made no editor");
  EditForm& form = *editor;
  // A returning user's canvas: the colour the preferences file keeps by default.
  FmEditShape.BackgroundColor = PreferenceValues.EditorBackColor;
  FmEditShape.Panel1Resize();
  Settle();
  if (example) {
    const QString project = work.filePath("open_stub_notch.kvx");
    if (!QFile::copy(QStringLiteral(QUELMAR_EXAMPLES "/open_stub_notch.kvx"), project))
      return Fail("cannot copy the example project");
    if (FrameRunCommandLine({project.toStdString()}) != 0) return Fail("the example project did not open");
    MeshLayout();
    form.Pull();
    Settle();
  }
  if (selection) {
    if (const int failed = RunSelectionSession(form, work.filePath("session.kvx"))) return failed;
    Settle();
  }
  if (ports) {
    if (BuildPorts() != 0) return 1;
    form.Pull();
    Settle();
  }
  QImage picture = form.grab().toImage();
  const QPoint panelAt = form.Panel1()->mapTo(&form, QPoint(0, 0));
  const int failed = tool        ? DrawAndCheckTool(argv[1], form, picture, panelAt)
                     : selection ? CheckSelection(picture, panelAt)
                     : ports     ? CheckPorts(picture, panelAt)
                     : example   ? CheckExample(picture, panelAt)
                                 : CheckNew(picture, panelAt, form);
  if (ColourCount(picture) < 16) return Fail("the picture is next to a single colour");
  QDir().mkpath(QFileInfo(pictureName).absolutePath());
  if (!picture.save(pictureName, "PNG")) return Fail("the picture could not be saved");
  std::printf("saved %s (%dx%d)\n", qPrintable(pictureName), picture.width(), picture.height());
  return failed;
}
