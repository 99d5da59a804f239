/*
 * Estimates from HTML attributes and CSS text how large the lengths in a rich text are, without
 * laying it out. CssLengths cuts a style into declarations, Declaration picks the properties that
 * matter, and ValueScanner turns their numbers into pixels for a TRichTextLengths.
 * AttributeLengths does the same for a single attribute and hands "style" to CssLengths. Results
 * are merged with Add. Where a length can't be known the code leans to the larger reading, and
 * text it can't read sets Unreadable.
 */
#include "app/rich_text_lengths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quelmar {

namespace {

constexpr double kPageWidth = 2000; // what a percentage is taken of
constexpr double kIndentWidth = 40; // one level of a block's or a list's indent

// Plain ASCII tests, independent of the locale and defined for negative char values, which
// std::isdigit and std::isalpha are not.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = Lower(c);
  return out;
}

// Pixels per unit; an unknown unit counts as the largest.
double UnitFactor(std::string_view unit) {
  struct Unit {
    std::string_view name;
    double pixels;
  };
  // Names are in lower case, so the caller must lower the unit first. Units relative to a font or
  // a window take fixed sizes instead of real ones: 2em is 128 pixels and 50% is 1000.
  static constexpr Unit kUnits[] = {{"", 1},
                                    {"px", 1},
                                    {"pt", 4.0 / 3},
                                    {"pc", 16},
                                    {"in", 96},
                                    {"cm", 37.8},
                                    {"mm", 3.78},
                                    {"q", 0.945},
                                    {"em", 64},
                                    {"rem", 64},
                                    {"ex", 32},
                                    {"ch", 32},
                                    {"%", kPageWidth / 100},
                                    {"vw", kPageWidth / 100},
                                    {"vh", kPageWidth / 100}};
  for (const Unit& u : kUnits)
    if (u.name == unit) return u.pixels;
  // For example "2foo" counts as 192 pixels.
  return 96;
}

// The properties whose values hold no length the layout reads (colours, names, kinds, counts);
// every other property's numbers count as lengths.
bool WithoutLengths(std::string_view property) {
  // Names must match whole and in lower case. A property missing here is merely counted too high,
  // whereas adding one that does carry lengths would hide them from the totals.
  static constexpr std::string_view kNames[] = {"color",
                                                "background-color",
                                                "background-image",
                                                "background-repeat",
                                                "background-position",
                                                "background-attachment",
                                                "font-family",
                                                "font-weight",
                                                "font-style",
                                                "font-variant",
                                                "font-kerning",
                                                "text-decoration",
                                                "text-transform",
                                                "white-space",
                                                "text-align",
                                                "direction",
                                                "float",
                                                "content",
                                                "list-style",
                                                "list-style-type",
                                                "page-break-before",
                                                "page-break-after",
                                                "border-collapse",
                                                "-qt-list-number-prefix",
                                                "-qt-list-number-suffix",
                                                "-qt-paragraph-type",
                                                "-qt-table-type",
                                                "-qt-user-state",
                                                "-qt-fg-texture-cachekey"};
  for (const std::string_view name : kNames)
    if (name == property) return true;
  // Border styles and colours ("border-top-style"), but not widths.
  return property.starts_with("border") && (property.ends_with("-style") || property.ends_with("-color") ||
                                            property.ends_with("-styles") || property.ends_with("-colors"));
}

// The numbers of a value as written: each one with its unit, in pixels. A word the parser could
// read as infinite or not a number ("inf", "nan"), or a character reference (which may spell a
// digit), makes the value unreadable.
class ValueScanner {
public:
  // Keeps a view, so the text must outlive the scanner; unitless is the pixel size of a number
  // without a unit.
  ValueScanner(std::string_view text, double unitless) : s_(text), unitless_(unitless) {}

  // Walks the text once and calls each(pixels, number, unit) for every number it accepts. On
  // false, the numbers before the unreadable spot have already been reported, so the caller's
  // totals are partial and must be marked. Signs fall to the last branch and are skipped, so
  // "-5px" counts as 5.
  template <typename Each> bool Scan(Each each) {
    std::size_t i = 0;
    const std::size_t n = s_.size();
    while (i < n) {
      const char c = s_[i];
      if (c == '&') {
        if (i + 1 < n && s_[i + 1] == '#') return false;
        ++i;
      } else if (c == '#') {
        // A colour: its hex digits are no number.
        ++i;
        while (i < n && (IsDigit(s_[i]) || IsLetter(s_[i])))
          ++i;
      } else if (IsLetter(c) || c == '_') {
        const std::size_t from = i;
        while (i < n && (IsLetter(s_[i]) || IsDigit(s_[i]) || s_[i] == '_' || s_[i] == '-'))
          ++i;
        // Only the start of the word is tested, so "information" is refused as well as "inf".
        // Digits inside a word, as in "h1", belong to it and are not reported.
        const std::string word = Lowered(s_.substr(from, i - from));
        if (word.starts_with("inf") || word.starts_with("nan")) return false;
        // A function's arguments (rgb(), url()) are no lengths.
        if (i < n && s_[i] == '(') {
          // An unclosed parenthesis swallows the rest of the value.
          const std::size_t close = s_.find(')', i);
          i = close == std::string_view::npos ? n : close + 1;
        }
      } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(s_[i + 1]))) {
        const std::size_t from = i;
        while (i < n && IsDigit(s_[i]))
          ++i;
        if (i < n && s_[i] == '.') ++i;
        while (i < n && IsDigit(s_[i]))
          ++i;
        if (i < n && (s_[i] == 'e' || s_[i] == 'E')) {
          // The exponent is taken only when a digit follows, with or without a sign: "1e3px" is
          // 1000 pixels, while in "1em" the e is left for the unit.
          std::size_t j = i + 1;
          if (j < n && (s_[j] == '+' || s_[j] == '-')) ++j;
          if (j < n && IsDigit(s_[j])) {
            i = j;
            while (i < n && IsDigit(s_[i]))
              ++i;
          }
        }
        // The piece is copied because strtod needs a terminated string. An exponent too large for
        // a double gives infinity, which then carries into the sums and maxima.
        const double number = std::fabs(std::strtod(std::string(s_.substr(from, i - from)).c_str(), nullptr));
        const std::size_t unitFrom = i;
        while (i < n && (IsLetter(s_[i]) || s_[i] == '%'))
          ++i;
        const std::string unit = Lowered(s_.substr(unitFrom, i - unitFrom));
        if (unit.starts_with("inf") || unit.starts_with("nan")) return false;
        // The unit view points at a local string and is valid only during the call.
        each(number * (unit.empty() ? unitless_ : UnitFactor(unit)), number, std::string_view(unit));
      } else {
        ++i;
      }
    }
    return true;
  }

private:
  std::string_view s_;
  double unitless_;
};

// One declaration ("name: value") of a style.
void Declaration(std::string_view text, TRichTextLengths& out) {
  const std::size_t colon = text.find(':');
  // Text without a colon, such as the blanks before a closing brace, is no declaration.
  if (colon == std::string_view::npos) return;
  std::string_view name = text.substr(0, colon);
  while (!name.empty() && std::string_view(" \t\r\n\f").find(name.front()) != std::string_view::npos)
    name.remove_prefix(1);
  while (!name.empty() && std::string_view(" \t\r\n\f").find(name.back()) != std::string_view::npos)
    name.remove_suffix(1);
  const std::string property = Lowered(name);
  if (WithoutLengths(property)) return;
  const std::string_view value = text.substr(colon + 1);
  // An escape can spell a digit or a unit.
  if (value.find('\\') != std::string_view::npos) {
    out.Unreadable = true;
    return;
  }
  const bool indent = property == "-qt-block-indent" || property == "-qt-list-indent";
  const bool font = property == "font-size" || property == "font";
  const bool line = property == "line-height";
  const bool spacing = property == "letter-spacing" || property == "word-spacing";
  // These two indents count levels, so "-qt-block-indent: 2" adds 80 pixels.
  const double unitless = indent ? kIndentWidth : 1;
  // Every number goes into Sum and Largest, whatever else it feeds. "line-height: 150%" thus adds
  // 3000 pixels there and sets LineFactor to 1.5, while "line-height: 20px" sets LineHeight to 20.
  if (!ValueScanner(value, unitless).Scan([&](double pixels, double number, std::string_view unit) {
        out.Sum += pixels;
        out.Largest = std::max(out.Largest, pixels);
        if (font) out.FontSize = std::max(out.FontSize, pixels);
        if (spacing) out.Spacing = std::max(out.Spacing, pixels);
        if (!line) return;
        // A line height without a unit, in em or in per cent is one of the font.
        if (unit.empty() || unit == "em" || unit == "rem")
          out.LineFactor = std::max(out.LineFactor, number);
        else if (unit == "%")
          out.LineFactor = std::max(out.LineFactor, number / 100);
        else
          out.LineHeight = std::max(out.LineHeight, pixels);
      }))
    out.Unreadable = true;
}

} // namespace

// Totals add up and the extremes keep the larger value; once Unreadable is set, no later Add
// clears it.
void TRichTextLengths::Add(const TRichTextLengths& other) {
  Sum += other.Sum;
  Cell += other.Cell;
  Largest = std::max(Largest, other.Largest);
  FontSize = std::max(FontSize, other.FontSize);
  LineHeight = std::max(LineHeight, other.LineHeight);
  LineFactor = std::max(LineFactor, other.LineFactor);
  Spacing = std::max(Spacing, other.Spacing);
  Unreadable = Unreadable || other.Unreadable;
}

TRichTextLengths AttributeLengths(std::string_view name, std::string_view value) {
  TRichTextLengths out;
  const std::string key = Lowered(name);
  if (key == "style") {
    out = CssLengths(value);
    // All of a style's lengths count towards the cell too: "padding:4px;margin:2px" gives Sum 6,
    // Cell 6 and Largest 4.
    out.Cell = out.Sum;
    return out;
  }
  static constexpr std::string_view kLengths[] = {"width",   "height", "cellpadding", "cellspacing",
                                                  "border",  "hspace", "vspace",      "size",
                                                  "colspan", "rowspan"};
  // Other attributes contribute nothing. The spans are counts but are added like pixels, so
  // colspan="3" adds 3.
  if (std::find(std::begin(kLengths), std::end(kLengths), key) == std::end(kLengths)) return out;
  const bool cell = key == "cellpadding" || key == "cellspacing" || key == "border";
  if (!ValueScanner(value, 1).Scan([&](double pixels, double, std::string_view) {
        out.Sum += pixels;
        if (cell) out.Cell += pixels;
        out.Largest = std::max(out.Largest, pixels);
      }))
    out.Unreadable = true;
  return out;
}

// Accepts both a bare style attribute and a sheet with selectors. In "p { margin: 2em; color: red
// }" the brace drops the selector, the semicolon hands over the margin for 128 pixels, and the
// closing brace hands over the colour, which is ignored.
TRichTextLengths CssLengths(std::string_view css) {
  TRichTextLengths out;
  // Declarations end at ';' or '}'; a '{' starts them after a selector. Strings and comments are
  // read through, so that a ';' in them ends nothing.
  std::size_t start = 0, i = 0;
  const std::size_t n = css.size();
  while (i < n) {
    const char c = css[i];
    if (c == '"' || c == '\'') {
      // A backslash also skips the character after it, so an escaped quote doesn't end the string.
      // An unclosed string runs to the end of the text.
      for (++i; i < n && css[i] != c; ++i)
        if (css[i] == '\\') ++i;
      ++i;
    } else if (c == '/' && i + 1 < n && css[i + 1] == '*') {
      const std::size_t end = css.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
    } else if (c == '{') {
      start = ++i;
    } else if (c == ';' || c == '}') {
      Declaration(css.substr(start, i - start), out);
      start = ++i;
    } else {
      ++i;
    }
  }
  // The last declaration of a style attribute often has no semicolon and would otherwise be lost.
  if (start < n) Declaration(css.substr(start), out);
  return out;
}

} // namespace quelmar
