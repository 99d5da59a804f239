#include "fieldviews/ui/field_window_commands.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

namespace quelmar {

QByteArray SvgPicture(QSize size, const std::function<void(QPainter&)>& paint) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  {
    QPainter p(&svg);
    paint(p);
  }
  return bytes;
}

void CopyPictureAsSvg(QSize size, const std::function<void(QPainter&)>& paint, const QImage& bitmap) {
  auto* data = new QMimeData;
  data->setData("image/svg+xml", SvgPicture(size, paint));
  if (!bitmap.isNull()) data->setImageData(bitmap);
  QApplication::clipboard()->setMimeData(data);
}

void ApplyStayOnTop(QWidget* window, bool on) {
  QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  if (frame == nullptr) frame = window;
  if (!frame->isWindow() && frame == window) return; // a plain child has no window style
  const bool visible = frame->isVisible();
  frame->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) frame->show(); // changing the flags hides the window
}

} // namespace quelmar
