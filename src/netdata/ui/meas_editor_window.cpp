/*
 * Lays out the measurement dialog and wires it in both directions to the global FmMeasEditor
 * model. Edits, clicks and list selections are stored in the model and its handlers run; the
 * model's Changed hook then calls Pull, which refills the list and sets the button states. The
 * dialog keeps no measurement data of its own, and since the hook captures it, the destructor has
 * to clear that hook.
 */
#include "netdata/ui/meas_editor_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/ui/model_binding.h"
#include "frame/ui/slot_guard.h"
#include "netdata/meas_editor_window.h"

namespace quelmar {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

} // namespace

MeasEditorWindow::MeasEditorWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("FmMeasEditor");
  setWindowTitle("Frequency Domain Measurement Editor");
  // m names an object of static storage duration, so the lambdas below may use it without
  // capturing it.
  TFmMeasEditor& m = FmMeasEditor;
  binding_ = new ModelBinding(this);

  auto* label = new QLabel("Custom Measurements", this);
  label->setObjectName("Label1");
  list_ = new QListWidget(this);
  list_->setObjectName("ListCustomMeas");
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  QPushButton* del = Button(this, "BDelete", "&Delete Custom Measurement");
  QPushButton* clear = Button(this, "BClear", "Clear all list");

  auto* group = new QGroupBox("New Measurement", this);
  group->setObjectName("GroupBox1");
  auto* identifier = new QLineEdit(group);
  identifier->setObjectName("EIdentifier");
  auto* expression = new QLineEdit(group);
  expression->setObjectName("EExpression");
  QPushButton* add = Button(group, "BAdd", "Add to List");
  auto* form = new QGridLayout(group);
  form->addWidget(new QLabel("Identifier", group), 0, 0);
  form->addWidget(identifier, 0, 1);
  form->addWidget(new QLabel("Expression ", group), 1, 0);
  form->addWidget(expression, 1, 1);
  form->addWidget(add, 2, 1, Qt::AlignRight);

  QPushButton* ok = Button(this, "BOk", "OK");
  QPushButton* help = Button(this, "BHelp", "&Help");
  help->setEnabled(false); // no help file on this platform

  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(del);
  listButtons->addWidget(clear);
  listButtons->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(ok);
  bottom->addWidget(help);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(label);
  outer->addWidget(list_, 1);
  outer->addLayout(listButtons);
  outer->addWidget(group);
  outer->addLayout(bottom);

  binding_->Edit(identifier, m.EIdentifier);
  binding_->Edit(expression, m.EExpression);
  binding_->Click(add, [] { m.BAddClick(); });
  binding_->Click(del, [] { m.BDeleteClick(); });
  binding_->Click(clear, [] { m.BClearClick(); });
  // close stays false unless BOkClick returns true, so the dialog remains open when the model
  // refuses.
  connect(ok, &QPushButton::clicked, this, [this] {
    bool close = false;
    RunGuarded([&] { close = m.BOkClick(); });
    if (close) accept();
  });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    if (list_->signalsBlocked()) return;
    // Rebuilt from nothing in ascending row order: with the second and fourth rows selected it
    // becomes {1, 3}. The current row is kept separately, as it need not be selected, and is -1
    // when there is none.
    m.ListSelection.clear();
    for (int i = 0; i < list_->count(); ++i)
      if (list_->item(i)->isSelected()) m.ListSelection.push_back(i);
    m.ListItemIndex = list_->currentRow();
    RunGuarded([] { m.ListCustomMeasClick(); });
  });
  binding_->OnPull([this, del] {
    // Clearing and reselecting would otherwise fire itemSelectionChanged, whose handler empties
    // ListSelection while the loop below is still reading it.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const std::string& line : m.ListCustomMeas)
      list_->addItem(Q(line));
    // The stored indices may come from a longer list, so those beyond the present rows are
    // skipped.
    for (int k : m.ListSelection)
      if (k >= 0 && k < list_->count()) list_->item(k)->setSelected(true);
    // NoUpdate moves the current row without touching the selection just restored; a plain
    // setCurrentRow would alter it.
    if (m.ListItemIndex >= 0 && m.ListItemIndex < list_->count())
      list_->setCurrentRow(m.ListItemIndex, QItemSelectionModel::NoUpdate);
    list_->setToolTip(Q(m.ListHint));
    del->setEnabled(m.BDeleteEnabled);
  });
  m.Changed = [this] { Pull(); };
  resize(460, 420);
  Pull();
}

MeasEditorWindow::~MeasEditorWindow() {
  FmMeasEditor.Changed = nullptr;
}

void MeasEditorWindow::Pull() {
  binding_->Pull();
}

} // namespace quelmar
