/*
 * Builds a calibration window over the global model FmMMWaveguide and keeps the two in step. User
 * actions run from the widgets through the ModelBinding into the model's handlers; the model's
 * Changed hook then calls Pull, which copies captions, checks, enabled states and visibility back
 * to the widgets. The constructor has to register the bindings before the first Pull, because some
 * texts are left empty until then. The hook points at the window, so the destructor takes it away
 * again.
 */
#include "netdata/ui/mm_waveguide_window.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "frame/ui/model_binding.h"
#include "layout/layout_services.h"
#include "netdata/mm_waveguide_window.h"
#include "netdata/ui/calibration_standards_panel.h"

namespace quelmar {

namespace {

constexpr int kMultimodeHelp = 7004;

// fromStdString reads the bytes as UTF-8, so the model's captions have to be in that encoding.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

} // namespace

MMWaveguideWindow::MMWaveguideWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  // The lambdas below use m without capturing it. The language allows this because the reference
  // is bound to an object with static storage; bound to something known only at run time, it would
  // have to be captured.
  TFmMMWaveguide& m = FmMMWaveguide;
  setObjectName("FmMMWaveguide");
  setWindowTitle("Multi-mode Waveguide calibration (GAM output: Generalized Admittance Matrix)");
  auto* outer = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  // Keeps the menu inside this window on platforms that would otherwise move it to a shared menu
  // bar.
  menu->setNativeMenuBar(false);
  outer->setMenuBar(menu);
  QMenu* files = menu->addMenu("&Files");
  QAction* loadThru = files->addAction("&Load Thru Standard");
  QAction* loadStd1 = files->addAction("Load Resistive Standard");
  QAction* loadStd2 = files->addAction("Load Shorted Load 2");
  QAction* help = menu->addAction("&Help");

  auto* grid = new QGridLayout();
  outer->addLayout(grid);
  // The object name is more than a label: cbReport and CbdontInvert are looked up by it further
  // down, so the spelling has to match in both places.
  auto box = [this](const char* name, const char* text) {
    auto* b = new QCheckBox(text, this);
    b->setObjectName(name);
    return b;
  };
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  // The boxes made with an empty text get their captions from the model in the OnPull callback
  // below.
  QCheckBox* thru = box("CbThru", "");
  QCheckBox* std1 = box("CbMatch", "");
  QCheckBox* reactive = box("CbReactive", "&Reactive Load  (Above is short1)");
  QCheckBox* load1 = box("CbLoad1", "Load from file load for standard 1 ");
  auto* bload1 = new QPushButton("Load from file load for standard 1", this);
  bload1->setObjectName("BLoad1");
  QCheckBox* std2 = box("cbShort2", "");
  QCheckBox* load2 = box("cbLoad2", "Load from file load for standard 2");
  auto* bload2 = new QPushButton("Load from file load for standard 2", this);
  bload2->setObjectName("Bload2");
  int row = 0;
  grid->addWidget(thru, row++, 0, 1, 3);
  grid->addWidget(std1, row++, 0, 1, 3);
  grid->addWidget(reactive, row++, 0, 1, 3);
  // The check box and its button share a row, so row is advanced only when the button has been
  // placed.
  grid->addWidget(load1, row, 0, 1, 2);
  grid->addWidget(bload1, row++, 2);
  grid->addWidget(std2, row++, 0, 1, 3);
  grid->addWidget(load2, row, 0, 1, 2);
  grid->addWidget(bload2, row++, 2);
  QLineEdit* width = edit("Ewidth");
  QLineEdit* height = edit("EHeight");
  QLineEdit* eps = edit("EEpsr");
  QLineEdit* mu = edit("EMur");
  QLineEdit* d1 = edit("EShortDistance");
  QLineEdit* d2 = edit("EshortDistance2");
  auto* unit = new QLabel(this);
  unit->setObjectName("LabUnit");
  auto* d1Label = new QLabel("Short Distance", this);
  auto* d2Label = new QLabel("Short Distance 2", this);
  // The labels of the two short distances are named variables because their visibility is bound
  // later; the other labels are never touched again.
  const std::pair<QWidget*, QLineEdit*> fields[] = {{new QLabel("Waveguide width", this), width},
                                                    {new QLabel("Waveguide height", this), height},
                                                    {new QLabel("Dielectric", this), eps},
                                                    {new QLabel("Magnetic", this), mu},
                                                    {d1Label, d1},
                                                    {d2Label, d2}};
  for (const auto& [label, field] : fields) {
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row++, 1);
  }
  // Puts the unit beside the first of the six fields. The rows above take 0 to 5 and the fields 6
  // to 11, so row is 12 here and row - 6 gives 6, the width row. Adding a field to the table means
  // changing this 6 as well.
  grid->addWidget(unit, row - 6, 2);
  grid->addWidget(box("cbReport", "Save data about  expected and calculated eigenvalues"), row++, 0, 1, 3);
  grid->addWidget(box("CbdontInvert", "Do not invert sign in results"), row++, 0, 1, 3);
  auto* create = new QPushButton("&Create Calibration File", this);
  create->setObjectName("BCreate");
  grid->addWidget(create, row++, 0, 1, 3);
  outer->addStretch(1);
  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(false);
  auto* statusText = new QLabel(status);
  status->addWidget(statusText, 1);
  outer->addWidget(status);

  binding_ = new ModelBinding(this);
  // A load's dialog proposes no extension.
  static const std::string noExtension;
  // The choosers are captured by value in the click handlers, since those run long after the
  // constructor has returned.
  const TFileChooser open = StandardFileChooser(this, false, m.DialogFilter, noExtension);
  const TFileChooser save = StandardFileChooser(this, true, m.DialogFilter, m.DialogDefaultExt);
  // The check box and the menu action of a standard get the same getter and the same handler, so
  // either way of loading goes through one path in the model.
  BindStandard(
      *binding_, thru, loadThru, [] { return m.CbThru; }, [open] { m.CbThruClick(open); });
  BindStandard(
      *binding_, std1, loadStd1, [] { return m.CbMatch; }, [open] { m.CbMatchClick(open); });
  BindStandard(
      *binding_, std2, loadStd2, [] { return m.cbShort2; }, [open] { m.cbShort2Click(open); });
  // The new check state is ignored here and for the two load boxes: the model's click handler
  // decides what the state becomes, and the getter reads it back.
  binding_->Check(
      reactive, [] { return m.CbReactive; }, [](bool) { m.CbReactiveClick(); });
  binding_->Check(
      load1, [] { return m.CbLoad1; }, [](bool) { m.CbLoad1Click(); });
  binding_->Check(
      load2, [] { return m.cbLoad2; }, [](bool) { m.cbLoad2Click(); });
  // The two option boxes are plain flags, so the new state is written straight into the model.
  binding_->Check(
      findChild<QCheckBox*>("cbReport"), [] { return m.cbReport; }, [](bool on) { m.cbReport = on; });
  binding_->Check(
      findChild<QCheckBox*>("CbdontInvert"), [] { return m.CbdontInvert; },
      [](bool on) { m.CbdontInvert = on; });
  binding_->Click(bload1, [open] { m.BLoad1Click(open); });
  binding_->Click(bload2, [open] { m.Bload2Click(open); });
  binding_->Click(create, [save] { m.BCreateClick(save); });
  binding_->Trigger(help, [] { OpenHelpTopic(kMultimodeHelp); });
  binding_->Edit(width, m.Ewidth, [] { m.EwidthExit(); });
  binding_->Edit(height, m.EHeight, [] { m.EHeightExit(); });
  binding_->Edit(eps, m.EEpsr, [] { m.EEpsrExit(); });
  binding_->Edit(mu, m.EMur, [] { m.EMurExit(); });
  binding_->Edit(d1, m.EShortDistance, [] { m.EShortDistanceExit(); });
  binding_->Edit(d2, m.EshortDistance2, [] { m.EshortDistance2Exit(); });
  binding_->Label(unit, [] { return m.LabUnit; });
  binding_->Label(statusText, [] { return m.StatusText; });
  // Field and label are bound to the same flag so that they appear and vanish together.
  binding_->Visible(d1, [] { return m.ShortDistanceVisible; });
  binding_->Visible(d1Label, [] { return m.ShortDistanceVisible; });
  binding_->Visible(d2, [] { return m.ShortDistance2Visible; });
  binding_->Visible(d2Label, [] { return m.ShortDistance2Visible; });
  // The widgets by value and the model by name: a default copy capture would copy the model.
  binding_->OnPull([thru, std1, std2, loadStd1, bload1, bload2, create] {
    thru->setText(Q(m.CbThruCaption));
    std1->setText(Q(m.CbMatchCaption));
    std2->setText(Q(m.cbShort2Caption));
    loadStd1->setText(Q(m.MenuStandard1Caption));
    bload1->setEnabled(m.BLoad1Enabled);
    bload2->setEnabled(m.Bload2Enabled);
    create->setEnabled(m.BCreateEnabled);
  });
  // Set after all bindings are registered. The model has one hook, so the window made last is the
  // one it refreshes.
  m.Changed = [this] { Pull(); };
  // Brings the widgets to the model's present state, which may already hold values, since the
  // model exists apart from the window.
  Pull();
  resize(560, 520);
}

MMWaveguideWindow::~MMWaveguideWindow() {
  // Without this, the next change in the model would call Pull on a destroyed window.
  FmMMWaveguide.Changed = nullptr;
}

void MMWaveguideWindow::Pull() {
  binding_->Pull();
}

} // namespace quelmar
