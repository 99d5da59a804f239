// The project description's reader on arbitrary bytes: whatever a ".des" file holds (RTF of earlier
// versions, HTML, plain text), it ends with a text, never a crash or a hang; and a picture's name
// taken from it resolves beneath the project's folder or not at all. HTML comes in as rich text
// only within the program's bounds on size, nesting and elements. The first byte repeats the rest
// (up to about 2 MB), so that short inputs reach deep nesting, many elements and the size bound.
// Any crash, sanitizer report or hang is a failure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/description_window.h"
#include "platform/confined_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  if (size == 0) return 0;
  const std::string piece(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t wanted = std::size_t{1} << (data[0] % 22);
  const std::size_t times = piece.empty() ? 1 : std::min(wanted, (std::size_t{2} << 20) / piece.size() + 1);
  std::string bytes;
  bytes.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    bytes += piece;

  TFormDescription description;
  const std::string notice = description.LoadFromBytes(bytes);
  if (description.Format == TDescriptionFormat::Html &&
      (!notice.empty() || bytes.size() > kMaxRichDescriptionBytes))
    std::abort();
  // Text shown as plain text (RTF's too) comes in lines the layout can take: each line ending
  // the editor knows is an LF, no line longer than kMaxDescriptionLine bytes, no more lines and
  // bytes than are shown.
  if (description.Format == TDescriptionFormat::Plain) {
    std::size_t run = 0, lines = 1;
    for (const char c : description.RichEdit1) {
      if (c == '\r') std::abort();
      if ((run = c == '\n' ? 0 : run + 1) > kMaxDescriptionLine) std::abort();
      lines += c == '\n';
    }
    if (description.RichEdit1.find("\xE2\x80\xA9") != std::string::npos ||
        lines > kMaxDescriptionShownLines || description.RichEdit1.size() > kMaxDescriptionShownBytes)
      std::abort();
  }
  // Beyond the bounds, the text is the file's bytes as they are, line ends aside.
  if (description.Format == TDescriptionFormat::Plain && !bytes.empty() &&
      bytes.compare(0, 5, "{\\rtf") != 0) {
    const auto text = [](const std::string& t) {
      std::string kept;
      kept.reserve(t.size());
      for (std::size_t i = 0; i < t.size(); ++i)
        if (t.compare(i, 3, "\xE2\x80\xA9") == 0)
          i += 2;
        else if (t[i] != '\n' && t[i] != '\r')
          kept += t[i];
      return kept;
    };
    const std::string shown = text(description.RichEdit1), original = text(bytes);
    // Past the lines shown, their beginning.
    if (description.Partial ? original.compare(0, shown.size(), shown) != 0 : shown != original) std::abort();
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
