/*
 * Drives the de-embedding plane command and its cutoff check without a screen. A fake host hands
 * the command one shape and plays scripted answers into each dialog, while the fixture resets the
 * global layout, box, wall and distance state that the command and check work on. The tests then
 * read the results back from those globals, from the captions the host recorded and from the
 * message log.
 */
#include "project/deembed_planes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "layout/layout_services.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

class FakePlaneHost : public TDeEmbeddingPlaneHost {
public:
  TMyShape* SelectedShape() override { return &shape; }
  // Answers are used front to back, one per dialog. An empty entry and an exhausted queue both
  // mean OK without a change, so a test may script fewer answers than there are passes.
  int ShowModal(TResistDlg1& d) override {
    captions.push_back(d.Caption);
    const std::string text = answers.empty() ? "" : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    if (text.empty()) { // OK without a change
      d.OKBtnClick();
      return 1;
    }
    d.EResistivity = text;
    // The text is assigned directly, so the flag that marks an edit is set here by hand, before OK
    // is run.
    d.LocalModified = true;
    d.OKBtnClick();
    return 1;
  }
  TMyShape shape;
  std::vector<std::string> answers, captions;
};

class PlanesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The service is a global pointer to a member of this fixture; TearDown puts the previous one
    // back before dialogs_ is destroyed.
    previous_ = SetDialogService(&dialogs_);
    InstallProgramLayoutServices(nullptr);
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();
    // Typed distances are in millimetres and stored in metres: "-0.5" ends as 0.5 x 1e-3 = 0.5e-3.
    LengthUnit = 1e-3;
    BoxDimX = BoxDimZ = 10e-3;
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 40; });
    DeEmbDistance = {};
    ClearProjectModified();
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.TopWallClosed = ew.BottomWallClosed = true;
      ew.TopWallPMC = ew.BottomWallPMC = ew.TopWallOpen = ew.BottomWallOpen = false;
    });
  }
  void TearDown() override { SetDialogService(previous_); }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
};

} // namespace

// Ports on the left and top: two passes, Left then Top; -0.5 mm stores 0.5 mm; OK without a change
// keeps the distance and the project unmodified.
TEST_F(PlanesTest, OnePassPerSideWithAPort) {
  FakePlaneHost host;
  host.shape.PortL = 0;
  host.shape.PortT = 1;
  // A nonzero start value for Top shows that its unchanged pass keeps the distance rather than
  // zeroing it.
  DeEmbDistance[2] = 2e-3;
  host.answers = {"-0.5", ""};
  SpecifydeEmbeddingplane1Click(host);
  EXPECT_EQ(host.captions, (std::vector<std::string>{"Plane reference distance for Left Ports",
                                                     "Plane reference distance for Top Ports"}));
  EXPECT_DOUBLE_EQ(DeEmbDistance[0], 0.5e-3);
  EXPECT_DOUBLE_EQ(DeEmbDistance[2], 2e-3);
  EXPECT_TRUE(ProjectModified());
  EXPECT_TRUE(RefPlaneCheckPending);

  ClearProjectModified();
  host.answers = {"", ""};
  SpecifydeEmbeddingplane1Click(host);
  EXPECT_FALSE(ProjectModified());
}

TEST_F(PlanesTest, BadDistanceEndsTheCommand) {
  FakePlaneHost host;
  host.shape.PortL = 0;
  host.shape.PortR = 1;
  // The first text is no valid expression. The "3" must stay unused: one caption, one message and
  // four zero distances show that the Right pass never opens.
  host.answers = {"1+*", "3"};
  SpecifydeEmbeddingplane1Click(host);
  EXPECT_EQ(host.captions.size(), 1u);
  EXPECT_EQ(DeEmbDistance, (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_EQ(dialogs_.Texts().size(), 1u);
}

// Closed covers: no remark, the log is cleared. An open top: the 2 mm standard box carries other
// modes than the 10 mm enclosure; the remark and hint appear once however often the check runs.
TEST_F(PlanesTest, CutoffCheck) {
  // Seeds the log, so that an empty log afterwards proves the check cleared it.
  LogAdd("old line");
  DeEmbDistance[0] = 1e-3;
  VeriFyDeEmbeddingPlanes();
  EXPECT_TRUE(FmEvents.Memo1.Lines.All().empty());

  EditEnclosureWalls([&](TEnclosureWalls& ew) {
    ew.TopWallClosed = false;
    ew.TopWallOpen = true;
  });
  VeriFyDeEmbeddingPlanes();
  VeriFyDeEmbeddingPlanes();
  const auto& lines = FmEvents.Memo1.Lines.All();
  // Must stop the test on failure, since both lines are indexed below.
  ASSERT_EQ(lines.size(), 2u);
  // Searching back from position 0 can match only at the start, so this tests a prefix; the
  // frequency that follows is not pinned.
  EXPECT_EQ(lines[0].rfind("Remark: de-embedded results could lose accuracy over and near ", 0), 0u);
  EXPECT_NE(lines[0].find(" GHz: the enclosure"), std::string::npos);
  EXPECT_NE(lines[0].find("modes  with respect to the calibration structure for the Left ports"),
            std::string::npos);
  EXPECT_EQ(lines[1], PlaneAccuracyHint);
}

} // namespace quelmar
