#include "app/ui/folder_bound_document.h"

#include <QImage>
#include <QUrl>
#include <utility>

#include "platform/files.h"

namespace quelmar {

FolderBoundDocument::FolderBoundDocument(std::string folder, QObject* parent)
    : QTextDocument(parent), folder_(std::move(folder)) {}

QVariant FolderBoundDocument::loadResource(int type, const QUrl& name) {
  if (type != QTextDocument::ImageResource) return {};
  // A refused picture is an empty one, never nothing: given nothing, Qt's image handler would
  // open the name itself.
  QImage refused(1, 1, QImage::Format_ARGB32_Premultiplied);
  refused.fill(Qt::transparent);
  if (folder_.empty() || !name.isRelative() || !name.host().isEmpty() || name.hasQuery()) return refused;
  const QString path = name.path();
  if (path.isEmpty() || path.startsWith('/') || path.split('/').contains("..")) return refused;
  std::string bytes;
  // Regular files only (a FIFO or device is refused before it is opened for reading), capped.
  if (ReadFileBytes(folder_ + path.toStdString(), bytes, MaxPictureBytes) != 0) return refused;
  const QImage picture =
      QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  return picture.isNull() ? refused : picture;
}

} // namespace quelmar
