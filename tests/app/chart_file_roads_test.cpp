// The project's chart file (".gos") on the roads that write and read it: what a save of a project
// without ports writes is read back without a word, and a save that fails leaves the chart file,
// and the other side files, as they were, naming the user's file that stood in its way.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/description_window.h"
#include "charts/measurements.h"
#include "design/batch_planner.h"
#include "desktop_chart.h"
#include "editor/edit_shape_window.h"
#include "frame_host_fixture.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "platform/files.h"
#include "project/project_commands.h"
#include "target_kinds.h"

namespace quelmar {
namespace {

class ChartFileRoads : public FrameHostTest {
protected:
  void SetUp() override {
    FrameHostTest::SetUp();
    FmBatchPlanner = TFmBatchPlanner{};
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot,
                                       [](TDocumentKind) { return std::make_unique<DesktopChart>(); });
    FmDataBrowser.RemoveAllGraphics();
  }
  void TearDown() override {
    FmBatchPlanner = TFmBatchPlanner{};
    FormDescription.Clear();
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
    FmDataBrowser.RemoveAllGraphics();
    FrameHostTest::TearDown();
  }
  // The de-embedded through line, one frequency, in a folder of its own.
  std::string Project(const std::string& folderName) {
    const std::string folder = folder_.Path() + "/" + folderName + "/";
    std::filesystem::create_directory(folder);
    std::string text;
    EXPECT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", text),
              0);
    text.replace(text.find("NSTEP=6"), 7, "NSTEP=1");
    std::ofstream(folder + "p.kvx", std::ios::binary) << text;
    return folder + "p.kvx";
  }
  static TPlotForm1& Graph1() {
    auto* chart = dynamic_cast<DesktopChart*>(FmDataBrowser.First(TDocumentKind::RectPlot));
    EXPECT_NE(chart, nullptr);
    return chart->form;
  }
  // Everything the user was told: the boxes and the log.
  std::string Told() const {
    std::string all;
    for (const std::string& text : dialogs_.Texts())
      all += text + "\n";
    for (const std::string& line : FmEvents.Memo1.Lines.All())
      all += line + "\n";
    return all;
  }
};

std::string Bytes(const std::string& path) {
  std::string bytes;
  EXPECT_EQ(ReadFileBytes(path, bytes), 0) << path;
  return bytes;
}

// The line that carries both ports deleted (the Delete key on the selected strip) and the project
// saved with Ctrl+S: its chart file names no port (-1). The desktop's reopen and a batch entry read
// it without a word, and Graph 1's axis names no port either.
TEST_F(ChartFileRoads, AProjectWithoutPortsReadsItsChartFileBackWithoutAWord) {
  const std::string project = Project("no ports");
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  TFmEditShape::SetShapeSelected(*ListaOggetti.front(), true);
  FmEditShape.FormKeyDown(46, 0);
  ASSERT_TRUE(ListaOggetti.empty());
  ASSERT_TRUE(ListaPorte.empty());
  ASSERT_FALSE(Graph1().SettingToTrace.empty());
  EXPECT_EQ(QuantityCaption(Graph1().SettingToTrace[0]), "|S|");
  ASSERT_TRUE(FmMainWindow.RunCommand("Save2"));
  const std::string gos = ChangeFileExt(project, ".gos");
  ASSERT_NE(Bytes(gos).find("\r\n//FROMPORT=-1\r\n"), std::string::npos);

  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  dialogs_.Clear();
  FmEvents.Memo1.Lines.Clear();
  ASSERT_TRUE(ToolBOpenClick(project));
  EXPECT_EQ(Told().find("Invalid format"), std::string::npos) << Told();
  EXPECT_EQ(QuantityCaption(Graph1().SettingToTrace.at(0)), "|S|");

  dialogs_.Clear();
  FmEvents.Memo1.Lines.Clear();
  FmBatchPlanner.fileList = {project};
  FmBatchPlanner.BRunClick();
  std::string summary;
  for (const std::string& line : FmBatchPlanner.Memo1)
    summary += line + "\n";
  EXPECT_EQ(summary.find("Invalid format"), std::string::npos) << summary;
  EXPECT_EQ(Told().find("Invalid format"), std::string::npos) << Told();
}

// After a sound run the charts and the description are changed, and a FIFO stands at the left
// standard's name: the save fails, its box names that file and why ("DLYp.y2p is not a regular
// file"), never the run's hidden file, and the chart file and the description are as the last
// save left them. Once the FIFO is gone, the same save writes them.
TEST_F(ChartFileRoads, ASaveThatFailsLeavesTheChartFileAndNamesTheUsersFile) {
  const std::string project = Project("fifo");
  const std::string gos = ChangeFileExt(project, ".gos"), des = ChangeFileExt(project, ".des");
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  FormDescription.SetText("First line of my notes");
  ASSERT_TRUE(FmMainWindow.RunCommand("Save2"));
  const std::string gosBefore = Bytes(gos), desBefore = Bytes(des);

  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  TPlotForm1& graph = Graph1();
  graph.CheckDB = !graph.CheckDB;
  graph.SetSettingToTrace();
  FormDescription.SetText("new note");
  const std::string fifo = ExtractFilePath(project) + "DLYp.y2p";
  if (const std::string why = MakeTarget(TTargetKind::Fifo, fifo); !why.empty())
    GTEST_SKIP() << "no FIFO here: " << why;
  dialogs_.Clear();
  EXPECT_FALSE(Save2Click());
  const std::string told = Told();
  EXPECT_NE(told.find(fifo + " is not a regular file"), std::string::npos) << told;
  EXPECT_EQ(told.find(".~run"), std::string::npos) << told;
  EXPECT_EQ(Bytes(gos), gosBefore);
  EXPECT_EQ(Bytes(des), desBefore);

  RemoveTarget(fifo);
  ASSERT_TRUE(Save2Click()) << Told();
  EXPECT_NE(Bytes(gos), gosBefore);
  EXPECT_NE(Bytes(des).find("new note"), std::string::npos);
}

} // namespace
} // namespace quelmar
