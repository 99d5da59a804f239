/*
 * Draws one line parameter against frequency and lets the user choose what is shown. The choices
 * live in the global model FmPlotLineParam: a widget calls one of the model's click or change
 * methods, and the model's Changed callback leads to Pull, which runs the bindings, refills the
 * combo boxes and ends in DrawSeries. DrawSeries loads the curve and fits both axes to it, so a
 * range set by zoom or pan lasts until the next pull with data. Colours and marker are kept apart
 * from the model, in SeriesLook. The plot and the binding must exist before BuildMenu, which uses
 * both.
 */
#include "charts/ui/line_param_window.h"
#include "charts/ui/plot_view_file.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>
#include <stdexcept>

#include "charts/axis_scale.h"
#include "charts/ui/chart_dialogs.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/print_preview_window.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "layout/layout_services.h"
#include "netdata/line_param_window.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace quelmar {

namespace {

constexpr int kLineParamHelp = 1800;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Red sits in bits 16 to 23, green in 8 to 15 and blue in the lowest eight: 0x800000 gives (128,
// 0, 0).
QColor Rgb(std::uint32_t c) {
  return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// The series' look, kept for the program's life: maroon line, yellow squares 9 by 9.
TTraceProperties& SeriesLook() {
  // Built at the first call and handed out by reference, so that the trace dialog can assign a new
  // look that later drawings use. Fields not set here, such as Thickness, keep the defaults of
  // TTraceProperties.
  static TTraceProperties look = [] {
    TTraceProperties p;
    p.Color = 0x800000;
    p.FillColor = 0xFFFF00;
    p.MarkerSize = 9;
    p.ShowMarker = true;
    return p;
  }();
  return look;
}

} // namespace

LineParamWindow::LineParamWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  // A reference to a global object can be named in a lambda without capturing it, which is why the
  // lambdas below with an empty capture list can use m.
  TFmPlotLineParam& m = FmPlotLineParam;
  setObjectName("FmPlotLineParam");
  auto* outer = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  outer->addLayout(row, 1);
  plot_ = new QCustomPlot(this);
  plot_->setObjectName("xyplot");
  plot_->setMinimumSize(520, 380);
  // This is the graph with index 0 that DrawSeries and FitAxes ask for; without it they would get
  // a null pointer.
  plot_->addGraph();
  plot_->xAxis->setLabel("Frequency [GHz]");
  plot_->legend->setVisible(true);
  // The legend is inset 0 of the axis rectangle. Anchored at the top right, it is moved by the top
  // and right margins that DrawSeries sets.
  plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
  // With this policy a right click emits customContextMenuRequested, to which BuildMenu ties the
  // pop-up menu.
  plot_->setContextMenuPolicy(Qt::CustomContextMenu);
  row->addWidget(plot_, 1);

  auto* side = new QVBoxLayout();
  row->addLayout(side);
  auto* partBox = new QGroupBox("Plot", this);
  partBox->setObjectName("PartPlotGroup");
  auto* partLayout = new QVBoxLayout(partBox);
  auto* parts = new QButtonGroup(this);
  for (std::size_t i = 0; i < TFmPlotLineParam::PartItems().size(); ++i) {
    auto* b = new QRadioButton(Q(TFmPlotLineParam::PartItems()[i]), partBox);
    // The button's id is the item's index, so the number given to PartPlotGroupClick and the one
    // read from PartPlotGroup count alike.
    parts->addButton(b, static_cast<int>(i));
    partLayout->addWidget(b);
  }
  side->addWidget(partBox);
  side->addWidget(new QLabel("Line Parameter", this));
  auto* type = new QComboBox(this);
  type->setObjectName("ComboTypeParam");
  for (const std::string& t : TFmPlotLineParam::TypeItems())
    type->addItem(Q(t));
  side->addWidget(type);
  side->addWidget(new QLabel("At Port", this));
  auto* port = new QComboBox(this);
  port->setObjectName("ComboPort");
  side->addWidget(port);
  auto* db = new QCheckBox("DB", this);
  db->setObjectName("CheckDB");
  side->addWidget(db);
  auto* dbmm = new QCheckBox("Attenuation dB/mm", this);
  dbmm->setObjectName("CkdBmm");
  side->addWidget(dbmm);
  auto* modeBox = new QGroupBox("Data for Mode #", this);
  modeBox->setObjectName("GrMode");
  auto* modeLayout = new QVBoxLayout(modeBox);
  auto* mode = new QComboBox(modeBox);
  mode->setObjectName("ComboMode");
  modeLayout->addWidget(mode);
  side->addWidget(modeBox);
  side->addStretch(1);
  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(false);
  auto* statusText = new QLabel(status);
  status->addWidget(statusText, 1);
  outer->addWidget(status);

  binding_ = new ModelBinding(this);
  binding_->Radio(
      parts, [] { return m.PartPlotGroup; }, [](int i) { m.PartPlotGroupClick(i); });
  binding_->Check(
      db, [] { return m.CheckDB; }, [](bool on) { m.CheckDBClick(on); });
  binding_->Check(
      dbmm, [] { return m.CkdBmm; }, [](bool on) { m.CkdBmmClick(on); });
  binding_->Label(statusText, [] { return m.StatusText; });
  binding_->Visible(modeBox, [] { return m.GrModeVisible; });
  // The activated signal comes from a user's choice and not from setCurrentIndex, so a pull that
  // sets the three boxes is not sent back to the model as a change.
  connect(type, &QComboBox::activated, this, Guarded([](int i) { m.ComboTypeParamChange(i); }));
  connect(port, &QComboBox::activated, this, Guarded([](int i) { m.ComboPortChange(i); }));
  connect(mode, &QComboBox::activated, this, Guarded([](int i) { m.ComboModeChange(i); }));
  // The widgets by value and the model by name: a default copy capture would copy the model.
  binding_->OnPull([this, type, port, mode, db, dbmm] {
    // Clearing and refilling the boxes changes their index several times; the blockers keep those
    // signals in until the lambda returns.
    const QSignalBlocker b1(type), b2(port), b3(mode);
    type->setCurrentIndex(m.ComboTypeParam);
    // The items go in before the index is set, since an index without its item would leave the box
    // with no selection.
    port->clear();
    for (const std::string& s : m.ComboPortItems)
      port->addItem(Q(s));
    port->setCurrentIndex(m.ComboPort);
    mode->clear();
    for (const std::string& s : m.ComboModeItems)
      mode->addItem(Q(s));
    mode->setCurrentIndex(m.ComboMode);
    db->setEnabled(m.CheckDBEnabled);
    dbmm->setEnabled(m.CkdBmmEnabled);
    setWindowTitle(Q(m.Caption));
    // Drawing is part of the pull, after the widgets, so a change of the model needs no separate
    // redraw.
    DrawSeries();
  });
  // The model gets the mouse position twice: in axis units, through pixelToCoord, and in pixels of
  // the plot.
  connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
    RunGuarded([&] {
      m.xyplotMouseMove(plot_->xAxis->pixelToCoord(e->pos().x()), plot_->yAxis->pixelToCoord(e->pos().y()),
                        e->pos().x(), e->pos().y());
    });
  });
  BuildMenu();
  // Set once the widgets and the menu exist, because the callback pulls into them. The Pull that
  // follows brings in the model's present state.
  m.Changed = [this] { Pull(); };
  Pull();
}

void LineParamWindow::DrawSeries() {
  const TFmPlotLineParam& m = FmPlotLineParam;
  const TTraceProperties& look = SeriesLook();
  QCPGraph* g = plot_->graph(0);
  // The call does not say that the points are sorted, so QCustomPlot sorts them by x itself.
  g->setData(QVector<double>(m.X.begin(), m.X.end()), QVector<double>(m.Y.begin(), m.Y.end()));
  g->setName(Q(m.Legend));
  g->setPen(QPen(Rgb(look.Color), look.Thickness));
  // Either flag is enough for markers: with PointMarks set, the squares stay even when ShowMarker
  // has been turned off in the trace dialog.
  if (m.PointMarks || look.ShowMarker)
    g->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssSquare, Qt::black, Rgb(look.FillColor), look.MarkerSize));
  else
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
  plot_->legend->setVisible(m.showLegend);
  // The margins are given as left, top, right, bottom, so dsy pushes the legend down from the top
  // edge and dsx pushes it in from the right.
  plot_->axisRect()->insetLayout()->setMargins(QMargins(0, m.dsy, m.dsx, 0));
  FitAxes();
  plot_->replot();
}

// Takes both ranges from the points of graph 0. A graph without points leaves the axes as they
// are.
void LineParamWindow::FitAxes() {
  QCPGraph* g = plot_->graph(0);
  bool found = false;
  const QCPRange x = g->getKeyRange(found);
  if (!found) return;
  // One frequency: a span of its own about it (the axis's rescale would keep its previous size).
  const TAxisRange keys = x.size() > 0 ? TAxisRange{x.lower, x.upper} : SingleValueSpan(x.lower);
  plot_->xAxis->setRange(keys.Lower, keys.Upper);
  // Widens the range by 4 percent about its centre: 1 to 11 becomes 0.8 to 11.2.
  plot_->xAxis->scaleRange(1.04);
  // The y range from the values themselves: the axis' own rescale widens a flat curve by the
  // previous range, which vanishes in the round-off of a curve far from it (the dB floor of a
  // zero) and leaves the axis where it was, the curve out of sight.
  const QCPRange y = g->getValueRange(found);
  if (!found) return;
  // A flat curve (Zo of a uniform line, zero attenuation) keeps a readable span.
  double span = std::max(y.size(), 0.02 * std::abs(y.center()));
  // A curve that is zero throughout has span 0 and gets 1, which shows -0.55 to 0.55. For values
  // from 49.9 to 50.1 the 2 percent rule above already gave a span of 1, so the axis runs from
  // 49.45 to 50.55.
  if (!(span > 0)) span = 1;
  plot_->yAxis->setRange(y.center() - 0.55 * span, y.center() + 0.55 * span);
}

bool LineParamWindow::SaveView(const QString& fileName) {
  return SavePlotView(*plot_, fileName);
}

void LineParamWindow::BuildMenu() {
  TFmPlotLineParam& m = FmPlotLineParam;
  auto* popup = new QMenu(this);
  popup->setObjectName("PopupMenu1");
  // Makes a named entry in the pop-up and leaves running its handler to the binding. The action is
  // returned so that a caller can add a shortcut, as the bitmap copy does.
  auto add = [this, popup](const char* name, const char* caption, std::function<void()> run) {
    QAction* a = popup->addAction(caption);
    a->setObjectName(name);
    binding_->Trigger(a, std::move(run));
    return a;
  };
  add("SetAxisLimits1", "Set Axis Limits", [this] {
    // The dialog starts from the ranges now on screen, so a zoomed view can be adjusted by
    // numbers.
    TAxisLimits current;
    current.MinX = plot_->xAxis->range().lower, current.MaxX = plot_->xAxis->range().upper;
    current.MinY = plot_->yAxis->range().lower, current.MaxY = plot_->yAxis->range().upper;
    const auto r = AxisLimitsDialog::Edit(this, current);
    if (!r) return;
    if (!r->AutoX) plot_->xAxis->setRange(r->MinX, r->MaxX);
    if (!r->AutoY) plot_->yAxis->setRange(r->MinY, r->MaxY);
    plot_->replot();
  });
  add("EditTraceProperties1", "Edit Trace Properties", [] {
    // The dialog edits a copy. The look and the legend text are stored when it returns a value, so
    // cancelling leaves both alone. The name comes from the model, which is where the legend text
    // is kept.
    TTraceProperties p = SeriesLook();
    p.Name = m.Legend;
    if (const auto r = TracePropertiesDialog::Edit(nullptr, p)) {
      SeriesLook() = *r;
      m.Legend = r->Name;
    }
  });
  add("PlotOptions1", "Plot Options", [this] {
    TPlotSetupOptions o;
    o.ShowLegend = m.showLegend, o.Dstx = m.dsx, o.Dsty = m.dsy;
    // Edit gives the choices back through o, so they are stored after each result other than
    // Cancel.
    if (PlotSetupDialog::Edit(this, o) == PlotSetupDialog::Result::Cancel) return;
    m.showLegend = o.ShowLegend, m.dsx = o.Dstx, m.dsy = o.Dsty;
  });
  add("Copy1", "Copy  view to clipboard as Bitmap ", [this] {
    QApplication::clipboard()->setPixmap(plot_->toPixmap());
  })->setShortcut(QKeySequence("Ctrl+C"));
  add("CopyviewtoclipboardasMetafile1", "Copy  view to clipboard as Metafile ", [this] {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(plot_->size());
    svg.setViewBox(plot_->rect());
    QCPPainter painter(&svg);
    plot_->toPainter(&painter, plot_->width(), plot_->height());
    // The SVG generator completes its output when painting ends, so the buffer must not be read
    // before this line.
    painter.end();
    // Not deleted here, because the clipboard takes ownership in setMimeData.
    auto* mime = new QMimeData;
    mime->setData("image/svg+xml", buffer.data());
    QApplication::clipboard()->setMimeData(mime);
  });
  add("Saveviewtofile1", "Save view to file", [this] {
    const QString file =
        QFileDialog::getSaveFileName(this, "Save View", InProjectFolder(),
                                     "Portable Network Graphics (*.png);;Scalable Vector Graphics (*.svg)",
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty()) return;
    // The file dialog was told not to ask about an existing file, so the question is put here,
    // once.
    if (FileExists(file.toStdString()) &&
        MessageDlg("File " + file.toStdString() + " does exist: overwrite? ", mtWarning, mbOKCancel, 0) !=
            mrOk)
      return;
    if (!SaveView(file)) throw std::runtime_error("Writing of file " + file.toStdString() + " failed");
  });
  add("BSave", "Export to File as text", [this] {
    // The model is handed a way to ask for a file name. An empty optional tells it that the dialog
    // was cancelled or gave no file.
    m.BSaveClick([this](const std::string&) -> std::optional<std::string> {
      QFileDialog dialog(this, "Export text data file as...", QString(), "Text data file (*.txt)");
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      // A name typed without an extension gets this one: "curve" becomes "curve.TXT".
      dialog.setDefaultSuffix("TXT");
      dialog.setOption(QFileDialog::DontConfirmOverwrite); // the model asks
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
      return dialog.selectedFiles().first().toStdString();
    });
  });
  // Zooming and panning both use a mouse drag, so this entry and the next each switch the other
  // off.
  add("Zoom1", "Zoom by mouse", [this] {
    plot_->setInteraction(QCP::iRangeDrag, false);
    plot_->setSelectionRectMode(QCP::srmZoom);
  });
  add("Panbymouse1", "Pan by mouse", [this] {
    plot_->setSelectionRectMode(QCP::srmNone);
    plot_->setInteraction(QCP::iRangeDrag, true);
  });
  add("unzoomrestore1", "unzoom/restore", [this] {
    plot_->setSelectionRectMode(QCP::srmNone);
    plot_->setInteraction(QCP::iRangeDrag, false);
    FitAxes();
    plot_->replot();
  });
  add("Print1", "Print", [this] { Print(); });
  add("Help1", "Help", [] { OpenHelpTopic(kLineParamHelp); });
  connect(plot_, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& at) { popup->exec(plot_->mapToGlobal(at)); });
}

void LineParamWindow::Print() {
  // The plot is drawn anew at f times its width and height, not enlarged from the screen: with f
  // at 3, a plot of 600 by 400 gives a picture of 1800 by 1200. The lambda passed on calls Print
  // again, so the page can be drawn afresh.
  const int f = fmPrintPreview.resolutionfactor;
  const QImage picture = plot_->toPixmap(plot_->width() * f, plot_->height() * f).toImage();
  PrintPicture(
      this, [this] { Print(); }, picture);
}

LineParamWindow::~LineParamWindow() {
  // The lambda from Print captured this window, so the preview must drop it before the window is
  // gone.
  fmPrintPreview.UnregisterPageGenerator(this);
  FmPlotLineParam.Changed = nullptr; // the model outlives the window
}

void LineParamWindow::Pull() {
  binding_->Pull();
}

} // namespace quelmar
