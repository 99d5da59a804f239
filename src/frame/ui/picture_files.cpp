#include "frame/ui/picture_files.h"

#include <QBuffer>

#include <string_view>

#include "platform/files.h"

namespace quelmar {

int SaveBytesFile(const QString& fileName, const QByteArray& bytes) {
  return SaveFileAtomically(fileName.toStdString(),
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

int SavePictureFile(const QString& fileName, const QImage& picture, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, format)) return IoCode::kWriteError;
  buffer.close();
  return SaveBytesFile(fileName, bytes);
}

} // namespace quelmar
