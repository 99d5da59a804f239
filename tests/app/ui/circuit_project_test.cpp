// Circuits in the desktop program's project: a new circuit starts from the project's sweep, and a
// circuit made after the project's open belongs to it through its netlist file: the project's
// save names the file, and reopening the project brings the circuit back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "netdata/circuit_window.h"
#include "netdata/data_browser.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/files.h"
#include "project/project_commands.h"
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

} // namespace
} // namespace quelmar
