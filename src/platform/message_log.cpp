#include "platform/message_log.h"

namespace quelmar {

TFmEvents FmEvents;

namespace {
char FoldAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

bool SameLogLine(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

void TMemoLines::Add(const std::string& line) {
  lines_.push_back(line);
  owner_.Memo1Change();
}

void TMemoLines::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  lines_.erase(lines_.begin() + index);
  owner_.Memo1Change();
}

void TMemoLines::Clear() {
  lines_.clear();
  owner_.Memo1Change();
}

int TMemoLines::IndexOf(const std::string& text) const {
  for (int i = 0; i < Count(); ++i)
    if (SameLogLine(lines_[static_cast<std::size_t>(i)], text)) return i;
  return -1;
}

bool TFmEvents::AddOnce(const std::string& line) {
  if (Memo1.Lines.IndexOf(line) >= 0) return false;
  Memo1.Lines.Add(line);
  return true;
}

void TFmEvents::Withdraw(const std::string& text) {
  Memo1.Lines.Delete(Memo1.Lines.IndexOf(text));
}

void LogAdd(const std::string& line) {
  FmEvents.Memo1.Lines.Add(line);
}

void LogAddOnce(const std::string& line) {
  FmEvents.AddOnce(line);
}

void TFmEvents::Memo1Change() {
  // A failure of the window or of a run's summary must never stop the code that logged.
  try {
    if (ShowAndBringToFront) ShowAndBringToFront();
    if (Memo1.Lines.Count() == 0) return; // cleared: there is no newest line to copy
    const std::string& last = Memo1.Lines[Memo1.Lines.Count() - 1];
    if (CopyToBatchSummary) CopyToBatchSummary(last);
    if (CopyToParametricSummary) CopyToParametricSummary(last);
  } catch (...) {
  }
}

} // namespace quelmar
