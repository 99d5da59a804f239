// TFmViewDataFile, caption "Data File": the read-only text of a data source's file, opened by a
// double click on the source's node in the data browser and captioned with the file's name.
// Load throws std::runtime_error with the I/O message when the file cannot be read.
#pragma once

#include <string>

namespace quelmar {

struct TFmViewDataFile {
  std::string Caption = "Data File";
  std::string Memo1; // the file's text as stored
  void Load(const std::string& fileName);
};

} // namespace quelmar
