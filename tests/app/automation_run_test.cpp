// End to end through the automation server: a microstrip line defined by the host's calls is
// simulated, and its Y matrices equal those of the same structure saved as a project and computed
// by the unattended command line.
#include <algorithm>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/automation_open_project.h"
#include "automation/orlix_server.h"
#include "frame_fixture.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "platform/message_log.h"
#include "solver/run_reports.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

class RecordingDialog : public IMWOStatusDlg {
public:
  int Logs = 0;
  std::int32_t AddLogText(const std::string&) override { return ++Logs, 0; }
  std::int32_t SetCompositeGaugeText(const std::string&) override { return 0; }
  std::int32_t IncrementCurrentTask() override { return 0; }
  std::int32_t EndCurrentTask() override { return 0; }
};

// Y of every frequency of a Touchstone file in real-imaginary form ("# GHz Y RI").
std::vector<std::vector<std::complex<double>>> ReadTouchstoneY(const std::string& file, int ports) {
  std::ifstream in(file);
  std::string line, numbers;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '!') continue;
    if (line[0] == '#') {
      EXPECT_NE(line.find("RI"), std::string::npos) << line;
      continue;
    }
    numbers += line + " ";
  }
  std::istringstream values(numbers);
  std::vector<std::vector<std::complex<double>>> all;
  double f = 0;
  while (values >> f) {
    std::vector<std::complex<double>> y;
    for (int k = 0; k < ports * ports; ++k) {
      double re = 0, im = 0;
      values >> re >> im;
      y.emplace_back(re, im);
    }
    all.push_back(y);
  }
  return all;
}

// Serving a host leaves the program in embedded mode with the host's frequency list; later tests
// start from a user's program.
class AutomationRunTest : public FrameTest {
protected:
  void TearDown() override {
    EmbeddedMode = false;
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.UserFrequencyList.clear(); });
    FrameTest::TearDown();
  }
};

TEST_F(AutomationRunTest, HostDefinedMicrostripGivesTheYOfTheSameProjectRunUnattended) {
  TOpenProject project;
  TOrlix server(project);
  std::int32_t air = -1, sub = -1, metal = -1, spec = -1, index = -1;
  ASSERT_EQ(server.SetDocName("line"), S_OK);
  ASSERT_EQ(server.SetFrequencies(3, {1e9, 2e9, 3e9}), S_OK);
  ASSERT_EQ(server.StructureDefinitionBegin(), S_OK);
  ASSERT_EQ(server.DefineScale(1e-6, 1e-6, 1e-6), S_OK);
  ASSERT_EQ(server.AddMaterial("Air", 0, MP_Er, MT_Dielectric, 1, {1.0}, air), S_OK);
  ASSERT_EQ(server.AddMaterial("Duroid", 0, MP_Er, MT_Dielectric, 1, {2.2}, sub), S_OK);
  ASSERT_EQ(server.AddMaterial("PEC", 0xC0C000, 0, MT_PEC_Cond, 0, {}, metal), S_OK);
  ASSERT_EQ(server.AddMeshingSpec(MS_Default, spec), S_OK);
  ASSERT_EQ(server.AddDielectricLayer(SP_MatlIndex | SP_Thickness, 2, {air, 2000}, index), S_OK);
  ASSERT_EQ(server.AddDielectricLayer(SP_MatlIndex | SP_Thickness, 2, {sub, 500}, index), S_OK);
  ASSERT_EQ(server.AddEnclosure(4000, 2000, 32, 32), S_OK);
  ASSERT_EQ(server.AddBoundary(EB_Up, metal, index), S_OK);
  ASSERT_EQ(server.AddBoundary(EB_Down, metal, index), S_OK);
  const std::int32_t shapeBits = SP_MatlIndex | SP_MeshIndex | SP_LayerIndex;
  ASSERT_EQ(server.AddPlanarShape(shapeBits, 3, {metal, spec, 1}, 4, {0, 4000, 4000, 0},
                                  {850, 850, 1150, 1150}, index),
            S_OK);
  const std::int32_t portBits = shapeBits | SP_MatrixIndex;
  ASSERT_EQ(server.AddPlanarExtensionPort(portBits, 4, {metal, spec, 1, 2}, {4000, 4000}, {850, 1150}, index),
            S_OK);
  ASSERT_EQ(server.AddPlanarExtensionPort(portBits, 4, {metal, spec, 1, 1}, {0, 0}, {850, 1150}, index),
            S_OK);
  ASSERT_EQ(server.StructureDefinitionEnd(), S_OK);
  ASSERT_TRUE(server.PortMessages.empty());
  std::int32_t ports = 0;
  ASSERT_EQ(server.GetPortCount(ports), S_OK);
  ASSERT_EQ(ports, 2);

  // The de-embedded results are an export of the whole sweep: reading them back builds it once
  // per read, whatever the number of frequencies (entry by entry, a long sweep cost its square).
  int exports = 0;
  const auto environment = NetdataServices.ExportEnvironmentNow;
  NetdataServices.ExportEnvironmentNow = [&] {
    ++exports;
    return environment();
  };
  struct Restore {
    std::function<ExportEnvironment()> saved;
    ~Restore() { NetdataServices.ExportEnvironmentNow = saved; }
  } restore{environment};
  RecordingDialog dialog;
  ASSERT_EQ(server.Simulate(&dialog), S_OK);
  const int exportsOfTheRun = exports;
  std::vector<std::complex<double>> all;
  ASSERT_EQ(server.GetAllYMatrix(3, 2, all), S_OK);
  EXPECT_EQ(exports - exportsOfTheRun, 1);
  ASSERT_EQ(all.size(), 12u);
  std::int32_t state = 0;
  ASSERT_EQ(server.GetSolutionState(state), S_OK);
  ASSERT_EQ(state, 7);
  // The host saved the solved project: reading its results leaves it saved.
  project.SetProjectModified(false);
  // One frequency's matrix is computed for that frequency alone: no de-embedded sweep is built.
  ListCalibratedMatrices.clear();
  std::vector<std::vector<std::complex<double>>> hosted(3);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(server.GetYMatrix(k, 2, hosted[static_cast<size_t>(k)]), S_OK);
    EXPECT_TRUE(std::equal(hosted[static_cast<size_t>(k)].begin(), hosted[static_cast<size_t>(k)].end(),
                           all.begin() + 4 * k));
  }
  EXPECT_TRUE(ListCalibratedMatrices.empty());
  EXPECT_EQ(server.IsDirty(), S_FALSE);

  // The same structure as a project file, computed by "/R".
  ASSERT_EQ(server.SetSaveVersion(14, 13), S_OK);
  std::ostringstream bytes;
  ASSERT_EQ(server.Save(bytes, true), S_OK);
  EXPECT_NE(bytes.str().find("//VER=12.1.4 As server in MWO 14"), std::string::npos);
  // The project the host keeps names its result files after the document, files that are there:
  // reopened from the host's bytes, it finds every one of them.
  std::istringstream lines(bytes.str());
  int named = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("//RESULTSFILE=", 0) != 0) continue;
    const std::string name = line.substr(31, line.find_last_not_of('\r') - 30);
    EXPECT_EQ(name.find('~'), std::string::npos) << name;
    EXPECT_NE(name.find("line."), std::string::npos) << name;
    EXPECT_TRUE(std::filesystem::exists(server.Folder().FileFor(name))) << name;
    ++named;
  }
  EXPECT_GE(named, 2);
  FmEvents.Memo1.Lines.Clear();
  std::istringstream reopen(bytes.str());
  ASSERT_EQ(server.Load(reopen), S_OK);
  for (const std::string& logged : FmEvents.Memo1.Lines.All())
    EXPECT_EQ(logged.find("missing"), std::string::npos) << logged;
  const std::string file = folder_.Path() + "/line.kvx";
  std::ofstream(file, std::ios::binary) << bytes.str();
  ASSERT_EQ(FrameRunCommandLine({file, "/R"}), 0);
  std::string touchstone;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // De-embedding is on and both walls carry ports: the host gets the de-embedded matrices.
    if (ext == ".y2p" && entry.path().filename().string().rfind("DeembY", 0) == 0)
      touchstone = entry.path().string();
  }
  ASSERT_FALSE(touchstone.empty());
  const auto unattended = ReadTouchstoneY(touchstone, 2);
  ASSERT_EQ(unattended.size(), 3u);
  for (size_t k = 0; k < 3; ++k)
    for (size_t i = 0; i < 4; ++i)
      EXPECT_LE(std::abs(hosted[k][i] - unattended[k][i]), 1e-9 * std::abs(unattended[k][i]))
          << "frequency " << k << " entry " << i;
  // Both ports placed on their own walls: a reciprocal two-port, alike at both ends within the
  // mesh's asymmetry.
  EXPECT_LE(std::abs(hosted[0][1] - hosted[0][2]), 1e-6 * std::abs(hosted[0][1]));
  EXPECT_LE(std::abs(hosted[0][0] - hosted[0][3]), 2e-2 * std::abs(hosted[0][0]));
}

// The value of a project text's "KEY=" line, "" when it has none.
std::string KeyLine(const std::string& project, const std::string& key) {
  std::istringstream lines(project);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(0, line.find_last_not_of('\r') + 1);
  return {};
}

// A host that loads a project and sets the project's own frequencies computes the project as it
// stands: the cells keep their sizes and the mode counts theirs, so the host's Y is the Y that
// "/R" computes for the same file, and the project the host saves computes the same again.
TEST_F(AutomationRunTest, HostSettingTheProjectsOwnFrequenciesGetsTheYOfTheUnattendedRun) {
  const std::string example = std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx";
  std::ifstream in(example, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const std::string file = folder_.Path() + "/through.kvx";
  std::filesystem::copy_file(example, file);
  ASSERT_EQ(FrameRunCommandLine({file, "/R"}), 0);
  const auto unattended = ReadTouchstoneY(folder_.Path() + "/DeembYthrough.y2p", 2);
  ASSERT_EQ(unattended.size(), 6u); // 1 to 6 GHz
  std::ifstream savedIn(file, std::ios::binary);
  const std::string saved{std::istreambuf_iterator<char>(savedIn), {}};

  TOpenProject project;
  TOrlix server(project);
  std::istringstream load(bytes);
  ASSERT_EQ(server.Load(load), S_OK);
  std::vector<std::pair<double, double>> cells;
  for (const auto& shape : ListaOggetti)
    cells.emplace_back(shape->FracLambdax, shape->FracLambdaz);
  ASSERT_EQ(server.SetFrequencies(6, {1e9, 2e9, 3e9, 4e9, 5e9, 6e9}), S_OK);
  RecordingDialog dialog;
  ASSERT_EQ(server.Simulate(&dialog), S_OK);
  std::vector<std::complex<double>> all;
  ASSERT_EQ(server.GetAllYMatrix(6, 2, all), S_OK);
  ASSERT_EQ(all.size(), 24u);
  for (size_t k = 0; k < 6; ++k)
    for (size_t i = 0; i < 4; ++i)
      EXPECT_LE(std::abs(all[4 * k + i] - unattended[k][i]), 1e-9 * std::abs(unattended[k][i]))
          << "frequency " << k << " entry " << i;

  ASSERT_EQ(ListaOggetti.size(), cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(ListaOggetti[i]->FracLambdax, cells[i].first) << i;
    EXPECT_EQ(ListaOggetti[i]->FracLambdaz, cells[i].second) << i;
  }
  std::ostringstream hosted;
  ASSERT_EQ(server.Save(hosted, true), S_OK);
  for (const std::string key : {"NMAX", "MMAX", "FMIN", "FMAX"})
    EXPECT_EQ(KeyLine(hosted.str(), key), KeyLine(saved, key)) << key;
}

// A host's list in its own order spans the sweep from its lowest to its highest entry, as the same
// list sorted does: the cells and the modes are made for the highest frequency. The last entry set
// the stop (6.5 GHz, below the start), with "fmax MUST be greater than fmin", and the mesh was made
// for it: 7 GHz then differed by 0.7 % from the sorted list's.
TEST_F(AutomationRunTest, AHostsListInItsOwnOrderIsMeshedForItsHighestFrequency) {
  const std::string example = std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx";
  std::ifstream in(example, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  struct Sweep {
    double fMin = 0, fMax = 0;
    int nMaxApp = 0, mMaxApp = 0;
    std::vector<std::pair<double, double>> cells;
  };
  const auto sweepOf = [&](const std::vector<double>& hz) {
    TOpenProject project;
    TOrlix server(project);
    std::istringstream load(bytes);
    EXPECT_EQ(server.Load(load), S_OK);
    dialogs_.Clear();
    FmEvents.Memo1.Lines.Clear();
    EXPECT_EQ(server.SetFrequencies(static_cast<std::int32_t>(hz.size()), hz), S_OK);
    for (const std::string& text : dialogs_.Texts())
      EXPECT_EQ(text.find("fmax MUST"), std::string::npos) << text;
    for (const std::string& line : FmEvents.Memo1.Lines.All())
      EXPECT_EQ(line.find("fmax MUST"), std::string::npos) << line;
    Sweep s{FMinGHz, FMaxGHz, NMaxApp, MMaxApp, {}};
    for (const auto& shape : ListaOggetti)
      s.cells.emplace_back(shape->FracLambdax, shape->FracLambdaz);
    return s;
  };
  const Sweep sorted = sweepOf({6e9, 6.5e9, 7e9});
  const Sweep unsorted = sweepOf({7e9, 6e9, 6.5e9});
  EXPECT_EQ(sorted.fMin, 6);
  EXPECT_EQ(sorted.fMax, 7);
  EXPECT_EQ(unsorted.fMin, sorted.fMin);
  EXPECT_EQ(unsorted.fMax, sorted.fMax);
  EXPECT_EQ(unsorted.nMaxApp, sorted.nMaxApp);
  EXPECT_EQ(unsorted.mMaxApp, sorted.mMaxApp);
  EXPECT_EQ(unsorted.cells, sorted.cells);
}

// Ports of a defined structure are attached directly, not by arming the editor's tools; each kind
// must come out as the tool's click at the same point makes it.
TEST_F(AutomationRunTest, DefinedPortsAreThoseTheEditorsToolsPlaceAtTheSamePoints) {
  TOpenProject project;
  TDefinedStructure s = project.NewProject(folder_.Path() + "/ports.kvx", "ports");
  const auto rectangle = [&](double x0, double z0, double x1, double z1) {
    TDefinedShape d;
    d.Rectangle = true;
    d.DLayer = 2;
    d.Points = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    d.Posx = x0, d.Posy = z0, d.Dimx = x1 - x0, d.Dimz = z1 - z0;
    s.Shapes.push_back(d);
  };
  const double X = s.BoxDimX, Z = s.BoxDimZ;
  rectangle(0, 0.4 * Z, 0.3 * X, 0.6 * Z);       // on the left wall only
  rectangle(0.4 * X, 0.1 * Z, 0.6 * X, 0.3 * Z); // inside
  rectangle(0.4 * X, 0.7 * Z, 0.6 * X, 0.9 * Z); // inside
  rectangle(0.7 * X, 0.4 * Z, X, 0.6 * Z);       // on the right wall only
  using K = TDefinedPort::Kinds;
  s.Ports = {{K::Edge, 0, TPortSide::Left, false, 0},
             {K::Via, 0, TPortSide::Left, false, 0},
             {K::InternalH, 1, TPortSide::Left, false, 0.1 * X},
             {K::InternalV, 2, TPortSide::Left, true, 0.1 * Z},
             {K::Edge, 3, TPortSide::Right, false, 0}};
  project.Install(s);
  ASSERT_EQ(ListaPorte.size(), s.Ports.size());
  const auto fields = [](const TMyShape& shape, const TEdgePort& p) {
    std::ostringstream o;
    o << p.Left << " " << p.Top << " " << p.Layer << " " << p.Horizontal << " " << p.Orientation << " "
      << p.PosInHostCond << " " << static_cast<int>(p.kind) << " " << p.Hint << " | " << shape.PortL
      << shape.PortR << shape.PortT << shape.PortB << shape.ViaPort << shape.InternalPortH
      << shape.InternalPortV;
    return o.str();
  };
  std::vector<std::string> direct;
  for (size_t i = 0; i < s.Ports.size(); ++i)
    direct.push_back(fields(*ListaOggetti[static_cast<size_t>(s.Ports[i].Shape)], *ListaPorte[i]));

  ListaPorte.clear();
  for (auto& shape : ListaOggetti)
    shape->PortL = shape->PortR = shape->PortT = shape->PortB = shape->ViaPort = shape->InternalPortH =
        shape->InternalPortV = -1;
  for (size_t i = 0; i < s.Ports.size(); ++i) {
    const TDefinedPort& d = s.Ports[i];
    TMyShape& shape = *ListaOggetti[static_cast<size_t>(d.Shape)];
    CurrentDLayer = shape.DLayer;
    int x = shape.Width / 2;
    if (d.Kind == K::Edge) {
      FmEditShape.AddPort1Click();
      x = d.Side == TPortSide::Left ? 0 : shape.Width;
    } else if (d.Kind == K::Via) {
      FmEditShape.ToolBAddViaPortClick();
    } else if (d.Kind == K::InternalH) {
      FmEditShape.ToolBAddInternalHPortClick();
    } else {
      FmEditShape.ToolBAddInternalVPortClick();
    }
    ASSERT_TRUE(FmEditShape.AddPort(shape, x, shape.Height / 2)) << i;
    if (d.Kind == K::InternalH || d.Kind == K::InternalV) {
      ListaPorte.back()->Orientation = d.Orientation;
      ListaPorte.back()->PosInHostCond = d.PosInHostCond;
    }
  }
  RedrawLayout(true); // as Install ends: the drawing places the markers
  for (size_t i = 0; i < s.Ports.size(); ++i)
    EXPECT_EQ(direct[i], fields(*ListaOggetti[static_cast<size_t>(s.Ports[i].Shape)], *ListaPorte[i])) << i;
}

} // namespace
} // namespace quelmar
