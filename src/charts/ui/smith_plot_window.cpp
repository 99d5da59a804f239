/*
 * Builds the plot window, a chart above a panel of controls with a menu bar, a popup menu and a
 * status line, around the state held in model_. Control handlers write the user's choice to the
 * model and call its matching routine; the model reports back through Changed, which asks pacer_
 * for a refresh. Pull then runs the routines registered with binding_, which copy the model's
 * state to the controls, and repaints the chart. These routines are registered while the controls
 * are built, so binding_ has to exist before BuildPanel and BuildMenus run.
 */
#include "charts/ui/smith_plot_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

#include "charts/chart_services.h"
#include "charts/ui/chart_dialogs.h"
#include "charts/ui/smith_chart_widget.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/paced_pull.h"
#include "frame/ui/print_preview_window.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace quelmar {

namespace {

constexpr int kReadableChartSide = 160;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Texts count from 1 while combo indexes count from 0, so index 0 stands for port 1. With n at 3
// the items are 1, 2 and 3; with n at 0 or below the list is empty.
std::vector<std::string> PortItems(int n) {
  std::vector<std::string> items;
  for (int i = 1; i <= n; ++i)
    items.push_back(std::to_string(i));
  return items;
}

// The picture of custom points: a small shaded ball.
const QPixmap& BallPicture() {
  // Built on the first call and kept, because a QPixmap can be made only once the application
  // object exists; a namespace-level constant would be built too early.
  static const QPixmap ball = [] {
    QPixmap pm(11, 11);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(4, 4), 6);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(200, 0, 0));
    p.setBrush(g);
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.drawEllipse(QRectF(0.5, 0.5, 10, 10));
    return pm;
  }();
  return ball;
}

} // namespace

SmithPlotWindow::SmithPlotWindow(bool polar, QWidget* parent) : QWidget(parent), model_(polar) {
  setObjectName("SmithPlot");
  setWindowTitle("Smith Chart");
  binding_ = new ModelBinding(this);

  group_ = new QGroupBox(this);
  group_->setObjectName("GroupBox1");
  group_->setAutoFillBackground(true);
  // A changed copy of the palette is set back, so roles other than Window keep their colours.
  QPalette white = group_->palette();
  white.setColor(QPalette::Window, Qt::white);
  group_->setPalette(white);
  group_->setContextMenuPolicy(Qt::CustomContextMenu);
  chart_ = new SmithChartWidget(model_.SmithChart, group_);
  // Below this side the circles' labels run into each other and the chart cannot be read: no
  // arrangement or drag squeezes it further.
  chart_->setMinimumSize(kReadableChartSide, kReadableChartSide);
  auto* groupLayout = new QVBoxLayout(group_);
  groupLayout->setContentsMargins(2, 2, 2, 2);
  groupLayout->addWidget(chart_);
  chart_->setContextMenuPolicy(Qt::CustomContextMenu);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel2");
  panel->setToolTip("Right click for additional menu");
  panel->setFixedHeight(169);
  BuildPanel(panel);

  status_ = new QStatusBar(this);
  status_->setObjectName("StatusBar1");
  // The status line is a pull routine like the controls, so a text set in the model appears with
  // the next Pull.
  binding_->OnPull([this] { status_->showMessage(Q(model_.StatusText)); });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Creates menu_ and popup_, so it has to come before setMenuBar and before a context menu can be
  // asked for.
  BuildMenus();
  outer->setMenuBar(menu_);
  outer->addWidget(group_, 1);
  outer->addWidget(panel);
  outer->addWidget(status_);

  // Group and chart both have the custom policy and report positions in their own coordinates, so
  // each connection keeps its widget to map the point to the screen.
  for (QWidget* w : {static_cast<QWidget*>(group_), static_cast<QWidget*>(chart_)})
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& pos) { popup_->exec(w->mapToGlobal(pos)); });

  // A run asks for new traces at every frequency: the chart computes and draws them at the run's
  // pace, and as the run grows (each computation goes over every frequency so far).
  pacer_ = new PacedPull(this, [this] {
    // Several requests between two runs end in one computation. The flag is cleared before
    // computing, so a request that arrives meanwhile sets it again and is not lost. Without the
    // flag the run is a plain Pull.
    if (std::exchange(tracesStale_, false)) model_.RefreshCurrentSimulationTraces();
    Pull();
  });
  pacer_->GrowsWith([] { return FrequencyList.size(); });
  // Model changes do not pull directly; a burst of them is left to the pacer.
  model_.Changed = [this] { pacer_->Request(); };
  model_.DrawPolarCustomPoint = [](TPolarDataSeries&, double, double, int x, int y) {
    // The canvas is null outside a drawing, and then nothing is painted. The ball is 11 pixels
    // wide and 11 / 2 is 5, so it covers x - 5 to x + 5 and is centred on the point.
    if (QPainter* p = SmithSeriesCanvas())
      p->drawPixmap(x - BallPicture().width() / 2, y - BallPicture().height() / 2, BallPicture());
  };
  model_.ShowTraceProperties = [this](TTraceProperties& p) {
    // The dialog hands back a new set of properties or nothing. After a cancel p is left
    // untouched, and the false result tells the model so.
    const auto r = TracePropertiesDialog::Edit(this, p);
    if (r) p = *r;
    return r.has_value();
  };
  model_.SaveDialog = [this](const std::string& filter, const std::string& ext, const std::string& name) {
    // Turns a filter of the form text|pattern into Qt's form: Data|*.txt becomes Data (*.txt).
    // Without a bar, find gives npos and npos + 1 wraps to 0, so the whole string serves as both
    // text and pattern.
    const auto bar = filter.find('|');
    const QString qtFilter = Q(filter.substr(0, bar)) + " (" + Q(filter.substr(bar + 1)) + ")";
    const QString chosen = QFileDialog::getSaveFileName(this, "Save", Q(name + "." + ext), qtFilter, nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    // Qt returns an empty name when the dialog is cancelled; the model gets an empty optional for
    // it.
    return chosen.isEmpty() ? std::optional<std::string>() : std::optional<std::string>(chosen.toStdString());
  };
  // The first Pull hides the controls that the model does not show. Hidden widgets take no room in
  // a layout, so this has to come before OpenSquare measures the minimum sizes.
  Pull();
  OpenSquare();
}

// The chart draws its circle from its top-left corner on the smaller side of its area: the window
// opens as wide as that circle needs (or as its panel's controls need, when they need more), so
// the chart does not open in a wide, mostly empty area.
void SmithPlotWindow::OpenSquare() {
  // The window has not been shown yet, so the layout is brought up to date by hand before its
  // sizes are read.
  layout()->activate();
  // Half the screen height plus 100: a screen 1080 high gives 640. Without a screen the height is
  // 500.
  const int height = (screen() ? screen()->geometry().height() / 2 : 400) + 100;
  // The bracket is the height taken by all but the chart's group. With a height of 640, a layout
  // minimum of 380 and a group hint of 164, the rest takes 216 and the side is 424.
  const int side = height - (layout()->minimumSize().height() - group_->minimumSizeHint().height());
  resize(std::max(layout()->minimumSize().width(), side), height);
}

SmithPlotWindow::~SmithPlotWindow() {
  // The preview may hold a page routine registered for this window, so it is withdrawn before the
  // window goes.
  fmPrintPreview.UnregisterPageGenerator(this);
  model_.Changed = nullptr;
}

void SmithPlotWindow::Pull() {
  binding_->Pull();
  // Visibility is not handled by a pull routine, so it is set here after they have run.
  chart_->setVisible(model_.ChartVisible);
  chart_->update();
}

void SmithPlotWindow::PullPaced() {
  pacer_->Request();
}

void SmithPlotWindow::RefreshCurrentSimulationTraces() {
  // The flag is set before the request, so the pacer's routine finds it whenever it runs. Nothing
  // is computed in this call.
  tracesStale_ = true;
  pacer_->Request();
}

void SmithPlotWindow::Print2Click() {
  // The print code gets the picture as it is now, and a routine that runs this method again to
  // take a fresh one.
  PrintPicture(
      this, [this] { Print2Click(); }, chart_->Picture());
}

bool SmithPlotWindow::SaveView(const QString& fileName) {
  // The ending of the name alone chooses the format: view.SVG is written as SVG, and a name with
  // another ending or none as PNG.
  return fileName.endsWith(".svg", Qt::CaseInsensitive) ? chart_->SaveToMetaFile(fileName)
                                                        : chart_->SaveAsBitmap(fileName);
}

// Builds the controls through three local helpers that tie a widget to the model, then places them
// in a grid. The widgets are created first, because some pull routines handle several of them
// together.
void SmithPlotWindow::BuildPanel(QWidget* panel) {
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(4, 2, 4, 2);
  // m names the window's own member, so the lambdas that capture it by reference stay valid after
  // this method returns.
  TSmithPlot& m = model_;
  auto combo = [this](QWidget* parent, const char* name, std::function<std::vector<std::string>()> items,
                      std::function<int()> get, std::function<void(int)> set) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // activated fires on a choice by the user and not when setCurrentIndex is called, so a pull
    // does not come back as a choice. The Pull after set shows at once what the model made of it.
    connect(c, &QComboBox::activated, this, [this, set](int i) {
      RunGuarded([&] { set(i); });
      Pull();
    });
    binding_->OnPull([c, items, get] {
      QSignalBlocker block(c);
      const std::vector<std::string> wanted = items();
      // The list is rebuilt only when its count or one of its texts differs. With 3 entries shown
      // and 4 wanted, same is false at once and the comparison loop is skipped. An unchanged list
      // is not cleared on each pull.
      bool same = c->count() == static_cast<int>(wanted.size());
      for (int i = 0; same && i < c->count(); ++i)
        same = c->itemText(i) == Q(wanted[static_cast<std::size_t>(i)]);
      if (!same) {
        c->clear();
        for (const std::string& s : wanted)
          c->addItem(Q(s));
      }
      // Set on every pull, as a rebuilt list has lost its choice and the model may have changed
      // the index. An index of -1 shows the box without a choice.
      c->setCurrentIndex(get());
    });
    return c;
  };
  auto check = [this](QWidget* parent, const char* text, const char* name, bool TSmithPlot::*field,
                      std::function<void()> click) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(name);
    binding_->Check(
        b, [this, field] { return model_.*field; },
        [this, field, click](bool v) {
          // The field is stored before click runs, because the model's routine takes no argument
          // and has to find the new value in the model.
          model_.*field = v;
          click();
        });
    return b;
  };
  auto edit = [this](QWidget* parent, const char* name, std::string TSmithPlot::*field,
                     std::function<void()> exit) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(90);
    // The edit is bound to the model's own string by reference, so the text needs no getter or
    // setter here.
    binding_->Edit(e, model_.*field, std::move(exit));
    return e;
  };
  // A function and not a fixed list: it is asked on each pull, so the port boxes follow a changed
  // PortCount.
  auto ports = [&m] { return PortItems(m.PortCount); };

  // The box shows the de-embedding the trace is drawn with; the trace's own choice stays in the
  // model while the store offers none.
  auto* deEmb = new QCheckBox("De-Embedded", panel);
  deEmb->setObjectName("CkDeEmb");
  // Reading and writing use different members on purpose: the tick shows DeembeddingShown, while a
  // click stores the trace's own choice in CkDeEmb.
  binding_->Check(
      deEmb, [this] { return model_.DeembeddingShown(); },
      [this](bool v) {
        model_.CkDeEmb = v;
        model_.CkDeEmbClick();
      });
  auto* te10 = check(panel, "Ref to TE10 Zo", "CbTE10", &TSmithPlot::CbTE10, [&m] { m.CbTE10Click(); });
  auto* toPort = check(panel, "Reference to Port", "CkDeembToPort", &TSmithPlot::CkDeembToPort,
                       [&m] { m.CkDeembToPortClick(); });
  auto* macro = check(panel, "Use MacroModel as source", "cbMacroModel", &TSmithPlot::cbMacroModel,
                      [&m] { m.cbMacroModelClick(); });
  binding_->OnPull([this, deEmb, te10, toPort, macro] {
    deEmb->setEnabled(model_.CkDeEmbEnabled);
    deEmb->setVisible(model_.CkDeEmbVisible);
    te10->setEnabled(model_.CbTE10Enabled);
    te10->setVisible(model_.CbTE10Visible);
    // The reference to a port needs both the model's permission and a trace that is shown
    // de-embedded, so unticking the de-embedding box greys this one too.
    toPort->setEnabled(model_.CkDeembToPortEnabled && model_.DeembeddingShown());
    macro->setVisible(model_.cbMacroModelVisible);
  });
  auto* toLabel = new QLabel("To Port", panel);
  toLabel->setObjectName("LabelToPort");
  auto* to = combo(
      panel, "ComboPort1", ports, [&m] { return m.ComboPort1; },
      [&m](int i) {
        m.ComboPort1 = i;
        m.ComboPort1Change();
      });
  auto* fromLabel = new QLabel("From Port", panel);
  fromLabel->setObjectName("LabelFromPort");
  auto* from = combo(
      panel, "ComboPort2", ports, [&m] { return m.ComboPort2; },
      [&m](int i) {
        m.ComboPort2 = i;
        // Both port boxes share one change routine. The index is stored first, so the routine sees
        // the new pair of ports.
        m.ComboPort1Change();
      });
  // A label is shown and hidden together with its box, so no label is left without a control.
  binding_->OnPull([this, toLabel, to, fromLabel, from] {
    toLabel->setVisible(model_.ToPortVisible);
    to->setVisible(model_.ToPortVisible);
    fromLabel->setVisible(model_.FromPortVisible);
    from->setVisible(model_.FromPortVisible);
  });
  auto* traces = combo(
      panel, "ComboTraces", [&m] { return m.ComboTraces; }, [&m] { return m.ComboTracesIndex; },
      [&m](int i) { m.SelectTrace(i); });
  auto* source = combo(
      panel, "CDataSource", [&m] { return m.DataSourceItems; }, [&m] { return m.CDataSource; },
      [&m](int i) { m.SelectDataSource(i); });
  QPalette sky = source->palette();
  sky.setColor(QPalette::Button, QColor(0xA6, 0xCA, 0xF0));
  source->setPalette(sky);
  source->setMinimumWidth(220);

  auto* antenna = new QGroupBox("Antenna Measurement", panel);
  antenna->setObjectName("GrAntenna");
  auto* al = new QGridLayout(antenna);
  // The kinds of measurement are a fixed list, so this box does not take its items from the model
  // as the others do.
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
                0, 0, 1, 3);
  al->addWidget(new QLabel("Frequency", antenna), 1, 0);
  al->addWidget(combo(
                    antenna, "CFrequency", [&m] { return m.FrequencyItems; }, [&m] { return m.CFrequency; },
                    [&m](int i) {
                      m.CFrequency = i;
                      m.CFrequencyChange();
                    }),
                1, 1);
  al->addWidget(new QLabel("GHz", antenna), 1, 2);
  auto* angleLabel = new QLabel("phi", antenna);
  angleLabel->setObjectName("labangle");
  // The text given at creation lasts until the first Pull; from then on the label shows the
  // model's AngleLabel.
  binding_->Label(angleLabel, [&m] { return m.AngleLabel; });
  al->addWidget(angleLabel, 2, 0);
  al->addWidget(edit(antenna, "EAngle", &TSmithPlot::EAngle, [&m] { m.EAngleExit(); }), 2, 1);
  al->addWidget(new QLabel("deg", antenna), 2, 2);
  al->addWidget(check(antenna, "Excite multiple ports", "CbMultiPortExcitation",
                      &TSmithPlot::CbMultiPortExcitation, [&m] { m.CbMultiPortExcitationClick(); }),
                3, 0, 1, 3);
  binding_->Visible(antenna, [&m] { return m.GrAntennaVisible; });

  // The port chosen in the list is the one whose voltage and phase the two edits show, so
  // ComboPortListChange runs after a new choice is stored.
  auto* multi = new QGroupBox("Port settings", panel);
  multi->setObjectName("GMulti");
  auto* ml = new QGridLayout(multi);
  ml->addWidget(new QLabel("Port", multi), 0, 0);
  ml->addWidget(combo(
                    multi, "ComboPortList", ports, [&m] { return m.ComboPortList; },
                    [&m](int i) {
                      m.ComboPortList = i;
                      m.ComboPortListChange();
                    }),
                0, 1);
  ml->addWidget(new QLabel("Voltage ", multi), 1, 0);
  ml->addWidget(edit(multi, "EExVoltage", &TSmithPlot::EExVoltage, [&m] { m.EExVoltageExit(); }), 1, 1);
  ml->addWidget(new QLabel("V", multi), 1, 2);
  ml->addWidget(new QLabel("Phase", multi), 2, 0);
  ml->addWidget(edit(multi, "EPhase", &TSmithPlot::EPhase, [&m] { m.EPhaseExit(); }), 2, 1);
  ml->addWidget(new QLabel("Deg", multi), 2, 2);
  binding_->Visible(multi, [&m] { return m.GMultiVisible; });

  grid->addWidget(toLabel, 0, 0);
  grid->addWidget(to, 0, 1);
  grid->addWidget(fromLabel, 1, 0);
  grid->addWidget(from, 1, 1);
  grid->addWidget(deEmb, 2, 0, 1, 2);
  grid->addWidget(toPort, 3, 0, 1, 2);
  grid->addWidget(te10, 4, 0, 1, 2);
  grid->addWidget(new QLabel("Traces", panel), 0, 2);
  grid->addWidget(traces, 0, 3);
  grid->addWidget(new QLabel("Data Source", panel), 1, 2);
  grid->addWidget(source, 1, 3);
  grid->addWidget(macro, 2, 3);
  // Both group boxes span the five rows beside the smaller controls.
  grid->addWidget(antenna, 0, 4, 5, 1);
  grid->addWidget(multi, 0, 5, 5, 1);
  // Column 6 is empty and takes the spare width, so the controls stay together on the left when
  // the window is widened.
  grid->setColumnStretch(6, 1);
}

void SmithPlotWindow::BuildMenus() {
  menu_ = new QMenuBar(this);
  // Returns the action so that callers can add a shortcut, a check mark or an enabled state. The
  // handler is attached through binding_, as with the panel's controls.
  auto item = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    binding_->Trigger(a, std::move(handler));
    return a;
  };
  // One routine serves the File menu and the popup menu, so both ask the same questions.
  auto saveView = [this] {
    QString filter;
    const QString file =
        QFileDialog::getSaveFileName(this, "Save View", InProjectFolder(),
                                     "Portable Network Graphics (*.png);;Scalable Vector Graphics (*.svg)",
                                     &filter, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty()) return;
    // Qt's own overwrite question is switched off in the dialog above, so it is asked here, and
    // only when the file exists. An answer other than OK leaves the file as it is.
    if (FileExists(file.toStdString()) &&
        MessageDlg("File " + file.toStdString() + " does exist: overwrite? ", mtWarning, {mbOK, mbCancel},
                   0) != mrOk)
      return;
    // A failed write leaves this handler as an exception, since an action has no result to return.
    if (!SaveView(file)) throw std::runtime_error("Writing of file " + file.toStdString() + " failed");
  };
  auto font = [this](bool axis) {
    // ok stays false when the dialog is cancelled, and then neither font is changed.
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, axis ? chart_->AxisFont() : chart_->LegendFont(), this);
    if (!ok) return;
    axis ? chart_->SetAxisFont(f) : chart_->SetLegendFont(f);
  };
  QMenu* file = menu_->addMenu("&File");
  item(file, "Saveview1", "&Save view", saveView);
  item(file, "Print1", "Print", [this] { Print2Click(); });
  QMenu* fonts = menu_->addMenu("F&onts");
  item(fonts, "Axis1", "&Axis", [font] { font(true); });
  item(fonts, "Legend1", "&Legend", [font] { font(false); });
  QMenu* edit = menu_->addMenu("&Edit");
  item(edit, "CopyasBitmap1", "Copy as &Bitmap", [this] {
    chart_->CopyToClipboardBitmap();
  })->setShortcut(QKeySequence("Ctrl+C"));
  item(edit, "CopyasMeta1", "Copy as &Meta", [this] { chart_->CopyToClipboardMetafile(); });
  QMenu* options = menu_->addMenu("Optio&ns");
  QAction* axes = item(options, "DisplayAxes1", "Display Axes", [this] { model_.DisplayAxes1Click(); });
  QAction* legend =
      item(options, "DisplayLegend1", "Display &Legend", [this] { model_.DisplayLegend1Click(); });
  for (QAction* a : {axes, legend})
    a->setCheckable(true);
  // A click flips a checkable action by itself. The pull sets the tick from the model, so menu and
  // chart agree even when the model's value was changed elsewhere.
  binding_->OnPull([this, axes, legend] {
    axes->setChecked(model_.DisplayAxes);
    legend->setChecked(model_.DisplayLegend);
  });
  // The help service opens the window's page from its Help entries.
  menu_->addAction("&Help")->setObjectName("Help2");

  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  // Adds the entry to the window's own action list as well as to the popup, so it can be found
  // through the window's actions().
  auto add = [this, item](const char* name, const char* caption, std::function<void()> handler) {
    QAction* a = item(popup_, name, caption, std::move(handler));
    addAction(a);
    return a;
  };
  // The model receives the file dialog as a routine to call, so it does not depend on widgets
  // itself.
  add("AddDataSource1", "Add Data Source (Touchstone file)",
      [this] { model_.AddDataSource1Click([this] { AddTouchstoneDataSource(this); }); });
  add("AddTrace1", "Add Trace", [this] { model_.AddTrace1Click(true); });
  // Whether the entry is enabled is settled once, here, by whether the service is set when the
  // window is built.
  add("AddInterpolatedDataSet1", "Add Interpolated Data Set", [this] {
    model_.AddInterpolatedDataSet1Click();
  })->setEnabled(static_cast<bool>(ChartServices.AddInterpolatedDataSet));
  // This caption is a starting text; the pull routine below replaces it with the model's, which
  // can name another trace.
  QAction* editTrace = add("EditTraceProperties1", "Edit Trace Properties (Trace 1)",
                           [this] { model_.EditTraceProperties1Click(); });
  QAction* del = add("DeleteTrace1", "Delete Trace", [this] { model_.DeleteTrace1Click(); });
  binding_->OnPull([this, editTrace, del] {
    editTrace->setText(Q(model_.EditTracePropertiesCaption));
    del->setVisible(model_.DeleteTraceVisible);
  });
  add("ExportToFile1", "Export EM Simulation To File", [this] { model_.ExportToFile1Click(); });
  add("CopyViewtoclipboardAsbitmap1", "Copy View to clipboard As bitmap",
      [this] { chart_->CopyToClipboardBitmap(); });
  add("CopyViewasMetafile1", "Copy View as Metafile", [this] { chart_->CopyToClipboardMetafile(); });
  add("SaveViewtofile1", "Save View to file", saveView);
  add("Print2", "Print", [this] { Print2Click(); });
  // The handler flips the model's flag and does not read the action's tick; the pull routine then
  // sets the tick from the flag.
  QAction* refresh = add("RefreshData", "Refresh Data during processing",
                         [this] { model_.RefreshData = !model_.RefreshData; });
  refresh->setCheckable(true);
  binding_->OnPull([this, refresh] { refresh->setChecked(model_.RefreshData); });
  add("Help1", "Help", [] {});
}

} // namespace quelmar
