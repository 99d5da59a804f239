// Commands every field window's menu shares: the picture to the clipboard as a vector picture,
// the stay-on-top style and the help topic.
#pragma once

#include <functional>

#include <QByteArray>
#include <QImage>
#include <QSize>

class QPainter;
class QWidget;

namespace quelmar {

// The picture painted by paint on a canvas of size, as an SVG document.
QByteArray SvgPicture(QSize size, const std::function<void(QPainter&)>& paint);
// To the clipboard as SVG ("image/svg+xml"), with the bitmap for programs that take no SVG.
void CopyPictureAsSvg(QSize size, const std::function<void(QPainter&)>& paint, const QImage& bitmap);
// Keeps the window (its frame in the multiple-document area) above its siblings, or not.
void ApplyStayOnTop(QWidget* window, bool on);

} // namespace quelmar
