/*
 * Drives the program's information windows and calculator without a display: each test sets an
 * object's public fields, calls its click or exit handler, and compares the returned value or the
 * fields it filled. Files stand in for the system where a window depends on it, a configuration
 * directory for the startup marker and a small folder for the memory figures. The calculator test
 * goes through the parser shared by the program, so it removes the variable it sets.
 */
#include "app/info_windows.h"
#include "app/startup.h"
#include "config_dir_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/exprparser.h"
#include "solver_settings/expression.h"

namespace quelmar {
namespace {

// A scheme matches in any letter case but needs something after it, so a bare web or mail prefix
// is refused like a local path.
TEST(InfoWindows, OnlyWebAndMailLinksAreOpened) {
  const struct {
    const char* link;
    bool opened;
  } cases[] = {
      {"https://www.brenvik.example/", true},
      {"HTTP://www.brenvik.example/download.zip", true},
      {"mailto:support@brenvik.example", true},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"smb://host/share", false},
      {"https://", false},
      {"mailto:", false},
      {"https://host/a b", false}, // a blank could split the handler's arguments
      {"https://host/\n-x", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsOpenableLink(c.link), c.opened) << c.link;
  TAboutBox about;
  EXPECT_EQ(about.Version, "Version 12.1.4");
  EXPECT_EQ(about.emailClick(), std::string("mailto:") + MakerSupportMail);
  // The link is checked at the click, so a URL replaced after construction yields an empty string.
  about.URL = "file:///home/user/.ssh/id_rsa";
  EXPECT_EQ(about.URLClick(), "");
  EXPECT_EQ(TDialogDownload::LinkToOpen("ftp://x/y"), "");
}

TEST(InfoWindows, DoNotShowAnyMoreCreatesTheMarkerThatKeepsTheWindowAway) {
  ScopedConfigDir config;
  TFmInfo info;
  // This click must come before the ticked one: once the marker exists, the plan no longer shows
  // the window.
  EXPECT_EQ(info.BokClick(), 0);
  EXPECT_TRUE(PlanStartup({}, true).ShowStartupInfo) << "OK alone leaves no marker";
  info.cbDontShow = true;
  EXPECT_EQ(info.BokClick(), 0);
  EXPECT_FALSE(PlanStartup({}, true).ShowStartupInfo);
}

TEST(InfoWindows, SystemInfoShowsWholeMegabytesAndTheMatrixEstimate) {
  TempFolder proc;
  std::filesystem::create_directories(proc.Path("self"));
  // Each temporary stream closes at the end of its statement, so the text is on disk before the
  // window reads it.
  std::ofstream(proc.Path("meminfo")) << "MemTotal: 16777215 kB\nMemAvailable: 2098175 kB\n";
  // The first number is the soft limit, and the total comes from it: 4294967296 / 1048576 = 4096
  // Mb.
  std::ofstream(proc.Path("self/limits")) << "Max address space 4294967296 unlimited bytes\n";
  std::ofstream(proc.Path("self/status")) << "VmSize: 1049601 kB\n";
  TFmSysInfo window;
  // 16 777 215 kB is 1 kB short of 16 GiB: the megabytes drop the remainder (16383, not 16384).
  // The estimate is kept whole above 4 GiB: 5 GiB + 1023 B is 5 242 880 Kb.
  window.FormActivate(ReadMemoryStatus(proc.Dir().string()), (5ull << 30) + 1023);
  EXPECT_EQ(window.LabTotPhysmem, "Total physical memory: 16383 Mb");
  EXPECT_EQ(window.Labphysfremem, "Free physical memory: 2048 Mb"); // 2049 Mb less 1 kB
  EXPECT_EQ(window.labtotvirtmem, "Total Virtual memory: 4096 Mb");
  EXPECT_EQ(window.LabFreevirtmem, "Free Virtual memory: 3070 Mb"); // 4096 Mb less 1025 Mb and 1 kB
  EXPECT_EQ(window.LabSize, "Rough estimated size of main matrices: 5242880 Kb");
}

TEST(InfoWindows, CalculatorEvaluatesEachLineWithTheProjectVariables) {
  ExprParser.SetVar("w", 1.5);
  const struct {
    const char* lines;
    std::vector<std::string> results;
    bool fails;
  } cases[] = {
      {"1+1\nw*2", {"2", "3"}, false},
      {"1+1\r\nW*2\n", {"2", "3"}, false}, // CRLF, any letter case, a final line break
      {"1/3", {"0.33333333"}, false},      // 8 significant digits
      {"2*w\n1+\n5", {"3"}, true},         // the result before the error stays; 5 is not reached
      {"", {}, false},
  };
  for (const auto& c : cases) {
    TFmCalculator calculator;
    // A leftover result shows that each evaluation starts from an empty list, even when there is
    // no expression.
    calculator.MemoResult = {"old"};
    calculator.MemoExpression = c.lines;
    if (c.fails)
      EXPECT_THROW(calculator.MemoExpressionExit(), std::exception) << c.lines;
    else
      EXPECT_NO_THROW(calculator.MemoExpressionExit()) << c.lines;
    EXPECT_EQ(calculator.MemoResult, c.results) << c.lines;
  }
  ExprParser.ClearVariable("w");
}

} // namespace
} // namespace quelmar
