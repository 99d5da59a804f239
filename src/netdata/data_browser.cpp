/*
 * Builds the project tree and keeps it in step with the document windows and the external data
 * sources. A document exists in three places at once: its owning list in lists_, its entry in
 * kinds_, and a tree node that points at it; AddDocument makes the three together and RemoveWindow
 * takes them away together. A data source is a node holding an index into ExtDataSources, so
 * removing one renumbers the nodes and links above it. Run results, port counts and source names
 * are passed on by walking the lists. Factories have to be registered before documents can be
 * added.
 */
#include "netdata/data_browser.h"

#include <algorithm>
#include <utility>

#include "layout/state.h"
#include "netdata/circuit_netlist.h"
#include "netdata/circuit_window.h"
#include "netdata/network_store.h"
#include "netdata/touchstone.h"
#include "netdata/touchstone_import.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// The shared instance, which StoreYDataSet below registers its sources with. Its destructor runs
// FormDestroy, so windows still open at program exit go in that method's order.
TFmDataBrowser FmDataBrowser;

namespace {

// One row of kKinds. Info picks the row by the enum value alone, so a new kind needs its row at
// the same position as its enumerator.
struct KindInfo {
  const char* Prefix;
  int Image;
  TFixedNode Parent;
  // Index into lists_. Smith and polar plots both use 1, so code walking one kind's list meets the
  // other's windows too, and their numbering runs on together: a polar plot added after one Smith
  // chart is captioned "Polar Plot 2".
  int List;
};

// Per kind, in enum order: caption prefix, node image, parent node, owning list.
constexpr std::array<KindInfo, DocumentKindCount> kKinds = {{
    {"Graph ", 1, TFixedNode::Graph2D, 0},
    {"Smith Chart ", 6, TFixedNode::Graph2D, 1},
    {"Polar Plot ", 34, TFixedNode::Graph2D, 1},
    {"Current Density /E-Field ", 11, TFixedNode::Graph3D, 2},
    {"Current Density/E-Field (Rendering)", 14, TFixedNode::Graph3D, 3},
    {"(Contour Plot) Current Density/ Efield ", 13, TFixedNode::Graph3D, 4},
    {"(Contour Plot) Body Force ", 12, TFixedNode::Graph3D, 7},
    {"Far Field E-Field (Rendering)", 33, TFixedNode::Graph3D, 12},
    {"3D View (Rendering)", 15, TFixedNode::View3D, 8},
    {"Circuit", 9, TFixedNode::Circuits, 5},
    {"Spice Model ", 10, TFixedNode::Circuits, 6},
    {"Acoustic Material/Analysis ", 20, TFixedNode::Misc, 9},
    {"Untitled", 28, TFixedNode::Script, 10},
    {"multimedia document", 31, TFixedNode::Animations, 11},
}};

// No range check: the kind must be a real enumerator below DocumentKindCount.
const KindInfo& Info(TDocumentKind kind) {
  return kKinds[static_cast<std::size_t>(kind)];
}

struct FixedInfo {
  const char* Text;
  int Image;
  int Parent; // absolute index of the parent; -1 for the root
};

// The row number is the index in fixed_ and the value used in the Parent column. A parent must
// stand above its children, because the constructor builds the tree in one pass: "Standard 3D
// View" names row 8, "Editor 3D Views", just before it.
constexpr std::array<FixedInfo, FixedNodeCount> kFixed = {{
    {"EM Structure", 36, -1},
    {"Parameters", 21, 0},
    {"Optimizer", 22, 1},
    {"Tuner", 32, 1},
    {"Macromodel Builder", 35, 1},
    {"Parametric Analysis", 37, 1},
    {"2D Graphs", 3, 0},
    {"3D Graphs", 5, 0},
    {"Editor 3D Views", 16, 0},
    {"Standard 3D View", 17, 8},
    {"Circuits", 8, 0},
    {"Tools/Special Materials/Misc", 18, 0},
    {"Symmetry Wizard", 23, 11},
    {"Batch Scheduler", 24, 11},
    {"Differential ports", 26, 11},
    {"Ext. Data Files", 4, 0},
    {"Script", 27, 0},
    {"Global Script", 29, 0},
    {"Animations", 30, 0},
}};

constexpr int kDeleteKey = 46;
// These three must equal the image column of their rows in kFixed. TreeViewDblClick recognises the
// nodes by image, so changing a number in only one place would make the double click do nothing.
constexpr int kImageSymmetryWizard = 23;
constexpr int kImageBatchPlanner = 24;
constexpr int kImageDifferentialPorts = 26;

// Lists a node before its children and siblings in their order, which gives the order seen in the
// tree. The pointers are borrowed from the tree and go stale once a node is removed.
void Collect(TBrowserNode& node, std::vector<TBrowserNode*>& out) {
  out.push_back(&node);
  for (auto& child : node.Children)
    Collect(*child, out);
}

} // namespace

// The root owns the whole tree; fixed_ only keeps plain pointers into it. Fixed nodes must
// therefore stay in place for the life of the browser.
TFmDataBrowser::TFmDataBrowser() : root_(std::make_unique<TBrowserNode>()) {
  root_->Text = kFixed[0].Text;
  root_->ImageIndex = kFixed[0].Image;
  fixed_[0] = root_.get();
  for (std::size_t i = 1; i < kFixed.size(); ++i)
    fixed_[i] =
        &AddNode(*fixed_[static_cast<std::size_t>(kFixed[i].Parent)], kFixed[i].Text, kFixed[i].Image);
}

TFmDataBrowser::~TFmDataBrowser() {
  FormDestroy();
}

// Registering a kind again replaces its factory, and an empty factory makes the kind unavailable,
// which CanCreate and AddDocument both test.
void TFmDataBrowser::RegisterDocumentKind(TDocumentKind kind, TDocumentFactory factory) {
  factories_[static_cast<std::size_t>(kind)] = std::move(factory);
}

// Tells only that a factory is registered. AddDocument can still return null, for a polar plot
// without the sense layer or when the factory makes nothing.
bool TFmDataBrowser::CanCreate(TDocumentKind kind) const {
  return static_cast<bool>(factories_[static_cast<std::size_t>(kind)]);
}

// The returned reference stays good while more siblings are added, since the vector holds owning
// pointers and moves those, not the nodes.
TBrowserNode& TFmDataBrowser::AddNode(TBrowserNode& parent, std::string text, int image) {
  auto node = std::make_unique<TBrowserNode>();
  node->Text = std::move(text);
  node->ImageIndex = image;
  node->Parent = &parent;
  parent.Children.push_back(std::move(node));
  return *parent.Children.back();
}

// Needs the factories registered beforehand; a kind without one is skipped. Caption and node text
// are set separately because AddDocument stores its numbered caption in both: the current plot
// would otherwise read "Current Density /E-Field 1".
void TFmDataBrowser::FormCreate() {
  // The start-up windows carry their short historical captions.
  if (TDocumentWindow* graph = AddDocument(TDocumentKind::RectPlot)) {
    graph->SetCaption("Graph 1");
    NodeOf(graph)->Text = "Graph 1";
  }
  if (TDocumentWindow* current = AddDocument(TDocumentKind::CurrentPlot)) {
    current->SetCaption("Current Density 1");
    NodeOf(current)->Text = "Current Density 1";
  }
  Notify();
}

void TFmDataBrowser::FormDestroy() {
  // x-y, Smith, current, rendered current, rendered views, acoustic, circuits, SPICE, contour,
  // body force, far field, scripts, media.
  static constexpr int kOrder[] = {0, 1, 2, 3, 8, 9, 5, 6, 4, 7, 12, 10, 11};
  // The order names each of the 13 lists once. A list added to kKinds has to be added here too, or
  // its windows would miss the orderly teardown below.
  for (int list : kOrder) {
    auto& windows = lists_[static_cast<std::size_t>(list)];
    for (auto& w : windows) {
      if (list == Info(TDocumentKind::Multimedia).List) w->CloseMedia();
      // The node and the kind entry go before the window itself, so neither the tree nor KindOf
      // leads to a window being destroyed. RemoveNode also clears Selected if it was this node.
      if (TBrowserNode* node = NodeOf(w.get())) RemoveNode(node);
      kinds_.erase(w.get());
      w.reset();
    }
    windows.clear();
  }
}

std::vector<std::unique_ptr<TDocumentWindow>>& TFmDataBrowser::ListOf(TDocumentKind kind) {
  return lists_[static_cast<std::size_t>(Info(kind).List)];
}

const std::vector<std::unique_ptr<TDocumentWindow>>& TFmDataBrowser::List(TDocumentKind kind) const {
  return lists_[static_cast<std::size_t>(Info(kind).List)];
}

TDocumentWindow* TFmDataBrowser::First(TDocumentKind kind) const {
  const auto& list = List(kind);
  return list.empty() ? nullptr : list.front().get();
}

// Looks the address up without touching the window, so a null pointer or an unknown window simply
// gives nothing. Callers rely on this to pass Selected->Window for fixed nodes and data sources,
// which have no window.
std::optional<TDocumentKind> TFmDataBrowser::KindOf(const TDocumentWindow* window) const {
  auto it = kinds_.find(window);
  if (it == kinds_.end()) return std::nullopt;
  return it->second;
}

std::string CaptionWithMark(const std::string& caption, bool outOfDate) {
  return outOfDate ? caption + ResultsOutOfDateMark : caption;
}

std::string CaptionWithoutMark(const std::string& title) {
  const std::string mark = ResultsOutOfDateMark;
  // The size test comes first because title.size() - mark.size() is unsigned and would wrap for a
  // short title. One trailing mark is taken off; a mark elsewhere in the title stays.
  if (title.size() >= mark.size() && title.compare(title.size() - mark.size(), mark.size(), mark) == 0)
    return title.substr(0, title.size() - mark.size());
  return title;
}

namespace {
// The windows that draw the results, and so carry the out-of-date mark (polar plots share the
// Smith list).
constexpr TDocumentKind ResultViewKinds[] = {TDocumentKind::RectPlot,      TDocumentKind::SmithPlot,
                                             TDocumentKind::CurrentPlot,   TDocumentKind::CurrentRenderedPlot,
                                             TDocumentKind::ContourPlot,   TDocumentKind::PressurePlot,
                                             TDocumentKind::ViewRendering, TDocumentKind::FarField3DView};
} // namespace

void TFmDataBrowser::MarkResultsOutOfDate(bool outOfDate) {
  for (TDocumentKind kind : ResultViewKinds)
    for (const auto& w : ListOf(kind))
      w->SetResultsOutOfDate(outOfDate);
}

// Makes, registers and prepares a window, in that order. A null result means nothing was
// registered: no factory, a polar plot refused, or a factory that made nothing. The returned
// pointer is borrowed; the window belongs to its list.
TDocumentWindow* TFmDataBrowser::AddDocument(TDocumentKind kind) {
  const auto& factory = factories_[static_cast<std::size_t>(kind)];
  if (!factory) return nullptr;
  // An antenna pattern comes from the sense layer's currents: without it the window could only
  // repeat this refusal at every redraw and every computed frequency.
  if (kind == TDocumentKind::PolarPlot && !SenseLayerOn) {
    MessageDlg(SenseLayerNeededText, mtInformation, {mbOK}, 0);
    return nullptr;
  }
  auto& list = ListOf(kind);
  std::unique_ptr<TDocumentWindow> made = factory(kind);
  if (!made) return nullptr;
  TDocumentWindow* w = made.get();
  // Numbers follow the list's count, so they repeat after deletions.
  const std::string caption = Info(kind).Prefix + std::to_string(list.size() + 1);
  w->SetCaption(caption);
  // A view added after an edit shows at once that the results are older than the layout.
  if (std::find(std::begin(ResultViewKinds), std::end(ResultViewKinds), kind) != std::end(ResultViewKinds) ||
      kind == TDocumentKind::PolarPlot)
    w->SetResultsOutOfDate(ResultsOutOfDate());
  // Ownership moves into the list here; w still points at the same window, as only the owning
  // pointer moves. From this line on First can return the new window itself.
  list.push_back(std::move(made));
  kinds_[w] = kind;
  TBrowserNode& node = AddNode(Fixed(Info(kind).Parent), caption, Info(kind).Image);
  node.Window = w;

  // Looked up after registration, so for the first chart of its kind this is w. The cases below
  // compare with w to keep a window from copying its own lists and being handed to SetUp as its
  // own model.
  TDocumentWindow* firstRect = First(TDocumentKind::RectPlot);
  TDocumentWindow* firstCurrent = First(TDocumentKind::CurrentPlot);
  TDocumentWindow* first = nullptr;
  switch (kind) {
  case TDocumentKind::RectPlot:
  case TDocumentKind::PolarPlot:
    // A polar plot made before any x-y chart has no list to copy.
    if (firstRect && firstRect != w) {
      w->SetSourceItems(firstRect->SourceItems());
      w->SetFrequencyItems(firstRect->FrequencyItems());
      first = firstRect;
    }
    break;
  case TDocumentKind::SmithPlot:
  case TDocumentKind::SpiceExtractor:
    // No comparison with w is needed, since neither kind lives in the x-y list. Without an x-y
    // chart the window keeps its lists and SetUp gets null.
    if (firstRect) w->SetSourceItems(firstRect->SourceItems());
    first = firstRect;
    break;
  case TDocumentKind::CurrentPlot:
  case TDocumentKind::CurrentRenderedPlot:
  case TDocumentKind::ContourPlot:
  case TDocumentKind::PressurePlot:
  case TDocumentKind::FarField3DView:
  case TDocumentKind::ViewRendering:
    if (firstCurrent && firstCurrent != w) {
      w->SetFrequencyItems(firstCurrent->FrequencyItems());
      if (kind == TDocumentKind::FarField3DView || kind == TDocumentKind::ViewRendering)
        w->SetPortItems(firstCurrent->PortItems());
      first = firstCurrent;
    }
    break;
  case TDocumentKind::CircuitSolver:
    // A new circuit starts with the project's sweep. LoadCircuit opens its file only after this,
    // once AddDocument has returned.
    if (TFmCircuitDialog* circuit = w->Circuit(); circuit && ProjectSweep) {
      const TSweepTexts sweep = ProjectSweep();
      circuit->TakeSweep(sweep.Start, sweep.Stop, sweep.Points);
    }
    break;
  default:
    break;
  }
  // Runs after the lists are copied. The argument is the window they came from, or null when there
  // was none, as for circuits and scripts.
  w->SetUp(first);
  // Every x-y chart offers the custom measurements, the reset's new "Graph 1" as well.
  if (kind == TDocumentKind::RectPlot && UpdateMeasurements) UpdateMeasurements();
  if (kind == TDocumentKind::RectPlot || kind == TDocumentKind::SmithPlot)
    w->SetTE10BoxVisible(WaveguideCalibrationEnabled && WaveguideCalibrationEnabled());
  if (kind != TDocumentKind::Script && kind != TDocumentKind::Multimedia) w->ShowDocument();
  if (kind == TDocumentKind::AcousticMaterial) NotifyDocuments(); // the project names its file
  Notify();
  return w;
}

// The window is made first and the file opened into it, so a failed load has to undo the
// registration below. error is filled only from an exception; when no circuit window could be
// made, the result is false and error keeps its old value.
bool TFmDataBrowser::LoadCircuit(const std::string& fileName, std::string* error) {
  TDocumentWindow* w = AddDocument(TDocumentKind::CircuitSolver);
  TFmCircuitDialog* circuit = w ? w->Circuit() : nullptr;
  try {
    if (circuit) {
      circuit->Open(fileName);
      return true;
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
  }
  if (w) {
    RemoveWindow(w);
    Notify();
  }
  return false;
}

std::vector<std::string> TFmDataBrowser::CircuitFiles() const {
  std::vector<std::string> files;
  for (const auto& w : List(TDocumentKind::CircuitSolver))
    if (const TFmCircuitDialog* circuit = w->Circuit()) files.push_back(circuit->fileName);
  return files;
}

// Searches the whole tree on each call. The null test matters because nodes without a window hold
// a null pointer and would otherwise be compared equal; fixed nodes are never returned, so callers
// cannot remove one through this.
TBrowserNode* TFmDataBrowser::NodeOf(const TDocumentWindow* window) const {
  if (!window) return nullptr;
  for (TBrowserNode* node : Nodes())
    if (node->Window == window && node != root_.get() && node->Parent &&
        std::find(fixed_.begin(), fixed_.end(), node) == fixed_.end())
      return node;
  return nullptr;
}

// A snapshot: changes to the tree do not reach it, and entries for nodes removed later must not be
// used.
std::vector<TBrowserNode*> TFmDataBrowser::Nodes() const {
  std::vector<TBrowserNode*> out;
  Collect(*root_, out);
  return out;
}

void TFmDataBrowser::RemoveNode(TBrowserNode* node) {
  // The root has no parent and so is never removed.
  if (!node || !node->Parent) return;
  if (Selected == node) Selected = nullptr;
  auto& siblings = node->Parent->Children;
  // Erasing the owning pointer frees the node with its children, so the caller's pointer is dead
  // afterwards.
  siblings.erase(
      std::remove_if(siblings.begin(), siblings.end(), [node](const auto& c) { return c.get() == node; }),
      siblings.end());
}

// Destroys the window, so the argument must not be used after the call. The kind is read first
// because the map entry, erased below, is what tells the owning list. An unknown window is left
// alone. Listeners are not told; the callers call Notify once their own work is done.
void TFmDataBrowser::RemoveWindow(TDocumentWindow* window) {
  const std::optional<TDocumentKind> kind = KindOf(window);
  if (!kind) return;
  RemoveNode(NodeOf(window));
  auto& list = ListOf(*kind);
  kinds_.erase(window);
  list.erase(std::remove_if(list.begin(), list.end(), [window](const auto& w) { return w.get() == window; }),
             list.end());
}

void TFmDataBrowser::DeleteGraph1Click() {
  if (!Selected || !Selected->Window) return;
  TDocumentWindow* w = Selected->Window;
  const std::optional<TDocumentKind> kind = KindOf(w);
  if (!kind) return;
  switch (*kind) {
  case TDocumentKind::RectPlot:
    // The last x-y chart stays, as does the last current plot below: AddDocument takes the source,
    // frequency and port lists of new windows from the first of these.
    if (List(*kind).size() == 1) {
      MessageDlg(LastGraphWarning, mtWarning, {mbOK}, 0);
      return;
    }
    w->DeleteAllTrace();
    break;
  case TDocumentKind::SmithPlot:
  case TDocumentKind::PolarPlot:
    w->DeleteAllTrace();
    break;
  case TDocumentKind::CurrentPlot:
    if (List(*kind).size() == 1) {
      MessageDlg(Last3DGraphWarning, mtWarning, {mbOK}, 0);
      return;
    }
    // Called while the window still exists, so the receiver can still use the pointer;
    // RemoveWindow destroys it after the switch.
    if (RemovingCurrentGraph) RemovingCurrentGraph(w);
    break;
  case TDocumentKind::CurrentRenderedPlot:
    if (RemovingCurrentGraph) RemovingCurrentGraph(w);
    break;
  case TDocumentKind::ViewRendering:
  case TDocumentKind::AcousticMaterial:
  case TDocumentKind::ContourPlot:
  case TDocumentKind::PressurePlot:
  case TDocumentKind::FarField3DView:
    break;
  case TDocumentKind::Multimedia:
    w->CloseMedia();
    break;
  // Circuits, SPICE models and scripts are not deleted here; they have their own commands.
  default:
    return;
  }
  RemoveWindow(w);
  // The project names its media and acoustic materials.
  if (*kind == TDocumentKind::Multimedia || *kind == TDocumentKind::AcousticMaterial) {
    NotifyDocuments();
    MarkProjectModified();
  }
  Notify();
}

void TFmDataBrowser::RemoveCircuit1Click() {
  // A node without a window gives an empty kind, which never equals a real one, so this test also
  // covers fixed nodes and data sources.
  if (!Selected || KindOf(Selected->Window) != TDocumentKind::CircuitSolver) return;
  if (MessageDlg("Circuit " + Selected->Text + " will be removed. Are you sure?", mtInformation, mbYesNo,
                 0) != mrYes)
    return;
  // Removing the node clears Selected, so nothing may be read through it after this line; the
  // question above had to take its text first.
  RemoveWindow(Selected->Window);
  MarkProjectModified(); // the project names its circuits
  Notify();
}

void TFmDataBrowser::RemoveSpicemodel1Click() {
  if (!Selected || KindOf(Selected->Window) != TDocumentKind::SpiceExtractor) return;
  if (MessageDlg("Spice model " + Selected->Text + " will be removed. Are you sure?", mtInformation, mbYesNo,
                 0) != mrYes)
    return;
  RemoveWindow(Selected->Window);
  Notify();
}

void TFmDataBrowser::RemoveAllGraphics() {
  // No scene update may run while the views go.
  for (auto& v : ListOf(TDocumentKind::ViewRendering))
    v->StopSceneUpdates();
  // Every document node goes but global scripts; data sources and fixed nodes stay.
  std::vector<TDocumentWindow*> going;
  // The windows are gathered first and removed in a second loop, because removal edits the
  // children that a direct walk would be stepping through.
  for (TBrowserNode* node : Nodes()) {
    const std::optional<TDocumentKind> kind = KindOf(node->Window);
    if (!kind) continue;
    if (*kind == TDocumentKind::Script && node->Parent != &Fixed(TFixedNode::Script)) continue;
    going.push_back(node->Window);
  }
  for (TDocumentWindow* w : going) {
    // Safe to unwrap only because each window has one node and so stands in the list once; a
    // second entry would find its kind already erased.
    const TDocumentKind kind = *KindOf(w);
    if (kind == TDocumentKind::Multimedia) w->CloseMedia();
    if (kind == TDocumentKind::RectPlot || kind == TDocumentKind::SmithPlot ||
        kind == TDocumentKind::PolarPlot)
      w->DeleteAllTrace();
    RemoveWindow(w);
  }
  // A new "Graph 1" that knows every remaining data source, in tree order.
  if (TDocumentWindow* graph = AddRectangularNetworkPlot1Click()) {
    graph->SendToBack();
    for (auto& node : Fixed(TFixedNode::ExtDataFiles).Children)
      if (node->IsDataSource()) graph->AppendSource(node->Text);
    graph->ShowSources();
  }
  if (TDocumentWindow* current = AddCurrent3DGraph1Click()) current->SendToBack();
  NotifyDocuments();
  Notify();
}

// --- data sources ---

void TFmDataBrowser::AddDataSource1Click(
    const std::function<std::optional<std::string>(const std::string&)>& chooseFile) {
  // The first dialog starts from the project's name without extension, later ones from the last
  // file chosen, even if that file then failed to load.
  if (lastDataFile_.empty()) lastDataFile_ = ChangeFileExt(ProjectFileName, "");
  // An empty chooser counts as a cancelled dialog.
  const std::optional<std::string> file = chooseFile ? chooseFile(lastDataFile_) : std::nullopt;
  if (!file) return;
  lastDataFile_ = *file;
  std::string error;
  LoadNetMatrixFromFile(*file, error);
  if (!error.empty()) {
    Beep();
    MessageDlg(error, mtError, {mbOK}, 0);
    return;
  }
  AddSourceOnList(*file);
  // The project names its sources: the user's change is an edit of it, which keeps its results.
  MarkProjectModified();
}

// The data set must already be at the end of ExtDataSources: the name is tied to whatever set is
// last there. Append and register each set before the next, or the node would point at the wrong
// one.
void TFmDataBrowser::AddSourceOnList(const std::string& namesource) {
  if (ExtDataSources.empty()) return; // nothing was appended to register
  ForCharts([&](TDocumentWindow& w) { w.AppendSource(namesource); });
  for (auto& w : ListOf(TDocumentKind::SpiceExtractor))
    w->AppendSource(namesource);
  TBrowserNode& node = AddNode(Fixed(TFixedNode::ExtDataFiles), namesource, 2);
  // The index of the newest set: with three sets in the store the node gets 2.
  node.Source = static_cast<int>(ExtDataSources.size()) - 1;
  if (DifferentialPorts) DifferentialPorts->AppendSource(namesource);
  // While lists are held, the names are still appended at once and only the display waits for
  // ReleaseSourceLists.
  if (sourceListsHeld_ > 0)
    sourceListsWaiting_ = true;
  else
    ShowSourceLists();
  if (SourcesChanged) SourcesChanged();
  Notify();
}

void TFmDataBrowser::ReleaseSourceLists() {
  // Holds nest. With two holds, the first release goes from 2 to 1 and shows nothing; the second
  // reaches 0 and shows the lists once, however many sources came in between. The waiting flag is
  // cleared only at that point, and a release without a hold does nothing.
  if (sourceListsHeld_ > 0 && --sourceListsHeld_ == 0 && std::exchange(sourceListsWaiting_, false))
    ShowSourceLists();
}

void TFmDataBrowser::ShowSourceLists() {
  ForCharts([](TDocumentWindow& w) { w.ShowSources(); });
  for (auto& w : ListOf(TDocumentKind::SpiceExtractor))
    w->ShowSources();
  if (DifferentialPorts) DifferentialPorts->ShowSources();
}

std::vector<std::string> TFmDataBrowser::SourceNames() const {
  std::vector<std::string> names;
  for (const auto& node : Fixed(TFixedNode::ExtDataFiles).Children)
    if (node->IsDataSource()) names.push_back(node->Text);
  return names;
}

// Gives a store index that can be used directly, or -1 when nothing is selected, the node is no
// data source, or its index lies beyond the end of the store.
int TFmDataBrowser::SelectedSource() const {
  if (!Selected || !Selected->IsDataSource()) return -1;
  return Selected->Source < static_cast<int>(ExtDataSources.size()) ? Selected->Source : -1;
}

void TFmDataBrowser::RemoveDataSource1Click() {
  const int i = SelectedSource();
  if (i < 0) return;
  if (!NoRemovalPrompt &&
      MessageDlg("Data Source " + Selected->Text + " will be removed;" +
                     " note that only the link to the file, NOT the file, will be removed. "
                     "Are you sure?",
                 mtInformation, mbYesNo, 0) != mrYes)
    return;
  TBrowserNode* removed = Selected;
  // The set leaves the store first; everything below then brings the indexes held elsewhere into
  // line with the shortened store.
  RemoveDataSet(i);
  // Calibration links: a link to the source is cut, links above it move down with the store.
  for (TSourceLinkHolder* holder : LinkHolders) {
    holder->BeginLinkUpdate();
    // The holder hands out pointers to its own links, so they are changed in place, between its
    // begin and end calls. Removing set 2 turns links 1, 2, 4 into 1, -1, 3. LinkCut gets the
    // position of the link in this list, not the source index.
    std::vector<int*> links = holder->SourceLinks();
    for (std::size_t k = 0; k < links.size(); ++k) {
      int& link = *links[k];
      if (link == i) {
        link = -1;
        holder->LinkCut(k);
      } else if (link > i) {
        --link;
      }
    }
    holder->EndLinkUpdate();
  }
  // Windows are told a position one above the store index: removing set 2 passes 3.
  ForCharts([&](TDocumentWindow& w) { w.SourceRemoved(i + 1); });
  for (auto& w : ListOf(TDocumentKind::SpiceExtractor))
    w->SourceRemoved(i + 1);
  if (DifferentialPorts) DifferentialPorts->SourceRemoved(i + 1);
  RemoveNode(removed);
  // Renumbers the remaining nodes: after set 1 of four goes, the nodes with 0, 2, 3 hold 0, 1, 2.
  // Skipping this would make a later click pick the wrong set.
  for (auto& node : Fixed(TFixedNode::ExtDataFiles).Children)
    if (node->Source > i) --node->Source;
  if (SourcesChanged) SourcesChanged();
  // The user's removal (not the emptying of the list for another project).
  if (!NoRemovalPrompt) MarkProjectModified();
  Notify();
}

void TFmDataBrowser::RemoveAllDataSources() {
  // The flag silences the question in RemoveDataSource1Click and also keeps the project from being
  // marked as modified.
  NoRemovalPrompt = true;
  // Works through the selection, as RemoveDataSource1Click acts on Selected. Taking the last child
  // leaves the earlier nodes their indexes, and the pass limit ends the loop even if a node should
  // stay.
  for (int pass = 0; pass < 1000 && !Fixed(TFixedNode::ExtDataFiles).Children.empty(); ++pass) {
    Selected = Fixed(TFixedNode::ExtDataFiles).Children.back().get();
    if (SelectedSource() < 0) {
      RemoveNode(Selected); // a node whose source is gone has nothing left to unlink
      continue;
    }
    RemoveDataSource1Click();
  }
  NoRemovalPrompt = false;
  // Sets appended to the store without registration go as well.
  while (!ExtDataSources.empty())
    RemoveDataSet(static_cast<int>(ExtDataSources.size()) - 1);
  Notify();
}

void TFmDataBrowser::TreeViewClick() {
  const int k = SelectedSource();
  if (k < 0) return;
  const std::string name = ExtractFileName(Selected->Text);
  // Each registered picker is told of the click, with the file name stripped of its folder; a
  // picker has to decide for itself whether it was waiting for one.
  for (TSourcePicker* picker : SourcePickers)
    picker->SourcePicked(k, name, ExtDataSources[static_cast<std::size_t>(k)].PortCount);
}

// --- run refreshes ---

template <class F> void TFmDataBrowser::ForCharts(F f) {
  for (auto& w : ListOf(TDocumentKind::RectPlot))
    f(*w);
  // Polar plots share this list, so f is run on them as well and must only call what they can
  // take.
  for (auto& w : ListOf(TDocumentKind::SmithPlot))
    f(*w);
}

void TFmDataBrowser::SetDeembBoxes(bool on) {
  ForCharts([on](TDocumentWindow& w) { w.SetDeembedBox(on); });
  for (auto& w : ListOf(TDocumentKind::SpiceExtractor))
    w->SetDeembedBox(on);
}

void TFmDataBrowser::SetTE10Boxes(bool visible) {
  ForCharts([visible](TDocumentWindow& w) { w.SetTE10BoxVisible(visible); });
}

void TFmDataBrowser::CheckDEembedAvailability() {
  ForCharts([](TDocumentWindow& w) { w.CheckDEembedAvailability(); });
  TDocumentWindow* first = First(TDocumentKind::RectPlot);
  // The first x-y chart decides for the SPICE windows. This only switches their box on; a disabled
  // box on the chart leaves theirs as they are.
  if (first && first->DeembedBoxEnabled())
    for (auto& w : ListOf(TDocumentKind::SpiceExtractor))
      w->SetDeembedBox(true);
}

void TFmDataBrowser::InitializeListOfPorts(int numPorts) {
  ResetPorts(numPorts, false);
}

void TFmDataBrowser::PortsRestored(int numPorts) {
  ResetPorts(numPorts, true);
}

// Shared by the two calls above, which differ only in the method the windows receive. Fixed ranges
// are unchecked and the differential ports reset in either case; the windows' port lists are reset
// only without valid results.
void TFmDataBrowser::ResetPorts(int numPorts, bool restored) {
  for (TDocumentKind kind : {TDocumentKind::CurrentPlot, TDocumentKind::CurrentRenderedPlot})
    for (auto& w : ListOf(kind))
      w->UncheckFixedRange();
  // With no ResultsValid callback set, the results count as not valid and the lists are reset.
  if (!(ResultsValid && ResultsValid())) {
    for (TDocumentKind kind :
         {TDocumentKind::RectPlot, TDocumentKind::SmithPlot, TDocumentKind::CurrentPlot,
          TDocumentKind::CurrentRenderedPlot, TDocumentKind::ContourPlot, TDocumentKind::PressurePlot,
          TDocumentKind::ViewRendering, TDocumentKind::FarField3DView})
      for (auto& w : ListOf(kind))
        if (restored)
          w->PortsRestored(numPorts);
        else
          w->InitializeListOfPorts(numPorts);
    if (OptimizerPorts) OptimizerPorts(numPorts);
    ResetCurrentLists(numPorts);
  }
  if (DifferentialPorts) DifferentialPorts->InitializeListOfPorts(numPorts);
}

void TFmDataBrowser::UpdateAcousticMaterials(double fGHz) {
  for (auto& w : ListOf(TDocumentKind::AcousticMaterial))
    w->UpdateVariable(fGHz);
}

void TFmDataBrowser::InsertFrequIn3DGraph(int where, double fGHz) {
  const std::string text = ShortestText(fGHz);
  for (TDocumentKind kind :
       {TDocumentKind::CurrentPlot, TDocumentKind::CurrentRenderedPlot, TDocumentKind::ContourPlot,
        TDocumentKind::PressurePlot, TDocumentKind::ViewRendering, TDocumentKind::FarField3DView,
        TDocumentKind::RectPlot, TDocumentKind::SmithPlot})
    for (auto& w : ListOf(kind))
      w->InsertFrequency(where, text);
}

void TFmDataBrowser::PlotData(bool anyway) {
  ForCharts([anyway](TDocumentWindow& w) {
    // anyway forces the redraw of each chart; otherwise only those that ask to refresh during a
    // run are drawn.
    if (anyway || w.RefreshesDuringRun()) w.PlotCurrentSimulationTraces();
  });
}

void TFmDataBrowser::Make3DPLot(int portCount, bool availDataPlot) {
  for (TDocumentKind kind :
       {TDocumentKind::CurrentPlot, TDocumentKind::CurrentRenderedPlot, TDocumentKind::ContourPlot,
        TDocumentKind::PressurePlot, TDocumentKind::FarField3DView, TDocumentKind::ViewRendering})
    for (auto& w : ListOf(kind)) {
      // One window's failing drawing keeps none of the others from being drawn.
      try {
        w->ResultsReady(portCount, availDataPlot);
      } catch (const std::exception&) {
      }
    }
}

void TFmDataBrowser::UPdateScenes() {
  for (auto& w : ListOf(TDocumentKind::ViewRendering))
    w->UpdateScene();
}

void TFmDataBrowser::DeleteAllTraces() {
  ForCharts([](TDocumentWindow& w) { w.DeleteAllTrace(); });
}

void TFmDataBrowser::ExportEMResultstoTouchstoneFile1Click() {
  const auto& charts = List(TDocumentKind::RectPlot);
  // The export is done by the first x-y chart, whichever window is selected.
  if (!charts.empty()) charts.front()->BExportClick();
}

void TFmDataBrowser::ResetForNewProject() {
  // The solved run is the previous project's: the views made again below must not draw its
  // currents as the new project's.
  KeepSolvedRun(TSolvedRun());
  // The order matters: traces go while their sources still exist, and the sources go before
  // RemoveAllGraphics, which fills its new "Graph 1" from the source nodes still in the tree.
  DeleteAllTraces();
  RemoveAllDataSources();
  HidecbTE();
  RemoveAllGraphics();
}

// --- tree events ---

TBrowserMenu TFmDataBrowser::TreeViewMouseDown() const {
  TBrowserMenu m;
  // Filled before the selection is looked at, so the entries for new documents work with nothing
  // selected.
  for (int k = 0; k < DocumentKindCount; ++k)
    m.CanCreate[static_cast<std::size_t>(k)] = CanCreate(static_cast<TDocumentKind>(k));
  if (!Selected) return m;
  m.RemoveDataSource = Selected->IsDataSource();
  const std::optional<TDocumentKind> kind = KindOf(Selected->Window);
  if (!kind) return m;
  const std::string caption = Selected->Window->Caption();
  switch (*kind) {
  case TDocumentKind::CircuitSolver:
    m.RemoveCircuit = true;
    break;
  case TDocumentKind::SpiceExtractor:
    m.RemoveSpiceModel = true;
    break;
  case TDocumentKind::Multimedia:
    m.RemoveMultimedia = true;
    break;
  case TDocumentKind::Script:
    m.ScriptEntries = true;
    m.AutoRunChecked = Selected->Window->AutoRun();
    // A script's scope is where its node hangs, so just one of the two entries is offered: a node
    // under "Script" can become global, one under "Global Script" local.
    m.MakeGlobal = Selected->Parent == &Fixed(TFixedNode::Script);
    m.MakeLocal = Selected->Parent == &Fixed(TFixedNode::GlobalScript);
    break;
  case TDocumentKind::RectPlot:
  case TDocumentKind::SmithPlot:
  case TDocumentKind::PolarPlot:
    m.DeleteGraph = true;
    m.DeleteGraphCaption = "Delete Gr&aph " + caption;
    break;
  case TDocumentKind::CurrentPlot:
    m.DeleteGraph = true;
    m.DeleteGraphCaption = "Delete Current Distribution " + caption;
    break;
  case TDocumentKind::FarField3DView:
    m.DeleteGraph = true;
    m.DeleteGraphCaption = "Delete Far Field Plot " + caption;
    break;
  case TDocumentKind::CurrentRenderedPlot:
    m.DeleteGraph = true;
    m.DeleteGraphCaption = "Delete Rendered Current Distribution " + caption;
    break;
  case TDocumentKind::ViewRendering:
    m.DeleteGraph = true;
    m.DeleteGraphCaption = "Delete 3D View " + caption;
    break;
  case TDocumentKind::AcousticMaterial:
    m.DeleteGraph = true;
    m.DeleteGraphCaption = "Delete Acoustic Material link " + caption;
    break;
  default:
    break;
  }
  return m;
}

// The tests go from the specific to the general: a window is shown here, while the other results
// tell the caller what to open. The image test comes last, for the nodes that have no window,
// source or tool command.
TDoubleClickAction TFmDataBrowser::TreeViewDblClick() {
  if (!Selected) return TDoubleClickAction::None;
  if (Selected->Window) {
    Selected->Window->ShowDocument();
    return TDoubleClickAction::ShowWindow;
  }
  if (SelectedSource() >= 0) return TDoubleClickAction::ViewDataFile;
  if (!ToolWindowCommand().empty()) return TDoubleClickAction::ToolWindow;
  switch (Selected->ImageIndex) {
  case kImageSymmetryWizard:
    return TDoubleClickAction::SymmetryWizard;
  case kImageBatchPlanner:
    return TDoubleClickAction::BatchPlanner;
  case kImageDifferentialPorts:
    return TDoubleClickAction::DifferentialPorts;
  default:
    return TDoubleClickAction::None;
  }
}

std::string TFmDataBrowser::ToolWindowCommand() const {
  static constexpr std::pair<TFixedNode, const char*> kTools[] = {
      {TFixedNode::Parameters, "VariablesParameters1"},
      {TFixedNode::Optimizer, "Optimizer1"},
      {TFixedNode::Tuner, "tuner1"},
      {TFixedNode::MacromodelBuilder, "MacroModelBuilder1"},
      {TFixedNode::ParametricAnalysis, "ParametricAnalysis1"},
  };
  // Compares node addresses, not texts or images. The empty result means the selection is none of
  // the five tools.
  for (const auto& [node, command] : kTools)
    if (Selected != nullptr && Selected == &Fixed(node)) return command;
  return {};
}

void TFmDataBrowser::TreeViewKeyDown(int key) {
  if (key != kDeleteKey || !Selected) return;
  // The first command whose kind matches the node acts; at most one per key press.
  const std::optional<TDocumentKind> kind = KindOf(Selected->Window);
  if (kind == TDocumentKind::CircuitSolver)
    RemoveCircuit1Click();
  else if (kind == TDocumentKind::SpiceExtractor)
    RemoveSpicemodel1Click();
  else if (SelectedSource() >= 0)
    RemoveDataSource1Click();
  else if (kind == TDocumentKind::Script)
    RemoveScript1Click();
  else
    DeleteGraph1Click();
}

// Only nodes with a window can be renamed. Data source nodes stay fixed, as SourceNames reads
// their text as the source's name.
bool TFmDataBrowser::TreeViewEditing() const {
  return Selected && Selected->Window;
}

void TFmDataBrowser::TreeViewEdited(const std::string& text) {
  if (!TreeViewEditing()) return;
  Selected->Text = text;
  Selected->Window->SetCaption(text);
  // A script saves under its new name next time.
  if (KindOf(Selected->Window) == TDocumentKind::Script) {
    Selected->Window->Rename(text);
    NotifyDocuments();
  }
  Notify();
}

// Needs at least as many frequencies as matrices, as both are read with one index. False means
// only that the file was not written: the data set is in the store and the browser either way.
bool StoreYDataSet(const std::string& name, MatrixList matrices, std::vector<double> frequencies, int ports) {
  PascalTextWriter out;
  // The text is built before the matrices and frequencies are moved into the store, after which
  // they can no longer be read here.
  for (std::size_t i = 0; i < matrices.size(); ++i)
    AppendTouchstoneFrequency(out, i == 0, 'y', matrices[i].Get(), ports, frequencies[i]);
  AppendDataSet(std::move(matrices), std::move(frequencies), ports, UpperAscii(ExtractFileName(name)));
  // The whole file goes in one atomic write: a failure keeps the data set in the program and
  // leaves no file cut short on the disk.
  const bool written = out.SaveTo(name) == 0;
  if (!written) MessageDlg("Writing of file " + name + " failed", mtError, {mbOK}, 0);
  // Comes after AppendDataSet, since the node is tied to the last set in the store. The browser
  // gets the name as passed in, while the store holds the bare file name in capitals.
  FmDataBrowser.AddSourceOnList(name);
  return written;
}

} // namespace quelmar
