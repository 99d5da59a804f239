/*
 * Builds a small modal dialog over a grid model and reports how it was closed. The constructor
 * creates the widgets, ties each to a model field or handler through a ModelBinding, then pulls
 * once; Show runs the dialog and turns its result into the model's codes. The handlers hold the
 * model by reference, so it must outlive the dialog.
 */
#include "editor/ui/grid_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/box_dimensions_window.h"
#include "editor/grid_window.h"
#include "frame/ui/model_binding.h"

namespace quelmar {

GridDialog::GridDialog(QWidget* parent, TGridForm1& model, int pictureWidth, int pictureHeight)
    : QDialog(parent) {
  setObjectName("GridForm1");
  setWindowTitle("Grid");
  auto* binding = new ModelBinding(this);
  auto* layout = new QVBoxLayout(this);
  auto* fit = new QCheckBox("&Fit in Grid", this);
  fit->setObjectName("CkFit");
  auto* show = new QCheckBox("&Show Grid", this);
  show->setObjectName("CbShowGrid");
  auto* form = new QFormLayout;
  auto* ex = new QLineEdit(this);
  ex->setObjectName("EGridx");
  auto* ez = new QLineEdit(this);
  ez->setObjectName("EGridz");
  form->addRow("Num. x cells", ex);
  form->addRow("Num. z cells", ez);
  layout->addWidget(fit);
  layout->addWidget(show);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("&Ok", this);
  ok->setObjectName("BOk");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("BCancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  binding->Check(
      fit, [&model] { return model.CkFit; }, [&model](bool v) { model.CkFit = v; });
  binding->Check(
      show, [&model] { return model.CbShowGrid; }, [&model](bool v) { model.CbShowGrid = v; });
  // The x count is checked against the picture's width, the z count against its height.
  binding->Edit(ex, model.EGridx, [&model, pictureWidth] { model.EGridxExit(pictureWidth); });
  binding->Edit(ez, model.EGridz, [&model, pictureHeight] { model.EGridzExit(pictureHeight); });
  // BOkClick decides: unless it leaves ModalResult at mrOk, the dialog stays open for correction.
  binding->Click(ok, [this, &model] {
    model.BOkClick();
    if (model.ModalResult == mrOk) done(mrOk);
  });
  binding->Click(cancel, [this, &model] {
    model.BCancelClick();
    done(mrCancel);
  });
  // Comes last, once every widget is bound.
  binding->Pull();
}

int GridDialog::Show(QWidget* parent, TGridForm1& model, int pictureWidth, int pictureHeight) {
  GridDialog dialog(parent, model, pictureWidth, pictureHeight);
  const int result = dialog.exec();
  // Escape or the title bar's close button ends exec() with Rejected, which callers receive as
  // mrCancel.
  return result == QDialog::Rejected ? mrCancel : result;
}

} // namespace quelmar
