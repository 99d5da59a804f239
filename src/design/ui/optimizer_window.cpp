/*
 * Builds the optimizer's window and connects it to two global models: OptimizerWindow, which runs
 * the commands and holds the state of the display, and FmOptimizer, which holds the settings,
 * goals and variable grid. User input is passed to a method of the former or stored in the latter,
 * mostly inside EditStored, and the controls are then pulled again. Model changes arrive through
 * OptimizerWindow.Changed and take the same way back, through the binding to Pull. Pull sets
 * pulling_ while it writes, so the grid and the goal list do not report its changes as edits.
 */
#include "design/ui/optimizer_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "design/optimizer_window.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/slot_guard.h"
#include "layout/state.h"
#include "project/project_state.h"
#include "project/variable_models.h"

namespace quelmar {

namespace {
// Each button's id is its place in items, and that id is the number exchanged with the model: in
// the quantity column Im is 2. Reordering the items would change the meaning of values already
// stored.
QButtonGroup* RadioColumn(QGroupBox* box, const QStringList& items) {
  auto* group = new QButtonGroup(box);
  auto* layout = new QVBoxLayout(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    group->addButton(b, i);
    layout->addWidget(b);
  }
  return group;
}
} // namespace

// Qt::Dialog gives the view a window of its own in spite of its parent.
OptimizerView::OptimizerView(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("FmOptimizer");
  setWindowTitle("Optimizer");
  auto* outer = new QVBoxLayout(this);

  // Both headers are hidden because row 0 of the model's grid carries the titles. Pull fills
  // TFmOptimizer::kGridColumns columns, so the five made here and the five widths below have to
  // agree with that constant.
  GridVariables = new QTableWidget(0, 5, this);
  GridVariables->setObjectName("GridVariables");
  GridVariables->verticalHeader()->setVisible(false);
  GridVariables->horizontalHeader()->setVisible(false);
  const int widths[] = {134, 110, 101, 96, 90};
  for (int c = 0; c < 5; ++c)
    GridVariables->setColumnWidth(c, widths[c]);
  GridVariables->setMinimumHeight(120);
  outer->addWidget(GridVariables);

  auto* middle = new QHBoxLayout();
  auto* control = new QGroupBox(this);
  control->setObjectName("Panel1");
  auto* grid = new QGridLayout(control);
  ProgressBar1 = new QProgressBar(control);
  ProgressBar1->setObjectName("ProgressBar1");
  grid->addWidget(ProgressBar1, 0, 0, 1, 2);
  KindOfOptimization = new QComboBox(control);
  KindOfOptimization->setObjectName("KindOfOptimization");
  // The position in this list is the value kept in KindOfOptimization, and Pull clamps it to 0..2.
  // A further method needs a wider clamp as well, or it would be shown as the third.
  KindOfOptimization->addItems({"Simplex", "Marquardt", "Broyden-Fletcher-Goldfarb-Shanno"});
  grid->addWidget(KindOfOptimization, 1, 0, 1, 2);
  grid->addWidget(new QLabel("Max num. of Iterations", control), 2, 0);
  EMaxIter = new QSpinBox(control);
  EMaxIter->setObjectName("EMaxIter");
  // Wide enough to take negative numbers as typed, so that a value such as -5 reaches EMaxIterExit
  // and is not cut by the box first.
  EMaxIter->setRange(-1000000, 1000000);
  grid->addWidget(EMaxIter, 2, 1);
  grid->addWidget(new QLabel("Tolerance", control), 3, 0);
  ETol = new QLineEdit(control);
  ETol->setObjectName("ETol");
  grid->addWidget(ETol, 3, 1);
  grid->addWidget(new QLabel("Cost History", control), 4, 0);
  CostPlot = new QCustomPlot(control);
  CostPlot->setObjectName("CostPlot");
  CostPlot->addGraph();
  CostPlot->setMinimumSize(240, 140);
  grid->addWidget(CostPlot, 5, 0, 1, 2);
  // Made without a text; Pull sets it from BOptimizeCaption, so the model can change the wording.
  BOptimize = new QPushButton(control);
  BOptimize->setObjectName("BOptimize");
  BRevert = new QPushButton("Revert to initial values", control);
  BRevert->setObjectName("BRevert");
  BHelp = new QPushButton("Help", control);
  BHelp->setObjectName("BHelp");
  BClose = new QPushButton("Close", control);
  BClose->setObjectName("BClose");
  grid->addWidget(BOptimize, 6, 0);
  grid->addWidget(BRevert, 6, 1);
  grid->addWidget(BHelp, 7, 0);
  grid->addWidget(BClose, 7, 1);
  CbOnlyCost = new QCheckBox("Show only Cost History during Optimization", control);
  CbOnlyCost->setObjectName("CbOnlyCost");
  CbOnMacroModel = new QCheckBox("Optimize Macromodel", control);
  CbOnMacroModel->setObjectName("CbOnMacroModel");
  grid->addWidget(CbOnlyCost, 8, 0, 1, 2);
  grid->addWidget(CbOnMacroModel, 9, 0, 1, 2);
  middle->addWidget(control);

  GoalEditor = new QGroupBox("Goal Editor", this);
  GoalEditor->setObjectName("GoalEditor");
  auto* goals = new QGridLayout(GoalEditor);
  goals->addWidget(new QLabel("List of Goals", GoalEditor), 0, 0, 1, 4);
  ListGoals = new QListWidget(GoalEditor);
  ListGoals->setObjectName("ListGoals");
  ListGoals->setSelectionMode(QAbstractItemView::ExtendedSelection);
  goals->addWidget(ListGoals, 1, 0, 1, 4);
  // Puts the caption in the given row and the box in the row below: To Port has its label in row 2
  // and its combo in row 3. The next controls must leave both rows free.
  const auto combo = [this, goals](const char* name, const char* caption, int row, int col) {
    goals->addWidget(new QLabel(caption, GoalEditor), row, col);
    auto* c = new QComboBox(GoalEditor);
    c->setObjectName(name);
    goals->addWidget(c, row + 1, col);
    return c;
  };
  ComboPort1 = combo("ComboPort1", "To Port", 2, 0);
  ComboPort2 = combo("ComboPort2", "From Port", 2, 1);
  ComboTypeMatrix = combo("ComboTypeMatrix", "Net. Parameters", 2, 2);
  // The index is what ComboTypeMatrix stores, 0 for Y up to 2 for S, so the order is part of the
  // saved meaning.
  ComboTypeMatrix->addItems({"Y", "Z", "S"});
  CDataSource = combo("CDataSource", "Data Source", 2, 3);
  CDataSource->addItem("Current EM Simulation");
  auto* quantity = new QGroupBox("Quantity", GoalEditor);
  quantity->setObjectName("PartQuantityGroup");
  PartQuantityGroup = RadioColumn(quantity, {"Mag", "Re", "Im", "Angle (Deg)"});
  goals->addWidget(quantity, 4, 0, 3, 1);
  auto* goalType = new QGroupBox("Goal type", GoalEditor);
  goalType->setObjectName("RadioGoal");
  RadioGoal = RadioColumn(goalType, {"Meas>Goal", "Meas<Goal", "Meas=Goal"});
  goals->addWidget(goalType, 4, 1, 3, 1);
  CheckDB = new QCheckBox("DB", GoalEditor);
  CheckDB->setObjectName("CheckDB");
  CkDeEmb = new QCheckBox("De-Embedded", GoalEditor);
  CkDeEmb->setObjectName("CkDeEmb");
  goals->addWidget(CheckDB, 4, 2);
  goals->addWidget(CkDeEmb, 4, 3);
  const auto edit = [this, goals](const char* name, const char* caption, int row, int col) {
    goals->addWidget(new QLabel(caption, GoalEditor), row, col);
    auto* e = new QLineEdit(GoalEditor);
    e->setObjectName(name);
    goals->addWidget(e, row + 1, col);
    return e;
  };
  EGoal = edit("EGoal", "Goal", 5, 2);
  Eweight = edit("Eweight", "Weight", 5, 3);
  ERange = edit("ERange", "Frequency points", 7, 0);
  // The helper has already placed ERange in one cell of row 8. Adding it again moves it to span
  // columns 0 and 1, leaving 2 and 3 for the two goal buttons.
  goals->addWidget(ERange, 8, 0, 1, 2);
  ERange->setToolTip("Example: 1,2,5,10  It is a list of frequency points, separated by comma");
  BaddGoal = new QPushButton("Add &Goal", GoalEditor);
  BaddGoal->setObjectName("BaddGoal");
  BDelete = new QPushButton("&Delete Goal", GoalEditor);
  BDelete->setObjectName("BDelete");
  goals->addWidget(BaddGoal, 8, 2);
  goals->addWidget(BDelete, 8, 3);
  middle->addWidget(GoalEditor, 1);
  outer->addLayout(middle, 1);
  StatusBar1 = new QLabel(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setFrameShape(QFrame::StyledPanel);
  outer->addWidget(StatusBar1);

  // Both references name objects of static storage, so the lambdas below use them without a
  // capture and remain valid after the constructor ends.
  TOptimizerWindow& m = OptimizerWindow;
  TFmOptimizer& s = FmOptimizer;
  binding_ = new ModelBinding(this);
  binding_->Click(BOptimize, [] { m.BOptimizeClick(); });
  binding_->Click(BRevert, [] { m.BRevertClick(); });
  // Closing only hides the window; its connections and the Changed callback stay in force for the
  // next time it is shown.
  binding_->Click(BClose, [this] { hide(); });
  binding_->Click(BaddGoal, [] { m.BaddGoalClick(); });
  binding_->Click(BDelete, [] { m.BDeleteClick(); });
  // This flag is stored directly, while the settings after it go through EditStored.
  binding_->Check(
      CbOnlyCost, [] { return m.CbOnlyCost; }, [](bool on) { m.CbOnlyCost = on; });
  // One edit writes two places, the window's flag and ProjectSolverData, and keeps them equal.
  binding_->Check(
      CbOnMacroModel, [] { return m.CbOnMacroModel; },
      [](bool on) { m.EditStored([on] { m.CbOnMacroModel = ProjectSolverData.CbOnMacroModel = on; }); });
  binding_->Check(
      CheckDB, [] { return s.CheckDB; }, [](bool on) { m.EditStored([on] { s.CheckDB = on; }); });
  binding_->Check(
      CkDeEmb, [] { return s.CkDeEmb; }, [](bool on) { m.EditStored([on] { s.CkDeEmb = on; }); });
  binding_->Radio(
      PartQuantityGroup, [] { return s.PartQuantityGroup; },
      [](int i) { m.EditStored([i] { s.PartQuantityGroup = i; }); });
  binding_->Radio(
      RadioGoal, [] { return s.RadioGoal; }, [](int i) { m.EditStored([i] { s.RadioGoal = i; }); });
  // A text typed into a field the project keeps is an edit of the project.
  const auto typed = [] { MarkProjectModified(); };
  binding_->Edit(
      ETol, s.ETol, [] { m.ETolExit(); }, typed);
  binding_->Edit(
      EGoal, s.EGoal, [] { m.EGoalExit(); }, typed);
  binding_->Edit(
      Eweight, s.Eweight, [] { m.EweightExit(); }, typed);
  binding_->Edit(
      ERange, s.ERange, [] { m.ERangeExit(); }, typed);
  // activated is emitted for a user's choice but not for setCurrentIndex, so Pull can set these
  // combos without triggering a store. The setter is captured by value because the parameter is
  // gone once this helper returns.
  const auto comboInto = [this](QComboBox* c, std::function<void(int)> set) {
    connect(c, &QComboBox::activated, this, [this, set](int i) {
      RunGuarded([&] { set(i); });
      binding_->Pull();
    });
  };
  comboInto(KindOfOptimization, [](int i) { m.EditStored([i] { s.KindOfOptimization = i; }); });
  comboInto(ComboTypeMatrix, [](int i) { m.EditStored([i] { s.ComboTypeMatrix = i; }); });
  // The two port choices are stored as plain window state, outside EditStored, unlike the method
  // and matrix type above.
  comboInto(ComboPort1, [](int i) { m.ComboPort1 = i; });
  comboInto(ComboPort2, [](int i) { m.ComboPort2 = i; });
  // editingFinished comes with Enter or loss of focus, so half-typed numbers are not stored. The
  // value is written before EMaxIterExit runs, both within one EditStored call.
  connect(EMaxIter, &QSpinBox::editingFinished, this, [this] {
    RunGuarded([&] {
      m.EditStored([this] {
        s.EMaxIter = EMaxIter->value();
        m.EMaxIterExit();
      });
    });
    binding_->Pull();
  });
  // Hands over the zero-based rows of the whole selection, an empty list when nothing is selected.
  // The pulling_ test ignores selection changes caused by Pull rebuilding the list.
  connect(ListGoals, &QListWidget::itemSelectionChanged, this, [this] {
    if (pulling_) return;
    std::vector<int> selected;
    for (const QModelIndex& index : ListGoals->selectionModel()->selectedRows())
      selected.push_back(index.row());
    RunGuarded([&] { m.ListGoalsClick(selected); });
  });
  // itemChanged also fires when Pull sets texts or flags, so pulling_ must be tested first. Note
  // the order of the arguments, column before row: editing the third cell of the first variable
  // passes 2, 1 and the text. The pull afterwards shows what the model made of it.
  connect(GridVariables, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (pulling_ || item->row() == 0) return;
    RunGuarded([&] { m.GridVariablesSetEditText(item->column(), item->row(), item->text().toStdString()); });
    binding_->Pull();
  });
  // The goal list's Delete and Insert keys delete and add goals.
  for (auto [key, button] : {std::pair{Qt::Key_Delete, BDelete}, std::pair{Qt::Key_Insert, BaddGoal}})
    connect(new QShortcut(QKeySequence(key), ListGoals, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, button, [button = button] {
              // The key takes the button's own click path, so it obeys the same enabled state that
              // Pull sets. Qt::WidgetShortcut limits it to the time the list itself has the focus,
              // leaving Delete to the text fields elsewhere.
              if (button->isEnabled()) button->click();
            });
  binding_->OnPull([this] { Pull(); });
  m.Changed = [this] { binding_->Pull(); };
  resize(760, TOptimizerWindow::Height);
  binding_->Pull();
}

// The global model outlives the view, and its callback would otherwise keep a dangling this.
OptimizerView::~OptimizerView() {
  OptimizerWindow.Changed = nullptr;
}

// Writes both models into the controls and changes nothing in the models. A nested call returns at
// once; otherwise it would clear pulling_ while the outer call was still writing.
void OptimizerView::Pull() {
  if (pulling_) return;
  pulling_ = true;
  const TOptimizerWindow& m = OptimizerWindow;
  const TFmOptimizer& s = FmOptimizer;
  const auto& grid = s.GridVariables;
  GridVariables->setRowCount(static_cast<int>(grid.size()));
  for (int r = 0; r < static_cast<int>(grid.size()); ++r)
    for (int c = 0; c < TFmOptimizer::kGridColumns; ++c) {
      const QString text =
          QString::fromStdString(grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
      // Items are made on the first pull and reused afterwards; the table owns them and deletes
      // those of rows cut off by setRowCount. A cell's text is set only when it differs.
      QTableWidgetItem* item = GridVariables->item(r, c);
      if (!item) GridVariables->setItem(r, c, item = new QTableWidgetItem());
      if (item->text() != text) item->setText(text);
      // The titles and the names come from the sheet.
      item->setFlags(r == 0 || c == 0 ? Qt::ItemIsEnabled
                                      : Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable);
    }
  GridVariables->setVisible(m.GridVisible);
  GoalEditor->setVisible(m.GoalEditorVisible);
  // The maximum is kept at 1 or more because 0 to 0 would show a busy indicator, and the position
  // is capped because the bar ignores a value beyond its range.
  ProgressBar1->setRange(0, std::max(m.ProgressBar1Max, 1));
  ProgressBar1->setValue(std::min(m.ProgressBar1Position, std::max(m.ProgressBar1Max, 1)));
  // A stored index outside the list still shows an entry, 7 as the third and -1 as the first,
  // while the model keeps its number.
  KindOfOptimization->setCurrentIndex(std::clamp(s.KindOfOptimization, 0, 2));
  // A pull that arrives while the user is in the box must not replace the number being typed.
  if (!EMaxIter->hasFocus()) EMaxIter->setValue(s.EMaxIter);
  BOptimize->setText(QString::fromStdString(m.BOptimizeCaption));
  CbOnMacroModel->setEnabled(m.CbOnMacroModelEnabled);
  QStringList ports;
  for (const std::string& p : m.PortItems)
    ports << QString::fromStdString(p);
  for (QComboBox* c : {ComboPort1, ComboPort2}) {
    QStringList now;
    for (int i = 0; i < c->count(); ++i)
      now << c->itemText(i);
    // Refilling resets a combo's current entry, so it is done only for a changed port list, and
    // both indexes are set again after the loop.
    if (now != ports) {
      c->clear();
      c->addItems(ports);
    }
  }
  ComboPort1->setCurrentIndex(m.ComboPort1);
  ComboPort2->setCurrentIndex(m.ComboPort2);
  ComboTypeMatrix->setCurrentIndex(std::clamp(s.ComboTypeMatrix, 0, 2));
  CDataSource->setCurrentIndex(0);
  QStringList goals;
  for (const std::string& g : s.ListGoals)
    goals << QString::fromStdString(g);
  QStringList shown;
  for (int i = 0; i < ListGoals->count(); ++i)
    shown << ListGoals->item(i)->text();
  // Rebuilding drops the user's selection, so an unchanged list is left alone and the goals picked
  // stay selected across pulls.
  if (shown != goals) {
    ListGoals->clear();
    ListGoals->addItems(goals);
  }
  ListGoals->setToolTip(QString::fromStdString(m.ListGoalsHint));
  BDelete->setEnabled(m.BDeleteEnabled);
  QVector<double> x, y;
  for (const TCostPoint& p : m.CostPlot)
    x << p.Iteration, y << p.Cost;
  CostPlot->graph(0)->setData(x, y);
  // With no points the old axis ranges stay. Otherwise x runs to the last iteration and y to the
  // first cost, so the curve is seen against its starting value: costs 8, 4 and 1 at iterations 0,
  // 5 and 12 give x 0..12 and y 0..8. The fallbacks to 1 avoid an axis of zero length, which
  // QCustomPlot does not accept.
  if (!m.CostPlot.empty()) {
    CostPlot->xAxis->setRange(0, std::max(1, m.CostPlot.back().Iteration));
    CostPlot->yAxis->setRange(0, m.CostPlot.front().Cost > 0 ? m.CostPlot.front().Cost : 1);
  }
  // QCustomPlot does not redraw by itself after new data or ranges.
  CostPlot->replot();
  StatusBar1->setText(QString::fromStdString(m.StatusText));
  pulling_ = false;
}

} // namespace quelmar
