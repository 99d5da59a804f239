// Pascal syntax colouring for the script editor: reserved words bold navy, comments ({ }, (* *)
// and //, also across lines) italic green, directives ({$...}) teal, strings and character codes
// ('...', #13) blue, numbers (decimal, $hex, reals with exponent) dark red.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace quelmar {

class PascalHighlighter : public QSyntaxHighlighter {
public:
  explicit PascalHighlighter(QTextDocument* document);

protected:
  void highlightBlock(const QString& text) override;

private:
  QTextCharFormat keyword_, comment_, directive_, string_, number_;
};

} // namespace quelmar
