// The text editor of a script window as its model sees it: the lines, the modified mark, the
// caret (line and column, 1-based), the visible range for scrolling to the debugger's line, a
// repaint for the line colours, and the editing commands. The desktop binds it to its text
// widget; TPlainScriptEditor keeps the same state in memory for the headless program and tests.
#pragma once

#include <string>
#include <vector>

namespace quelmar {

class TScriptEditorControl {
public:
  virtual ~TScriptEditorControl() = default;
  virtual std::vector<std::string> Lines() const = 0;
  // Replaces the text; the caret goes to the start, undo history and modified mark are cleared.
  virtual void SetLines(const std::vector<std::string>& lines) = 0;
  virtual bool Modified() const = 0;
  virtual void SetModified(bool modified) = 0;
  virtual int CaretY() const = 0;
  virtual int CaretX() const = 0;
  virtual void SetCaret(int line, int column) = 0;
  virtual int TopLine() const = 0;
  virtual int LinesInWindow() const = 0;
  virtual void SetTopLine(int line) = 0;
  virtual void Redraw() {}

  virtual bool SelAvail() const { return false; }
  virtual bool CanPaste() const { return false; }
  virtual void CutToClipboard() {}
  virtual void CopyToClipboard() {}
  virtual void PasteFromClipboard() {}
  virtual void ClearSelection() {}
  virtual void Undo() {}
  virtual void Redo() {}
  virtual void SelectAll() {}
};

// In-memory editor: a window of 30 lines, no clipboard.
class TPlainScriptEditor : public TScriptEditorControl {
public:
  std::vector<std::string> Lines() const override { return lines_; }
  void SetLines(const std::vector<std::string>& lines) override {
    lines_ = lines;
    caretY_ = caretX_ = topLine_ = 1;
    modified_ = false;
  }
  // Typing: the text changes and counts as modified.
  void Type(const std::vector<std::string>& lines) {
    lines_ = lines;
    modified_ = true;
  }
  bool Modified() const override { return modified_; }
  void SetModified(bool modified) override { modified_ = modified; }
  int CaretY() const override { return caretY_; }
  int CaretX() const override { return caretX_; }
  void SetCaret(int line, int column) override {
    caretY_ = line;
    caretX_ = column;
  }
  int TopLine() const override { return topLine_; }
  int LinesInWindow() const override { return 30; }
  void SetTopLine(int line) override { topLine_ = line < 1 ? 1 : line; }

private:
  std::vector<std::string> lines_;
  int caretY_ = 1, caretX_ = 1, topLine_ = 1;
  bool modified_ = false;
};

} // namespace quelmar
