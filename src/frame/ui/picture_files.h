// Pictures and other Qt-encoded documents saved through the program's one file writer: encoded
// in memory, then written as a new file beside the name and renamed over it, so that a link or a
// special file at the chosen name is replaced, never written through, and a failed write keeps the
// old file. Each returns 0 or the I/O result code of platform/files.h (IoCode::kWriteError when the
// picture cannot be encoded).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QWidget;

namespace quelmar {

// The name to save under, chosen in the file dialog (starting in `proposed`: a folder or a
// name); an existing file is replaced only after the program's own question "File ... does
// exist: overwrite? " was answered OK. Without a suffix the name gets `defaultSuffix` (no dot)
// when one is given. Empty when the user cancelled. `selected` receives the chosen filter.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                        QString* selected = nullptr, const QString& defaultSuffix = {});

int SaveBytesFile(const QString& fileName, const QByteArray& bytes);
// format as QImage::save takes it ("PNG", "BMP").
int SavePictureFile(const QString& fileName, const QImage& picture, const char* format);

} // namespace quelmar
