/*
 * Reads a whole file into the viewer's model, changing text and caption only after the read has
 * succeeded.
 */
#include "netdata/view_data_file_window.h"

#include <stdexcept>

#include "platform/files.h"

namespace quelmar {

void TFmViewDataFile::Load(const std::string& fileName) {
  std::string bytes;
  if (const int code = ReadFileBytes(fileName, bytes))
    throw std::runtime_error(IOErrorMessage(code) + ": " + fileName);
  Memo1 = std::move(bytes);
  Caption = fileName;
}

} // namespace quelmar
