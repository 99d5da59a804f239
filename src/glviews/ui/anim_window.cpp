#include "glviews/ui/anim_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "frame/ui/slot_guard.h"
#include "glviews/ui/gif_make_window.h"
#include "glviews/ui/scene_renderer.h"
#include "layout/layout_services.h"

namespace quelmar {

TAnimWindow::TAnimWindow(TAnimForm& model, QWidget* parent) : QWidget(parent), m_(model) {
  setObjectName("AnimForm");
  setWindowTitle("Animation");
  auto* outer = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* panel = new QVBoxLayout;
  auto combo = [&](const char* name, const char* label) {
    panel->addWidget(new QLabel(label, this));
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(true);
    panel->addWidget(c);
    return c;
  };
  start_ = combo("ComboStart", "Start frame");
  stop_ = combo("ComboStop", "Stop frame");
  fps_ = combo("ComboFPS", "Frame per sec.");
  for (int n = 10; n >= 1; --n)
    fps_->addItem(QString::number(n));
  cycle_ = new QCheckBox("&Cyclic animation", this);
  cycle_->setObjectName("CBCycle");
  panel->addWidget(cycle_);
  auto button = [&](const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    panel->addWidget(b);
    return b;
  };
  save_ = button("BSaveToGIF", "&Save To AVI", "");
  play_ = button("BPlay", "P&lay", "Play animation");
  pause_ = button("BPause", "&Pause", "Stop animation");
  next_ = button("BNext", "&Next frame", "See next frame");
  QPushButton* help = button("BHelp", "&Help [F1]", "");
  panel->addStretch(1);
  row->addLayout(panel);
  image_ = new QLabel(this);
  image_->setObjectName("AnimImage1");
  image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image_->setMinimumSize(320, 240);
  // The frames take the size of the picture they were rendered from, which may be as large as
  // the screen: the picture scrolls inside the window rather than pushing it off the screen.
  picture_ = new QScrollArea(this);
  picture_->setObjectName("AnimScroll");
  picture_->setFrameShape(QFrame::NoFrame);
  picture_->setWidget(image_);
  row->addWidget(picture_, 1);
  outer->addLayout(row, 1);
  status_ = new QStatusBar(this);
  status_->setObjectName("StatusBar1");
  outer->addWidget(status_);
  timer_ = new QTimer(this);

  connect(timer_, &QTimer::timeout, this, Guarded([this](auto&&...) { m_.Timer1Timer(); }));
  connect(play_, &QPushButton::clicked, this, Guarded([this](auto&&...) { m_.BPlayClick(); }));
  connect(pause_, &QPushButton::clicked, this, Guarded([this](auto&&...) { m_.BPauseClick(); }));
  connect(next_, &QPushButton::clicked, this, Guarded([this](auto&&...) { m_.BNextClick(); }));
  connect(cycle_, &QCheckBox::clicked, this, Guarded([this](bool on) {
            m_.CBCycle = on;
            m_.CBCycleClick();
          }));
  connect(save_, &QPushButton::clicked, this, Guarded([this](auto&&...) { SaveToAvi(); }));
  connect(help, &QPushButton::clicked, this, Guarded([](auto&&...) { OpenHelpTopic(1250); }));
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, Guarded([] { OpenHelpTopic(1250); }));
  // The pop-up: the stay-on-top style and the help topic.
  menu_ = new QMenu(this);
  QAction* onTop = menu_->addAction("Stay On Top");
  onTop->setCheckable(true);
  connect(onTop, &QAction::toggled, this, [this](bool on) {
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) show(); // changing the flags hides the window
  });
  connect(menu_->addAction("Help"), &QAction::triggered, this,
          Guarded([](auto&&...) { OpenHelpTopic(1250); }));
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](QPoint p) { menu_->popup(mapToGlobal(p)); });
  // A refused text goes back to the model's value.
  auto edit = [this](QComboBox* c, bool (TAnimForm::*change)(const std::string&)) {
    connect(c, &QComboBox::textActivated, this, Guarded([this, change](const QString& text) {
              if (!syncing_ && !(m_.*change)(text.toStdString())) Sync();
            }));
    // Only a typed text is checked: leaving a combo the user did not edit (an empty one before the
    // first animation) refuses nothing.
    connect(c->lineEdit(), &QLineEdit::editingFinished, this, Guarded([this, c, change](auto&&...) {
              if (syncing_ || !c->lineEdit()->isModified()) return;
              c->lineEdit()->setModified(false);
              if (!(m_.*change)(c->currentText().toStdString())) Sync();
            }));
  };
  edit(start_, &TAnimForm::ComboStartChange);
  edit(stop_, &TAnimForm::ComboStopChange);
  edit(fps_, &TAnimForm::ComboFPSChange);
  m_.Changed = [this] { Sync(); };
  Sync();
}

TAnimWindow::~TAnimWindow() {
  m_.Changed = nullptr;
}

void TAnimWindow::Sync() {
  syncing_ = true;
  auto fill = [](QComboBox* c, const std::vector<std::string>& items, const std::string& text) {
    if (c->count() != int(items.size())) {
      c->clear();
      for (const auto& i : items)
        c->addItem(QString::fromStdString(i));
    }
    c->setCurrentText(QString::fromStdString(text));
  };
  fill(start_, m_.ComboStart, m_.ComboStartText);
  fill(stop_, m_.ComboStop, m_.ComboStopText);
  fps_->setCurrentText(QString::fromStdString(m_.ComboFPS));
  cycle_->setChecked(m_.CBCycle);
  play_->setEnabled(m_.BPlayEnabled);
  pause_->setEnabled(m_.BPauseEnabled);
  next_->setEnabled(m_.BNextEnabled);
  save_->setEnabled(m_.BSaveToGIFEnabled);
  status_->showMessage(QString::fromStdString(m_.Status));
  if (m_.ImageWidth > 0 && m_.ImageHeight > 0 && image_->size() != QSize(m_.ImageWidth, m_.ImageHeight))
    FitPicture(QSize(m_.ImageWidth, m_.ImageHeight));
  if (m_.Shown >= 0 && m_.Shown < int(m_.AnimFrames.size()))
    image_->setPixmap(QPixmap::fromImage(ToQImage(m_.AnimFrames[m_.Shown])));
  timer_->setInterval(m_.Timer1Interval);
  if (m_.Timer1Enabled != timer_->isActive()) m_.Timer1Enabled ? timer_->start() : timer_->stop();
  syncing_ = false;
}

void TAnimWindow::FitPicture(const QSize& picture) {
  image_->setFixedSize(picture);
  // The window grows to show the whole picture as far as the screen allows.
  const QSize wanted = size() + (picture - picture_->viewport()->size()).expandedTo(QSize(0, 0));
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(QPoint(), wanted);
  // The room from where the window stands to the screen's far edges, less the window manager's
  // frame: a window placed below the program's menu grows down to the screen's bottom only.
  const QRect frame = frameGeometry();
  const QSize reach(screen.right() - std::max(frame.left(), screen.left()) + 1,
                    screen.bottom() - std::max(frame.top(), screen.top()) + 1);
  const QSize room = reach - (frame.size() - geometry().size()).expandedTo(QSize(8, 32));
  resize(wanted.boundedTo(room));
  picture_->ensureVisible(0, 0); // a new picture is seen from its top-left corner
}

void TAnimWindow::closeEvent(QCloseEvent* e) {
  m_.FormClose();
  e->accept();
}

void TAnimWindow::SaveToAvi() {
  m_.BPauseClick();
  ShowMakeAvi(m_, this);
}

} // namespace quelmar
