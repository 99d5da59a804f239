/*
 * Exercises the editor of custom measurements, whose lines have the form identifier:expression.
 * Tests set the edit fields or the list directly, call the button handlers and read back the list,
 * the recorded dialogs or the saved file. The list passes from one window to the next only through
 * a file in the config folder.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netdata/meas_editor_window.h"
#include "platform/config.h"
#include "platform/dialogs.h"

#include "../app/config_dir_fixture.h"

namespace quelmar {
namespace {

class MeasEditorTest : public ::testing::Test {
protected:
  void SetUp() override { previous = SetDialogService(&dialogs); }
  void TearDown() override { SetDialogService(previous); }
  void Add(const std::string& id, const std::string& expression) {
    editor.EIdentifier = id;
    editor.EExpression = expression;
    editor.BAddClick();
  }
  // Declared before the editor, so the config folder is in place when the editor is built and
  // outlives it.
  ScopedConfigDir config;
  HeadlessDialogs dialogs;
  DialogService* previous = nullptr;
  TFmMeasEditor editor;
};

TEST_F(MeasEditorTest, AddRefusesALineAlreadyListedWhateverItsLetterCase) {
  editor.BAddClick(); // the window's first offer: "Custom Measurement 1:ReS1_1"
  Add("Custom Measurement 1", "ReS1_1");
  Add("custom measurement 1", "res1_1");
  Add("Custom Measurement 1", "ImS2_1"); // the same identifier with another expression is new
  EXPECT_EQ(editor.ListCustomMeas,
            (std::vector<std::string>{"Custom Measurement 1:ReS1_1", "Custom Measurement 1:ImS2_1"}));
  // Two of the four additions are refused: the exact repeat of the first offer and the one that
  // differs only in letter case.
  EXPECT_EQ(dialogs.Texts(),
            (std::vector<std::string>{DuplicateMeasurementMessage, DuplicateMeasurementMessage}));
}

TEST_F(MeasEditorTest, SelectingShowsTheExpressionAndDeleteRemovesEverySelectedLine) {
  editor.ListCustomMeas = {"Gain:ReS2_1*ReS2_1", "NoColon", "Loss:a:b", "Keep:1"};
  struct Case {
    std::vector<int> selection;
    int item;
    bool deleteEnabled;
    std::string expression;
  } cases[] = {
      {{}, -1, false, "ReS1_1"},
      {{0}, 0, true, "ReS2_1*ReS2_1"},
      {{1}, 1, true, "NoColon"}, // no colon: the whole line
      {{0, 2}, 2, true, "a:b"},  // after the first colon
  };
  // With no line selected the expression is the default one. With several selected, the current
  // item decides what is shown.
  for (const Case& c : cases) {
    editor.ListSelection = c.selection;
    editor.ListItemIndex = c.item;
    editor.ListCustomMeasClick();
    EXPECT_EQ(editor.BDeleteEnabled, c.deleteEnabled) << c.item;
    EXPECT_EQ(editor.EExpression, c.expression) << c.item;
    // The identifier field keeps its first offer, as selecting a line copies only the expression.
    EXPECT_EQ(editor.EIdentifier, "Custom Measurement 1");
  }
  editor.BDeleteClick();
  EXPECT_EQ(editor.ListCustomMeas, (std::vector<std::string>{"NoColon", "Keep:1"}));
  EXPECT_FALSE(editor.BDeleteEnabled);
  EXPECT_TRUE(editor.ListSelection.empty());
}

TEST_F(MeasEditorTest, OkWritesTheListToTheConfigFolderAndStartUpReadsItBack) {
  editor.ListCustomMeas = {"Gain:ReS2_1", "Phase:ImS1_1"};
  EXPECT_TRUE(editor.BOkClick());
  // Opened in binary so that the CR LF line ends are compared as written.
  std::ifstream in(ConfigFilePath(CustomMeasFileName), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "Gain:ReS2_1\r\nPhase:ImS1_1\r\n");
  // A separate window, so its list can only have come from the file.
  TFmMeasEditor started;
  started.FormCreate();
  EXPECT_EQ(started.ListCustomMeas, editor.ListCustomMeas);
  // Clear and OK leave an empty file, and an empty list at the next start.
  editor.BClearClick();
  EXPECT_TRUE(editor.BOkClick());
  TFmMeasEditor again;
  // The stale line shows that loading replaces the list and does not add to it.
  again.ListCustomMeas = {"stale"};
  again.LoadMeasurements();
  EXPECT_TRUE(again.ListCustomMeas.empty());
}

TEST_F(MeasEditorTest, AFileThatCannotBeWrittenIsReportedAndTheWindowStaysOpen) {
  // The config folder's place is taken by a plain file: nothing can be written below it.
  const std::string blocker = ConfigFolder() + "blocked";
  std::ofstream(blocker) << "x";
  // Redirected only now, because the blocker's own path was formed from the previous config
  // folder.
  setenv("QUELMAR_CONFIG_DIR", blocker.c_str(), 1);
  editor.ListCustomMeas = {"Gain:ReS2_1"};
  // The exception leaves BOkClick, so the caller does not get the true that a successful save
  // returns.
  EXPECT_THROW(editor.BOkClick(), std::runtime_error);
}

} // namespace
} // namespace quelmar
