/*
 * Builds the translate dialog and ties its widgets to a TFmDialogTransl, which holds the values
 * and decides whether the dialog may close. User input is written to the model through binding_
 * and the two list connections; Pull goes the other way and brings the widgets up to the model's
 * state. Ok, Apply and Cancel each close with their own modal result.
 */
#include "editor/ui/translate_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "editor/box_dimensions_window.h"
#include "editor/translate_window.h"
#include "frame/ui/dialog_widgets.h"
#include "frame/ui/model_binding.h"
#include "platform/dialogs.h"

namespace quelmar {

// The model is held by reference here and in the lambdas below, so it must outlive the dialog. The
// binding is created with the dialog as its parent.
TranslateDialog::TranslateDialog(QWidget* parent, TFmDialogTransl& model)
    : QDialog(parent), model_(model), binding_(new ModelBinding(this)) {
  setObjectName("FmDialogTransl");
  setWindowTitle(QString::fromStdString(model.Caption));
  // Sized from its contents: a fixed height left the spare room as a band in the group.
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* layers = new QGridLayout;
  QComboBox* from = NamedList("ComboWhereFrom", this);
  QComboBox* to = NamedList("ComboWhereTo", this);
  layers->addWidget(new QLabel("From layer", this), 0, 0);
  layers->addWidget(from, 0, 1);
  layers->addWidget(new QLabel("To layer", this), 0, 2);
  layers->addWidget(to, 0, 3);
  layout->addLayout(layers);
  auto* shift = new QGroupBox("Translation", this);
  auto* shiftRow = new QHBoxLayout(shift);
  QLineEdit* dx = NamedEdit("Disx", shift);
  QLineEdit* dz = NamedEdit("Disz", shift);
  auto* unit = new QLabel(shift);
  unit->setObjectName("LabUnit");
  shiftRow->addWidget(new QLabel("Dx :", shift));
  shiftRow->addWidget(dx);
  shiftRow->addWidget(new QLabel("Dz :", shift));
  shiftRow->addWidget(dz);
  shiftRow->addWidget(unit);
  layout->addWidget(shift);
  auto* copy = new QCheckBox("Make a &Copy", this);
  copy->setObjectName("CBCopy");
  layout->addWidget(copy);
  auto* buttons = new QHBoxLayout;
  QPushButton* ok = NamedButton("BOk", "&Ok", this);
  ok->setDefault(true);
  QPushButton* apply = NamedButton("BApply", "&Apply", this);
  QPushButton* cancel = NamedButton("BCancel", "Cancel", this);
  QPushButton* help = NamedButton("BHelp", "&Help", this);
  buttons->addStretch();
  for (QPushButton* b : {ok, apply, cancel, help})
    buttons->addWidget(b);
  layout->addLayout(buttons);

  binding_->Edit(dx, model.Disx, [&model] { model.DisxExit(); });
  binding_->Edit(dz, model.Disz, [&model] { model.DiszExit(); });
  binding_->Label(unit, [&model] { return model.LabUnit; });
  binding_->Check(
      copy, [&model] { return model.CBCopy; }, [&model](bool v) { model.CBCopy = v; });
  // Items and selection are refilled together on a pull, so the index is applied to the list it
  // belongs to.
  binding_->OnPull([from, to, &model] {
    FillList(from, model.ComboWhereFromItems, model.ComboWhereFromIndex);
    FillList(to, model.ComboWhereToItems, model.ComboWhereToIndex);
  });
  // The choice goes straight to the model, without waiting for Ok. Qt reports -1 when nothing is
  // selected, so the model's index can be -1.
  connect(from, &QComboBox::currentIndexChanged, this, [&model](int i) { model.ComboWhereFromIndex = i; });
  connect(to, &QComboBox::currentIndexChanged, this, [&model](int i) { model.ComboWhereToIndex = i; });
  // The dialog closes only if the model returns true; on false it stays open with the entries as
  // they are.
  binding_->Click(ok, [this] {
    if (model_.BOkClick()) done(mrOk);
  });
  // Apply closes the dialog too, but with mrApply, so the caller can tell it from Ok.
  binding_->Click(apply, [this] {
    if (model_.BApplyClick()) done(mrApply);
  });
  binding_->Click(cancel, [this] {
    model_.BCancelClick();
    done(mrCancel);
  });
  // Comes last, after all the bindings and the OnPull handler are registered, so that this first
  // pull fills every bound widget.
  binding_->Pull();
}

int TranslateDialog::Show(QWidget* parent, TFmDialogTransl& model) {
  return ShowModalDialog<TranslateDialog>(parent, model);
}

} // namespace quelmar
