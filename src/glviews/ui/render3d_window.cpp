/*
 * A window around a model's 3D scene, with viewer, colour legend, set-up tabs, build progress and
 * a pop-up menu. Controls in the tabs write to the model; those wired through Changed also have it
 * rebuild and then refresh title, legend and range fields. Pull goes the other way, from model to
 * controls, under a flag that keeps their signals from starting rebuilds. The model reports a
 * running build through two callbacks, which the window installs and takes back. For an animation
 * the window hands itself to the shared animation form as the source of the frames.
 */
#include "glviews/ui/render3d_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "fieldviews/ui/values_group.h"
#include "frame/ui/on_screen.h"
#include "frame/ui/picture_files.h"
#include "frame/ui/print_preview_window.h"
#include "frame/ui/slot_guard.h"
#include "glviews/ui/field_anim_senders.h"
#include "glviews/ui/magnification_dialog.h"
#include "glviews/ui/scene_renderer.h"
#include "layout/layout_services.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "project/result_window_commands.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// The window keeps a reference to the model, so the model must outlive it. BuildSetupPanel creates
// setup_ and so has to run before that goes into the layout; likewise the status panel and its bar
// exist before the callbacks that use them are installed.
TRender3DWindow::TRender3DWindow(TRender3DView& model, QWidget* parent) : QWidget(parent), m_(model) {
  setObjectName("Render3DView");
  setWindowTitle(QString::fromStdString(m_.Caption));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  legend_ = new QLabel(this);
  legend_->setObjectName("Legend");
  legend_->setFixedWidth(137);
  legend_->hide();
  view_ = new TSceneView(m_.Scene, this);
  row->addWidget(legend_);
  row->addWidget(view_, 1);
  layout->addLayout(row, 1);
  BuildSetupPanel();
  layout->addWidget(setup_);
  // The status panel of a long build: its progress over the shapes and "Abort", which stops the
  // build (the window's Cancel button, Esc).
  panelStatus_ = new QWidget(this);
  panelStatus_->setObjectName("PanelStatus");
  auto* statusRow = new QHBoxLayout(panelStatus_);
  statusRow->setContentsMargins(4, 2, 4, 2);
  progress_ = new QProgressBar(panelStatus_);
  progress_->setObjectName("ProgressBar1");
  progress_->setValue(0);
  statusRow->addWidget(progress_, 1);
  auto* abort = new QPushButton("Abort", panelStatus_);
  abort->setObjectName("BAbort");
  statusRow->addWidget(abort);
  panelStatus_->hide();
  layout->addWidget(panelStatus_);
  connect(abort, &QPushButton::clicked, this, [this] { AbortClick(); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  // Esc works wherever the focus is inside this window, but does nothing unless a build is showing
  // its status panel.
  connect(escape, &QShortcut::activated, this, [this] {
    if (m_.PanelStatusVisible) AbortClick();
  });
  // Override cursors form a stack shared by the whole application. Each push is counted in
  // waitCursors_, so RestoreCursor can take back exactly those made here, even if a visible panel
  // is reported several times in a row.
  m_.BuildStateChanged = [this] {
    setWindowTitle(QString::fromStdString(m_.Caption));
    panelStatus_->setVisible(m_.PanelStatusVisible);
    if (m_.PanelStatusVisible) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      ++waitCursors_;
    } else
      RestoreCursor();
  };
  m_.Progress = [this](int position, int maximum) {
    // A range of 0 to 0 would turn the bar into an endless busy display, so the upper end is at
    // least 1. QProgressBar ignores a value outside its range, hence the clamp: position 12 of 10
    // shows as 10.
    progress_->setRange(0, std::max(maximum, 1));
    progress_->setValue(std::clamp(position, 0, std::max(maximum, 1)));
  };
  status_ = new QStatusBar(this);
  status_->setObjectName("StatusBar1");
  status_->showMessage("Plot Mode: rotate");
  layout->addWidget(status_);
  timer_ = new QTimer(this);
  timer_->setInterval(10);
  connect(timer_, &QTimer::timeout, this, [this] {
    // Auto Rotate: at 10 ms a tick the 0.5 steps add up to at most 50 a second. The vertical part,
    // the first argument, stays 0.
    m_.Scene.Camera.MoveAroundTarget(0, 0.5);
    view_->update();
  });
  view_->MouseDown = [this](int x, int y) {
    mx_ = x;
    my_ = y;
  };
  view_->MouseDrag = [this](int x, int y) {
    // Rotation passes the vertical move first, then the horizontal one: a drag from (100, 100) to
    // (110, 95) gives 5 and -10. Zooming looks only at the sum of both moves; the same drag gives
    // 110 + 95 - 100 - 100 = 5, so it zooms in.
    if (mode_ == TMode::Rotate)
      m_.Scene.Camera.MoveAroundTarget(my_ - y, mx_ - x);
    else if (x + y - mx_ - my_ <= 0)
      m_.ZoomOut();
    else
      m_.ZoomIn();
    // The start point follows the mouse, so the next event measures only the step since this one
    // and not the whole drag again.
    mx_ = x;
    my_ = y;
  };
  BuildMenu();
  // With this policy Qt sends a signal instead of opening a menu itself. The point comes in the
  // viewer's coordinates, while popup wants screen coordinates.
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](QPoint p) { menu_->popup(view_->mapToGlobal(p)); });
  resize(640, 480);
}

// The model outlives the window, so both callbacks, which capture this, are cleared. The wait
// cursor belongs to the application and would remain if the window went away during a build. The
// animation form and the print preview are told as well, since both may refer to this window.
TRender3DWindow::~TRender3DWindow() {
  m_.BuildStateChanged = nullptr;
  m_.Progress = nullptr;
  RestoreCursor();
  AnimForm.SenderDestroyed(*this);
  fmPrintPreview.UnregisterPageGenerator(this);
}

// Only sets a flag for the build to act on; nothing is torn down here. The cursor comes back at
// once, and the RestoreCursor call that follows at the end of the build then finds the count at 0
// and does nothing.
void TRender3DWindow::AbortClick() {
  m_.quit = true;
  RestoreCursor();
}

void TRender3DWindow::RestoreCursor() {
  while (waitCursors_ > 0) {
    QApplication::restoreOverrideCursor();
    --waitCursors_;
  }
}

// The callback runs Print again, so a repeated request takes a new picture instead of reusing the
// first. It captures this, so it must not be called once the window is gone.
void TRender3DWindow::Print() {
  PrintPicture(
      this, [this] { Print(); }, Picture());
}

// The model first acts on the selection in force, then the picture is taken. A caller therefore
// sets the frequency, phase or time before asking for the frame.
TBitmap32 TRender3DWindow::RenderFrame() {
  m_.CFrequencyChange();
  return ToBitmap(Picture());
}

// Used by menu items that change what the scene contains; choices in the tabs go through Changed
// and CFrequencyChange instead.
void TRender3DWindow::Refresh() {
  m_.UpdateScene();
  ShowBuild();
}

// Shows what the last build left in the model and starts no build itself, so call it after the
// model has been brought up to date.
void TRender3DWindow::ShowBuild() {
  setWindowTitle(QString::fromStdString(m_.Caption));
  PaintLegend();
  PullRange();
  view_->update();
}

// Turns a setter into a slot: store the choice, let the model rebuild, show the result. While Pull
// fills the controls, pulling_ makes the slot return before apply, so the model is neither
// overwritten nor rebuilt. The int parameter also accepts the bool of a check box or button, as 0
// or 1.
std::function<void(int)> TRender3DWindow::Changed(std::function<void(int)> apply) {
  return Guarded([this, apply](int index) {
    if (pulling_) return;
    apply(index);
    m_.CFrequencyChange();
    ShowBuild();
  });
}

namespace {

// The object name matters to the code: Pull and PullRange find the fields by it.
QLineEdit* Edit(const char* name, const std::string& text, QWidget* parent) {
  auto* e = new QLineEdit(QString::fromStdString(text), parent);
  e->setObjectName(name);
  e->setMinimumWidth(60);
  return e;
}

// A page of the set-up panel: its controls in a row along the top.
QHBoxLayout* PageRow(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  auto* row = new QHBoxLayout;
  column->addLayout(row);
  column->addStretch();
  return row;
}

QComboBox* Combo(const char* name, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  return c;
}

} // namespace

// Creates the tabs, connects them and calls Pull last, when the controls it looks up by name
// exist, so that they start with the model's values. The panel stays hidden until its menu item
// shows it.
void TRender3DWindow::BuildSetupPanel() {
  setup_ = new QTabWidget(this);
  setup_->setObjectName("GrDisplay");
  setup_->hide();

  auto* excitation = new QWidget(setup_);
  QHBoxLayout* row = PageRow(excitation);
  row->addWidget(new QLabel("Stimulus: port", excitation));
  port_ = Combo("ComboPort", excitation);
  row->addWidget(port_);
  row->addWidget(new QLabel("Temination", excitation));
  auto* termination = Combo("GTermination", excitation);
  termination->addItems({"Short", "Loads"});
  row->addWidget(termination);
  row->addStretch();
  setup_->addTab(excitation, "Excitation");
  setup_->addTab(BuildGeneralPage(), "General");
  setup_->addTab(BuildAnimationPage(), "Animation");
  setup_->addTab(BuildVectorPage(), "Vector ");

  auto* layersPage = new QWidget(setup_);
  auto* column = new QVBoxLayout(layersPage);
  column->addWidget(new QLabel("Visible Layers", layersPage));
  layers_ = new QListWidget(layersPage);
  layers_->setObjectName("GrLayer");
  layers_->setFlow(QListView::LeftToRight);
  layers_->setWrapping(true);
  column->addWidget(layers_);
  setup_->addTab(layersPage, "Layers");
  setup_->setMaximumHeight(260);

  connect(port_, &QComboBox::currentIndexChanged, this, Changed([this](int i) { m_.ComboPortIndex = i; }));
  connect(termination, &QComboBox::currentIndexChanged, this,
          Changed([this](int i) { m_.GTermination = i; }));
  connect(layers_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (updatingLayerList_) return;
    // The list runs against the model's layer numbers: with NSubs = 6, row 0 (L1) is layer 4 and
    // row 2 (L3) is layer 2. RebuildLayerList uses the same mapping, so change both together.
    const int layer = NSubs - (layers_->row(item) + 1) - 1;
    const bool visible = item->checkState() == Qt::Checked;
    RunGuarded([this, layer, visible] { m_.SetLayerVisible(layer, visible); });
    view_->update();
  });
  // Connected after the tabs were added, because adding the first one already changes the current
  // tab. Each later change of tab reads the layers again, which picks up a different NSubs or
  // other hidden layers.
  connect(setup_, &QTabWidget::currentChanged, this, [this] { RunGuarded([this] { RebuildLayerList(); }); });
  Pull();
}

QWidget* TRender3DWindow::BuildGeneralPage() {
  auto* page = new QWidget(setup_);
  QHBoxLayout* row = PageRow(page);
  auto* values = new QGroupBox("Values", page);
  values->setObjectName("GMaxMin");
  auto* valuesColumn = new QVBoxLayout(values);
  auto* valuesRow = new QHBoxLayout;
  auto* setRange = new QCheckBox("Set fixed range", values);
  setRange->setObjectName("CBSetRange");
  valuesColumn->addWidget(setRange);
  valuesColumn->addLayout(valuesRow);
  std::vector<QLineEdit*> rangeEdits;
  // A group of the two labels of the last build's extremes and the two fixed-range fields.
  // labMax, labMin: the names of the two labels.
  auto range = [&](const char* name, const char* title, const char* labMax, const char* labMin,
                   std::pair<const char*, std::string*> max, std::pair<const char*, std::string*> min) {
    auto* group = new QGroupBox(title, values);
    group->setObjectName(name);
    // Each found extreme above the field that fixes it, so neither is cut short.
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    int r = 0;
    // The labels take rows 0 and 2, the fields below them rows 1 and 3. Row 4 stays free for the
    // unit that the current densities get further down.
    for (const char* label : {labMax, labMin}) {
      auto* l = new QLabel(group);
      l->setObjectName(label);
      grid->addWidget(l, r, 0, 1, 2);
      r += 2;
    }
    r = 1;
    for (auto [editName, field] : {max, min}) {
      grid->addWidget(new QLabel(r == 1 ? "Max" : "Min", group), r, 0);
      QLineEdit* e = Edit(editName, *field, group);
      e->setEnabled(false);
      FitRangeText(*e);
      grid->addWidget(e, r, 1);
      r += 2;
      rangeEdits.push_back(e);
      // editingFinished also comes when a field just loses the focus. isModified is set by typing
      // and not by setText, so leaving an untouched field starts no rebuild. The captures are
      // copies because the locals of this function are gone when the slot runs; field points to
      // the model's own string.
      connect(e, &QLineEdit::editingFinished, this, Guarded([this, e, field = field] {
                if (!e->isModified()) return;
                e->setModified(false);
                try {
                  m_.RangeFieldExit(*field, e->text().toStdString());
                } catch (...) {
                  e->setText(QString::fromStdString(*field)); // the number in force stays
                  throw;
                }
                ShowBuild();
              }));
    }
    valuesRow->addWidget(group);
    return group;
  };
  QGroupBox* currents =
      range("GroupBox1", "Current Densities", "LabMax", "Labmin", {"Eymax", &m_.Eymax}, {"EyMin", &m_.EyMin});
  static_cast<QGridLayout*>(currents->layout())->addWidget(new QLabel("[A/m^2]", currents), 4, 0, 1, 2);
  range("GrEField", "E-Field (V/m)", "LabMaxField", "LabMinField", {"EEfieldMax", &m_.EEfieldMax},
        {"EEfieldMin", &m_.EEfieldMin});
  // The copy of rangeEdits is taken after both groups were built, so it holds all four fields.
  // Toggling the box stores the flag and opens or closes the fields, but starts no rebuild by
  // itself.
  connect(setRange, &QCheckBox::toggled, this, [this, rangeEdits](bool on) {
    m_.CBSetRange = on;
    for (QLineEdit* e : rangeEdits)
      e->setEnabled(on);
  });
  row->addWidget(values);

  auto* choices = new QGridLayout;
  choices->addWidget(new QLabel("Frequency", page), 0, 0);
  frequency_ = Combo("CFrequency", page);
  choices->addWidget(frequency_, 0, 1);
  choices->addWidget(new QLabel("GHz", page), 0, 2);
  choices->addWidget(new QLabel("Current/Field Component", page), 1, 0);
  component_ = Combo("CJcomp", page);
  for (const char* c : {"Jx", "Jy", "Jz", "Total Current Density"})
    component_->addItem(c);
  choices->addWidget(component_, 1, 1, 1, 2);
  auto* upper = new QCheckBox("Show Contour plot ", page);
  upper->setObjectName("CBOnlyUSurface");
  upper->setToolTip("Show currents only over upper surfaces");
  choices->addWidget(upper, 2, 0, 1, 3);
  row->addLayout(choices);
  row->addStretch();

  connect(frequency_, &QComboBox::currentIndexChanged, this,
          Changed([this](int i) { m_.CFrequency.Index = i; }));
  connect(component_, &QComboBox::currentIndexChanged, this, Changed([this](int i) { m_.CJcomp = i; }));
  connect(upper, &QCheckBox::toggled, this, Changed([this](int on) { m_.CBOnlyUSurface = on; }));
  return page;
}

QWidget* TRender3DWindow::BuildAnimationPage() {
  auto* page = new QWidget(setup_);
  QHBoxLayout* row = PageRow(page);
  auto* settings = new QGridLayout;
  settings->addWidget(new QLabel("Initial Phase (Deg)", page), 0, 0);
  QLineEdit* phase = Edit("EFase", m_.EFase, page);
  settings->addWidget(phase, 0, 1);
  settings->addWidget(new QLabel("Steps In phase Anim.", page), 1, 0);
  QLineEdit* steps = Edit("ESteps", std::to_string(m_.numPhaseSteps), page);
  settings->addWidget(steps, 1, 1);
  animate_ = new QPushButton("&Animate", page);
  animate_->setObjectName("BAnimate");
  animate_->setToolTip("Animate current view vs. frequency");
  settings->addWidget(animate_, 2, 0);
  auto* update = new QPushButton("Update", page);
  update->setObjectName("BUpdate");
  settings->addWidget(update, 2, 1);
  row->addLayout(settings);

  auto* displayGroup = new QGroupBox("Animation", page);
  auto* displayColumn = new QVBoxLayout(displayGroup);
  auto* display = Combo("RadioAnimate", displayGroup);
  display->addItems({"over Phase", "Frequency", "Time"});
  displayColumn->addWidget(display);
  displayColumn->addStretch();
  row->addWidget(displayGroup);

  // The time display: the time shown, the synthesis over the frequencies and a time animation's
  // interval.
  auto* time = new QGroupBox("Time interval", page);
  time->setObjectName("GrTDR");
  timeGroup_ = time;
  auto* grid = new QGridLayout(time);
  // Label and field each cover span columns: with c = 0 and span = 2 the label takes columns 0 and
  // 1, the field 2 and 3. The slot keeps a reference to field, so pass a member of the model and
  // not a local string. It stores the text as typed and does not rebuild.
  auto text = [&](const char* name, const char* label, std::string& field, int r, int c, int span = 1) {
    grid->addWidget(new QLabel(label, time), r, c, 1, span);
    QLineEdit* e = Edit(name, field, time);
    grid->addWidget(e, r, c + span, 1, span);
    connect(e, &QLineEdit::editingFinished, this, [e, &field] { field = e->text().toStdString(); });
  };
  text("EFromTime", "From (ns)", m_.EFromTime, 0, 0);
  text("EToTime", "To (ns)", m_.EToTime, 0, 2);
  text("ENumTimePoints", "Time points", m_.ENumTimePoints, 0, 4);
  text("ECurrentTime", "Time (ns)", m_.ECurrentTime, 1, 0);
  auto* kaiser = new QCheckBox("Kaiser Beta", time);
  kaiser->setObjectName("cbKaiserBeta");
  grid->addWidget(kaiser, 1, 2);
  QLineEdit* beta = Edit("EBeta", m_.EBeta, time);
  grid->addWidget(beta, 1, 3);
  connect(beta, &QLineEdit::editingFinished, this, [this, beta] { m_.EBeta = beta->text().toStdString(); });
  text("EStimulusExpression", "Frequency domain Stimulus: u(f)=", m_.EStimulusExpression, 2, 0, 2);
  row->addWidget(time);
  row->addStretch();

  // Changed runs this part before the rebuild, so the hint appears before the long wait. During
  // Pull it does not run at all, which is why Pull sets the visibility of the time group itself.
  connect(display, &QComboBox::currentIndexChanged, this, Changed([this](int i) {
            m_.RadioAnimate = i;
            timeGroup_->setVisible(i == 2);
            if (i == 2)
              MessageDlg(
                  "Visualization of the time-domain response may require a while; Hint: if you are going "
                  "to prepare a time-domain animation, select \"set fixed range\" in the General Panel; in "
                  "fact most of the time is lost in defining normalization max and min of the current in "
                  "time",
                  mtInformation, {mbOK}, 0);
          }));
  connect(kaiser, &QCheckBox::toggled, this, Changed([this](int on) { m_.cbKaiserBeta = on; }));
  // There is nothing to store, so the empty setter leaves just the rebuild, with the time texts
  // stored by then.
  connect(update, &QPushButton::clicked, this, Changed([](int) {}));
  // If EFaseExit throws, the field goes back to the phase the model holds, the error passes on to
  // Guarded and ShowBuild is skipped.
  connect(phase, &QLineEdit::editingFinished, this, Guarded([this, phase] {
            try {
              m_.EFaseExit(phase->text().toStdString());
            } catch (...) {
              phase->setText(QString::fromStdString(m_.EFase));
              throw;
            }
            ShowBuild();
          }));
  connect(steps, &QLineEdit::editingFinished, this, Guarded([this, steps] {
            bool ok = false;
            const int n = steps->text().toInt(&ok);
            // Text that is not a whole number is refused like a count outside 2 to 100: after 1 or
            // 101 the field shows the number in force again and the model keeps it.
            if (!ok || n < 2 || n > 100) {
              steps->setText(QString::number(m_.numPhaseSteps));
              throw std::runtime_error("Steps: Out of Range [2,100]");
            }
            m_.numPhaseSteps = n;
          }));
  connect(animate_, &QPushButton::clicked, this, Guarded([this](bool) { Animate(); }));
  return page;
}

// The arrows' sampling, colour saturation and length scale; they take effect at the next build.
QWidget* TRender3DWindow::BuildVectorPage() {
  auto* page = new QWidget(setup_);
  QHBoxLayout* row = PageRow(page);
  auto* grid = new QGridLayout;
  // The range comes before the value because a new QSpinBox ends at 99 and would cut a stored 500
  // down to that. The slot is connected last, so setting the first value does not write to the
  // model. field must be a model member, since the slot keeps a reference to it.
  auto spin = [&](const char* name, const char* label, int max, int& field, int r) {
    grid->addWidget(new QLabel(label, page), r, 0);
    auto* s = new QSpinBox(page);
    s->setObjectName(name);
    s->setRange(1, max);
    s->setValue(field);
    grid->addWidget(s, r, 1);
    connect(s, &QSpinBox::valueChanged, this, [&field](int v) { field = v; });
  };
  spin("SpArrX", "num. sampling cells (x)", 1000, m_.SpArrX, 0);
  spin("SpArrZ", "(z)", 1000, m_.SpArrZ, 1);
  spin("SpSaturation", "Color Saturation ", 100, m_.SpSaturation, 2);
  row->addLayout(grid);
  auto* scale = new QGroupBox("Scale", page);
  scale->setObjectName("GrScaleType");
  auto* scaleColumn = new QVBoxLayout(scale);
  int index = 0;
  for (const char* caption : {"Linear", "Log"}) {
    auto* b = new QRadioButton(caption, scale);
    b->setObjectName(QString("GrScaleType") + caption);
    scaleColumn->addWidget(b);
    // A change makes both buttons send toggled; only the one switched on stores its index, 0 for
    // Linear or 1 for Log. The index is captured by value because the loop goes on counting.
    connect(b, &QRadioButton::toggled, this, [this, index](bool on) {
      if (on) m_.GrScaleType = index;
    });
    ++index;
  }
  row->addWidget(scale);
  row->addStretch();
  return page;
}

// Setting a check state raises itemChanged, just as a click does. The flag makes that slot return,
// so filling the list does not change the layers in the model.
void TRender3DWindow::RebuildLayerList() {
  updatingLayerList_ = true;
  layers_->clear();
  // With NSubs = 6 the list has L1, L2 and L3 for layers 4, 3 and 2; with NSubs of 3 or less it
  // stays empty.
  for (int n = 1; n <= NSubs - 3; ++n) {
    auto* item = new QListWidgetItem("L" + QString::number(n), layers_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const int layer = NSubs - n - 1;
    // HiddenLayers may be shorter than the number of layers; a layer without an entry counts as
    // visible.
    item->setCheckState(layer >= 1 && layer < int(m_.HiddenLayers.size()) && m_.HiddenLayers[layer]
                            ? Qt::Unchecked
                            : Qt::Checked);
  }
  updatingLayerList_ = false;
}

// Controls without a member pointer are found by the object names given when the pages were built,
// so a control renamed there must be renamed here too.
void TRender3DWindow::Pull() {
  pulling_ = true;
  auto fill = [](QComboBox* c, const std::vector<std::string>& items, int index) {
    // Clearing a combo box reports index -1 and the first new item reports 0. Without pulling_
    // these would replace the choice in the model.
    c->clear();
    for (const auto& i : items)
      c->addItem(QString::fromStdString(i));
    c->setCurrentIndex(index);
  };
  fill(port_, m_.ComboPort, m_.ComboPortIndex);
  fill(frequency_, m_.CFrequency.Items, m_.CFrequency.Index);
  for (std::size_t i = 0; i < m_.CFrequency.RunIndex.size(); ++i)
    frequency_->setItemData(int(i), m_.CFrequency.RunIndex[i]);
  component_->setCurrentIndex(m_.CJcomp);
  setup_->findChild<QComboBox*>("GTermination")->setCurrentIndex(m_.GTermination);
  setup_->findChild<QComboBox*>("RadioAnimate")->setCurrentIndex(m_.RadioAnimate);
  timeGroup_->setVisible(m_.RadioAnimate == 2);
  for (auto [name, field] :
       {std::pair{"ECurrentTime", &m_.ECurrentTime}, std::pair{"EFromTime", &m_.EFromTime},
        std::pair{"EToTime", &m_.EToTime}, std::pair{"ENumTimePoints", &m_.ENumTimePoints},
        std::pair{"EBeta", &m_.EBeta}, std::pair{"EStimulusExpression", &m_.EStimulusExpression},
        std::pair{"EFase", &m_.EFase}})
    setup_->findChild<QLineEdit*>(name)->setText(QString::fromStdString(*field));
  setup_->findChild<QLineEdit*>("ESteps")->setText(QString::number(m_.numPhaseSteps));
  setup_->findChild<QCheckBox*>("cbKaiserBeta")->setChecked(m_.cbKaiserBeta);
  setup_->findChild<QCheckBox*>("CBOnlyUSurface")->setChecked(m_.CBOnlyUSurface);
  for (auto [name, value] : {std::pair{"SpArrX", m_.SpArrX}, std::pair{"SpArrZ", m_.SpArrZ},
                             std::pair{"SpSaturation", m_.SpSaturation}})
    setup_->findChild<QSpinBox*>(name)->setValue(value);
  setup_->findChild<QRadioButton*>(m_.GrScaleType == 0 ? "GrScaleTypeLinear" : "GrScaleTypeLog")
      ->setChecked(true);
  setup_->findChild<QCheckBox*>("CBSetRange")->setChecked(m_.CBSetRange);
  PullRange();
  pulling_ = false;
}

// The labels take the extremes from the model each time. The fields follow only while the range is
// not fixed; with a fixed range they are open for typing, and a refresh must not replace an entry
// that is not finished.
void TRender3DWindow::PullRange() {
  for (auto [name, text] :
       {std::pair{"LabMax", &m_.LabMax}, std::pair{"Labmin", &m_.Labmin},
        std::pair{"LabMaxField", &m_.LabMaxField}, std::pair{"LabMinField", &m_.LabMinField}})
    setup_->findChild<QLabel*>(name)->setText(QString::fromStdString(*text));
  for (auto [name, text] :
       {std::pair{"Eymax", &m_.Eymax}, std::pair{"EyMin", &m_.EyMin}, std::pair{"EEfieldMax", &m_.EEfieldMax},
        std::pair{"EEfieldMin", &m_.EEfieldMin}}) {
    auto* e = setup_->findChild<QLineEdit*>(name);
    e->setEnabled(m_.CBSetRange);
    if (!m_.CBSetRange) e->setText(QString::fromStdString(*text));
  }
}

// The button and the menu item both start and stop. While frames are being prepared, a further
// call only asks the animation form to abort; the first call, still running in PrepareData, then
// does the tidying up.
void TRender3DWindow::Animate() {
  if (m_.Animating) {
    AnimForm.Aborting = true; // a second click stops the preparation
    return;
  }
  if (!m_.ShowCurrents1 && !m_.ShowVectorCurrents1) {
    MessageDlg(
        "Please, select \"show currents\" and/or \"show vector currents\" from the popup menu, then click "
        "on \"Animate\"",
        mtInformation, {mbOK}, 0);
    return;
  }
  if (MessageDlg(
          "Preparing the current animation over the 3D object may take a while; you can stop processing at "
          "any time from the popup menu. Continue?",
          mtInformation, {mbOK, mbCancel}, 0) != mrOk)
    return;
  if (m_.CFrequency.Items.empty()) return;
  // A phase animation keeps the range of the magnitude display for all its frames.
  const bool fixed = m_.CBSetRange;
  // Display 0 is the phase animation. Switching to 1 for one build gives the extremes of the
  // magnitude, then the range is fixed and the display goes back to 0. A range the user has
  // already fixed is left as it is. The old setting stays in fixed and is put back after the
  // frames, also when PrepareData throws.
  if (m_.RadioAnimate == 0 && !fixed) {
    m_.RadioAnimate = 1;
    m_.UpdateScene();
    m_.CBSetRange = true;
    m_.RadioAnimate = 0;
  }
  AnimForm.selectedPlot = BrowserIndex(TDocumentKind::ViewRendering, this);
  animate_->setText("&Stop processing");
  // The window can be destroyed while PrepareData runs, as events are handled meanwhile. QPointer
  // then turns null, and after the call no member may be touched before it is tested, on the
  // normal path and in the handler alike.
  QPointer<TRender3DWindow> self(this);
  try {
    AnimForm.PrepareData(*this);
  } catch (...) {
    if (self) {
      animate_->setText("&Animate");
      m_.CBSetRange = fixed;
    }
    throw;
  }
  if (!self) return;
  animate_->setText("&Animate");
  m_.CBSetRange = fixed;
  if (ResultWindows.AnimForm) ResultWindows.AnimForm(false);
}

// Draws the model's colour bands and writes the texts beside them in the label's own font. With no
// legend chosen the label is hidden and gives its room to the viewer.
void TRender3DWindow::PaintLegend() {
  if (m_.Legend == TLegendKind::None) {
    legend_->hide();
    return;
  }
  std::vector<TRender3DView::TLegendText> texts;
  const QImage bands = ToQImage(m_.PlotLegend(0x404040, texts));
  // The labels start right of the colour bar; the legend widens to the longest one in this
  // font, so the unit is never cut off.
  constexpr int textLeft = 29, textMargin = 4;
  const QFontMetrics metrics(legend_->font());
  // Starts from the width of the bands and grows for long texts: a text of 100 pixels needs 29 +
  // 100 + 4 = 133, so bands 120 wide give a legend of 133.
  int width = bands.width();
  for (const auto& t : texts)
    width =
        std::max(width, textLeft + metrics.horizontalAdvance(QString::fromStdString(t.Text)) + textMargin);
  QImage image(width, bands.height(), QImage::Format_RGB32);
  // The same grey as passed to PlotLegend, so the strip added on the right matches the background
  // of the bands.
  image.fill(QColor(0x40, 0x40, 0x40));
  QPainter painter(&image);
  painter.drawImage(0, 0, bands);
  painter.setFont(legend_->font());
  painter.setPen(Qt::white);
  // drawText takes the y of the baseline, not of the top edge, so the text is set 10 pixels below
  // t.Y.
  for (const auto& t : texts)
    painter.drawText(textLeft, t.Y + 10, QString::fromStdString(t.Text));
  painter.end();
  legend_->setFixedWidth(width);
  legend_->setPixmap(QPixmap::fromImage(image));
  legend_->show();
}

// Built once, in the constructor. The check marks are taken from the model at that moment and
// afterwards change only through the items themselves.
void TRender3DWindow::BuildMenu() {
  menu_ = new QMenu(this);
  auto item = [this](const char* caption, std::function<void()> action, QKeySequence key = {}) {
    QAction* a = menu_->addAction(caption);
    a->setShortcut(key);
    // Only while the view has the focus: the editor zooms the structure view with Ctrl+N and Ctrl+O.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, Guarded([action](bool) { action(); }));
    // The action is added to the window as well as the menu. Its shortcut works only when a widget
    // holding the action, or a child of it, has the focus, and the closed menu never does.
    addAction(a);
    return a;
  };
  // flag must be a member of the model, since both slots keep a reference to it. With rebuild set,
  // the scene is made again; otherwise the existing objects are just shown or hidden.
  auto toggle = [&](const char* caption, bool& flag, bool rebuild, QKeySequence key = {}) {
    QAction* a = item(
        caption,
        [this, &flag, rebuild] {
          flag = !flag;
          if (rebuild)
            Refresh();
          else {
            // Both settings are copied whichever of the two items was clicked; the one not clicked
            // keeps its value.
            if (m_.DummyCube2) m_.DummyCube2->ShowAxes = m_.ShowAxes1;
            m_.Cube1->Visible = m_.ShowWaveguideWalls1;
            view_->update();
          }
        },
        key);
    a->setCheckable(true);
    a->setChecked(flag);
    // Qt calls slots in the order they were connected, so this runs after the flag was flipped and
    // sets the mark from the flag itself.
    connect(a, &QAction::triggered, a, [a, &flag] { a->setChecked(flag); });
  };
  item("&Rotate", [this] {
    mode_ = TMode::Rotate;
    status_->showMessage("Plot Mode: Rotate");
  });
  item("Rol&l 180\u00b0", [this] {
    m_.Scene.Camera.Roll(180);
    view_->update();
  });
  item("&Zoom", [this] {
    mode_ = TMode::Zoom;
    status_->showMessage("Plot Mode: Zoom/unzoom");
  });
  item(
      "Zoom I&n", [this] { m_.ZoomIn(), view_->update(); }, QKeySequence("Ctrl+N"));
  item(
      "Zoom &Out", [this] { m_.ZoomOut(), view_->update(); }, QKeySequence("Ctrl+O"));
  // The action is empty because the work hangs on toggled, which tells the new state and so starts
  // or stops the timer.
  QAction* autoRotate = item(
      "Auto Rotate ", [] {}, QKeySequence("Ctrl+R"));
  autoRotate->setCheckable(true);
  connect(autoRotate, &QAction::toggled, this, [this](bool on) { on ? timer_->start() : timer_->stop(); });
  item("Auto View", [this] {
    m_.AutoView();
    view_->update();
  });
  toggle("Show Axes", m_.ShowAxes1, false);
  toggle("Show Waveguide Walls", m_.ShowWaveguideWalls1, false);
  toggle("Show Layers", m_.ShowLayers1, true);
  toggle("Show Vector Currents", m_.ShowVectorCurrents1, true, QKeySequence("F11"));
  toggle("Show Currents", m_.ShowCurrents1, true, QKeySequence("F12"));
  QMenu* legend = menu_->addMenu("Show &Legend");
  auto* legendGroup = new QActionGroup(this);
  // The group makes the three choices exclusive. A choice repaints the legend alone; the scene is
  // not rebuilt.
  for (auto [caption, kind] :
       {std::pair{"For Currents", TLegendKind::Currents}, std::pair{"For E-Fields", TLegendKind::EFields},
        std::pair{"none", TLegendKind::None}}) {
    QAction* a = legend->addAction(caption);
    a->setCheckable(true);
    a->setChecked(m_.Legend == kind);
    legendGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, kind = kind] {
      m_.Legend = kind;
      PaintLegend();
    });
  }
  item("&Display Setup Panel", [this] {
    // The layer list is filled just before the panel appears, so it shows the present layers and
    // not those from when the window was made.
    if (!setup_->isVisible()) RebuildLayerList();
    setup_->setVisible(!setup_->isVisible());
    if (setup_->isVisible()) GrowFrameToControls(*this);
  });
  item("Animate", [this] { Animate(); });
  toggle("Keep Actual Ratio", m_.KeepActualRatio1, true);
  item("Set Magnification Factor(s)", [this] {
    // The dialog works on a copy. If a field does not evaluate, the exception leaves here before
    // the three assignments, and neither the model's factors nor the scene change.
    TMagFactors f{m_.magFactx, m_.magFacty, m_.magFactz};
    ShowMagnificationDialog(this, f);
    m_.magFactx = f.x;
    m_.magFacty = f.y;
    m_.magFactz = f.z;
    Refresh();
  });
  QMenu* viewMenu = menu_->addMenu("View ");
  auto* viewGroup = new QActionGroup(this);
  for (auto [caption, perspective] : {std::pair{"Perspective", true}, std::pair{"Orthogonal", false}}) {
    QAction* a = viewMenu->addAction(caption);
    a->setCheckable(true);
    a->setChecked(m_.Perspective == perspective);
    viewGroup->addAction(a);
    // The choice is kept in the model and also set in the camera, which has the opposite sense:
    // Perspective true means Orthogonal false. A redraw is enough.
    connect(a, &QAction::triggered, this, [this, perspective = perspective] {
      m_.Perspective = perspective;
      m_.Scene.Camera.Orthogonal = !perspective;
      view_->update();
    });
  }
  item("&Background Color", [this] {
    const TColor4& b = m_.Scene.Background;
    const QColor c = QColorDialog::getColor(QColor::fromRgbF(float(b.R), float(b.G), float(b.B)), this);
    // A cancelled colour dialog returns an invalid colour, and the background then stays as it
    // was.
    if (!c.isValid()) return;
    m_.Scene.Background = {c.redF(), c.greenF(), c.blueF(), 1};
    view_->update();
  });
  item(
      "Copy view", [this] { QApplication::clipboard()->setImage(Picture()); }, QKeySequence("Ctrl+C"));
  item("Save Vie&w to File", [this] {
    const QString name =
        AskSaveFileName(this, "Save View", QString::fromStdString(ExtractFilePath(ProjectFileName)),
                        "Windows BitMap (*.bmp)", nullptr, "bmp");
    // An empty name means the user cancelled, which is no error. A result other than 0 from
    // SavePictureFile is reported as a failed write.
    if (!name.isEmpty() && SavePictureFile(name, Picture(), "BMP") != 0)
      throw std::runtime_error("Cannot write " + name.toStdString());
  });
  item("Print", [this] { Print(); });
  item("&Help", [] { OpenHelpTopic(4200); });
}

} // namespace quelmar
