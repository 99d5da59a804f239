#include "platform/pascal_text.h"

#include "platform/files.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace quelmar {
namespace {

std::string WithLineEnds(std::string text, const std::string& eol) {
  std::string out;
  for (char c : text)
    c == '\n' ? out += eol : out += c;
  return out;
}

TEST(PascalTextReader, ReadsAcrossLineEndsWithCrLfOrLf) {
  for (std::string eol : {"\r\n", "\n"}) {
    auto r = PascalTextReader::FromString(
        WithLineEnds("  1.5 rest is dropped\n\n\t -2\ntext line \n\n 7 8e-1\nlast", eol));
    EXPECT_EQ(r.ReadReal(), 1.5);
    r.Readln();
    EXPECT_EQ(r.ReadInteger(), -2); // blank line and tab skipped
    r.Readln();
    EXPECT_EQ(r.ReadLine(), "text line ");
    EXPECT_EQ(r.ReadLine(), "");
    EXPECT_EQ(r.ReadReal(), 7);
    EXPECT_EQ(r.ReadReal(), 0.8);
    r.Readln();
    EXPECT_FALSE(r.Eof());
    EXPECT_EQ(r.ReadText(), "last"); // a final line without its line end
    EXPECT_TRUE(r.Eof());
    EXPECT_EQ(r.ReadInteger(), 0); // a missing line reads as 0 without an error
    EXPECT_EQ(r.ReadLine(), "");
    EXPECT_EQ(r.IOResult(), 0);
  }
}

TEST(PascalTextReader, ErrorIsStickyUntilTaken) {
  auto r = PascalTextReader::FromString("1\r\nabc 5\r\n2\r\n3\r\n");
  EXPECT_EQ(r.ReadInteger(), 1);
  r.Readln();
  EXPECT_EQ(r.ReadInteger(), 0);
  EXPECT_EQ(r.Error(), IoCode::kInvalidFormat);
  // The rest of the record reads harmlessly and consumes nothing; loops on Eof end.
  EXPECT_EQ(r.ReadInteger(), 0);
  EXPECT_EQ(r.ReadReal(), 0);
  EXPECT_EQ(r.ReadLine(), "");
  EXPECT_TRUE(r.Eof());
  EXPECT_TRUE(r.SeekEof());
  EXPECT_EQ(r.IOResult(), IoCode::kInvalidFormat);
  EXPECT_EQ(r.IOResult(), 0);
  EXPECT_EQ(r.ReadInteger(), 5); // reading resumes after the offending token
  r.Readln();
  EXPECT_EQ(r.ReadInteger(), 2);
}

TEST(PascalTextReader, HostileAndOddInput) {
  struct Case {
    std::string text;
    bool asInteger;
    int error;
  };
  const Case cases[] = {
      {"1e99999", false, IoCode::kInvalidFormat},              // overflowing real
      {"99999999999", true, IoCode::kInvalidFormat},           // integer out of range
      {std::string(5000, '1'), false, IoCode::kInvalidFormat}, // absurdly long token
      {"1,5", false, IoCode::kInvalidFormat},                  // "." is the only decimal separator
      {"", false, 0},                                          // empty file: 0, no error
  };
  for (const auto& c : cases) {
    auto r = PascalTextReader::FromString(c.text);
    c.asInteger ? (void)r.ReadInteger() : (void)r.ReadReal();
    EXPECT_EQ(r.IOResult(), c.error) << c.text.substr(0, 20);
  }
  // Bytes pass through unchanged, a bare CR included.
  auto t = PascalTextReader::FromString("caf\xe9 \x80\xff\r\na\rb\r\n");
  EXPECT_EQ(t.ReadLine(), "caf\xe9 \x80\xff");
  EXPECT_EQ(t.ReadLine(), "a\rb");
  EXPECT_TRUE(t.Eof());
  // A string[3] takes three characters; Readln drops the rest.
  auto s = PascalTextReader::FromString("abcdef\nxy\n");
  EXPECT_EQ(s.ReadText(3), "abc");
  s.Readln();
  EXPECT_EQ(s.ReadText(3), "xy");
}

TEST(PascalTextWriter, WritesCrLfLinesAndNumbersThatReadBack) {
  PascalTextWriter w;
  w.Writeln("KVX15").WriteReal(1e-3).Writeln().WriteInteger(-12).Writeln().WriteBoolean(true).Writeln();
  w.WriteReal(0.5).Write(" ").WriteReal(-2.5e10).Writeln();
  w.WriteReal(INFINITY).Writeln().WriteReal(NAN).Writeln();
  EXPECT_EQ(w.Text(), "KVX15\r\n"
                      " 1.00000000000000E-0003\r\n"
                      "-12\r\n"
                      "1\r\n"
                      " 5.00000000000000E-0001 -2.50000000000000E+0010\r\n"
                      "                   +Inf\r\n"
                      "                    Nan\r\n");
  auto r = PascalTextReader::FromString(w.Text());
  EXPECT_EQ(r.ReadLine(), "KVX15");
  EXPECT_EQ(r.ReadReal(), 1e-3);
  EXPECT_EQ(r.ReadInteger(), -12);
  EXPECT_EQ(r.ReadInteger(), 1); // the boolean
  EXPECT_EQ(r.ReadReal(), 0.5);
  EXPECT_EQ(r.ReadReal(), -2.5e10);
  EXPECT_EQ(r.ReadReal(), INFINITY);
  EXPECT_TRUE(std::isnan(r.ReadReal()));
  EXPECT_EQ(r.IOResult(), 0);
}

TEST(PascalTextReader, ReadsFilesLargerThanItsBuffer) {
  const TempFolder folder;
  std::string path = folder.Path("big.txt");
  PascalTextWriter w;
  // The first line's CR is the last byte of the first 64 KiB block, its LF the first of
  // the next: the line end is split across two refills.
  w.Writeln(std::string(65535, 'x'));
  const int kLines = 20000; // about 500 kB: many refills
  for (int i = 0; i < kLines; ++i)
    w.WriteReal(i * 0.25).Writeln();
  ASSERT_EQ(w.SaveTo(path), 0);
  auto r = PascalTextReader::OpenFile(path);
  EXPECT_EQ(r.ReadLine(), std::string(65535, 'x'));
  double sum = 0;
  int count = 0;
  while (!r.SeekEof()) {
    sum += r.ReadReal();
    r.Readln();
    ++count;
  }
  EXPECT_EQ(r.IOResult(), 0);
  EXPECT_EQ(count, kLines);
  EXPECT_EQ(sum, 0.25 * (kLines - 1) * kLines / 2);

  auto missing = PascalTextReader::OpenFile(folder.Path("none.txt"));
  EXPECT_TRUE(missing.Eof());
  EXPECT_EQ(missing.IOResult(), IoCode::kFileNotFound);
  auto directory = PascalTextReader::OpenFile(folder.Dir().string());
  EXPECT_EQ(directory.IOResult(), IoCode::kAccessDenied);
}

} // namespace
} // namespace quelmar
