/*
 * Shows the AVI export model in a window and passes Save and Close clicks back to it. Each change
 * the model reports through its Changed callback runs Sync, which copies button state, progress,
 * confirmation text, preview and visibility into the widgets, so the export state lives in the
 * model and is only mirrored here. While saving, the model calls back for a file name and
 * ChooseFile asks the user. ShowMakeAvi makes the window on first use; closing it hides it for the
 * next call.
 */
#include "glviews/ui/gif_make_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "frame/ui/slot_guard.h"
#include "glviews/ui/scene_renderer.h"
#include "platform/files.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
constexpr int kPreviewWidth = 405, kPreviewHeight = 318;
} // namespace

TFmGIFMakeWindow::TFmGIFMakeWindow(TFmGIFMake& model, TAnimForm& anim, QWidget* parent)
    : QWidget(parent, Qt::Window), m_(model), anim_(anim) {
  setObjectName("FmGIFMake");
  setWindowTitle("Make AVI");
  auto* outer = new QVBoxLayout(this);
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  image_ = new QLabel(panel);
  image_->setObjectName("ImageAnimate");
  image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image_->setMinimumSize(kPreviewWidth, kPreviewHeight);
  image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // the window may shrink again
  image_->installEventFilter(this);
  panelLayout->addWidget(image_);
  outer->addWidget(panel, 1);
  auto* row = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    row->addWidget(b);
    return b;
  };
  save_ = button("BSaveAVI", "&Save as AVI");
  abort_ = button("ButtonAbort", "&Abort");
  close_ = button("BClose", "&Close");
  row->addStretch(1);
  outer->addLayout(row);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("ProgressBar");
  progress_->setValue(0);
  outer->addWidget(progress_);
  done_ = new QLabel(this);
  done_->setObjectName("LabelSaved");
  done_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  outer->addWidget(done_);

  connect(close_, &QPushButton::clicked, this, Guarded([this](auto&&...) { m_.BCloseClick(); }));
  connect(save_, &QPushButton::clicked, this, Guarded([this](auto&&...) {
            m_.BSaveAVIClick(anim_, [this](const std::string&) { return ChooseFile(); });
          }));
  // Set only now that the widgets exist, because Sync writes to them.
  m_.Changed = [this] { Sync(); };
  // Width: the preview's left edge and width plus 50; height: the abort button's bottom plus 100.
  outer->activate();
  const QPoint at = image_->mapTo(this, QPoint(0, 0));
  const QRect abortAt = abort_->geometry();
  // With the preview's left edge at 9, for instance, the width is 9 + 405 + 50 = 464.
  resize(at.x() + kPreviewWidth + 50, abortAt.y() + abortAt.height() + 100);
  Sync();
}

// The callback captures this window, so it is cleared before FormDestroy: a change reported from
// there or later must not reach a window being destroyed.
TFmGIFMakeWindow::~TFmGIFMakeWindow() {
  m_.Changed = nullptr;
  m_.FormDestroy();
}

void TFmGIFMakeWindow::Sync() {
  abort_->setEnabled(m_.ButtonAbortEnabled);
  progress_->setValue(m_.ProgressBar);
  done_->setText(QString::fromStdString(m_.Confirmation));
  ShowPreview();
  // Acting only on a difference keeps progress updates from raising the window again and again.
  if (m_.Visible != isVisible()) {
    if (m_.Visible) {
      show();
      raise();
    } else {
      hide();
    }
  }
}

void TFmGIFMakeWindow::ShowPreview() {
  if (m_.ImageAnimate.Width <= 0 || m_.ImageAnimate.Height <= 0) {
    image_->clear();
    return;
  }
  // The frames are usually larger than the preview: shrunk to fit it whole, never enlarged.
  QImage picture = ToQImage(m_.ImageAnimate);
  const QSize room = image_->contentsRect().size().expandedTo(QSize(kPreviewWidth, kPreviewHeight));
  // A frame of 810 x 600 in a room of 405 x 318 takes the smaller factor, 0.5, and becomes 405 x
  // 300.
  if (picture.width() > room.width() || picture.height() > room.height())
    picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  image_->setPixmap(QPixmap::fromImage(picture));
}

bool TFmGIFMakeWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == image_ && e->type() == QEvent::Resize) ShowPreview();
  return QWidget::eventFilter(watched, e);
}

void TFmGIFMakeWindow::closeEvent(QCloseEvent* e) {
  // The model must know first, otherwise its next Changed would make Sync show the window again.
  m_.Visible = false;
  e->accept();
}

std::optional<std::string> TFmGIFMakeWindow::ChooseFile() {
  // The filter's patterns in both cases: Qt matches them case-sensitively here.
  // It starts in the project's folder, where the project's other outputs go.
  QFileDialog dialog(this, "Save As", QString::fromStdString(ExtractFilePath(ProjectFileName)),
                     "Windows AVI (*.avi *.AVI)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QString::fromStdString(m_.SaveDialogDefaultExt));
  dialog.setOption(QFileDialog::DontConfirmOverwrite); // the model asks
  // A cancelled dialog gives the model no name at all, which differs from an empty one.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  QString name = dialog.selectedFiles().first();
  // A platform dialog may ignore the default suffix.
  if (QFileInfo(name).suffix().isEmpty()) name += "." + QString::fromStdString(m_.SaveDialogDefaultExt);
  return name.toStdString();
}

TFmGIFMakeWindow* ShowMakeAvi(TAnimForm& anim, QWidget* owner) {
  static QPointer<TFmGIFMakeWindow> window;
  // The pointer turns null when the owner deletes the window, so the next call makes a new one.
  // While it lives, a later call's owner is not used.
  if (!window) window = new TFmGIFMakeWindow(FmGIFMake, anim, owner);
  FmGIFMake.Show(anim);
  return window;
}

} // namespace quelmar
