// Circuits in the desktop program's project: a new circuit starts from the project's sweep, and a
// circuit made after the project's open belongs to it through its netlist file: the project's
// save names the file, and reopening the project brings the circuit back. Circuits and SPICE
// models whose text changed since they were last opened or saved are offered for saving before
// another project opens and when the program closes.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/frame_host.h"
#include "design/design_project_parts.h"
#include "desktop_fixture.h"
#include "frame/ui/main_window.h"
#include "netdata/circuit_window.h"
#include "netdata/data_browser.h"
#include "netdata/spice_window.h"
#include "netdata/ui/circuit_window.h"
#include "netdata/ui/data_browser_window.h"
#include "netdata/ui/spice_window.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/closing_flow.h"
#include "project/project_commands.h"
#include "project/solver_section_link.h"
#include "project/substrate_window.h"

namespace quelmar {
namespace {

class CircuitProjectTest : public DesktopTest {
protected:
  std::vector<WindowInstaller> Installers() const override {
    return {InstallChartsWindows, InstallNetdataWindows};
  }
  void TearDown() override {
    // The circuit windows and their kind go with the test's frame.
    FmDataBrowser.FormDestroy();
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::CircuitSolver, nullptr);
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::SpiceExtractor, nullptr);
    DesktopTest::TearDown();
  }
  static TFmCircuitDialog* NewCircuit() {
    if (!FmMainWindow.RunCommand("AddCircuitSolver1")) return nullptr;
    const auto& circuits = FmDataBrowser.List(TDocumentKind::CircuitSolver);
    return circuits.empty() ? nullptr : circuits.back()->Circuit();
  }
};

TEST_F(CircuitProjectTest, ANewCircuitStartsFromTheProjectsSweep) {
  ASSERT_TRUE(ToolBOpenClick(CopyExample("microstrip_through")));
  DataForm.EStartf.SetText("1");
  DataForm.EStop.SetText("6");
  DataForm.EStep.SetText("6");
  TFmCircuitDialog* circuit = NewCircuit();
  ASSERT_NE(circuit, nullptr);
  EXPECT_EQ(circuit->EfStart.Text, "1");
  EXPECT_EQ(circuit->EfStop.Text, "6");
  EXPECT_EQ(circuit->EnumPoints.Text, "6");
  EXPECT_EQ(circuit->Cfmin, 1);
  EXPECT_EQ(circuit->cfmax, 6);
  EXPECT_EQ(circuit->cnstep, 6);
  EXPECT_EQ(circuit->LabfStep, "Step 1 GHz");
}

TEST_F(CircuitProjectTest, ACircuitMadeAfterTheOpenSurvivesSaveAndReopen) {
  const std::string project = CopyExample("microstrip_through");
  const std::string netlist = folder_.Path() + "mycirc.net";
  ASSERT_TRUE(ToolBOpenClick(project));
  TFmCircuitDialog* circuit = NewCircuit();
  ASSERT_NE(circuit, nullptr);
  circuit->AddResistor1Click();
  circuit->AddPort1Click();
  circuit->SaveAAs1Click([&](const std::string&) { return netlist; });
  ASSERT_EQ(circuit->fileName, netlist);
  ASSERT_TRUE(Save2Click());
  std::string text;
  ASSERT_EQ(ReadFileBytes(project, text), 0);
  EXPECT_NE(text.find("\r\n//CMDLOADCIRCUIT=" + netlist + "\r\n"), std::string::npos);

  ASSERT_TRUE(ToolBOpenClick(project));
  const auto& circuits = FmDataBrowser.List(TDocumentKind::CircuitSolver);
  ASSERT_EQ(circuits.size(), 1u);
  const TFmCircuitDialog* reopened = circuits.front()->Circuit();
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->fileName, netlist);
  EXPECT_EQ(reopened->Lines().back(), "P 1 ");
  EXPECT_EQ(reopened->Lines()[reopened->Lines().size() - 2], "R 1 0 1.0 kOhm");
  EXPECT_EQ(FmDataBrowser.NodeOf(circuits.front().get())->Text, "mycirc");
  // Saved again, the project names the circuit once.
  ASSERT_TRUE(Save2Click());
  std::string again;
  ASSERT_EQ(ReadFileBytes(project, again), 0);
  EXPECT_EQ(again, text);
}

// Thousands of "//CMDLOADCIRCUIT=" lines naming one netlist open one window; past the circuits a
// project opens, the others get no window but the saved project still names them all, once each;
// a file larger than a netlist may be gets no window and the log says why, naming it, and the
// project keeps naming it too (after the windows), save after save. The browser's tree lists
// every window made.
TEST_F(CircuitProjectTest, ManyCircuitLinesOpenEachNetlistOnceAndTheProjectKeepsNamingThem) {
  const std::string project = CopyExample("microstrip_through");
  const auto netlist = [&](const std::string& name) {
    const std::string path = folder_.Path() + name;
    EXPECT_EQ(SaveFileAtomically(path, "; " + name + "\nR 1 0 50\nP 1\n"), 0);
    return path;
  };
  const std::string big = folder_.Path() + "big.net";
  std::ofstream(big) << "R 1 0 50\n";
  std::filesystem::resize_file(big, kMaxNetlistBytes + 1); // sparse: no disk used
  std::string lines = "//CMDLOADCIRCUIT=" + big + "\r\n";
  const std::string same = netlist("same.net");
  for (int i = 0; i < 3000; ++i)
    lines += "//CMDLOADCIRCUIT=" + same + "\r\n";
  std::vector<std::string> named = {same};
  for (std::size_t i = 0; i < kMaxProjectDocuments; ++i) {
    named.push_back(netlist("c" + std::to_string(i) + ".net"));
    lines += "//CMDLOADCIRCUIT=" + named.back() + "\r\n";
  }
  std::string text;
  ASSERT_EQ(ReadFileBytes(project, text), 0);
  ASSERT_EQ(SaveFileAtomically(project, text + lines), 0);

  const auto circuitFiles = [] {
    std::vector<std::string> files;
    for (const auto& w : FmDataBrowser.List(TDocumentKind::CircuitSolver))
      files.push_back(w->Circuit()->fileName);
    return files;
  };
  FmEvents.Memo1.Lines.Clear();
  ASSERT_TRUE(ToolBOpenClick(project));
  // The large file counts among those the project opens: one window fewer than the bound.
  std::vector<std::string> opened(named.begin(), named.begin() + kMaxProjectDocuments - 1);
  EXPECT_EQ(circuitFiles(), opened);
  const std::vector<std::string>& log = FmEvents.Memo1.Lines.All();
  const auto logged = [&](const std::string& part) {
    return std::count_if(log.begin(), log.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_EQ(logged("The netlist " + big + " is larger than a netlist may be (1 MB)"), 1);
  EXPECT_EQ(logged("Unable to find file " + big), 0); // it was found
  EXPECT_EQ(logged("\"//CMDLOADCIRCUIT=\" than the " + std::to_string(kMaxProjectDocuments) +
                   " it opens: 2 more are not opened"),
            1);
  auto* tree = frame_.Main()->findChild<QTreeWidget*>("TreeView");
  ASSERT_NE(tree, nullptr);
  const auto circuitNodes =
      tree->findItems("c", Qt::MatchStartsWith | Qt::MatchCaseSensitive | Qt::MatchRecursive);
  EXPECT_EQ(circuitNodes.size(), static_cast<qsizetype>(kMaxProjectDocuments - 2)); // c0 .. c97

  const auto saved = [&] {
    EXPECT_TRUE(Save2Click());
    EXPECT_EQ(ReadFileBytes(project, text), 0);
    std::vector<std::string> names;
    for (std::size_t at = 0; (at = text.find("//CMDLOADCIRCUIT=", at)) != std::string::npos;) {
      const std::size_t end = text.find("\r\n", at);
      names.push_back(text.substr(at + 17, end - at - 17));
      at = end;
    }
    return names;
  };
  std::vector<std::string> kept = opened;
  kept.push_back(big);
  kept.insert(kept.end(), named.begin() + kMaxProjectDocuments - 1, named.end());
  EXPECT_EQ(saved(), kept);
  ASSERT_TRUE(ToolBOpenClick(project));
  EXPECT_EQ(circuitFiles(), opened);
  EXPECT_EQ(saved(), kept);
}

TEST_F(CircuitProjectTest, UnsavedCircuitsAndModelsAreOfferedBeforeAnotherProjectAndOnClose) {
  const std::string project = CopyExample("microstrip_through");
  const std::string netlist = folder_.Path() + "kept.net";
  ASSERT_TRUE(ToolBOpenClick(project));
  TFmCircuitDialog* saved = NewCircuit();
  ASSERT_NE(saved, nullptr);
  saved->AddResistor1Click();
  saved->SaveAAs1Click([&](const std::string&) { return netlist; });
  TFmCircuitDialog* edited = NewCircuit();
  ASSERT_NE(edited, nullptr);
  edited->AddCapacitor1Click();
  ASSERT_TRUE(FmDataBrowser.LoadCircuit(netlist)); // its text is the file's: nothing to save
  ASSERT_TRUE(FmMainWindow.RunCommand("AddSpiceModelExtractor1"));
  const auto& models = FmDataBrowser.List(TDocumentKind::SpiceExtractor);
  ASSERT_EQ(models.size(), 1u);
  auto* model = dynamic_cast<SpiceDocument*>(models.front().get());
  ASSERT_NE(model, nullptr);
  model->Window()->Model().SetText("* model");

  const auto questions = [] {
    std::vector<std::string> asked;
    for (const TUnsavedDocument& doc : UnsavedDocumentsOfWindows())
      asked.push_back(UnsavedDocumentQuestion(doc));
    return asked;
  };
  const auto& circuits = FmDataBrowser.List(TDocumentKind::CircuitSolver);
  ASSERT_EQ(circuits.size(), 3u);
  const auto question = [](const std::string& what, TDocumentWindow* w) {
    return what + " " + w->Caption() + " not saved; save now?";
  };
  EXPECT_EQ(questions(), (std::vector<std::string>{question("Circuit", circuits[1].get()),
                                                   question("Spice model", models.front().get())}));
  // Typed into, the loaded netlist is offered too.
  auto* loaded = dynamic_cast<CircuitDocument*>(circuits[2].get());
  ASSERT_NE(loaded, nullptr);
  auto* editor = loaded->Window()->findChild<QPlainTextEdit*>("CircuitDescription");
  ASSERT_NE(editor, nullptr);
  editor->appendPlainText("P 1");
  const std::vector<std::string> expected = {question("Circuit", circuits[1].get()),
                                             question("Circuit", circuits[2].get()),
                                             question("Spice model", models.front().get())};
  EXPECT_EQ(questions(), expected);

  // The program's close asks them after the project's question, and so does the next open.
  auto askedOn = [](const std::function<void()>& road) {
    HeadlessDialogs dialogs; // every question answered No
    DialogService* previous = SetDialogService(&dialogs);
    ClearProjectModified();
    road();
    SetDialogService(previous);
    std::vector<std::string> asked;
    for (const std::string& text : dialogs.Texts())
      if (text.find("not saved; save now?") != std::string::npos) asked.push_back(text);
    return asked;
  };
  EXPECT_EQ(askedOn([] { EXPECT_TRUE(FrameFormClose()); }), expected);
  closing = false; // the test's program goes on
  EXPECT_EQ(askedOn([&] { EXPECT_TRUE(ToolBOpenClick(project)); }), expected);
}

} // namespace
} // namespace quelmar
