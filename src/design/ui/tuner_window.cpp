/*
 * Shows the tuner model FmTuner as a row of panels, one for each entry in its Panels, and passes
 * slider moves and edited texts to the model's handlers. Pull runs when the model reports a
 * change: it calls Rebuild if the captions differ from those last built, then writes positions and
 * texts into the existing widgets. Widgets and model entries are matched by index, so shown_,
 * captions_ and Panels must keep the same order.
 */
#include "design/ui/tuner_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "design/tuner_window.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/slot_guard.h"

namespace quelmar {

TunerWindow::TunerWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("FmTuner");
  setWindowTitle("Variable Tuner");
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  auto* buttons = new QWidget(this);
  buttons->setObjectName("Panel1");
  buttons->setFixedWidth(170); // room for "Revert to initial values"
  auto* column = new QVBoxLayout(buttons);
  BHelp = new QPushButton("Help", buttons);
  BHelp->setObjectName("BHelp");
  BManualUpdate = new QPushButton("Update variables", buttons);
  BManualUpdate->setObjectName("BManualUpdate");
  BManualUpdate->setToolTip("Manually update variables");
  BRevert = new QPushButton("Revert to initial values", buttons);
  BRevert->setObjectName("BRevert");
  BRevert->setToolTip("Revert to values before tuning");
  for (QPushButton* b : {BHelp, BManualUpdate, BRevert})
    column->addWidget(b);
  column->addStretch();
  top->addWidget(buttons);
  panels_ = new QHBoxLayout();
  // This stretch stays the last item: Rebuild inserts each box at its own index, in front of it,
  // which keeps the panels packed to the left.
  panels_->addStretch();
  top->addLayout(panels_, 1);
  outer->addLayout(top, 1);
  auto* bottom = new QWidget(this);
  bottom->setObjectName("Panel2");
  auto* row = new QHBoxLayout(bottom);
  CbAutoUpdate = new QCheckBox("Real-Time Update of variables", bottom);
  CbAutoUpdate->setObjectName("CbAutoUpdate");
  CbMacroModel = new QCheckBox("Tune on Macromodel", bottom);
  CbMacroModel->setObjectName("CbMacroModel");
  row->addWidget(CbAutoUpdate);
  row->addWidget(CbMacroModel);
  row->addStretch();
  outer->addWidget(bottom);

  binding_ = new ModelBinding(this);
  binding_->Click(BManualUpdate, [] { FmTuner.BManualUpdateClick(); });
  binding_->Click(BRevert, [] { FmTuner.BRevertClick(); });
  binding_->Check(
      CbAutoUpdate, [] { return FmTuner.CbAutoUpdate; }, [](bool on) { FmTuner.CbAutoUpdateClick(on); });
  binding_->Check(
      CbMacroModel, [] { return FmTuner.CbMacroModel; }, [](bool on) { FmTuner.CbMacroModel = on; });
  binding_->Visible(CbMacroModel, [] { return FmTuner.CbMacroModelVisible; });
  binding_->OnPull([this] { Pull(); });
  FmTuner.Changed = [this] { binding_->Pull(); };
  resize(600, 380);
  binding_->Pull();
}

TunerWindow::~TunerWindow() {
  // FmTuner outlives the window, and its hook captures this.
  FmTuner.Changed = nullptr;
}

// Deleting a box also deletes its edits and slider and ends their connections, so the pointers in
// shown_ are cleared straight afterwards.
void TunerWindow::Rebuild() {
  for (const PanelWidgets& p : shown_)
    delete p.box;
  shown_.clear();
  captions_.clear();
  for (std::size_t i = 0; i < FmTuner.Panels.size(); ++i) {
    const int index = static_cast<int>(i);
    auto* box = new QGroupBox(QString::fromStdString(FmTuner.Panels[i].Caption), this);
    // The box has no layout; positions are fixed pixels. The Min edit covers y 16 to 37, the
    // slider 40 to 249 and the Max edit 256 to 277, all within the height of 287.
    box->setFixedSize(128, 287);
    const auto label = [box](const char* text, int x, int y) { (new QLabel(text, box))->move(x, y); };
    label("Max", 72, 256);
    label("Min", 72, 16);
    label("Nominal", 72, 128);
    const auto edit = [box](const char* name, int x, int y, int w) {
      auto* e = new QLineEdit(box);
      e->setObjectName(name);
      e->setGeometry(x, y, w, 21);
      return e;
    };
    PanelWidgets w{box, edit("EMax", 16, 256, 49), edit("EMin", 15, 16, 49), edit("ENom", 71, 144, 42),
                   nullptr};
    w.slider = new QSlider(Qt::Vertical, box);
    w.slider->setGeometry(16, 40, 45, 209);
    // The slider has the same 0 to 100 scale for each variable; its raw position goes to the
    // model, and no conversion to the variable's own range happens here.
    w.slider->setRange(0, 100);
    w.slider->setPageStep(1);
    w.slider->setTickInterval(5);
    w.slider->setTickPosition(QSlider::TicksBothSides);
    w.slider->setInvertedAppearance(true); // 0, the minimum, at the top
    connect(w.slider, &QSlider::valueChanged, this,
            [index](int position) { RunGuarded([&] { FmTuner.TrackBar1Change(index, position); }); });
    // The member pointers choose which text is stored and which handler follows. The text is
    // stored first, so the handler finds the new value in the panel.
    const auto bindEdit = [this, index](QLineEdit* e, std::string TTrackPanel::*field,
                                        void (TFmTuner::*exit)(int)) {
      connect(e, &QLineEdit::editingFinished, this, [e, index, field, exit] {
        // editingFinished also comes when the focus merely leaves the field. Only typing sets the
        // modified flag, so tabbing through runs nothing, and clearing the flag keeps Return
        // followed by a focus change from running the handler twice.
        if (!e->isModified()) return;
        e->setModified(false);
        RunGuarded([&] {
          FmTuner.Panels.at(static_cast<std::size_t>(index)).*field = e->text().toStdString();
          (FmTuner.*exit)(index);
        });
      });
    };
    bindEdit(w.EMax, &TTrackPanel::EMax, &TFmTuner::EMax1Exit);
    bindEdit(w.EMin, &TTrackPanel::EMin, &TFmTuner::EMax1Exit);
    bindEdit(w.ENom, &TTrackPanel::ENom, &TFmTuner::Enom1Exit);
    panels_->insertWidget(index, box);
    shown_.push_back(w);
    captions_.push_back(FmTuner.Panels[i].Caption);
  }
}

void TunerWindow::Pull() {
  std::vector<std::string> captions;
  for (const TTrackPanel& p : FmTuner.Panels)
    captions.push_back(p.Caption);
  // Unchanged captions keep the widgets alive, so a slider being dragged is not destroyed by the
  // pull its own movement causes. After this line shown_ and Panels have equal length, which the
  // indexing below relies on.
  if (captions != captions_) Rebuild();
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    const TTrackPanel& p = FmTuner.Panels[i];
    const PanelWidgets& w = shown_[i];
    const QSignalBlocker block(w.slider);
    w.slider->setValue(p.Position);
    // A field with the focus is skipped, because setText would overwrite half-typed input and
    // reset the modified flag that its exit handler depends on.
    for (auto [edit, text] :
         {std::pair{w.EMax, &p.EMax}, std::pair{w.EMin, &p.EMin}, std::pair{w.ENom, &p.ENom}})
      if (!edit->hasFocus()) edit->setText(QString::fromStdString(*text));
  }
  BManualUpdate->setEnabled(FmTuner.BManualUpdateEnabled);
}

} // namespace quelmar
