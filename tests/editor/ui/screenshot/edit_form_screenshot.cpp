// Draws the layout editor, as the desktop program installs it in its frame, on the X display and keeps a
// picture of it: "new" shows the untitled project (1 mm box, 32 x 32 grid dots, two layer tabs, the "General"
// page), "example" opens the example project with a stub and a notch through the command line and meshes it
// as real-time meshing would. The picture is checked where the model says what lies there: grid dots white,
// the background in its colour, every shape's area in its fill colour, mesh lines white, ports
// in their colour. Fails (non-zero status, reason on stderr) when a check fails. Meant for a
// virtual display (xvfb-run); every question takes its unattended answer.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "app/ui/main_window.h"
#include "app/ui/window_frame.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "editor/ui/layout_painter.h"
#include "editor/ui/port_dialog.h"
#include "layout/mesh_drawing.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "project/preferences.h"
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

// The port dialog of an internal port, as a double click opens it.
int PortDialogPicture(const QString& pictureName) {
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
  QDir().mkpath(QFileInfo(pictureName).absolutePath());
  if (!picture.save(pictureName, "PNG")) return Fail("the picture could not be saved");
  std::printf("saved %s (%dx%d)\n", qPrintable(pictureName), picture.width(), picture.height());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: edit_form_screenshot new|example|ports|portdialog <picture.png>");
  const bool example = std::strcmp(argv[1], "example") == 0;
  const bool ports = std::strcmp(argv[1], "ports") == 0;
  const QString pictureName = QString::fromLocal8Bit(argv[2]);
  QTemporaryDir config, work;
  if (!config.isValid() || !work.isValid()) return Fail("no temporary folder");
  setenv("QUELMAR_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);
  QApplication application(argc, argv);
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
    MeshStructure(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ);
    form.Pull();
    Settle();
  }
  if (ports) {
    if (BuildPorts() != 0) return 1;
    form.Pull();
    Settle();
  }
  const QImage picture = form.grab().toImage();
  if (ColourCount(picture) < 16) return Fail("the picture is next to a single colour");
  const QPoint panelAt = form.Panel1()->mapTo(&form, QPoint(0, 0));
  const int failed = example ? CheckExample(picture, panelAt)
                     : ports ? CheckPorts(picture, panelAt)
                             : CheckNew(picture, panelAt, form);
  QDir().mkpath(QFileInfo(pictureName).absolutePath());
  if (!picture.save(pictureName, "PNG")) return Fail("the picture could not be saved");
  std::printf("saved %s (%dx%d)\n", qPrintable(pictureName), picture.width(), picture.height());
  return failed;
}
