// Rich text from a file, shown without reaching outside: of the resources the text names only
// pictures are loaded, and only those named relative to the file's own folder (no absolute path,
// no scheme, no ".."), each a regular file of bounded size. Style sheets, links and every other
// resource stay unloaded (a refused picture shows as an empty one), so a hostile text cannot
// block on a FIFO, read a device or fetch anything from elsewhere.
#pragma once

#include <QTextDocument>
#include <cstdint>
#include <string>

namespace quelmar {

class FolderBoundDocument : public QTextDocument {
public:
  // folder: the text file's folder, with its trailing "/".
  FolderBoundDocument(std::string folder, QObject* parent);

  static constexpr std::uint64_t MaxPictureBytes = 4u << 20; // [B]

protected:
  QVariant loadResource(int type, const QUrl& name) override;

private:
  std::string folder_;
};

} // namespace quelmar
