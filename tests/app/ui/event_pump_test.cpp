// Window work done while a run pumps messages or shows its progress must leave the run's
// floating-point exception flags as they were: a division by zero in a widget would otherwise
// end the run with "Numerical Error ", and a flag the run raised must not be wiped.
#include <QCoreApplication>
#include <QMetaObject>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/ui/qt_platform.h"
#include "frame/ui/model_binding.h"
#include "platform/events.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

int divisions = 0;

void DivideByZero() {
  ++divisions;
  volatile double zero = 0.0;
  volatile double r = 1.0 / zero;
  (void)r;
}

TEST(EventPump, WindowArithmeticKeepsTheRunsFloatingPointFlags) {
  InstallQtPlatform();
  ModelBinding binding;
  binding.OnPull(DivideByZero);
  const std::function<void()> windowWork[] = {
      [] { // an event handled inside the run's ProcessMessages
        QMetaObject::invokeMethod(QCoreApplication::instance(), DivideByZero, Qt::QueuedConnection);
        ProcessMessages();
      },
      [&binding] { binding.Pull(); }, // a progress report redrawing its window
  };
  for (const auto& work : windowWork) {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_OVERFLOW); // raised by the run before it pumps
    const int before = divisions;
    work();
    EXPECT_EQ(divisions, before + 1); // the window work ran
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
  }
  // The window work did raise the flag where nothing keeps it.
  std::feclearexcept(FE_ALL_EXCEPT);
  DivideByZero();
  EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
  std::feclearexcept(FE_ALL_EXCEPT);
  UninstallQtPlatform();
}

// A run asks for the events at every column of a solve; while it goes they are let in once per
// interval, outside a run at every call. The pump reads the test's clock, which starts where the
// steady clock starts (the machine's start) and moves only when the test moves it: the first ask
// of a run pumps however short a time the machine has been up.
TEST(EventPump, ARunLetsTheEventsInOncePerIntervalHoweverOftenItAsks) {
  using namespace std::chrono_literals;
  std::chrono::steady_clock::time_point now{};
  InstallQtPlatform(10ms, [&now] { return now; });
  int handled = 0;
  struct Row {
    const char* what;
    bool running;
    std::chrono::milliseconds later; // clock time since the row before
    int handledAfter;
  };
  const Row rows[] = {
      {"the run's first ask pumps", true, 0ms, 1},
      {"the next asks within the interval do not", true, 9ms, 1},
      {"nor the one after", true, 0ms, 1},
      {"an interval after the last pump the next ask lets in all that waits", true, 1ms, 4},
      {"and within the new interval again not", true, 5ms, 4},
      {"outside the run every call pumps, the events left waiting too", false, 0ms, 6},
      {"and again", false, 0ms, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetSimulationRunning(row.running);
    now += row.later;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&handled] { ++handled; }, Qt::QueuedConnection);
    ProcessMessages();
    EXPECT_EQ(handled, row.handledAfter);
  }
  SetSimulationRunning(false);
  UninstallQtPlatform();
}

// Before a run looks at how busy the machine is, the display settles: what waits is let in and
// drawn even within the run's pump interval (the clock stands still here), and the display server
// has done it on return.
TEST(EventPump, SettlingTheDisplayLetsTheWaitingEventsInDuringARun) {
  InstallQtPlatform(std::chrono::milliseconds(10), [] { return std::chrono::steady_clock::time_point{}; });
  int handled = 0;
  const auto post = [&handled] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&handled] { ++handled; }, Qt::QueuedConnection);
  };
  SetSimulationRunning(true);
  ProcessMessages(); // the interval starts
  post();
  ProcessMessages();
  EXPECT_EQ(handled, 0); // within the interval
  SettleDisplay();
  EXPECT_EQ(handled, 1);
  SetSimulationRunning(false);
  UninstallQtPlatform();
}

// Qt's application object takes the user's locale for the C library, whose number conversions
// the script engine and some writers use: with a decimal comma "2.5" would read as 2. The Qt
// platform puts numbers back into the C locale; the rest of the user's locale stays.
TEST(EventPump, NumbersStayInTheCLocaleUnderAUserLocaleWithADecimalComma) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
    GTEST_SKIP() << "needs the de_DE.UTF-8 locale (scripts/install-deps makes it)";
  ASSERT_EQ(std::strtod("2.5", nullptr), 2.0); // what the user's locale alone would give
  InstallQtPlatform();
  EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 2.5);
  EXPECT_STREQ(text, "2.5");
  EXPECT_STREQ(std::setlocale(LC_COLLATE, nullptr), "de_DE.UTF-8");
  UninstallQtPlatform();
  std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
} // namespace quelmar
