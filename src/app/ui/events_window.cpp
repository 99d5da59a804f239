#include "app/ui/events_window.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "frame/ui/model_binding.h"
#include "frame/ui/paced_pull.h"
#include "frame/ui/slot_guard.h"
#include "platform/message_log.h"

namespace quelmar {

EventsWindow::EventsWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("FmEvents");
  setWindowTitle("Events\\ Messages");
  Memo1 = new QPlainTextEdit(this);
  // Every appended text is one line on the screen too: a long one (the run's plan) is read by
  // scrolling sideways, never wrapped, so the log's lines and the screen's rows stay the same.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setStyleSheet("color: blue;");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo1);

  auto* menu = new QMenu(this);
  menu->setObjectName("PopupMenu1");
  StayOnTop1 = menu->addAction("Stay On Top");
  StayOnTop1->setCheckable(true);
  QAction* copy = menu->addAction("Copy");
  copy->setObjectName("Copy1");
  copy->setShortcut(QKeySequence::Copy);
  QAction* cut = menu->addAction("Cut");
  cut->setObjectName("Cut1");
  cut->setShortcut(QKeySequence::Cut);
  QAction* paste = menu->addAction("Paste");
  paste->setObjectName("Paste1");
  paste->setShortcut(QKeySequence::Paste);
  QAction* clear = menu->addAction("Clear Window");
  // The help service opens the window's own page from a pop-up menu's Help entry.
  menu->addAction("Help")->setObjectName("Help1");
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& at) { menu->popup(Memo1->mapToGlobal(at)); });

  binding_ = new ModelBinding(this);
  binding_->OnPull([this] { StayOnTop1->setChecked(FmEvents.StayOnTop1Checked); });
  binding_->Trigger(copy, [this] { Memo1->copy(); });
  binding_->Trigger(cut, [this] { Memo1->cut(); });
  binding_->Trigger(paste, [this] { Memo1->paste(); });
  // The user's edits become the log's lines, so the program's next line goes after them.
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    if (!syncing_) RunGuarded([this] { TakeUserEdit(); });
  });
  binding_->Trigger(clear, [] { FmEvents.ClearWindow1Click(); });
  binding_->Trigger(StayOnTop1, [this] {
    FmEvents.StayOnTop1Click();
    if (MakeTopLevel) MakeTopLevel(FmEvents.StayOnTop1Checked);
  });

  // A run logs from inside its arithmetic, possibly at every frequency: while it goes, the memo
  // follows the log at the run's pace, each line reaching it, a few times a second.
  pacer_ = new PacedPull(this, [this] { FollowTheLog(); });
  FmEvents.ShowAndBringToFront = [this] {
    // A change the user typed leaves the cursor and the view where the user has them.
    if (editing_)
      ShowWindow();
    else
      pacer_->Request();
  };
  SyncMemo();
  binding_->Pull();
}

EventsWindow::~EventsWindow() {
  FmEvents.ShowAndBringToFront = nullptr;
}

void EventsWindow::FollowTheLog() {
  if (SyncMemo()) {
    // The program's newest line is shown from its start: a long one must not scroll the others'
    // starts out of sight.
    QTextCursor start = Memo1->textCursor();
    start.movePosition(QTextCursor::End);
    start.movePosition(QTextCursor::StartOfBlock);
    Memo1->setTextCursor(start);
    Memo1->ensureCursorVisible();
    Memo1->horizontalScrollBar()->setValue(0);
  }
  ShowWindow();
}

void EventsWindow::ShowWindow() {
  if (ShowInFrame) {
    ShowInFrame();
  } else {
    show();
    raise();
  }
}

bool EventsWindow::SyncMemo() {
  if (editing_) return false; // the memo already shows the lines the user's edit gave the log
  const TMemoLines& log = FmEvents.Memo1.Lines;
  const auto& lines = log.All();
  const int count = static_cast<int>(lines.size());
  const bool appended = log.Rewrites() == shownRewrites_ && count >= shownLines_;
  if (appended && count == shownLines_) return false;
  syncing_ = true;
  if (appended) {
    QStringList added;
    for (int i = shownLines_; i < count; ++i)
      added << QString::fromStdString(lines[static_cast<std::size_t>(i)]);
    Memo1->appendPlainText(added.join('\n'));
  } else {
    QStringList all;
    for (const auto& line : lines)
      all << QString::fromStdString(line);
    Memo1->setPlainText(all.join('\n'));
  }
  syncing_ = false;
  shownLines_ = count;
  shownRewrites_ = log.Rewrites();
  return true;
}

void EventsWindow::TakeUserEdit() {
  std::vector<std::string> lines;
  const QString text = Memo1->toPlainText();
  if (!text.isEmpty())
    for (const QString& line : text.split('\n'))
      lines.push_back(line.toStdString());
  shownLines_ = static_cast<int>(lines.size());
  editing_ = true;
  FmEvents.Memo1.Lines.Assign(std::move(lines)); // its change handler lets nothing escape
  editing_ = false;
  shownRewrites_ = FmEvents.Memo1.Lines.Rewrites();
}

} // namespace quelmar
