/*
 * Builds the polygon dialog's widgets and ties them to the fields and methods of the model, which
 * does the work behind the buttons. The constructor first lays out two columns, then registers
 * bindings and signal handlers, and last pulls the model's state into the widgets. From then on a
 * choice or click goes to the model first, and a pull brings back what the model changed, such as
 * the coordinates of a newly chosen vertex. The handlers hold a reference to the model, so it has
 * to outlive the dialog.
 */
#include "editor/ui/polygon_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "editor/box_dimensions_window.h"
#include "editor/polygon_window.h"
#include "frame/ui/dialog_widgets.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/slot_guard.h"
#include "platform/dialogs.h"

namespace quelmar {

PolygonDialog::PolygonDialog(QWidget* parent, TDlgPolygon& model)
    : QDialog(parent), model_(model), binding_(new ModelBinding(this)) {
  setObjectName("DlgPolygon");
  setWindowTitle(QString::fromStdString(model.Caption));
  auto* columns = new QHBoxLayout(this);
  // Created without a parent because addLayout below hands it to the outer row, which owns it from
  // then on.
  auto* left = new QVBoxLayout;
  columns->addLayout(left);

  auto* points = new QGroupBox("Points", this);
  points->setObjectName("GroupVert");
  auto* pointGrid = new QGridLayout(points);
  QComboBox* vertex = NamedList("CNumPoint", points);
  QLineEdit* ex = NamedEdit("Ex", points);
  QLineEdit* ez = NamedEdit("Ez", points);
  QPushButton* add = NamedButton("BAdd", "Add Point", points);
  QPushButton* del = NamedButton("BDelete", "Delete Current Point", points);
  pointGrid->addWidget(new QLabel("Vertex number", points), 0, 0);
  pointGrid->addWidget(vertex, 0, 1);
  pointGrid->addWidget(new QLabel("x", points), 1, 0);
  pointGrid->addWidget(ex, 1, 1);
  pointGrid->addWidget(new QLabel("z", points), 2, 0);
  pointGrid->addWidget(ez, 2, 1);
  pointGrid->addWidget(add, 3, 0);
  pointGrid->addWidget(del, 3, 1);
  left->addWidget(points);

  auto* close = new QGroupBox("Delete Points closer than", this);
  close->setObjectName("GroupDel");
  auto* closeRow = new QHBoxLayout(close);
  QLineEdit* distance = NamedEdit("EDelx", close);
  QPushButton* erase = NamedButton("BErase", "Delete Pts", close);
  closeRow->addWidget(new QLabel("distance", close));
  closeRow->addWidget(distance);
  closeRow->addWidget(erase);
  left->addWidget(close);
  QPushButton* collinear = NamedButton("BDeleteCollinear", "&Delete Collinear Points", this);
  left->addWidget(collinear);

  auto* unitRow = new QHBoxLayout;
  QComboBox* units = NamedList("ComboBox1", this);
  auto* metric = new QCheckBox("Metric", this);
  metric->setObjectName("CbMetric");
  unitRow->addWidget(new QLabel("Units", this));
  unitRow->addWidget(units);
  unitRow->addWidget(metric);
  left->addLayout(unitRow);

  auto* buttons = new QHBoxLayout;
  QPushButton* ok = NamedButton("OKBtn", "OK", this);
  ok->setDefault(true);
  QPushButton* apply = NamedButton("ApplyButton", "Apply", this);
  QPushButton* cancel = NamedButton("CancelBtn", "Cancel", this);
  QPushButton* help = NamedButton("BHelp", "&Help [F1]", this);
  for (QPushButton* b : {ok, apply, cancel, help})
    buttons->addWidget(b);
  left->addLayout(buttons);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  auto* right = new QGridLayout(panel);
  QLineEdit* disx = NamedEdit("Disx", panel);
  QLineEdit* disz = NamedEdit("Disz", panel);
  QPushButton* displace = NamedButton("BDisplace", "&Displace", panel);
  displace->setToolTip("Displace Object");
  QPushButton* mesh = NamedButton("BMesh", "&Mesh Op.", panel);
  mesh->setToolTip("Mesh Options");
  // The mnemonic sits on the e (Alt+E) because Alt+R belongs to the Round Dim button further down.
  QPushButton* resistivity = NamedButton("BResistivity", "R&esistivity", panel);
  resistivity->setToolTip("Resistivity/Material Specifications");
  QComboBox* where = NamedList("ComboWhere", panel);
  QPushButton* round = NamedButton("BRound", "&Round Dim", panel);
  right->addWidget(new QLabel("x :", panel), 0, 0);
  right->addWidget(disx, 0, 1);
  right->addWidget(new QLabel("z :", panel), 1, 0);
  right->addWidget(disz, 1, 1);
  right->addWidget(displace, 2, 0, 1, 2);
  right->addWidget(mesh, 3, 0, 1, 2);
  right->addWidget(resistivity, 4, 0, 1, 2);
  right->addWidget(new QLabel("in Layer", panel), 5, 0);
  right->addWidget(where, 5, 1);
  right->addWidget(round, 6, 0, 1, 2);
  // Rows 0 to 6 hold the controls. The empty row 7 takes all spare height, which keeps them packed
  // at the top when the dialog grows.
  right->setRowStretch(7, 1);
  columns->addWidget(panel);

  // The coordinate fields pass an exit handler as well, so the model can act on a finished entry;
  // the distance and displacement fields below only hand over their text.
  binding_->Edit(ex, model.Ex, [&model] { model.ExExit(); });
  binding_->Edit(ez, model.Ez, [&model] { model.EzExit(); });
  binding_->Edit(distance, model.EDelx);
  binding_->Edit(disx, model.Disx);
  binding_->Edit(disz, model.Disz);
  // The new state is stored before CbMetricClick runs, since that method takes no argument and can
  // learn the state only from the model.
  binding_->Check(
      metric, [&model] { return model.CbMetric; },
      [&model](bool v) {
        model.CbMetric = v;
        model.CbMetricClick();
      });
  // The widget pointers are captured by value because these locals end with the constructor, while
  // the callback runs again on later pulls. Items and index are passed together so that a list and
  // its current entry stay in step.
  binding_->OnPull([vertex, units, where, &model] {
    FillList(vertex, model.CNumPointItems, model.CNumPointIndex);
    FillList(units, model.ComboBox1Items, model.ComboBox1ItemIndex);
    FillList(where, model.ComboWhereItems, model.ComboWhereIndex);
  });
  // The pull follows the model call so that the coordinate fields show the vertex just selected;
  // in the other order they would still show the previous one.
  connect(vertex, &QComboBox::currentIndexChanged, this, [this, &model](int i) {
    RunGuarded([&] { model.SelectVertex(i); });
    binding_->Pull();
  });
  // Index first, then the change method, which gets no argument. The pull afterwards shows
  // whatever the model rewrote for the new unit.
  connect(units, &QComboBox::currentIndexChanged, this, [this, &model](int i) {
    RunGuarded([&] {
      model.ComboBox1ItemIndex = i;
      model.ComboBox1Change();
    });
    binding_->Pull();
  });
  // Only stores the index. No model method runs here, so nothing has to be pulled back.
  connect(where, &QComboBox::currentIndexChanged, this, [&model](int i) { model.ComboWhereIndex = i; });
  binding_->Click(add, [&model] { model.BAddClick(); });
  binding_->Click(del, [&model] { model.BDeleteClick(); });
  // Erasing can end the dialog: when the model leaves mrCancel in ModalResult, the dialog closes
  // with that code, otherwise it stays open.
  binding_->Click(erase, [this] {
    model_.BEraseClick();
    if (model_.ModalResult == mrCancel) done(mrCancel);
  });
  binding_->Click(collinear, [&model] { model.BDeleteCollinearClick(); });
  binding_->Click(displace, [&model] { model.BDisplaceClick(); });
  binding_->Click(mesh, [&model] { model.BMeshClick(); });
  binding_->Click(resistivity, [&model] { model.BResistivityClick(); });
  binding_->Click(round, [&model] { model.BRoundClick(); });
  // A false result keeps the dialog open, so the user can correct the entries. Apply below follows
  // the same rule but closes with mrApply, which lets the caller tell the two apart.
  binding_->Click(ok, [this] {
    if (model_.OKBtnClick()) done(mrOk);
  });
  binding_->Click(apply, [this] {
    if (model_.ApplyButtonClick()) done(mrApply);
  });
  // Cancel closes without asking the model for consent, but tells it first, so its own cancel step
  // is finished before the modal loop ends.
  binding_->Click(cancel, [this] {
    model_.CancelBtnClick();
    done(mrCancel);
  });
  // Has to come after all the bindings above, because a pull reaches only what is already
  // registered.
  binding_->Pull();
  // Lets the model react to its current vertex as if it had just been chosen; the second pull then
  // shows what this call changed.
  model.CNumPointChange();
  binding_->Pull();
}

int PolygonDialog::Show(QWidget* parent, TDlgPolygon& model) {
  return ShowModalDialog<PolygonDialog>(parent, model);
}

} // namespace quelmar
