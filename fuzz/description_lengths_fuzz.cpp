// The description check against lengths written every way the rich-text parser reads them: the
// input picks where each length stands (an attribute, a style attribute, a style sheet), its
// property and element, how its number is spelt (sign, zeros, fraction, exponent, case), its unit
// and its quoting; the harness knows the least number of pixels each one means. A description
// with a length beyond what a page shows must never come in as rich text, and one whose lengths are
// all small must (its text is always short and well formed). Any crash or sanitizer report is a
// failure too.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/rich_text_lengths.h"
#include "app/rich_text_limits.h"

namespace {

class Bytes {
public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }
  template <typename T, std::size_t N> const T& Pick(const T (&from)[N]) { return from[Next() % N]; }

private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

struct Unit {
  const char* name;
  double least; // the fewest pixels one of it can mean
};
constexpr Unit kUnits[] = {{"px", 1},  {"PX", 1},   {"pt", 1.3}, {"pc", 16}, {"in", 96},
                           {"cm", 37}, {"mm", 3.7}, {"em", 8},   {"ex", 4}};

// A number as written and its value.
std::string Number(Bytes& in, double& value) {
  static const char* const kMantissas[] = {"0",    "1",    "3",     "12",         "250",
                                           "4096", "9999", "65535", "2147483647", "4294967296",
                                           "1.5",  ".5",   "0007",  "99999999999"};
  static const char* const kExponents[] = {"", "", "", "e0", "e1", "E2", "e+3", "e5", "E38", "e308", "e-2"};
  static const char* const kSigns[] = {"", "", "+", "-"};
  std::string text = std::string(in.Pick(kSigns)) + in.Pick(kMantissas) + in.Pick(kExponents);
  value = std::fabs(std::strtod(text.c_str(), nullptr));
  return text;
}

// One length somewhere the parser honours it; `pixels` the least it means (0 when the harness
// cannot tell, as for a percentage).
std::string Length(Bytes& in, double& pixels) {
  static const char* const kAttributeTables[] = {"cellpadding", "CELLSPACING", "border", "width", "height"};
  static const char* const kProperties[] = {"padding",       "padding-left",   "Margin-Top",   "margin",
                                            "width",         "height",         "font-size",    "text-indent",
                                            "border-width",  "letter-spacing", "word-spacing", "line-height",
                                            "margin-bottom", "padding-bottom"};
  static const char* const kQuotes[] = {"", "\"", "'"};
  static const char* const kBlanks[] = {"", " ", "  ", "\t"};
  double value = 0;
  const std::string number = Number(in, value);
  const unsigned where = in.Next() % 5;
  if (where == 0) {
    const char* quote = in.Pick(kQuotes);
    pixels = value;
    return std::string("<table ") + in.Pick(kAttributeTables) + "=" + quote + number + quote +
           "><tr><td>x</td></tr></table>";
  }
  if (where == 1) {
    pixels = value;
    return std::string("<img src=a.png ") + (in.Next() % 2 ? "width" : "HEIGHT") + "=\"" + number + "\">";
  }
  const Unit& unit = in.Pick(kUnits);
  pixels = value * unit.least;
  const std::string declaration =
      std::string(in.Pick(kProperties)) + ":" + in.Pick(kBlanks) + number + unit.name + in.Pick(kBlanks);
  if (where == 2) return "<p style=\"" + declaration + "\">x</p>";
  if (where == 3) return "<table><tr><td style='" + declaration + ";'>x</td></tr></table>";
  return "<style>p, td { " + declaration + " }</style><p>x</p>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  Bytes in(data, size);
  std::string html = "<html><body>";
  double largest = 0;
  for (int k = 0; k < 8 && in.More(); ++k) {
    double pixels = 0;
    html += Length(in, pixels);
    largest = std::max(largest, pixels);
  }
  html += "</body></html>";
  const std::string reason = RichTextBeyondLimits(html);
  if (largest > kMaxRichDescriptionLength && reason.empty()) std::abort();
  // Lengths of a few pixels each (the largest unit an inch) are the editor's own.
  if (largest * 96 <= 100 && !reason.empty()) std::abort();
  return 0;
}
