#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/preferences_controls.h"
#include "app/ui/preferences_window.h"
#include "editor/edit_shape_window.h"
#include "layout/state.h"
#include "project/preferences.h"
#include "run_verdict.h"
#include "ui_fixture.h"

namespace quelmar {

namespace {
class PreferencesWindowTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    FmPreferences = TFmPreferences{};
    FmPreferencesControls = TFmPreferencesControls{};
    EditSolverOptions([&](TSolverOptions& so) { so.EvanescentFactor = 3; });
    AutoResizeRects = CbAutoresizeChecked = false;
    ClearProjectModified();
    TRunVerdictForTests::SetResultsValid(true);
    window_ = std::make_unique<PreferencesWindow>();
  }
  template <class W> W* Control(const char* name) {
    auto* w = window_->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // The user types a new text into a field and leaves it.
  void TypeAndLeave(const char* name, const char* text) {
    QLineEdit* edit = Control<QLineEdit>(name);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
  }
  std::unique_ptr<PreferencesWindow> window_;
};
} // namespace

TEST_F(PreferencesWindowTest, UndoLevelsRefuseNegativesAndNonIntegers) {
  TypeAndLeave("EUndoLevels", "0");
  EXPECT_EQ(FmPreferences.UndoMaxStackSize, 0); // no undo is allowed
  TypeAndLeave("EUndoLevels", "-1");
  EXPECT_EQ(FmPreferences.UndoMaxStackSize, 10);
  EXPECT_EQ(Control<QLineEdit>("EUndoLevels")->text(), "10");
  TypeAndLeave("EUndoLevels", "7x");
  EXPECT_EQ(FmPreferences.UndoMaxStackSize, 10);
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{"Invalid value for undo number of levels",
                                                        "'7x' is not a valid integer value"}));
}

TEST_F(PreferencesWindowTest, AttenuationFactorChangesOnlyWhenConfirmedAndInRange) {
  EXPECT_TRUE(Control<QWidget>("PanelAdv")->isHidden());
  Control<QCheckBox>("CbAdvancedSett")->click();
  EXPECT_FALSE(Control<QWidget>("PanelAdv")->isHidden());
  struct Case {
    const char* typed;
    int answer;
    double factor; // afterwards
    const char* shown;
  } cases[] = {
      {"5", mrYes, 5, "5"},
      {"20", mrYes, 5, "5"}, // refused: the field shows the factor again
      {"7", mrNo, 5, "5"},
      {"0.5", mrYes, 0.5, "0.5"},
  };
  for (const Case& c : cases) {
    dialogs_.QueueAnswer(c.answer);
    TypeAndLeave("EMaxArg", c.typed);
    EXPECT_EQ(EvanescentFactor, c.factor) << c.typed;
    EXPECT_EQ(Control<QLineEdit>("EMaxArg")->text(), c.shown) << c.typed;
  }
  // An accepted value keeps the user's mark: leaving again asks again.
  dialogs_.QueueAnswer(mrNo);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(Control<QLineEdit>("EMaxArg"), &out);
  EXPECT_EQ(dialogs_.PendingAnswers(), 0u);
  EXPECT_EQ(dialogs_.Texts()[2], "value must be greater than zero and less than 20");
}

TEST_F(PreferencesWindowTest, AutoResizeIsAProjectEditOnlyWhenItDiffersFromTheProjectsFlag) {
  // The project reader sets the flag first, then the box: no edit.
  AutoResizeRects = true;
  FmPreferencesControls.SetCbAutoresize(true);
  EXPECT_FALSE(ProjectModified());
  window_->Pull();
  QCheckBox* box = Control<QCheckBox>("CbAutoresize");
  EXPECT_TRUE(box->isChecked());
  // Each user toggle changes the project's flag, so both are edits.
  for (bool expected : {false, true}) {
    ClearProjectModified();
    TRunVerdictForTests::SetResultsValid(true);
    box->click();
    EXPECT_EQ(AutoResizeRects, expected);
    EXPECT_TRUE(ProjectModified());
    EXPECT_FALSE(ResultsValid());
  }
}

} // namespace quelmar

namespace quelmar {

TEST(PreferencesControls, StyleListStartsWithTheStartStyleAndListsEachStyleOnce) {
  TFmPreferencesControls controls;
  controls.FormCreate("fusion", {"Windows", "Fusion", "windows"});
  EXPECT_EQ(controls.ListStyles, (std::vector<std::string>{"fusion", "Windows"}));
  EXPECT_EQ(controls.ListStylesIndex, 0);
}

} // namespace quelmar

namespace quelmar {
namespace {

// "Change Background Color" is the editor's colour command: the chosen colour becomes the canvas
// colour and the one the preferences keep; a cancelled choice changes nothing.
TEST_F(PreferencesWindowTest, ChangeBackgroundColorRunsTheEditorsColourCommand) {
  auto* button = Control<QPushButton>("BkColor");
  ASSERT_TRUE(button->isEnabled());
  for (const bool accepted : {true, false}) {
    FmEditShape.BackgroundColor = PreferenceValues.EditorBackColor = 0x111111;
    FmEditShape.ChooseColor = [accepted](TColor& c) {
      c = 0x00FF8040;
      return accepted;
    };
    button->click();
    const TColor expected = accepted ? 0x00FF8040 : 0x111111;
    EXPECT_EQ(FmEditShape.BackgroundColor, expected);
    EXPECT_EQ(PreferenceValues.EditorBackColor, expected);
  }
  FmEditShape.ChooseColor = nullptr;
}

} // namespace
} // namespace quelmar
