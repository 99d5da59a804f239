#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QWidget>
#include <stdexcept>

#include "frame/ui/model_binding.h"
#include "platform/edit_field.h"
#include "ui_fixture.h"

namespace quelmar {

namespace {
// A window model in miniature: a check box whose click handler also runs when code sets it, and
// an integer field checked when the user leaves it.
struct MiniModel {
  bool CbOption = false;
  int OptionClicks = 0;
  int Levels = 10;
  TEditField ELevels{"10"};
  int Choice = 0;

  void SetCbOption(bool checked) {
    CbOption = checked;
    ++OptionClicks;
  }
  void ELevelsExit() {
    try {
      std::size_t used = 0;
      const int value = std::stoi(ELevels.Text, &used);
      if (used != ELevels.Text.size()) throw std::invalid_argument("");
      Levels = value;
    } catch (const std::exception&) {
      const std::string refused = ELevels.Text;
      ELevels.SetText(std::to_string(Levels)); // the previous value comes back
      throw std::runtime_error("'" + refused + "' is not a valid integer value");
    }
  }
};

struct MiniWindow {
  QWidget window;
  QCheckBox* box = new QCheckBox(&window);
  QLineEdit* edit = new QLineEdit(&window);
  QRadioButton* radio0 = new QRadioButton(&window);
  QRadioButton* radio1 = new QRadioButton(&window);
  QButtonGroup group;
  ModelBinding binding;

  explicit MiniWindow(MiniModel& m) {
    group.addButton(radio0, 0);
    group.addButton(radio1, 1);
    binding.Check(
        box, [&m] { return m.CbOption; }, [&m](bool c) { m.SetCbOption(c); });
    binding.Edit(edit, m.ELevels, [&m] { m.ELevelsExit(); });
    binding.Radio(
        &group, [&m] { return m.Choice; }, [&m](int i) { m.Choice = i; });
    binding.Pull();
  }
  void LeaveEdit() {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
  }
};
} // namespace

using ModelBindingTest = UiTest;

TEST_F(ModelBindingTest, ControlsFollowTheModelAndFireHandlersOnlyThroughTheModel) {
  MiniModel m;
  MiniWindow w(m);
  // Code sets the model: its setter is the handler; pulling into the widget fires nothing more.
  m.SetCbOption(true);
  w.binding.Pull();
  EXPECT_TRUE(w.box->isChecked());
  EXPECT_EQ(m.OptionClicks, 1);
  // The user clicks; code sets the widget itself: both reach the handler once.
  w.box->click();
  EXPECT_FALSE(m.CbOption);
  w.box->setChecked(true);
  EXPECT_TRUE(m.CbOption);
  EXPECT_EQ(m.OptionClicks, 3);
  w.radio1->click();
  EXPECT_EQ(m.Choice, 1);
  m.Choice = 0;
  w.binding.Pull();
  EXPECT_TRUE(w.radio0->isChecked());
}

TEST_F(ModelBindingTest, LeavingAFieldValidatesAndRestoresThePreviousTextWithAnErrorBox) {
  MiniModel m;
  MiniWindow w(m);
  w.edit->selectAll();
  QTest::keyClicks(w.edit, "25");
  EXPECT_EQ(m.ELevels.Text, "25");
  EXPECT_TRUE(m.ELevels.Modified);
  w.LeaveEdit();
  EXPECT_EQ(m.Levels, 25);

  w.edit->selectAll();
  QTest::keyClicks(w.edit, "x1");
  w.LeaveEdit(); // the handler throws: the guard shows its message, the program goes on
  EXPECT_EQ(m.Levels, 25);
  EXPECT_EQ(w.edit->text(), "25");
  EXPECT_FALSE(w.edit->isModified());
  ASSERT_EQ(dialogs_.Records().size(), 1u);
  EXPECT_EQ(dialogs_.Records()[0].type, mtError);
  EXPECT_EQ(dialogs_.Records()[0].text, "'x1' is not a valid integer value");
}

// The window follows its model after every handler; a model that throws there shows its message
// in an error box, as a handler's does, and nothing escapes into Qt's event loop.
TEST_F(ModelBindingTest, AModelThatFailsWhileTheWindowFollowsItShowsAnErrorBox) {
  MiniModel m;
  MiniWindow w(m);
  QLabel status(&w.window);
  bool broken = false;
  w.binding.Label(&status, [&broken]() -> std::string {
    if (broken) throw std::runtime_error("the model is gone");
    return "ok";
  });
  w.binding.Pull();
  broken = true;
  w.box->click();
  EXPECT_TRUE(m.CbOption);
  ASSERT_EQ(dialogs_.Records().size(), 1u);
  EXPECT_EQ(dialogs_.Records()[0].type, mtError);
  EXPECT_EQ(dialogs_.Records()[0].text, "the model is gone");
}

} // namespace quelmar
