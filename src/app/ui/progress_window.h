// The progress window over ProgressForm: always on top, two bars, the time labels, the status
// panel and "&Abort/Pause" (Esc asks the same). The model decides; the window only shows it and
// refuses its close box while a computation runs. Hidden by the run, it goes once the computation
// has handed the editor back, with every window showing the run's end.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace quelmar {

class ModelBinding;
class PacedPull;

class ProgressWindow : public QWidget {
public:
  explicit ProgressWindow(QWidget* parent = nullptr);
  ~ProgressWindow() override;

  QPushButton* BAbort = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void CloseNow();
  void PlaceOverOwner();

  // How often a window the run has hidden looks whether the program is idle again.
  static constexpr int CloseCheckMs = 20;

  ModelBinding* binding_ = nullptr;
  PacedPull* pacer_ = nullptr;
  QTimer* closeWhenIdle_ = nullptr;
  bool placed_ = false;
};

} // namespace quelmar
