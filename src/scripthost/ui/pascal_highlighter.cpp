/*
 * Colours Pascal text one line at a time with a single left-to-right scan, run whenever Qt asks
 * for a line to be highlighted. Each step takes a whole comment, directive, string, number or word
 * and moves the position past it, so a keyword inside a comment or string is not looked up. The
 * block state is all that passes from one line to the next: it says which kind of comment is still
 * open. The constructor sets up the formats that the scan applies.
 */
#include "scripthost/ui/pascal_highlighter.h"

#include <QSet>

namespace quelmar {

namespace {

// Block states carry an open multi-line comment into the next line.
enum BlockState { Plain = 0, InBrace = 1, InParenStar = 2 };

// Built once, on the first call. Entries must be lower case, because the scan lowers a word before
// looking it up; that is how BEGIN and Begin both match.
const QSet<QString>& ReservedWords() {
  static const QSet<QString> words = {"and",         "array",     "begin",     "case",    "const",
                                      "constructor", "div",       "do",        "downto",  "else",
                                      "end",         "except",    "exit",      "file",    "finally",
                                      "for",         "function",  "goto",      "if",      "implementation",
                                      "in",          "interface", "is",        "label",   "mod",
                                      "nil",         "not",       "object",    "of",      "or",
                                      "out",         "packed",    "procedure", "program", "property",
                                      "raise",       "record",    "repeat",    "set",     "shl",
                                      "shr",         "string",    "then",      "to",      "try",
                                      "type",        "unit",      "until",     "uses",    "var",
                                      "while",       "with",      "xor",       "break",   "continue",
                                      "forward",     "external"};
  return words;
}

bool IsIdentStart(QChar c) {
  return c.isLetter() || c == '_';
}

} // namespace

PascalHighlighter::PascalHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  keyword_.setFontWeight(QFont::Bold);
  keyword_.setForeground(QColor(0, 0, 128));
  comment_.setFontItalic(true);
  comment_.setForeground(QColor(0, 128, 0));
  directive_.setForeground(QColor(0, 128, 128));
  string_.setForeground(QColor(0, 0, 255));
  number_.setForeground(QColor(128, 0, 0));
}

// The position i only moves forward, and each branch must advance it or return, otherwise the loop
// would not end.
void PascalHighlighter::highlightBlock(const QString& text) {
  const int n = static_cast<int>(text.size());
  int i = 0;
  // Finishes a comment that ends at `close` (searched from `from`); true when it ended here.
  const auto closeComment = [&](int from, const QString& close, BlockState state, int start) {
    const int end = static_cast<int>(text.indexOf(close, from));
    // No closing mark on this line: the rest is comment, and the stored state makes the next line
    // start inside it. The mark must be of the same kind, so a } does not end a (* comment.
    if (end < 0) {
      setFormat(start, n - start, comment_);
      setCurrentBlockState(state);
      i = n;
      return false;
    }
    i = end + static_cast<int>(close.size());
    setFormat(start, i - start, comment_);
    return true;
  };
  // Set before anything can return, so a line that leaves no comment open clears a state kept from
  // an earlier pass.
  setCurrentBlockState(Plain);
  if (previousBlockState() == InBrace && !closeComment(0, "}", InBrace, 0)) return;
  if (previousBlockState() == InParenStar && !closeComment(0, "*)", InParenStar, 0)) return;
  while (i < n) {
    const QChar c = text[i];
    const QChar next = i + 1 < n ? text[i + 1] : QChar();
    if (c == '/' && next == '/') {
      setFormat(i, n - i, comment_);
      return;
    }
    if (c == '{') {
      const int start = i;
      if (next == '$') {
        const int end = static_cast<int>(text.indexOf('}', i));
        i = end < 0 ? n : end + 1;
        setFormat(start, i - start, directive_);
        continue;
      }
      if (!closeComment(i + 1, "}", InBrace, start)) return;
      continue;
    }
    if (c == '(' && next == '*') {
      // The search starts after both opening characters, so the star in (*) is not taken for part
      // of the closing mark.
      if (!closeComment(i + 2, "*)", InParenStar, i)) return;
      continue;
    }
    if (c == '\'' || c == '#') {
      const int start = i;
      // Adjacent quoted parts and character codes form one run: 'a'#13'b' is coloured in one
      // piece. A doubled quote needs no case of its own, since 'it''s' reads as two quoted parts
      // side by side. A missing closing quote colours to the end of the line only.
      while (i < n && (text[i] == '\'' || text[i] == '#')) {
        if (text[i] == '#') {
          ++i;
          while (i < n && (text[i].isDigit() || text[i] == '$'))
            ++i;
        } else {
          const int end = static_cast<int>(text.indexOf('\'', i + 1));
          i = end < 0 ? n : end + 1;
        }
      }
      setFormat(start, i - start, string_);
      continue;
    }
    if (c.isDigit() || (c == '$' && i + 1 < n && text[i + 1].isLetterOrNumber())) {
      const int start = i++;
      // A sign belongs to the number only straight after an e, so 1.5e-3 is one number while 1-3
      // is two with a minus between.
      while (i < n && (text[i].isLetterOrNumber() || text[i] == '.' ||
                       ((text[i] == '+' || text[i] == '-') && (text[i - 1] == 'e' || text[i - 1] == 'E'))))
        ++i;
      setFormat(start, i - start, number_);
      continue;
    }
    if (IsIdentStart(c)) {
      const int start = i;
      // The whole word is taken before the lookup, so begin1 is not coloured for the begin in it,
      // nor its digit as a number.
      while (i < n && (text[i].isLetterOrNumber() || text[i] == '_'))
        ++i;
      if (ReservedWords().contains(text.mid(start, i - start).toLower()))
        setFormat(start, i - start, keyword_);
      continue;
    }
    ++i;
  }
}

} // namespace quelmar
