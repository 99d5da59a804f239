/*
 * Builds the calibration window and ties its widgets to the global FmWaveguide, which holds the
 * state. User actions go to the model's click and exit methods; the model's Changed hook then runs
 * Pull, which copies the model's fields back into the widgets. A check mark that Qt flips on a
 * click therefore ends up as the model decides. The constructor creates the widgets, then the
 * bindings, then sets the hook and pulls once.
 */
#include "netdata/ui/waveguide_window.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "frame/ui/model_binding.h"
#include "layout/layout_services.h"
#include "netdata/ui/calibration_standards_panel.h"
#include "netdata/waveguide_window.h"

namespace quelmar {

namespace {

constexpr int kWaveguideHelp = 2800;

// fromStdString decodes UTF-8, so the model's captions, which can hold file paths, have to be
// UTF-8.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

} // namespace

// Qt::Window makes this a top-level window even when it has a parent.
WaveguideWindow::WaveguideWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  // The lambdas below use m without capturing it. C++ allows this because the reference is bound
  // to an object of static storage; a reference bound to a parameter would have to be captured.
  TFmWaveguide& m = FmWaveguide;
  setObjectName("FmWaveguide");
  setWindowTitle("Waveguide Calibration Window");
  auto* outer = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  // Keeps the menu inside the window on platforms that would move it to a global menu bar.
  menu->setNativeMenuBar(false);
  outer->setMenuBar(menu);
  QMenu* files = menu->addMenu("&Files");
  QAction* loadCal = files->addAction("&Load Calibration");
  QAction* create = files->addAction("&Create Calibration");
  create->setObjectName("CreateCalibration1");
  QAction* loadThru = files->addAction("Load &Thru Standard");
  QAction* loadMatch = files->addAction("Load &Matched Standard");
  QAction* loadShort = files->addAction("Load &Reactive Standard");
  QMenu* settings = menu->addMenu("&Settings");
  QAction* port1 = settings->addAction("Enable Calibration at Port &1");
  port1->setObjectName("EnableCalibrationatPort1");
  port1->setCheckable(true);
  QAction* port2 = settings->addAction("Enable Calibration at Port &2");
  port2->setObjectName("EnableCalibrationatPort2");
  port2->setCheckable(true);
  QAction* help = menu->addMenu("&Help")->addAction("&Help");

  auto* grid = new QGridLayout();
  outer->addLayout(grid);
  // The boxes are created without text because their captions change with the loaded file; the
  // OnPull block below fills them.
  auto box = [this](const char* name) {
    auto* b = new QCheckBox(this);
    b->setObjectName(name);
    return b;
  };
  QCheckBox* cal = box("CbCalibration");
  QCheckBox* thru = box("CbThru");
  QCheckBox* match = box("CbMatch");
  QCheckBox* reactive = box("CBReactive");
  grid->addWidget(cal, 0, 0, 1, 3);
  grid->addWidget(thru, 1, 0, 1, 3);
  grid->addWidget(match, 2, 0, 1, 3);
  grid->addWidget(reactive, 3, 0, 1, 3);
  grid->addWidget(new QLabel("Waveguide width", this), 4, 0);
  auto* width = new QLineEdit(this);
  width->setObjectName("Ewidth");
  grid->addWidget(width, 4, 1);
  auto* unit1 = new QLabel(this);
  unit1->setObjectName("LabUnit");
  grid->addWidget(unit1, 4, 2);
  auto* group = new QGroupBox("Short Distance", this);
  group->setObjectName("GroupLength");
  auto* groupRow = new QHBoxLayout(group);
  auto* distance = new QLineEdit(group);
  distance->setObjectName("Ed");
  groupRow->addWidget(distance);
  auto* unit2 = new QLabel(group);
  groupRow->addWidget(unit2);
  grid->addWidget(group, 5, 0, 1, 3);
  auto* button = new QPushButton("&Create Calibration File", this);
  button->setObjectName("BCreate");
  grid->addWidget(button, 6, 0, 1, 3);
  // Both port labels exist from the start, and the Visible bindings below show or hide them.
  auto label = [this](const char* name, const char* text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setStyleSheet("color: red; font-weight: bold");
    return l;
  };
  QLabel* lb1 = label("LbCal1", "Waveguide Calibration Enabled at Port 1");
  QLabel* lb2 = label("LbCal2", "Waveguide Calibration Enabled at Port 2");
  grid->addWidget(lb1, 7, 0, 1, 3);
  grid->addWidget(lb2, 8, 0, 1, 3);
  outer->addStretch(1);
  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(false);
  auto* statusText = new QLabel(status);
  status->addWidget(statusText, 1);
  outer->addWidget(status);

  binding_ = new ModelBinding(this);
  // A click on a box always opens its dialog again; the model decides the box's state.
  const TFileChooser open = StandardFileChooser(this, false, m.DialogFilter, m.DialogDefaultExt);
  // The model's click methods write DialogFilter and DialogDefaultExt before they ask for a path,
  // since each standard wants other file types.
  const TFileChooser save = StandardFileChooser(this, true, m.DialogFilter, m.DialogDefaultExt);
  BindStandard(
      *binding_, cal, loadCal, [] { return m.CbCalibration; }, [open] { m.CbCalibrationClick(open); });
  BindStandard(
      *binding_, thru, loadThru, [] { return m.CbThru; }, [open] { m.CbThruClick(open); });
  BindStandard(
      *binding_, match, loadMatch, [] { return m.CbMatch; }, [open] { m.CbMatchClick(open); });
  BindStandard(
      *binding_, reactive, loadShort, [] { return m.CBReactive; }, [open] { m.CBReactiveClick(open); });
  // The menu entry and the button share one model method, so the checks before writing a file are
  // the same for both.
  binding_->Trigger(create, [save] { m.BCreateClick(save); });
  binding_->Click(button, [save] { m.BCreateClick(save); });
  // The model flips its own flag and does not read the action's check mark. The pull then sets the
  // mark with setChecked, which does not emit triggered, so no second click results.
  binding_->Trigger(port1, [] { m.EnableCalibrationatPort1Click(); });
  binding_->Trigger(port2, [] { m.EnableCalibrationatPort2Click(); });
  binding_->Trigger(help, [] { OpenHelpTopic(kWaveguideHelp); });
  // The exit methods read the edit's text in the display unit and keep the length in metres.
  binding_->Edit(width, m.Ewidth, [] { m.EwidthExit(); });
  binding_->Edit(distance, m.Ed, [] { m.EdExit(); });
  binding_->Label(unit1, [] { return m.LabUnit; });
  binding_->Label(unit2, [] { return m.LabUnit; });
  binding_->Label(statusText, [] { return m.StatusText; });
  binding_->Visible(group, [] { return m.GroupLengthVisible; });
  binding_->Visible(lb1, [] { return m.LbCal1Visible; });
  binding_->Visible(lb2, [] { return m.LbCal2Visible; });
  // The widgets by value and the model by name: a default copy capture would copy the model.
  binding_->OnPull([cal, thru, match, reactive, button, create, port1, port2] {
    cal->setText(Q(m.CbCalibrationCaption));
    thru->setText(Q(m.CbThruCaption));
    match->setText(Q(m.CbMatchCaption));
    reactive->setText(Q(m.CBReactiveCaption));
    // Both ways to create a file follow one flag, which the model sets when the Thru and one of
    // the two load standards are ticked.
    button->setEnabled(m.BCreateEnabled);
    create->setEnabled(m.BCreateEnabled);
    port1->setChecked(m.EnableCalibrationatPort1Checked);
    port1->setEnabled(m.EnableCalibrationatPort1Enabled);
    port2->setChecked(m.EnableCalibrationatPort2Checked);
    port2->setEnabled(m.EnableCalibrationatPort2Enabled);
  });
  // The hook captures this, so it may not stay set longer than the window lives; the destructor
  // clears it.
  m.Changed = [this] { Pull(); };
  // The hook reports later changes, so the state the model already has must be fetched once here.
  Pull();
  resize(460, 380);
}

// Clears whatever hook is set, even one from another instance, so two of these windows must not
// exist at the same time.
WaveguideWindow::~WaveguideWindow() {
  FmWaveguide.Changed = nullptr;
}

void WaveguideWindow::Pull() {
  binding_->Pull();
}

} // namespace quelmar
