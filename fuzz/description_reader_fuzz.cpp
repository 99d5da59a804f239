// The project description's reader on arbitrary bytes: whatever a ".des" file holds (RTF of earlier
// versions, HTML, plain text), it ends with a text, never a crash or a hang; and a picture's name
// taken from it resolves beneath the project's folder or not at all. HTML comes in as rich text
// only within the program's bounds on size, nesting, elements and lines. The first byte repeats
// the rest (to just past a megabyte), so that short inputs reach deep nesting, many elements and
// the size bound.
// Any crash, sanitizer report or hang is a failure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "app/description_window.h"
#include "platform/confined_path.h"

namespace {

// Besides LF and CR, the plain-text editor starts a line at U+2028, and a paragraph at U+2029 and
// at the frame marks U+FDD0 and U+FDD1 (Qt 6's QTextEdit::setPlainText); rich text only at the
// last three (U+2028 is white space there). The bytes of the one at `i`, 0 for none.
std::size_t EditorLineEndAt(const std::string& t, std::size_t i, bool rich = false) {
  if (i + 2 >= t.size()) return 0;
  const auto b1 = static_cast<unsigned char>(t[i + 1]), b2 = static_cast<unsigned char>(t[i + 2]);
  if (t[i] == '\xE2') return b1 == 0x80 && (b2 == 0xA9 || (b2 == 0xA8 && !rich)) ? 3 : 0;
  return t[i] == '\xEF' && b1 == 0xB7 && (b2 == 0x90 || b2 == 0x91) ? 3 : 0;
}

// The text without its line ends, of at most `limit` bytes. A unit must stay cheap on a slow
// machine: each check passes over the text once, byte by byte only where a line end may start.
std::string WithoutLineEnds(const std::string& t, std::size_t limit = std::string::npos) {
  std::string kept;
  kept.reserve(std::min(t.size(), limit));
  for (std::size_t i = 0; i < t.size() && kept.size() < limit;) {
    const std::size_t next = std::min(t.find_first_of("\n\r\xE2\xEF", i), t.size());
    kept.append(t, i, std::min(next - i, limit - kept.size()));
    if (next == t.size()) break;
    const std::size_t end = EditorLineEndAt(t, next);
    if (end == 0 && t[next] != '\n' && t[next] != '\r') kept += t[next];
    i = next + std::max<std::size_t>(end, 1);
  }
  return kept;
}

// The paragraph starts of HTML's text, the markup left out: a tag from its '<' to the next '>', a
// comment from "<!--" to its "-->" (a start inside markup is no line of the document). Where a
// quote or a "!--" inside a tag may hide its end from this reading, npos: not judged.
std::size_t ParagraphStartsOfText(const std::string& t) {
  std::size_t starts = 0;
  for (std::size_t i = 0; i < t.size();) {
    const std::size_t open = std::min(t.find('<', i), t.size());
    // Only up to the markup: a search to the end for every tag was quadratic in the tags.
    const std::string_view text(t.data(), open);
    for (std::size_t j = text.find_first_of("\xE2\xEF", i); j != std::string_view::npos;
         j = text.find_first_of("\xE2\xEF", j + 1))
      starts += EditorLineEndAt(t, j, true) > 0;
    if (open == t.size()) break;
    std::size_t end = 0;
    if (t.compare(open + 1, 3, "!--") == 0) {
      end = t.find("-->", open + 4);
      end = end == std::string::npos ? t.size() : end + 3;
    } else {
      end = t.find('>', open + 1);
      end = end == std::string::npos ? t.size() : end + 1;
      const std::string_view tag = std::string_view(t).substr(open, end - open);
      if (tag.find_first_of("\"'") != std::string_view::npos || tag.find("!--") != std::string_view::npos)
        return std::string::npos;
    }
    i = end;
  }
  return starts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  if (size == 0) return 0;
  const std::string piece(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Just past the largest bound rich text reaches by its size.
  const std::size_t reach = kMaxRichDescriptionBytes + kMaxDescriptionLine;
  const std::size_t wanted = std::size_t{1} << (data[0] % 22);
  const std::size_t times = piece.empty() ? 1 : std::min(wanted, reach / piece.size() + 1);
  std::string bytes;
  bytes.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    bytes += piece;

  TFormDescription description;
  const std::string notice = description.LoadFromBytes(bytes);
  const std::string& shown = description.RichEdit1;
  if (description.Format == TDescriptionFormat::Html) {
    if (!notice.empty() || bytes.size() > kMaxRichDescriptionBytes) std::abort();
    // Each paragraph start of the text counts against the lines.
    const std::size_t starts = ParagraphStartsOfText(bytes);
    if (starts != std::string::npos && starts > kMaxRichDescriptionLines) std::abort();
  } else {
    // Text shown as plain text (RTF's too) comes in lines the layout can take: each line ending
    // the editor knows is an LF, no line longer than kMaxDescriptionLine bytes, no more lines and
    // bytes than are shown.
    if (shown.find('\r') != std::string::npos || shown.size() > kMaxDescriptionShownBytes) std::abort();
    std::size_t line = 1;
    for (std::size_t i = 0, end = 0; i <= shown.size(); i = end + 1, ++line) {
      end = std::min(shown.find('\n', i), shown.size());
      if (end - i > kMaxDescriptionLine || line > kMaxDescriptionShownLines) std::abort();
    }
    for (std::size_t i = shown.find_first_of("\xE2\xEF"); i != std::string::npos;
         i = shown.find_first_of("\xE2\xEF", i + 1))
      if (EditorLineEndAt(shown, i) > 0) std::abort();
  }
  // Beyond the bounds, the text is the file's bytes as they are, line ends aside; past the lines
  // shown, their beginning.
  if (description.Format == TDescriptionFormat::Plain && !bytes.empty() &&
      bytes.compare(0, 5, "{\\rtf") != 0) {
    const std::string text = WithoutLineEnds(shown), original = WithoutLineEnds(bytes, text.size() + 1);
    if (description.Partial ? original.compare(0, text.size(), text) != 0 : original != text) std::abort();
  }
  RtfToPlainText(bytes);
  // Only the text is looked at here: the folder need not exist.
  const TConfinedFolder folder("/fuzz/project");
  if (const auto relative = folder.Beneath(piece)) {
    if (relative->empty() || relative->front() == '/' || *relative == ".." ||
        relative->rfind("../", 0) == 0 || relative->find("/../") != std::string::npos)
      std::abort();
  }
  return 0;
}
