#include <gtest/gtest.h>

#include "app/startup.h"
#include "config_dir_fixture.h"
#include "frame/long_lived_windows.h"
#include "platform/dialogs.h"

namespace quelmar {

TEST(Startup, EmbeddingOnlyAsTheSoleArgumentInAnyLetterCase) {
  struct Case {
    std::vector<std::string> args;
    bool embedded;
  } cases[] = {
      {{"-EMBEDDING"}, true},           {{"-embedding"}, true},
      {{"-EmBeDdInG"}, true},           {{"-EMBEDDING", "x.kvx"}, false},
      {{"x.kvx", "-EMBEDDING"}, false}, {{"x.kvx"}, false},
      {{"EMBEDDING"}, false},           {{}, false},
  };
  for (const auto& c : cases) {
    StartupPlan plan = PlanStartup(c.args, true);
    EXPECT_EQ(plan.EmbeddedMode, c.embedded) << (c.args.empty() ? "" : c.args[0]);
    // Embedded: no splash, no information window, main window hidden.
    EXPECT_EQ(plan.ShowSplash, !c.embedded);
    EXPECT_EQ(plan.ShowMainWindow, !c.embedded);
    EXPECT_EQ(plan.Road, StartupRoad::Desktop);
  }
}

TEST(Startup, BatchRunOrNoDisplayTakesTheHeadlessRoad) {
  ScopedConfigDir config;
  // The batch road leaves the process unattended (the program ends right after it); the tests
  // that follow have someone at the screen.
  struct AttendedAfterwards {
    ~AttendedAfterwards() { SetUnattended(false); }
  } attendedAfterwards;
  StartupPlan batch = PlanStartup({"/nonexistent/quelmar/x.kvx", "/R"}, true);
  EXPECT_TRUE(batch.BatchRun);
  EXPECT_EQ(batch.Road, StartupRoad::Headless);
  EXPECT_FALSE(batch.ShowSplash || batch.ShowStartupInfo || batch.ShowMainWindow);
  std::string errors;
  EXPECT_NE(RunHeadless(batch, errors), 0); // the project cannot be opened: nothing computed

  EXPECT_FALSE(PlanStartup({"/R"}, true).BatchRun); // "/R" only counts after the file
  // Arguments are compared in upper case, as the command line's own reading does.
  EXPECT_EQ(PlanStartup({"x.kvx", "/r"}, true).Road, StartupRoad::Headless);
  StartupPlan noDisplay = PlanStartup({"x.kvx"}, false);
  EXPECT_EQ(noDisplay.Road, StartupRoad::Headless);
  EXPECT_FALSE(noDisplay.ShowMainWindow);
  EXPECT_NE(RunHeadless(noDisplay, errors), 0);
  EXPECT_NE(errors.find("no display"), std::string::npos);
}

TEST(Startup, MarkerFileSuppressesOnlyTheInformationWindow) {
  ScopedConfigDir config;
  EXPECT_TRUE(PlanStartup({}, true).ShowStartupInfo);
  EXPECT_FALSE(PlanStartup({"-EMBEDDING"}, true).ShowStartupInfo);
  config.Write(StartupInfoMarkerFile, "");
  StartupPlan plan = PlanStartup({}, true);
  EXPECT_FALSE(plan.ShowStartupInfo);
  EXPECT_TRUE(plan.ShowSplash);
}

TEST(Startup, LongLivedWindowsAreCreatedOnceInOrderAndEmptySlotsSkipped) {
  const auto& order = LongLivedWindowOrder();
  ASSERT_EQ(order.size(), 42u);
  EXPECT_EQ(order.front(), "TFmMainWindow");
  EXPECT_EQ(order[29], "TFmEditShape");

  LongLivedWindows windows;
  std::vector<std::string> seen;
  EXPECT_FALSE(windows.Install("TNoSuchWindow", [] {}));
  // Installed out of order on purpose: creation still follows the fixed order.
  for (const char* name : {"TProgressForm", "TFmEvents", "TFmMainWindow", "TFormDescription"})
    windows.Install(name, [&seen, name] { seen.push_back(name); });
  windows.CreateAll([&] { seen.push_back("main window shown"); });
  windows.CreateAll([&] { seen.push_back("again"); });
  EXPECT_EQ(seen, (std::vector<std::string>{"TFmMainWindow", "main window shown", "TFormDescription",
                                            "TFmEvents", "TProgressForm"}));
  EXPECT_TRUE(windows.Created("TFmEvents"));
  EXPECT_FALSE(windows.Created("TFmEditShape"));
}

} // namespace quelmar
