#include "netdata/ui/mdi_document.h"

#include <QEvent>
#include <QMdiSubWindow>

#include "frame/ui/main_window.h"

namespace quelmar {

MdiDocument::MdiDocument(MainWindow* main, QWidget* widget) : widget_(widget) {
  if (!main) return;
  // A window that set its own opening size keeps it; the others open at their preferred size.
  // Either way the frame gets room for the window's controls and its own border, or their labels
  // open cut off.
  const QSize opening = widget->testAttribute(Qt::WA_Resized) ? widget->size() : widget->sizeHint();
  sub_ = main->AddChild(widget);
  sub_->resize(opening.expandedTo(sub_->minimumSizeHint()));
}

MdiDocument::~MdiDocument() {
  if (sub_) {
    sub_->hide();
    sub_->deleteLater();
  } else if (widget_) {
    widget_->deleteLater();
  }
}

std::string MdiDocument::Caption() const {
  return widget_ ? CaptionWithoutMark(widget_->windowTitle().toStdString()) : std::string();
}

void MdiDocument::SetCaption(const std::string& caption) {
  const QString title = QString::fromStdString(CaptionWithMark(caption, outOfDate_));
  if (widget_) widget_->setWindowTitle(title);
  if (sub_) sub_->setWindowTitle(title);
  CaptionChanged(caption);
}

void MdiDocument::SetResultsOutOfDate(bool outOfDate) {
  if (outOfDate == outOfDate_) return;
  const std::string caption = Caption();
  outOfDate_ = outOfDate;
  SetCaption(caption);
}

void MdiDocument::ShowDocument() {
  if (sub_) {
    sub_->showNormal();
    sub_->raise();
  } else if (widget_) {
    widget_->show();
  }
}

void MdiDocument::SendToBack() {
  if (sub_) sub_->lower();
}

void MdiDocument::SetNodeText(const std::string& text) {
  if (TBrowserNode* node = FmDataBrowser.NodeOf(this)) {
    node->Text = text;
    if (FmDataBrowser.Changed) FmDataBrowser.Changed();
  }
}

} // namespace quelmar
