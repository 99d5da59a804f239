/*
 * Builds a tabbed dialog over global preference objects and keeps no copy of their values in the
 * window. The constructor hands the style names to the controls model, lets three builder methods
 * create one tab each, and finishes with one pull that brings the models' values into the widgets.
 * The builders share the binding object, registering with it how a widget reads its value and what
 * runs when the user changes or clicks it. Later changes made to the models elsewhere show up when
 * Pull is called.
 */
#include "app/ui/preferences_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/preferences_controls.h"
#include "editor/edit_shape_window.h"
#include "frame/ui/dialog_widgets.h"
#include "frame/ui/model_binding.h"
#include "layout/state.h"
#include "project/preferences.h"

namespace quelmar {

namespace {
TFmPreferencesControls& Controls() {
  return FmPreferencesControls;
}

} // namespace

PreferencesWindow::PreferencesWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("FmPreferences");
  setWindowTitle("Preferences");
  // Must exist before the tab builders run, as they dereference binding_ while registering their
  // widgets.
  binding_ = new ModelBinding(this);
  QStringList styles = QStyleFactory::keys();
  std::vector<std::string> names;
  for (const QString& s : styles)
    names.push_back(s.toStdString());
  // Comes before the final pull, which copies ListStyles and ListStylesIndex into the list widget.
  Controls().FormCreate(QApplication::style()->name().toStdString(), names);

  // Created without a parent: the layout and the tab widget reparent what is added to them, so the
  // dialog ends up owning it all.
  auto* tabs = new QTabWidget;
  tabs->addTab(EditorTab(), "Editor");
  tabs->addTab(ComputationTab(), "Computation");
  tabs->addTab(MeshTab(), "Mesh");
  auto* ok = new QPushButton("Ok");
  // accept only ends the dialog and commits nothing; values reach the models through the handlers
  // registered with the binding.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(ok, 0, Qt::AlignRight);
  binding_->Pull();
}

void PreferencesWindow::Pull() {
  binding_->Pull();
}

QWidget* PreferencesWindow::EditorTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  auto* autoresize = new QCheckBox("Auto Resize Rect. for overlap.");
  autoresize->setObjectName("CbAutoresize");
  layout->addWidget(autoresize);
  // Reads the global flag directly but writes through the setter, so a change made here goes
  // through the controls' handler.
  binding_->Check(
      autoresize, [] { return CbAutoresizeChecked; }, [](bool c) { Controls().SetCbAutoresize(c); });
  auto* bkColor = new QPushButton("Change Background Color");
  bkColor->setObjectName("BkColor");
  layout->addWidget(bkColor);
  binding_->Click(bkColor, [] { FmEditShape.Backgroundcolor1Click(); });
  layout->addWidget(new QLabel("Number of Undo Levels"));
  auto* undo = new QLineEdit;
  undo->setObjectName("EUndoLevels");
  layout->addWidget(undo);
  binding_->Edit(undo, FmPreferences.EUndoLevels, [] { Controls().EUndoLevelsExit(); });
  // Bound to the field itself, with no setter in between, unlike the checks that pass a getter and
  // a setter.
  layout->addWidget(BoundCheck(*binding_, "CbAllocateRendering",
                               "Create a 3D view  with rendering for new projects",
                               FmPreferences.CbAllocateRendering));
  auto* warn = new QCheckBox("Issue a Warning before running a script");
  layout->addWidget(warn);
  binding_->Check(
      warn, [] { return FmPreferences.cbWarnsAboutScripts; },
      [](bool c) { Controls().SetcbWarnsAboutScripts(c); });
  auto* styles = new QListWidget;
  styles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(styles);
  // The items are rebuilt only when their number differs from the model's, as on the first pull,
  // when the widget is still empty; other pulls just move the current row.
  binding_->OnPull([styles] {
    if (styles->count() != static_cast<int>(Controls().ListStyles.size())) {
      styles->clear();
      for (const auto& name : Controls().ListStyles)
        styles->addItem(QString::fromStdString(name));
    }
    // Without the blocker, setCurrentRow would emit currentRowChanged and the pull would write
    // back into ListStylesIndex.
    QSignalBlocker block(styles);
    styles->setCurrentRow(Controls().ListStylesIndex);
  });
  // The model follows the current row, not the selection: with several rows selected, the apply
  // button still uses just one.
  connect(styles, &QListWidget::currentRowChanged, this, [](int row) { Controls().ListStylesIndex = row; });
  auto* apply = new QPushButton("Apply Syle");
  layout->addWidget(apply);
  binding_->Click(apply, [] {
    const auto& list = Controls().ListStyles;
    const int i = Controls().ListStylesIndex;
    // The index is -1 when no row is current. With three styles, 0 to 2 are applied, while -1 or 3
    // does nothing.
    if (i >= 0 && i < static_cast<int>(list.size())) QApplication::setStyle(QString::fromStdString(list[i]));
  });
  layout->addStretch();
  return tab;
}

QWidget* PreferencesWindow::ComputationTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  // The stored number is the caption's position, 0 for Cholesky and 1 for Gauss, so reordering the
  // captions would change what a stored value means.
  layout->addWidget(BoundRadio(
      *binding_, "RadioSolver", "Solver", {"Cholesky Solver", "Gauss Solver"},
      [] { return FmPreferences.RadioSolver.ItemIndex; },
      [](int i) { FmPreferences.RadioSolver.ItemIndex = i; }));
  layout->addWidget(BoundCheck(*binding_, "CbZentrix", "Use Zentrix as default", FmPreferences.CbZentrix));
  // Reads a separate global index and writes through SetRadioCalibration, where the other two
  // radio groups assign their ItemIndex directly.
  QGroupBox* calibration = BoundRadio(
      *binding_, "RadioCalibration", "Box size for Calibration Standard",
      {"Same enclosure as Device Under Test", "Automatic selection"}, [] { return RadioCalibrationIndex; },
      [](int i) { FmPreferencesControls.SetRadioCalibration(i); });
  calibration->setToolTip("Set the size of the enclosure for the calibration standard: only used when "
                          "reference plane coincide with "
                          "ports");
  layout->addWidget(calibration);
  layout->addWidget(BoundCheck(*binding_, "cbAutocorrectCal", "Auto-Correct calibration  at resonances",
                               FmPreferences.cbAutocorrectCal));
  auto* advanced = new QCheckBox("Show Panel for  Advanced setting");
  advanced->setObjectName("CbAdvancedSett");
  layout->addWidget(advanced);
  binding_->Check(
      advanced, [] { return Controls().CbAdvancedSett; }, [](bool c) { Controls().SetCbAdvancedSett(c); });
  auto* panelAdv = new QWidget;
  panelAdv->setObjectName("PanelAdv");
  auto* panel = new QVBoxLayout(panelAdv);
  panel->addWidget(new QLabel("Max Att. Factor for  evanescent modes"));
  auto* maxArg = new QLineEdit;
  maxArg->setObjectName("EMaxArg");
  panel->addWidget(maxArg);
  panel->addWidget(new QLabel("(Suggested values between 3 and 9)"));
  layout->addWidget(panelAdv);
  binding_->Edit(maxArg, Controls().EMaxArg, [] { Controls().EMaxArgExit(); });
  // The panel follows the model's PanelAdvVisible, not the checkbox, so the two agree only as far
  // as the model keeps them in step.
  binding_->Visible(panelAdv, [] { return Controls().PanelAdvVisible; });
  QGroupBox* priority = BoundRadio(
      *binding_, "radioPriority", "Priority of the process", {"Idle", "Normal", "High", "Real-Time"},
      [] { return FmPreferences.radioPriority.ItemIndex; },
      [](int i) { FmPreferences.radioPriority.ItemIndex = i; });
  priority->setToolTip("Set the priority of Orlix");
  layout->addWidget(priority);
  auto* setPriority = new QPushButton("Set Priority");
  layout->addWidget(setPriority);
  // Choosing a radio button above only stores its index, 0 for Idle up to 3 for Real-Time;
  // BSetPriorityClick runs from this button alone.
  binding_->Click(setPriority, [] { FmPreferences.BSetPriorityClick(); });
  layout->addWidget(BoundCheck(*binding_, "CbRememberPriority", "Remember this priority ",
                               FmPreferences.CbRememberPriority));
  layout->addStretch();
  return tab;
}

QWidget* PreferencesWindow::MeshTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  // The members are references so that each check is bound to the field in FmPreferences. Plain
  // bool members would bind it to this local array, which is gone once the method returns.
  struct Group {
    const char* caption;
    bool& uniform;
    bool& borderX;
    bool& borderZ;
  };
  TFmPreferences& p = FmPreferences;
  // The order in a row is uniform, border x, border z. All three are bool, so a swapped pair would
  // compile and tie a check to the wrong setting.
  const Group groups[] = {
      {"General Polygons", p.CbuniformPolygon, p.CbBorderxPolygon, p.CbBorderzPolygon},
      {"Slanting Rectangles", p.CbUniformRectangle, p.CbBorderxRectangle, p.CbBorderzRectangle},
      {"Circle", p.CbUniformCircles, p.CbBorderxCircle, p.CbBorderzCircle},
      {"Spiral", p.cbUniformSpirals, p.CbBorderxSpiral, p.CbBorderzSpiral},
      {"Ring", p.CBUniformRing, p.CbBorderxRing, p.CbBorderzRing},
  };
  for (const Group& g : groups) {
    auto* box = new QGroupBox(g.caption);
    auto* boxLayout = new QHBoxLayout(box);
    // These checks get no object name, and their three captions repeat in every group, so only the
    // surrounding box tells them apart.
    boxLayout->addWidget(BoundCheck(*binding_, nullptr, "Uniform Mesh", g.uniform));
    boxLayout->addWidget(BoundCheck(*binding_, nullptr, "Mesh Border x", g.borderX));
    boxLayout->addWidget(BoundCheck(*binding_, nullptr, "Mesh Border z", g.borderZ));
    layout->addWidget(box);
  }
  layout->addStretch();
  return tab;
}

} // namespace quelmar
