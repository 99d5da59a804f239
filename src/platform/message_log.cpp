/*
 * Holds the log's lines in memory and routes logged text to them. LogAdd and LogAddOnce first look
 * for a capture on the calling thread; without one, the line passes through the current path alias
 * into FmEvents, whose memo then runs Memo1Change. Captures and aliases are each chained through
 * saved_ with the newest in force, so nested ones must end in reverse order.
 */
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
  // Counted before Memo1Change, so a window refreshed from there already sees the new count.
  ++rewrites_;
  owner_.Memo1Change();
}

void TMemoLines::Clear() {
  lines_.clear();
  ++rewrites_;
  owner_.Memo1Change();
}

void TMemoLines::Assign(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  ++rewrites_;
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
  // With no match IndexOf gives -1, which Delete ignores, so Memo1Change does not run.
  Memo1.Lines.Delete(Memo1.Lines.IndexOf(text));
}

namespace {
thread_local TLogCapture* capture = nullptr;
// The log belongs to the user-interface thread, which alone adds to it (captured lines are
// replayed there), so one alias serves.
TLogPathAlias* pathAlias = nullptr;
} // namespace

void LogAdd(const std::string& line) {
  if (capture != nullptr) {
    // Stored as written: the path alias is applied only when Replay sends the line on.
    capture->lines_.push_back({line, false});
    return;
  }
  FmEvents.Memo1.Lines.Add(pathAlias != nullptr ? pathAlias->Apply(line) : line);
}

void LogAddOnce(const std::string& line) {
  if (capture != nullptr) {
    capture->lines_.push_back({line, true});
    return;
  }
  FmEvents.AddOnce(pathAlias != nullptr ? pathAlias->Apply(line) : line);
}

TLogPathAlias::TLogPathAlias(std::string alias, std::function<std::string()> real)
    : alias_(std::move(alias)), real_(std::move(real)), saved_(pathAlias) {
  pathAlias = this;
}

TLogPathAlias::~TLogPathAlias() {
  pathAlias = saved_;
}

std::string TLogPathAlias::Apply(std::string line) const {
  if (alias_.empty() || line.find(alias_) == std::string::npos) return line;
  const std::string real = real_ ? real_() : std::string();
  if (real.empty()) return line;
  // The search resumes after the inserted text: with alias "/a" and real "/a/b", resuming at `at`
  // would find the same "/a" forever.
  for (std::size_t at = line.find(alias_); at != std::string::npos; at = line.find(alias_, at + real.size()))
    line.replace(at, alias_.size(), real);
  return line;
}

TLogCapture::TLogCapture() : saved_(capture) {
  capture = this;
}

TLogCapture::~TLogCapture() {
  Stop();
}

void TLogCapture::Stop() {
  // The destructor calls Stop again; a second restore could overwrite a capture installed since.
  if (!active_) return;
  active_ = false;
  capture = saved_;
}

// Needs Stop first: while this capture is installed, LogAdd would append to the lines_ being
// walked. Under an outer capture the lines move into that one.
void TLogCapture::Replay() const {
  for (const Line& l : lines_)
    l.once ? LogAddOnce(l.text) : LogAdd(l.text);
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
