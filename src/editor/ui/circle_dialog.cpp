/*
 * Builds the Qt form for a circle-like item and ties it to its model. Rows that belong to some
 * tools alone sit in panels of their own, whose visibility comes from the model, and the
 * fixed-size layout shrinks or grows with them. OK asks the model to check the input and closes
 * just on success, while Cancel tells the model and closes. After the first Pull the constructor
 * measures the row labels and gives the separate grids equal columns, so that they line up.
 */
#include "editor/ui/circle_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "editor/circle_window.h"
#include "frame/ui/dialog_widgets.h"
#include "frame/ui/model_binding.h"
#include "platform/dialogs.h"

namespace quelmar {

namespace {

// Shared by the unit labels and the third column of each grid, so the column keeps its width even
// when a unit text is short.
constexpr int UnitColumnWidth = 30;

// The object name has a use in this dialog: the constructor looks these labels up again by name to
// bind their texts, so each name has to be unique among its labels.
QLabel* UnitLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setMinimumWidth(UnitColumnWidth);
  return label;
}

} // namespace

CircleDialog::CircleDialog(QWidget* parent, TFmCircleDLG& model)
    : QDialog(parent), model_(model), binding_(new ModelBinding(this)) {
  setObjectName("FmCircleDLG");
  setWindowTitle(QString::fromStdString(model.Caption));
  auto* layout = new QVBoxLayout(this);
  // Each tool shows only its own rows, and "Set Center" adds the centre's: the dialog follows
  // them instead of leaving the largest form's empty space below.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  auto* main = new QGridLayout;
  auto* labRadius = new QLabel(this);
  labRadius->setObjectName("LabRadius");
  QLineEdit* radius = NamedEdit("ERadius", this);
  main->addWidget(labRadius, 0, 0);
  main->addWidget(radius, 0, 1);
  main->addWidget(UnitLabel("LabUnit", this), 0, 2);
  QLineEdit* divisions = NamedEdit("Ediv", this);
  main->addWidget(new QLabel("Circle Divisions (Approx. to polygon)", this), 1, 0);
  main->addWidget(divisions, 1, 1);
  layout->addLayout(main);

  auto* strip = new QWidget(this);
  strip->setObjectName("PanStrip");
  auto* stripRow = new QGridLayout(strip);
  // The panel's own margins would push its rows inward and break the column alignment with the
  // grid above.
  stripRow->setContentsMargins(0, 0, 0, 0);
  QLineEdit* width = NamedEdit("Ewidth", strip);
  stripRow->addWidget(new QLabel("Strip width", strip), 0, 0);
  stripRow->addWidget(width, 0, 1);
  stripRow->addWidget(UnitLabel("LabUnit1", strip), 0, 2);
  layout->addWidget(strip);

  auto* spiral = new QWidget(this);
  spiral->setObjectName("PanelSpiral");
  auto* spiralRows = new QGridLayout(spiral);
  spiralRows->setContentsMargins(0, 0, 0, 0);
  QLineEdit* turns = NamedEdit("ETurns", spiral);
  QLineEdit* spacing = NamedEdit("ESpacing", spiral);
  spiralRows->addWidget(new QLabel("Number of turns", spiral), 0, 0);
  spiralRows->addWidget(turns, 0, 1);
  spiralRows->addWidget(new QLabel("Spacing", spiral), 1, 0);
  spiralRows->addWidget(spacing, 1, 1);
  spiralRows->addWidget(UnitLabel("LabUnit2", spiral), 1, 2);
  layout->addWidget(spiral);

  auto* angles = new QGroupBox("Angle (Deg)", this);
  angles->setObjectName("GAngle");
  auto* angleRow = new QHBoxLayout(angles);
  QLineEdit* start = NamedEdit("EangStart", angles);
  QLineEdit* stop = NamedEdit("EAngStop", angles);
  angleRow->addWidget(new QLabel("Start", angles));
  angleRow->addWidget(start);
  angleRow->addWidget(new QLabel("Stop", angles));
  angleRow->addWidget(stop);
  layout->addWidget(angles);

  auto* setCenter = new QCheckBox("&Set Center", this);
  setCenter->setObjectName("CBSetCenter1");
  layout->addWidget(setCenter);
  auto* center = new QGroupBox("Center Coord.", this);
  center->setObjectName("GroupCenter");
  auto* centerRow = new QHBoxLayout(center);
  QLineEdit* cx = NamedEdit("Ex", center);
  QLineEdit* cz = NamedEdit("Ez", center);
  centerRow->addWidget(new QLabel("x", center));
  centerRow->addWidget(cx);
  centerRow->addWidget(new QLabel("z", center));
  centerRow->addWidget(cz);
  layout->addWidget(center);
  layout->addSpacing(6);

  auto* buttons = new QHBoxLayout;
  QPushButton* ok = NamedButton("OKBtn", "OK", this);
  ok->setDefault(true);
  QPushButton* cancel = NamedButton("CancelBtn", "Cancel", this);
  QPushButton* help = NamedButton("BHelp", "&Help", this);
  buttons->addStretch();
  for (QPushButton* b : {ok, cancel, help})
    buttons->addWidget(b);
  layout->addLayout(buttons);

  binding_->Label(labRadius, [&model] { return model.LabRadius; });
  // findChild searches the whole widget tree and returns null for an unknown name, so these names
  // must match those given to UnitLabel above.
  binding_->Label(findChild<QLabel*>("LabUnit"), [&model] { return model.LabUnit; });
  binding_->Label(findChild<QLabel*>("LabUnit1"), [&model] { return model.LabUnit1; });
  binding_->Label(findChild<QLabel*>("LabUnit2"), [&model] { return model.LabUnit2; });
  binding_->Edit(radius, model.ERadius, [&model] { model.ERadiusExit(); });
  binding_->Edit(divisions, model.Ediv, [&model] { model.EdivExit(); });
  binding_->Edit(width, model.Ewidth);
  binding_->Edit(turns, model.ETurns);
  binding_->Edit(spacing, model.ESpacing);
  binding_->Edit(start, model.EangStart);
  binding_->Edit(stop, model.EAngStop);
  binding_->Edit(cx, model.Ex);
  binding_->Edit(cz, model.Ez);
  binding_->Check(
      setCenter, [&model] { return model.CBSetCenter1; }, [&model](bool v) { model.SetSetCenter(v); });
  binding_->Visible(strip, [&model] { return model.PanStripVisible; });
  binding_->Visible(spiral, [&model] { return model.PanelSpiralVisible; });
  binding_->Visible(angles, [&model] { return model.GAngleVisible; });
  binding_->Visible(center, [&model] { return model.GroupCenterVisible; });
  binding_->Click(ok, [this] {
    // When the model refuses, done() is not reached and the dialog stays open.
    if (model_.OKBtnClick()) done(mrOk);
  });
  binding_->Click(cancel, [this] {
    model_.CancelBtnClick();
    done(mrCancel);
  });
  // This has to come before the measuring below: labRadius has no text until the model supplies
  // it, and an empty label would count with too small a width.
  binding_->Pull();

  // The rows stand in three panels that each tool shows or hides, but they read as one form:
  // every panel's labels, edits and units share the same columns.
  const std::vector<QGridLayout*> grids{main, stripRow, spiralRows};
  int labelWidth = 0;
  // The widest label in the first column of the three grids wins: widths of 60, 180 and 90 give
  // 180 for each grid. The label is asked directly, and its size hint does not depend on whether
  // its panel is shown, so switching tools does not move the columns. Cells without an item are
  // skipped, as itemAtPosition returns null for them.
  for (QGridLayout* grid : grids)
    for (int row = 0; row < grid->rowCount(); ++row)
      if (QLayoutItem* item = grid->itemAtPosition(row, 0); item && item->widget())
        labelWidth = std::max(labelWidth, item->widget()->sizeHint().width());
  for (QGridLayout* grid : grids) {
    grid->setColumnMinimumWidth(0, labelWidth);
    grid->setColumnMinimumWidth(2, UnitColumnWidth);
    // Spare width goes to the edits, not to the labels or units.
    grid->setColumnStretch(1, 1);
  }
}

int CircleDialog::Show(QWidget* parent, TFmCircleDLG& model) {
  return ShowModalDialog<CircleDialog>(parent, model);
}

} // namespace quelmar
