#include "app/ui/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/paced_pull.h"
#include "frame/ui/slot_guard.h"
#include "layout/state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
void BindBar(ModelBinding& binding, QProgressBar* bar, const TProgressBarState& model) {
  binding.OnPull([bar, &model] {
    bar->setRange(model.Min, model.Max);
    bar->setValue(model.Position);
  });
}
} // namespace

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  TProgressForm& form = ProgressForm;
  setObjectName("ProgressForm");
  setWindowTitle(QString::fromStdString(form.Caption));
  // Fixed places, as the window is sized from its button below.
  auto* label1 = new QLabel(this);
  label1->setGeometry(16, 8, 320, 18);
  auto* current = new QProgressBar(this);
  current->setGeometry(16, 28, 320, 18);
  auto* label2 = new QLabel(this);
  label2->setGeometry(16, 56, 320, 18);
  auto* overall = new QProgressBar(this);
  overall->setGeometry(16, 76, 320, 18);
  // The time labels take the bars' width: the estimate ("Estimated Time to end processing: ...")
  // is longer than the room beside the button.
  auto* timeToTerminate = new QLabel(this);
  timeToTerminate->setGeometry(16, 100, 320, 18);
  auto* timeTerminate = new QLabel(this);
  timeTerminate->setGeometry(16, 120, 320, 18);
  BAbort = new QPushButton(this);
  BAbort->setGeometry(236, 146, 100, 30);
  // FormCreate: the window is sized to its button, 70 pixels beyond its right and bottom edges.
  setFixedSize(BAbort->x() + BAbort->width() + 70, BAbort->y() + BAbort->height() + 70);
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  status->setGeometry(0, height() - 24, width(), 24);
  auto* panel0 = new QLabel(status);
  status->addWidget(panel0, 1);

  binding_ = new ModelBinding(this);
  binding_->Label(label1, [] { return form.Label1Caption; });
  binding_->Label(label2, [] { return form.Label2Caption; });
  binding_->Label(timeToTerminate, [] { return form.LbTimeToTerminate; });
  binding_->Label(timeTerminate, [] { return form.LbTimeTerminate; });
  binding_->Label(panel0, [] { return form.StatusBar1Panel0; });
  BAbort->setText(QString::fromStdString(form.BAbortCaption));
  BindBar(*binding_, current, form.CurrentProgressBar);
  BindBar(*binding_, overall, form.OverallProgressBar);
  binding_->OnPull([this] {
    // The run names what it does: a simulation, or a rebuild from the results file.
    const QString caption = QString::fromStdString(form.Caption);
    if (windowTitle() != caption) setWindowTitle(caption);
    if (form.Visible && !isVisible()) {
      closeWhenIdle_->stop();
      if (!placed_) PlaceOverOwner();
      show();
      raise();
    } else if (!form.Visible && isVisible()) {
      if (!StructureLocked() || AbortRequested)
        CloseNow(); // the user's stop is answered at once
      else if (!closeWhenIdle_->isActive())
        closeWhenIdle_->start(0);
    }
  });
  binding_->Click(BAbort, [] { form.BAbortClick(); });
  // The bars and texts change with every mode of a fill: they are shown at the pace, while the
  // window's coming and going and its caption follow at once. When the run's window goes, the
  // other windows show what waits for its pace too.
  pacer_ = new PacedPull(this, [this] { binding_->Pull(); });
  form.Changed = [this] {
    if (form.Visible != isVisible() || windowTitle() != QString::fromStdString(form.Caption))
      pacer_->PullNow();
    else
      pacer_->Request();
  };
  // The run hides the window before its last steps (the results' export and log lines, the
  // charts' last traces): the window goes once the computation has handed the editor back, with
  // everything shown, so that what the user sees once it has gone is the run's end. Should the
  // model not speak again by then, the window looks for itself; a box that asks the user
  // something meanwhile takes it away at once, and so does the user's stop.
  closeWhenIdle_ = new QTimer(this);
  closeWhenIdle_->setSingleShot(true);
  connect(closeWhenIdle_, &QTimer::timeout, this, [this] {
    if (form.Visible || !isVisible()) return;
    if (StructureLocked() && QApplication::activeModalWidget() == nullptr)
      closeWhenIdle_->start(CloseCheckMs);
    else
      CloseNow();
  });
  binding_->Pull();
}

ProgressWindow::~ProgressWindow() {
  ProgressForm.Changed = nullptr;
}

void ProgressWindow::CloseNow() {
  closeWhenIdle_->stop();
  // What the windows still wait to show, and the frame's commands given back.
  FlushPacedPulls();
  FmMainWindow.NotifyChanged();
  hide();
}

void ProgressWindow::PlaceOverOwner() {
  // Centred over the main window (or the screen) the first time; afterwards where the user left
  // it. Window managers that place windows themselves may still move it.
  placed_ = true;
  QRect owner;
  if (parentWidget() != nullptr && parentWidget()->window()->isVisible())
    owner = parentWidget()->window()->frameGeometry();
  else if (const QScreen* s = screen())
    owner = s->availableGeometry();
  if (owner.isValid()) move(owner.center() - QPoint(width() / 2, height() / 2));
}

void ProgressWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  RunGuarded([] { ProgressForm.BAbortClick(); });
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
  if (ProgressForm.FormClose())
    event->accept();
  else
    event->ignore();
}

} // namespace quelmar
