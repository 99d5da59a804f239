// The window of TAnimForm ("Animation"): the frame picture AnimImage1, the start, stop and rate
// combos, the cyclic box, the play, pause, next and AVI buttons and the status bar; its timer
// follows the model's Timer1 fields. Its pop-up holds "Stay On Top" and "Help".
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include "glviews/anim_window.h"

class QScrollArea;

namespace quelmar {

class TAnimWindow : public QWidget {
  Q_OBJECT
public:
  explicit TAnimWindow(TAnimForm& model, QWidget* parent = nullptr);
  ~TAnimWindow() override;
  // Shows the model's state: picture, combos, buttons, status and timer.
  void Sync();

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  TAnimForm& m_;
  QLabel* image_;
  QScrollArea* picture_; // holds image_ at the frames' own size
  QComboBox *start_, *stop_, *fps_;
  QCheckBox* cycle_;
  QPushButton *save_, *play_, *pause_, *next_;
  QStatusBar* status_;
  QTimer* timer_;
  QMenu* menu_;
  bool syncing_ = false;
  void SaveToAvi();
  // The picture at the frames' size, the window grown to show it within the screen.
  void FitPicture(const QSize& picture);
};

} // namespace quelmar
