/*
 * Lays out the dialog that edits the global FmInterpolate model and keeps the two in step. User
 * edits go straight into the model through signal connections and the ModelBinding, with no OK or
 * Cancel step. Model changes come back through InterpolateServices.Changed, which pulls the
 * binding; its OnPull hook then calls PullControls for the spin boxes and the run button.
 */
#include "design/ui/interpolate_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "design/adaptive_sweep.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/slot_guard.h"

namespace quelmar {

namespace {

// setRange lifts the new box's initial 0 to lo and emits valueChanged while doing so. The boxes
// are therefore built before their signals are connected; connected earlier, ENumInterpPoints
// would write 5 over the model's own number.
QSpinBox* Spin(const char* name, int lo, int hi, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(lo, hi);
  return spin;
}

// A spin edit whose value reaches the model when the user leaves it or steps it.
void BindSpin(QWidget* owner, QSpinBox* spin, int& field) {
  // The lambda holds a reference to the model's field, so the field must outlive the connection;
  // passing owner as context ends the connection with the window. valueChanged also fires for a
  // setValue made from code, which is why PullControls blocks signals.
  QObject::connect(spin, &QSpinBox::valueChanged, owner, [&field](int v) { field = v; });
}

} // namespace

InterpolateWindow::InterpolateWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("FmInterpolate");
  setWindowTitle("Interpolation/ Zentrix options");
  auto* outer = new QVBoxLayout(this);

  auto* charts = new QGroupBox("Frequency Interpolation", this);
  charts->setObjectName("GroupBox1");
  charts->setToolTip("The number of points applies to the interpolated data sets the charts create");
  auto* chartGrid = new QGridLayout(charts);
  ENumInterpPoints = Spin("ENumInterpPoints", 5, 10000, charts);
  chartGrid->addWidget(new QLabel("Number of Interpolated points", charts), 0, 0);
  chartGrid->addWidget(ENumInterpPoints, 0, 1);
  chartGrid->addWidget(new QLabel("(post-processing only)", charts), 1, 0);
  outer->addWidget(charts);

  auto* sweep = new QGroupBox("Zentrix: runtime frequency interpolation/correction", this);
  sweep->setObjectName("GroupBox2");
  sweep->setToolTip("Options for runtime adaptive interpolation ZENTRIX");
  auto* grid = new QGridLayout(sweep);
  EnumInterpPInSF = Spin("EnumInterpPInSF", 5, 10000, sweep);
  EnumStartP = Spin("EnumStartP", 2, 30, sweep);
  EMaxIterToFit = Spin("EMaxIterToFit", 1, 100, sweep);
  ErelErr = new QLineEdit(sweep);
  ErelErr->setObjectName("ErelErr");
  grid->addWidget(new QLabel("Interpolated points in Zentrixting", sweep), 0, 0);
  grid->addWidget(EnumInterpPInSF, 0, 1);
  grid->addWidget(new QLabel("Number of Starting points\n(minimum number of evaluated f.", sweep), 1, 0);
  grid->addWidget(EnumStartP, 1, 1);
  grid->addWidget(new QLabel("Max Number of Iterations ", sweep), 2, 0);
  grid->addWidget(EMaxIterToFit, 2, 1);
  grid->addWidget(new QLabel("Max Rel. Convergence Err. ", sweep), 3, 0);
  grid->addWidget(ErelErr, 3, 1);
  CbFaster = new QCheckBox("Fast Interpolation (reduced robustness)", sweep);
  CbFaster->setObjectName("CbFaster");
  cbNoSVD = new QCheckBox("Do not use SVD", sweep);
  cbNoSVD->setObjectName("cbNoSVD");
  grid->addWidget(CbFaster, 4, 0, 1, 2);
  grid->addWidget(cbNoSVD, 5, 0, 1, 2);
  outer->addWidget(sweep);

  auto* buttons = new QHBoxLayout();
  BRun = new QPushButton("Run Zentrix simulation", this);
  BRun->setObjectName("BRun");
  BHelp = new QPushButton("&Help", this);
  BHelp->setObjectName("BHelp");
  buttons->addWidget(BRun);
  buttons->addStretch();
  buttons->addWidget(BHelp);
  outer->addLayout(buttons);

  // Refers to an object of static storage, so the lambdas below can name m without capturing it
  // and still run after the constructor has returned.
  TFmInterpolate& m = FmInterpolate;
  BindSpin(this, ENumInterpPoints, m.ENumInterpPoints);
  connect(EnumInterpPInSF, &QSpinBox::valueChanged, this, [](int v) { m.SetEnumInterpPInSF(v); });
  BindSpin(this, EnumStartP, m.EnumStartP);
  connect(EMaxIterToFit, &QSpinBox::valueChanged, this, [](int v) { m.SetEMaxIterToFit(v); });
  binding_ = new ModelBinding(this);
  binding_->Edit(
      ErelErr, m.ErelErr, [] { m.ErelErrExit(); }, [] { m.ErelErrEdited(); });
  binding_->Check(
      CbFaster, [] { return m.CbFaster; }, [](bool on) { m.SetCbFaster(on); });
  binding_->Check(
      cbNoSVD, [] { return m.cbNoSVD; }, [](bool on) { m.cbNoSVD = on; });
  binding_->Click(BRun, [] { m.BRunClick(); });
  binding_->OnPull([this] { PullControls(); });
  // A single callback slot that holds this window's pointer, so it serves one live window at a
  // time.
  InterpolateServices.Changed = [this] { binding_->Pull(); };
  resize(TFmInterpolate::ClientWidth, TFmInterpolate::ClientHeight);
  // Comes last, when the bindings and the hook are in place, so the controls start from the
  // model's values and not from the widgets' defaults.
  binding_->Pull();
}

// The callback captured this; left in place, the next model change would call into a destroyed
// window.
InterpolateWindow::~InterpolateWindow() {
  InterpolateServices.Changed = nullptr;
}

void InterpolateWindow::Pull() {
  binding_->Pull();
}

void InterpolateWindow::PullControls() {
  const TFmInterpolate& m = FmInterpolate;
  const struct {
    QSpinBox* spin;
    int value;
  } spins[] = {{ENumInterpPoints, m.ENumInterpPoints},
               {EnumInterpPInSF, m.EnumInterpPInSF},
               {EnumStartP, m.EnumStartP},
               {EMaxIterToFit, m.EMaxIterToFit}};
  for (const auto& s : spins) {
    // Keeps the redraw from writing back into the model. setValue cuts the number to the box's
    // range, so an EnumStartP of 50 is shown as 30 while the model still holds 50.
    const QSignalBlocker block(s.spin);
    s.spin->setValue(s.value);
  }
  BRun->setEnabled(m.BRunEnabled);
}

} // namespace quelmar
