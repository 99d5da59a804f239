/*
 * Asks for a file name and writes encoded bytes under it. Pictures are encoded completely in
 * memory before the file writer is called, so an encoding failure touches no file.
 */
#include "frame/ui/picture_files.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>

#include <string_view>

#include "platform/dialogs.h"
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

// Qt's own overwrite question is switched off because it would come before the suffix is added:
// "plot" with suffix "png" becomes "plot.png", and that is the name tested here. A name with some
// other suffix, such as "plot.bmp", is kept.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& proposed, const QString& filter,
                        QString* selected, const QString& defaultSuffix) {
  QString name = QFileDialog::getSaveFileName(parent, title, proposed, filter, selected,
                                              QFileDialog::DontConfirmOverwrite);
  if (name.isEmpty()) return {};
  if (!defaultSuffix.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += "." + defaultSuffix;
  if (FileExists(name.toStdString()) && MessageDlg("File " + name.toStdString() + " does exist: overwrite? ",
                                                   mtWarning, {mbOK, mbCancel}, 0) != mrOk)
    return {};
  return name;
}

} // namespace quelmar
