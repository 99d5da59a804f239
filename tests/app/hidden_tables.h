// Descriptions that hide tables nested deeper than the editor's bound from a reader that does not
// read HTML exactly as the editor's parser does: quotes it does not honour, names it spells
// otherwise, tables it implies, elements it moves. The editor's own parser nests each more than
// kMaxRichDescriptionTableNesting deep.
#pragma once

#include <string>
#include <vector>

namespace quelmar {

struct HiddenTables {
  const char* name;
  std::string html;
};

inline std::vector<HiddenTables> HiddenTableCases() {
  const auto times = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += piece;
    return out;
  };
  const std::string six = times("<table><tr><td>x", 6);
  const std::vector<HiddenTables> bodies = {
      {"a quote inside an unquoted value", "<p title=a'>" + six + "<p title=b'>"},
      {"a blank before the name", times("< table><tr><td>x", 6)},
      {"a quoted name", times("<\"table\"><tr><td>x", 6)},
      {"a name spelt with an entity", times("<t&#97;ble><tr><td>x", 6)},
      {"a quote inside a declaration", "<!x '>" + six + "'>"},
      {"a quote inside an end tag", "</p '>" + six + "'>"},
      {"cells without a table", times("<td>x</tr><div>", 6) + "<td>x"},
      {"a paragraph moved out of an inline element", times("<p><b><p><table><tr><td></b>", 6)},
      {"a fragment marker inside a value", "<p title=\"<!--StartFragment-->\">" + six + "</p>"},
      {"a greater-than sign inside a quoted value", times("<table><tr><td><p title=\"a>b\">x", 6)},
  };
  std::vector<HiddenTables> cases;
  for (const HiddenTables& b : bodies)
    cases.push_back({b.name, "<html><body>" + b.html + "</body></html>"});
  return cases;
}

} // namespace quelmar
