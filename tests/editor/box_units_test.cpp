#include <gtest/gtest.h>

#include <deque>

#include "editor/box_dimensions_window.h"
#include "editor/edit_shape_window.h"
#include "editor_fixture.h"
#include "project/mesh_options.h"

namespace quelmar {
namespace {

TEST(LengthUnitTable, NamesAndMetresPerUnit) {
  struct Row {
    bool metric;
    int index;
    const char* name;
    double metres;
  };
  for (const Row r : {Row{true, 0, "m", 1}, Row{true, 1, "cm", 0.01}, Row{true, 2, "mm", 0.001},
                      Row{true, 3, "um", 1e-6}, Row{false, 0, "mil", 2.54e-5}, Row{false, 1, "inch", 0.0254},
                      Row{false, 2, "foot", 0.3048}, Row{false, 3, "mile", 1609.344}}) {
    EXPECT_STREQ(LengthUnitEntry(r.metric, r.index).Name, r.name);
    EXPECT_DOUBLE_EQ(LengthUnitEntry(r.metric, r.index).Metres, r.metres);
  }
}

class BoxDialogTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    d.CbMetric = true;
    d.ComboBox1Items = LengthUnitNames(true);
    d.ComboBox1ItemIndex = 2;
    LengthUnit = 0.001;
    for (TEditField* f : {&d.Ea, &d.Eb, &d.Eposx, &d.Eposy})
      f->SetText("0");
    FmMeshOption.Ex = FmMeshOption.Ez = "0.1";
  }
  TDLGBoxDim& d = DLGBoxDim;
};

TEST_F(BoxDialogTest, AUnitChangeReexpressesTheLengthsOnShow) {
  d.Ea.SetText("1");
  d.Eb.SetText("2");
  d.ComboBox1ItemIndex = 3;
  d.ComboBox1Change();
  EXPECT_DOUBLE_EQ(LengthUnit, 1e-6);
  EXPECT_EQ(d.Ea.Text, "1000");
  EXPECT_EQ(d.Eb.Text, "2000");
  EXPECT_EQ(FmMeshOption.Ex, "100");
  EXPECT_EQ(d.LabRightx, "Right  x: 1000");
  // Switching the system lands on its smallest unit: 1 mm = 39.3700787401575 mil.
  d.SetMetric(false);
  EXPECT_EQ(d.UnitName(), "mil");
  EXPECT_EQ(d.Ea.Text, "39.3700787401575");
  EXPECT_EQ(d.Eb.Text, "78.740157480315");
  d.SetMetric(true);
  EXPECT_EQ(d.UnitName(), "um");
  EXPECT_EQ(d.Ea.Text, "1000");
  // No selection keeps the unit but still rewrites the fields in it.
  d.ComboBox1ItemIndex = -1;
  d.Ea.UserEdit("2*500");
  d.ComboBox1Change();
  EXPECT_DOUBLE_EQ(LengthUnit, 1e-6);
  EXPECT_EQ(d.Ea.Text, "1000");
  // A text that does not evaluate stops the change before anything moves.
  d.ComboBox1ItemIndex = 0;
  d.Eb.UserEdit("2+");
  EXPECT_THROW(d.ComboBox1Change(), std::exception);
  EXPECT_DOUBLE_EQ(LengthUnit, 1e-6);
}

// A length goes through other units and comes back as it was typed; on the way it is written in
// the program's general number format (15 significant digits), which reads back as the length.
TEST_F(BoxDialogTest, ALengthKeepsItsValueThroughOtherUnits) {
  struct Row {
    const char* typed;
    int from;        // unit index in the system below: typed there
    bool viaMetric;  // the system of the unit visited
    int via;         // unit index visited
    const char* on;  // the text shown there
    int back;        // metric unit index returned to
    const char* out; // the text shown at the end
  };
  const Row rows[] = {
      {"6", 2, false, 0, "236.220472440945", 3, "6000"}, // 6 mm, through mil, to um
      {"3.3", 2, false, 0, "129.92125984252", 2, "3.3"},
      {"6", 0, false, 2, "19.6850393700787", 0, "6"}, // 6 m through feet
      {"0.1", 2, false, 3, "6.21371192237334E-8", 2, "0.1"},
      {"2*500", 3, true, 1, "0.1", 3, "1000"}, // typed expressions are read once
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.typed) + " via " + r.on);
    d.SetMetric(true);
    d.ComboBox1ItemIndex = r.from;
    d.ComboBox1Change();
    for (TEditField* f : {&d.Ea, &d.Eb, &d.Eposx, &d.Eposy})
      f->UserEdit(r.typed);
    FmMeshOption.Ex = FmMeshOption.Ez = r.typed;
    if (r.viaMetric) {
      d.ComboBox1ItemIndex = r.via;
      d.ComboBox1Change();
    } else {
      d.CbMetric = false;
      d.ComboBox1Items = LengthUnitNames(false);
      d.ComboBox1ItemIndex = r.via;
      d.ComboBox1Change();
    }
    EXPECT_EQ(d.Ea.Text, r.on);
    d.CbMetric = true;
    d.ComboBox1Items = LengthUnitNames(true);
    d.ComboBox1ItemIndex = r.back;
    d.ComboBox1Change();
    for (const std::string* text :
         {&d.Ea.Text, &d.Eb.Text, &d.Eposx.Text, &d.Eposy.Text, &FmMeshOption.Ex, &FmMeshOption.Ez})
      EXPECT_EQ(*text, r.out);
  }
  // A text typed in the visited unit is read as typed: 100 mil is 2.54 mm.
  d.CbMetric = false;
  d.ComboBox1Items = LengthUnitNames(false);
  d.ComboBox1ItemIndex = 0;
  d.ComboBox1Change();
  d.Ea.UserEdit("100");
  d.SetMetric(true);
  d.ComboBox1ItemIndex = 2;
  d.ComboBox1Change();
  EXPECT_EQ(d.Ea.Text, "2.54");
}

TEST_F(BoxDialogTest, FieldChecksReportWithoutChangingTheText) {
  d.Ea.UserEdit("0");
  EXPECT_FALSE(d.EaExit());
  d.Eb.UserEdit("x+");
  EXPECT_FALSE(d.EbExit());
  d.Eposx.UserEdit("1"); // 1 mm: at the right wall
  EXPECT_FALSE(d.EposxExit());
  d.Eposy.UserEdit("-0.5"); // negative positions pass
  EXPECT_TRUE(d.EposyExit());
  EXPECT_EQ(dialogs_.Texts(),
            (std::vector<std::string>{"Invalid value", "Wrong format", "Invalid x position"}));
  EXPECT_EQ(dialogs_.BeepCount(), 1);
  EXPECT_EQ(d.Ea.Text, "0");
}

// The dialog shown by the box command answers from a script: each entry types the sizes and
// presses a button.
struct Press {
  const char* x;
  const char* z;
  int result;
};

TEST_F(BoxDialogTest, BoxCommandAppliesChangesKeepsTheDialogOnApplyAndRefusesEmptyBoxes) {
  std::deque<Press> script{{"1", "1", mrApply},        // unchanged: nothing marked
                           {"1.000001", "1", mrApply}, // relative difference below 1e-5
                           {"0", "2", mrOk},           // refused, shown again
                           {"2", "3", mrApply},        // changes, stays open
                           {"2", "4", mrOk},           // changes, closes
                           {"9", "9", mrApply}};       // never shown
  int shown = 0;
  FmEditShape.ShowBoxDialog = [&](TDLGBoxDim& dlg) {
    ++shown;
    const Press p = script.front();
    script.pop_front();
    dlg.Ea.UserEdit(p.x);
    dlg.Eb.UserEdit(p.z);
    if (std::string(p.x) == "1" && shown == 1) {
      EXPECT_EQ(dlg.Caption, "Box Dimensions");
      EXPECT_FALSE(dlg.GroupPositionVisible);
    }
    return p.result;
  };
  ResultsValid = true;
  FmEditShape.ToolBSizeClick();
  EXPECT_EQ(shown, 5);
  EXPECT_DOUBLE_EQ(BoxDimX, 0.002);
  EXPECT_DOUBLE_EQ(BoxDimZ, 0.004);
  EXPECT_TRUE(ProjectModified);
  EXPECT_FALSE(ResultsValid);
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{"Invalid value"}));
  EXPECT_FALSE(FmEditShape.RefImageVisible);
}

TEST_F(BoxDialogTest, UnchangedSizesLeaveTheProjectUnmodified) {
  FmEditShape.ShowBoxDialog = [](TDLGBoxDim& dlg) {
    dlg.Ea.UserEdit("1.000001");
    return mrOk;
  };
  FmEditShape.ToolBSizeClick();
  EXPECT_FALSE(ProjectModified);
  EXPECT_DOUBLE_EQ(BoxDimX, 0.001);
  FmEditShape.ShowBoxDialog = [](TDLGBoxDim&) { return mrCancel; };
  FmEditShape.ToolBSizeClick();
  EXPECT_FALSE(ProjectModified);
}

} // namespace
} // namespace quelmar
