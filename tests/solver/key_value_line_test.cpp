#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "solver/settings_section.h"

namespace quelmar {

TEST(ReadKeyValueLine, SplitsKeyAndValueAndParsesNumbers) {
  const struct {
    const char* line;
    const char* key;
    const char* value;
    double real;
    int integer;
    int status;
  } cases[] = {
      {"FMIN= 1.00000000000000E+0000", "FMIN=", " 1.00000000000000E+0000", 1.0, 0, 0},
      {"FMIN=1.0", "FMIN=", "1.0", 1.0, 0, 0},
      // A bare integer also reads as that real (a hand-edited "FMIN=1" means 1 GHz).
      {"FMIN=1", "FMIN=", "1", 1.0, 1, 0},
      {"nstep=21", "NSTEP=", "21", 21.0, 21, 0},
      {"//Options= 144", "//OPTIONS=", " 144", 144.0, 144, 0},
      {"* a comment line", "* ", "a comment line", 0.0, 0, 1},
      {"eps2=2*f/1e9", "EPS2=", "2*f/1e9", 0.0, 0, 1},
      {"//CMDLOADDATA=C:\\Data\\My File.s2p", "//CMDLOADDATA=", "C:\\Data\\My File.s2p", 0.0, 0, 1},
      // Only a to z are upper-cased; the key is cut after 30 characters.
      {"abcdefghijklmnopqrstuvwxyz0123456789=5", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "456789=5", 0.0, 0, 1},
      {"", "", "", 0.0, 0, 1},
      // The writer's text of an infinite value reads back as itself, a look-alike as 0.
      {"FMAX=                   +Inf", "FMAX=", "                   +Inf",
       std::numeric_limits<double>::infinity(), 0, 1},
      {"FMAX=-Inf", "FMAX=", "-Inf", -std::numeric_limits<double>::infinity(), 0, 1},
      {"FMAX=Infinity", "FMAX=", "Infinity", 0.0, 0, 1},
  };
  for (const auto& c : cases) {
    PascalTextReader in = PascalTextReader::FromString(std::string(c.line) + "\r\nNEXT=1\r\n");
    double real = -1;
    int integer = -1;
    int status = -1;
    int counter = 3;
    std::string key = "old";
    std::string value = "old";
    ReadKeyValueLine(in, real, integer, status, key, value, counter);
    EXPECT_EQ(key, c.key) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
    EXPECT_EQ(real, c.real) << c.line;
    EXPECT_EQ(integer, c.integer) << c.line;
    EXPECT_EQ(status != 0, c.status != 0) << c.line;
    EXPECT_EQ(counter, 4);
    // The reader stands at the next line, also after a short line.
    ReadKeyValueLine(in, real, integer, status, key, value, counter);
    EXPECT_EQ(key, "NEXT=") << c.line;
  }
  PascalTextReader in = PascalTextReader::FromString("/DEMBL=                    Nan\r\n");
  double real = 0;
  int integer = 0, status = 0, counter = 0;
  std::string key, value;
  ReadKeyValueLine(in, real, integer, status, key, value, counter);
  EXPECT_TRUE(std::isnan(real));
}

} // namespace quelmar
