// A data-browser window that only counts how often it was brought to the front, for tests that
// check which command raised which windows without building the real ones.
#pragma once

#include <string>

#include "netdata/data_browser.h"

namespace quelmar {

struct RecordingDocument : TDocumentWindow {
  explicit RecordingDocument(int& shown) : shown_(shown) {}
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  void ShowDocument() override { ++shown_; }
  int& shown_;
  std::string caption_;
};

} // namespace quelmar
