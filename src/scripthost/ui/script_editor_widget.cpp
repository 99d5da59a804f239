/*
 * Implements the text editor the script window's model works with, on top of Qt's plain-text
 * editor. The interface counts lines and columns from 1 and Qt's blocks from 0, so the methods
 * convert at this boundary. Debugger colours are not stored here: both Redraw and the gutter's
 * painting ask the LineColours callback for each line, so the model must call Redraw after a
 * breakpoint or the active line changes. The gutter is a child widget lying in the left viewport
 * margin, and it scrolls and repaints along with the text.
 */
#include "scripthost/ui/script_editor_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include "scripthost/ui/pascal_highlighter.h"

namespace quelmar {

namespace {

// Only a surface to paint on: the drawing is handed back to the editor, because the block geometry
// it needs is protected in QPlainTextEdit.
class Gutter : public QWidget {
public:
  explicit Gutter(ScriptEditorWidget* editor) : QWidget(editor), editor_(editor) {
    setObjectName("ScriptEditorGutter");
  }
  QSize sizeHint() const override { return {editor_->GutterWidth(), 0}; }

protected:
  void paintEvent(QPaintEvent* event) override { editor_->PaintGutter(event); }

private:
  ScriptEditorWidget* editor_;
};

QColor Red() {
  return QColor(255, 0, 0);
}

} // namespace

ScriptEditorWidget::ScriptEditorWidget(QWidget* parent) : QPlainTextEdit(parent), gutter_(new Gutter(this)) {
  setObjectName("ScriptEditor");
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(13);
  setFont(font);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // The document becomes the highlighter's parent and deletes it, so no pointer is kept.
  new PascalHighlighter(document());
  connect(this, &QPlainTextEdit::blockCountChanged, this,
          [this] { setViewportMargins(GutterWidth(), 0, 0, 0); });
  // A scroll moves the gutter's existing pixels by the same distance as the text; any other update
  // repaints just the strip beside the changed area.
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    if (dy != 0)
      gutter_->scroll(0, dy);
    else
      gutter_->update(0, rect.y(), gutter_->width(), rect.height());
  });
  // The signal above reports only later changes of the line count, so the first margin is set
  // here.
  setViewportMargins(GutterWidth(), 0, 0, 0);
}

// An empty document still has one block, so the result holds at least one line, which may be
// empty.
std::vector<std::string> ScriptEditorWidget::Lines() const {
  std::vector<std::string> lines;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
    lines.push_back(b.text().toStdString());
  return lines;
}

void ScriptEditorWidget::SetLines(const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& line : lines)
    text << QString::fromStdString(line);
  setPlainText(text.join('\n'));
  document()->setModified(false);
  Redraw();
}

bool ScriptEditorWidget::Modified() const {
  return document()->isModified();
}

void ScriptEditorWidget::SetModified(bool modified) {
  document()->setModified(modified);
}

int ScriptEditorWidget::CaretY() const {
  return textCursor().blockNumber() + 1;
}

int ScriptEditorWidget::CaretX() const {
  return textCursor().positionInBlock() + 1;
}

// A line below 1 counts as 1, and one past the end leaves the caret where it was.
void ScriptEditorWidget::SetCaret(int line, int column) {
  const QTextBlock block = document()->findBlockByNumber(std::max(line, 1) - 1);
  if (!block.isValid()) return;
  QTextCursor c(block);
  // A block's length includes its line separator, so length minus 1 is the place after the last
  // character. For "begin" the length is 6, and column 9 is clamped to offset 5, the end of the
  // line.
  c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                 std::clamp(column - 1, 0, static_cast<int>(block.length()) - 1));
  setTextCursor(c);
}

int ScriptEditorWidget::TopLine() const {
  return firstVisibleBlock().blockNumber() + 1;
}

int ScriptEditorWidget::LinesInWindow() const {
  return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

// Without wrapping, the scroll bar's value is the number of the top line counted from 0. The model
// may pass a line below 1 when centring near the start: row 3 with 20 lines shown gives -7, which
// becomes value 0.
void ScriptEditorWidget::SetTopLine(int line) {
  verticalScrollBar()->setValue(std::max(line, 1) - 1);
}

// Builds the whole list anew for the document, and setExtraSelections replaces the previous one,
// so lines that have turned Normal lose their colour simply by being left out.
void ScriptEditorWidget::Redraw() {
  // The debugger's colours fill whole lines, over the text's own colouring.
  QList<QTextEdit::ExtraSelection> selections;
  if (LineColours) {
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
      const TScriptLineColours colours = LineColours(b.blockNumber() + 1);
      if (colours == TScriptLineColours::Normal) continue;
      const bool redOnWhite = colours == TScriptLineColours::ActiveBreakpoint;
      const QColor back = redOnWhite                              ? QColor(Qt::white)
                          : colours == TScriptLineColours::Active ? QColor(Qt::blue)
                                                                  : Red();
      // The background across the whole width (a selection without characters), then the text
      // colour over the line's characters.
      QTextEdit::ExtraSelection band;
      band.cursor = QTextCursor(b);
      band.format.setProperty(QTextFormat::FullWidthSelection, true);
      band.format.setBackground(back);
      QTextEdit::ExtraSelection text;
      text.cursor = QTextCursor(b);
      text.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      text.format.setBackground(back);
      text.format.setForeground(redOnWhite ? Red() : QColor(Qt::white));
      selections << band << text;
    }
  }
  setExtraSelections(selections);
  gutter_->update();
  viewport()->update();
}

bool ScriptEditorWidget::SelAvail() const {
  return textCursor().hasSelection();
}

bool ScriptEditorWidget::CanPaste() const {
  return !QApplication::clipboard()->text().isEmpty();
}

QRectF ScriptEditorWidget::LineRect(int line) const {
  return blockBoundingGeometry(document()->findBlockByNumber(line - 1)).translated(contentOffset());
}

int ScriptEditorWidget::GutterWidth() const {
  int digits = 1;
  for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
    ++digits;
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3) + fontMetrics().height();
}

void ScriptEditorWidget::resizeEvent(QResizeEvent* event) {
  // The base class lays out the viewport; the gutter belongs to no layout and must be placed by
  // hand over the margin.
  QPlainTextEdit::resizeEvent(event);
  const QRect r = contentsRect();
  gutter_->setGeometry(QRect(r.left(), r.top(), GutterWidth(), r.height()));
}

void ScriptEditorWidget::PaintGutter(QPaintEvent* event) {
  QPainter p(gutter_);
  p.fillRect(event->rect(), QColor(240, 240, 240));
  const int mark = fontMetrics().height();
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  // Starts at the first visible block and adds up block heights, stopping below the area to
  // repaint, so the cost depends on what is on screen and not on the script's length.
  while (block.isValid() && top <= event->rect().bottom()) {
    const int height = qRound(blockBoundingRect(block).height());
    const int line = block.blockNumber() + 1;
    if (block.isVisible() && top + height >= event->rect().top()) {
      const TScriptLineColours colours = LineColours ? LineColours(line) : TScriptLineColours::Normal;
      if (colours == TScriptLineColours::Breakpoint || colours == TScriptLineColours::ActiveBreakpoint) {
        p.setBrush(Red());
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(3, top + 2, mark - 4, mark - 4));
      }
      // An active breakpoint passes both tests; the arrow is drawn second so that it lies over the
      // dot.
      if (colours == TScriptLineColours::Active || colours == TScriptLineColours::ActiveBreakpoint) {
        p.setBrush(QColor(Qt::blue));
        p.setPen(Qt::NoPen);
        const int y = top + mark / 2;
        p.drawPolygon(QPolygon({QPoint(4, y - 4), QPoint(mark - 2, y), QPoint(4, y + 4)}));
      }
      p.setPen(QColor(110, 110, 110));
      p.setFont(font());
      // The number starts right of the mark column and ends 4 pixels before the gutter's edge,
      // matching the space GutterWidth reserves.
      p.drawText(QRect(mark, top, gutter_->width() - mark - 4, height), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(line));
    }
    block = block.next();
    top += height;
  }
}

} // namespace quelmar
