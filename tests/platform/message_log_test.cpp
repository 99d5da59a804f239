#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message_log.h"

namespace quelmar {

TEST(MessageLog, AppendOnceIgnoresLetterCaseWhilePlainAppendRepeats) {
  TFmEvents log;
  EXPECT_TRUE(log.AddOnce("CAUTION: possible calibration failure @ 7.5"));
  EXPECT_FALSE(log.AddOnce("caution: POSSIBLE calibration failure @ 7.5"));
  EXPECT_TRUE(log.AddOnce("CAUTION: possible calibration failure @ 7.6"));
  log.Memo1.Lines.Add("Frequency 1 GHz done");
  log.Memo1.Lines.Add("Frequency 1 GHz done");
  EXPECT_EQ(log.Memo1.Lines.Count(), 4);
  // A line that only contains the text is no match: lines compare whole.
  EXPECT_EQ(log.Memo1.Lines.IndexOf("Frequency 1 GHz"), -1);
}

TEST(MessageLog, WithdrawRemovesOnlyTheFirstEqualLine) {
  TFmEvents log;
  log.Memo1.Lines.Add("a");
  log.Memo1.Lines.Add("Layer 2 warning");
  log.Memo1.Lines.Add("LAYER 2 WARNING");
  log.Withdraw("not there");
  EXPECT_EQ(log.Memo1.Lines.Count(), 3);
  log.Withdraw("layer 2 warning");
  ASSERT_EQ(log.Memo1.Lines.Count(), 2);
  EXPECT_EQ(log.Memo1.Lines[1], "LAYER 2 WARNING");
}

TEST(MessageLog, EveryChangeShowsTheWindowAndCopiesTheNewestLineToRunSummaries) {
  TFmEvents log;
  int shown = 0;
  std::vector<std::string> batch;
  log.ShowAndBringToFront = [&] { ++shown; };
  log.CopyToBatchSummary = [&](const std::string& l) { batch.push_back(l); };
  log.Memo1.Lines.Add("one");
  log.Memo1.Lines.Add("two");
  log.ClearWindow1Click(); // nothing to copy, nothing raised
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(batch, (std::vector<std::string>{"one", "two"}));
  // A failing summary never reaches the caller that logged.
  log.CopyToParametricSummary = [](const std::string&) { throw std::runtime_error("closed"); };
  EXPECT_NO_THROW(log.Memo1.Lines.Add("three"));
  EXPECT_EQ(log.Memo1.Lines.Count(), 1);
}

// A run that writes through a name of its folder that follows it is logged with the folder's name
// as it is when the line is added, a captured line as it is replayed; without an answer, or once
// the alias is gone, lines stay as written.
TEST(MessageLog, ALineNamingAFolderThroughItsAliasNamesTheFolder) {
  FmEvents.Memo1.Lines.Clear();
  std::string folder = "/home/u/run/";
  {
    const TLogPathAlias alias("/proc/self/fd/7/", [&] { return folder; });
    LogAdd("Error: /proc/self/fd/7/Yp.Y2p could not be written");
    TLogCapture capture;
    LogAdd("/proc/self/fd/7/a and /proc/self/fd/7/b");
    capture.Stop();
    folder = "/home/u/renamed/";
    capture.Replay();
    LogAddOnce("Error: /proc/self/fd/7/Yp.Y2p could not be written");
    folder.clear();
    LogAdd("left /proc/self/fd/7/c");
  }
  LogAdd("/proc/self/fd/7/d");
  EXPECT_EQ(FmEvents.Memo1.Lines.All(),
            (std::vector<std::string>{"Error: /home/u/run/Yp.Y2p could not be written",
                                      "/home/u/renamed/a and /home/u/renamed/b",
                                      "Error: /home/u/renamed/Yp.Y2p could not be written",
                                      "left /proc/self/fd/7/c", "/proc/self/fd/7/d"}));
  FmEvents.Memo1.Lines.Clear();
}

} // namespace quelmar
