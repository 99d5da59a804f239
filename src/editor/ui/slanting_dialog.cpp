/*
 * Shows the angle, corner position and size of a slanting conductor and keeps them in step with
 * the model through bindings. One local helper builds both the position and the size group, since
 * they differ only in names, captions and bound fields. The widgets are filled by a single pull
 * once all bindings exist. OK and Cancel merely close with their result code.
 */
#include "editor/ui/slanting_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "editor/slanting_window.h"
#include "frame/ui/dialog_widgets.h"
#include "frame/ui/model_binding.h"
#include "platform/dialogs.h"

namespace quelmar {

SlantingDialog::SlantingDialog(QWidget* parent, TFmSlantingDialog& model)
    : QDialog(parent), binding_(new ModelBinding(this)) {
  setObjectName("FmSlantingDialog");
  setWindowTitle(QString::fromStdString(model.Caption));
  resize(400, 217);
  auto* layout = new QVBoxLayout(this);
  auto* bevel = new QFrame(this);
  bevel->setObjectName("Bevel1");
  bevel->setFrameShape(QFrame::StyledPanel);
  auto* inner = new QVBoxLayout(bevel);
  auto* angleRow = new QHBoxLayout;
  QLineEdit* angle = NamedEdit("EAngle", bevel);
  angleRow->addWidget(new QLabel("Angle", bevel));
  angleRow->addWidget(angle);
  angleRow->addWidget(new QLabel("Deg", bevel));
  inner->addLayout(angleRow);

  // Builds one group with an x and a z row, each made of a field and a unit label, and binds them.
  // The unit texts are captured by reference, which stays valid after the helper returns because
  // they refer to members of the model, not to locals. The model must therefore outlive the
  // dialog.
  const auto group = [&](const char* name, const char* title, const char* ex, const char* ez, const char* ux,
                         const char* uz, TEditField& fx, TEditField& fz, std::string& lx, std::string& lz) {
    auto* box = new QGroupBox(title, bevel);
    box->setObjectName(name);
    auto* grid = new QGridLayout(box);
    QLineEdit* x = NamedEdit(ex, box);
    QLineEdit* z = NamedEdit(ez, box);
    auto* unitX = new QLabel(box);
    unitX->setObjectName(ux);
    auto* unitZ = new QLabel(box);
    unitZ->setObjectName(uz);
    grid->addWidget(new QLabel("x", box), 0, 0);
    grid->addWidget(x, 0, 1);
    grid->addWidget(unitX, 0, 2);
    grid->addWidget(new QLabel("z", box), 1, 0);
    grid->addWidget(z, 1, 1);
    grid->addWidget(unitZ, 1, 2);
    binding_->Edit(x, fx);
    binding_->Edit(z, fz);
    binding_->Label(unitX, [&lx] { return lx; });
    binding_->Label(unitZ, [&lz] { return lz; });
    return box;
  };
  auto* groups = new QHBoxLayout;
  groups->addWidget(group("Gvertex", "Bottom left vertex position", "Epx", "Epz", "Labunit1", "Labunit2",
                          model.Epx, model.Epz, model.Labunit1, model.Labunit2));
  // The fourth label is spelled LabUnit4 with a capital U, both as object name and as model
  // member, unlike the other three.
  groups->addWidget(group("GSize", "Dimensions", "EDx", "EDz", "Labunit3", "LabUnit4", model.EDx, model.EDz,
                          model.Labunit3, model.LabUnit4));
  inner->addLayout(groups);
  layout->addWidget(bevel);

  auto* buttons = new QHBoxLayout;
  QPushButton* ok = NamedButton("OKBtn", "OK", this);
  ok->setDefault(true);
  QPushButton* cancel = NamedButton("CancelBtn", "Cancel", this);
  QPushButton* help = NamedButton("HelpBtn", "&Help", this);
  buttons->addStretch();
  for (QPushButton* b : {ok, cancel, help})
    buttons->addWidget(b);
  layout->addLayout(buttons);

  binding_->Edit(angle, model.EAngle);
  // Closes at once without calling a model method, so checking the entered values is left to
  // whoever receives mrOk.
  binding_->Click(ok, [this] { done(mrOk); });
  binding_->Click(cancel, [this] { done(mrCancel); });
  // Comes last because the fields and unit labels are empty until a pull copies the model's texts
  // into them.
  binding_->Pull();
}

int SlantingDialog::Show(QWidget* parent, TFmSlantingDialog& model) {
  return ShowModalDialog<SlantingDialog>(parent, model);
}

} // namespace quelmar
