// The shape's own options are reachable from the desktop: every menu entry, pop-up entry and
// dialog button of the material, mesh-options and de-embedding commands opens its window on the
// selected shape; and a strip over a dielectric brick set up only through the windows is
// computed, saved and reopened with the brick, which changes the result.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../app/frame_fixture.h"
#include "app/program_project_services.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "frame/main_window_model.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/message_log.h"
#include "program_services_scope.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// Answers the next modal dialog once it shows: its object name is recorded, then `answer` runs
// on it (which must close it). The watch ends with the answer, or when the returned guard goes.
std::unique_ptr<QTimer> OnNextModal(std::vector<std::string>& opened, std::function<void(QDialog&)> answer) {
  auto timer = std::make_unique<QTimer>();
  QWidget* before = QApplication::activeModalWidget();
  QTimer* t = timer.get();
  QObject::connect(t, &QTimer::timeout, [t, before, &opened, answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog == before) return;
    t->stop();
    opened.push_back(dialog->objectName().toStdString());
    answer(*dialog);
  });
  t->start(5);
  return timer;
}

void Cancel(QDialog& d) {
  d.reject();
}

void Type(QWidget& dialog, const char* edit, const char* text) {
  auto* e = dialog.findChild<QLineEdit*>(edit);
  ASSERT_NE(e, nullptr) << edit;
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
}

class ShapeOptionsTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    ProgramFolder = Folder();
    // New names the untitled project (and so its run's result files) after the previous project's
    // folder, or the working folder when that is the program's: projects go to a folder of their own.
    std::filesystem::create_directory(Projects());
    ProjectFileName = Projects() + "Untitled.KVX";
    ClearProjectModified();
    ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
    form_ = std::make_unique<EditForm>();
    form_->resize(900, 700);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    services_.SaveName = Projects() + "brick.kvx";
    scope_.emplace(services_);
  }
  void TearDown() override {
    form_.reset();
    scope_.reset();
    ListaOggetti.clear();
    ListaPorte.clear();
    FrameTest::TearDown();
  }
  std::string Folder() const {
    const std::string path = folder_.Path();
    return path.back() == '/' ? path : path + "/";
  }
  std::string Projects() const { return Folder() + "projects/"; }
  QPoint Panel(double fx, double fz) const {
    const TFmEditShape& e = FmEditShape;
    return {e.Canvas.Left + static_cast<int>(std::lround(fx * e.Canvas.Width)),
            e.Canvas.Top + static_cast<int>(std::lround(fz * e.Canvas.Height))};
  }
  // A rectangle drawn with the conductor tool between two fractions of the box.
  TMyShape& Draw(double x0, double z0, double x1, double z1) {
    const std::size_t before = ListaOggetti.size();
    form_->Action("ToolBConductor")->trigger();
    QTest::mouseClick(form_->Panel1(), Qt::LeftButton, {}, Panel(x0, z0));
    QTest::mouseClick(form_->Panel1(), Qt::LeftButton, {}, Panel(x1, z1));
    EXPECT_EQ(ListaOggetti.size(), before + 1);
    return *ListaOggetti.back();
  }
  void Select(double fx, double fz) {
    QTest::mouseClick(form_->Panel1(), Qt::LeftButton, {}, Panel(fx, fz));
    FmEditShape.Addconductor1Click(); // the Action menu opening
  }
  std::unique_ptr<EditForm> form_;
  SaveNameServices<TProgramProjectServices> services_;
  std::optional<ProgramServicesScope> scope_;
};

// One row per command: the entry or button that reaches it, and the window it opens.
TEST_F(ShapeOptionsTest, EveryEntryAndButtonOpensItsWindowOnTheSelectedShape) {
  Draw(0.25, 0.25, 0.75, 0.5);
  Select(0.5, 0.4);
  struct Row {
    const char* entry;
    const char* window;
  };
  const Row rows[] = {{"Resistivity1", "ResistDlg1"},
                      {"ResistivityMaterialspecif1", "ResistDlg1"},
                      {"MeshOptions1", "FmMeshOption"},
                      {"MeshOptions2", "FmMeshOption"}};
  for (const Row& row : rows) {
    QAction* action = form_->Action(row.entry);
    ASSERT_NE(action, nullptr) << row.entry;
    ASSERT_TRUE(action->isEnabled()) << row.entry;
    std::vector<std::string> opened;
    const auto watch = OnNextModal(opened, Cancel);
    action->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{row.window}) << row.entry;
  }
  // The shape dialog's buttons run the same commands with the dialog still open.
  for (const auto& [button, window] :
       {std::pair{"BResistivity", "ResistDlg1"}, std::pair{"BMesh", "FmMeshOption"}}) {
    std::vector<std::string> opened;
    const auto watch = OnNextModal(opened, [&opened, button = button](QDialog& shapeDialog) {
      const auto inner = OnNextModal(opened, Cancel);
      shapeDialog.findChild<QPushButton*>(button)->click();
      shapeDialog.reject();
    });
    form_->Action("xdimension1")->trigger();
    EXPECT_EQ(opened, (std::vector<std::string>{"DLGBoxDim", window})) << button;
  }
  // Nothing selected: the commands open nothing.
  Select(0.9, 0.9);
  std::vector<std::string> opened;
  const auto watch = OnNextModal(opened, Cancel);
  form_->Action("Resistivity1")->trigger();
  QTest::qWait(20);
  EXPECT_TRUE(opened.empty());
}

TEST_F(ShapeOptionsTest, InformationAboutComputationReportsTheMatrixSize) {
  Draw(0, 0.4, 1, 0.6);
  dialogs_.Clear();
  form_->Action("Informationsaboutcomputation1")->trigger();
  const std::vector<std::string> texts = dialogs_.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("This computation requires a ", 0), 0u) << texts[0];
}

// "Test Mesh x" draws the x cells over the canvas until its next click and lists each port's
// cells in the message log.
TEST_F(ShapeOptionsTest, TestMeshXShowsTheCellsAndListsThePortsCells) {
  Draw(0, 15.0 / 32, 1, 17.0 / 32);
  form_->Action("ToolBAddPort")->trigger();
  QTest::mouseClick(form_->Panel1(), Qt::LeftButton, {}, Panel(0.01, 0.5));
  ASSERT_EQ(ListaPorte.size(), 1u);
  form_->Action("Mesh1")->trigger(); // real-time meshing: the cells exist
  FmEvents.Memo1.Lines.Clear();
  form_->Action("Test1")->trigger();
  EXPECT_TRUE(FmEditShape.MeshOverlayShown);
  EXPECT_FALSE(FmEditShape.MeshOverlay.empty());
  const auto& lines = FmEvents.Memo1.Lines;
  ASSERT_GE(lines.Count(), 3);
  EXPECT_EQ(lines[0], "Lista Puntatori porta 1");
  EXPECT_EQ(lines[1], "Orizzontale");
  EXPECT_EQ(lines[2], "Layer: " + std::to_string(ListaPorte[0]->Layer));
  EXPECT_EQ(lines.Count(), 3 + static_cast<int>(ListaPorte[0]->ListaIndici.size()));
  QTest::mouseClick(form_->Panel1(), Qt::LeftButton, {}, Panel(0.5, 0.9));
  EXPECT_FALSE(FmEditShape.MeshOverlayShown);
  form_->Action("Mesh1")->trigger();
}

TEST_F(ShapeOptionsTest, ActualBoxProportionsShapesTheWindowLikeTheBox) {
  for (const char* control : {"Realboxratio1", "ToolBRatio"}) {
    form_->resize(form_->minimumSizeHint().width(), 150);
    const QSize before = form_->size();
    form_->Action(control)->trigger();
    EXPECT_NE(form_->size(), before) << control;
    EXPECT_FALSE(form_->isMinimized()) << control;
  }
}

std::vector<double> FirstY() {
  std::vector<double> y;
  const OwnedComplexMatrix& Y = ListRawMatrices.at(0);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      y.insert(y.end(), {Y[r][c].Re, Y[r][c].Im});
  return y;
}

double RelativeChange(const std::vector<double>& a, const std::vector<double>& b) {
  double num = 0, den = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    num += (a[i] - b[i]) * (a[i] - b[i]);
    den += b[i] * b[i];
  }
  return std::sqrt(num / den);
}

TEST_F(ShapeOptionsTest, StripOverADielectricBrickMadeThroughTheWindowsIsComputedSavedAndReopened) {
  // The strip from wall to wall on the top level, an edge port at each end.
  TMyShape& strip = Draw(0, 15.0 / 32, 1, 17.0 / 32);
  for (double fx : {0.01, 0.99}) {
    form_->Action("ToolBAddPort")->trigger();
    QTest::mouseClick(form_->Panel1(), Qt::LeftButton, {}, Panel(fx, 0.5));
  }
  ASSERT_EQ(ListaPorte.size(), 2u);
  ASSERT_NE(strip.PortL, -1);
  ASSERT_NE(strip.PortR, -1);

  // The brick on the level below, wider than the strip, made a dielectric in the material window.
  form_->findChild<QTabBar*>("TabControl1")->setCurrentIndex(1);
  TMyShape& brick = Draw(4.0 / 32, 8.0 / 32, 28.0 / 32, 24.0 / 32);
  Select(0.5, 10.0 / 32);
  ASSERT_EQ(brick.Tag, 1);
  std::vector<std::string> opened;
  const auto watch = OnNextModal(opened, [](QDialog& d) {
    d.findChild<QCheckBox*>("CbIsDielectric")->click();
    Type(d, "Epermittivity", "30");
    Type(d, "EResistivity", "1e9"); // a brick of zero resistivity is refused
    d.findChild<QPushButton*>("OKBtn")->click();
  });
  form_->Action("Resistivity1")->trigger();
  ASSERT_EQ(opened, std::vector<std::string>{"ResistDlg1"});
  ASSERT_EQ(brick.Material, 1);
  EXPECT_DOUBLE_EQ(brick.epsr, 30);

  DataForm.EStep.UserEdit("1");
  DataForm.EStepExit();
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  const std::vector<double> withBrick = FirstY();
  ASSERT_TRUE(FmMainWindow.RunCommand("Save1"));
  const std::string saved = Projects() + "brick.kvx";
  ASSERT_EQ(ProjectFileName, saved);

  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  ASSERT_TRUE(ListaOggetti.empty());
  const auto recent = std::find(UsedFilesList.begin(), UsedFilesList.end(), saved);
  ASSERT_NE(recent, UsedFilesList.end());
  dialogs_.QueueAnswer(mrCancel); // computed again rather than loaded
  ASSERT_TRUE(FmMainWindow.RunCommandItem("Reopen1", static_cast<int>(recent - UsedFilesList.begin())));
  TMyShape* reopened = nullptr;
  for (const auto& s : ListaOggetti)
    if (s->Material == 1) reopened = s.get();
  ASSERT_NE(reopened, nullptr);
  EXPECT_DOUBLE_EQ(reopened->epsr, 30);
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  const std::vector<double> again = FirstY();
  EXPECT_LT(RelativeChange(again, withBrick), 1e-9);

  // The same strip without the brick, deleted on the canvas.
  form_->findChild<QTabBar*>("TabControl1")->setCurrentIndex(1);
  Select(0.5, 10.0 / 32);
  ASSERT_EQ(reopened->Tag, 1);
  QTest::keyClick(form_->Panel1(), Qt::Key_Delete);
  ASSERT_EQ(
      std::count_if(ListaOggetti.begin(), ListaOggetti.end(), [](const auto& s) { return s->Material == 1; }),
      0);
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  // A short line's Y is ruled by its series inductance; the brick shows in the shunt admittance
  // Y11 + Y12 = j omega C, whose capacitance the brick's permittivity raises.
  const auto shuntSusceptance = [](const std::vector<double>& y) { return y[1] + y[3]; };
  const std::vector<double> without = FirstY();
  EXPECT_GT(RelativeChange(without, withBrick), 1e-6);
  EXPECT_GT(shuntSusceptance(withBrick), 1.05 * shuntSusceptance(without))
      << shuntSusceptance(withBrick) << " " << shuntSusceptance(without);
}

// The middle piece of a strip cut in three, given a material through the window from the shape
// pop-up: computed against the piece as it was before, saved, reopened with its material and
// computed to the same result.
TEST_F(ShapeOptionsTest, ResistiveSheetAndActiveBrickMadeThroughTheWindowsAreComputedSavedAndReopened) {
  const auto ok = [](QDialog& d) { d.findChild<QPushButton*>("OKBtn")->click(); };
  const auto resistive = [ok](QDialog& d) {
    Type(d, "EResistivity", "1e-5");
    ok(d);
  };
  struct Row {
    const char* kind;
    std::function<void(QDialog&)> before; // the piece's state the result is compared with; null: as drawn
    std::function<void(QDialog&)> material;
    std::function<void(const TMyShape&)> check;
  };
  const Row rows[] = {
      {"resistive sheet", nullptr, resistive,
       [](const TMyShape& s) {
         EXPECT_DOUBLE_EQ(s.Resistivity, 1e-5);
         EXPECT_NE(s.Material, 1);
         EXPECT_FALSE(s.Active());
       }},
      {"active brick", resistive,
       [ok](QDialog& d) {
         d.findChild<QCheckBox*>("cbControlledSource")->click();
         Type(d, "Egm", "100");
         Type(d, "ETau", "2e-12");
         d.findChild<QComboBox*>("ComboWhere")->setCurrentIndex(1); // controlled from the level below
         const TMyShape& piece = *ListaOggetti.back();
         // In display units, across the middle of the channel.
         Type(d, "ECtrlPlane", std::to_string((piece.Posx + 0.5 * piece.Dimx) / LengthUnit).c_str());
         ok(d);
       },
       [](const TMyShape& s) {
         EXPECT_DOUBLE_EQ(s.Resistivity, 1e-5);
         EXPECT_TRUE(s.Active());
         EXPECT_EQ(s.ctrlLayer, 2);
         EXPECT_DOUBLE_EQ(s.tau, 2e-12);
         EXPECT_NE(s.gm, 0);
         EXPECT_NEAR(s.ctrlPlane(), s.Posx + 0.5 * s.Dimx, 1e-3 * s.Dimx);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    ClearProjectModified();
    ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
    const std::string saved = Projects() + (row.before ? "active.kvx" : "sheet.kvx");
    services_.SaveName = saved;
    // Two strips from the walls, an edge port on each, and the piece joining them.
    Draw(0, 15.0 / 32, 12.0 / 32, 17.0 / 32);
    Draw(20.0 / 32, 15.0 / 32, 1, 17.0 / 32);
    for (double fx : {0.01, 0.99}) {
      form_->Action("ToolBAddPort")->trigger();
      QTest::mouseClick(form_->Panel1(), Qt::LeftButton, {}, Panel(fx, 0.5));
    }
    ASSERT_EQ(ListaPorte.size(), 2u);
    TMyShape& piece = Draw(12.0 / 32, 15.0 / 32, 20.0 / 32, 17.0 / 32);
    DataForm.EStep.UserEdit("1");
    DataForm.EStepExit();
    const auto apply = [&](const std::function<void(QDialog&)>& answer) {
      Select(0.5, 0.5);
      ASSERT_EQ(piece.Tag, 1);
      std::vector<std::string> opened;
      const auto watch = OnNextModal(opened, answer);
      form_->Action("Resistivity1")->trigger();
      ASSERT_EQ(opened, std::vector<std::string>{"ResistDlg1"});
    };
    if (row.before) apply(row.before);
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    const std::vector<double> before = FirstY();
    apply(row.material);
    row.check(piece);
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    const std::vector<double> with = FirstY();
    EXPECT_GT(RelativeChange(with, before), 1e-5) << with[0] << " " << before[0];
    ASSERT_TRUE(FmMainWindow.RunCommand("Save1"));
    ASSERT_EQ(ProjectFileName, saved);

    ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
    ASSERT_TRUE(ListaOggetti.empty());
    const auto recent = std::find(UsedFilesList.begin(), UsedFilesList.end(), saved);
    ASSERT_NE(recent, UsedFilesList.end());
    dialogs_.QueueAnswer(mrCancel); // computed again rather than loaded
    ASSERT_TRUE(FmMainWindow.RunCommandItem("Reopen1", static_cast<int>(recent - UsedFilesList.begin())));
    ASSERT_EQ(ListaOggetti.size(), 3u);
    row.check(*ListaOggetti.back());
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    EXPECT_LT(RelativeChange(FirstY(), with), 1e-9);
  }
}

} // namespace
} // namespace quelmar
