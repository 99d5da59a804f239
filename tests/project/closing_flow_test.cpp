/*
 * Drives FormClose with a fake host and queued dialog answers, then checks the verdict, the boxes
 * shown and the order of the host calls. The fake appends one word per call to a single string, so
 * one comparison covers both which steps ran and their sequence. The modified flag, the closing
 * flag and the dialog service are shared state, so each case sets up what it needs before the
 * call.
 */
#include "project/closing_flow.h"

#include <gtest/gtest.h>

#include "layout/state.h"
#include "platform/dialogs.h"

namespace quelmar {

namespace {

class FakeClosingHost : public TClosingHost {
public:
  bool ToolBSaveClick() override {
    calls += "save ";
    if (saveOk) ClearProjectModified();
    return saveOk;
  }
  void WritePreferences() override { calls += "prefs "; }
  std::vector<TUnsavedDocument> UnsavedDocuments() override {
    // The save actions capture this host, so they must not be run after it is gone.
    return {{TUnsavedKind::Circuit, "C1", [this] { calls += "saveC1 "; }},
            {TUnsavedKind::Circuit, "C2", [this] { calls += "saveC2 "; }}};
  }
  void ResetScripts() override { calls += "reset "; }
  bool ScriptsCloseQuery() override {
    calls += "scripts ";
    return scriptsMayClose;
  }
  std::string calls;
  bool saveOk = true;
  bool scriptsMayClose = true;
};

} // namespace

// Project question first, then the script windows' own questions, preferences always, then the
// circuits in list order; scripts are reset only when the close goes ahead. A cancelled or failed
// save (of the project or of a script) keeps the window open.
TEST(ClosingFlow, QuestionsAndOutcome) {
  struct Case {
    const char* name;
    bool modified;
    // One answer per box, in order: the project question if modified, then C1, then C2. {mrNo,
    // mrNo, mrYes} therefore logs only saveC2.
    std::vector<int> answers;
    bool saveOk, allowed;
    bool scriptsMayClose;
    std::string calls;
    // The fake's script query shows no box, so this is two circuits plus one if modified.
    std::size_t boxes;
  };
  const Case cases[] = {
      {"unmodified", false, {mrNo, mrNo}, true, true, true, "scripts prefs reset ", 2},
      {"Yes saves", true, {mrYes, mrYes, mrNo}, true, true, true, "save scripts prefs saveC1 reset ", 3},
      {"save fails", true, {mrYes, mrNo, mrNo}, false, false, true, "save prefs ", 3},
      {"No", true, {mrNo, mrNo, mrYes}, true, true, true, "scripts prefs saveC2 reset ", 3},
      {"Cancel", true, {mrCancel, mrNo, mrNo}, true, false, true, "prefs ", 3},
      {"script kept", false, {mrNo, mrNo}, true, false, false, "scripts prefs ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessDialogs dialogs;
    DialogService* previous = SetDialogService(&dialogs);
    for (int a : c.answers)
      dialogs.QueueAnswer(a);
    if (c.modified)
      MarkProjectModified();
    else
      ClearProjectModified();
    FakeClosingHost host;
    host.saveOk = c.saveOk;
    host.scriptsMayClose = c.scriptsMayClose;
    EXPECT_EQ(FormClose(host), c.allowed);
    EXPECT_EQ(closing, c.allowed);
    EXPECT_EQ(host.calls, c.calls);
    const auto texts = dialogs.Texts();
    ASSERT_EQ(texts.size(), c.boxes);
    if (c.modified) {
      EXPECT_EQ(texts[0], SaveBeforeCloseQuestion);
    }
    // Checked for refused closes too: the circuits are still asked about after Cancel.
    EXPECT_EQ(texts.back(), "Circuit C2 not saved; save now?");
    SetDialogService(previous);
  }
  ClearProjectModified();
}

} // namespace quelmar
