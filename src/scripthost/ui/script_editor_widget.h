// The script window's text editor: a plain-text editor in Courier New 13 px with the Pascal
// colouring, a gutter of line numbers that marks breakpoint lines with a red dot, and the line
// colours of the debugger (breakpoint, active line) drawn across the whole width. It is the
// model's TScriptEditorControl; the colours come from the model through LineColours.
#pragma once

#include <QPlainTextEdit>
#include <functional>

#include "scripthost/script_editor_control.h"
#include "scripthost/script_window.h"

namespace quelmar {

class ScriptEditorWidget : public QPlainTextEdit, public TScriptEditorControl {
public:
  explicit ScriptEditorWidget(QWidget* parent = nullptr);

  std::function<TScriptLineColours(int line)> LineColours;

  std::vector<std::string> Lines() const override;
  void SetLines(const std::vector<std::string>& lines) override;
  bool Modified() const override;
  void SetModified(bool modified) override;
  int CaretY() const override;
  int CaretX() const override;
  void SetCaret(int line, int column) override;
  int TopLine() const override;
  int LinesInWindow() const override;
  void SetTopLine(int line) override;
  void Redraw() override;
  bool SelAvail() const override;
  bool CanPaste() const override;
  void CutToClipboard() override { cut(); }
  void CopyToClipboard() override { copy(); }
  void PasteFromClipboard() override { paste(); }
  void ClearSelection() override { textCursor().removeSelectedText(); }
  void Undo() override { undo(); }
  void Redo() override { redo(); }
  void SelectAll() override { selectAll(); }

  // Where a line (1-based) stands in the viewport.
  QRectF LineRect(int line) const;
  int GutterWidth() const;
  void PaintGutter(QPaintEvent* event);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QWidget* gutter_;
};

} // namespace quelmar
