#include <cstdint>
#include <istream>

#include "solver/settings_section.h"
#include "platform/number_text.h"
#include "solver/solver_text_reader.h"

namespace quelmar {

namespace {

constexpr std::size_t MaxKeyLength = 30;

}  // namespace

void ReadKeyValueLine(std::istream& file, double& realValue, int& intValue, int& parseStatus,
                      std::string& key, std::string& value, int& lineCounter) {
  key.clear();
  value.clear();
  intValue = 0;
  realValue = 0;
  constexpr int eof = std::char_traits<char>::eof();
  int c = file.peek();
  // The key stops after a blank or "=" (which it keeps), after 30 characters, or before the end
  // of the line, so that a short line never swallows the next one.
  while (key.size() < MaxKeyLength && c != eof && c != '\r' && c != '\n') {
    char ch = static_cast<char>(file.get());
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    key += ch;
    if (ch == ' ' || ch == '=') break;
    c = file.peek();
  }
  SolverTextReader reader(file);
  value = reader.ReadLine();
  ++lineCounter;

  std::int32_t parsedInt = 0;
  parseStatus = Val(value, parsedInt);
  if (parseStatus == 0) {
    intValue = parsedInt;
    // A bare integer is as good a real as its decimal form: "FMIN=1" means 1 GHz.
    realValue = intValue;
  } else {
    parseStatus = Val(value, realValue);
    if (parseStatus != 0) realValue = 0;
  }
}

}  // namespace quelmar
