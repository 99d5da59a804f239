#include <cstdint>

#include "platform/number_text.h"
#include "solver/settings_section_values.h"

namespace quelmar {

namespace {

constexpr std::size_t MaxKeyLength = 30;

} // namespace

void ReadKeyValueLine(PascalTextReader& file, double& realValue, int& intValue, int& parseStatus,
                      std::string& key, std::string& value, int& lineCounter) {
  key.clear();
  value.clear();
  intValue = 0;
  realValue = 0;
  const std::string line = file.ReadLine();
  ++lineCounter;
  // The key stops after a blank or "=" (which it keeps), after 30 characters, or at the end of
  // the line, so that a short line never swallows the next one.
  std::size_t k = 0;
  while (k < line.size() && key.size() < MaxKeyLength) {
    char ch = line[k++];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    key += ch;
    if (ch == ' ' || ch == '=') break;
  }
  value = line.substr(k);

  std::int32_t parsedInt = 0;
  parseStatus = Val(value, parsedInt);
  if (parseStatus == 0) {
    intValue = parsedInt;
    // A bare integer is as good a real as its decimal form: "FMIN=1" means 1 GHz.
    realValue = intValue;
  } else {
    parseStatus = Val(value, realValue);
    // A value the writer had to write as "+Inf", "-Inf" or "Nan" reads back as itself (the
    // status still says it is no number), so that a computation refuses it rather than taking
    // it for 0.
    if (parseStatus != 0 && !NonFiniteFromText(value, realValue)) realValue = 0;
  }
}

} // namespace quelmar
