// The program's one message log: the lines of the memo of the "Events\ Messages" window,
// held here as a headless model that every layer writes through LogAdd and LogAddOnce. Lines are kept in
// arrival order, unbounded and never saved. Every change runs Memo1Change, which asks the window to show
// itself and copies the newest line to the summary of a running batch or parametric run; failures there are
// swallowed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quelmar {

// Whole-line comparison without regard to letter case, as the log's "append once" and
// "withdraw" use it. Letters outside ASCII compare exactly.
bool SameLogLine(const std::string& a, const std::string& b);

class TFmEvents;

// The memo's line list with the operations callers use on it.
class TMemoLines {
public:
  explicit TMemoLines(TFmEvents& owner) : owner_(owner) {}
  void Add(const std::string& line);
  void Delete(int index); // an index outside the list changes nothing
  void Clear();
  // The lines become these (the user's edit of the memo).
  void Assign(std::vector<std::string> lines);
  // First line equal to text (letter case ignored), -1 when there is none.
  int IndexOf(const std::string& text) const;
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_.at(static_cast<std::size_t>(index)); }
  const std::vector<std::string>& All() const { return lines_; }
  // Counts the changes other than appending a line (deleting, clearing, assigning): a view that
  // saw the same count holds the first lines as they are, and needs only the lines added since.
  int Rewrites() const { return rewrites_; }

private:
  TFmEvents& owner_;
  std::vector<std::string> lines_;
  int rewrites_ = 0;
};

// The memo control: its lines are the log.
struct TMemo {
  explicit TMemo(TFmEvents& owner) : Lines(owner) {}
  TMemoLines Lines;
};

class TFmEvents {
public:
  TFmEvents() : Memo1(*this) {}
  TFmEvents(const TFmEvents&) = delete;
  TFmEvents& operator=(const TFmEvents&) = delete;

  TMemo Memo1;
  bool StayOnTop1Checked = true;

  // Append once: adds the line only when no equal line (letter case ignored) is there.
  // Returns whether the line was added.
  bool AddOnce(const std::string& line);
  // Withdraw: deletes the first line equal to text (letter case ignored), if any.
  void Withdraw(const std::string& text);

  void ClearWindow1Click() { Memo1.Lines.Clear(); }
  void StayOnTop1Click() { StayOnTop1Checked = !StayOnTop1Checked; }
  // Runs on every change of the memo: appends, deletions, clearing.
  void Memo1Change();

  // Installed by the window: show if hidden and bring to the front.
  std::function<void()> ShowAndBringToFront;
  // Installed by the batch planner and the parametric window: each copies the newest line
  // to its own summary while its run flag is set.
  std::function<void(const std::string&)> CopyToBatchSummary;
  std::function<void(const std::string&)> CopyToParametricSummary;
};

extern TFmEvents FmEvents;

// Appends a line to the log (and so shows the events window).
void LogAdd(const std::string& line);
// Appends the line unless the log already holds it (letter case ignored).
void LogAddOnce(const std::string& line);

// While one lives on a thread, that thread's LogAdd and LogAddOnce lines are kept in it instead of
// reaching the log (the log belongs to the user-interface thread). Replay, on that thread, adds
// them to the log in the order they were written.
class TLogCapture {
public:
  TLogCapture();
  ~TLogCapture();
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;
  // Ends the capture on the thread that started it; the lines stay for Replay.
  void Stop();
  void Replay() const;

private:
  friend void LogAdd(const std::string& line);
  friend void LogAddOnce(const std::string& line);
  struct Line {
    std::string text;
    bool once;
  };
  std::vector<Line> lines_;
  TLogCapture* saved_;
  bool active_ = true;
};

// While one lives, every line the log takes has each `alias` in it replaced by what `real()`
// answers then (nothing is replaced when it answers empty). A run that writes through a name of
// its folder that follows the folder (a descriptor's) is so logged with the folder's own name.
class TLogPathAlias {
public:
  TLogPathAlias(std::string alias, std::function<std::string()> real);
  ~TLogPathAlias();
  TLogPathAlias(const TLogPathAlias&) = delete;
  TLogPathAlias& operator=(const TLogPathAlias&) = delete;
  std::string Apply(std::string line) const;

private:
  std::string alias_;
  std::function<std::string()> real_;
  TLogPathAlias* saved_;
};

} // namespace quelmar
