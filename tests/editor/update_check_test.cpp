/*
 * Feeds literal replies to the update check's text functions, with no network involved. One test
 * covers the verdict on a whole reply, one the splitting of a reply into its fields, and one the
 * filter that decides which addresses count as links. The expected verdicts are tied to the
 * program's own version, which must be at least 12.1.4 and below 12.1.5.
 */
#include "editor/update_check.h"

#include <gtest/gtest.h>

namespace quelmar {
namespace {

TEST(UpdateCheck, OnlyAStrictlyNewerNumericVersionIsAnnounced) {
  struct Case {
    const char* reply;
    TUpdateOutcome outcome;
    bool programFile;
  };
  const Case cases[] = {
      {"12.1.5 https://a/full https://a/exe notes", TUpdateOutcome::NewVersion, true},
      {"12.10 https://a/full https://a/exe notes", TUpdateOutcome::NewVersion, true}, // 10 > 1, not "1" < "9"
      {"13.0.0 https://a/full https://a/exe notes", TUpdateOutcome::NewVersion, false},
      {"12.1.4 x y z", TUpdateOutcome::UpToDate, false},
      {"12.1.4.0 x y z", TUpdateOutcome::UpToDate, false},
      {"12.1.3 https://a/full https://a/exe notes", TUpdateOutcome::UpToDate, false},
      {"9.9.9 https://a/full https://a/exe notes", TUpdateOutcome::UpToDate, false},
      {"<html><body>Login</body></html>", TUpdateOutcome::Failed, false},
      {"", TUpdateOutcome::Failed, false},
      {"12.1.5a x y z", TUpdateOutcome::Failed, false},
      {"12..5 x y z", TUpdateOutcome::Failed, false},
      {"99999999999.0 x y z", TUpdateOutcome::Failed, false},
  };
  for (const Case& c : cases) {
    const TUpdateCheckResult r = EvaluateUpdateReply(c.reply);
    EXPECT_EQ(r.Outcome, c.outcome) << c.reply;
    EXPECT_EQ(r.OfferProgramFile, c.programFile) << c.reply;
    if (c.outcome == TUpdateOutcome::UpToDate) {
      EXPECT_EQ(r.Message, UpToDateText);
    }
    // Only the start is compared, since further detail may follow the fixed text.
    if (c.outcome == TUpdateOutcome::Failed) {
      EXPECT_EQ(r.Message.rfind(UpdateFailedText, 0), 0u);
    }
  }
}

TEST(UpdateCheck, ReplyFieldsSplitAtSingleBlanksWithTheRestAsInformation) {
  const TUpdateReply r =
      SplitUpdateReply("12.2 https://x/full.zip https://x/q.exe What's new:\r\n two  things");
  EXPECT_EQ(r.Version, "12.2");
  EXPECT_EQ(r.FullDownload, "https://x/full.zip");
  EXPECT_EQ(r.ProgramDownload, "https://x/q.exe");
  EXPECT_EQ(r.Information, "What's new:\r\n two  things");
  // With no blank to split at, the whole reply becomes information and the version stays empty.
  const TUpdateReply none = SplitUpdateReply("12.2");
  EXPECT_EQ(none.Version, "");
  EXPECT_EQ(none.Information, "12.2");
}

TEST(UpdateCheck, OnlyWebAddressesAreLinks) {
  for (const char* ok : {"https://www.quelmar.org/get", "http://example.org/a?b=c"})
    EXPECT_TRUE(IsWebLink(ok)) << ok;
  // A web scheme alone is not enough: a missing host or a blank inside also disqualifies.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "https://",
                          "https://a b", "smb://host/share", ""})
    EXPECT_FALSE(IsWebLink(bad)) << bad;
}

} // namespace
} // namespace quelmar
