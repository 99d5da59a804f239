/*
 * Builds four modal dialogs whose widgets mirror global model objects such as OKRightDlg and
 * ResistDlg1. Each constructor binds its widgets through the dialog's ModelBinding: pull callbacks
 * copy model state into the widgets, while slots write user input back and run the model's
 * handler. Where a handler may change other fields, the slot pulls again so that the whole dialog
 * follows. Run() clears the model's modal result, pulls, shows the dialog and returns what the
 * model's button handler left. The bindings hold references into the models, so these must outlive
 * the dialogs.
 */
#include "project/ui/project_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "frame/ui/dialog_widgets.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/slot_guard.h"
#include "layout/layout_services.h"
#include "project/layer_stack.h"
#include "project/material_dialog.h"
#include "project/mesh_options.h"
#include "project/project_state.h"

namespace quelmar {

namespace {

// Creates a line edit tied to a model string. The string is passed by reference, so it has to be a
// field that lives as long as the dialog, not a temporary. Either handler may be left empty. The
// edit has no parent yet: the caller puts it in a layout, which takes it into the dialog.
QLineEdit* Edit(ModelBinding& b, const char* name, std::string& text, std::function<void()> onExit = {},
                std::function<void()> onChange = {}) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  b.Edit(edit, text, std::move(onExit), std::move(onChange));
  return edit;
}

// A label that shows one of the material window's unit names.
QLabel* UnitLabel(ModelBinding& b, const char* name, std::string TResistDlg1::*unit) {
  auto* label = new QLabel;
  label->setObjectName(name);
  // The pointer to member is captured, not the text, so each evaluation reads the unit the model
  // holds at that moment.
  b.Label(label, [unit] { return ResistDlg1.*unit; });
  return label;
}

QPushButton* Button(const char* name, const char* caption) {
  auto* button = new QPushButton(caption);
  button->setObjectName(name);
  return button;
}

constexpr const char* kOddLayerNote =
    "NOTE: The layer you are editing has an odd index. In 2.5D mode the layers with an odd index have zero "
    "thickness: they serve as dummy layers or as hosts of infinitely thin conductors. The thickness entered "
    "here is only used for the ohmic losses; the other parameters are greyed as they are not used. A layer "
    "of finite thickness needs one more layer, or a dummy layer inserted before this one.";

// The window manager writes the caption in its own, often bold, font beside its buttons; the
// caption's width in the bold dialog font plus room for four buttons keeps it whole.
int CaptionRoom(const QWidget& dialog, const QString& caption) {
  QFont bold = dialog.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  // Two line heights are reserved per button. With a font height of 16 and a caption 200 pixels
  // wide the result is 200 + 8 * 16 = 328.
  return metrics.horizontalAdvance(caption) + 8 * metrics.height();
}

} // namespace

ModelDialog::ModelDialog(QWidget* parent) : QDialog(parent) {
  // Created in the base constructor because the derived constructors dereference binding_ at once
  // to register their widgets.
  binding_ = new ModelBinding(this);
}

// Refreshes the widgets from the model. Slots call it after a model handler, since one input can
// change captions, visibility or enabled states elsewhere in the dialog.
void ModelDialog::Pull() {
  binding_->Pull();
}

// The order matters: the modal result is cleared first, because the models are global and would
// otherwise still hold the result of the previous showing if the dialog closes without a button
// handler. The pull comes next, so the dialog opens on the model's current values. The return
// value of exec() is ignored; the model's result is the one that counts. A dialog that set no
// result_ reports 2, Cancel.
int ModelDialog::Run() {
  if (reset_) reset_();
  Pull();
  exec();
  return result_ ? result_() : 2;
}

// Lays out the layer's material, thickness and subsection fields, the insert position and the
// odd-layer note. Strings are bound through the local reference d, while the lambdas name the
// global OKRightDlg directly and so need no capture that could expire with the constructor.
LayerDialog::LayerDialog(QWidget* parent) : ModelDialog(parent) {
  setObjectName("OKRightDlg");
  TOKRightDlg& d = OKRightDlg;
  ModelBinding& b = *binding_;
  reset_ = [] { OKRightDlg.ModalResult = 0; };
  result_ = [] { return OKRightDlg.ModalResult; };
  auto* fields = new QWidget;
  auto* form = new QFormLayout(fields);
  form->setContentsMargins(0, 0, 0, 0);
  // The caption comes from the model and is read anew at each pull. The minimum width goes on the
  // inner widget, not on the dialog: the SetFixedSize constraint below sizes the dialog from its
  // layout and would override a width set on the dialog itself.
  b.OnPull([this, fields] {
    setWindowTitle(QString::fromStdString(OKRightDlg.Caption));
    fields->setMinimumWidth(CaptionRoom(*this, windowTitle()));
  });
  // One row of the material table: the label and its object name, the edit's object name, the
  // model string it edits and the model method to run on exit. The text member is a reference, so
  // the row edits the model's own string and not a copy.
  struct Material {
    const char* label;
    const char* labelName;
    const char* name;
    std::string& text;
    void (TOKRightDlg::*exit)();
  };
  const Material materials[] = {
      {"Dielectric permittivity", "LabDiel", "Eer1", d.Eer1, &TOKRightDlg::Eer1Exit},
      {"Bulk conductivity [S/m]", "LabConduct", "ESigma", d.ESigma, &TOKRightDlg::ESigmaExit},
      {"tand", "LabTand", "Etand", d.Etand, &TOKRightDlg::EtandExit},
      {"Magnetic permeability", "LabMu", "Emu", d.Emu, &TOKRightDlg::EmuExit}};
  for (const Material& m : materials) {
    auto* label = new QLabel(m.label);
    label->setObjectName(m.labelName);
    // Copied out of the row so that the lambda keeps the member pointer by value. The table is
    // local to the constructor; a reference to m would dangle by the time the handler runs.
    const auto exit = m.exit;
    form->addRow(label, Edit(b, m.name, m.text, [exit] { (OKRightDlg.*exit)(); }));
    b.OnPull([label] { label->setEnabled(!OKRightDlg.MaterialGreyed); });
  }
  auto* thickness = new QLabel;
  thickness->setObjectName("Label3");
  b.Label(thickness, [] { return OKRightDlg.Label3; });
  form->addRow(thickness, Edit(b, "Eh", d.Eh));
  form->addRow("Layer name/comment", Edit(b, "ELayerName", d.ELayerName));
  auto* nyLabel = new QLabel("number of  y subsect.");
  nyLabel->setObjectName("Label4");
  // Unlike the material fields, this edit has both handlers: one for leaving the field and one for
  // changes to its text.
  QLineEdit* ny = Edit(
      b, "ENy", d.ENy, [] { OKRightDlg.ENyExit(); }, [] { OKRightDlg.ENyChange(); });
  form->addRow(nyLabel, ny);
  QCheckBox* nonUniform = BoundCheck(
      b, "CbNonUniform", "Non Uniform y subsections", [] { return OKRightDlg.CbNonUniform; },
      [](bool c) { OKRightDlg.SetCbNonUniform(c); });
  nonUniform->setToolTip("Use non uniform y subsections; set the scale factor for non uniform subsections");
  form->addRow(nonUniform);
  auto* factorLabel = new QLabel("Non-uniformity Factor");
  factorLabel->setObjectName("LabNonU");
  QLineEdit* factor = Edit(b, "ENonUniform", d.ENonUniform, [] { OKRightDlg.ENonUniformExit(); });
  form->addRow(factorLabel, factor);
  // Capturing by value copies the widget pointers, which is needed because the local variables end
  // with the constructor. The factor row depends on two conditions: with SubsectionsVisible false
  // it stays hidden even if LabNonUVisible() returns true.
  b.OnPull([=] {
    const bool sub = OKRightDlg.SubsectionsVisible;
    nyLabel->setVisible(sub);
    ny->setVisible(sub);
    nonUniform->setVisible(sub);
    factorLabel->setVisible(sub && OKRightDlg.LabNonUVisible());
    factor->setVisible(sub && OKRightDlg.ENonUniformVisible());
  });

  auto* where = new QGroupBox("Where To Insert?");
  where->setObjectName("GWhere");
  auto* w = new QHBoxLayout(where);
  QGroupBox* beforeAfter =
      BoundRadio(b, "RBeforeAfter", "", {"&Before Layer", "&After Layer"}, d.RBeforeAfter);
  w->addWidget(beforeAfter);
  auto* combo = new QComboBox;
  combo->setObjectName("ComboWhere");
  w->addWidget(combo);
  b.OnPull([combo] {
    // Refilling must be silent. Without the blocker, clear() would emit index -1 and the first
    // addItem() index 0, and the slot below would write both into ComboWhereIndex. A stored index
    // of 2 would be lost before setCurrentIndex() reads it, and each signal would start another
    // pull.
    QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& item : OKRightDlg.ComboWhere)
      combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(OKRightDlg.ComboWhereIndex);
  });
  // The new index is stored before ComboWhereChange() runs, so the handler sees the new choice;
  // the pull then shows whatever it changed.
  connect(combo, &QComboBox::currentIndexChanged, this, [this](int i) {
    OKRightDlg.ComboWhereIndex = i;
    RunGuarded([] { OKRightDlg.ComboWhereChange(); });
    RunGuarded([this] { Pull(); });
  });
  // The radio buttons exist already, as BoundRadio created them inside the group. Switching from
  // one to the other emits toggled for both, off for the one and on for the other, so the handler
  // can run twice for one switch and has to bear repetition.
  for (QAbstractButton* radio : beforeAfter->findChildren<QAbstractButton*>())
    connect(radio, &QAbstractButton::toggled, this, [this] {
      RunGuarded([] { OKRightDlg.ComboWhereChange(); });
      RunGuarded([this] { Pull(); });
    });
  b.Visible(where, [] { return OKRightDlg.GWhereVisible; });

  auto* memo = new QPlainTextEdit(kOddLayerNote);
  memo->setObjectName("MemoReminder");
  memo->setReadOnly(true);
  memo->setStyleSheet("color: maroon;");
  memo->setMaximumHeight(90);
  b.Visible(memo, [] { return OKRightDlg.MemoReminderVisible; });

  auto* buttons = new QHBoxLayout;
  QPushButton* ok = Button("OKBtn", "OK");
  QPushButton* cancel = Button("CancelBtn", "Cancel");
  QPushButton* help = Button("BHelp", "Help");
  ok->setDefault(true);
  // The dialog closes only if the model answered with 1. Any other value leaves it open with the
  // entries in place, which is how the model refuses invalid input.
  b.Click(ok, [this] {
    OKRightDlg.OKBtnClick();
    if (OKRightDlg.ModalResult == 1) accept();
  });
  b.Click(cancel, [this] {
    OKRightDlg.CancelBtnClick();
    reject();
  });
  // Help closes this dialog too. Run() then returns the ModalResult that BHelpClick() left, or the
  // 0 set by reset_ if it left none.
  b.Click(help, [this] {
    OKRightDlg.BHelpClick();
    reject();
  });
  buttons->addStretch();
  for (QPushButton* button : {ok, cancel, help})
    buttons->addWidget(button);
  // Sized from what is shown: the insert group and the reminder come and go with the command.
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(fields);
  layout->addWidget(where);
  layout->addWidget(memo);
  layout->addLayout(buttons);
}

// Asks which layer to delete, with a comment label that follows the selection. The constructor
// only ties widgets to FmDeleteDialog; nothing is removed here, and the caller learns the decision
// from the modal result that Run() returns.
DeleteLayerDialog::DeleteLayerDialog(QWidget* parent) : ModelDialog(parent) {
  setObjectName("FmDeleteDialog");
  setWindowTitle("Delete Layer");
  reset_ = [] { FmDeleteDialog.ModalResult = 0; };
  result_ = [] { return FmDeleteDialog.ModalResult; };
  ModelBinding& b = *binding_;
  auto* layout = new QVBoxLayout(this);
  auto* warning = new QLabel("Warning: ");
  warning->setStyleSheet("color: red; font-weight: bold;");
  layout->addWidget(warning);
  layout->addWidget(new QLabel("Any shape within the selected layer will be removed"));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Layer to be deleted"));
  auto* combo = new QComboBox;
  combo->setObjectName("ComboWhere");
  row->addWidget(combo);
  layout->addLayout(row);
  auto* comment = new QLabel;
  comment->setObjectName("LabComment");
  b.Label(comment, [] { return FmDeleteDialog.LabComment; });
  layout->addWidget(comment);
  b.OnPull([combo] {
    // Keeps the refill from reaching the slot below, which would overwrite the selected index with
    // -1 and then 0 before it is restored.
    QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& item : FmDeleteDialog.ComboWhere)
      combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(FmDeleteDialog.ComboWhereIndex);
  });
  // Index first, handler second, pull last: ComboWhereChange() works on the new selection, and the
  // pull brings LabComment up to date with it.
  connect(combo, &QComboBox::currentIndexChanged, this, [this](int i) {
    FmDeleteDialog.ComboWhereIndex = i;
    RunGuarded([] { FmDeleteDialog.ComboWhereChange(); });
    RunGuarded([this] { Pull(); });
  });
  auto* buttons = new QHBoxLayout;
  QPushButton* ok = Button("OKBtn", "OK");
  QPushButton* cancel = Button("CancelBtn", "Cancel");
  // accept() follows unconditionally, unlike in LayerDialog. It only ends exec(); whether the
  // deletion was confirmed is told by the ModalResult that OKBtnClick() sets.
  b.Click(ok, [this] {
    FmDeleteDialog.OKBtnClick();
    accept();
  });
  b.Click(cancel, [this] {
    FmDeleteDialog.CancelBtnClick();
    reject();
  });
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
}

// Edits the cell sizes, edge mesh and uniform mesh settings held in FmMeshOption. The model
// decides which fields are usable, through flags read at each pull, and its two confirming
// handlers return whether the dialog may close.
MeshOptionsDialog::MeshOptionsDialog(QWidget* parent) : ModelDialog(parent) {
  setObjectName("FmMeshOption");
  setWindowTitle("Mesh Options");
  TFmMeshOption& m = FmMeshOption;
  ModelBinding& b = *binding_;
  reset_ = [] { FmMeshOption.ModalResult = 0; };
  result_ = [] { return FmMeshOption.ModalResult; };
  auto* form = new QFormLayout;
  auto* lbx = new QLabel;
  lbx->setObjectName("Lbx");
  auto* lbz = new QLabel;
  lbz->setObjectName("Lbz");
  // An empty caption in the model falls back to a fixed text, so the row is never left without a
  // label.
  b.Label(lbx, [] { return FmMeshOption.Lbx.empty() ? std::string(" Cell size x:") : FmMeshOption.Lbx; });
  b.Label(lbz, [] { return FmMeshOption.Lbz.empty() ? std::string(" Cell size z:") : FmMeshOption.Lbz; });
  QLineEdit* ex = Edit(b, "Ex", m.Ex, [] { FmMeshOption.ExExit(); });
  QLineEdit* ez = Edit(b, "Ez", m.Ez, [] { FmMeshOption.EzExit(); });
  form->addRow(lbx, ex);
  form->addRow(lbz, ez);
  form->addRow("Edge mesh distance (x) [unitless]:", Edit(b, "Erx", m.Erx, [] { FmMeshOption.ErxExit(); }));
  form->addRow("Edge mesh distance (z) [unitless]:", Edit(b, "Erz", m.Erz, [] { FmMeshOption.ErzExit(); }));
  form->addRow(BoundCheck(
      b, "CkDrawBx", "Add Edge Mesh x", [] { return FmMeshOption.CkDrawBx; },
      [](bool c) { FmMeshOption.SetCkDrawBx(c); }));
  form->addRow(BoundCheck(
      b, "CkDrawBz", "Add Edge Mesh z", [] { return FmMeshOption.CkDrawBz; },
      [](bool c) { FmMeshOption.SetCkDrawBz(c); }));
  auto* uniform = new QCheckBox("&Uniform  Mesh");
  uniform->setObjectName("CBUniformMesh");
  // Three states are needed only to show the model's cbGrayed; the click slot below stores just
  // ticked or cleared.
  uniform->setTristate(true);
  b.OnPull([uniform] {
    // Blocks the check box's signals while the model's state is shown, so displaying a value is
    // not taken for a change of it.
    QSignalBlocker block(uniform);
    const TCheckBoxState s = FmMeshOption.CBUniformMesh;
    uniform->setCheckState(s == TCheckBoxState::cbChecked  ? Qt::Checked
                           : s == TCheckBoxState::cbGrayed ? Qt::PartiallyChecked
                                                           : Qt::Unchecked);
  });
  // Connected to clicked, which Qt emits for user actions and not for setCheckState(), so a pull
  // cannot trigger it. Qt steps a tristate box from clear to grey to ticked to clear. A click on a
  // clear box therefore lands on grey and is stored as ticked, one on a grey box lands on ticked,
  // and one on a ticked box clears it. The final pull replaces the passing grey with the model's
  // state.
  connect(uniform, &QCheckBox::clicked, this, [this, uniform] {
    // A click never leaves the grey state: it ticks or clears the box.
    FmMeshOption.CBUniformMesh =
        uniform->checkState() == Qt::Unchecked ? TCheckBoxState::cbUnchecked : TCheckBoxState::cbChecked;
    RunGuarded([] { FmMeshOption.CBUniformMeshClick(); });
    RunGuarded([this] { Pull(); });
  });
  form->addRow(uniform);
  auto* cells = new QGroupBox("Cells");
  cells->setObjectName("GCells");
  auto* c = new QFormLayout(cells);
  c->addRow("(x)", Edit(b, "Ecellx", m.Ecellx));
  c->addRow("(z)", Edit(b, "ECellz", m.ECellz));
  // The group of cell counts has separate flags for enabled and visible, while the two size edits
  // share CellSizesEnabled. The sizes can thus be locked without touching the group.
  b.OnPull([cells, ex, ez] {
    cells->setEnabled(FmMeshOption.GCellsEnabled);
    cells->setVisible(FmMeshOption.GCellsVisible);
    ex->setEnabled(FmMeshOption.CellSizesEnabled);
    ez->setEnabled(FmMeshOption.CellSizesEnabled);
  });
  form->addRow(cells);
  // Stored directly in the model: no handler runs and no other field is updated from this slot.
  form->addRow(BoundCheck(
      b, "cbNoShadow", "No \"shadow\" mesh cells", [] { return FmMeshOption.cbNoShadow; },
      [](bool c) { FmMeshOption.cbNoShadow = c; }));
  auto* buttons = new QHBoxLayout;
  QPushButton* ok = Button("Button1", "OK");
  QPushButton* cancel = Button("Button2", "Cancel");
  QPushButton* all = Button("BapplyToAll", "Apply to all objects");
  QPushButton* help = Button("Button3", "&Help");
  // Button1Click() returns false to refuse the input; the dialog then stays open. The "all
  // objects" button follows the same rule.
  b.Click(ok, [this] {
    if (FmMeshOption.Button1Click()) accept();
  });
  b.Click(all, [this] {
    if (FmMeshOption.BapplyToAllClick()) accept();
  });
  b.Click(cancel, [this] {
    FmMeshOption.Button2Click();
    reject();
  });
  // Opens the topic without closing the dialog, so the entries being edited stay as they are.
  b.Click(help, [] { OpenHelpTopic(320); });
  for (QPushButton* button : {ok, cancel, all, help})
    buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
}

// One dialog with two guises. The first row is shared; below it either the material panel or the
// calibration panel is shown, chosen by PanelCalibrationVisible. Within the material panel each
// group has its own visibility flag in ResistDlg1, so the model can offer different fields for
// different shapes without rebuilding the widgets.
MaterialDialog::MaterialDialog(QWidget* parent) : ModelDialog(parent) {
  setObjectName("ResistDlg1");
  TResistDlg1& d = ResistDlg1;
  ModelBinding& b = *binding_;
  reset_ = [] { ResistDlg1.ModalResult = 0; };
  result_ = [] { return ResistDlg1.ModalResult; };
  // Sized from what is shown, so the dialog shrinks again when a group is hidden; never narrower
  // than its caption (the distance guise shows one short field under a long caption).
  auto* fields = new QWidget;
  b.OnPull([this, fields] {
    setWindowTitle(QString::fromStdString(ResistDlg1.Caption));
    fields->setMinimumWidth(CaptionRoom(*this, windowTitle()));
  });
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* first = new QFormLayout(fields);
  first->setContentsMargins(0, 0, 0, 0);
  auto* label1 = new QLabel;
  label1->setObjectName("Label1");
  b.Label(label1, [] { return ResistDlg1.Label1; });
  // An empty style sheet takes the red away again, so the label returns to the normal text colour
  // once the flag is cleared.
  b.OnPull([label1] { label1->setStyleSheet(ResistDlg1.Label1Red ? "color: red;" : ""); });
  // The empty braces stand for the exit handler, so this field reacts to changes only.
  // LocalModified is set before EResistivityChange() is called, so the handler already finds the
  // edit recorded.
  first->addRow(label1, Edit(b, "EResistivity", d.EResistivity, {}, [] {
                  ResistDlg1.LocalModified = true;
                  ResistDlg1.EResistivityChange();
                }));
  layout->addWidget(fields);

  auto* material = new QWidget;
  auto* m = new QVBoxLayout(material);
  m->setContentsMargins(0, 0, 0, 0);
  // The comma expression stores the new tick before calling the click handler, which therefore
  // reads the new value. The dielectric and controlled source boxes keep the same order.
  QCheckBox* scale = BoundCheck(
      b, "CBScaleRes", "Scale Resistivity", [] { return ResistDlg1.CBScaleRes; },
      [](bool c) { ResistDlg1.CBScaleRes = c, ResistDlg1.CBScaleResClick(); });
  b.Visible(scale, [] { return ResistDlg1.CBScaleResVisible; });
  m->addWidget(scale);
  auto* scaleGroup = new QGroupBox("Scale to thickness");
  scaleGroup->setObjectName("GrScaleRes");
  auto* sg = new QHBoxLayout(scaleGroup);
  sg->addWidget(Edit(b, "EScaleFact", d.EScaleFact, [] { ResistDlg1.EScaleFactExit(); }));
  sg->addWidget(UnitLabel(b, "LabUnit", &TResistDlg1::LabUnit));
  b.Visible(scaleGroup, [] { return ResistDlg1.GrScaleResVisible; });
  m->addWidget(scaleGroup);
  // Has no model handler to run, so the slot itself records the change in LocalModified.
  QCheckBox* skin = BoundCheck(
      b, "CbSkin", "Force Skin Effect", [] { return ResistDlg1.CbSkin; },
      [](bool c) { ResistDlg1.CbSkin = c, ResistDlg1.LocalModified = true; });
  b.Visible(skin, [] { return ResistDlg1.CbSkinVisible; });
  m->addWidget(skin);
  QCheckBox* dielectric = BoundCheck(
      b, "CbIsDielectric", "is a dielectric", [] { return ResistDlg1.CbIsDielectric; },
      [](bool c) { ResistDlg1.CbIsDielectric = c, ResistDlg1.CbIsDielectricClick(); });
  b.Visible(dielectric, [] { return ResistDlg1.CbIsDielectricVisible; });
  m->addWidget(dielectric);
  auto* diel = new QGroupBox("Dielectric Parameters");
  diel->setObjectName("GroupDiel");
  auto* dg = new QFormLayout(diel);
  dg->addRow("Epsr", Edit(b, "Epermittivity", d.Epermittivity));
  dg->addRow("tand", Edit(b, "Edtand", d.Edtand));
  b.Visible(diel, [] { return ResistDlg1.GroupDielVisible; });
  m->addWidget(diel);
  QCheckBox* source = BoundCheck(
      b, "cbControlledSource", "Add controlled source", [] { return ResistDlg1.cbControlledSource; },
      [](bool c) { ResistDlg1.cbControlledSource = c, ResistDlg1.cbControlledSourceClick(); });
  b.Visible(source, [] { return ResistDlg1.cbControlledSourceVisible; });
  m->addWidget(source);
  auto* channel = new QGroupBox("Controlled Source Settings");
  channel->setObjectName("GroupChannel");
  auto* cg = new QFormLayout(channel);
  cg->addRow("Transconductance [mS/mm]", Edit(b, "Egm", d.Egm));
  cg->addRow("Channel Delay [Sec]", Edit(b, "ETau", d.ETau));
  auto* planeLabel = new QLabel;
  planeLabel->setObjectName("LabCtrlPlane");
  b.Label(planeLabel, [] { return ResistDlg1.LabCtrlPlane; });
  auto* plane = new QHBoxLayout;
  plane->addWidget(Edit(b, "ECtrlPlane", d.ECtrlPlane));
  plane->addWidget(UnitLabel(b, "LabUnit2", &TResistDlg1::LabUnit2));
  cg->addRow(planeLabel, plane);
  auto* controlLayer = new QComboBox;
  controlLayer->setObjectName("ComboWhere");
  b.OnPull([controlLayer] {
    // As in the other dialogs, the refill would otherwise store -1 and 0 through the slot below
    // and lose the chosen control layer.
    QSignalBlocker block(controlLayer);
    controlLayer->clear();
    for (const std::string& item : ResistDlg1.ComboWhere)
      controlLayer->addItem(QString::fromStdString(item));
    controlLayer->setCurrentIndex(ResistDlg1.ComboWhereIndex);
  });
  // Only the index is stored. No handler or pull follows, so this choice does not refresh the rest
  // of the dialog.
  connect(controlLayer, &QComboBox::currentIndexChanged, this, [](int i) { ResistDlg1.ComboWhereIndex = i; });
  cg->addRow("Control Layer", controlLayer);
  cg->addRow(BoundRadio(
      b, "RadioDirection", "Current Direction", {"- x", "- z"}, [] { return ResistDlg1.RadioDirectionIndex; },
      [](int i) { ResistDlg1.RadioDirectionIndex = i, ResistDlg1.RadioDirectionClick(); }));
  b.Visible(channel, [] { return ResistDlg1.GroupChannelVisible; });
  m->addWidget(channel);
  auto* colours = new QGroupBox("Assign Color");
  colours->setObjectName("GrColor");
  auto* cl = new QHBoxLayout(colours);
  for (const auto& [name, caption, colour] :
       {std::tuple{"sampleColor", "if in active layer", &TResistDlg1::sampleColor},
        std::tuple{"SampleColorUn", "if in other layers", &TResistDlg1::SampleColorUn}}) {
    auto* sample = new QLabel;
    sample->setObjectName(name);
    sample->setFixedSize(24, 16);
    // A plain copy for the lambda to capture: C++17 does not allow a structured binding such as
    // colour to be captured.
    const auto member = colour;
    b.OnPull([sample, member] {
      // TColor holds red in the lowest byte, then green, then blue. For 0x804020 the masks and
      // shifts give 32, 64 and 128, hence rgb(32,64,128).
      const TColor c = ResistDlg1.*member;
      sample->setStyleSheet(QString("background: rgb(%1,%2,%3); border: 1px solid black;")
                                .arg(c & 0xFF)
                                .arg((c >> 8) & 0xFF)
                                .arg((c >> 16) & 0xFF));
    });
    cl->addWidget(sample);
    cl->addWidget(new QLabel(caption));
  }
  b.Visible(colours, [] { return ResistDlg1.GrColorVisible; });
  m->addWidget(colours);
  // The exact opposite of the calibration panel's condition further down; the two must stay
  // complementary, or both panels or neither would show.
  b.Visible(material, [] { return !ResistDlg1.PanelCalibrationVisible; });
  layout->addWidget(material);

  auto* calibration = new QWidget;
  calibration->setObjectName("PanelCalibration");
  auto* pc = new QVBoxLayout(calibration);
  pc->setContentsMargins(0, 0, 0, 0);
  // RadioCalibrationIndex is a variable of its own and not a field of ResistDlg1. It is stored
  // before RadioCalibrationClick() runs, so that the handler finds the new choice.
  pc->addWidget(BoundRadio(
      b, "RadioCalibration", "Box size for Calibration Standard",
      {"Same enclosure as Device Under Test", "Automatic selection", "User-defined size"},
      [] { return RadioCalibrationIndex; },
      [](int i) { RadioCalibrationIndex = i, ResistDlg1.RadioCalibrationClick(); }));
  auto* box = new QGroupBox("Calibration Box Size");
  box->setObjectName("GRCalibrationBox");
  auto* bg = new QFormLayout(box);
  bg->addRow("x", Edit(b, "Ea", d.Ea));
  bg->addRow("z", Edit(b, "Eb", d.Eb));
  bg->addRow(UnitLabel(b, "LabUnit3", &TResistDlg1::LabUnit3));
  b.Visible(box, [] { return ResistDlg1.GRCalibrationBoxVisible; });
  QPushButton* apply = Button("Bapply", "Apply");
  // Applies the box size while the dialog stays open, as neither accept() nor reject() is called.
  b.Click(apply, [] { ResistDlg1.BapplyClick(); });
  bg->addRow(apply);
  pc->addWidget(box);
  // The project's own setting: saved with it and applied by every de-embedding road.
  pc->addWidget(BoundCheck(
      b, "cbCorrect", "Correct calibration near resonance", [] { return ProjectSolverData.cbCorrect; },
      [](bool on) {
        // Only the export changes: the stored results stay valid, the project must be saved.
        if (ProjectSolverData.cbCorrect != on) MarkProjectModified();
        // Must follow the comparison above: assigned first, the two values would always be equal
        // and the project would never be marked as modified. The setting is written as soon as the
        // box changes, without waiting for OK.
        ProjectSolverData.cbCorrect = on;
      }));
  b.Visible(calibration, [] { return ResistDlg1.PanelCalibrationVisible; });
  layout->addWidget(calibration);

  auto* buttons = new QHBoxLayout;
  QPushButton* ok = Button("OKBtn", "OK");
  QPushButton* all = Button("BAll", "All cond./diel.");
  QPushButton* cancel = Button("CancelBtn", "Cancel");
  QPushButton* help = Button("BEHlp", "Help");
  ok->setDefault(true);
  b.Click(ok, [this] {
    ResistDlg1.OKBtnClick();
    accept();
  });
  // Closes just as OK does. Only the ModalResult left by BAllClick() lets the caller of Run() tell
  // the two apart.
  b.Click(all, [this] {
    ResistDlg1.BAllClick();
    accept();
  });
  b.Click(cancel, [this] {
    ResistDlg1.CancelBtnClick();
    reject();
  });
  b.Click(help, [] { OpenHelpTopic(0); });
  // The button for all conductors and dielectrics has no place in the calibration guise, so it is
  // hidden together with the material panel.
  b.OnPull([all] {
    all->setEnabled(ResistDlg1.BAllEnabled);
    all->setVisible(!ResistDlg1.PanelCalibrationVisible);
  });
  for (QPushButton* button : {ok, all, cancel, help})
    buttons->addWidget(button);
  layout->addLayout(buttons);
}

} // namespace quelmar
