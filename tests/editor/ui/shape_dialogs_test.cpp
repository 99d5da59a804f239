// The shape tools' dialogs drive their models: typed texts reach the fields, OK closes only when
// the model's checks hold, and a shift typed into the translation dialog counts when Ok is
// pressed at once; the editor window's tool buttons reach the tools.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "editor/box_dimensions_window.h"
#include "editor/circle_window.h"
#include "editor/edit_shape_window.h"
#include "editor/translate_window.h"
#include "editor/ui/box_dimensions_dialog.h"
#include "editor/ui/circle_dialog.h"
#include "editor/ui/edit_form.h"
#include "editor/ui/translate_dialog.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "solver/solver_unit.h"

namespace quelmar {
namespace {

class ShapeDialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    InitSolverUnit();
    FmEditShape.FormCreate();
    ListaOggetti.clear();
  }
  void TearDown() override {
    ListaOggetti.clear();
    SetDialogService(previous_);
  }
  static void Type(QWidget& dialog, const char* edit, const char* text) {
    auto* e = dialog.findChild<QLineEdit*>(edit);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
};

TEST_F(ShapeDialogsTest, CircleDialogKeepsItOpenUntilTheTypedRadiusFits) {
  TFmCircleDLG model;
  CircleDialog dialog(nullptr, model);
  dialog.show();
  Type(dialog, "ERadius", "900"); // 1.8 mm across a 1 mm box
  dialog.findChild<QPushButton*>("OKBtn")->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{CircleNotInBoxText});
  EXPECT_EQ(dialog.findChild<QLineEdit*>("ERadius")->text(), "31.25");
  Type(dialog, "ERadius", "200");
  dialog.findChild<QPushButton*>("OKBtn")->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), mrOk);
  EXPECT_EQ(model.ERadius.Text, "200");
}

TEST_F(ShapeDialogsTest, TranslationShiftTypedThenOkCounts) {
  TFmDialogTransl model;
  TranslateDialog dialog(nullptr, model);
  dialog.show();
  Type(dialog, "Disx", "25");
  dialog.findChild<QPushButton*>("BOk")->click(); // no focus change first
  EXPECT_EQ(dialog.result(), mrOk);
  EXPECT_DOUBLE_EQ(model.Dx, 25 * LengthUnit);
}

// The shape command's face of the box dialog: its texts, and Displace adding the typed offsets
// to the position on show.
TEST_F(ShapeDialogsTest, ShapeDimensionsDialogShowsItsPanelAndDisplaces) {
  TDLGBoxDim model;
  model.GroupPositionVisible = model.Panel1Visible = true;
  LengthUnit = 1e-3;
  model.Eposx.SetText("1");
  model.Eposy.SetText("2");
  BoxDimensionsDialog dialog(nullptr, model);
  dialog.show();
  const auto labelOf = [&dialog](const char* control) {
    const auto* field = dialog.findChild<QWidget*>(control);
    for (const QLabel* l : dialog.findChildren<QLabel*>())
      if (field && l->buddy() == field) return l->text();
    return QString("<no label for ") + control + ">";
  };
  const auto button = [&dialog](const char* name) { return dialog.findChild<QPushButton*>(name); };
  const struct {
    QString shown, expected;
  } texts[] = {
      {dialog.findChild<QGroupBox*>("GroupPosition")->title(), "Position  (Top left corner)"},
      {labelOf("Ea"), "x :"},
      {labelOf("Eb"), "z:"},
      {labelOf("Eposx"), "x :"},
      {labelOf("Eposy"), "z:"},
      {labelOf("Disx"), "Dx :"},
      {labelOf("Disz"), "Dz :"},
      {labelOf("ComboWhere"), "in Layer"},
      {button("BDisplace")->text(), "&Displace"},
      {button("BDisplace")->toolTip(), "Displace Object"},
      {button("BRound")->text(), "&Round Dim"},
      {button("BMesh")->text(), "&Mesh Op."},
      {button("BMesh")->toolTip(), "Mesh Options"},
      {button("BResistivity")->text(), "R&esistivity"},
      {button("BResistivity")->toolTip(), "Resistivity/Material Specifications"},
  };
  for (const auto& t : texts)
    EXPECT_EQ(t.shown.toStdString(), t.expected.toStdString());
  EXPECT_TRUE(dialog.findChild<QWidget*>("Panel1")->isVisible());
  Type(dialog, "Disx", "0.25");
  Type(dialog, "Disz", "-0.5");
  button("BDisplace")->click();
  EXPECT_EQ(dialog.findChild<QLineEdit*>("Eposx")->text(), "1.25");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("Eposy")->text(), "1.5");
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ShapeDialogsTest, ToolButtonRunsItsToolWithTheDialog) {
  EditForm form;
  form.show();
  // The dialog the button opens is answered from a timer, as a user would press OK.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
  form.Action("ToolBSlanting")->trigger();
  EXPECT_EQ(ListaOggetti.size(), 1u);
  EXPECT_EQ(ListaOggetti[0]->RPoints.size(), 4u);
}

} // namespace
} // namespace quelmar
