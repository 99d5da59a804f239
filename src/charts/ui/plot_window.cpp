/*
 * Shows traces on a QCustomPlot, with a panel of choices and a pop-up menu, from the window's own
 * model_. User actions change the model, and Pull carries its state back: it drops the point mark,
 * runs the bindings, applies the axes, rebuilds the graphs, fits the automatic axes and replots.
 * Changes announced by the model go through pacer_ instead of pulling at once. Ranges travel both
 * ways, since zoom and pan are written into the model. The binding must exist before the panel and
 * the menu are built, and the pacer before the model's Changed is set.
 */
#include "charts/ui/plot_window.h"
#include "charts/ui/plot_view_file.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <qcustomplot.h>
#include <utility>

#include "charts/axis_scale.h"
#include "charts/chart_services.h"
#include "charts/measurements.h"
#include "charts/ui/chart_dialogs.h"
#include "charts/ui/plot_print.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/paced_pull.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {

// Paints a closed combo box with its text elided in the middle ("open_s…otch.y2p") instead of cut
// at the right edge, where data-source names differ.
class ElideMiddleInBox : public QObject {
public:
  // The box is also the parent, so the filter is deleted together with it.
  explicit ElideMiddleInBox(QComboBox* box) : QObject(box), box_(box) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != box_ || event->type() != QEvent::Paint) return false;
    QStylePainter painter(box_);
    QStyleOptionComboBox option;
    // The box's own routine for filling this option is protected, so the fields the style needs
    // are set by hand here.
    option.initFrom(box_);
    option.editable = box_->isEditable();
    option.frame = box_->hasFrame();
    option.subControls = QStyle::SC_All;
    option.currentIcon = box_->itemIcon(box_->currentIndex());
    option.iconSize = box_->iconSize();
    // The frame and the arrow go first, then the label with the shortened text on top of them.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect text =
        box_->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box_);
    // Four pixels are kept free: in a text field 160 wide, the name is shortened to fit 156.
    option.currentText =
        box_->fontMetrics().elidedText(box_->currentText(), Qt::ElideMiddle, text.width() - 4);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    // Returning true ends the paint event here. Otherwise the box would paint itself as well, over
    // this picture, with the text cut at the right.
    return true;
  }

private:
  QComboBox* box_;
};

// Reads 0xA6CAF0 as red 166, green 202 and blue 240; bits above the lowest 24 are ignored.
QColor Rgb(std::uint32_t rgb) {
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The "Ball" marker: a small shaded sphere.
QPixmap BallPicture(const QColor& colour) {
  QPixmap ball(11, 11);
  ball.fill(Qt::transparent);
  QPainter p(&ball);
  p.setRenderHint(QPainter::Antialiasing);
  // The light centre at (4, 4) lies left of and above the middle of the circle, which gives the
  // shading.
  QRadialGradient g(QPointF(4, 4), 6);
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, colour);
  p.setBrush(g);
  p.setPen(QPen(colour.darker(), 1));
  // The circle runs from 0.5 to 10.5, so its outline of one pixel stays inside the 11 by 11
  // picture.
  p.drawEllipse(QRectF(0.5, 0.5, 10, 10));
  return ball;
}

// Translates a series' point settings into a marker. Kind 4 returns early with the ball picture,
// which has a fixed size and ignores PointSize and PointBorder. Kinds without a case of their own,
// 5 among them, get the upright triangle set as the starting value.
QCPScatterStyle ScatterOf(const TTraceSeries& s) {
  if (!s.PointsVisible) return QCPScatterStyle(QCPScatterStyle::ssNone);
  QCPScatterStyle::ScatterShape shape = QCPScatterStyle::ssTriangle;
  switch (s.PointKind) {
  case 0:
    shape = QCPScatterStyle::ssSquare;
    break;
  case 1:
    shape = QCPScatterStyle::ssCircle;
    break;
  case 2:
    shape = QCPScatterStyle::ssDiamond;
    break;
  case 3:
    shape = QCPScatterStyle::ssCross;
    break;
  case 4:
    return QCPScatterStyle(BallPicture(Rgb(s.PointFill)));
  case 6:
    shape = QCPScatterStyle::ssTriangleInverted;
    break;
  default:
    break;
  }
  return QCPScatterStyle(shape, QPen(Rgb(s.PointBorder)), QBrush(Rgb(s.PointFill)), s.PointSize);
}

// The number is the index in the table. Values outside it are clamped, so -1 gives a solid line
// and 9 gives no line.
Qt::PenStyle PenOf(int style) {
  constexpr Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                     Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
  return styles[std::clamp(style, 0, 5)];
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Port numbers start at 1 while combo indexes start at 0, so index 0 shows port 1. With n at 0 the
// list is empty.
std::vector<std::string> PortItems(int n) {
  std::vector<std::string> items;
  for (int i = 1; i <= n; ++i)
    items.push_back(std::to_string(i));
  return items;
}

// Only the left button draws the zoom rectangle. The plot starts one on any press, and the
// right button's menu takes the release: the rectangle stayed as a grey dot, printed too.
class LeftButtonZoomOnly : public QObject {
public:
  // Being a child of the plot, the filter lives as long as the plot does.
  explicit LeftButtonZoomOnly(QCustomPlot* plot) : QObject(plot), plot_(plot) {
    plot->installEventFilter(this);
  }
  // Lets left presses and other kinds of events through untouched. A press or double click of
  // another button is sent to the plot a second time with the selection mode turned off, so the
  // plot still handles it but starts no rectangle.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != plot_ || passing_ ||
        (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) ||
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
      return false;
    const QCP::SelectionRectMode mode = plot_->selectionRectMode();
    plot_->setSelectionRectMode(QCP::srmNone);
    // The event sent below comes through this same filter. The flag lets it pass; without it the
    // filter would call itself without end.
    passing_ = true;
    QCoreApplication::sendEvent(plot_, event);
    passing_ = false;
    // Puts back the mode found before, so zooming by mouse stays chosen after a right click.
    plot_->setSelectionRectMode(mode);
    // The plot has already had the event, so the first copy stops here.
    return true;
  }

private:
  QCustomPlot* plot_;
  bool passing_ = false;
};

} // namespace

PlotWindow::PlotWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("PlotForm1");
  setWindowTitle("Plot Network Parameters");
  // Made first, because the radio buttons, the panel and the menu below register with it.
  binding_ = new ModelBinding(this);

  plot_ = new QCustomPlot(this);
  plot_->setObjectName("XYPlot1");
  plot_->setCursor(Qt::CrossCursor);
  plot_->setBackground(Rgb(model_.Color));
  plot_->axisRect()->setBackground(Rgb(model_.FieldColor));
  plot_->xAxis->setLabel("Frequency [GHz]");
  // The top and right axes close the frame around the field. They carry no labels or grid, and
  // FitAxes gives them the ranges of the bottom and left axes.
  plot_->xAxis2->setVisible(true);
  plot_->yAxis2->setVisible(true);
  plot_->xAxis2->setTickLabels(false);
  plot_->yAxis2->setTickLabels(false);
  plot_->xAxis2->grid()->setVisible(false);
  plot_->yAxis2->grid()->setVisible(false);
  plot_->legend->setVisible(true);
  plot_->legend->setBrush(Qt::white);
  // The legend is inset 0. DrawTraces moves it from this corner by its top and right margins.
  plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
  plot_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Traces of ten thousand points and more redraw within a frame only as plain polylines.
  plot_->setNotAntialiasedElements(QCP::aePlottables | QCP::aeScatters | QCP::aeLegendItems);
  plot_->setPlottingHint(QCP::phFastPolylines, true);
  // Zoom and pan by mouse start off: a drag does nothing until one of them is chosen. Only the
  // left button ever draws the zoom rectangle.
  plot_->setSelectionRectMode(QCP::srmNone);
  new LeftButtonZoomOnly(plot_);

  auto* partGroup = new QGroupBox("Plot", this);
  partGroup->setObjectName("PartPlotGroup");
  auto* partLayout = new QVBoxLayout(partGroup);
  auto* parts = new QButtonGroup(partGroup);
  const char* partNames[] = {"Mag", "Re", "Im", "Angle (Deg)"};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(partNames[i], partGroup);
    // The id is the position in partNames and is what SetPart receives: 0 for Mag up to 3 for the
    // angle.
    parts->addButton(b, i);
    partLayout->addWidget(b);
  }
  partLayout->addStretch();
  binding_->Radio(
      parts, [this] { return model_.PartPlotGroup; }, [this](int i) { model_.SetPart(i); });
  binding_->Visible(partGroup, [this] { return model_.PlotGroupVisible; });

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel2");
  panel->setToolTip("Right click for additional menu");
  BuildPanel(panel);
  binding_->Visible(panel, [this] { return model_.Panel2Visible; });

  status_ = new QStatusBar(this);
  status_->setObjectName("StatusBar1");
  binding_->OnPull([this] { status_->showMessage(Q(model_.StatusText)); });

  auto* top = new QHBoxLayout;
  top->addWidget(plot_, 1);
  top->addWidget(partGroup);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  outer->addLayout(top, 1);
  outer->addWidget(panel);
  outer->addWidget(status_);
  BuildMenu();
  RegisterPlotPrint(*this);

  // Turns the mouse position into axis values and writes them to the status bar directly. A Pull
  // would rebuild the graphs at each movement and drop the point mark. The text is kept in the
  // model too, so that the next pull shows the same line.
  connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
    const double x = plot_->xAxis->pixelToCoord(e->pos().x());
    const double y = plot_->yAxis->pixelToCoord(e->pos().y());
    model_.StatusText = "x: " + FloatToStrF(x, FloatFormat::General, 8, 5) + model_.Units +
                        "; y: " + FloatToStrF(y, FloatFormat::General, 8, 5);
    status_->showMessage(Q(model_.StatusText));
  });
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent* e) {
    const QRect field = plot_->axisRect()->rect();
    RunGuarded([&] {
      // Left of the field or below it lie the axis labels, where a double click opens the limits;
      // elsewhere it opens the plot setup. With the field's left edge at 60 and its bottom at 300,
      // a click at (40, 100) edits the limits and one at (200, 100) opens the setup.
      if (e->pos().x() > field.left() && e->pos().y() < field.bottom())
        SetupPlotArea();
      else
        EditAxisLimits();
    });
  });
  connect(plot_, &QCustomPlot::customContextMenuRequested, this,
          [this](const QPoint& pos) { popup_->exec(plot_->mapToGlobal(pos)); });

  // The model's limits follow the shown range (zoom and pan included), so that saved chart
  // settings hold what the user sees. The animation's point mark sits at pixels: a new range or
  // a new plot field redraws the plot without it.
  connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this](const QCPRange& r) {
    model_.BottomAxis.Min = r.lower;
    model_.BottomAxis.Max = r.upper;
    // A narrower range can need more digits to tell neighbouring ticks apart, so the precision is
    // worked out anew with the range.
    SetLabelDigits(0);
    DropMark();
  });
  connect(plot_->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this](const QCPRange& r) {
    model_.LeftAxis.Min = r.lower;
    model_.LeftAxis.Max = r.upper;
    SetLabelDigits(1);
    DropMark();
  });
  connect(plot_, &QCustomPlot::afterLayout, this, [this] {
    if (mark_ && plot_->axisRect()->rect() != markedField_) DropMark();
  });
  // A run asks for new traces at every frequency: the chart computes and draws them at the run's
  // pace, and as the run grows (each computation goes over every frequency so far).
  pacer_ = new PacedPull(this, [this] {
    // Several requests between two paced runs cost one computation. The flag is cleared before the
    // computation starts, so a request that arrives meanwhile is kept for the next run.
    if (std::exchange(tracesStale_, false)) model_.RefreshCurrentSimulationTraces();
    Pull();
  });
  pacer_->GrowsWith([] { return FrequencyList.size(); });
  // Asks the pacer instead of pulling, so a burst of model changes does not redraw the chart at
  // each of them.
  model_.Changed = [this] { pacer_->Request(); };
  // The model's copy is overwritten when the dialog returns a value, and the result tells the
  // model which of the two happened. On cancel p stays as it was.
  model_.ShowTraceProperties = [this](TTraceProperties& p) {
    const auto r = TracePropertiesDialog::Edit(this, p);
    if (r) p = *r;
    return r.has_value();
  };
  model_.SaveDialog = [this](const std::string& filter, const std::string& ext, const std::string& name) {
    // "Touchstone|*.s2p" -> "Touchstone (*.s2p)"; the model asks before replacing a file.
    const auto bar = filter.find('|');
    // Without a bar, find gives npos, and npos + 1 wraps round to 0, so the whole text serves both
    // as the name and as the pattern.
    const QString qtFilter = Q(filter.substr(0, bar)) + " (" + Q(filter.substr(bar + 1)) + ")";
    const QString chosen = QFileDialog::getSaveFileName(this, "Save", Q(name + "." + ext), qtFilter, nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    // An empty name means the dialog was cancelled, and the model gets an empty optional for it.
    return chosen.isEmpty() ? std::optional<std::string>() : std::optional<std::string>(chosen.toStdString());
  };
  // Half the screen's height plus 100: a screen 1080 high gives 640, and without a screen the
  // height is 500.
  resize(900, (screen() ? screen()->geometry().height() / 2 : 400) + 100);
  Pull();
}

PlotWindow::~PlotWindow() = default;

// Builds the choices below the plot. The lambdas at the top make a widget and tie it to the model
// in one go; the layout of the top level follows at the end, when the widgets exist.
void PlotWindow::BuildPanel(QWidget* panel) {
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(4, 2, 4, 2);
  auto label = [panel](const char* text, const char* name = nullptr) {
    auto* l = new QLabel(text, panel);
    if (name) l->setObjectName(name);
    return l;
  };
  // A drop-down list bound to the model: items and selection from the model, a choice to set.
  auto combo = [this](QWidget* parent, const char* name, std::function<std::vector<std::string>()> items,
                      std::function<int()> get, std::function<void(int)> set) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // The signal comes from a user's choice, not from the index set in a pull. The pull after the
    // setter brings widgets that depend on the choice up to date at once.
    connect(c, &QComboBox::activated, this, [this, set](int i) {
      RunGuarded([&] { set(i); });
      Pull();
    });
    binding_->OnPull([c, items, get] {
      // Refilling and selecting change the index; the blocker keeps that from being reported as a
      // change.
      QSignalBlocker block(c);
      const std::vector<std::string> wanted = items();
      // The list is compared with the model's first and rebuilt when it differs. Rebuilding at
      // each pull would disturb a list that the user has open.
      bool same = c->count() == static_cast<int>(wanted.size());
      for (int i = 0; same && i < c->count(); ++i)
        same = c->itemText(i) == QString::fromStdString(wanted[static_cast<std::size_t>(i)]);
      if (!same) {
        c->clear();
        for (const std::string& s : wanted)
          c->addItem(QString::fromStdString(s));
      }
      // Set even when the items were kept, because the selection can change alone. An index of -1
      // shows no selection.
      c->setCurrentIndex(get());
    });
    return c;
  };
  // The pointer to member says which of the model's flags the box shows and sets, so one helper
  // serves the various check boxes.
  auto check = [this](QWidget* parent, const char* text, const char* name, bool TPlotForm1::*field,
                      std::function<void()> click) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(name);
    binding_->Check(
        b, [this, field] { return model_.*field; },
        [this, field, click](bool v) {
          // Stored before click runs, so that the model's click routine finds the new value.
          model_.*field = v;
          click();
        });
    return b;
  };
  auto edit = [this](QWidget* parent, const char* name, std::string TPlotForm1::*field,
                     std::function<void()> exit) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(90);
    binding_->Edit(e, model_.*field, std::move(exit));
    return e;
  };
  TPlotForm1& m = model_;
  auto ports = [&m] { return PortItems(m.PortCount); };

  auto* checkDB = check(panel, "dB", "CheckDB", &TPlotForm1::CheckDB, [] {});
  // dB goes through the synchronised change, not a plain store.
  disconnect(checkDB, &QCheckBox::toggled, nullptr, nullptr);
  // The disconnect above, with null for receiver and method, takes off the connections of this
  // box's toggled signal, the one made through check included. SetDB then gets the new value while
  // the model still holds the old one.
  connect(checkDB, &QCheckBox::toggled, this, [this](bool v) {
    RunGuarded([&] { model_.SetDB(v); });
    Pull();
  });
  // The box shows the de-embedding the trace is drawn with; the trace's own choice stays in the
  // model while the store offers none.
  auto* deEmb = new QCheckBox("De-Embedded", panel);
  deEmb->setObjectName("CkDeEmb");
  binding_->Check(
      deEmb, [this] { return model_.DeembeddingShown(); },
      [this](bool v) {
        // The user's tick goes to CkDeEmb, while the box displays DeembeddingShown. The two can
        // differ, and the stored choice is not lost when they do.
        model_.CkDeEmb = v;
        model_.CkDeEmbClick();
      });
  auto* te10 = check(panel, "Reference to TE10 Zo", "CbTE10", &TPlotForm1::CbTE10, [&m] { m.CbTE10Click(); });
  auto* toPort = check(panel, "Reference to Port", "CkDeembedToPort", &TPlotForm1::CkDeembedToPort,
                       [&m] { m.CkDeembedToPortClick(); });
  binding_->OnPull([this, deEmb, te10, toPort] {
    deEmb->setEnabled(model_.CkDeEmbEnabled);
    te10->setEnabled(model_.CbTE10Enabled);
    te10->setVisible(model_.CbTE10Visible);
    // Referring to a port is offered while the trace is really drawn de-embedded, not merely while
    // the model allows the option.
    toPort->setEnabled(model_.CkDeembedToPortEnabled && model_.DeembeddingShown());
  });

  auto* toLabel = label("To Port", "LabelToPort");
  auto* to = combo(
      panel, "ComboPort1", ports, [&m] { return m.ComboPort1; },
      [&m](int i) {
        m.ComboPort1 = i;
        m.ComboPort1Change();
      });
  auto* fromLabel = label("From Port", "LabelFromPort");
  auto* from = combo(
      panel, "ComboPort2", ports, [&m] { return m.ComboPort2; },
      [&m](int i) {
        m.ComboPort2 = i;
        m.ComboPort2Change();
      });
  // Each label is shown and hidden with its box, from the same flag.
  binding_->OnPull([this, toLabel, to, fromLabel, from] {
    toLabel->setVisible(model_.ToPortVisible);
    to->setVisible(model_.ToPortVisible);
    fromLabel->setVisible(model_.FromPortVisible);
    from->setVisible(model_.FromPortVisible);
  });

  auto* path = new QGroupBox("2nd path", panel);
  path->setObjectName("GrPath");
  auto* pathLayout = new QHBoxLayout(path);
  pathLayout->addWidget(new QLabel("To Port", path));
  pathLayout->addWidget(combo(
      path, "ComboPort1b", ports, [&m] { return m.ComboPort1b; },
      [&m](int i) {
        // The two "To Port" boxes share ComboPort1Change and the two "From Port" boxes share
        // ComboPort2Change. The routine is not told which box was used, so the index must be
        // stored before the call.
        m.ComboPort1b = i;
        m.ComboPort1Change();
      }));
  pathLayout->addWidget(new QLabel("From Port", path));
  pathLayout->addWidget(combo(
      path, "ComboPort2b", ports, [&m] { return m.ComboPort2b; },
      [&m](int i) {
        m.ComboPort2b = i;
        m.ComboPort2Change();
      }));
  binding_->Visible(path, [&m] { return m.GrPathVisible; });

  auto* measurement = combo(
      panel, "ComboTypeMatrix", [&m] { return m.MeasurementItems; }, [&m] { return m.ComboTypeMatrix; },
      [&m](int i) { m.SetMeasurement(i); });
  auto* traces = combo(
      panel, "ComboTraces", [&m] { return m.ComboTraces; }, [&m] { return m.ComboTracesIndex; },
      [&m](int i) { m.SelectTrace(i); });
  // A trace is named after its project: the combo grows to the longest name.
  traces->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* sourceLabel = label("Data Source", "LabDataSource");
  auto* source = combo(
      panel, "CDataSource", [&m] { return m.DataSourceItems; }, [&m] { return m.CDataSource; },
      [&m](int i) { m.SelectDataSource(i); });
  source->setStyleSheet("QComboBox { background-color: #A6CAF0; }");
  source->setMinimumWidth(180);
  source->installEventFilter(new ElideMiddleInBox(source));
  // The opened list shortens names in the same way as the closed box, so both look alike.
  source->view()->setTextElideMode(Qt::ElideMiddle);
  binding_->OnPull([this, sourceLabel, source] {
    sourceLabel->setVisible(model_.DataSourceVisible);
    source->setVisible(model_.DataSourceVisible);
    // Long file names show their start and end; the whole name is in the tool tip.
    source->setToolTip(model_.DataSourceHint.empty() ? source->currentText() : Q(model_.DataSourceHint));
    // Written again at each pull, because a rebuilt list has new items that carry no tool tip yet.
    for (int i = 0; i < source->count(); ++i)
      source->setItemData(i, source->itemText(i), Qt::ToolTipRole);
  });
  // The tick is stored in the model and nothing more is run at this moment.
  auto* sync = check(panel, "S&ynchronize Traces", "CbSync", &TPlotForm1::CbSync, [] {});
  auto* macro = check(panel, "Use MacroModel as source", "cbMacroModel", &TPlotForm1::cbMacroModel,
                      [&m] { m.cbMacroModelClick(); });
  binding_->Visible(macro, [&m] { return m.cbMacroModelVisible; });
  auto* tdr = check(panel, "TDR Time Domain", "cbTDR", &TPlotForm1::cbTDR, [&m] { m.cbTDRClick(); });

  auto* antenna = new QGroupBox("Antenna Measurement", panel);
  antenna->setObjectName("GrAntenna");
  auto* al = new QGridLayout(antenna);
  al->addWidget(combo(
                    antenna, "CAntennaTypeM",
                    [] {
                      return std::vector<std::string>(AntennaMeasurementKinds.begin(),
                                                      AntennaMeasurementKinds.end());
                    },
                    [&m] { return m.CAntennaTypeM; },
                    [&m](int i) {
                      m.CAntennaTypeM = i;
                      m.CAntennaTypeMChange();
                    }),
                0, 0, 1, 2);
  al->addWidget(new QLabel("Frequency", antenna), 1, 0);
  al->addWidget(combo(
                    antenna, "CFrequency", [&m] { return m.FrequencyItems; }, [&m] { return m.CFrequency; },
                    [&m](int i) {
                      m.CFrequency = i;
                      m.CFrequencyChange();
                    }),
                1, 1);
  auto* angleLabel = label("phi", "labangle");
  binding_->Label(angleLabel, [&m] { return m.AngleLabel; });
  // The label helper made this a child of the panel. Adding it to the group's layout makes it a
  // child of the group, so it is hidden together with the group.
  al->addWidget(angleLabel, 2, 0);
  al->addWidget(edit(antenna, "EAngle", &TPlotForm1::EAngle, [&m] { m.EditExit(); }), 2, 1);
  al->addWidget(new QLabel("Distance", antenna), 3, 0);
  al->addWidget(edit(antenna, "EDistance", &TPlotForm1::EDistance, [&m] { m.EditExit(); }), 3, 1);
  auto* stimulusLabel = label("Stimulus: voltage (Mag)", "LabStimulus");
  auto* voltage = edit(antenna, "EVoltage", &TPlotForm1::EVoltage, [&m] { m.EditExit(); });
  al->addWidget(stimulusLabel, 4, 0);
  al->addWidget(voltage, 4, 1);
  al->addWidget(check(antenna, "Excite multiple ports", "CbMultiPortExcitation",
                      &TPlotForm1::CbMultiPortExcitation, [&m] { m.CbMultiPortExcitationClick(); }),
                5, 0, 1, 2);
  auto* multi = new QGroupBox("Port settings", antenna);
  multi->setObjectName("GMulti");
  auto* ml = new QGridLayout(multi);
  ml->addWidget(new QLabel("Port", multi), 0, 0);
  ml->addWidget(combo(
                    multi, "ComboPortList", ports, [&m] { return m.ComboPortList; },
                    [&m](int i) {
                      // The index is stored first, so that the change routine knows which port the
                      // voltage and phase boxes below now stand for.
                      m.ComboPortList = i;
                      m.ComboPortListChange();
                    }),
                0, 1);
  ml->addWidget(new QLabel("Voltage ", multi), 1, 0);
  ml->addWidget(edit(multi, "EExVoltage", &TPlotForm1::EExVoltage, [&m] { m.EExVoltageExit(); }), 1, 1);
  ml->addWidget(new QLabel("Phase", multi), 2, 0);
  ml->addWidget(edit(multi, "EPhase", &TPlotForm1::EPhase, [&m] { m.EPhaseExit(); }), 2, 1);
  // Stands in a third column over six rows, beside the antenna settings, so showing it does not
  // move them.
  al->addWidget(multi, 0, 2, 6, 1);
  binding_->Visible(multi, [&m] { return m.GMultiVisible; });
  // The single stimulus voltage gives way when multiple ports are excited; the "Port settings"
  // group has a voltage and a phase for the port chosen in its list.
  binding_->OnPull([this, stimulusLabel, voltage] {
    stimulusLabel->setVisible(!model_.CbMultiPortExcitation);
    voltage->setVisible(!model_.CbMultiPortExcitation);
  });
  binding_->Visible(antenna, [&m] { return m.GrAntennaVisible; });

  auto* time = new QGroupBox("Time interval", panel);
  time->setObjectName("GrTDR");
  auto* tl = new QGridLayout(time);
  tl->addWidget(new QLabel("Start", time), 0, 0);
  tl->addWidget(edit(time, "EFromTime", &TPlotForm1::EFromTime, [&m] { m.EditExit(); }), 0, 1);
  tl->addWidget(new QLabel("nS", time), 0, 2);
  tl->addWidget(new QLabel("Stop", time), 1, 0);
  tl->addWidget(edit(time, "EToTime", &TPlotForm1::EToTime, [&m] { m.EditExit(); }), 1, 1);
  tl->addWidget(new QLabel("nS", time), 1, 2);
  tl->addWidget(new QLabel("Points", time), 2, 0);
  tl->addWidget(edit(time, "ENumTimePoints", &TPlotForm1::ENumTimePoints, [&m] { m.EditExit(); }), 2, 1);
  tl->addWidget(check(time, "View Stimulus", "cbViewStimulus", &TPlotForm1::cbViewStimulus,
                      [&m] { m.cbOptionClick(); }),
                0, 3);
  tl->addWidget(
      check(time, "Kaiser Beta", "cbKaiserBeta", &TPlotForm1::cbKaiserBeta, [&m] { m.cbOptionClick(); }), 1,
      3);
  auto* beta = edit(time, "EBeta", &TPlotForm1::EBeta, [&m] { m.EditExit(); });
  beta->setToolTip("Insert here beta for kaiser-beta fiter");
  tl->addWidget(beta, 1, 4);
  tl->addWidget(new QLabel("Frequency domain Stimulus: u(f)=", time), 2, 3);
  tl->addWidget(edit(time, "EStimulusExpression", &TPlotForm1::EStimulusExpression, [&m] { m.EditExit(); }),
                2, 4);
  binding_->Visible(time, [&m] { return m.GrTDRVisible; });

  grid->addWidget(label("Measurement"), 0, 0);
  grid->addWidget(measurement, 0, 1);
  grid->addWidget(label("Traces"), 0, 2);
  grid->addWidget(traces, 0, 3);
  grid->addWidget(sourceLabel, 0, 4);
  grid->addWidget(source, 0, 5);
  grid->addWidget(toLabel, 1, 0);
  grid->addWidget(to, 1, 1);
  grid->addWidget(fromLabel, 1, 2);
  grid->addWidget(from, 1, 3);
  grid->addWidget(checkDB, 1, 4);
  grid->addWidget(sync, 1, 5);
  grid->addWidget(deEmb, 2, 0);
  grid->addWidget(toPort, 2, 1);
  grid->addWidget(tdr, 2, 2);
  grid->addWidget(macro, 2, 3);
  grid->addWidget(te10, 2, 4);
  // The three group boxes take a row each across the columns above, so hiding one does not leave a
  // hole beside another.
  grid->addWidget(path, 3, 0, 1, 3);
  grid->addWidget(antenna, 4, 0, 1, 6);
  grid->addWidget(time, 5, 0, 1, 6);
  // Column 6 holds no widget. It takes up the spare width and so keeps the columns before it
  // together at the left.
  grid->setColumnStretch(6, 1);
}

void PlotWindow::BuildMenu() {
  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  // Makes a named entry and leaves running its handler to the binding. The action is returned for
  // callers that add a shortcut, a check mark or a changing caption.
  auto add = [this](const char* name, const char* caption, std::function<void()> handler) {
    QAction* a = popup_->addAction(caption);
    a->setObjectName(name);
    addAction(a); // shortcuts work over the whole window
    binding_->Trigger(a, std::move(handler));
    return a;
  };
  // The data browser loads the file and lists it in every chart's source selector.
  add("AddDataSource1", "Add Data Source (Touchstone file)",
      [this] { model_.AddDataSource1Click([this] { AddTouchstoneDataSource(this); }); });
  add("SetAxisLimits1", "Set Axis Limits", [this] { EditAxisLimits(); });
  add("AddTrace1", "Add Trace", [this] { model_.AddTrace1Click(true); });
  // Offered where the program holds the fitting layer.
  for (QAction* a : {add("AddInterpolatedDataSet1", "Add Interpolated Data Set",
                         [this] { model_.AddInterpolatedDataSet1Click(); }),
                     add("AddInterpolatedDataSetfromZ1", "Add Interpolated Data Set from Z",
                         [this] { model_.AddInterpolatedDataSetfromZ1Click(); })})
    a->setEnabled(static_cast<bool>(ChartServices.AddInterpolatedDataSet));
  QAction* edit = add("EditTraceProperties1", "Edit Trace Properties (Trace 1)",
                      [this] { model_.EditTraceProperties1Click(); });
  QAction* del = add("DeleteTrace1", "Delete Trace", [this] { model_.DeleteTrace1Click(); });
  add("PlotAreaSetup1", "Plot Options", [this] { SetupPlotArea(); });
  background1_ = add("AddBitmapasBackground1", "Add Bitmap as Background", [this] {
    // The "inUse" property says whether the picture is shown. If it is, the entry takes it away;
    // if not, a file is asked for, also when an earlier picture is still held in background_.
    if (!background_.isNull() && background1_->property("inUse").toBool()) {
      background1_->setProperty("inUse", false);
    } else {
      const QString file = QFileDialog::getOpenFileName(this, "Open", InProjectFolder(),
                                                        "Bitmap (*.bmp *.BMP);;JPEG (*.jpg *.JPG)");
      if (file.isEmpty()) return;
      QPixmap picture;
      // Loaded into a local pixmap first, so a file that cannot be read leaves the earlier picture
      // and its state as they were.
      if (!picture.load(file)) throw std::runtime_error("Cannot load the picture " + file.toStdString());
      background_ = picture;
      background1_->setProperty("inUse", true);
    }
    const bool inUse = background1_->property("inUse").toBool();
    plot_->axisRect()->setBackground(inUse ? background_ : QPixmap(), false);
    // ApplyAxes does not touch the field while a picture is shown, so a field colour chosen in the
    // meantime is brought in here.
    if (!inUse) plot_->axisRect()->setBackground(QBrush(Rgb(model_.FieldColor)));
    plot_->replot();
  });
  background1_->setCheckable(true);
  add("ExportToFile1", "Export EM Simulation To File", [this] { model_.BExportClick(); });
  add("ExportMacromodelsimulationtofile1", "Export Macromodel simulation to file",
      [this] { model_.ExportMacromodelsimulationtofile1Click(); });
  add("CopyViewtoclipboard1", "Copy View to clipboard as Meta", [this] {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(plot_->size());
    svg.setViewBox(plot_->rect());
    QCPPainter painter(&svg);
    plot_->toPainter(&painter, plot_->width(), plot_->height());
    // The SVG is completed when the painter ends; read earlier, the buffer would hold an
    // unfinished document.
    painter.end();
    // The clipboard takes over this object in setMimeData, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setData("image/svg+xml", buffer.data());
    QApplication::clipboard()->setMimeData(mime);
  });
  add("CopyViewtoclipboardasBitmap1", "Copy View to clipboard as Bitmap", [this] {
    QApplication::clipboard()->setPixmap(plot_->toPixmap());
  })->setShortcut(QKeySequence("Ctrl+C"));
  add("SaveViewtoFile1", "Save View to File", [this] {
    QString filter;
    const QString file =
        QFileDialog::getSaveFileName(this, "Save View", InProjectFolder(),
                                     "Portable Network Graphics (*.png);;Scalable Vector Graphics (*.svg)",
                                     &filter, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty()) return;
    // The file dialog has its own overwrite question turned off, so the user is asked once, here.
    // An answer other than OK leaves the file alone.
    if (FileExists(file.toStdString()) &&
        MessageDlg("File " + file.toStdString() + " does exist: overwrite? ", mtWarning, {mbOK, mbCancel},
                   0) != mrOk)
      return;
    if (!SaveView(file)) throw std::runtime_error("Writing of file " + file.toStdString() + " failed");
  });
  QAction* refresh = add("RefreshData", "Refresh Data during processing", [] {});
  refresh->setCheckable(true);
  // The entry's handler is empty because the work is done here: toggled hands over the new state
  // itself.
  connect(refresh, &QAction::toggled, this, [this](bool on) { model_.RefreshData = on; });
  binding_->OnPull([this, refresh] {
    // Ticking the entry from the model would emit toggled and write the value back; the blocker
    // stops that during a pull.
    QSignalBlocker block(refresh);
    refresh->setChecked(model_.RefreshData);
  });
  add("Zoom1", "Zoom by mouse", [this] {
    // Dragging the range must be off while a drag draws the zoom rectangle. The pan entry sets the
    // two the other way round.
    plot_->setInteraction(QCP::iRangeDrag, false);
    plot_->setSelectionRectMode(QCP::srmZoom);
  });
  add("Panbymouse1", "Pan by mouse", [this] {
    plot_->setSelectionRectMode(QCP::srmNone);
    plot_->setInteraction(QCP::iRangeDrag, true);
  });
  add("Unzoom1", "Unzoom/Restore plot", [this] { Unzoom(); })->setShortcut(QKeySequence("Ctrl+U"));
  QAction* hide =
      add("HideMeasurementPanel1", "Hide Measurement Panel", [this] { model_.HideMeasurementPanel1Click(); });
  add("Print1", "Print", [this] { PrintPlotWindow(*this); });
  // The help service opens the chart's own page from a pop-up menu's Help entry.
  add("Help1", "Help", [] {});
  binding_->OnPull([this, edit, del, hide] {
    edit->setText(Q(model_.EditTracePropertiesCaption));
    del->setVisible(model_.DeleteTraceVisible);
    hide->setText(Q(model_.HideMeasurementPanelCaption));
  });
}

// Throws the graphs away and builds them again in the model's order, so the number of a graph is
// also the number of its trace.
void PlotWindow::DrawTraces() {
  plot_->clearGraphs();
  for (const TTraceSeries& s : model_.Traces) {
    QCPGraph* g = plot_->addGraph();
    QPen pen(Rgb(s.LineColor), s.LineWidth);
    pen.setStyle(PenOf(s.PenStyle));
    g->setPen(pen);
    g->setScatterStyle(ScatterOf(s));
    g->setName(Q(s.Legend));
    // The last argument promises that X is in ascending order, and QCustomPlot then skips its
    // sorting. Series in the model must keep to that order.
    g->setData(QVector<double>(s.X.begin(), s.X.end()), QVector<double>(s.Y.begin(), s.Y.end()), true);
    // An inactive trace still has its graph, hidden, and FitAxes leaves it out of the ranges.
    g->setVisible(s.Active);
  }
  // Without graphs the legend would be an empty box, so it is hidden then, whatever the setting.
  plot_->legend->setVisible(model_.showLegend && plot_->graphCount() > 0);
  plot_->axisRect()->insetLayout()->setMargins(QMargins(0, model_.dsy, model_.dsx, 0));
  plot_->xAxis->setLabel(Q(model_.BottomAxisCaption));
}

// Carries the model's axis settings and colours to the plot. Pull calls it before FitAxes, which
// then deals with the axes left on automatic.
void PlotWindow::ApplyAxes() {
  const std::pair<const TPlotAxis*, QCPAxis*> axes[] = {{&model_.BottomAxis, plot_->xAxis},
                                                        {&model_.LeftAxis, plot_->yAxis}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& [m, a] = axes[i];
    // The tick count is a number from the setup dialog; less than one is raised to one.
    a->ticker()->setTickCount(std::max(1, m->TicksCount));
    a->grid()->setVisible(m->GridVisible);
    // The plot's own number style stays until a label format is chosen.
    if (m->LabelFormat != appliedFormats_[i]) {
      a->setNumberFormat("g");
      // The "g" style counts significant digits, not decimals, so three are added for the part
      // before the point: a format with 2 decimals gives 5 digits.
      labelDigits_[i] = std::max(1, FormatDecimals(m->LabelFormat) + 3);
      appliedFormats_[i] = m->LabelFormat;
      SetLabelDigits(static_cast<int>(i));
    }
    // AutoMin decides for both ends of the axis; EditAxisLimits and Unzoom set AutoMax to the same
    // value. Setting the range also fires rangeChanged, which writes the shown limits back into
    // the model.
    if (!m->AutoMin) a->setRange(m->Min, m->Max);
  }
  plot_->setBackground(Rgb(model_.Color));
  // While a picture is in use, the field colour stays in the model and is applied when the picture
  // is taken away.
  if (!background1_ || !background1_->property("inUse").toBool())
    plot_->axisRect()->setBackground(QBrush(Rgb(model_.FieldColor)));
}

void PlotWindow::SetLabelDigits(int axis) {
  QCPAxis* a = axis == 0 ? plot_->xAxis : plot_->yAxis;
  const int ticks = axis == 0 ? model_.BottomAxis.TicksCount : model_.LeftAxis.TicksCount;
  // The larger of two needs wins: the digits of the chosen label format and those that keep the
  // ticks of the present range apart. Zooming in can therefore raise the precision, and zooming
  // out brings it back to the format's own.
  const int digits = std::max(labelDigits_[axis], TickLabelDigits(a->range().lower, a->range().upper, ticks));
  if (digits != a->numberPrecision()) a->setNumberPrecision(digits);
}

// Joins the ranges of the visible graphs and sets the axes that are on automatic. An axis with
// fixed limits, or one without data, keeps its range.
void PlotWindow::FitAxes() {
  // The ranges of the shown traces' own data: an axis's rescale keeps its previous size about data
  // of a single value (SingleValueSpan).
  QCPRange keys, values;
  // A new QCPRange is 0 to 0, and expanding that would draw zero into the result: data from 2 to 4
  // would give 0 to 4. The flags make the first range found replace it instead.
  bool anyKey = false, anyValue = false;
  const auto take = [](QCPRange& into, bool& any, const QCPRange& r) {
    if (any)
      into.expand(r);
    else
      into = r;
    any = true;
  };
  for (int i = 0; i < plot_->graphCount(); ++i) {
    const QCPGraph* g = plot_->graph(i);
    if (!g->visible()) continue;
    bool found = false;
    const QCPRange k = g->getKeyRange(found);
    if (found) take(keys, anyKey, k);
    const QCPRange v = g->getValueRange(found);
    if (found) take(values, anyValue, v);
  }
  if (model_.BottomAxis.AutoMin && anyKey) {
    // A single frequency has no width of its own, so a span about the value is used.
    const TAxisRange r = keys.size() > 0 ? TAxisRange{keys.lower, keys.upper} : SingleValueSpan(keys.lower);
    plot_->xAxis->setRange(r.Lower, r.Upper);
  }
  if (model_.LeftAxis.AutoMin && anyValue) {
    if (values.size() > 0) {
      const TAxisRange r = AutoscaleSpan(values.lower, values.upper);
      // Five percent is added at both ends: a span from -40 to 0 becomes -42 to 2.
      const double pad = (r.Upper - r.Lower) * 0.05;
      plot_->yAxis->setRange(r.Lower - pad, r.Upper + pad);
    } else {
      const TAxisRange r = SingleValueSpan(values.lower);
      plot_->yAxis->setRange(r.Lower, r.Upper);
    }
  }
  // Done on fixed limits too, so the top and right ticks agree with the bottom and left ones after
  // a pull.
  plot_->xAxis2->setRange(plot_->xAxis->range());
  plot_->yAxis2->setRange(plot_->yAxis->range());
}

// Draws a ring around one point of a trace. Asking for the marked point again removes the ring,
// and another point moves it. Numbers outside the traces or their points are ignored.
void PlotWindow::MarkPoint(int xpos, int trace) {
  if (trace < 0 || trace >= static_cast<int>(model_.Traces.size())) return;
  const TTraceSeries& s = model_.Traces[static_cast<std::size_t>(trace)];
  if (xpos < 0 || xpos >= static_cast<int>(s.X.size())) return;
  model_.posEvidenziata = !model_.posEvidenziata;
  if (mark_) {
    // Compared before DropMark, which resets marked_ to -1 and -1.
    const bool same = marked_ == std::make_pair(xpos, trace);
    DropMark();
    if (same) {
      plot_->replot();
      return;
    }
  }
  // A ring around the point in the inverse of the field colour, drawn over the traces and wider
  // than the trace's own marker, so the marker never hides it.
  const double x = plot_->xAxis->coordToPixel(s.X[static_cast<std::size_t>(xpos)]);
  const double y = plot_->yAxis->coordToPixel(s.Y[static_cast<std::size_t>(xpos)]);
  // Half the marker plus 4 pixels: a marker of size 9 gives 4 + 4 = 8 with whole-number division,
  // and a trace without markers gives 4.
  const double r = std::max(3, (s.PointsVisible ? s.PointSize / 2 : 0) + 4);
  mark_ = new QCPItemEllipse(plot_);
  mark_->setLayer(QStringLiteral("overlay"));
  // Absolute positions keep the ring round, whatever the scales of the two axes are.
  for (QCPItemPosition* p : {mark_->topLeft, mark_->bottomRight})
    p->setType(QCPItemPosition::ptAbsolute);
  mark_->topLeft->setCoords(x - r, y - r);
  mark_->bottomRight->setCoords(x + r, y + r);
  const QColor field = plot_->axisRect()->backgroundBrush().color();
  // Each colour part is taken from 255: a field of (0, 0, 128) gets a ring of (255, 255, 127).
  mark_->setPen(QPen(QColor(255 - field.red(), 255 - field.green(), 255 - field.blue()), 2));
  marked_ = {xpos, trace};
  // Noted before the replot, because the afterLayout slot compares the field with this value and
  // would otherwise drop the new ring.
  markedField_ = plot_->axisRect()->rect();
  plot_->replot();
}

// Does nothing to the plot when there is no mark, so callers need not ask first. It does not
// replot; that is left to the caller or to the redraw already under way.
void PlotWindow::DropMark() {
  if (mark_) plot_->removeItem(mark_);
  mark_ = nullptr;
  marked_ = {-1, -1};
  model_.posEvidenziata = false;
}

// Brings the whole window in line with the model. The order matters: the axis settings come before
// the graphs, the graphs before FitAxes, which reads their data, and the replot before the legend
// check, which needs the finished layout.
void PlotWindow::Pull() {
  DropMark();
  binding_->Pull();
  ApplyAxes();
  if (verticalCaption_.isEmpty()) {
    // The selected trace's quantity and unit, until the plot setup gives a caption of its own.
    const int t = model_.Selected();
    const auto& setups = model_.SettingToTrace;
    QString caption;
    if (t >= 0 && t < static_cast<int>(setups.size())) {
      const TIndexSetup& s = setups[static_cast<std::size_t>(t)];
      const auto& items = model_.MeasurementItems;
      // A measurement number outside the list gives no name instead of reading past its end.
      const std::string custom = s.TMatrix >= 0 && s.TMatrix < static_cast<int>(items.size())
                                     ? items[static_cast<std::size_t>(s.TMatrix)]
                                     : "";
      caption = Q(QuantityCaption(s, custom));
    }
    // An unchanged caption is not set again.
    if (plot_->yAxis->label() != caption) plot_->yAxis->setLabel(caption);
  }
  DrawTraces();
  FitAxes();
  plot_->replot();
  // A legend that does not fit inside the plot field with its distances is not drawn at all.
  if (plot_->legend->visible()) {
    const QRect field = plot_->axisRect()->rect();
    const QSize need = plot_->legend->minimumOuterSizeHint();
    // Compares the legend's smallest size plus its distances with the field. With a field 400 wide
    // and dsx at 10, a legend 395 wide needs 405, more than 402, and is hidden.
    if (need.width() + model_.dsx > field.width() + 2 || need.height() + model_.dsy > field.height() - 2) {
      // Holds until the next pull, where DrawTraces decides again, so the legend returns once
      // there is room.
      plot_->legend->setVisible(false);
      plot_->replot();
    }
  }
}

void PlotWindow::PullPaced() {
  pacer_->Request();
}

// Just notes that the traces are out of date. The computation runs in the pacer's callback, before
// its pull.
void PlotWindow::RefreshCurrentSimulationTraces() {
  tracesStale_ = true;
  pacer_->Request();
}

bool PlotWindow::SaveView(const QString& fileName) {
  return SavePlotView(*plot_, fileName);
}

void PlotWindow::SetupPlotArea() {
  TPlotSetupOptions o;
  PlotSetupDialog::Result result = PlotSetupDialog::Result::Apply;
  // Apply stores the choices, redraws and opens the dialog again with values read afresh from the
  // model and the plot. Another accepted result stores them once and ends the loop, while Cancel
  // leaves without storing the last edits.
  while (result == PlotSetupDialog::Result::Apply) {
    o.StepX = model_.BottomAxis.TicksCount, o.StepY = model_.LeftAxis.TicksCount;
    o.GridX = model_.BottomAxis.GridVisible, o.GridY = model_.LeftAxis.GridVisible;
    o.Background = model_.FieldColor;
    o.Frame = model_.Color;
    o.Font = plot_->xAxis->tickLabelFont();
    o.ShowLegend = model_.showLegend, o.Dstx = model_.dsx, o.Dsty = model_.dsy;
    o.FormatY = model_.LeftAxis.LabelFormat, o.FormatX = model_.BottomAxis.LabelFormat;
    o.HMargin = plot_->axisRect()->margins().bottom(), o.VMargin = plot_->axisRect()->margins().left();
    o.Horizontal = plot_->xAxis->label().toStdString(), o.Vertical = plot_->yAxis->label().toStdString();
    result = PlotSetupDialog::Edit(this, o);
    if (result == PlotSetupDialog::Result::Cancel) break;
    model_.BottomAxis.TicksCount = o.StepX, model_.LeftAxis.TicksCount = o.StepY;
    model_.BottomAxis.GridVisible = o.GridX, model_.LeftAxis.GridVisible = o.GridY;
    model_.FieldColor = o.Background, model_.Color = o.Frame;
    // The font is not part of the model; the plot holds it, and the next round reads it back from
    // the x axis.
    for (QCPAxis* a : {plot_->xAxis, plot_->yAxis}) {
      a->setTickLabelFont(o.Font);
      a->setLabelFont(o.Font);
    }
    plot_->legend->setFont(o.Font);
    model_.showLegend = o.ShowLegend, model_.dsx = o.Dstx, model_.dsy = o.Dsty;
    model_.LeftAxis.LabelFormat = o.FormatY, model_.BottomAxis.LabelFormat = o.FormatX;
    plot_->xAxis->setLabel(Q(o.Horizontal));
    // A caption typed in the setup replaces the trace's quantity for good; the one shown is kept
    // following the traces.
    if (Q(o.Vertical) != plot_->yAxis->label()) verticalCaption_ = Q(o.Vertical);
    plot_->yAxis->setLabel(Q(o.Vertical));
    model_.BottomAxisCaption = o.Horizontal;
    // Applies ticks, grid, colours and legend to the plot, so the result is seen before the dialog
    // opens again.
    Pull();
  }
}

void PlotWindow::EditAxisLimits() {
  TAxisLimits current;
  current.MinX = plot_->xAxis->range().lower, current.MaxX = plot_->xAxis->range().upper;
  current.MinY = plot_->yAxis->range().lower, current.MaxY = plot_->yAxis->range().upper;
  const auto r = AxisLimitsDialog::Edit(this, current);
  if (!r) return;
  // Both ends of an axis switch together. The pull at the end then does the work: ApplyAxes sets
  // typed limits, and FitAxes sets an axis on automatic.
  model_.BottomAxis.AutoMin = model_.BottomAxis.AutoMax = r->AutoX;
  model_.LeftAxis.AutoMin = model_.LeftAxis.AutoMax = r->AutoY;
  // Typed limits are stored in the model and not set on the plot here, so an automatic axis keeps
  // the limits it had until FitAxes finds data for it.
  if (!r->AutoX) model_.BottomAxis.Min = r->MinX, model_.BottomAxis.Max = r->MaxX;
  if (!r->AutoY) model_.LeftAxis.Min = r->MinY, model_.LeftAxis.Max = r->MaxY;
  Pull();
}

void PlotWindow::Unzoom() {
  // These ranges are what a chart without visible data shows, since FitAxes then leaves the axes
  // alone. With data, the pull below replaces them.
  plot_->yAxis->setRange(-30, 30);
  plot_->xAxis->setRange(0, 10);
  model_.BottomAxis.AutoMin = model_.BottomAxis.AutoMax = true;
  model_.LeftAxis.AutoMin = model_.LeftAxis.AutoMax = true;
  // Zoom and pan by mouse are both switched off, as in a new window.
  plot_->setSelectionRectMode(QCP::srmNone);
  plot_->setInteraction(QCP::iRangeDrag, false);
  Pull();
}

} // namespace quelmar
