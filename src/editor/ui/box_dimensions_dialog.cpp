/*
 * Builds the Qt form for a dimensions model and keeps the two in step while the form runs modally.
 * The constructor lays out the widgets, registers the ties between widgets and model with a
 * ModelBinding, and ends with a Pull that fills the form. User input goes to the model's handlers,
 * and later pulls bring back texts, lists and what is visible or enabled. Buttons that end the
 * dialog go through Close, which runs a model handler and closes with the model's ModalResult. The
 * lambdas hold the model by reference, so it has to outlive the dialog.
 */
#include "editor/ui/box_dimensions_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "editor/box_dimensions_window.h"
#include "frame/ui/dialog_widgets.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/slot_guard.h"

namespace quelmar {

BoxDimensionsDialog::BoxDimensionsDialog(QWidget* parent, TDLGBoxDim& model)
    : QDialog(parent), model_(model), binding_(new ModelBinding(this)) {
  setObjectName("DLGBoxDim");
  setWindowTitle(QString::fromStdString(model.Caption));
  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  columns->addLayout(left);
  layout->addLayout(columns);
  auto* group = new QGroupBox("Dimensions", this);
  group->setObjectName("GroupBox1");
  auto* form = new QFormLayout(group);
  QLineEdit* ea = NamedEdit("Ea", group);
  QLineEdit* eb = NamedEdit("Eb", group);
  form->addRow("x :", ea);
  form->addRow("z:", eb);
  left->addWidget(group);

  // The shape command's position (with the far edges) and its right-hand panel.
  auto* position = new QGroupBox("Position  (Top left corner)", this);
  position->setObjectName("GroupPosition");
  auto* positionForm = new QFormLayout(position);
  QLineEdit* ex = NamedEdit("Eposx", position);
  QLineEdit* ez = NamedEdit("Eposy", position);
  positionForm->addRow("x :", ex);
  positionForm->addRow("z:", ez);
  auto* rightX = new QLabel(position);
  rightX->setObjectName("LabRightx");
  auto* bottomZ = new QLabel(position);
  bottomZ->setObjectName("Labrighty");
  positionForm->addRow(rightX);
  positionForm->addRow(bottomZ);
  left->addWidget(position);
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::StyledPanel);
  auto* panelForm = new QFormLayout(panel);
  QLineEdit* dx = NamedEdit("Disx", panel);
  QLineEdit* dz = NamedEdit("Disz", panel);
  QPushButton* displace = NamedButton("BDisplace", "&Displace", panel);
  displace->setToolTip("Displace Object");
  QPushButton* mesh = NamedButton("BMesh", "&Mesh Op.", panel);
  mesh->setToolTip("Mesh Options");
  QPushButton* resistivity = NamedButton("BResistivity", "R&esistivity", panel);
  resistivity->setToolTip("Resistivity/Material Specifications");
  auto* where = new QComboBox(panel);
  where->setObjectName("ComboWhere");
  QPushButton* round = NamedButton("BRound", "&Round Dim", panel);
  panelForm->addRow("Dx :", dx);
  panelForm->addRow("Dz :", dz);
  panelForm->addRow(displace);
  panelForm->addRow(mesh);
  panelForm->addRow(resistivity);
  panelForm->addRow("in Layer", where);
  panelForm->addRow(round);
  columns->addWidget(panel);

  auto* units = new QHBoxLayout;
  auto* combo = new QComboBox(this);
  combo->setObjectName("ComboBox1");
  auto* metric = new QCheckBox("Metric", this);
  metric->setObjectName("CbMetric");
  units->addWidget(new QLabel("Units", this));
  units->addWidget(combo);
  units->addWidget(metric);
  left->addLayout(units);

  auto* buttons = new QHBoxLayout;
  QPushButton* ok = NamedButton("OKBtn", "OK", this);
  ok->setDefault(true);
  QPushButton* apply = NamedButton("ApplyButton", "Apply", this);
  QPushButton* cancel = NamedButton("CancelBtn", "Cancel", this);
  QPushButton* help = NamedButton("BHelp", "&Help", this);
  for (QPushButton* b : {ok, apply, cancel, help})
    buttons->addWidget(b);
  layout->addLayout(buttons);

  binding_->Edit(ea, model.Ea, [&model] { model.EaExit(); });
  binding_->Edit(eb, model.Eb, [&model] { model.EbExit(); });
  binding_->Check(
      metric, [&model] { return model.CbMetric; }, [&model](bool v) { model.SetMetric(v); });
  binding_->OnPull([combo, &model, group] {
    // Without the blocker, clear() on a filled list would emit an index of -1, and the slot
    // connected below would write it into the model before setCurrentIndex reads the model's
    // index; the slot's own Pull would also start inside this one.
    QSignalBlocker block(combo);
    QStringList items;
    for (const std::string& s : model.ComboBox1Items)
      items << QString::fromStdString(s);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(model.ComboBox1ItemIndex);
    group->setEnabled(model.GroupBox1Enabled);
  });
  binding_->Edit(ex, model.Eposx, [&model] { model.EposxExit(); });
  binding_->Edit(ez, model.Eposy, [&model] { model.EposyExit(); });
  binding_->Edit(dx, model.Disx);
  binding_->Edit(dz, model.Disz);
  binding_->Click(displace, [&model] { model.BDisplaceClick(); });
  // Widget pointers are captured by value because they are locals of the constructor, while pulls
  // go on for the dialog's whole life.
  binding_->OnPull([=, &model] {
    position->setVisible(model.GroupPositionVisible);
    position->setEnabled(model.GroupPositionEnabled);
    rightX->setText(QString::fromStdString(model.LabRightx));
    rightX->setVisible(model.LabRightxVisible);
    bottomZ->setText(QString::fromStdString(model.Labrighty));
    bottomZ->setVisible(model.LabrightyVisible);
    panel->setVisible(model.Panel1Visible);
    // Refilling the layer list passes through index -1 and then 0, which the slot below would
    // store as the user's choice.
    QSignalBlocker block(where);
    where->clear();
    for (const std::string& item : model.ComboWhereItems)
      where->addItem(QString::fromStdString(item));
    where->setCurrentIndex(model.ComboWhereItemIndex);
    where->setEnabled(model.ComboWhereEnabled);
    resistivity->setEnabled(model.BResistivityEnabled);
    displace->setEnabled(model.BDisplaceEnabled);
  });
  connect(where, &QComboBox::currentIndexChanged, this,
          [&model](int index) { model.ComboWhereItemIndex = index; });
  // Rounding ends the dialog as well, so it goes through Close and not through the binding's Click
  // as Displace does.
  connect(round, &QPushButton::clicked, this, [this] { Close(&TDLGBoxDim::BRoundClick); });
  binding_->Click(mesh, [&model] { model.BMeshClick(); });
  binding_->Click(resistivity, [&model] { model.BResistivityClick(); });
  connect(combo, &QComboBox::currentIndexChanged, this, [this, &model](int index) {
    // The index has to be stored before ComboBox1Change runs, as that handler takes no argument
    // and can learn the choice from the model alone. The Pull after it refreshes the form from
    // whatever the handler changed.
    RunGuarded([&] {
      model.ComboBox1ItemIndex = index;
      model.ComboBox1Change();
    });
    binding_->Pull();
  });
  connect(ok, &QPushButton::clicked, this, [this] { Close(&TDLGBoxDim::OKBtnClick); });
  connect(apply, &QPushButton::clicked, this, [this] { Close(&TDLGBoxDim::ApplyButtonClick); });
  connect(cancel, &QPushButton::clicked, this, [this] { Close(&TDLGBoxDim::CancelBtnClick); });
  binding_->Pull();
}

// The member function pointer lets one routine serve the closing buttons. The result is read after
// the handler has run, so a value the handler sets is the one that closes the dialog.
void BoxDimensionsDialog::Close(void (TDLGBoxDim::*press)()) {
  RunGuarded([this, press] { (model_.*press)(); });
  done(model_.ModalResult);
}

int BoxDimensionsDialog::Show(QWidget* parent, TDLGBoxDim& model) {
  BoxDimensionsDialog dialog(parent, model);
  const int result = dialog.exec();
  // Escape and the window's close button end exec() with Rejected, which is 0, without passing
  // through a model handler; callers get mrCancel for that. A model result of 0 is reported the
  // same way.
  return result == QDialog::Rejected ? mrCancel : result;
}

} // namespace quelmar
