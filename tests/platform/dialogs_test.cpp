/*
 * Checks how message boxes and beeps are routed to the installed dialog service, answered and
 * logged. The fixture installs a HeadlessDialogs, which records each request and answers from a
 * queue; with an empty queue, in unattended mode or while a run holds the boxes, the fallback
 * answer is taken and a line goes to the FmEvents memo. The service, the unattended flag and the
 * memo are shared by the whole program, so every test must start and leave them in a known state.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include "platform/captioned_dialog.h"
#include "platform/message_log.h"

namespace quelmar {
namespace {

class DialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The service that was installed before is kept so that TearDown can put it back; dialogs_
    // dies with the fixture and must not stay installed.
    previous_ = SetDialogService(&dialogs_);
    FmEvents.Memo1.Lines.Clear();
  }
  void TearDown() override {
    SetDialogService(previous_);
    FmEvents.Memo1.Lines.Clear();
    // The flag outlives the fixture, and a test that set it would otherwise make later tests
    // ignore their queued answers.
    SetUnattended(false);
  }

  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  static const std::vector<std::string>& Log() { return FmEvents.Memo1.Lines.All(); }
};

TEST_F(DialogsTest, QueuedAnswersAreUsedInOrderAndEverythingIsRecorded) {
  dialogs_.QueueAnswer(mrYes);
  dialogs_.QueueAnswer(mrCancel);
  Beep(BeepKind::Question);
  EXPECT_EQ(MessageDlg("Current file not saved: Save now?", mtWarning, mbYesNoCancel, 0), mrYes);
  EXPECT_EQ(MessageDlg("Overwrite?", mtWarning, mbOKCancel, 3700), mrCancel);
  ShowMessage("Internal Error 0001 ");

  const auto& r = dialogs_.Records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].kind, HeadlessDialogs::Record::Sound); // the beep comes before the box
  EXPECT_EQ(r[0].beep, BeepKind::Question);
  EXPECT_EQ(r[1].type, mtWarning);
  EXPECT_EQ(r[1].buttons, mbYesNoCancel);
  EXPECT_EQ(r[2].helpContext, 3700);
  EXPECT_FALSE(r[2].answeredUnattended);
  EXPECT_EQ(r[3].kind, HeadlessDialogs::Record::ShowMessageBox);
  // ShowMessage takes no buttons from its caller and is recorded as a box with OK alone.
  EXPECT_EQ(r[3].buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{"Current file not saved: Save now?", "Overwrite?",
                                                        "Internal Error 0001 "}));
  EXPECT_EQ(dialogs_.BeepCount(), 1);
  // Only the ShowMessage went unanswered by the queue.
  EXPECT_EQ(Log(), std::vector<std::string>{"Message: Internal Error 0001  -> OK"});
}

TEST_F(DialogsTest, WithoutQueuedAnswersTheSafeOrGivenAnswerIsTaken) {
  struct Case {
    TMsgDlgButtons buttons;
    int expected;
  };
  // The fallback is the most cautious button offered: Cancel wins over No, No over OK, and Abort
  // over Retry and Ignore. A lone button is its own answer, and an empty set gives mrCancel.
  const Case cases[] = {
      {mbYesNo, mrNo},  {mbYesNoCancel, mrCancel},     {mbOKCancel, mrCancel},       {{mbOK}, mrOk},
      {{mbYes}, mrYes}, {mbAbortRetryIgnore, mrAbort}, {{mbNo, mbOK, mbHelp}, mrNo}, {{}, mrCancel},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageDlg("q", mtConfirmation, c.buttons, 0), c.expected);
  // A question whose unattended answer is documented passes it explicitly.
  EXPECT_EQ(MessageDlg("Load simulation from file?", mtInformation, mbOKCancel, 0, mrOk), mrOk);
  // Without the explicit mrOk, the same OK and Cancel buttons would have given mrCancel, as in the
  // table.
  EXPECT_EQ(Log().back(), "Information: Load simulation from file? -> OK");
  EXPECT_TRUE(dialogs_.Records().back().answeredUnattended);
}

TEST_F(DialogsTest, UnattendedRunsNeverTakeQueuedAnswers) {
  SetUnattended(true);
  dialogs_.QueueAnswer(mrYes);
  EXPECT_EQ(MessageDlg("Delete trace?", mtWarning, mbYesNo, 0), mrNo);
  // The queued mrYes is neither used nor dropped.
  EXPECT_EQ(dialogs_.PendingAnswers(), 1u);
  EXPECT_EQ(Log(), std::vector<std::string>{"Warning: Delete trace? -> No"});
}

// During a run no box opens: a message repeated at every frequency is answered and listed in the
// log once, a question takes its safe answer, and the boxes come back when the run ends. A
// question the user's own Abort raises is still put to them.
TEST_F(DialogsTest, NoBoxOpensWhileARunHoldsThem) {
  // One answer is for the question asked under the pass, the other for the one asked after the
  // run; the held boxes must take neither.
  dialogs_.QueueAnswer(mrYes);
  dialogs_.QueueAnswer(mrYes);
  {
    const TRunDialogHold run;
    EXPECT_TRUE(RunDialogsHeld());
    for (int frequency = 0; frequency < 5; ++frequency)
      EXPECT_EQ(MessageDlg("A sense Layer is needed", mtInformation, {mbOK}, 0), mrOk);
    {
      const TRunDialogHold nested;
      EXPECT_EQ(MessageDlg("Proceed with the inversion?", mtInformation, mbYesNo, 0, mrNo), mrNo);
    }
    // Holds nest: the end of the inner one must not release the boxes while the outer one lives.
    EXPECT_TRUE(RunDialogsHeld());
    // ShowMessage logs under "Message" elsewhere, but this text was already listed during the run,
    // so no further line appears.
    ShowMessage("A sense Layer is needed");
    {
      const TRunDialogPass afterAbort;
      // mrYes comes from the queue; a held box would have returned the given mrNo.
      EXPECT_EQ(MessageDlg("Use the incomplete matrix?", mtInformation, mbYesNo, 0, mrNo), mrYes);
    }
  }
  EXPECT_FALSE(RunDialogsHeld());
  // All eight boxes are recorded, repeats included, although only two lines reach the log.
  for (const auto& r : dialogs_.Records())
    EXPECT_EQ(r.answeredUnattended, r.text != "Use the incomplete matrix?") << r.text;
  EXPECT_EQ(dialogs_.PendingAnswers(), 1u);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Information: A sense Layer is needed -> OK",
                                             "Information: Proceed with the inversion? -> No"}));
  // After the run a person answers again, and a new run lists its messages afresh.
  EXPECT_EQ(MessageDlg("Save now?", mtConfirmation, mbYesNo, 0), mrYes);
  EXPECT_FALSE(dialogs_.Records().back().answeredUnattended);
  const TRunDialogHold next;
  MessageDlg("A sense Layer is needed", mtInformation, {mbOK}, 0);
  EXPECT_EQ(Log().back(), "Information: A sense Layer is needed -> OK");
  // Two lines from the first run and one from the new one; the question answered from the queue in
  // between added none.
  EXPECT_EQ(Log().size(), 3u);
}

TEST_F(DialogsTest, AnImplementationCanBeInstalled) {
  struct Counting : DialogService {
    int asks = 0, beeps = 0;
    int Ask(const DialogRequest& request, bool) override {
      ++asks;
      return request.type == mtError ? mrOk : mrYes;
    }
    void Beep(BeepKind) override { ++beeps; }
  } counting;
  // The call returns the service it replaces, which is what allows a caller to restore it. That
  // must happen before counting goes out of scope.
  DialogService* before = SetDialogService(&counting);
  EXPECT_EQ(before, &dialogs_);
  Beep();
  EXPECT_EQ(MessageDlg("x", mtConfirmation, mbYesNo, 0), mrYes);
  EXPECT_EQ(counting.asks, 1);
  EXPECT_EQ(counting.beeps, 1);
  EXPECT_EQ(SetDialogService(before), &counting);
  EXPECT_TRUE(dialogs_.Records().empty());
}

// A box of the caller's own caption: a service that shows captions gets it, the headless
// recorder shows the box as MessageDlg would, and an unattended run heads its log line with it.
TEST_F(DialogsTest, ACaptionedBoxGoesUnderItsCaptionWhereTheServiceShowsOne) {
  // Offers both interfaces: captioned boxes arrive at AskCaptioned, plain ones at the inherited
  // Ask.
  struct Captioning : HeadlessDialogs, CaptionedDialogs {
    std::vector<std::string> captions;
    int AskCaptioned(const DialogRequest& request, const std::string& caption, bool unattended) override {
      captions.push_back(caption);
      // The caption takes the place of the box type at the head of the log line. An attended box
      // goes through Ask, so it is recorded and uses the queue like any other.
      return unattended ? AnswerUnattended(request, caption) : Ask(request, false);
    }
  } captioning;
  SetDialogService(&captioning);
  captioning.QueueAnswer(mrYes);
  EXPECT_EQ(MessageDlgCaptioned("Macromodel Read Error", "File is damaged", mtWarning, mbYesNo, 0), mrYes);
  EXPECT_EQ(MessageDlg("Plain", mtWarning, {mbOK}, 0), mrOk);
  // The plain box went past AskCaptioned, so only one caption was collected.
  EXPECT_EQ(captioning.captions, std::vector<std::string>{"Macromodel Read Error"});
  ASSERT_EQ(captioning.Records().size(), 2u);
  EXPECT_EQ(captioning.Records()[0].type, mtWarning);
  EXPECT_EQ(captioning.Records()[0].buttons, mbYesNo);

  SetUnattended(true);
  EXPECT_EQ(MessageDlgCaptioned("Macromodel Read Error", "File is damaged", mtWarning, mbYesNo, 0), mrNo);
  EXPECT_EQ(Log().back(), "Macromodel Read Error: File is damaged -> No");
  SetUnattended(false);

  // dialogs_ shows no captions, so the same call must fall back to an ordinary box and lose only
  // its caption. This also takes captioning out of use before it is destroyed.
  SetDialogService(&dialogs_);
  EXPECT_EQ(MessageDlgCaptioned("Macromodel Read Error", "File is damaged", mtWarning, {mbOK}, 0), mrOk);
  ASSERT_EQ(dialogs_.Records().size(), 1u);
  EXPECT_EQ(dialogs_.Records()[0].text, "File is damaged");
  EXPECT_EQ(dialogs_.Records()[0].type, mtWarning);
}

} // namespace
} // namespace quelmar
