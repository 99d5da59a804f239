// The window of TFmGIFMake ("Make AVI"): the preview picture ImageAnimate in its panel, the
// "&Save as AVI", "&Abort" and "&Close" buttons and the progress bar, over FmGIFMake and the
// animation whose frames it writes.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "glviews/anim_window.h"
#include "glviews/gif_make.h"

namespace quelmar {

class TFmGIFMakeWindow : public QWidget {
  Q_OBJECT
public:
  TFmGIFMakeWindow(TFmGIFMake& model, TAnimForm& anim, QWidget* parent = nullptr);
  ~TFmGIFMakeWindow() override;
  // Shows the model's preview and visibility.
  void Sync();

protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  TFmGIFMake& m_;
  TAnimForm& anim_;
  QLabel* image_;
  QPushButton *save_, *abort_, *close_;
  QProgressBar* progress_;
  QLabel* done_; // what the last export wrote
  std::optional<std::string> ChooseFile();
  void ShowPreview();
};

// The animation window's "&Save To AVI" after its pause: the one export window (made on first
// use as a window of `owner`) takes a copy of frame 0 and shows.
TFmGIFMakeWindow* ShowMakeAvi(TAnimForm& anim, QWidget* owner);

} // namespace quelmar
