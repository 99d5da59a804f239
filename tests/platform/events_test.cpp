/*
 * Checks that ProcessMessages calls the installed hook once per call and does nothing once it is
 * removed.
 */
#include "platform/events.h"

#include <gtest/gtest.h>

namespace quelmar {

TEST(ProcessMessages, RunsInstalledHookAndIsNoOpWithout) {
  int pumps = 0;
  SetProcessMessagesHook([&] { ++pumps; });
  ProcessMessages();
  ProcessMessages();
  EXPECT_EQ(pumps, 2);
  SetProcessMessagesHook(nullptr);
  ProcessMessages();
  EXPECT_EQ(pumps, 2);
}

} // namespace quelmar
