// The result-window commands raise what their owners list, in list order, and are unavailable
// while nobody lists any window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/result_window_commands.h"

namespace quelmar {
namespace {

TEST(ResultWindowCommands, RaiseListedWindowsInOrderAndNothingWithoutOwners) {
  ResultWindows = {};
  EXPECT_FALSE(Graph1Available());
  EXPECT_FALSE(ToolBCurrentsAvailable());
  EXPECT_FALSE(AnimationAvailable());
  Graph1Click(); // nothing to do, nothing fails
  ToolBAnimClick();

  std::vector<std::string> raised;
  const auto window = [&raised](std::string name) {
    return [&raised, name](bool normal) { raised.push_back(name + (normal ? " normal" : "")); };
  };
  ResultWindows.RectPlotList = [&] { return std::vector<TRaiseWindow>{window("xy1"), window("xy2")}; };
  ResultWindows.SmithPlotList = [&] { return std::vector<TRaiseWindow>{window("smith")}; };
  ResultWindows.AnimForm = window("anim");
  EXPECT_TRUE(Graph1Available());
  Graph1Click();
  Animationwindow1Click();
  ToolBAnimClick();
  EXPECT_EQ(raised,
            (std::vector<std::string>{"xy1 normal", "xy2 normal", "smith normal", "anim normal", "anim"}));
  ResultWindows = {};
}

} // namespace
} // namespace quelmar
