#include <gtest/gtest.h>

#include <deque>

#include "editor/box_dimensions_window.h"
#include "editor/edit_shape_window.h"
#include "editor_fixture.h"
#include "netdata/mm_waveguide_window.h"
#include "netdata/waveguide_window.h"
#include "project/mesh_options.h"
#include "run_verdict.h"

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
  // Switching the system lands on its smallest unit: 1 mm = 39.3700787401575 mil, shown with 8
  // significant digits.
  d.SetMetric(false);
  EXPECT_EQ(d.UnitName(), "mil");
  EXPECT_EQ(d.Ea.Text, "39.370079");
  EXPECT_EQ(d.Eb.Text, "78.740157");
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

// A length goes through other units and comes back as it was typed: on the way it is shown with 8
// significant digits, and the next change re-expresses the exact length behind that text.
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
      {"6", 2, false, 0, "236.22047", 3, "6000"}, // 6 mm, through mil, to um
      {"10", 2, false, 0, "393.70079", 2, "10"},         {"3.3", 2, false, 0, "129.92126", 2, "3.3"},
      {"6", 0, false, 2, "19.685039", 0, "6"},           // 6 m through feet
      {"0.1", 2, false, 3, "6.2137119E-0008", 2, "0.1"}, // at least 4 exponent digits
      {"2*500", 3, true, 1, "0.1", 3, "1000"},           // typed expressions are read once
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

// Displace adds Dx and Dz to the position, in the display unit, and keeps the exact sum behind
// the text; a text that does not evaluate moves neither field.
TEST_F(BoxDialogTest, DisplaceAddsTheOffsetsToThePosition) {
  d.ShowLength(d.Eposx, 1e-3 / 3);
  d.Eposy.UserEdit("2");
  d.Disx.UserEdit("0.5");
  d.Disz.UserEdit("-1");
  d.BDisplaceClick();
  EXPECT_EQ(d.Eposx.Text, "0.83333333");
  EXPECT_EQ(d.Eposy.Text, "1");
  EXPECT_DOUBLE_EQ(d.Metres(d.Eposx), 1e-3 / 3 + 0.5e-3);
  d.Disx.UserEdit("0");
  d.Disz.UserEdit("1+");
  EXPECT_THROW(d.BDisplaceClick(), std::exception);
  EXPECT_EQ(d.Eposx.Text, "0.83333333");
  EXPECT_EQ(d.Eposy.Text, "1");
}

// The lengths the commands read back are the exact ones behind the texts the dialog wrote, also
// after a round through other units: OK without an edit changes no length. A typed text is read
// as typed.
TEST_F(BoxDialogTest, OkWithoutAnEditChangesNoLength) {
  BoxDimX = BoxDimZ = 10e-3;
  const double x = 1.234567891e-3, w = 2e-3 / 3;
  TMyShape& s = AddRect(x, x, w, w, CurrentDLayer);
  TFmEditShape::SetShapeSelected(s, true);
  // Visits mil and um before it closes on mm.
  FmEditShape.ShowShapeDialog = [](TDLGBoxDim& dlg) {
    EXPECT_EQ(dlg.Eposx.Text, "1.2345679");
    for (const auto& [metric, index] : {std::pair{false, 0}, std::pair{true, 3}, std::pair{true, 2}}) {
      dlg.CbMetric = metric;
      dlg.ComboBox1Items = LengthUnitNames(metric);
      dlg.ComboBox1ItemIndex = index;
      dlg.ComboBox1Change();
    }
    EXPECT_EQ(dlg.Ea.Text, "0.66666667");
    return mrOk;
  };
  FmEditShape.xdimension1Click();
  EXPECT_EQ(s.Posx, x);
  EXPECT_EQ(s.Posy, x);
  EXPECT_EQ(s.Dimx, w);
  EXPECT_EQ(s.Dimz, w);

  FmEditShape.ShowShapeDialog = [](TDLGBoxDim& dlg) {
    dlg.Ea.UserEdit("0.5");
    return mrOk;
  };
  FmEditShape.xdimension1Click();
  EXPECT_DOUBLE_EQ(s.Dimx, 0.5e-3);
  EXPECT_EQ(s.Posx, x);

  FmEditShape.ShowShapeDialog = nullptr;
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
  TRunVerdictForTests::SetResultsValid(true);
  FmEditShape.ToolBSizeClick();
  EXPECT_EQ(shown, 5);
  EXPECT_DOUBLE_EQ(BoxDimX, 0.002);
  EXPECT_DOUBLE_EQ(BoxDimZ, 0.004);
  EXPECT_TRUE(ProjectModified());
  EXPECT_FALSE(ResultsValid());
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{"Invalid value"}));
  EXPECT_FALSE(FmEditShape.RefImageVisible);
}

// A new box reaches the calibration windows whether they are open or not: the single-mode guide
// takes the larger side, the multi-mode guide both sides, shown in the display unit.
TEST_F(BoxDialogTest, TheCalibrationWindowsGuidesFollowTheBox) {
  FmWaveguide.awg = FmMMWaveguide.a_wg = 0.010; // as shown before the change
  FmMMWaveguide.b_wg = 0.005;
  FmEditShape.ShowBoxDialog = [](TDLGBoxDim& dlg) {
    dlg.Ea.UserEdit("12");
    dlg.Eb.UserEdit("4");
    return mrOk;
  };
  FmEditShape.ToolBSizeClick();
  EXPECT_DOUBLE_EQ(FmWaveguide.awg, 0.012);
  EXPECT_EQ(FmWaveguide.Ewidth.Text, "12");
  EXPECT_DOUBLE_EQ(FmMMWaveguide.a_wg, 0.012);
  EXPECT_DOUBLE_EQ(FmMMWaveguide.b_wg, 0.004);
  EXPECT_EQ(FmMMWaveguide.Ewidth.Text, "12");
  EXPECT_EQ(FmMMWaveguide.EHeight.Text, "4");
  FmWaveguide.awg = FmMMWaveguide.a_wg = FmMMWaveguide.b_wg = 0;
}

TEST_F(BoxDialogTest, UnchangedSizesLeaveTheProjectUnmodified) {
  FmEditShape.ShowBoxDialog = [](TDLGBoxDim& dlg) {
    dlg.Ea.UserEdit("1.000001");
    return mrOk;
  };
  FmEditShape.ToolBSizeClick();
  EXPECT_FALSE(ProjectModified());
  EXPECT_DOUBLE_EQ(BoxDimX, 0.001);
  FmEditShape.ShowBoxDialog = [](TDLGBoxDim&) { return mrCancel; };
  FmEditShape.ToolBSizeClick();
  EXPECT_FALSE(ProjectModified());
}

} // namespace
} // namespace quelmar
