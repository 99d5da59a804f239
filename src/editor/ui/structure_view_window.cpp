/*
 * Paints the structure's prisms and axes with QPainter and hosts the picture in a window with
 * mouse control, option boxes and a popup menu. PaintView draws the screen, the clipboard
 * pictures, the saved files and the print picture, so a change there reaches them all. The options
 * and geometry stay in the model FmView3D: a command changes the model, then pulls the widgets and
 * repaints, while changes made elsewhere come back through the model's Changed callback. The
 * background colour is shared through PreferenceValues. InstallStructureViewWindow joins the
 * window to the frame and keeps the model filled with the editor's prisms.
 */
#include "editor/ui/structure_view_window.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSvgGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include "frame/ui/dialog_widgets.h"
#include "frame/ui/main_window.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/print_preview_window.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "frame/ui/window_frame.h"
#include "netdata/data_browser.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/print_preview.h"
#include "project/preferences.h"
#include "solver_settings/expression.h"

#include "frame/ui/picture_files.h"
#include <QBuffer>
#include <stdexcept>

namespace quelmar {

namespace {

// The lowest byte is red: 0x00DDAFA2 gives red 162, green 175, blue 221.
QColor Colour(TColor c) {
  // TColor is 0x00BBGGRR.
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// The polygon joins the points in the order of the indices, so a caller must list them around the
// face, not crosswise. Indices are not checked here; PaintPrism has already compared the point
// count.
QPolygon Face(const T3DPrism& p, std::initializer_list<int> indices) {
  QPolygon poly;
  for (int i : indices)
    poly << QPoint(p.ProjectedPoints[static_cast<std::size_t>(i)].X,
                   p.ProjectedPoints[static_cast<std::size_t>(i)].Y);
  return poly;
}

// Projected points alternate bottom and top for each vertex, so `top` must be 0 or 1. With four
// vertices, Level(p, 1) takes points 1, 3, 5 and 7.
QPolygon Level(const T3DPrism& p, int top) {
  QPolygon poly;
  for (int i = 0; i < p.VertexCount; ++i) {
    const TPoint& v = p.ProjectedPoints[static_cast<std::size_t>(2 * i + top)];
    poly << QPoint(v.X, v.Y);
  }
  return poly;
}

// Bottom, sides, closing side, top: the faces of a solid prism in drawing order.
void SolidFaces(QPainter& painter, const T3DPrism& p) {
  const int n = p.VertexCount;
  painter.drawPolygon(Level(p, 0));
  // Each side joins vertex i to its neighbour: for i = 0 the face is 0, 2, 3, 1. With four
  // vertices the loop ends after i = 2, and the side between the last vertex and the first is
  // drawn separately below as 0, 1, 7, 6.
  for (int i = 0; i + 1 < n; ++i)
    painter.drawPolygon(Face(p, {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1}));
  painter.drawPolygon(Face(p, {0, 1, 2 * n - 1, 2 * n - 2}));
  painter.drawPolygon(Level(p, 1));
}

void PaintPrism(QPainter& painter, const T3DPrism& p) {
  // A prism without exactly two projected points per vertex is skipped. Four vertices need 8
  // points, so the highest index used by the faces, 2 * n - 1 = 7, stays in range.
  if (p.VertexCount < 1 || p.ProjectedPoints.size() != static_cast<std::size_t>(2 * p.VertexCount)) return;
  const QColor colour = Colour(p.PrismColor);
  switch (p.PrismKind) {
  case TKindShape::kConductor:
  case TKindShape::kDielectric:
  case TKindShape::kwalls:
    // Walls get an outline in the prism's own colour and no fill, so what lies behind them stays
    // visible. Conductors and dielectrics are filled with that colour and told apart by a dark red
    // or dark green outline.
    if (p.PrismKind == TKindShape::kwalls) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(colour, 1));
    } else {
      painter.setBrush(colour);
      painter.setPen(QPen(p.PrismKind == TKindShape::kConductor ? QColor(128, 0, 0) : QColor(0, 128, 0), 1));
    }
    SolidFaces(painter, p);
    // The second pass lays a hatch over the finished faces with the same pen. A pattern brush
    // leaves the gaps between its lines transparent, so the fill of the first pass still shows; in
    // the opposite order the fill would cover the hatch.
    painter.setBrush(QBrush(QColor(128, 0, 0), Qt::FDiagPattern));
    SolidFaces(painter, p);
    break;
  // This kind and the ones below are drawn flat: only the top level is painted, without sides or
  // bottom.
  case TKindShape::kGround:
    painter.setBrush(QBrush(QColor(162, 175, 221), Qt::BDiagPattern));
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawPolygon(Level(p, 1));
    break;
  case TKindShape::kPMC:
    painter.setBrush(QBrush(QColor(0, 0, 128), Qt::DiagCrossPattern));
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawPolygon(Level(p, 1));
    break;
  case TKindShape::kDLayer:
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 128, 0), 1));
    painter.drawPolygon(Level(p, 1));
    break;
  case TKindShape::kActiveDLayer:
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::red, 3));
    painter.drawPolygon(Level(p, 1));
    break;
  }
}

const QColor kAxesColour(Qt::yellow);

// Draws just the axis lines whose Behind flag matches, so PaintView can call it once before the
// prisms and once after. The dashed lines behind are then covered by the prisms, and the solid
// ones in front lie over them.
void PaintAxes(QPainter& p, const T3DView& view, bool behind) {
  for (const TAxisLine& line : view.AxisLines()) {
    if (line.Behind != behind) continue;
    p.setPen(QPen(kAxesColour, 1, behind ? Qt::DashLine : Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    p.drawLine(line.From.X, line.From.Y, line.To.X, line.To.Y);
    if (!line.Label.empty())
      p.drawText(line.To.X + line.LabelShift, line.To.Y, QString::fromStdString(line.Label));
  }
}

} // namespace

// Only a reference to the view is kept, so the T3DView must outlive the widget.
StructureViewWidget::StructureViewWidget(T3DView& view, QWidget* parent) : QWidget(parent), view_(view) {
  setObjectName("View3DStructure");
  // Without tracking, move events arrive only while a button is held, so MouseMove is not called
  // for plain hovering.
  setMouseTracking(false);
  setAutoFillBackground(false);
}

void StructureViewWidget::PaintView(QPainter& p) {
  const QColor background = palette().color(QPalette::Window);
  p.fillRect(rect(), background);
  if (!view_.Caption.empty()) {
    p.setPen(kAxesColour);
    // drawText takes the baseline, so adding the ascent puts the top of the caption about 15
    // pixels below the edge.
    p.drawText(15, 15 + p.fontMetrics().ascent(), QString::fromStdString(view_.Caption));
  }
  // Must come before the axis lines, the paint order and the prisms are read below, so that they
  // are taken from the prepared view.
  view_.PrepareView();
  if (axesOnly_) {
    PaintAxes(p, view_, true);
    PaintAxes(p, view_, false);
  } else {
    if (view_.DrawAxes) PaintAxes(p, view_, true);
    // PaintOrder gives indices into Prisms(), not prisms. Later ones paint over earlier ones, so
    // this order alone decides what hides what.
    for (std::size_t i : view_.PaintOrder())
      PaintPrism(p, view_.Prisms()[i]);
    if (view_.DrawAxes) PaintAxes(p, view_, false);
  }
  if (view_.ShowFrame) {
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    p.setBrush(Qt::NoBrush);
    // The last visible pixel is at width() - 1 and height() - 1: in a widget 200 wide the right
    // edge is drawn at x = 199. A line at 200 would be clipped.
    p.drawPolyline(QPolygon({QPoint(0, height()), QPoint(0, 0), QPoint(width() - 1, 0),
                             QPoint(width() - 1, height() - 1), QPoint(0, height() - 1)}));
  }
}

QImage StructureViewWidget::Picture() {
  // A new QImage has undefined contents; this is fine here because PaintView first fills the whole
  // rectangle.
  QImage picture(size(), QImage::Format_RGB32);
  QPainter p(&picture);
  PaintView(p);
  return picture;
}

void StructureViewWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintView(p);
  // Runs for screen painting only; Picture and the SVG output call PaintView directly and do not
  // trigger it.
  if (AfterDraw) AfterDraw();
}

void StructureViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  view_.Resized(width(), height());
}

void StructureViewWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) view_.MouseDown({event->pos().x(), event->pos().y()});
}

void StructureViewWidget::mouseMoveEvent(QMouseEvent* event) {
  // A false result means the move needs no redraw, and axesOnly_ then keeps its value.
  if (!view_.MouseMove({event->pos().x(), event->pos().y()})) return;
  // Without real-time refresh a drag shows the axes alone; the prisms come back on release.
  axesOnly_ = !view_.refreshOnModify;
  update();
}

void StructureViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && view_.MouseUp()) {
    axesOnly_ = false;
    update();
  }
}

// Leaving the widget ends a drag just as a release does; otherwise the view could stay reduced to
// its axes.
void StructureViewWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (view_.MouseUp()) {
    axesOnly_ = false;
    update();
  }
}

// ---------------------------------------------------------------- magnification
DlgMagnification::DlgMagnification(QWidget* parent) : QDialog(parent) {
  setObjectName("DlgMagnification");
  setWindowTitle("Scale Dimensions by Magnification Factors");
  ex_ = NamedEdit("Ex", this);
  ey_ = NamedEdit("Ey", this);
  ez_ = NamedEdit("Ez", this);
  auto* form = new QFormLayout;
  form->addRow("x:", ex_);
  form->addRow("y:", ey_);
  form->addRow("z:", ez_);
  auto* ok = NamedButton("BOk", "Ok", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Leaving a field checks it at once: the parser's error, the text left for correction.
  for (QLineEdit* e : {ex_, ey_, ez_})
    connect(e, &QLineEdit::editingFinished, this,
            [e] { RunGuarded([e] { EvaluateExpression(e->text().toStdString()); }); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(ok, 0, Qt::AlignRight);
  resize(408, 144);
}

std::optional<TMagnificationFactors> DlgMagnification::Edit(QWidget* parent,
                                                            const TMagnificationFactors& start) {
  DlgMagnification dialog(parent);
  dialog.ex_->setText(QString::fromStdString(MagnificationText(start.Mx)));
  dialog.ey_->setText(QString::fromStdString(MagnificationText(start.My)));
  dialog.ez_->setText(QString::fromStdString(MagnificationText(start.Mz)));
  dialog.exec(); // the close box applies the fields like "Ok"
  // Stays empty if one of the expressions throws, because the assignment happens only after all
  // three are evaluated. The caller then leaves the old factors in place.
  std::optional<TMagnificationFactors> result;
  RunGuarded([&] {
    result = EvaluateMagnificationFactors(dialog.ex_->text().toStdString(), dialog.ey_->text().toStdString(),
                                          dialog.ez_->text().toStdString());
  });
  return result;
}

// ---------------------------------------------------------------- window
View3DWindow::View3DWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("FmView3D");
  setWindowTitle("3D View");
  // The lambdas below name m without capturing it. This compiles because m is bound to a global
  // object; bound to a parameter or a member, it would have to be captured.
  TFmView3D& m = FmView3D;
  binding_ = new ModelBinding(this);
  auto* group = new QGroupBox("View", this);
  group_ = group;
  group->setObjectName("GroupView");
  group->setToolTip("Right click to additional menu");
  view_ = new StructureViewWidget(m.View3DStructure, group);
  // Needs both view_ and group_, so it cannot be called before these two are set.
  ApplyBackground();
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->setContentsMargins(2, 2, 2, 2);
  groupLayout->addWidget(view_);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  auto* label = new QLabel(panel);
  label->setObjectName("LabMode");
  binding_->Label(label, [] { return m.LabMode; });
  // Two rows of options under the mode: the standing window is a quarter of the frame wide.
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(4, 0, 4, 2);
  grid->setVerticalSpacing(0);
  grid->addWidget(label, 0, 0, 1, 2);
  const auto repaint = [this] { view_->update(); };
  grid->addWidget(BoundCheck(*binding_, "CbDrawAxis", "Draw Axes", m.CbDrawAxis), 1, 0);
  grid->addWidget(BoundCheck(*binding_, "CBKeepRatio", "Actual Aspect Ratio", m.CBKeepRatio), 1, 1);
  grid->addWidget(BoundCheck(*binding_, "CbRefreshOnModify", "Real Time Refresh", m.CbRefreshOnModify), 2, 0);
  grid->addWidget(BoundCheck(*binding_, "CbShowWalls", "Show WR Walls", m.CbShowWalls), 2, 1);
  // The boxes are found again by object name, so each name must equal the one given to BoundCheck
  // above. Adding them to the grid made them children of panel, which is why the search comes
  // after that.
  for (const auto& [name, handler] : std::initializer_list<std::pair<const char*, void (TFmView3D::*)()>>{
           {"CbDrawAxis", &TFmView3D::CbDrawAxisClick},
           {"CBKeepRatio", &TFmView3D::CBKeepRatioClick},
           {"CbRefreshOnModify", &TFmView3D::CbRefreshOnModifyClick},
           {"CbShowWalls", &TFmView3D::CbShowWallsClick}}) {
    auto* box = panel->findChild<QCheckBox*>(name);
    // The init-capture copies the handler out of the structured binding, which C++17 does not
    // allow to be captured by name. The repaint follows even when the guarded handler fails.
    connect(box, &QCheckBox::toggled, this, [handler = handler, repaint] {
      RunGuarded([&] { (m.*handler)(); });
      repaint();
    });
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(group, 1);
  layout->addWidget(panel);

  // Created stopped. It is started and stopped by the Auto Rotate command and by Changed, both
  // following the model's Timer1Enabled.
  timer_ = new QTimer(this);
  timer_->setInterval(TFmView3D::Timer1Interval);
  connect(timer_, &QTimer::timeout, this, [this] {
    RunGuarded([] { m.Timer1Timer(); });
    view_->update();
  });

  auto* popup = new QMenu(this);
  popup->setObjectName("PopupMenu1");
  // Builds one menu command. The command and the pull are guarded separately, so a failing command
  // still leaves the widgets showing the model's present state, and the view is repainted either
  // way.
  const auto add = [this, popup](const char* name, const char* caption, std::function<void()> run,
                                 const char* shortcut = nullptr) {
    QAction* a = popup->addAction(caption);
    a->setObjectName(name);
    if (shortcut) {
      a->setShortcut(QKeySequence(shortcut));
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      // The action is also added to the window, so its shortcut works while the popup is closed.
      // The shortcut context limits it to when the focus is in this window or its children.
      addAction(a);
    }
    connect(a, &QAction::triggered, this, [this, run] {
      RunGuarded(run);
      RunGuarded([this] { binding_->Pull(); });
      view_->update();
    });
    return a;
  };
  add("RotateView1", "Rotate View", [] { m.SetMouseControl(TMouseControl::mcRotate); });
  add("ZoomViewbymouse1", "Zoom View (by mouse)", [] { m.SetMouseControl(TMouseControl::mcZoom); });
  add(
      "ZoomIn1", "Zoom In ", [] { m.ZoomIn1Click(); }, "Ctrl+N");
  add(
      "ZoomOut1", "Zoom Out", [] { m.ZoomOut1Click(); }, "Ctrl+O");
  add("MoveView1", "Move View", [] { m.SetMouseControl(TMouseControl::mcMove); });
  QAction* autoRotate = add(
      "AutoRotate1", "Auto Rotate",
      [this] {
        m.AutoRotate1Click();
        m.Timer1Enabled ? timer_->start() : timer_->stop();
      },
      "Ctrl+R");
  autoRotate->setCheckable(true);
  add("noactiononView1", "no action on View", [] { m.SetMouseControl(TMouseControl::mcNone); });
  add("CopyViewAsMetafile1", "Copy View As Metafile", [this] {
    // The vector picture as SVG, the platform's metafile.
    QByteArray svg;
    QBuffer buffer(&svg);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(view_->size());
    generator.setViewBox(view_->rect());
    {
      // The inner block ends the painter before the bytes are used; the SVG document is completed
      // only when painting ends.
      QPainter p(&generator);
      view_->PaintView(p);
    }
    // The clipboard takes ownership of this object, so it must not be deleted here.
    auto* data = new QMimeData;
    data->setData("image/svg+xml", svg);
    QApplication::clipboard()->setMimeData(data);
  });
  add(
      "CopyViewAsBitmap1", "Copy View As Bitmap",
      [this] { QApplication::clipboard()->setImage(view_->Picture()); }, "Ctrl+C");
  add("AutoView1", "Auto View", [] { m.AutoView1Click(); });
  add("SetMagnificationFactors1", "Set Magnification  Factor(s)",
      [this] { SetMagnificationFactors1Click(); });
  add("BackgroundColor1", "Background Color", [this] {
    const QColor chosen = QColorDialog::getColor(view_->palette().color(QPalette::Window), this);
    // An invalid colour means the colour dialog was cancelled, and the preference stays as it was.
    if (!chosen.isValid()) return;
    // Packs red into the lowest byte, the order ApplyBackground unpacks: 162, 175, 221 becomes 162
    // + 256 * 175 + 65536 * 221 = 14528418, or 0xDDAFA2.
    PreferenceValues.ViewBackColor = static_cast<std::uint32_t>(chosen.red()) +
                                     256u * static_cast<std::uint32_t>(chosen.green()) +
                                     65536u * static_cast<std::uint32_t>(chosen.blue());
    ApplyBackground();
  });
  add("SaveViewtoFile1", "Save View to File", [this] { SaveViewToFile(); });
  add("Print1", "Print", [this] { Print1Click(); });
  add("Help1", "Help", [] {
    if (FmEditShape.ShowHelp) FmEditShape.ShowHelp(1600);
  });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, popup,
          [this, popup](const QPoint& at) { popup->popup(mapToGlobal(at)); });
  // The editor's "Auto Rotate 3D View" and a preferences file read later change the model.
  m.Changed = [this, autoRotate] {
    binding_->Pull();
    m.Timer1Enabled ? timer_->start() : timer_->stop();
    // setChecked does not emit triggered, so showing the model's state does not run the Auto
    // Rotate command again.
    autoRotate->setChecked(m.Timer1Enabled);
    ApplyBackground();
    view_->update();
  };
  // Changed holds a pointer to this window and has to be cleared with it. The signal comes from
  // QObject's destructor, when the members of this class are gone, so the handler may use only
  // globals and the pointer itself.
  connect(this, &QObject::destroyed, [this] {
    FmView3D.Changed = nullptr;
    fmPrintPreview.UnregisterPageGenerator(this);
  });
  binding_->Pull();
}

void View3DWindow::ApplyBackground() {
  const std::uint32_t bgr = PreferenceValues.ViewBackColor; // $BBGGRR
  const QColor colour(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                      static_cast<int>((bgr >> 16) & 0xFF));
  // Skips the work when the colour is already applied. The style sheet test lets the first call
  // through even if the palette happens to have the wanted colour, since the group is not yet
  // styled then.
  if (view_->palette().color(QPalette::Window) == colour && !group_->styleSheet().isEmpty()) return;
  QPalette p = view_->palette();
  p.setColor(QPalette::Window, colour);
  // PaintView and the bitmap export both read the background from this palette entry, so it has to
  // be set along with the group's style sheet.
  view_->setPalette(p);
  group_->setStyleSheet(QString("QGroupBox#GroupView { background: %1; }").arg(colour.name()));
}

void View3DWindow::SetMagnificationFactors1Click() {
  if (const auto f = DlgMagnification::Edit(this, FmView3D.Magnification())) FmView3D.SetMagnification(*f);
  view_->update();
}

void View3DWindow::SaveViewToFile() {
  QFileDialog dialog(this, "Save View to File", InProjectFolder());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({"Windows BitMap (*.bmp)", "Scalable Vector Graphics (*.svg)"});
  dialog.setDefaultSuffix("bmp");
  // The method asks its own overwrite question below; without this option the user could be asked
  // twice.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string name = dialog.selectedFiles().front().toStdString();
  if (FileExists(name) &&
      MessageDlg("File " + name + " does exist: overwrite? ", mtWarning, mbOKCancel, 0) != mrOk)
    return;
  // The format is recognised by the first word of the filter text, so rewording the filters above
  // means changing this test too.
  const bool bitmap = dialog.selectedNameFilter().startsWith("Windows");
  bool written = false;
  if (bitmap) {
    QImage picture = view_->Picture();
    // The background becomes white in the file.
    const QRgb background = view_->palette().color(QPalette::Window).rgb();
    // Only pixels of exactly the background colour are replaced, whatever drew them. A background
    // that is already white needs no pass.
    if (background != qRgb(255, 255, 255))
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
          if (picture.pixel(x, y) == background) picture.setPixel(x, y, qRgb(255, 255, 255));
    written = SavePictureFile(QString::fromStdString(name), picture, "BMP") == 0;
  } else {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(view_->size());
    generator.setViewBox(view_->rect());
    QPainter p(&generator);
    view_->PaintView(p);
    // end() completes the SVG and must come before the bytes are saved. If it fails, && stops
    // there and no file is written.
    written = p.end() && SaveBytesFile(QString::fromStdString(name), bytes) == 0;
  }
  // The menu runs this method through RunGuarded; a direct caller has to expect the exception.
  if (!written) throw std::runtime_error("Error while writing to disk: " + name);
}

void View3DWindow::Print1Click() {
  // The callback repeats the whole command, so each run takes a fresh picture of the view instead
  // of reusing this one.
  PrintPicture(
      this, [this] { Print1Click(); }, view_->Picture());
}

void InstallStructureViewWindow(WindowFrame& frame) {
  // The factory keeps a reference to the frame, which must still exist when it runs.
  frame.InstallWindow("TFmView3D", [&frame] {
    auto* window = new View3DWindow();
    QMdiSubWindow* sub = frame.Main()->AddChild(window);
    frame.Main()->SetStandingChild(StandingChild::View3D, sub);
    sub->show();
    FmEditShape.PrismsChanged = [] { FmView3D.Refill(FmEditShape.Prisms); };
    // The callback reports only later changes, so prisms that already exist are loaded once here.
    FmView3D.Refill(FmEditShape.Prisms);
    frame.InstallWindowCommand("N3DView1", window, [sub] {
      // showNormal brings the window back if it was minimised; raise then puts it above its
      // siblings.
      sub->showNormal();
      sub->show();
      sub->raise();
      for (const auto& rendering : FmDataBrowser.List(TDocumentKind::ViewRendering))
        rendering->ShowDocument();
    });
    // Detaches the editor from the view when the window is destroyed, so later prism changes no
    // longer refill it.
    QObject::connect(window, &QObject::destroyed, [] { FmEditShape.PrismsChanged = nullptr; });
    return window;
  });
}

} // namespace quelmar
