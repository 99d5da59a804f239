// The lengths rich text gives its layout: paddings, spacings, margins, borders, widths, heights,
// indents, font sizes, line heights and spacings, from the attributes the rich-text parser honours
// and from styles (the style attribute, style elements). The layout computes in fixed point and
// spins once a document reaches tens of millions of pixels; far short of that, a length beyond a
// page lays out and prints pages of nothing. The readings here are conservative: a number the
// parser could read as larger counts as larger, and markup that hides a number (a character
// reference, a CSS escape) is unreadable.
#pragma once

#include <string_view>

namespace quelmar {

// Pixels: one length (some pages), all of them together over the text, and a font size (a glyph
// as tall as a page).
inline constexpr double kMaxRichDescriptionLength = 10000;
inline constexpr double kMaxRichDescriptionExtent = 4e6;
inline constexpr double kMaxRichDescriptionFontSize = 1000;

// What a piece of rich text asks of the layout.
struct TRichTextLengths {
  double Sum = 0;        // every length, in pixels
  double Cell = 0;       // those a table repeats round each of its cells (padding, spacing, border)
  double Largest = 0;    // the largest length
  double FontSize = 0;   // the largest font size
  double LineHeight = 0; // the largest line height in pixels
  double LineFactor = 0; // the largest line height as a multiple of the font (150%, 1.5em)
  double Spacing = 0;    // the largest letter or word spacing
  bool Unreadable = false;

  void Add(const TRichTextLengths& other);
};

// An attribute of an element as written (a number of pixels or a percentage of the page's width);
// nothing for an attribute that gives no length.
TRichTextLengths AttributeLengths(std::string_view name, std::string_view value);

// A style sheet as written, or the declarations of a style attribute.
TRichTextLengths CssLengths(std::string_view css);

} // namespace quelmar
