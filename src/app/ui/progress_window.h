// The progress window over ProgressForm: always on top, two bars, the time labels, the status
// panel and "&Abort/Pause" (Esc asks the same). The model decides; the window only shows it and
// refuses its close box while a computation runs.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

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
  void PlaceOverOwner();

  ModelBinding* binding_ = nullptr;
  PacedPull* pacer_ = nullptr;
  bool placed_ = false;
  bool shownByModel_ = false; // the model's Visible at its last change
};

} // namespace quelmar
