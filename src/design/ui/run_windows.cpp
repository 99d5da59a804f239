/*
 * Builds the two tool windows for unattended runs and keeps them in step with the global models
 * FmParametric and FmBatchPlanner. User input travels from a widget through ModelBinding or
 * RunGuarded to a model handler; the model reports back through its Changed hook, which has the
 * binding pull the model's state into the widgets. While a Pull writes, pulling_ is true, so the
 * selection signals it causes are not sent to the model as user clicks. Each constructor installs
 * the Changed hook and each destructor clears it.
 */
#include "design/ui/run_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "design/batch_planner.h"
#include "design/parametric_window.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Writes the memo only when the joined text differs, because setPlainText resets the cursor and
// scroll position; a pull that brings no new lines leaves the reader's place alone.
void ShowLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
  QStringList all;
  for (const std::string& l : lines)
    all << QString::fromStdString(l);
  const QString text = all.join('\n');
  if (memo->toPlainText() != text) memo->setPlainText(text);
}

// Refills the list only when its texts differ in content or order, since clear() also drops the
// selection. With "a", "b" shown, a wanted "a", "b" changes nothing, while "b", "a" rebuilds every
// row and leaves none selected.
void ShowList(QListWidget* list, const std::vector<std::string>& lines) {
  QStringList now;
  for (int i = 0; i < list->count(); ++i)
    now << list->item(i)->text();
  QStringList wanted;
  for (const std::string& l : lines)
    wanted << QString::fromStdString(l);
  if (now != wanted) {
    list->clear();
    list->addItems(wanted);
  }
}

// The selection model gives no promise of row order, so the rows are sorted: clicking row 3 and
// then row 1 still yields {1, 3}. No selection yields an empty vector.
std::vector<int> SelectedRows(QListWidget* list) {
  std::vector<int> rows;
  for (const QModelIndex& index : list->selectionModel()->selectedRows())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The list's Delete and Insert keys press the delete and add buttons.
void ListKeys(QListWidget* list, QPushButton* remove, QPushButton* add) {
  // With WidgetShortcut the key acts only while the list itself has the focus, so Delete pressed
  // in a text field of the same window still edits the text.
  const auto key = [list](Qt::Key k, QPushButton* button) {
    QObject::connect(new QShortcut(QKeySequence(k), list, nullptr, nullptr, Qt::WidgetShortcut),
                     &QShortcut::activated, button, [button] {
                       // Going through the button gives the key the same handler as a mouse click,
                       // and the enabled state that Pull sets on the button governs both.
                       if (button->isEnabled()) button->click();
                     });
  };
  key(Qt::Key_Delete, remove);
  key(Qt::Key_Insert, add);
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

} // namespace

ParametricWindow::ParametricWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("FmParametric");
  setWindowTitle("parametric analysis");
  auto* layout = new QGridLayout(this);
  auto* menu = new QMenuBar(this);
  QMenu* file = menu->addMenu("File");
  QAction* open = file->addAction("Open parametric set");
  QAction* save = file->addAction("Save parametric set");
  layout->setMenuBar(menu);
  SetList = new QListWidget(this);
  SetList->setObjectName("SetList");
  SetList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(SetList, 0, 0, 4, 2);
  layout->addWidget(new QLabel("Name of the new set", this), 0, 2);
  ESet = new QLineEdit(this);
  ESet->setObjectName("ESet");
  layout->addWidget(ESet, 1, 2);
  layout->addWidget(new QLabel("Parameters: a=1;  c=1e-8;  d=3;", this), 2, 2);
  Memoparams = new QPlainTextEdit(this);
  Memoparams->setObjectName("Memoparams");
  layout->addWidget(Memoparams, 3, 2);
  BAdd = Button(this, "BAdd", "Add a new set");
  BDelete = Button(this, "BDelete", "Delete set");
  layout->addWidget(BAdd, 4, 0);
  layout->addWidget(BDelete, 4, 1);
  auto* results = new QGroupBox("Results to be saved", this);
  auto* r = new QVBoxLayout(results);
  ComboTypeMatrix = new QComboBox(results);
  ComboTypeMatrix->setObjectName("ComboTypeMatrix");
  // The position in this list is the value stored in the model's ComboTypeMatrix: 0 for "Y ", 2
  // for "S". Reordering or inserting entries changes what a stored index selects.
  ComboTypeMatrix->addItems({"Y ", "Z", "S", "Q (Quality Factor)", "Group Delay (d(Phi)/dOmega)",
                             "Phase Difference (Deg)", "Losses", "VSWR", "Antenna Measurement"});
  CkDeEmb = new QCheckBox("De-Embedded", results);
  CkDeEmb->setObjectName("CkDeEmb");
  CkDeembedToPort = new QCheckBox("Reference to Port", results);
  CkDeembedToPort->setObjectName("CkDeembedToPort");
  cbAutoSave = new QCheckBox("Save each simulation as a complete project", results);
  cbAutoSave->setObjectName("cbAutoSave");
  // The element type is spelled out because the braces mix QComboBox* and QCheckBox*, from which
  // no common type can be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{ComboTypeMatrix, CkDeEmb, CkDeembedToPort, cbAutoSave})
    r->addWidget(w);
  layout->addWidget(results, 4, 2, 3, 1);
  BRunParametricS = Button(this, "BRunParametricS", "Run Parametric Simulation");
  BCancel = Button(this, "BCancel", "Cancel");
  // The help service opens the window's page from its Help button.
  BHelp = Button(this, "BHelp", "Help");
  layout->addWidget(BRunParametricS, 5, 0);
  layout->addWidget(BCancel, 5, 1);
  layout->addWidget(BHelp, 6, 1);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  layout->addWidget(ProgressBar1, 7, 0, 1, 3);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  layout->addWidget(Memo1, 8, 0, 1, 3);

  // The reference is bound to a global object, which lets the lambdas below use m without
  // capturing it; they stay valid after the constructor returns.
  TFmParametric& m = FmParametric;
  binding_ = new ModelBinding(this);
  binding_->Edit(ESet, m.ESet, [] { m.ESetExit(); });
  // The memo's text reaches the model only here, just before the handler runs. Clearing first
  // keeps lines of an earlier set out of the new one. Two lines of text give two entries, and an
  // empty memo gives one empty entry, because split keeps empty parts.
  binding_->Click(BAdd, [this] {
    m.Memoparams.clear();
    for (const QString& line : Memoparams->toPlainText().split('\n'))
      m.Memoparams.push_back(line.toStdString());
    m.BAddClick();
  });
  binding_->Click(BDelete, [] { m.BDeleteClick(); });
  binding_->Click(BRunParametricS, [] { m.BRunParametricSClick(); });
  // Cancel only hides the window. No model handler is called, and the Changed hook stays installed
  // until the window is destroyed.
  binding_->Click(BCancel, [this] { hide(); });
  binding_->Check(
      CkDeEmb, [] { return m.CkDeEmb; }, [](bool on) { m.CkDeEmb = on; });
  binding_->Check(
      CkDeembedToPort, [] { return m.CkDeembedToPort; }, [](bool on) { m.CkDeembedToPort = on; });
  binding_->Check(
      cbAutoSave, [] { return m.cbAutoSave; }, [](bool on) { m.cbAutoSave = on; });
  binding_->Trigger(open, [this] {
    const QString name = QFileDialog::getOpenFileName(this, "Open parametric set", InProjectFolder(),
                                                      "ORLIX parametric sets (*.prm)");
    if (!name.isEmpty()) m.Openparametricset1Click(name.toStdString());
  });
  binding_->Trigger(save, [this] {
    // A dialog object is used instead of the static save call because it can carry a default
    // suffix: typing "run1" yields "run1.prm".
    QFileDialog dialog(this, "Save parametric set", InProjectFolder(), "ORLIX parametric sets (*.prm)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("prm");
    if (dialog.exec() == QDialog::Accepted)
      m.Saveparametricset1Click(dialog.selectedFiles().value(0).toStdString());
  });
  // The activated signal comes from a user's choice and not from setCurrentIndex, so Pull can set
  // the index without a guard here.
  connect(ComboTypeMatrix, &QComboBox::activated, this, [](int i) { m.ComboTypeMatrix = i; });
  // itemSelectionChanged also fires when ShowList clears the list, hence the pulling_ test.
  connect(SetList, &QListWidget::itemSelectionChanged, this, [this] {
    if (!pulling_) RunGuarded([&] { m.SetListClick(SelectedRows(SetList)); });
  });
  ListKeys(SetList, BDelete, BAdd);
  binding_->OnPull([this] { Pull(); });
  // Changed holds one callback, so a second window of this class would take the updates away from
  // the first.
  m.Changed = [this] { binding_->Pull(); };
  resize(620, 480);
  binding_->Pull();
}

ParametricWindow::~ParametricWindow() {
  // The model is global and outlives the window; a hook left in place would call through a
  // dangling this.
  FmParametric.Changed = nullptr;
}

// Covers what the binding was not given a getter for; the check boxes are read through their own
// bindings. The model's Changed hook therefore goes through binding_->Pull() and not straight to
// this method.
void ParametricWindow::Pull() {
  pulling_ = true;
  const TFmParametric& m = FmParametric;
  ShowList(SetList, m.SetList);
  SetList->setToolTip(QString::fromStdString(m.SetListHint));
  BDelete->setEnabled(m.BDeleteEnabled);
  ComboTypeMatrix->setCurrentIndex(m.ComboTypeMatrix);
  BRunParametricS->setText(QString::fromStdString(m.BRunCaption));
  // A range of 0 to 0 would turn the bar into a busy indicator, so a maximum of 0 is shown as 0 to
  // 1.
  ProgressBar1->setRange(0, std::max(m.ProgressBar1Max, 1));
  ProgressBar1->setValue(m.ProgressBar1Position);
  ShowLines(Memo1, m.Memo1);
  pulling_ = false;
}

BatchPlannerWindow::BatchPlannerWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("FmBatchPlanner");
  setWindowTitle("Batch Planner");
  auto* layout = new QGridLayout(this);
  fileList = new QListWidget(this);
  fileList->setObjectName("fileList");
  fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(fileList, 0, 0, 5, 1);
  Badd = Button(this, "Badd", "Add File");
  Badd->setToolTip("Add an KVX file to the list");
  Bdelete = Button(this, "Bdelete", "Delete File");
  Bdelete->setToolTip("Delete an KVX file from the list");
  BRun = Button(this, "BRun", "Run Batch Simulation");
  BCancel = Button(this, "BCancel", "Cancel");
  CBOptimization = new QCheckBox("Run Optimization ", this);
  CBOptimization->setObjectName("CBOptimization");
  layout->addWidget(Badd, 0, 1);
  layout->addWidget(Bdelete, 1, 1);
  layout->addWidget(CBOptimization, 2, 1);
  layout->addWidget(BRun, 3, 1);
  layout->addWidget(BCancel, 4, 1);
  BHelp = Button(this, "BHelp", "Help"); // opened by the help service
  layout->addWidget(BHelp, 5, 1);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  layout->addWidget(ProgressBar1, 6, 0, 1, 2);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  layout->addWidget(Memo1, 7, 0, 1, 2);
  StatusBar1 = new QLabel(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(StatusBar1, 8, 0, 1, 2);

  TFmBatchPlanner& m = FmBatchPlanner;
  binding_ = new ModelBinding(this);
  binding_->Click(Badd, [] { m.BaddClick(); });
  binding_->Click(Bdelete, [] { m.BdeleteClick(); });
  binding_->Click(BRun, [] { m.BRunClick(); });
  binding_->Click(BCancel, [this] { hide(); });
  binding_->Check(
      CBOptimization, [] { return m.CBOptimization; }, [](bool on) { m.CBOptimizationClick(on); });
  connect(fileList, &QListWidget::itemSelectionChanged, this, [this] {
    if (!pulling_) RunGuarded([&] { m.fileListClick(SelectedRows(fileList)); });
  });
  // The host lives only for the duration of the handler call; each double click makes a new one.
  connect(fileList, &QListWidget::itemDoubleClicked, this, [] {
    RunGuarded([&] {
      TBatchHost host;
      m.fileListDblClick(host);
    });
  });
  ListKeys(fileList, Bdelete, Badd);
  binding_->OnPull([this] { Pull(); });
  m.Changed = [this] { binding_->Pull(); };
  resize(560, 420);
  binding_->Pull();
}

BatchPlannerWindow::~BatchPlannerWindow() {
  // Same rule as for the parametric window: the hook captures this and must go before the window
  // does.
  FmBatchPlanner.Changed = nullptr;
}

void BatchPlannerWindow::Pull() {
  pulling_ = true;
  const TFmBatchPlanner& m = FmBatchPlanner;
  // The rows must be in place before the selection is applied to them. The model's Selected then
  // decides each row: with three files and Selected {1}, row 1 is selected and rows 0 and 2 are
  // deselected, whatever the list showed before.
  ShowList(fileList, m.fileList);
  // A running batch selects the project it works on.
  for (int row = 0; row < fileList->count(); ++row)
    fileList->item(row)->setSelected(std::find(m.Selected.begin(), m.Selected.end(), row) !=
                                     m.Selected.end());
  fileList->setToolTip(QString::fromStdString(m.fileListHint));
  Bdelete->setEnabled(m.BdeleteEnabled);
  BRun->setText(QString::fromStdString(m.BRunCaption));
  CBOptimization->setEnabled(m.CBOptimizationEnabled);
  ProgressBar1->setRange(0, std::max(m.ProgressBar1Max, 1));
  ProgressBar1->setValue(m.ProgressBar1Position);
  ShowLines(Memo1, m.Memo1);
  StatusBar1->setText(QString::fromStdString(m.StatusText));
  pulling_ = false;
}

} // namespace quelmar
