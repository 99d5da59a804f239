/*
 * Builds the floating tool window that edits the global FmMacroModel and shows the progress of a
 * build. Plain fields, check boxes and buttons are tied to the model by the ModelBinding, while
 * the combo boxes, the spin box and the progress bar are handled here. A change in the model calls
 * its Changed callback, which pulls the binding and, through OnPull, this window's Pull. The
 * pulling_ flag separates the two directions: while Pull writes to the controls, their change
 * signals are not taken for user input.
 */
#include "design/ui/macro_model_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "design/macro_model.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/slot_guard.h"

namespace quelmar {

// Qt::Tool makes the widget a window of its own although it has a parent; without a window flag it
// would be drawn inside the parent.
MacroModelWindow::MacroModelWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("FmMacroModel");
  setWindowTitle("MacroModel Builder Ver. 1.0");
  TFmMacroModel& m = FmMacroModel;
  auto* outer = new QVBoxLayout(this);

  auto* model = new QGroupBox("Variable", this);
  auto* form = new QFormLayout(model);
  ComboVar = new QComboBox(model);
  ComboVar->setObjectName("ComboVar");
  ComboVar->setEditable(true);
  ComboVar->lineEdit()->setPlaceholderText("Insert variable here");
  form->addRow("Variable", ComboVar);
  ComboStep = new QComboBox(model);
  ComboStep->setObjectName("ComboStep");
  ComboStep->setEditable(true);
  // The first entry added becomes the combo's text. The signals are connected further down, so
  // this does not overwrite the model's ComboStep.
  for (int k = MacroModelMinSteps; k <= MacroModelMaxSteps; ++k)
    ComboStep->addItem(QString::number(k));
  form->addRow("Number of simulations", ComboStep);
  outer->addWidget(model);

  auto* bounds = new QGroupBox("Bounds", this);
  bounds->setObjectName("GroupBounds");
  auto* boundsRow = new QHBoxLayout(bounds);
  ELowerB = new QLineEdit(bounds);
  ELowerB->setObjectName("ELowerB");
  EUpperB = new QLineEdit(bounds);
  EUpperB->setObjectName("EUpperB");
  boundsRow->addWidget(new QLabel("lower", bounds));
  boundsRow->addWidget(ELowerB);
  boundsRow->addWidget(new QLabel("upper", bounds));
  boundsRow->addWidget(EUpperB);
  outer->addWidget(bounds);

  auto* options = new QGroupBox("Model", this);
  auto* optionsForm = new QFormLayout(options);
  EnumInterpPInSF = new QSpinBox(options);
  EnumInterpPInSF->setObjectName("EnumInterpPInSF");
  EnumInterpPInSF->setRange(5, 10000);
  optionsForm->addRow("Interpolated points in Macromodel", EnumInterpPInSF);
  Ethereshold = new QLineEdit(options);
  Ethereshold->setObjectName("Ethereshold");
  optionsForm->addRow("relative correction threshold", Ethereshold);
  CbCorrectbyZ = new QCheckBox("Apply Correction", options);
  CbCorrectbyZ->setObjectName("CbCorrectbyZ");
  cbLinear = new QCheckBox("Linear Interpolation", options);
  cbLinear->setObjectName("cbLinear");
  CbZ = new QCheckBox("Extract model from Z", options);
  CbZ->setObjectName("CbZ");
  // Hidden explicitly, so showing the window does not bring it back. The box stays bound to the
  // model below like its visible neighbours.
  CbZ->setVisible(false);
  auto* boxes = new QHBoxLayout();
  boxes->addWidget(CbCorrectbyZ);
  boxes->addWidget(cbLinear);
  boxes->addWidget(CbZ);
  boxes->addStretch();
  optionsForm->addRow(boxes);
  outer->addWidget(options);

  auto* progress = new QHBoxLayout();
  LabelSampling = new QLabel("Sampling...", this);
  LabelSampling->setObjectName("LabelSampling");
  LMDProgressBar1 = new QProgressBar(this);
  LMDProgressBar1->setObjectName("LMDProgressBar1");
  progress->addWidget(LabelSampling);
  progress->addWidget(LMDProgressBar1, 1);
  outer->addLayout(progress);

  auto* buttons = new QHBoxLayout();
  BCreateMacroModel = new QPushButton("Create Macro Model", this);
  BCreateMacroModel->setObjectName("BCreateMacroModel");
  BCreateMacroModel->setToolTip("Create a Macro Model");
  BRefresh = new QPushButton("Refresh List of Variables", this);
  BRefresh->setObjectName("BRefresh");
  BHelp = new QPushButton("Help", this);
  BHelp->setObjectName("BHelp");
  buttons->addWidget(BCreateMacroModel);
  buttons->addWidget(BRefresh);
  buttons->addStretch();
  buttons->addWidget(BHelp);
  outer->addLayout(buttons);
  outer->addStretch();

  binding_ = new ModelBinding(this);
  binding_->Click(BCreateMacroModel, [] { m.BCreateMacroModelClick(); });
  binding_->Click(BRefresh, [] { m.BRefreshClick(); });
  binding_->Edit(ELowerB, m.ELowerB);
  binding_->Edit(EUpperB, m.EUpperB);
  binding_->Edit(Ethereshold, m.Ethereshold, [] { m.EtheresholdExit(); });
  // The three option boxes share one handler: each stores its own flag first, then runs
  // cbLinearClick, which therefore sees the new state.
  binding_->Check(
      CbCorrectbyZ, [] { return m.CbCorrectbyZ; },
      [](bool on) {
        m.CbCorrectbyZ = on;
        m.cbLinearClick();
      });
  binding_->Check(
      cbLinear, [] { return m.cbLinear; },
      [](bool on) {
        m.cbLinear = on;
        m.cbLinearClick();
      });
  binding_->Check(
      CbZ, [] { return m.CbZ; },
      [](bool on) {
        m.CbZ = on;
        m.cbLinearClick();
      });
  binding_->Visible(LabelSampling, [] { return m.ProgressVisible; });
  binding_->Visible(LMDProgressBar1, [] { return m.ProgressVisible; });
  // A chosen entry takes its bounds; a typed name is the variable as it stands.
  connect(ComboVar, &QComboBox::activated, this, [this](int i) {
    // activated fires only for a choice by the user, so no pulling_ test is needed. Index and text
    // are both stored before ComboVarChange runs, and the pull afterwards shows what it changed.
    RunGuarded([&] {
      m.ComboVarIndex = i;
      m.ComboVar = ComboVar->itemText(i).toStdString();
      m.ComboVarChange();
    });
    binding_->Pull();
  });
  // Fires for typing and for text set by code, hence the pulling_ test. findText gives -1 for a
  // name not in the list: with entries w and gap, typing gap stores index 1 and gapx stores -1.
  connect(ComboVar, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (pulling_) return;
    m.ComboVar = text.toStdString();
    m.ComboVarIndex = ComboVar->findText(text);
  });
  connect(ComboStep, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (!pulling_) m.ComboStep = text.toStdString();
  });
  connect(EnumInterpPInSF, &QSpinBox::valueChanged, this, [this](int v) {
    if (!pulling_) m.EnumInterpPInSF = v;
  });
  binding_->OnPull([this] { Pull(); });
  m.Changed = [this] { binding_->Pull(); };
  resize(430, 330);
  binding_->Pull();
}

// Drops the callback that holds this, since the global model outlives the window.
MacroModelWindow::~MacroModelWindow() {
  FmMacroModel.Changed = nullptr;
}

// Redraws only the controls the binding does not handle; the line edits and check boxes need
// binding_->Pull(). The test on entry stops a nested pull from clearing pulling_ while the outer
// one is still writing.
void MacroModelWindow::Pull() {
  if (pulling_) return;
  pulling_ = true;
  const TFmMacroModel& m = FmMacroModel;
  QStringList names;
  for (const std::string& n : m.ComboVarItems)
    names << QString::fromStdString(n);
  QStringList now;
  for (int i = 0; i < ComboVar->count(); ++i)
    now << ComboVar->itemText(i);
  // The list is rebuilt only when the names differ, because clear() also wipes the text being
  // edited. After a rebuild the combo shows its first entry, and the comparison below puts the
  // model's text back.
  if (now != names) {
    ComboVar->clear();
    ComboVar->addItems(names);
  }
  // Writing only a differing text keeps the caret where it is while the user types.
  if (ComboVar->currentText().toStdString() != m.ComboVar)
    ComboVar->setEditText(QString::fromStdString(m.ComboVar));
  if (ComboStep->currentText().toStdString() != m.ComboStep)
    ComboStep->setEditText(QString::fromStdString(m.ComboStep));
  // The limits repeat the range set in the constructor. A model value of 2 is shown as 5 and is
  // not written back, as pulling_ is still set.
  EnumInterpPInSF->setValue(std::clamp(m.EnumInterpPInSF, 5, 10000));
  // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
  // QProgressBar ignores values outside its range, so the position is capped too: maximum 0 with
  // position 3 gives a full bar, 1 of 1.
  LMDProgressBar1->setRange(0, std::max(m.ProgressMax, 1));
  LMDProgressBar1->setValue(std::min(m.ProgressPosition, std::max(m.ProgressMax, 1)));
  pulling_ = false;
}

} // namespace quelmar
