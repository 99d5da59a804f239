// Pictures and other Qt-encoded documents saved through the program's one file writer: encoded
// in memory, then written as a new file beside the name and renamed over it, so that a link or a
// special file at the chosen name is replaced, never written through, and a failed write keeps the
// old file. Each returns 0 or the I/O result code of platform/files.h (IoCode::kWriteError when the
// picture cannot be encoded).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace quelmar {

int SaveBytesFile(const QString& fileName, const QByteArray& bytes);
// format as QImage::save takes it ("PNG", "BMP").
int SavePictureFile(const QString& fileName, const QImage& picture, const char* format);

} // namespace quelmar
