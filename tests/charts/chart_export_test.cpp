#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/chart_export.h"
#include "netdata/net_conversions.h"
#include "netdata/network_store.h"
#include "netdata/stored_results.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"

#include "chart_fixture.h"
#include "run_verdict.h"
#include "scikit_rf.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;

// A 2-port of the current simulation at 1, 2 and 3 GHz, ports at 50 ohm, no standards.
class ChartExportTest : public ChartTest {
protected:
  void SetUp() override {
    ChartTest::SetUp();
    // The results of a finished run of the structure as it stands.
    ProjectResults.ResultsAvailable = true;
    TRunVerdictForTests::SetResultsValid(true);
    env.Inputs = [this](const ExportEnvironment& ex) {
      ExportInputs in;
      in.Setup.n = 2;
      ShapePorts a, b;
      a.ViaPort = 0;
      b.ViaPort = 1;
      in.Setup.Shapes = {a, b};
      for (auto& p : ports)
        in.Ports.push_back({&p.zo, &p.re, &p.im});
      in.Env = ex;
      return in;
    };
    for (int k = 0; k < 3; ++k) {
      OwnedComplexMatrix y(2, 2);
      y[0][0] = {0.03 + 0.001 * k, 0.01};
      y[0][1] = {-0.01, 0.002 * k};
      y[1][0] = {-0.012, 0.002 * k};
      y[1][1] = {0.02, -0.01 - 0.001 * k};
      InsertResultMatrix(1.0 + k, k, y.Get(), 2);
    }
    dir = temp.Dir();
  }
  void TearDown() override {
    TRunVerdictForTests::SetResultsValid(false);
    ChartTest::TearDown();
  }
  struct Port {
    Complesso zo{50, 0};
    std::string re, im;
  };
  Port ports[2];
  TraceEnvironment env;
  TempFolder temp;
  fs::path dir;
};

TEST_F(ChartExportTest, TheFileFollowsTheMeasurementAndReadsBackInScikitRf) {
  if (!scikit_rf::Present()) GTEST_SKIP() << "python3-scikit-rf is not installed";
  struct Case {
    int measurement;
    std::string extension;
    char kind;
  } cases[] = {{MeasQ, "y2p", 'y'}, {MeasZ, "z2p", 'z'}, {MeasS, "s2p", 's'}};
  for (const Case& c : cases) {
    EXPECT_EQ(ExportExtension(c.measurement, 2), c.extension);
    const std::string file = (dir / ("chart." + c.extension)).string();
    ExportChartSimulation(file, c.measurement, false, false, true, env);
    scikit_rf::ReadBack read;
    ASSERT_TRUE(scikit_rf::Read(file, read)) << file;
    EXPECT_EQ(read.parameter, std::string(1, c.kind));
    ASSERT_EQ(read.freqs, (std::vector<double>{1e9, 2e9, 3e9})) << file;
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(read.matrices[k].size(), 4u);
      // What the file should hold: Y as stored, Z its inverse, S at 50 ohm.
      OwnedComplexMatrix expect = OwnedComplexMatrix::CopyOf(ListRawMatrices[k].Get(), 2, 2);
      if (c.kind == 'z') {
        std::uint8_t err = 0;
        OwnedComplexMatrix z(2, 2);
        ComplexMatrixInverse(2, ListRawMatrices[k].Get(), z.Get(), err);
        expect = std::move(z);
      } else if (c.kind == 's') {
        PComplexMatrix s = expect.Get();
        ConvertYToS(s, ListRawMatrices[k].Get(), 2, {50, 0});
      }
      for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 2; ++col) {
          const cd got = read.matrices[k][r * 2 + col];
          EXPECT_NEAR(got.real(), expect[r][col].Re, 1e-12 * std::abs(got) + 1e-15) << file << k << r << col;
          EXPECT_NEAR(got.imag(), expect[r][col].Im, 1e-12 * std::abs(got) + 1e-15) << file << k << r << col;
        }
    }
  }
}

// An S file is read as referred to the resistance its option line states: a peer recovers the
// solved Y from it only when that is the reference the values were converted with.
// Results held for the structure as it stands are exported; once it is edited the export is
// refused before a file is chosen, with that cause; with no results, with the cause that there
// are none.
TEST_F(ChartExportTest, OutOfDateResultsAreRefusedBeforeAFileIsChosen) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  EXPECT_FALSE(RefuseExportWithoutResults());
  TRunVerdictForTests::SetResultsValid(false);
  EXPECT_TRUE(RefuseExportWithoutResults());
  EmptySimulationLists();
  EXPECT_TRUE(RefuseExportWithoutResults());
  SetDialogService(previous);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{ResultsOutOfDateText, NoResultsToExportText}));
}

TEST_F(ChartExportTest, AnSFileStatesTheReferenceOfItsValues) {
  if (!scikit_rf::Present()) GTEST_SKIP() << "python3-scikit-rf is not installed";
  const std::string script = (dir / "read_y.py").string();
  std::ofstream(script) << "import sys, warnings; warnings.filterwarnings('ignore')\n"
                           "import numpy, skrf\n"
                           "n = skrf.Network(sys.argv[1])\n"
                           "print('z0', repr(n.z0[0][0].real), repr(n.z0[0][1].real))\n"
                           "for k in range(len(n.f)):\n"
                           // Z = sqrt(R) (I + S) (I - S)^-1 sqrt(R) for real references R.
                           "  r = numpy.diag(numpy.sqrt(n.z0[k].real)); i = numpy.eye(2)\n"
                           "  y = numpy.linalg.inv(r @ (i + n.s[k]) @ numpy.linalg.inv(i - n.s[k]) @ r)\n"
                           "  for a in range(2):\n"
                           "    for c in range(2): print(repr(y[a][c].real), repr(y[a][c].imag))\n";
  struct Case {
    double zo1, zo2;
    const char* optionLine;
    bool peerRecoversY; // the ports share one real reference, which the option line states
  } cases[] = {{25, 25, "# GHZ S RI R 25", true},
               {50, 50, "# GHZ S RI R 50", true},
               {75.5, 75.5, "# GHZ S RI R 75.5", true},
               {25, 50, "# GHZ S RI R 50", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.optionLine);
    ports[0].zo = {c.zo1, 0};
    ports[1].zo = {c.zo2, 0};
    FmEvents.Memo1.Lines.Clear();
    const std::string file = (dir / "reference.s2p").string();
    ExportChartSimulation(file, MeasS, false, false, false, env);
    std::string bytes;
    ASSERT_EQ(ReadFileBytes(file, bytes), 0);
    EXPECT_EQ(bytes.substr(0, bytes.find('\r')), c.optionLine);
    // Differing references cannot be stated: the values stay referred to each port's own, and
    // the log says so.
    EXPECT_EQ(FmEvents.Memo1.Lines.Count(), c.peerRecoversY ? 0 : 1);
    if (!c.peerRecoversY) continue;

    std::FILE* pipe = ::popen(("/usr/bin/python3 " + script + " " + file + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
      text.append(buffer, got);
    ASSERT_EQ(::pclose(pipe), 0) << text;
    std::istringstream in(text.substr(text.find("z0 ")));
    std::string word;
    double z1 = 0, z2 = 0;
    in >> word >> z1 >> z2;
    EXPECT_EQ(z1, c.zo1);
    EXPECT_EQ(z2, c.zo2);
    for (int k = 0; k < 3; ++k)
      for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 2; ++col) {
          double re = 0, im = 0;
          ASSERT_TRUE(in >> re >> im);
          const Complesso y = ListRawMatrices[k][r][col];
          EXPECT_NEAR(re, y.Re, 1e-12) << k << r << col;
          EXPECT_NEAR(im, y.Im, 1e-12) << k << r << col;
        }
  }
}

TEST_F(ChartExportTest, AFailedWriteLeavesTheOldFileWhole) {
  const std::string file = (dir / "kept.s2p").string();
  ASSERT_EQ(SaveFileAtomically(file, "old contents\r\n"), 0);
  // A file-size limit below one frequency's lines: the write fails part-way (as on a full disk)
  // and the old target stays as it was.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 200;
  ::setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(ExportChartSimulation(file, MeasS, false, false, true, env), std::runtime_error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  std::string bytes;
  ASSERT_EQ(ReadFileBytes(file, bytes), 0);
  EXPECT_EQ(bytes, "old contents\r\n");
}

TEST_F(ChartExportTest, MacroModelFileNameAlwaysEndsInTheYExtension) {
  EXPECT_EQ(ExportExtension(MeasVSWR, 4), "y4p"); // every measurement but Z and S exports Y
  EXPECT_EQ(MacroModelFileName("/p/model.txt", 3), "/p/model.y3p");
  EXPECT_EQ(MacroModelFileName("/p/model", 2), "/p/model.y2p");
  EXPECT_EQ(MacroModelFileName("/p.d/model.Y2P", 2), "/p.d/model.y2p");
}

} // namespace
} // namespace quelmar
