/*
 * Presents the variables as a two-column table and sends user edits back as a whole list. Pull
 * reads "name=value" rows from FmVariables and splits them into cells; TakeRows joins the cells
 * again and hands them to VariablesSheet, whose Changed hook triggers the next pull. pulling_
 * separates the two directions, since filling the table raises the same signal as typing. Key
 * presses on the table add and remove rows, and WatchFrame forwards activation of the surrounding
 * frame.
 */
#include "design/ui/variables_window.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "design/variables_sheet.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "project/variable_models.h"

namespace quelmar {

VariablesWindow::VariablesWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("FmVariables");
  setWindowTitle("Variables/Parameters");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* menu = new QMenuBar(this);
  QMenu* file = menu->addMenu("File");
  file->setObjectName("MFile");
  QAction* open = file->addAction("Load variables from file");
  open->setObjectName("Open1");
  QAction* save = file->addAction("Save variables to file");
  save->setObjectName("Savevariablestofile1");
  layout->setMenuBar(menu);

  ValueListEditor1 = new QTableWidget(0, 2, this);
  ValueListEditor1->setObjectName("ValueListEditor1");
  ValueListEditor1->setHorizontalHeaderLabels({"Variable/parameter", "Expression/Value"});
  // The sheet's columns, wider where a font needs more for their titles.
  const QHeaderView* titles = ValueListEditor1->horizontalHeader();
  ValueListEditor1->setColumnWidth(0, std::max(150, titles->sectionSizeHint(0)));
  ValueListEditor1->setColumnWidth(1, std::max(228, titles->sectionSizeHint(1)));
  // Measured before the last section is set to stretch, because from then on the second column's
  // width follows the window. With minimum widths and a frame of 1 this is 150 + 228 + 2 = 380,
  // and sizeHint raises it to 400.
  sheetWidth_ = ValueListEditor1->columnWidth(0) + ValueListEditor1->columnWidth(1) +
                2 * ValueListEditor1->frameWidth();
  ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
  ValueListEditor1->verticalHeader()->setVisible(false);
  ValueListEditor1->setToolTip("Use Down arrow on the keyboard to add more variables");
  ValueListEditor1->installEventFilter(this);
  layout->addWidget(ValueListEditor1);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  auto* panelLayout = new QHBoxLayout(panel);
  BUpdate = new QPushButton("Load/Update Variables", panel);
  BUpdate->setObjectName("BUpdate");
  BUpdate->setToolTip("Make available the defined variables/update their values");
  panelLayout->addWidget(BUpdate);
  panelLayout->addStretch();
  layout->addWidget(panel);

  binding_ = new ModelBinding(this);
  binding_->Click(BUpdate, [] { VariablesSheet.BUpdateClick(); });
  binding_->Trigger(open, [this] {
    const QString name = QFileDialog::getOpenFileName(this, "Load variables from file", InProjectFolder());
    // A cancelled dialog returns an empty name, and the sheet is then left as it is.
    if (!name.isEmpty()) VariablesSheet.Open1Click(name.toStdString());
  });
  binding_->Trigger(save, [this] {
    const QString name = QFileDialog::getSaveFileName(this, "Save variables to file", InProjectFolder());
    if (!name.isEmpty()) VariablesSheet.Savevariablestofile1Click(name.toStdString());
  });
  binding_->OnPull([this] { Pull(); });
  // setItem raises itemChanged too; without the test each cell written by Pull would send a
  // half-filled table back to the sheet.
  connect(ValueListEditor1, &QTableWidget::itemChanged, this, [this] {
    if (!pulling_) RunGuarded([this] { TakeRows(); });
  });
  VariablesSheet.Changed = [this] { binding_->Pull(); };
  resize(sizeHint());
  Pull();
}

// The frame sizes a window it shows for the first time by its size hint: both columns whole.
QSize VariablesWindow::sizeHint() const {
  return {std::max(sheetWidth_, 400), 300};
}

VariablesWindow::~VariablesWindow() {
  // The sheet is global and would otherwise keep calling into a destroyed window.
  VariablesSheet.Changed = nullptr;
}

// Rewrites all cells from the model, and does nothing when called again while a fill is in
// progress. The row count follows the model, so a row added with the Down key that the model does
// not hold disappears at the next pull.
void VariablesWindow::Pull() {
  if (pulling_) return;
  pulling_ = true;
  const auto& rows = FmVariables.ValueListEditor1;
  ValueListEditor1->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const std::string& row = rows[static_cast<std::size_t>(i)];
    ValueListEditor1->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(TFmVariables::RowName(row))));
    ValueListEditor1->setItem(i, 1,
                              new QTableWidgetItem(QString::fromStdString(TFmVariables::RowValue(row))));
  }
  pulling_ = false;
}

// Sends the complete table, not just the changed cell. Cells "w" and "2*h" become "w=2*h"; a cell
// never filled has no item and counts as empty text, so a name alone gives "w=" and a blank row
// gives "=".
void VariablesWindow::TakeRows() {
  std::vector<std::string> rows;
  for (int i = 0; i < ValueListEditor1->rowCount(); ++i) {
    const auto text = [&](int c) {
      const QTableWidgetItem* item = ValueListEditor1->item(i, c);
      return item ? item->text().toStdString() : std::string();
    };
    rows.push_back(text(0) + "=" + text(1));
  }
  VariablesSheet.SetRows(std::move(rows));
}

bool VariablesWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ValueListEditor1 && event->type() == QEvent::KeyPress) {
    const auto key = static_cast<QKeyEvent*>(event)->key();
    const int row = ValueListEditor1->currentRow();
    // Also works on an empty table: the current row is -1 and the row count 0, so -1 == 0 - 1
    // holds and row 0 is inserted.
    if (key == Qt::Key_Down && row == ValueListEditor1->rowCount() - 1) {
      // A new row at the end; it joins the sheet once something is typed into it.
      ValueListEditor1->insertRow(row + 1);
      ValueListEditor1->setCurrentCell(row + 1, 0);
      // Reporting the key as handled stops the table from processing the same Down press itself.
      return true;
    }
    // Only Ctrl+Delete removes a row; a plain Delete goes on to the table. The row test covers a
    // table without a current cell, where the row is -1.
    if (key == Qt::Key_Delete && row >= 0 && event->type() == QEvent::KeyPress &&
        (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier)) {
      ValueListEditor1->removeRow(row);
      // removeRow does not raise itemChanged, so the shortened list has to be sent explicitly.
      RunGuarded([this] { TakeRows(); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void VariablesWindow::WatchFrame(QMdiSubWindow* frame) {
  connect(frame, &QMdiSubWindow::windowStateChanged, this, [](Qt::WindowStates before, Qt::WindowStates now) {
    // The signal reports any change of window state, so both states are compared. Maximizing an
    // active frame leaves was and is both true and calls neither handler; only gaining or losing
    // activation does.
    const bool was = before.testFlag(Qt::WindowActive), is = now.testFlag(Qt::WindowActive);
    if (!was && is) RunGuarded([] { VariablesSheet.FormActivate(); });
    if (was && !is) RunGuarded([] { VariablesSheet.FormDeactivate(); });
  });
}

} // namespace quelmar
