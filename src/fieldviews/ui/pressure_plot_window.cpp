/*
 * Adds to the contour plot window a second picture, a magnetic field the user assigns by formulae,
 * which replaces the force map while CbDisplayMagnetostatic is on. The formula texts live both in
 * the widgets and in the model: PushAssignment carries edits to the model, and PullAssignment
 * brings the model's texts back. Paint pulls before it draws, so an edit has to be pushed before
 * Redraw or the old text would replace it. The same flag selects the legend, the component names
 * and whether results are needed.
 */
#include "fieldviews/ui/pressure_plot_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "project/layer_stack.h"

namespace quelmar {

PressurePlotWindow::PressurePlotWindow(QWidget* parent)
    : PressurePlotWindow(std::make_shared<TFmEMPressurePlot>(), parent) {}

// The base and pressure_ share one model. The base is initialised first, so the move into
// pressure_ comes after the base has been given the pointer.
PressurePlotWindow::PressurePlotWindow(std::shared_ptr<TFmEMPressurePlot> model, QWidget* parent)
    : ContourPlotWindow(model, parent), pressure_(std::move(model)) {
  setObjectName("FmEMPressurePlot");
  setWindowTitle("Mag Body Force");
  // The assignment group floats over the picture, top right, until it is dragged elsewhere.
  group_ = new QGroupBox("Assign Magneto-static Field", this);
  group_->setObjectName("GroupMagnetoStatic");
  // The group lies over the picture, which would show through it without a filled background.
  group_->setAutoFillBackground(true);
  group_->setToolTip("Click by Right-button for additional menu");
  group_->setCursor(Qt::OpenHandCursor);
  group_->installEventFilter(this);
  auto* form = new QFormLayout(group_);
  hx_ = new QLineEdit(group_);
  hy_ = new QLineEdit(group_);
  hz_ = new QLineEdit(group_);
  hx_->setObjectName("EdHx");
  hy_->setObjectName("EdHy");
  hz_->setObjectName("EdHz");
  constants_ = new QPlainTextEdit(group_);
  constants_->setObjectName("AddVariables");
  constants_->setLineWrapMode(QPlainTextEdit::NoWrap);
  constants_->setStyleSheet("color: red");
  constants_->setMaximumHeight(60);
  display_ = new QCheckBox("Display Assigned Field", group_);
  display_->setObjectName("CbDisplayMagnetostatic");
  form->addRow("Hx [A/m]", hx_);
  form->addRow("Hy [A/m]", hy_);
  form->addRow("Hz [A/m]", hz_);
  form->addRow(new QLabel("Additional Parametric Definitions", group_));
  form->addRow(constants_);
  form->addRow(display_);
  // The group gets its final size first, because the right-aligned position depends on its width.
  group_->adjustSize();
  group_->move(width() - group_->width() - 8, 8);
  // "Show Mag. Assign Panel" on the set-up panel shows or hides the floating group.
  showPanel_ = new QCheckBox("Show Mag. Assign Panel", Panel());
  showPanel_->setObjectName("CbShowMSPanel");
  showPanel_->setChecked(true);
  // The plane of the assigned field's display, on the set-up panel while that display shows.
  panelH_ = new QWidget(Panel());
  panelH_->setObjectName("PanelH");
  auto* panelLayout = new QHBoxLayout(panelH_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  auto* planeBox = new QGroupBox("Display H over plane", panelH_);
  planeBox->setObjectName("RadioPlane");
  auto* planeLayout = new QHBoxLayout(planeBox);
  auto* planes = new QButtonGroup(planeBox);
  const char* names[3] = {"XY Plane", "XZ Plane", "ZY Plane"};
  // The button's id is later cast to TPlane, so the names must stay in the order of that enum.
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(names[i], planeBox);
    b->setChecked(i == 0);
    planes->addButton(b, i);
    planeLayout->addWidget(b);
  }
  panelLayout->addWidget(planeBox);
  labCoord_ = new QLabel("z=", panelH_);
  labCoord_->setObjectName("LabCoord");
  plane_ = new QLineEdit(panelH_);
  plane_->setObjectName("EPosPlane");
  labUnit_ = new QLabel("m", panelH_);
  labUnit_->setObjectName("LabUnit");
  panelLayout->addWidget(labCoord_);
  panelLayout->addWidget(plane_);
  panelLayout->addWidget(labUnit_);
  panelLayout->addStretch();
  panelH_->hide();
  // rowCount is read anew for the second widget: if the grid has 5 rows, panelH_ takes row 5, the
  // count becomes 6, and showPanel_ takes row 6.
  if (auto* grid = qobject_cast<QGridLayout*>(Panel()->layout())) {
    grid->addWidget(panelH_, grid->rowCount(), 0, 1, grid->columnCount());
    grid->addWidget(showPanel_, grid->rowCount(), 0, 1, 2);
  }
  // The fields are filled before the slots are connected, so the first fill is not taken for an
  // edit.
  PullAssignment();
  // toggled also fires when the box is changed from code, which the context menu's entry relies
  // on.
  connect(showPanel_, &QCheckBox::toggled, group_, &QWidget::setVisible);
  // Showing the set-up panel names the present length unit beside the plane's position.
  Panel()->installEventFilter(this);

  // The model holds what the fields show as they are typed in (every repaint reads them); leaving a
  // field or the constants after a change repaints, once: the mark is cleared before the repaint,
  // so an error box the repaint raises, which takes the focus, does not repaint (and name the
  // error) again.
  connect(constants_, &QPlainTextEdit::textChanged, this, Guarded([this] { PushAssignment(); }));
  constants_->installEventFilter(this);
  for (QLineEdit* e : {hx_, hy_, hz_, plane_})
    connect(e, &QLineEdit::editingFinished, this, Guarded([this, e] {
              // Enter and then leaving the field raises editingFinished twice; the second time the
              // mark is already cleared and nothing happens.
              if (!e->isModified()) return;
              e->setModified(false);
              PushAssignment();
              Redraw();
            }));
  // clicked is used rather than toggled, because PullAssignment sets this box during Paint, and
  // toggled would then start another redraw from inside the drawing. The flag is set first, as
  // ShowComponents takes the entries, the caption and the plane row's visibility from it.
  connect(display_, &QCheckBox::clicked, this, Guarded([this](bool on) {
            pressure_->CbDisplayMagnetostatic = on;
            pressure_->CJcomp = TFieldComponent::Total;
            ShowComponents();
            Pull();
            Redraw();
          }));
  // The label names the axis at right angles to the plane: XY gives z, XZ gives y and ZY gives x.
  // The force map does not show the plane, so it is not redrawn.
  connect(planes, &QButtonGroup::idClicked, this, Guarded([this](int id) {
            pressure_->RadioPlane = static_cast<TPlane>(id);
            labCoord_->setText(id == 0 ? "z" : id == 1 ? "y" : "x");
            if (pressure_->CbDisplayMagnetostatic) Redraw();
          }));
  // The component selector gets its caption, which names what it picks from.
  auto* component = findChild<QComboBox*>("CJcomp");
  if (auto* grid = qobject_cast<QGridLayout*>(Panel()->layout()); grid && component) {
    int row = 0, column = 0, rows = 0, columns = 0;
    // The position must be read while the selector is still in the grid. The label then takes its
    // cell and the selector moves one column to the right.
    grid->getItemPosition(grid->indexOf(component), &row, &column, &rows, &columns);
    grid->removeWidget(component);
    labComponent_ = new QLabel(Panel());
    labComponent_->setObjectName("LabComponent");
    grid->addWidget(labComponent_, row, column);
    grid->addWidget(component, row, column + 1);
  }
  // This call comes last because the caption label has to exist before its text can be set.
  ShowComponents();
}

void PressurePlotWindow::ShowComponents() {
  // The selector is found by its object name, which must stay "CJcomp". Renaming the four entries
  // in place keeps the current choice, and ComponentItems must supply at least four texts.
  if (auto* component = findChild<QComboBox*>("CJcomp")) {
    const auto items = pressure_->ComponentItems();
    for (int i = 0; i < 4; ++i)
      component->setItemText(i, items[static_cast<std::size_t>(i)]);
  }
  if (labComponent_)
    labComponent_->setText(pressure_->CbDisplayMagnetostatic ? "Field Component" : "Force Component");
  panelH_->setVisible(pressure_->CbDisplayMagnetostatic);
}

// Only what differs is written: a field being typed in keeps its cursor and its change mark.
void PressurePlotWindow::PullAssignment() {
  for (const auto& [edit, text] :
       {std::pair{hx_, &pressure_->EdHx}, std::pair{hy_, &pressure_->EdHy}, std::pair{hz_, &pressure_->EdHz},
        std::pair{plane_, &pressure_->EPosPlane}})
    if (edit->text().toStdString() != *text) edit->setText(QString::fromStdString(*text));
  // Blank lines do not count as a difference: a box with "a=1", a blank line and "b=2" matches a
  // model holding those two definitions, so it is not rewritten while the user types.
  if (ConstantLines() != pressure_->AddVariables) {
    QStringList lines;
    for (const std::string& l : pressure_->AddVariables)
      lines << QString::fromStdString(l);
    // setPlainText raises textChanged, whose slot pushes all the fields into the model. The line
    // edits are therefore filled earlier; otherwise their old texts would overwrite the model's
    // new ones.
    constants_->setPlainText(lines.join('\n'));
    // With the mark cleared, a later loss of focus does not take this fill for the user's edit.
    constants_->document()->setModified(false);
  }
  display_->setChecked(pressure_->CbDisplayMagnetostatic);
}

std::vector<std::string> PressurePlotWindow::ConstantLines() const {
  std::vector<std::string> lines;
  // Only a line of length zero is dropped; one made of spaces is kept.
  for (const QString& l : constants_->toPlainText().split('\n'))
    if (!l.isEmpty()) lines.push_back(l.toStdString());
  return lines;
}

// All the texts are copied whichever one changed, and none is checked here. The display flag and
// the plane are not included, as their own slots write them.
void PressurePlotWindow::PushAssignment() {
  pressure_->EdHx = hx_->text().toStdString();
  pressure_->EdHy = hy_->text().toStdString();
  pressure_->EdHz = hz_->text().toStdString();
  pressure_->EPosPlane = plane_->text().toStdString();
  pressure_->AddVariables = ConstantLines();
}

void PressurePlotWindow::resizeEvent(QResizeEvent* event) {
  ContourPlotWindow::resizeEvent(event);
  // Until the user drags it, the group keeps 8 pixels from the right edge: a window 800 wide and a
  // group 260 wide put it at x 532.
  if (!dragged_) group_->move(width() - group_->width() - 8, 8);
}

bool PressurePlotWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel() && event->type() == QEvent::Show)
    labUnit_->setText(QString::fromStdString(LengthUnitName()));
  // Leaving the constants after a change repaints (a pop-up menu of the box is no leaving).
  if (watched == constants_ && event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
      constants_->document()->isModified()) {
    constants_->document()->setModified(false);
    // The guard keeps an exception from the repaint from escaping into Qt's event delivery.
    RunGuarded([this] {
      PushAssignment();
      Redraw();
    });
  }
  if (watched == group_ &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
    // The group is dragged over the window by the point where it was taken, and stays there.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->buttons() & Qt::LeftButton) {
      if (event->type() == QEvent::MouseButtonPress) {
        // The grip is kept in the group's own coordinates, which the move step subtracts.
        groupGrip_ = mouse->position().toPoint();
      } else {
        // With the group at (100, 50), gripped at (10, 5) and the mouse now at (30, 25) inside it,
        // the offset (20, 20) maps to (120, 70) in the window.
        const QPoint to = group_->mapToParent(mouse->position().toPoint() - groupGrip_);
        // The upper bound is held at 0 or more because a window smaller than the group would make
        // it negative, and clamp requires the lower bound not to exceed the upper.
        group_->move(std::clamp(to.x(), 0, std::max(0, width() - group_->width())),
                     std::clamp(to.y(), 0, std::max(0, height() - group_->height())));
        // Set on a move and not on the press, so a mere click leaves the group tied to the corner.
        dragged_ = true;
      }
      // Returning true ends the event here, so neither the base's filter nor the group handles the
      // drag.
      return true;
    }
  }
  return ContourPlotWindow::eventFilter(watched, event);
}

// The drawing uses pressure_, the same model under its full type. The assigned field's bands are
// kept from the drawing for Bands to return, so they are those of the last such picture.
void PressurePlotWindow::Paint(TFmContourPlot&, QImage& picture) {
  PullAssignment();
  const std::unique_ptr<TContourCanvas> canvas = MakeImageCanvas(picture);
  if (pressure_->CbDisplayMagnetostatic) {
    assignedBands_ = pressure_->DisplayMagnetostaticField(picture.width(), picture.height(), Background(),
                                                          *canvas, LengthUnit);
  } else {
    pressure_->DrawForceMap(picture.width(), picture.height(), Background(), *canvas);
  }
  setWindowTitle(QString::fromStdString(pressure_->Caption));
}

std::vector<TLegendBand> PressurePlotWindow::Bands() const {
  // The force legend is worked out from the present extremes at each call, while the assigned
  // field's is empty until it has first been drawn.
  return pressure_->CbDisplayMagnetostatic ? assignedBands_ : LegendBands(pressure_->Pmax, pressure_->Pmin);
}

void PressurePlotWindow::LoadFormulaFile(const QString& name) {
  if (!name.isEmpty()) {
    std::string text;
    if (const int code = ReadFileBytes(name.toStdString(), text); code != 0) {
      MessageDlg("Unable to open " + name.toStdString() + ": " + IOErrorMessage(code), mtError, {mbOK}, 0);
    } else {
      // The text goes from file to model to fields, so both agree before the repaint; after a read
      // error neither is touched.
      pressure_->LoadFormulaText(text);
      PullAssignment();
    }
  }
  // The display follows the formulae now in the fields.
  Redraw();
}

void PressurePlotWindow::SaveFormulaFile(const QString& name) {
  // FormulaText reads the model, so a field still being edited must be pushed first or the file
  // would get its earlier text.
  PushAssignment();
  if (const int code = SaveFileAtomically(name.toStdString(), pressure_->FormulaText()); code != 0)
    MessageDlg("Unable to save " + name.toStdString() + ": " + IOErrorMessage(code), mtError, {mbOK}, 0);
}

void PressurePlotWindow::AddMenuItems(QMenu& menu) {
  const QString filter = "text file with Magneto-Static formulae (*.txt)";
  QAction* load = menu.addAction("&Load formulae from file");
  // The actions fire after this method has returned, so filter is captured by copy; the inner
  // lambda runs at once and may use references.
  connect(load, &QAction::triggered, this, [this, filter] {
    RunGuarded([&] {
      // A cancelled dialog passes on an empty name, which loads nothing but still repaints.
      LoadFormulaFile(QFileDialog::getOpenFileName(this, "Open Assignement file", InProjectFolder(), filter));
    });
  });
  QAction* save = menu.addAction("S&ave formulae to file");
  connect(save, &QAction::triggered, this, [this, filter] {
    RunGuarded([&] {
      QString name = QFileDialog::getSaveFileName(this, "Save Assignment file", InProjectFolder(), filter);
      // Cancelling ends here, before any field is pushed or file written.
      if (name.isEmpty()) return;
      if (!name.contains('.')) name += ".txt";
      SaveFormulaFile(name);
    });
  });
  QAction* panel = menu.addAction("Show Magneto-static Field Assign Panel");
  panel->setCheckable(true);
  panel->setChecked(showPanel_->isChecked());
  // The entry flips the set-up panel's check box instead of the group itself, so box, group and
  // the entry's mark in the next menu stay in step.
  connect(panel, &QAction::triggered, this, [this] { showPanel_->toggle(); });
}

} // namespace quelmar
