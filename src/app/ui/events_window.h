// The message log window ("Events\ Messages") over the one log FmEvents: a memo that follows the
// log (appended lines are appended, any other change redraws it), shows itself and comes to the
// front on every change (at a run's pace while one goes), and the pop-up menu of the log. The user
// may edit, cut and paste in the memo; an edit becomes the log's lines, and the program's lines go
// on after it. It starts as a child of the main window's MDI area; "Stay On Top" makes it a
// top-level window, kept above the others while checked.
#pragma once

#include <QWidget>
#include <functional>

class QAction;
class QPlainTextEdit;

namespace quelmar {

class ModelBinding;
class PacedPull;

class EventsWindow : public QWidget {
public:
  explicit EventsWindow(QWidget* parent = nullptr);
  ~EventsWindow() override;

  QPlainTextEdit* Memo1 = nullptr;
  QAction* StayOnTop1 = nullptr;

  // Shows the window where it lives (its MDI sub-window, or itself) and raises it. The main
  // window installs how; without that the window shows itself.
  std::function<void()> ShowInFrame;
  // Installed by the main window: take the window out of the MDI area as a top-level window.
  std::function<void(bool stayOnTop)> MakeTopLevel;

private:
  // The memo takes the log's new lines, the newest in view, and the window shows itself.
  void FollowTheLog();
  void ShowWindow();
  // Writes the log's lines the memo lacks; false when it had them all.
  bool SyncMemo();
  void TakeUserEdit();
  ModelBinding* binding_ = nullptr;
  PacedPull* pacer_ = nullptr;
  int shownLines_ = 0;
  int shownRewrites_ = 0; // the log's Rewrites() when the memo last took its lines
  bool syncing_ = false;  // the memo is being written from the log
  bool editing_ = false;  // the log is being written from the memo
};

} // namespace quelmar
