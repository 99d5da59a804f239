// The bounds within which rich text from a file reaches the desktop's text layout. The layout's
// cost grows faster than the text for nesting (tables inside tables most of all: ten deep take a
// tenth of a second each, thousands nested take minutes and then overflow its stack), for table
// cells and for pictures (each one loaded lays the document out again). The check reads the HTML
// as the rich-text editor's parser does (Qt 6's: its quoting, comments, implied tables and
// re-parented elements), so that nothing that parser sees is hidden from it; markup whose reading
// depends on details the check does not follow counts as malformed.
#pragma once

#include <cstddef>
#include <string>

namespace quelmar {

// Far above what the editor writes.
inline constexpr std::size_t kMaxRichDescriptionBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxRichDescriptionNesting = 32;
inline constexpr std::size_t kMaxRichDescriptionElements = 20000;
inline constexpr std::size_t kMaxRichDescriptionTableNesting = 4;
inline constexpr std::size_t kMaxRichDescriptionCells = 2000;
inline constexpr std::size_t kMaxRichDescriptionPictures = 1000;
// Past these the layout takes seconds: a word with nowhere to break it (its cost grows with the
// square of its length; text within "nobr" makes its paragraph one word), a paragraph, lines.
inline constexpr std::size_t kMaxRichDescriptionWord = 1024;
inline constexpr std::size_t kMaxRichDescriptionParagraph = std::size_t{1} << 16;
inline constexpr std::size_t kMaxRichDescriptionLines = 20000;

// Why HTML is beyond those bounds ("" when within), or beyond those on lengths and on what they
// lay out to (rich_text_lengths.h). Every start tag counts as an element; the nesting is that of
// the parser's tree, the tables it implies for stray rows and cells included.
std::string RichTextBeyondLimits(const std::string& html);

} // namespace quelmar
