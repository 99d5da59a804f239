#include "app/automation_open_project.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/frame_host.h"
#include "app/frame_presentation.h"
#include "automation/host_binding.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "layout/layout_services.h"
#include "layout/mesh_structure.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "netdata/stored_results.h"
#include "netdata/touchstone_export.h"
#include "platform/number_text.h"
#include "project/computation_command.h"
#include "project/mesh_options.h"
#include "project/project_commands.h"
#include "project/project_format.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/run_input_checks.h"
#include "project/substrate_window.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

TTerminationPoll* activePoll = nullptr;

// The host's list is the project's own frequency list, so that the project saved for the host
// computes the same frequencies when it is run without the host. (Ticking the box would
// otherwise rebuild the list from the sweep.)
void UseHostFrequencyList() {
  if (UserFrequencyList.empty() || DataForm.CbUseFreqList) return;
  const std::vector<double> list = UserFrequencyList;
  DataForm.SetCbUseFreqList(true);
  EditFrequencyPlan([&](TFrequencyPlan& p) { p.UserFrequencyList = list; });
}

// The frame's host while serving an automation client: no questions, no hand-over.
class EmbeddedComputationHost : public TFrameHost {
public:
  bool EmbeddedMode() const override { return true; }
};

double MetresOf(const std::string& displayLength) {
  try {
    const double v = std::stod(displayLength) * LengthUnit;
    return std::isfinite(v) && v > 0 ? v : 1e-3;
  } catch (...) {
    return 1e-3;
  }
}

std::unique_ptr<TMyShape> ShapeOf(const TDefinedShape& d, int nSubs) {
  auto s = std::make_unique<TMyShape>();
  s->SetShape(TNewShapeType::stNPolygon);
  const double sx = Image1.Width / BoxDimX, sz = Image1.Height / BoxDimZ;
  s->AssignRPoints(d.Points.data(), static_cast<int>(d.Points.size()), sx, sz);
  if (d.Rectangle) s->SetShape(TNewShapeType::stNRectangle);
  const double maxX = d.Posx + d.Dimx, maxZ = d.Posy + d.Dimz;
  s->Top = static_cast<int>(std::lround(d.Posy * sz));
  s->Height = static_cast<int>(std::lround(maxZ * sz)) - s->Top;
  s->Left = static_cast<int>(std::lround(d.Posx * sx));
  s->Width = static_cast<int>(std::lround(maxX * sx)) - s->Left;
  s->Brush().Color = d.Colour;
  s->StdColor = d.Colour;
  s->Pen().Color = clBlack;
  s->Brush().Style = LayerHatch(nSubs, d.DLayer);
  s->Posx = d.Posx, s->Posy = d.Posy, s->Dimx = d.Dimx, s->Dimz = d.Dimz;
  s->BorderxL = d.Posx, s->BorderxR = maxX, s->BorderyT = d.Posy, s->BorderyB = maxZ;
  s->DrawBorderx = d.DrawBorderx, s->DrawBorderz = d.DrawBorderz;
  s->numCellx = d.numCellx, s->numCellz = d.numCellz;
  s->BorderRatiox = d.BorderRatiox, s->BorderRatioz = d.BorderRatioz;
  s->FracLambdax = d.FracLambdax, s->FracLambdaz = d.FracLambdaz;
  s->scaleResistivity = 0;
  s->ForceSkinEffect = 1;
  s->scaleFact = 1.0;
  s->Resistivity = d.Resistivity;
  s->Material = -2;
  s->epsr = d.epsr;
  s->tand = d.tand;
  s->UniformMesh = d.UniformMesh;
  s->DLayer = d.DLayer;
  s->Visible = true;
  if (d.Rectangle) s->AssignItsRect();
  return s;
}

// Attaches one port where the definition put it: an edge port on exactly the side it chose, the
// other ports at the shape's centre line, as the editor's tools would place them.
void PlacePort(const TDefinedPort& p, TMyShape& s) {
  const int layer = NSubs - s.DLayer - 1;
  const int x = s.Width / 2, y = s.Height / 2;
  switch (p.Kind) {
  case TDefinedPort::Kinds::Edge:
    AttachPort(s, TPortTool::Edge, layer, static_cast<int>(p.Side), x, y);
    break;
  case TDefinedPort::Kinds::Via:
    AttachPort(s, TPortTool::Via, layer, -1, x, y);
    break;
  case TDefinedPort::Kinds::InternalH:
  case TDefinedPort::Kinds::InternalV: {
    const bool h = p.Kind == TDefinedPort::Kinds::InternalH;
    if (AttachPort(s, h ? TPortTool::InternalH : TPortTool::InternalV, layer, -1, x, y)) {
      ListaPorte.back()->Orientation = p.Orientation;
      ListaPorte.back()->PosInHostCond = p.PosInHostCond;
    }
    break;
  }
  }
}

} // namespace

bool TOpenProject::ProjectModified() const {
  return quelmar::ProjectModified();
}

void TOpenProject::SetProjectModified(bool modified) {
  if (modified)
    MarkProjectModified();
  else
    ClearProjectModified();
}

void TOpenProject::SetEmbeddedMode() {
  quelmar::EmbeddedMode = true;
}

void TOpenProject::SetHostVersion(int currentVersion) {
  ProjectSolverData.HostSaveVersion = std::to_string(currentVersion);
}

void TOpenProject::EnterEmbeddedMode() {
  quelmar::EmbeddedMode = true;
  MarkResultsStale();
  HideMainWindow();
}

void TOpenProject::HideMainWindow() {
  FmMainWindow.ShowMainForm = false;
}

std::vector<double> TOpenProject::UserFrequencies() const {
  return UserFrequencyList;
}

void TOpenProject::SetUserFrequencies(const std::vector<double>& ghz) {
  EditFrequencyPlan([&](TFrequencyPlan& p) { p.UserFrequencyList = ghz; });
  UseHostFrequencyList();
}

void TOpenProject::ApplySweepFields() {
  if (UserFrequencyList.empty()) return;
  // The exit handlers change what differs from the sweep as it stands: a host that sets the
  // project's own frequencies keeps its cell sizes and mode counts.
  // The sweep spans the list from its lowest to its highest entry, in whatever order the host
  // gave them: the mesh is made for the highest.
  const auto [lowest, highest] = std::minmax_element(UserFrequencyList.begin(), UserFrequencyList.end());
  DataForm.EStartf.SetText(FloatToStr(*lowest));
  DataForm.EStop.SetText(FloatToStr(*highest));
  DataForm.EStartfExit();
  DataForm.EStopExit();
  try {
    const int x = std::stoi(DataForm.Labsuggnapp) + 2;
    const int z = std::stoi(DataForm.Labsuggmapp) + 2;
    EditModeCounts([&](TModeCounts& m) { m.NMaxApp = x, m.MMaxApp = z; });
  } catch (...) {
    // A label without a number leaves the counts as they are.
  }
}

int TOpenProject::PortCount() const {
  return static_cast<int>(ListaPorte.size());
}

std::pair<int, int> TOpenProject::GridCellLimits() const {
  // The grid window's own limit: no more cells than the drawing has pixels.
  return {Image1.Width, Image1.Height};
}

std::pair<double, double> TOpenProject::MeshCellSizes() const {
  return {MetresOf(FmMeshOption.Ex), MetresOf(FmMeshOption.Ez)};
}

TDefinedStructure TOpenProject::NewProject(const std::string& projectFile, const std::string& docName) {
  // The host owns the document: nothing is asked before the new project replaces it.
  ClearProjectModified();
  FmEditShape.New1Click();
  ProjectFileName = projectFile;
  DataFileName = projectFile.substr(0, projectFile.size() - 4) + ".dat";
  DataForm.EOutFileName = "Y" + docName;
  FmEditShape.Caption = ProjectView.Caption = "Edit " + docName;
  TDefinedStructure s;
  s.NSubs = NSubs;
  for (int i = 1; i <= NSubs; ++i)
    s.Layers[i] = {EpsLayer[i].Re, MuLayer[i].Re, MuLayer[i].Im, SigmaLayer[i], TandLayer[i], HLayer[i]};
  s.TopWallClosed = TopWallClosed, s.TopWallOpen = TopWallOpen, s.TopWallPMC = TopWallPMC;
  s.BottomWallClosed = BottomWallClosed, s.BottomWallOpen = BottomWallOpen, s.BottomWallPMC = BottomWallPMC;
  s.BoxDimX = BoxDimX, s.BoxDimZ = BoxDimZ, s.GridX = GridX, s.GridZ = GridZ;
  s.DeEmbDistance = DeEmbDistance;
  s.LayerNames = LayerNames;
  return s;
}

void TOpenProject::Install(const TDefinedStructure& s) {
  TLayerStack stack = LayerStack;
  stack.NSubs = s.NSubs;
  for (int i = 1; i <= s.NSubs; ++i) {
    const TDefinedLayer& l = s.Layers[i];
    stack.SetLayer(i, {{l.Eps, 0.0}, {l.MuRe, l.MuIm}, l.Sigma, l.Tand, l.H, 1, 1.0, {}, {}, {}, {}, {}});
  }
  ReplaceLayerStack(stack);
  EditEnclosureWalls([&](TEnclosureWalls& w) {
    w.TopWallClosed = s.TopWallClosed, w.TopWallOpen = s.TopWallOpen, w.TopWallPMC = s.TopWallPMC;
    w.BottomWallClosed = s.BottomWallClosed, w.BottomWallOpen = s.BottomWallOpen,
    w.BottomWallPMC = s.BottomWallPMC;
  });
  if (s.RadioTop >= 0) DataForm.SetRadioTop(s.RadioTop);
  if (s.RadioBottom >= 0) DataForm.SetRadioBottom(s.RadioBottom);
  BoxDimX = s.BoxDimX, BoxDimZ = s.BoxDimZ, GridX = s.GridX, GridZ = s.GridZ;
  DeEmbDistance = s.DeEmbDistance;
  LayerNames = s.LayerNames;
  LayerNames.resize(static_cast<size_t>(NSubs));
  FmEditShape.TabControl1Tabs = s.LayerTabs;
  FmEditShape.TabControl1TabIndex = 0;
  ListaOggetti.clear();
  ListaPorte.clear();
  for (const TDefinedShape& d : s.Shapes)
    ListaOggetti.push_back(ShapeOf(d, NSubs));
  for (const TDefinedPort& p : s.Ports)
    PlacePort(p, *ListaOggetti[static_cast<size_t>(p.Shape)]);
  CurrentDLayer = s.CurrentDLayer;
  UseHostFrequencyList();
  MarkResultsStale();
  RedrawLayout(true);
  // A defined structure has no sweep of its own yet: the host's frequencies become its sweep
  // (ApplySweepFields) as new values, sizing the cells for them.
  if (!UserFrequencyList.empty()) EditFrequencyPlan([](TFrequencyPlan& p) { p.FMinGHz = p.FMaxGHz = 0; });
}

bool TOpenProject::SaveProject(const std::string& file) {
  return SaveFile(file);
}

bool TOpenProject::OpenProject(const std::string& file) {
  return OpenFile(file);
}

void TOpenProject::RunComputation() {
  EmbeddedComputationHost host;
  Computation1Click(host);
}

TSimulationResult TOpenProject::Simulate(IMWOStatusDlg& dialog) {
  TTerminationPoll poll(dialog);
  FramePresentation.HostStatus = &dialog;
  activePoll = &poll;
  struct Restore {
    ~Restore() {
      FramePresentation.HostStatus = nullptr;
      activePoll = nullptr;
    }
  } restore;
  EmbeddedComputationHost host;
  const TComputationOutcome outcome = Computation1Click(host);
  // Refused once meshed: the host's log says why, as for the refusals asked before the mesh.
  if (outcome == TComputationOutcome::Refused && !host.LowFrequencyRefusal.empty())
    dialog.AddLogText(host.LowFrequencyRefusal);
  TSimulationResult result;
  const std::optional<TRunResult>& run = host.RunResult;
  result.Aborted = outcome == TComputationOutcome::MeshAborted || (run && run->Aborted);
  // A result is one for every frequency, and a number in every entry the host reads.
  // A stopped run is not looked through: the host hears of the stop at once. A run that ended
  // with errors (a refused de-embedding among them) fails as "/R" fails: the host's log has been
  // told why by the run.
  result.ResultsValid =
      !result.Aborted && outcome == TComputationOutcome::Ran && run &&
      RunCompletionOf(*run) == TRunCompletion::Complete && !UserFrequencyList.empty() && [this] {
        const auto all = AllYMatrices(static_cast<int>(UserFrequencyList.size()));
        return all && std::all_of(all->begin(), all->end(), [](const std::complex<double>& v) {
                 return std::isfinite(v.real()) && std::isfinite(v.imag());
               });
      }();
  return result;
}

std::string TOpenProject::RunRefusal() const {
  // The mesher's own limit, asked before anything is meshed.
  const double expected = ExpectedMeshCells(ListaOggetti, BoxDimX, BoxDimZ);
  if (!(expected <= MeshCellLimit())) return MeshTooLargeText(expected, MeshCellLimit());
  // What the computation command would refuse, asked as the command asks it with the host it runs
  // with (a host brings its own frequencies), in the host's log.
  return RunInputFault(EmbeddedComputationHost().OwnFrequencyList());
}

void TOpenProject::AbortRun() {
  if (activePoll) activePoll->HostGone();
  AbortRequested = true;
}

namespace {

// The results the host reads: the de-embedded export when the walls' standards exist (as the
// run's own de-embedded Touchstone file), else the raw matrices. Built once per read.
const MatrixList& HostSource() {
  if (deembAvailable()) {
    const TChosenData chosen = ChosenSourceData(0, true, false);
    if (chosen.Available && chosen.Matrices) return *chosen.Matrices;
  }
  return ListRawMatrices;
}

// Entry `index` of the source as a row-major n-by-n block.
std::optional<std::vector<std::complex<double>>> PortBlock(const MatrixList& source, int index, int n) {
  if (index < 0 || static_cast<size_t>(index) >= source.size()) return std::nullopt;
  const OwnedComplexMatrix& m = source[static_cast<size_t>(index)];
  if (m.Rows() < n || m.Cols() < n) return std::nullopt;
  std::vector<std::complex<double>> y;
  y.reserve(static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      y.emplace_back(m[r][c].Re, m[r][c].Im);
  return y;
}

} // namespace

bool TOpenProject::ResultsCurrent() const {
  return SimulationResultsCurrent();
}

std::optional<std::vector<std::complex<double>>> TOpenProject::YMatrix(int frequencyIndex) const {
  if (!ResultsCurrent()) return std::nullopt;
  if (frequencyIndex < 0 || static_cast<size_t>(frequencyIndex) >= UserFrequencyList.size())
    return std::nullopt;
  // The store keeps every frequency computed so far, ascending: the host's entry is found there.
  int index = 0;
  if (!FrequencyIndexExists(UserFrequencyList[static_cast<size_t>(frequencyIndex)], index))
    return std::nullopt;
  if (!deembAvailable() || !ProjectResults.ResultsAvailable)
    return PortBlock(ListRawMatrices, index, PortCount());
  // The de-embedded export's entry for this frequency, computed for it alone: a host reading one
  // frequency at a time pays for one each time, not for the whole sweep.
  const ExportEnvironment env =
      NetdataServices.ExportEnvironmentNow ? NetdataServices.ExportEnvironmentNow() : ExportEnvironment();
  TExportRoad road(CurrentExportInputs(env), true, false, false, static_cast<int>(ExportKind::Y), 0.0);
  if (index >= road.Count()) return std::nullopt;
  OwnedComplexMatrix y;
  char letter = 'Y';
  double f = 0;
  if (!road.ComputeOne(index, y, letter, f)) return std::nullopt;
  MatrixList one;
  one.push_back(std::move(y));
  return PortBlock(one, 0, PortCount());
}

std::optional<std::vector<std::complex<double>>> TOpenProject::AllYMatrices(int count) const {
  if (!ResultsCurrent()) return std::nullopt;
  if (count < 0 || static_cast<size_t>(count) > UserFrequencyList.size()) return std::nullopt;
  const MatrixList& source = HostSource();
  const int n = PortCount();
  std::vector<std::complex<double>> all;
  all.reserve(static_cast<size_t>(count) * static_cast<size_t>(std::max(n, 0)) *
              static_cast<size_t>(std::max(n, 0)));
  for (int k = 0; k < count; ++k) {
    const double f = UserFrequencyList[static_cast<size_t>(k)];
    int index = 0;
    if (!FrequencyIndexExists(f, index)) return std::nullopt;
    const auto y = PortBlock(source, index, n);
    if (!y) return std::nullopt;
    all.insert(all.end(), y->begin(), y->end());
  }
  return all;
}

std::optional<bool> AutomationHostTerminated() {
  if (!activePoll) return std::nullopt;
  return activePoll->UserHasTerminated();
}

} // namespace quelmar
