#include "app/rich_text_limits.h"

#include <algorithm>
#include <cmath>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/rich_text_lengths.h"

namespace quelmar {

namespace {

// How the parser places an element: blocks end a paragraph's reach, "none" hides its children.
enum class Display { Inline, Block, None, Table };

struct Known {
  std::string_view name;
  std::string_view kind; // the element it stands for ("qt" is a body)
  Display display;
};

// The elements the rich-text parser knows, with the display it gives each.
constexpr Known kKnown[] = {
    {"a", "a", Display::Inline},
    {"address", "address", Display::Inline},
    {"b", "b", Display::Inline},
    {"big", "big", Display::Inline},
    {"blockquote", "blockquote", Display::Block},
    {"body", "body", Display::Block},
    {"br", "br", Display::Inline},
    {"caption", "caption", Display::Block},
    {"center", "center", Display::Block},
    {"cite", "cite", Display::Inline},
    {"code", "code", Display::Inline},
    {"dd", "dd", Display::Block},
    {"dfn", "dfn", Display::Inline},
    {"div", "div", Display::Block},
    {"dl", "dl", Display::Block},
    {"dt", "dt", Display::Block},
    {"em", "em", Display::Inline},
    {"font", "font", Display::Inline},
    {"h1", "h1", Display::Block},
    {"h2", "h2", Display::Block},
    {"h3", "h3", Display::Block},
    {"h4", "h4", Display::Block},
    {"h5", "h5", Display::Block},
    {"h6", "h6", Display::Block},
    {"head", "head", Display::None},
    {"hr", "hr", Display::Block},
    {"html", "html", Display::Inline},
    {"i", "i", Display::Inline},
    {"img", "img", Display::Inline},
    {"kbd", "kbd", Display::Inline},
    {"li", "li", Display::Block},
    {"link", "link", Display::None},
    {"meta", "meta", Display::None},
    {"nobr", "nobr", Display::Inline},
    {"ol", "ol", Display::Block},
    {"p", "p", Display::Block},
    {"pre", "pre", Display::Block},
    {"qt", "body", Display::Block},
    {"s", "s", Display::Inline},
    {"samp", "samp", Display::Inline},
    {"script", "script", Display::None},
    {"small", "small", Display::Inline},
    {"span", "span", Display::Inline},
    {"strong", "strong", Display::Inline},
    {"style", "style", Display::None},
    {"sub", "sub", Display::Inline},
    {"sup", "sup", Display::Inline},
    {"table", "table", Display::Table},
    {"tbody", "tbody", Display::Table},
    {"td", "td", Display::Block},
    {"tfoot", "tfoot", Display::Table},
    {"th", "th", Display::Block},
    {"thead", "thead", Display::Table},
    {"title", "title", Display::None},
    {"tr", "tr", Display::Table},
    {"tt", "tt", Display::Inline},
    {"u", "u", Display::Inline},
    {"ul", "ul", Display::Block},
    {"var", "var", Display::Inline},
};

const Known* Lookup(const std::string& tag) {
  for (const Known& k : kKnown)
    if (k.name == tag) return &k;
  return nullptr;
}

// Elements that take no children: the parser closes them at once.
bool IsEmptyElement(std::string_view kind) {
  return kind == "img" || kind == "hr" || kind == "br" || kind == "meta";
}

// The parts of a table. The editor lays tables out as its importer places them, which follows the
// parser's tree only while every part stands where it belongs: a table or a part the parser had to
// move, imply or close out of order can leave later text inside a table the tree has closed.
bool IsTablePart(std::string_view kind) {
  return kind == "table" || kind == "tr" || kind == "td" || kind == "th" || kind == "thead" ||
         kind == "tbody" || kind == "tfoot" || kind == "caption";
}

// The parts that hold rows or cells rather than text.
bool HoldsParts(std::string_view kind) {
  return kind == "table" || kind == "tr" || kind == "thead" || kind == "tbody" || kind == "tfoot";
}

// Where an element may stand: elsewhere the parser moves it up to the nearest place it may.
bool AllowedIn(std::string_view kind, std::string_view parent) {
  if (kind == "dd" || kind == "dt") return parent == "dl";
  if (kind == "tr") return parent == "table" || parent == "thead" || parent == "tbody" || parent == "tfoot";
  if (kind == "td" || kind == "th") return parent == "tr";
  if (kind == "thead" || kind == "tbody" || kind == "tfoot" || kind == "caption") return parent == "table";
  if (kind == "body") return parent != "head";
  return true;
}

// The parser's notion of white space (Unicode's space separators, line and paragraph ends).
bool IsSpace(std::uint32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The character at `at` and its length in bytes; a byte that begins no valid UTF-8 sequence reads
// as one replacement character, as the editor decodes it.
std::uint32_t DecodeAt(std::string_view s, std::size_t at, std::size_t& bytes) {
  const auto b = static_cast<unsigned char>(s[at]);
  bytes = 1;
  if (b < 0x80) return b;
  const int more = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
  if (more == 0 || at + more >= s.size()) return 0xFFFD;
  std::uint32_t c = b & (0x3F >> more);
  for (int k = 1; k <= more; ++k) {
    const auto t = static_cast<unsigned char>(s[at + k]);
    if ((t & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (t & 0x3F);
  }
  static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (c < least[more] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFD;
  bytes = static_cast<std::size_t>(more) + 1;
  return c;
}

// Whether the text at `at` starts a paragraph where the parser reads it as text: U+2029 and the
// frame marks U+FDD0 and U+FDD1 do (U+2028 is white space there), written as they are or as a
// character reference ("&#xFDD0;", "&#64976;"). A reference this reading cannot decode for sure
// ("&#+64976;") counts as one; one without its ";" is no reference to the parser.
bool StartsParagraph(std::string_view s, std::size_t at) {
  const auto isParagraphEnd = [](std::uint32_t c) { return c == 0x2029 || c == 0xFDD0 || c == 0xFDD1; };
  if (s[at] != '&') {
    std::size_t bytes = 0;
    return static_cast<unsigned char>(s[at]) >= 0xE2 && isParagraphEnd(DecodeAt(s, at, bytes));
  }
  if (s.substr(at, 2) != "&#") return false;
  const std::size_t end = s.substr(at, 13).find(';');
  if (end == std::string_view::npos) return false;
  std::string_view digits = s.substr(at + 2, end - 2);
  const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
  if (hex) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 8) return true;
  std::uint32_t c = 0;
  for (const char d : digits) {
    const int v = d >= '0' && d <= '9'          ? d - '0'
                  : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                  : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                : -1;
    if (v < 0) return true;
    c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
  }
  return isParagraphEnd(c);
}

struct Node {
  std::string tag;       // as written, lower case
  std::string_view kind; // "" for an element the parser does not know
  int parent = 0;
  Display display = Display::Inline;
  // Whether its display may be "none" after all: an unknown element can keep that of the node the
  // parser reused for it, and hides its children then.
  bool maybeNone = false;
  double cellLengths = 0; // the pixels of its lengths a table repeats round each cell
  // The font size, line height (at least 1.5 fonts) and spacing its text is laid out with, its
  // own or its parent's.
  double font = 16, line = 24, spacing = 0;
};

class Reader {
public:
  explicit Reader(std::string_view text) : s_(text), n_(text.size()) { nodes_.push_back(Node{}); }

  std::string Run() {
    while (pos_ < n_ && reason_.empty()) {
      const char c = s_[pos_++];
      if (c == '<')
        Tag();
      else
        Text(c);
    }
    if (reason_.empty()) Extent();
    return reason_;
  }

private:
  std::uint32_t Peek(std::size_t& bytes) const { return DecodeAt(s_, pos_, bytes); }
  std::uint32_t Next() {
    std::size_t bytes = 0;
    const std::uint32_t c = Peek(bytes);
    pos_ += bytes;
    return c;
  }
  bool At(char c) const { return pos_ < n_ && s_[pos_] == c; }
  bool AtSpace() const {
    std::size_t bytes = 0;
    return pos_ < n_ && IsSpace(Peek(bytes));
  }
  void EatSpace() {
    std::size_t bytes = 0;
    while (pos_ < n_) {
      const std::uint32_t c = Peek(bytes);
      if (!IsSpace(c) || c == 0x2029) break;
      pos_ += bytes;
    }
  }

  // One word as the parser reads names and values: quoted ("..." or '...', where \' does not end
  // it) or up to a blank, '=', '<', '>' or "/>". An entity (&...;) in it spans the same characters
  // whether it resolves or not, so only its value is unknown here: `ambiguous` tells.
  std::string Word(bool& ambiguous) {
    std::string word;
    ambiguous = false;
    const auto take = [&](std::size_t from) {
      word.append(s_.substr(from, pos_ - from));
      if (s_[from] == '&') ambiguous = true;
    };
    if (At('"')) {
      ++pos_;
      while (pos_ < n_) {
        const std::size_t from = pos_;
        if (Next() == '"') break;
        take(from);
      }
    } else if (At('\'')) {
      ++pos_;
      while (pos_ < n_) {
        const std::size_t from = pos_;
        if (Next() == '\'' && s_[from - 1] != '\\') break;
        take(from);
      }
    } else {
      while (pos_ < n_) {
        const std::size_t from = pos_;
        const std::uint32_t c = Next();
        if (c == '>' || (c == '/' && At('>')) || c == '<' || c == '=' || IsSpace(c)) {
          pos_ = from;
          break;
        }
        take(from);
      }
    }
    return word;
  }

  // A tag's name in lower case, as matched against the known ones; nullopt when it could match
  // one only through an entity or a character that lowers to a letter (the Kelvin sign).
  static std::optional<std::string> Lowered(std::string word, bool ambiguous) {
    if (ambiguous || word.find("\xE2\x84\xAA") != std::string::npos) return std::nullopt;
    for (char& c : word)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return word;
  }

  void Attributes() {
    while (pos_ < n_) {
      EatSpace();
      if (At('>') || At('/')) break;
      bool ambiguous = false;
      const std::string name = Word(ambiguous);
      if (name.empty()) break;
      EatSpace();
      if (At('=')) {
        ++pos_;
        EatSpace();
        attributes_.Add(AttributeLengths(name, Word(ambiguous)));
      }
    }
  }

  // Text between tags. A word laid out with nowhere to break it costs the layout time that grows
  // with the square of its length: within "nobr" spaces do not break, and a character reference
  // may stand for any character. Each character takes its width of a line of about 400 pixels
  // (its font's size, its spacing); each line end or paragraph start a line.
  void Text(char c) {
    const Node& at = nodes_[current_];
    const double font = std::max(at.font, sheets_.FontSize);
    const double line = std::max({at.line, sheets_.LineHeight, sheets_.LineFactor * font, font * 1.5});
    if (c == '\n' || StartsParagraph(s_, pos_ - 1)) {
      text_ += line;
      if (++newlines_ > kMaxRichDescriptionLines)
        return Beyond("more than " + std::to_string(kMaxRichDescriptionLines) + " lines");
      // Preformatted text starts a paragraph at each line end.
      if (inPre_) return NewParagraph();
    }
    text_ += (font + std::max(at.spacing, sheets_.Spacing)) / 400 * line;
    const auto b = static_cast<unsigned char>(c);
    if (++paragraph_ > kMaxRichDescriptionParagraph)
      return Beyond("a paragraph of more than " + std::to_string(kMaxRichDescriptionParagraph) +
                    " characters");
    // Breaks beside text within "nobr" cost as much: such a paragraph counts as one word.
    nobrInParagraph_ = nobrInParagraph_ || inNobr_;
    const bool breaks = (b == ' ' || (b >= 0x09 && b <= 0x0D)) && !nobrInParagraph_;
    // CJK text (U+3000 on) breaks between its characters.
    if (breaks || b >= 0xE3) {
      word_ = 0;
      return;
    }
    if ((b & 0xC0) == 0x80) return; // within a character
    if (++word_ > kMaxRichDescriptionWord)
      Beyond("a word of more than " + std::to_string(kMaxRichDescriptionWord) + " characters");
  }

  // What the lengths lay out to: each element's own, those of the style sheets read before it, a
  // table's again in each of its cells, and the lines of the text.
  void Extent() {
    TRichTextLengths all = attributes_;
    all.Add(sheets_);
    if (all.Unreadable) return Malformed();
    const auto beyond = [this](const std::string& what, double bound) {
      Beyond("longer than pages can show (" + what + " of more than " + std::to_string(std::llround(bound)) +
             " pixels)");
    };
    if (!(all.Largest <= kMaxRichDescriptionLength)) return beyond("a length", kMaxRichDescriptionLength);
    if (!(all.FontSize <= kMaxRichDescriptionFontSize)) return beyond("a font", kMaxRichDescriptionFontSize);
    if (!(extent_ + text_ <= kMaxRichDescriptionExtent)) beyond("lengths", kMaxRichDescriptionExtent);
  }

  void Tag() {
    EatSpace();
    if (At('!')) {
      ++pos_;
      if (s_.substr(pos_, 2) == "--") {
        const std::size_t end = s_.find("-->", pos_ + 2);
        pos_ = end == std::string_view::npos ? n_ : end + 3;
      } else {
        const std::size_t end = s_.find('>', pos_);
        pos_ = end == std::string_view::npos ? n_ : end + 1;
      }
      return;
    }
    if (At('/')) return CloseTag();
    bool ambiguous = false;
    std::string word = Word(ambiguous);
    const std::optional<std::string> tag = Lowered(std::move(word), ambiguous);
    if (!tag) return Malformed();
    const TRichTextLengths before = attributes_;
    attributes_ = TRichTextLengths{};
    if (AtSpace()) Attributes();
    const TRichTextLengths own = attributes_;
    attributes_ = before;
    attributes_.Add(own);
    bool closed = false;
    while (pos_ < n_ && s_[pos_] != '>')
      if (s_[pos_++] == '/') closed = true;
    ++pos_;
    Open(*tag, closed, own);
    // A style element's text, up to the next tag, is a style sheet for the elements after it.
    if (*tag == "style") {
      const std::size_t end = s_.find('<', pos_);
      sheets_.Add(CssLengths(s_.substr(pos_, end == std::string_view::npos ? n_ - pos_ : end - pos_)));
    }
  }

  void CloseTag() {
    ++pos_;
    bool ambiguous = false;
    std::string word = Word(ambiguous);
    std::optional<std::string> tag = Lowered(std::move(word), ambiguous);
    const std::size_t end = s_.find('>', pos_);
    pos_ = end == std::string_view::npos ? n_ : end + 1;
    if (!tag) return Malformed();
    Trim(*tag);
    // An end tag of an empty element can close the element opened right after it.
    if (!emptyThenOpen_.empty() && *tag == emptyThenOpen_) return Malformed();
    emptyThenOpen_.clear();
    lastEmpty_.clear();
    for (int p = current_; p != 0; p = nodes_[p].parent)
      if (nodes_[p].tag == *tag) {
        for (int q = current_; q != p; q = nodes_[q].parent)
          if (IsTablePart(nodes_[q].kind)) return Malformed(); // a table part left open
        current_ = nodes_[p].parent;
        inNobr_ = HasAncestor(current_, "nobr");
        inPre_ = HasAncestor(current_, "pre");
        if (nodes_[p].display == Display::Block) NewParagraph();
        return;
      }
  }

  // Blanks off both ends, as the parser trims an end tag's name.
  static void Trim(std::string& word) {
    std::size_t bytes = 0, from = 0;
    while (from < word.size() && IsSpace(DecodeAt(word, from, bytes)))
      from += bytes;
    std::size_t to = from, end = from;
    while (to < word.size()) {
      const bool blank = IsSpace(DecodeAt(word, to, bytes));
      to += bytes;
      if (!blank) end = to;
    }
    word = word.substr(from, end - from);
  }

  int Add(std::string tag, std::string_view kind, int parent, Display display) {
    Node node{std::move(tag), kind, parent, display, false};
    const Node& up = nodes_[parent];
    if (up.display == Display::None)
      node.display = Display::None;
    else
      node.maybeNone = kind.empty() || up.maybeNone;
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size()) - 1;
  }

  bool HasAncestor(int p, std::string_view kind) const {
    for (; p != 0; p = nodes_[p].parent)
      if (nodes_[p].kind == kind) return true;
    return false;
  }

  // Whether a block: -1 unknown (an element beneath an unknown one may be hidden), else 0 or 1.
  int Block(int p) const {
    const Node& node = nodes_[p];
    if (node.display != Display::Block) return 0;
    return node.maybeNone ? -1 : 1;
  }

  // The parent a new paragraph gets: beside the paragraph it would land in, when only inline
  // elements lie between.
  std::optional<int> ParagraphParent(int p) const {
    std::optional<int> result;
    for (int q = p;; q = nodes_[q].parent) {
      const int block = q == 0 ? 1 : Block(q);
      if (block == 0) continue;
      const int landing = q != 0 && nodes_[q].kind == "p" ? q : p;
      if (result && *result != landing) return std::nullopt;
      result = landing;
      if (block == 1) return result;
    }
  }

  void Open(const std::string& tag, bool closed, const TRichTextLengths& own) {
    if (++elements_ > kMaxRichDescriptionElements)
      return Beyond("more than " + std::to_string(kMaxRichDescriptionElements) + " elements");
    const Known* known = Lookup(tag);
    const std::string_view kind = known ? known->kind : std::string_view{};
    const Display display = known ? known->display : Display::Inline;
    if (kind == "img" && ++pictures_ > kMaxRichDescriptionPictures)
      return Beyond("more than " + std::to_string(kMaxRichDescriptionPictures) + " pictures");
    if ((kind == "td" || kind == "th") && ++cells_ > kMaxRichDescriptionCells)
      return Beyond("more than " + std::to_string(kMaxRichDescriptionCells) + " table cells");
    int p = current_;
    // A cell outside a row, and a row outside a table, would get a table (and row) of their own.
    if ((kind == "td" && !HasAncestor(p, "tr")) || (kind == "tr" && !HasAncestor(p, "table")))
      return Malformed();
    if (kind == "p") {
      const std::optional<int> landing = ParagraphParent(p);
      if (!landing) return Malformed();
      p = *landing;
    }
    if ((kind == "p" || kind == "li") && p != 0 && nodes_[p].kind == kind) p = nodes_[p].parent;
    while ((p != 0 && !AllowedIn(kind, nodes_[p].kind)) || IsEmptyElement(nodes_[p].kind))
      p = nodes_[p].parent;
    // Table parts stand where they are written, closed by their own end tags; within a table
    // and its rows only the parts themselves.
    for (int q = current_; q != p; q = nodes_[q].parent)
      if (IsTablePart(nodes_[q].kind)) return Malformed();
    const bool part = IsTablePart(kind);
    if ((part && (p != current_ || closed)) || (HoldsParts(nodes_[p].kind) && (!part || kind == "table")))
      return Malformed();
    const int node = Add(tag, kind, p, display);
    Node& made = nodes_[node];
    made.cellLengths = own.Cell;
    const Node& up = nodes_[p];
    made.font = own.FontSize > 0 ? own.FontSize : up.font;
    made.spacing = own.Spacing > 0 ? own.Spacing : up.spacing;
    made.line = std::max({made.font * 1.5, own.LineHeight, own.LineFactor * made.font,
                          own.LineHeight > 0 || own.LineFactor > 0 || own.FontSize > 0 ? 0 : up.line});
    // A table's padding and spacing go round each of its cells too.
    double cell = 0;
    if (kind == "td" || kind == "th")
      for (int q = p; q != 0; q = nodes_[q].parent)
        if (nodes_[q].kind == "table") {
          cell = nodes_[q].cellLengths;
          break;
        }
    // Each element can start a line of its own.
    extent_ += own.Sum + cell + sheets_.Sum + made.line;
    const bool empty = IsEmptyElement(kind);
    // Text never goes into an element without a name: it goes to the parent.
    current_ = closed || empty || tag.empty() ? p : node;
    inNobr_ = HasAncestor(current_, "nobr");
    inPre_ = HasAncestor(current_, "pre");
    if (display == Display::Block) NewParagraph();
    if (kind == "br") word_ = 0;
    emptyThenOpen_ = !closed && !empty ? lastEmpty_ : std::string();
    lastEmpty_ = empty ? tag : std::string();
    std::size_t depth = 0, tables = 0;
    for (int q = node; q != 0; q = nodes_[q].parent) {
      depth += q != node || current_ == node;
      tables += nodes_[q].kind == "table";
    }
    if (tables > kMaxRichDescriptionTableNesting)
      return Beyond("more than " + std::to_string(kMaxRichDescriptionTableNesting) + " tables nested");
    if (depth > kMaxRichDescriptionNesting)
      return Beyond("more than " + std::to_string(kMaxRichDescriptionNesting) + " nested elements");
  }

  void NewParagraph() {
    word_ = paragraph_ = 0;
    nobrInParagraph_ = false;
  }

  void Beyond(std::string reason) { reason_ = std::move(reason); }
  void Malformed() { reason_ = "malformed HTML"; }

  std::string_view s_;
  std::size_t n_;
  std::size_t pos_ = 0;
  std::vector<Node> nodes_; // [0] the document
  int current_ = 0;         // the element text goes into
  std::size_t elements_ = 0, pictures_ = 0, cells_ = 0;
  TRichTextLengths attributes_; // of every element read so far
  TRichTextLengths sheets_;     // of the style sheets read so far
  double extent_ = 0;           // the pixels of the elements' lengths
  double text_ = 0;             // those of the text's lines
  std::size_t newlines_ = 0, word_ = 0, paragraph_ = 0;
  bool inNobr_ = false, inPre_ = false, nobrInParagraph_ = false;
  std::string lastEmpty_;     // the tag of an empty element just read
  std::string emptyThenOpen_; // that tag, when one element was opened right after it
  std::string reason_;
};

} // namespace

std::string RichTextBeyondLimits(const std::string& html) {
  if (html.size() > kMaxRichDescriptionBytes)
    return "larger than " + std::to_string(kMaxRichDescriptionBytes >> 10) + " KB";
  if (std::string reason = Reader(html).Run(); !reason.empty()) return reason;
  // The editor reads only what lies between these markers when the text has them.
  const std::size_t start = html.find("<!--StartFragment-->");
  if (start == std::string::npos) return {};
  const std::size_t end = html.find("<!--EndFragment-->");
  const std::string_view all(html);
  return Reader(end != std::string::npos && start < end ? all.substr(start, end - start) : all.substr(start))
      .Run();
}

} // namespace quelmar
