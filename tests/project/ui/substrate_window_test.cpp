// The substrate window's widgets drive the model's handlers: a field left with a refused start
// frequency shows the one in force, a wall radio sets the solver's flags, and a click in the
// layer list opens the layer dialog on that entry's layer.
#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "layout/state.h"
#include "platform/dialogs.h"
#include "project/layer_stack.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "project/ui/substrate_window.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

class SubstrateWindowUiTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    InitSolverDefaults();
    LayerNames = {"below", "substrate", "air", "top", "above"};
    DataForm = TDataForm{};
    DataFormServices = {};
    DataForm.ShowSweep();
    window_ = std::make_unique<SubstrateWindow>();
    window_->resize(760, 720);
    window_->show();
  }
  void TearDown() override {
    window_.reset();
    DataFormServices = {};
    SetDialogService(previous_);
  }
  template <class W> W* Control(const char* name) {
    auto* w = window_->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  std::unique_ptr<SubstrateWindow> window_;
};

TEST_F(SubstrateWindowUiTest, WidgetsRunTheHandlers) {
  QLineEdit* start = Control<QLineEdit>("EStartf");
  start->selectAll();
  QTest::keyClicks(start, "-1");
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(start, &out);
  EXPECT_DOUBLE_EQ(FMinGHz, 1);
  EXPECT_EQ(start->text(), "1");
  EXPECT_EQ(dialogs_.Texts().size(), 1u);

  QGroupBox* top = Control<QGroupBox>("RadioTop");
  top->findChildren<QRadioButton*>().at(3)->click();
  EXPECT_TRUE(TopWallPMC);
  EXPECT_FALSE(TopWallClosed);

  std::vector<std::string> edited;
  DataFormServices.ShowLayerDialog = [&](TOKRightDlg& d) {
    edited.push_back(d.ELayerName);
    return static_cast<int>(mrCancel);
  };
  QListWidget* layers = Control<QListWidget>("ListView1");
  ASSERT_EQ(layers->count(), 3);
  QTest::mouseClick(layers->viewport(), Qt::LeftButton, {}, layers->visualItemRect(layers->item(2)).center());
  EXPECT_EQ(edited, std::vector<std::string>{"substrate"});
}

// One click on the stack's tab shows it, even when the field the user leaves on the first page
// refreshes the window as it loses the focus.
TEST_F(SubstrateWindowUiTest, OneClickOnATabShowsItsPage) {
  window_->activateWindow();
  if (!QTest::qWaitForWindowActive(window_.get())) GTEST_SKIP() << "this platform does not activate windows";
  auto* pages = Control<QTabWidget>("PageControl1");
  for (const char* field : {"EStartf", "EStop", "Enmax"}) {
    SCOPED_TRACE(field);
    pages->setCurrentIndex(0);
    QLineEdit* edit = Control<QLineEdit>(field);
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    QTabBar* tabs = pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(DataForm.PageControl1, 1);
  }
}

// During a computation the pages are read-only, but the tabs, Help and both Ok buttons stay live:
// the window can be read through, its help opened and it closes by Ok.
TEST_F(SubstrateWindowUiTest, DuringARunOnlyTheEditsAreGreyed) {
  struct Running {
    Running() { SetSimulationRunning(true); }
    ~Running() { SetSimulationRunning(false); }
  } running;
  window_->Pull();
  for (const char* live : {"BHelp", "BOk", "BOk2", "PageControl1"})
    EXPECT_TRUE(Control<QWidget>(live)->isEnabled()) << live;
  for (const char* greyed : {"EStartf", "EStop", "RadioTop", "ListView1", "BAdd", "EOutFileName"})
    EXPECT_FALSE(Control<QWidget>(greyed)->isEnabled()) << greyed;
  QTest::mouseClick(Control<QPushButton>("BOk"), Qt::LeftButton);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(window_->result(), QDialog::Accepted);
}

} // namespace
} // namespace quelmar
