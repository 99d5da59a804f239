// The command-line runner's exit status when the script's output cannot be written: the script
// stops at the first failed write (an endless printing loop ends too) and the status is an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>

#include "scripthost/script_runner.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// An output that takes `room` bytes and then fails, as a full disk does.
class FullAfter : public std::streambuf {
public:
  explicit FullAfter(std::size_t room) : room_(room) {}
  std::size_t written = 0;

protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (written >= room_) return traits_type::eof();
    ++written;
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::streamsize k = 0;
    while (k < n && !traits_type::eq_int_type(overflow(traits_type::to_int_type(s[k])), traits_type::eof()))
      ++k;
    return k;
  }

private:
  std::size_t room_;
};

TEST(ScriptRunner, OutputThatCannotBeWrittenStopsTheScriptWithAnError) {
  struct Case {
    const char* name;
    const char* source;
    std::size_t room;
  };
  const Case cases[] = {
      {"one line, no room", "begin\n  Writeln('result 1');\nend.", 0},
      {"endless printing loop", "begin\n  while true do Writeln('x');\nend.", 100},
      {"message box text", "begin\n  ShowMessage('done');\nend.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string script = folder.Path("s.pas");
    std::ofstream(script) << c.source;
    FullAfter full(c.room);
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(RunScriptCommand({script}, out, err), 2);
    EXPECT_NE(err.str().find(OutputFailedText), std::string::npos) << err.str();
    EXPECT_LE(full.written, c.room);
  }
  // With room enough the same script succeeds.
  TempFolder folder;
  const std::string script = folder.Path("s.pas");
  std::ofstream(script) << cases[0].source;
  std::ostringstream out, err;
  EXPECT_EQ(RunScriptCommand({script}, out, err), 0);
  EXPECT_EQ(out.str(), "result 1\n");
}

// A script file beyond the source limit is refused before it is read, with the compiler's message:
// a sparse file of 5 GiB (no disk used) would otherwise be read into memory first, or be refused
// as a file too large for any reader instead of as a script.
TEST(ScriptRunner, AScriptBeyondTheSourceLimitIsRefusedUnread) {
  TempFolder folder;
  const std::string script = folder.Path("p.pas");
  std::ofstream(script) << "begin end.";
  std::error_code ec;
  std::filesystem::resize_file(script, std::uintmax_t{5} << 30, ec);
  if (ec) GTEST_SKIP() << "no sparse file of 5 GiB here: " << ec.message();
  std::ostringstream out, err;
  EXPECT_EQ(RunScriptCommand({script}, out, err), 1);
  EXPECT_EQ(err.str(), "p.pas(1:1): Source too large\n");
  EXPECT_EQ(out.str(), "");
}

} // namespace
} // namespace quelmar
