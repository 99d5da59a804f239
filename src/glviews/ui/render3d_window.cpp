#include "glviews/ui/render3d_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/ui/print_preview_window.h"
#include "frame/ui/slot_guard.h"
#include "glviews/ui/magnification_dialog.h"
#include "glviews/ui/scene_renderer.h"
#include "platform/dialogs.h"
#include "project/result_window_commands.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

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
  status_ = new QStatusBar(this);
  status_->setObjectName("StatusBar1");
  status_->showMessage("Plot Mode: rotate");
  layout->addWidget(status_);
  timer_ = new QTimer(this);
  timer_->setInterval(10);
  connect(timer_, &QTimer::timeout, this, [this] {
    m_.Scene.Camera.MoveAroundTarget(0, 0.5);
    view_->update();
  });
  view_->MouseDown = [this](int x, int y) {
    mx_ = x;
    my_ = y;
  };
  view_->MouseDrag = [this](int x, int y) {
    if (mode_ == TMode::Rotate)
      m_.Scene.Camera.MoveAroundTarget(my_ - y, mx_ - x);
    else if (x + y - mx_ - my_ <= 0)
      m_.ZoomOut();
    else
      m_.ZoomIn();
    mx_ = x;
    my_ = y;
  };
  BuildMenu();
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](QPoint p) { menu_->popup(view_->mapToGlobal(p)); });
  resize(640, 480);
}

TRender3DWindow::~TRender3DWindow() {
  AnimForm.SenderDestroyed(*this);
  fmPrintPreview.UnregisterPageGenerator(this);
}

void TRender3DWindow::Print() {
  PrintPicture(
      this, [this] { Print(); }, Picture());
}

TBitmap32 TRender3DWindow::RenderFrame() {
  m_.CFrequencyChange();
  return ToBitmap(Picture());
}

void TRender3DWindow::Refresh() {
  m_.UpdateScene();
  setWindowTitle(QString::fromStdString(m_.Caption));
  PaintLegend();
  view_->update();
}

void TRender3DWindow::BuildSetupPanel() {
  setup_ = new QWidget(this);
  setup_->setObjectName("GrDisplay");
  setup_->hide();
  auto* grid = new QGridLayout(setup_);
  auto combo = [&](const char* name, const char* label, int column) {
    grid->addWidget(new QLabel(label, setup_), 0, column);
    auto* c = new QComboBox(setup_);
    c->setObjectName(name);
    grid->addWidget(c, 1, column);
    return c;
  };
  port_ = combo("ComboPort", "Stimulus: port", 0);
  frequency_ = combo("CFrequency", "Frequency (GHz)", 1);
  component_ = combo("CJcomp", "Current/Field Component", 2);
  for (const char* c : {"Jx", "Jy", "Jz", "Total Current Density"})
    component_->addItem(c);
  auto* termination = combo("GTermination", "Temination", 3);
  termination->addItems({"Short", "Loads"});
  auto* display = combo("RadioAnimate", "Animation", 4);
  display->addItems({"over Phase", "Frequency", "Time"});
  display->setCurrentIndex(1);
  auto* steps = new QLineEdit(QString::number(m_.numPhaseSteps), setup_);
  steps->setObjectName("ESteps");
  grid->addWidget(new QLabel("Steps In phase Anim.", setup_), 0, 5);
  grid->addWidget(steps, 1, 5);
  auto* upper = new QCheckBox("Show Contour plot ", setup_);
  upper->setObjectName("CBOnlyUSurface");
  upper->setToolTip("Show currents only over upper surfaces");
  upper->setChecked(m_.CBOnlyUSurface);
  grid->addWidget(upper, 1, 6);
  animate_ = new QPushButton("&Animate", setup_);
  animate_->setObjectName("BAnimate");
  animate_->setToolTip("Animate current view vs. frequency");
  grid->addWidget(animate_, 1, 7);
  auto changed = [this](auto apply) {
    return Guarded([this, apply](int index) {
      if (pulling_) return;
      apply(index);
      m_.CFrequencyChange();
      PaintLegend();
      view_->update();
    });
  };
  connect(port_, &QComboBox::currentIndexChanged, this, changed([this](int i) { m_.ComboPortIndex = i; }));
  connect(frequency_, &QComboBox::currentIndexChanged, this,
          changed([this](int i) { m_.CFrequencyIndex = i; }));
  connect(component_, &QComboBox::currentIndexChanged, this, changed([this](int i) { m_.CJcomp = i; }));
  connect(termination, &QComboBox::currentIndexChanged, this,
          changed([this](int i) { m_.GTermination = i; }));
  connect(display, &QComboBox::currentIndexChanged, this, changed([this](int i) {
            m_.RadioAnimate = i;
            if (i == 2)
              MessageDlg(
                  "Visualization of the time-domain response may require a while; Hint: if you are going "
                  "to prepare a time-domain animation, select \"set fixed range\" in the General Panel; in "
                  "fact most of the time is lost in defining normalization max and min of the current in "
                  "time",
                  mtInformation, {mbOK}, 0);
          }));
  connect(upper, &QCheckBox::toggled, this, changed([this](bool on) { m_.CBOnlyUSurface = on; }));
  connect(steps, &QLineEdit::editingFinished, this, Guarded([this, steps] {
            bool ok = false;
            const int n = steps->text().toInt(&ok);
            if (!ok || n < 2 || n > 100) {
              steps->setText(QString::number(m_.numPhaseSteps));
              throw std::runtime_error("Steps: Out of Range [2,100]");
            }
            m_.numPhaseSteps = n;
          }));
  connect(animate_, &QPushButton::clicked, this, Guarded([this](bool) { Animate(); }));
  // The time display: the time shown, the synthesis over the frequencies and a time animation's
  // interval; "Update" redraws with them.
  int column = 0;
  auto text = [&](const char* name, const char* label, std::string& field) {
    grid->addWidget(new QLabel(label, setup_), 2, column);
    auto* e = new QLineEdit(QString::fromStdString(field), setup_);
    e->setObjectName(name);
    grid->addWidget(e, 3, column++);
    connect(e, &QLineEdit::editingFinished, this, [e, &field] { field = e->text().toStdString(); });
  };
  text("ECurrentTime", "Time (ns)", m_.ECurrentTime);
  text("EFromTime", "From (ns)", m_.EFromTime);
  text("EToTime", "To (ns)", m_.EToTime);
  text("ENumTimePoints", "Time points", m_.ENumTimePoints);
  text("EBeta", "Beta", m_.EBeta);
  text("EStimulusExpression", "Frequency domain Stimulus: u(f)=", m_.EStimulusExpression);
  auto* kaiser = new QCheckBox("Kaiser Beta", setup_);
  kaiser->setObjectName("cbKaiserBeta");
  kaiser->setChecked(m_.cbKaiserBeta);
  grid->addWidget(kaiser, 3, column++);
  connect(kaiser, &QCheckBox::toggled, this, changed([this](bool on) { m_.cbKaiserBeta = on; }));
  auto* update = new QPushButton("Update", setup_);
  update->setObjectName("BUpdate");
  grid->addWidget(update, 3, column);
  connect(update, &QPushButton::clicked, this, changed([](bool) {}));
  grid->addWidget(new QLabel("Visible Layers", setup_), 4, 0);
  layers_ = new QListWidget(setup_);
  layers_->setObjectName("GrLayer");
  layers_->setFlow(QListView::LeftToRight);
  layers_->setWrapping(true);
  layers_->setMaximumHeight(60);
  grid->addWidget(layers_, 5, 0, 1, 8);
  connect(layers_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (updatingLayerList_) return;
    m_.SetLayerVisible(NSubs - (layers_->row(item) + 1) - 1, item->checkState() == Qt::Checked);
    view_->update();
  });
  Pull();
}

void TRender3DWindow::RebuildLayerList() {
  updatingLayerList_ = true;
  layers_->clear();
  for (int n = 1; n <= NSubs - 3; ++n) {
    auto* item = new QListWidgetItem("L" + QString::number(n), layers_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const int layer = NSubs - n - 1;
    item->setCheckState(layer >= 1 && layer < int(m_.HiddenLayers.size()) && m_.HiddenLayers[layer]
                            ? Qt::Unchecked
                            : Qt::Checked);
  }
  updatingLayerList_ = false;
}

void TRender3DWindow::Pull() {
  pulling_ = true;
  auto fill = [](QComboBox* c, const std::vector<std::string>& items, int index) {
    c->clear();
    for (const auto& i : items)
      c->addItem(QString::fromStdString(i));
    c->setCurrentIndex(index);
  };
  fill(port_, m_.ComboPort, m_.ComboPortIndex);
  fill(frequency_, m_.CFrequency, m_.CFrequencyIndex);
  component_->setCurrentIndex(m_.CJcomp);
  setup_->findChild<QComboBox*>("GTermination")->setCurrentIndex(m_.GTermination);
  setup_->findChild<QComboBox*>("RadioAnimate")->setCurrentIndex(m_.RadioAnimate);
  for (auto [name, field] :
       {std::pair{"ECurrentTime", &m_.ECurrentTime}, std::pair{"EFromTime", &m_.EFromTime},
        std::pair{"EToTime", &m_.EToTime}, std::pair{"ENumTimePoints", &m_.ENumTimePoints},
        std::pair{"EBeta", &m_.EBeta}, std::pair{"EStimulusExpression", &m_.EStimulusExpression}})
    setup_->findChild<QLineEdit*>(name)->setText(QString::fromStdString(*field));
  setup_->findChild<QCheckBox*>("cbKaiserBeta")->setChecked(m_.cbKaiserBeta);
  pulling_ = false;
}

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
  if (m_.CFrequency.empty()) return;
  // A phase animation keeps the range of the magnitude display for all its frames.
  const bool fixed = m_.CBSetRange;
  if (m_.RadioAnimate == 0 && !fixed) {
    m_.RadioAnimate = 1;
    m_.UpdateScene();
    m_.CBSetRange = true;
    m_.RadioAnimate = 0;
  }
  animate_->setText("&Stop processing");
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

void TRender3DWindow::PaintLegend() {
  if (m_.Legend == TLegendKind::None) {
    legend_->hide();
    return;
  }
  std::vector<TRender3DView::TLegendText> texts;
  QImage image = ToQImage(m_.PlotLegend(0x404040, texts));
  QPainter painter(&image);
  painter.setPen(Qt::white);
  for (const auto& t : texts)
    painter.drawText(29, t.Y + 10, QString::fromStdString(t.Text));
  legend_->setPixmap(QPixmap::fromImage(image));
  legend_->show();
}

void TRender3DWindow::BuildMenu() {
  menu_ = new QMenu(this);
  auto item = [this](const char* caption, std::function<void()> action, QKeySequence key = {}) {
    QAction* a = menu_->addAction(caption);
    a->setShortcut(key);
    connect(a, &QAction::triggered, this, Guarded([action](bool) { action(); }));
    addAction(a);
    return a;
  };
  auto toggle = [&](const char* caption, bool& flag, bool rebuild, QKeySequence key = {}) {
    QAction* a = item(
        caption,
        [this, &flag, rebuild] {
          flag = !flag;
          if (rebuild)
            Refresh();
          else {
            if (m_.DummyCube2) m_.DummyCube2->ShowAxes = m_.ShowAxes1;
            m_.Cube1->Visible = m_.ShowWaveguideWalls1;
            view_->update();
          }
        },
        key);
    a->setCheckable(true);
    a->setChecked(flag);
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
    if (!setup_->isVisible()) RebuildLayerList();
    setup_->setVisible(!setup_->isVisible());
  });
  item("Animate", [this] { Animate(); });
  toggle("Keep Actual Ratio", m_.KeepActualRatio1, true);
  item("Set Magnification Factor(s)", [this] {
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
    connect(a, &QAction::triggered, this, [this, perspective = perspective] {
      m_.Perspective = perspective;
      m_.Scene.Camera.Orthogonal = !perspective;
      view_->update();
    });
  }
  item("&Background Color", [this] {
    const TColor4& b = m_.Scene.Background;
    const QColor c = QColorDialog::getColor(QColor::fromRgbF(float(b.R), float(b.G), float(b.B)), this);
    if (!c.isValid()) return;
    m_.Scene.Background = {c.redF(), c.greenF(), c.blueF(), 1};
    view_->update();
  });
  item(
      "Copy view", [this] { QApplication::clipboard()->setImage(Picture()); }, QKeySequence("Ctrl+C"));
  item("Save Vie&w to File", [this] {
    const QString name = QFileDialog::getSaveFileName(this, "Save View", {}, "Windows BitMap (*.bmp)");
    if (!name.isEmpty() && !Picture().save(name, "BMP"))
      throw std::runtime_error("Cannot write " + name.toStdString());
  });
  item("Print", [this] { Print(); });
}

} // namespace quelmar
