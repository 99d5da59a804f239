/*
 * Binds Qt widgets to two model objects that hold the whole state of the import and export
 * dialogs. A user action travels from a widget's signal to Run, which writes the model field,
 * calls the model's handler where there is one, and then has Pull copy the model back into the
 * widgets. Filling widgets can emit the very signals that lead to Run, so pulling_ makes Run
 * return at once while Pull is working. The constructors create the widgets before their first
 * Pull, which dereferences all the widget pointers. Edits reach the model as they are made, not
 * when the dialog is accepted.
 */
#include "cadexchange/ui/exchange_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "cadexchange/exchange_dialogs.h"
#include "frame/ui/slot_guard.h"
#include "platform/dialogs.h"

namespace quelmar {

namespace {

// The strings are taken as UTF-8, which is how QString::fromStdString reads them; FillList's
// comparison converts back the same way.
QStringList Items(const std::vector<std::string>& items) {
  QStringList list;
  for (const std::string& s : items)
    list << QString::fromStdString(s);
  return list;
}

// Returns the pointer it was given with its concrete type, so a widget can be created, named and
// placed in a layout in one expression.
template <class W> W* Named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

// Rebuilds the rows only when a text differs, so a refresh that merely moves the selection keeps
// the items and the scroll position. The count is compared first because the lambda uses the
// list's row to index items: only equal counts keep that index in range.
void FillList(QListWidget* list, const std::vector<std::string>& items, int current) {
  if (list->count() != static_cast<int>(items.size()) || [&] {
        for (int i = 0; i < list->count(); ++i)
          if (list->item(i)->text().toStdString() != items[static_cast<std::size_t>(i)]) return true;
        return false;
      }()) {
    list->clear();
    list->addItems(Items(items));
  }
  // Set even when the rows were kept, since the model may have moved the selection alone. An index
  // of -1 leaves no row current.
  list->setCurrentRow(current);
}

// The combo box counterpart of FillList: the present texts are gathered and compared as a whole,
// and the entries are replaced only on a difference. Clearing resets the current index, so the
// index is set last; -1 shows no choice.
void FillCombo(QComboBox* combo, const std::vector<std::string>& items, int current) {
  const QStringList wanted = Items(items);
  QStringList have;
  for (int i = 0; i < combo->count(); ++i)
    have << combo->itemText(i);
  if (have != wanted) {
    combo->clear();
    combo->addItems(wanted);
  }
  combo->setCurrentIndex(current);
}

QPushButton* HelpButton(QDialogButtonBox* box) {
  auto* help = Named(box->addButton("&Help [F1]", QDialogButtonBox::HelpRole), "BHelp");
  return help;
}

} // namespace

// Lays out a two-column grid, connects the widgets and fills them. On the left the layer list
// spans rows 1 to 3; on the right those rows hold the ignored entities, the structure group and
// the options, which reach into row 4. The button row crosses both columns. The model is kept by
// reference and must outlive the dialog.
ImportDialog::ImportDialog(QWidget* parent, TFmImportDLG& model) : QDialog(parent), m_(model) {
  setObjectName("FmImportDLG");
  auto* grid = new QGridLayout(this);
  grid->addWidget(Named(new QLabel("Layer List Found in file", this), "Label2"), 0, 0);
  layers_ = Named(new QListWidget(this), "LayerList");
  grid->addWidget(layers_, 1, 0, 3, 1);
  grid->addWidget(Named(new QLabel("Layer in Orlix (where to import):", this), "Label3"), 4, 0);
  emLayer_ = Named(new QComboBox(this), "ComboEMLayer");
  grid->addWidget(emLayer_, 5, 0);

  grid->addWidget(Named(new QLabel("Ignored Commands/Entities", this), "Label1"), 0, 1);
  skipped_ = Named(new QListWidget(this), "ListSkipped");
  // Starts from the widget's own palette so that only Base, the background behind the items,
  // changes and the other colours stay.
  QPalette yellow = skipped_->palette();
  yellow.setColor(QPalette::Base, Qt::yellow);
  skipped_->setPalette(yellow);
  grid->addWidget(skipped_, 1, 1);

  group_ = Named(new QGroupBox("List of Structures to be imported", this), "GroupStructure");
  auto* g = new QGridLayout(group_);
  structures_ = Named(new QListWidget(group_), "StructureList");
  g->addWidget(structures_, 0, 0, 1, 2);
  g->addWidget(Named(new QLabel("Import the", group_), "Label4"), 1, 0);
  g->addWidget(Named(new QLabel("selected one?", group_), "Label5"), 2, 0);
  structureChoice_ = Named(new QComboBox(group_), "ComboStructure");
  // Spans the rows of both labels, so the box stands beside the two halves of the sentence "Import
  // the ... selected one?".
  g->addWidget(structureChoice_, 1, 1, 2, 1);
  grid->addWidget(group_, 2, 1);

  auto* options = new QVBoxLayout;
  auto* unitRow = new QHBoxLayout;
  units_ = Named(new QComboBox(this), "CBUnits");
  metric_ = Named(new QCheckBox("Metric", this), "CbMetric");
  unitRow->addWidget(units_);
  unitRow->addWidget(metric_);
  unitRow->addStretch();
  options->addLayout(unitRow);
  asImage_ = Named(new QCheckBox("Import everything as image", this), "CbAsImage");
  discard_ = Named(new QCheckBox("Discard existing objects", this), "CBDiscardPrevious");
  skipOverlap_ = Named(new QCheckBox("Skip completely overlapped items", this), "CbSkipOverlap");
  autoMap_ = Named(new QCheckBox("&Auto map Layers", this), "CbAutoMap");
  for (QCheckBox* c : {asImage_, discard_, skipOverlap_, autoMap_})
    options->addWidget(c);
  auto* note =
      Named(new QLabel("Note: set and change the number of layers in Orlix BEFORE importing a file, unless "
                       "using the \"Auto map Layers\" option",
                       this),
            "Label6");
  note->setWordWrap(true);
  options->addWidget(note);
  grid->addLayout(options, 3, 1, 2, 1);

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = Named(buttons->addButton("Ok", QDialogButtonBox::AcceptRole), "MbOk");
  ok->setDefault(true);
  Named(buttons->addButton("Cancel", QDialogButtonBox::RejectRole), "BCancel");
  HelpButton(buttons);
  grid->addWidget(buttons, 6, 0, 1, 2);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // currentRowChanged also fires for keyboard moves and for changes made by code, such as FillList
  // clearing the list; the pulling_ test in Run drops the latter. The row is stored before
  // LayerListClick so that the handler finds the new selection in the model.
  connect(layers_, &QListWidget::currentRowChanged, this, [this](int row) {
    Run([&] {
      m_.LayerListItemIndex = row;
      m_.LayerListClick();
    });
  });
  // activated comes only from a choice by the user, unlike currentIndexChanged, so FillCombo's
  // setCurrentIndex does not lead back here. As with the lists, the index is written before the
  // handler runs.
  connect(emLayer_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    Run([&] {
      m_.ComboEMLayerItemIndex = i;
      m_.ComboEMLayerChange();
    });
  });
  connect(structures_, &QListWidget::currentRowChanged, this, [this](int row) {
    Run([&] {
      m_.StructureListItemIndex = row;
      m_.StructureListClick();
    });
  });
  connect(structureChoice_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    Run([&] {
      m_.ComboStructureItemIndex = i;
      m_.ComboStructureChange();
    });
  });
  connect(units_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    Run([&] {
      m_.CBUnitsItemIndex = i;
      m_.CBUnitsChange();
    });
  });
  // clicked, unlike toggled, is not emitted by setChecked, so Pull can set the boxes without
  // calling these slots. Metric goes through SetMetric instead of a plain field write, and the
  // Pull that follows shows whatever that call changed.
  connect(metric_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { m_.SetMetric(on); }); });
  connect(asImage_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { m_.CbAsImage = on; }); });
  connect(discard_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { m_.CBDiscardPrevious = on; }); });
  connect(skipOverlap_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { m_.CbSkipOverlap = on; }); });
  connect(autoMap_, &QCheckBox::clicked, this, [this](bool on) {
    Run([&] {
      m_.CbAutoMap = on;
      m_.CbAutoMapClick();
    });
  });
  // Comes last, when the widgets exist; the signals it causes reach Run but are dropped there.
  Pull();
}

// Applies one user action to the model and then shows the result. The refresh covers all widgets,
// not just the one that was used, because a handler may alter other fields or replace the value
// just written; the model has the last word. Calls that arrive during a Pull are ignored,
// otherwise a half-filled widget would overwrite the model.
void ImportDialog::Run(const std::function<void()>& change) {
  if (pulling_) return;
  RunGuarded(change);
  RunGuarded([this] { Pull(); });
}

// Copies the model into the widgets and never writes to the model. It is public so that code
// changing the model outside Run can bring the dialog up to date. pulling_ must be set before the
// first widget is touched and cleared after the last.
void ImportDialog::Pull() {
  pulling_ = true;
  setWindowTitle(QString::fromStdString(m_.Caption));
  FillList(layers_, m_.LayerList, m_.LayerListItemIndex);
  layers_->setEnabled(m_.LayerListEnabled);
  FillCombo(emLayer_, m_.ComboEMLayerItems, m_.ComboEMLayerItemIndex);
  emLayer_->setEnabled(m_.ComboEMLayerEnabled);
  // This list only informs: no signal of it is connected and the model has no index for it, so no
  // row is made current.
  FillList(skipped_, m_.ListSkipped, -1);
  // Hiding the group hides the structure list and its combo box too; both are still filled below,
  // so they are current when the group appears again.
  group_->setVisible(m_.GroupStructureVisible);
  FillList(structures_, m_.StructureList, m_.StructureListItemIndex);
  FillCombo(structureChoice_, m_.ComboStructureItems, m_.ComboStructureItemIndex);
  FillCombo(units_, m_.CBUnitsItems, m_.CBUnitsItemIndex);
  units_->setVisible(m_.CBUnitsVisible);
  metric_->setChecked(m_.CbMetric);
  asImage_->setChecked(m_.CbAsImage);
  asImage_->setVisible(m_.CbAsImageVisible);
  discard_->setChecked(m_.CBDiscardPrevious);
  discard_->setVisible(m_.CBDiscardPreviousVisible);
  skipOverlap_->setChecked(m_.CbSkipOverlap);
  autoMap_->setChecked(m_.CbAutoMap);
  autoMap_->setVisible(m_.CbAutoMapVisible);
  pulling_ = false;
}

// The dialog lives on the stack for the length of exec, while the model belongs to the caller.
// Cancelling does not restore the model: the edits made until then stay in it, so the caller has
// to go by the returned value.
int ImportDialog::Show(QWidget* parent, TFmImportDLG& model) {
  ImportDialog d(parent, model);
  return d.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

// Builds two columns, with the shape choice, the units and a vertical button box on the left and
// the checkable layer list on the right. Signals are bound by the same scheme as in ImportDialog,
// and the model must outlive this dialog as well.
ExportDialog::ExportDialog(QWidget* parent, TFmDialogExportDXF& model) : QDialog(parent), m_(model) {
  setObjectName("FmDialogExportDXF");
  auto* row = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  radio_ = Named(new QGroupBox("Export Shapes as", this), "RadioLines");
  auto* r = new QVBoxLayout(radio_);
  lines_ = new QRadioButton("Lines", radio_);
  polygons_ = new QRadioButton("Closed Polygons", radio_);
  r->addWidget(lines_);
  r->addWidget(polygons_);
  left->addWidget(radio_);
  units_ = Named(new QGroupBox("Units", this), "GroupUnits");
  auto* u = new QHBoxLayout(units_);
  unitList_ = Named(new QComboBox(units_), "CBUnits");
  metric_ = Named(new QCheckBox("Metric", units_), "CbMetric");
  u->addWidget(unitList_);
  u->addWidget(metric_);
  left->addWidget(units_);
  left->addStretch();
  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  auto* ok = Named(buttons->addButton("&Export", QDialogButtonBox::AcceptRole), "BOk");
  ok->setDefault(true);
  Named(buttons->addButton("Cancel", QDialogButtonBox::RejectRole), "BCancel");
  HelpButton(buttons);
  left->addWidget(buttons);
  row->addLayout(left);
  auto* right = new QVBoxLayout;
  right->addWidget(Named(new QLabel("Layer to be exported", this), "Label1"));
  layers_ = Named(new QListWidget(this), "LayerList");
  right->addWidget(layers_);
  row->addLayout(right);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // itemChanged reports any change to an item, including the flags and check states Pull sets, so
  // this slot relies on Run ignoring calls during a Pull.
  connect(layers_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    Run([&] {
      // row() gives -1 for an item that is not in the list; as std::size_t that becomes the
      // largest value, so the one comparison below rejects it along with rows past the end of
      // LayerListChecked.
      const auto row = static_cast<std::size_t>(layers_->row(item));
      if (row < m_.LayerListChecked.size()) m_.LayerListChecked[row] = item->checkState() == Qt::Checked;
    });
  });
  // The model stores the choice as a number, 0 for lines and 1 for closed polygons; Pull reads it
  // back with the same two values.
  connect(lines_, &QRadioButton::clicked, this, [this] { Run([&] { m_.RadioLinesItemIndex = 0; }); });
  connect(polygons_, &QRadioButton::clicked, this, [this] { Run([&] { m_.RadioLinesItemIndex = 1; }); });
  connect(unitList_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    Run([&] {
      m_.CBUnitsItemIndex = i;
      m_.CBUnitsChange();
    });
  });
  connect(metric_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { m_.SetMetric(on); }); });
  Pull();
}

// Follows the same cycle as ImportDialog::Run: ignore calls made by a refresh, change the model,
// then show it.
void ExportDialog::Run(const std::function<void()>& change) {
  if (pulling_) return;
  RunGuarded(change);
  RunGuarded([this] { Pull(); });
}

void ExportDialog::Pull() {
  pulling_ = true;
  setWindowTitle(QString::fromStdString(m_.Caption));
  if (layers_->count() != static_cast<int>(m_.LayerList.size())) {
    layers_->clear();
    layers_->addItems(Items(m_.LayerList));
  }
  for (int i = 0; i < layers_->count(); ++i) {
    QListWidgetItem* item = layers_->item(i);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // An item displays a check box only once it has a check state, so the state is set for
    // unticked layers too.
    item->setCheckState(m_.Checked(static_cast<std::size_t>(i)) ? Qt::Checked : Qt::Unchecked);
  }
  radio_->setVisible(m_.RadioLinesVisible);
  units_->setVisible(m_.GroupUnitsVisible);
  // The two buttons exclude each other, and Qt does not let the checked one of such a pair be
  // unchecked directly. Going from 0 to 1, the first call therefore has no effect and the second,
  // by checking polygons_, releases lines_.
  lines_->setChecked(m_.RadioLinesItemIndex == 0);
  polygons_->setChecked(m_.RadioLinesItemIndex == 1);
  FillCombo(unitList_, m_.CBUnitsItems, m_.CBUnitsItemIndex);
  metric_->setChecked(m_.CbMetric);
  pulling_ = false;
}

int ExportDialog::Show(QWidget* parent, TFmDialogExportDXF& model) {
  ExportDialog d(parent, model);
  return d.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

} // namespace quelmar
