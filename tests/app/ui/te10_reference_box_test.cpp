// The x-y chart's "Reference to TE10 Zo" on the desktop program's wiring: hidden and ticked
// until a waveguide calibration is enabled at a port, shown then, and unticking it gives the
// calibrated S parameters without the TE10 reference. With "De-Embedded" ticked as well the trace
// is the de-embedded, calibrated S referred to the TE10 wave impedance at the calibrated port. A
// calibration that does not fit the simulation's frequencies is told as the charts recompute.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "charts/smith_plot.h"
#include "charts/ui/plot_document.h"
#include "charts/ui/smith_document.h"
#include "charts/ui/smith_plot_window.h"
#include "desktop_fixture.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_export.h"
#include "netdata/waveguide_window.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "program_services_scope.h"
#include "project/export_environment.h"
#include "shown_dialogs.h"

namespace quelmar {
namespace {

class Te10ReferenceBoxTest : public DesktopTest {
protected:
  // [m] filled with the example's substrate (relative permittivity 10.2) the guide's cut-off,
  // 2.35 GHz, lies between the second and the third of the computed frequencies 1 .. 6 GHz.
  static constexpr double kWidth = 0.02;
  PlotWindow* FirstChart() {
    for (const auto& w : FmDataBrowser.List(TDocumentKind::RectPlot))
      if (auto* chart = dynamic_cast<PlotDocument*>(w.get())) return chart->Window();
    return nullptr;
  }
  void Solve() {
    ASSERT_TRUE(ToolBOpenClick(CopyExample("microstrip_through")));
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    QApplication::processEvents();
  }
  // An error box at every computed frequency (each times `scale`: 1 fits the simulation) loaded as
  // the calibration of a guide kWidth wide and enabled at port 1.
  void CalibratePort1(double scale = 1) {
    const std::string cal = folder_.Path() + "Cal.y2p";
    {
      std::ofstream out(cal, std::ios::binary);
      out << "# GHZ Y RI R 1\r\n";
      for (const double f : FrequencyList) {
        out << RealText23(f * scale);
        for (const double v : {-0.004, 0.001, 0.006, -0.002, 0.006, -0.002, -0.011, 0.003})
          out << " " << RealText23(v);
        out << "\r\n";
      }
    }
    FmWaveguide.awg = kWidth;
    std::string error;
    FmWaveguide.LoadCalFile(cal, error);
    ASSERT_EQ(error, "");
    FmWaveguide.EnableCalibrationatPort1Click();
    ASSERT_EQ(FmWaveguide.CalibrationOK(), scale == 1);
    QApplication::processEvents();
  }
  static bool AllFinite(const std::vector<double>& v) {
    for (const double x : v)
      if (!std::isfinite(x)) return false;
    return !v.empty();
  }
};

TEST_F(Te10ReferenceBoxTest, ShownOnceACalibrationIsEnabledAndUntickingChangesTheTrace) {
  ASSERT_NO_FATAL_FAILURE(Solve());
  PlotWindow* chart = FirstChart();
  ASSERT_NE(chart, nullptr);
  auto* te10 = chart->findChild<QCheckBox*>("CbTE10");
  ASSERT_NE(te10, nullptr);
  EXPECT_EQ(te10->text(), "Reference to TE10 Zo");
  EXPECT_TRUE(te10->isHidden());
  EXPECT_TRUE(te10->isChecked());

  ASSERT_NO_FATAL_FAILURE(CalibratePort1());
  EXPECT_FALSE(te10->isHidden());
  EXPECT_TRUE(te10->isEnabled());

  TPlotForm1& m = chart->Model();
  ASSERT_EQ(m.CDataSource, 0);
  // The raw results: the calibration and its TE10 reference alone make the difference.
  if (auto* deEmb = chart->findChild<QCheckBox*>("CkDeEmb"); deEmb->isChecked()) deEmb->click();
  const std::vector<double> referred = m.Traces.at(0).Y;
  ASSERT_EQ(referred.size(), FrequencyList.size());
  EXPECT_TRUE(AllFinite(referred));
  te10->click();
  EXPECT_FALSE(m.CbTE10);
  const std::vector<double> plain = m.Traces.at(0).Y;
  ASSERT_EQ(plain.size(), referred.size());
  EXPECT_NE(plain, referred);
  te10->click();
  EXPECT_TRUE(m.CbTE10);

  // Without a calibrated port the box goes again.
  FmWaveguide.EnableCalibrationatPort1Click();
  QApplication::processEvents();
  EXPECT_TRUE(te10->isHidden());
}

// "De-Embedded" and "Reference to TE10 Zo" together: |S11| is the de-embedded, calibrated S
// (50 ohm) with port 1 referred to the guide's TE10 wave impedance and port 2 kept at 50 ohm,
// worked out here from the formulas; below cut-off the reference is imaginary, still finite,
// and the log names each such frequency. A Smith chart shows the same values.
TEST_F(Te10ReferenceBoxTest, DeembeddedTraceIsReferredToTheTE10ImpedanceOfTheCalibratedPort) {
  ASSERT_NO_FATAL_FAILURE(Solve());
  ASSERT_NO_FATAL_FAILURE(CalibratePort1());
  PlotWindow* chart = FirstChart();
  ASSERT_NE(chart, nullptr);
  TPlotForm1& m = chart->Model();
  auto* deEmb = chart->findChild<QCheckBox*>("CkDeEmb");
  ASSERT_TRUE(deEmb->isEnabled());
  if (!deEmb->isChecked()) deEmb->click();
  ASSERT_TRUE(m.CbTE10);
  ASSERT_EQ(m.ComboTypeMatrix, 2); // S
  FmEvents.Memo1.Lines.Clear();
  chart->findChild<QCheckBox*>("CbTE10")->click(); // off and on again: one recomputation each
  chart->findChild<QCheckBox*>("CbTE10")->click();
  const std::vector<double> trace = m.Traces.at(0).Y;
  ASSERT_EQ(trace.size(), FrequencyList.size());
  EXPECT_TRUE(AllFinite(trace));
  int warned = 0; // by the recomputation with the reference
  for (const std::string& line : FmEvents.Memo1.Lines.All())
    warned += line.rfind("Warning: waveguide below cut-off at f ", 0) == 0;

  // The de-embedded, calibrated S at 50 ohm, for every frequency.
  const ExportInputs inputs = CurrentExportInputs(ProjectExportEnvironment());
  ASSERT_EQ(inputs.Setup.n, 2);
  for (const PortReference& p : inputs.Ports)
    ASSERT_TRUE(*p.Zo == (Complesso{50, 0}) && p.ZoExpRe->empty() && p.ZoExpIm->empty());
  TExportRoad road(inputs, true, false, false, 2, kWidth, RoadStyle::Chart);
  ASSERT_EQ(road.Count(), static_cast<int>(trace.size()));
  using C = std::complex<double>;
  const double pi = std::numbers::pi;
  int belowCutOff = 0;
  for (int i = 0; i < road.Count(); ++i) {
    OwnedComplexMatrix S;
    char letter = '?';
    double f = 0;
    ASSERT_TRUE(road.Compute(i, S, letter, f));
    const C s[2][2] = {{{S[0][0].Re, S[0][0].Im}, {S[0][1].Re, S[0][1].Im}},
                       {{S[1][0].Re, S[1][0].Im}, {S[1][1].Re, S[1][1].Im}}};
    // Z = 50 (I + S)(I - S)^-1.
    const C a = 1.0 - s[0][0], b = -s[0][1], c = -s[1][0], d = 1.0 - s[1][1], det = a * d - b * c;
    const C inv[2][2] = {{d / det, -b / det}, {-c / det, a / det}};
    const C plus[2][2] = {{1.0 + s[0][0], s[0][1]}, {s[1][0], 1.0 + s[1][1]}};
    C Z[2][2];
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 2; ++k)
        Z[r][k] = 50.0 * (plus[r][0] * inv[0][k] + plus[r][1] * inv[1][k]);
    // TE10: beta^2 = (2 pi f)^2 eps0 eps mu0 - (pi / a)^2, Zo = 800 pi^2 f[GHz] / beta.
    const double w = 2 * pi * f * 1e9;
    const double beta2 = w * w * 8.854e-12 * inputs.FillingPermittivity * 1.2566370614359173e-06 -
                         (pi / kWidth) * (pi / kWidth);
    const C zo =
        beta2 > 0 ? C(800 * pi * pi * f / std::sqrt(beta2), 0) : C(0, 800 * pi * pi * f / std::sqrt(-beta2));
    belowCutOff += beta2 < 0;
    const C root[2] = {std::sqrt(zo), std::sqrt(C(50, 0))};
    // S' = (z + I)^-1 (z - I), z = R^-1 Z R^-1 with R = diag(sqrt(Zo_i)).
    C z[2][2];
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 2; ++k)
        z[r][k] = Z[r][k] / root[r] / root[k];
    const C pa = z[0][0] + 1.0, pb = z[0][1], pc = z[1][0], pd = z[1][1] + 1.0, pdet = pa * pd - pb * pc;
    const C s11 = (pd * (z[0][0] - 1.0) - pb * z[1][0]) / pdet;
    EXPECT_NEAR(trace[static_cast<std::size_t>(i)], std::abs(s11), 1e-9 * (1 + std::abs(s11))) << "f " << f;
  }
  EXPECT_GT(belowCutOff, 0);
  EXPECT_LT(belowCutOff, road.Count());
  EXPECT_EQ(warned, belowCutOff);

  // A Smith chart reads the same calibration and reference: its S11 has the same magnitudes.
  auto* smithDocument = dynamic_cast<SmithDocument*>(FmDataBrowser.AddSmithChart1Click());
  ASSERT_NE(smithDocument, nullptr);
  TSmithPlot& smith = smithDocument->Window()->Model();
  smith.CkDeEmb = true;
  smith.CbTE10 = true;
  smith.PlotData();
  ASSERT_EQ(smith.Traces.at(0)->Count(), static_cast<int>(trace.size()));
  for (int i = 0; i < smith.Traces[0]->Count(); ++i)
    EXPECT_NEAR(smith.Traces[0]->YAt(i), trace[static_cast<std::size_t>(i)], 1e-12) << i;
}

// A calibration whose frequencies are not the simulation's: while a run goes, the charts'
// recomputations tell it once in the log and show no box; after the run every recomputation the
// user asks for shows it once.
TEST_F(Te10ReferenceBoxTest, AMisfitCalibrationIsLoggedDuringARunAndShownAtEachRecomputationAfterIt) {
  const std::string misfit = "The user required waveguide calibration cannot be performed: calibration data "
                             "are not calculated at the same frequency points of the current e.m. simulation";
  ASSERT_NO_FATAL_FAILURE(Solve());
  ASSERT_NO_FATAL_FAILURE(CalibratePort1(1.5));
  PlotWindow* chart = FirstChart();
  ASSERT_NE(chart, nullptr);
  TPlotForm1& m = chart->Model();
  ASSERT_EQ(m.CDataSource, 0);
  ShownDialogs boxes;
  SetDialogService(&boxes);
  FmEvents.Memo1.Lines.Clear();
  boxes.QueueAnswer(mrYes); // the structure has not changed: compute anyway
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  QApplication::processEvents();
  EXPECT_EQ(boxes.shown,
            std::vector<std::string>{"The structure has not been modified; Start computation anyway?"});
  const std::vector<std::string>& log = FmEvents.Memo1.Lines.All();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [&](const std::string& line) { return line.find(misfit) != std::string::npos; }),
            1);
  for (const int port : {1, 0}) { // the trace's settings changed, twice
    SCOPED_TRACE(port);
    boxes.shown.clear();
    m.ComboPort1 = port;
    m.ComboPort1Change();
    EXPECT_EQ(boxes.shown, std::vector<std::string>{misfit});
  }
  SetDialogService(&dialogs_);
}

// The same calibration after a run, on the chart's own widgets: enabling it at port 1 and each
// change of the panel compute the chart's trace once, and so show the warning once; reopening
// the saved project computes each chart's trace once.
TEST_F(Te10ReferenceBoxTest, AMisfitCalibrationIsShownOncePerChangeOfTheChart) {
  const std::string misfit = "The user required waveguide calibration cannot be performed: calibration data "
                             "are not calculated at the same frequency points of the current e.m. simulation";
  ASSERT_NO_FATAL_FAILURE(Solve());
  ShownDialogs boxes;
  SetDialogService(&boxes);
  const auto shown = [&boxes, &misfit] {
    const auto n = std::count(boxes.shown.begin(), boxes.shown.end(), misfit);
    boxes.shown.clear();
    return n;
  };
  ASSERT_NO_FATAL_FAILURE(CalibratePort1(1.5));
  EXPECT_EQ(shown(), 1) << "port 1 enabled";
  PlotWindow* chart = FirstChart();
  ASSERT_NE(chart, nullptr);
  const auto radio = [chart](const char* text) {
    for (auto* b : chart->findChild<QWidget*>("PartPlotGroup")->findChildren<QRadioButton*>())
      if (b->text() == text) return b;
    return static_cast<QRadioButton*>(nullptr);
  };
  const struct {
    const char* change;
    std::function<void()> act;
  } changes[] = {
      {"dB", [chart] { chart->findChild<QCheckBox*>("CheckDB")->click(); }},
      {"Re", [&radio] { radio("Re")->click(); }},
      {"Im", [&radio] { radio("Im")->click(); }},
      {"Mag", [&radio] { radio("Mag")->click(); }},
      {"measurement",
       [chart] {
         auto* measurement = chart->findChild<QComboBox*>("ComboTypeMatrix");
         measurement->setCurrentIndex(MeasZ);
         emit measurement->activated(MeasZ);
       }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    c.act();
    QApplication::processEvents();
    EXPECT_EQ(shown(), 1);
  }
  // A chart added computes its trace once, whatever its set-up goes through; reopened with a Smith
  // chart beside the x-y chart: one box for each chart's trace.
  ASSERT_NE(FmDataBrowser.AddSmithChart1Click(), nullptr);
  QApplication::processEvents();
  EXPECT_EQ(shown(), 1) << "Smith chart added";
  const std::string project = ProjectFileName;
  ASSERT_TRUE(Save2Click());
  boxes.QueueAnswer(mrOk); // load the saved results
  ASSERT_TRUE(ToolBOpenClick(project));
  QApplication::processEvents();
  EXPECT_EQ(shown(), 2) << "project reopened";
  auto* smith = dynamic_cast<SmithDocument*>(FmDataBrowser.First(TDocumentKind::SmithPlot));
  ASSERT_NE(smith, nullptr);
  EXPECT_EQ(smith->Window()->Model().Traces.at(0)->Count(), static_cast<int>(FrequencyList.size()));
  EXPECT_EQ(FirstChart()->Model().Traces.at(0).X.size(), FrequencyList.size());
  ASSERT_NE(FmDataBrowser.AddRectangularNetworkPlot1Click(), nullptr);
  QApplication::processEvents();
  EXPECT_EQ(shown(), 1) << "x-y chart added";
  SetDialogService(&dialogs_);
}

} // namespace
} // namespace quelmar
