/*
 * Shows a port's impedance, terminal side and position for editing and writes them back to the
 * port on OK. The constructor registers the bindings, lets the model prepare itself with FormShow,
 * and then pulls captions, values and visibility into the widgets. On OK the model finishes its
 * fields and the port takes them over or refuses with an error text, which leaves the dialog open.
 * The result handed to the caller comes from the model, so ModalResult has to be right on each way
 * out. Model and port are held by reference and must outlive the dialog.
 */
#include "editor/ui/port_dialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/edit_shape_window.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/slot_guard.h"
#include "layout/port.h"
#include "project/layer_stack.h"

namespace quelmar {

namespace {
// Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus would
// then take the Enter key. Switching this off leaves Enter to the button marked with setDefault,
// here OK.
QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}
QLineEdit* NamedEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}
} // namespace

PortDialog::PortDialog(QWidget* parent, TPortDialog& model, TEdgePort& port)
    : QDialog(parent), model_(model), port_(port), binding_(new ModelBinding(this)) {
  setObjectName("PortDialog");
  setWindowTitle(QString::fromStdString(model.Caption));
  setFixedWidth(320);
  ModelBinding& b = *binding_;
  auto* layout = new QVBoxLayout(this);

  auto* impedance = new QHBoxLayout;
  auto* label1 = new QLabel("Re(Zo)", this);
  label1->setObjectName("Label1");
  auto* label2 = new QLabel("Im(Zo)", this);
  label2->setObjectName("Label2");
  QLineEdit* re = NamedEdit("EReZo", this);
  QLineEdit* im = NamedEdit("EImZo", this);
  impedance->addWidget(label1);
  impedance->addWidget(re);
  impedance->addWidget(new QLabel("\u03A9", this)); // ohm
  impedance->addWidget(label2);
  impedance->addWidget(im);
  impedance->addWidget(new QLabel("\u03A9", this));
  layout->addLayout(impedance);
  b.Edit(re, model.EReZo);
  b.Edit(im, model.EImZo);

  auto* direction = new QGroupBox("Positive Terminal", this);
  direction->setObjectName("RadioDirection");
  auto* directionLayout = new QHBoxLayout(direction);
  auto* group = new QButtonGroup(direction);
  // The loop index serves as button id and as index into RadioDirectionItems, so id 0 is the first
  // caption and id 1 the second, and the model must hold both. The captions are set on a pull
  // because the model may fill them only in FormShow, which runs later.
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(direction);
    radio->setObjectName(QString("RadioDirection%1").arg(i));
    group->addButton(radio, i);
    directionLayout->addWidget(radio);
    b.OnPull([radio, i, this] { radio->setText(QString::fromStdString(model_.RadioDirectionItems[i])); });
  }
  b.Radio(
      group, [this] { return model_.RadioDirectionItemIndex; },
      [this](int i) { model_.RadioDirectionItemIndex = i; });
  b.Visible(direction, [this] { return model_.RadioDirectionVisible; });
  layout->addWidget(direction);

  auto* position = new QGroupBox(this);
  position->setObjectName("GrPositionInHostCond");
  auto* positionLayout = new QHBoxLayout(position);
  QLineEdit* pos = NamedEdit("EPosition", position);
  auto* unit = new QLabel(position);
  unit->setObjectName("labUnit");
  positionLayout->addWidget(pos);
  positionLayout->addWidget(unit);
  b.Edit(pos, model.EPosition, [this] { model_.EPositionExit(); });
  b.Label(unit, [this] { return model_.labUnit; });
  b.OnPull(
      [position, this] { position->setTitle(QString::fromStdString(model_.GrPositionInHostCondCaption)); });
  b.Visible(position, [this] { return model_.GrPositionInHostCondVisible; });
  layout->addWidget(position);
  layout->addSpacing(6);

  auto* buttons = new QHBoxLayout;
  QPushButton* reference = NamedButton("Breference", "&Reference Plane", this);
  reference->setToolTip("Show dialog for reference plane");
  QPushButton* ok = NamedButton("OKBtn", "OK", this);
  ok->setDefault(true);
  QPushButton* cancel = NamedButton("CancelBtn", "Cancel", this);
  buttons->addWidget(reference);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  b.Visible(reference, [this] { return model_.BreferenceVisible; });
  b.Click(reference, [this] { FmEditShape.BreferenceClick(model_); });
  connect(ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { Ok(); }); });
  // The reject stands outside the guarded call, as a separate step after the model has been told.
  connect(cancel, &QPushButton::clicked, this, [this] {
    RunGuarded([this] { model_.CancelClick(); });
    reject();
  });

  // FormShow must precede the pull, which copies the captions and visibility flags to the widgets.
  // The height is taken last because a layout leaves hidden widgets out of its size hint.
  model.FormShow(LengthUnitName());
  b.Pull();
  // As tall as the parts this port shows: an edge port has neither terminal nor position, and
  // a fixed height would leave their place as an empty band above the buttons.
  setFixedHeight(sizeHint().height());
}

// Closes the dialog only if the port accepts the values. The order matters: the position is
// completed first, then the model's OK step runs, and only then does the port read the model.
void PortDialog::Ok() {
  // The position typed last counts even when the field was not left.
  model_.EPositionExit();
  model_.OKClick();
  std::string error;
  if (!port_.ApplyPortDialog(model_, error)) {
    // Takes back the OK result. If the user now leaves with Esc, which calls reject without
    // CancelClick, Show finds 0 and reports 2 rather than a stale OK.
    model_.ModalResult = 0;
    QMessageBox::critical(this, "Error", QString::fromStdString(error));
    return;
  }
  accept();
}

// The return value of exec is ignored in favour of the model's result. A ModalResult of 0 means
// that no button settled the matter, as when the window is simply closed, and counts as 2
// (Cancel); 1 is returned as it is.
int PortDialog::Show(QWidget* parent, TPortDialog& model, TEdgePort& port) {
  PortDialog dialog(parent, model, port);
  dialog.exec();
  return model.ModalResult == 0 ? 2 : model.ModalResult;
}

} // namespace quelmar
