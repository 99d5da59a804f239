#include "design/ui/design_windows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "charts/chart_services.h"
#include "charts/ui/plot_document.h"
#include "design/adaptive_sweep.h"
#include "design/batch_planner.h"
#include "design/interpolated_data_set.h"
#include "design/macro_model.h"
#include "design/optimizer_window.h"
#include "design/parametric_window.h"
#include "design/ui/acoustic_material_window.h"
#include "design/ui/interpolate_window.h"
#include "design/ui/macro_model_window.h"
#include "design/ui/optimizer_window.h"
#include "design/ui/run_windows.h"
#include "design/ui/tuner_window.h"
#include "design/ui/variables_window.h"
#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "frame/ui/window_frame.h"
#include "netdata/data_browser.h"

namespace quelmar {

namespace {

// A window shown for the first time opens over the frame's client area, clear of its menu and
// tool bars: left to itself, a stay-on-top window opens in the screen's corner over the menu bar.
void ShowInFront(QWidget* w) {
  if (!w->property("quelmarPlaced").toBool()) {
    w->setProperty("quelmarPlaced", true);
    const auto* main = dynamic_cast<const MainWindow*>(w->parentWidget());
    if (main && main->MdiArea() && main->isVisible()) w->move(main->MdiArea()->mapToGlobal(QPoint(8, 8)));
  }
  w->show();
  w->raise();
  w->activateWindow();
}

// The set just loaded (the store's last source) as a trace of the first x-y chart, shown as the
// window's results kind.
void AddTraceOnFirstChart(const std::string& setName, int kind) {
  auto* document = dynamic_cast<PlotDocument*>(FmDataBrowser.First(TDocumentKind::RectPlot));
  if (document == nullptr || document->Window() == nullptr) return;
  TPlotForm1& chart = document->Window()->Model();
  chart.DefaultTraceName = setName;
  chart.AddTrace1Click(false);
  chart.CDataSource = static_cast<int>(chart.DataSourceItems.size()) - 1;
  chart.CDataSourceChange();
  if (kind >= 0 && kind < static_cast<int>(chart.MeasurementItems.size())) {
    chart.ComboTypeMatrix = kind;
    chart.ComboTypeMatrixChange();
  }
  document->Window()->Pull();
}

// Each x-y chart offers "Use MacroModel as source" while it shows the current simulation and a
// model is available.
void ShowChartsMacroModelBoxes() {
  for (auto& w : FmDataBrowser.List(TDocumentKind::RectPlot)) {
    auto* document = dynamic_cast<PlotDocument*>(w.get());
    if (document == nullptr || document->Window() == nullptr) continue;
    TPlotForm1& chart = document->Window()->Model();
    chart.cbMacroModelVisible = chart.CDataSource <= 0 && FmMacroModel.macromodelAvailable;
    document->Window()->Pull();
  }
}

} // namespace

void InstallDesignWindows(WindowFrame& frame) {
  DesignServices.Compute = [] { FmMainWindow.RunCommand("Computation1"); };
  // The macro-model builder's first pass: an adaptive sweep at the upper bound whose computed
  // frequencies become the model's, every element's coefficients kept while it runs.
  DesignServices.AdaptiveSweep = [] {
    struct KeepCoefficients {
      KeepCoefficients() { FmInterpolate.storeCoeff = true; }
      ~KeepCoefficients() { FmInterpolate.storeCoeff = false; }
    } keep;
    FmInterpolate.BRunClick();
  };
  ParametricServices.AddTraceOnFirstChart = AddTraceOnFirstChart;
  InterpolateServices.AddTraceOnFirstChart = [](const std::string& setName) {
    AddTraceOnFirstChart(setName, -1);
  };
  // The charts' interpolated data sets: the interpolation window's fit, options and grid size.
  ChartServices.AddInterpolatedDataSet = [](const TInterpolatedSetRequest& request) {
    return AddInterpolatedDataSet(FmInterpolate, FmInterpolate.ENumInterpPoints, request);
  };
  InterpolateServices.SetTraySweepIcons = [](bool on) { FmMainWindow.TrayAdaptiveSweepIcons = on; };
  // The data browser makes, numbers, lists and frees the material windows.
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::AcousticMaterial,
                                     [&frame](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
                                       if (!frame.Main()) return nullptr;
                                       return std::make_unique<AcousticMaterialDocument>(frame.Main());
                                     });
  frame.InstallWindow("TFmVariables", [&frame] {
    auto* window = new VariablesWindow();
    QMdiSubWindow* sub = frame.Main()->AddChild(window);
    // Hidden until asked for: a window never hidden explicitly is shown with the frame, and with
    // it again whenever the frame comes back.
    sub->hide();
    window->WatchFrame(sub);
    frame.InstallWindowCommand("VariablesParameters1", window, [sub] {
      sub->show();
      sub->widget()->show();
      sub->raise();
    });
    return window;
  });
  frame.InstallWindow("TFmOptimizer", [&frame] {
    auto* window = new OptimizerView(frame.Main());
    frame.InstallWindowCommand("Optimizer1", window, [window] { ShowInFront(window); });
    frame.InstallWindowCommand("Optimize1", window, [] { OptimizerWindow.BOptimizeClick(); });
    return window;
  });
  frame.InstallWindow("TFmInterpolate", [&frame] {
    auto* window = new InterpolateWindow(frame.Main());
    frame.InstallWindowCommand("Zentrix1", window, [window] { ShowInFront(window); });
    frame.InstallWindowCommand("ZentrixComutation1", window, [] { FmInterpolate.BRunClick(); });
    frame.InstallWindowCommand("SaveCoefficients1", window, [] { FmInterpolate.SaveCoeff(); });
    return window;
  });
  frame.InstallWindow("TFmTuner", [&frame] {
    auto* window = new TunerWindow(frame.Main());
    frame.InstallWindowCommand("tuner1", window, [window] { window->show(); });
    return window;
  });
  MacroModelServices.AvailabilityChanged = ShowChartsMacroModelBoxes;
  frame.InstallWindow("TFmMacroModel", [&frame] {
    auto* window = new MacroModelWindow(frame.Main());
    frame.InstallWindowCommand("MacroModelBuilder1", window, [window] {
      if (FmMacroModel.ComboVarItems.empty()) FmMacroModel.BRefreshClick();
      window->Pull();
      ShowInFront(window);
    });
    return window;
  });
  frame.InstallWindow("TFmParametric", [&frame] {
    auto* window = new ParametricWindow(frame.Main());
    frame.InstallWindowCommand("ParametricAnalysis1", window, [window] {
      FmParametric.ComboTypeMatrix = 2; // "S"
      window->Pull();
      ShowInFront(window);
    });
    // The planner is made on first use and lives as long as the main window.
    frame.InstallWindowCommand("BatchSimulation1", window, [&frame] {
      static QPointer<BatchPlannerWindow> planner;
      if (!planner) planner = new BatchPlannerWindow(frame.Main());
      ShowInFront(planner);
    });
    return window;
  });
}

} // namespace quelmar
