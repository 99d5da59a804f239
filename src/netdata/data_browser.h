// Data Browser: the project's table of contents and the registry of its document windows. It owns
// every document window (charts, 3D graphs, views, circuits, SPICE extractors, acoustic material
// windows, scripts, media players) through one list per kind, numbers their captions, keeps the
// tree that lists them with the fixed tool nodes and the network-data sources, and passes the
// run's refreshes to them in a fixed order. Windows are reached only through TDocumentWindow;
// a kind whose window is not built has no factory, so its commands stay disabled. Data sources
// are entries of the network store; a source's node carries its store position, renumbered with
// every removal, so no node, selector, trace or calibration link refers to a removed source.
// Handlers throw only std::exception.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "netdata/network_store.h"

namespace quelmar {

class TFmCircuitDialog;

// One list each; Smith charts and polar plots share the Smith list (and its numbering).
enum class TDocumentKind {
  RectPlot,
  SmithPlot,
  PolarPlot,
  CurrentPlot,
  CurrentRenderedPlot,
  ContourPlot,
  PressurePlot,
  FarField3DView,
  ViewRendering,
  CircuitSolver,
  SpiceExtractor,
  AcousticMaterial,
  Script,
  Multimedia,
};
inline constexpr int DocumentKindCount = 14;
inline constexpr int DocumentListCount = 13;

// What the browser asks of a window it owns or lists. Every operation but the caption has a
// default that does nothing, so a window implements only the roles its kind has.
class TDocumentWindow {
public:
  virtual ~TDocumentWindow() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void ShowDocument() {} // show, restore to normal size, bring to front
  virtual void SendToBack() {}

  // Kind-specific set-up after the common creation steps; `first` is the first window of the
  // family the kind copies from (first x-y chart, first current 3D graph), null when none.
  virtual void SetUp(TDocumentWindow* /*first*/) {}

  // Source selector CDataSource: position 0 the current simulation, k data source k.
  virtual bool HasSourceSelector() const { return false; }
  virtual std::vector<std::string> SourceItems() const { return {}; }
  // Replaces the items and selects position 0 (with the window's source-change handling).
  virtual void SetSourceItems(const std::vector<std::string>& /*items*/) {}
  // Appends to the items, selection unchanged; the window shows its items anew at ShowSources.
  virtual void AppendSource(const std::string& /*name*/) {}
  virtual void ShowSources() {}
  // Data source k (1-based) left the store: its selector entry goes, sources above it move down
  // one, nothing of the window keeps referring to it (its traces included).
  virtual void SourceRemoved(int /*k*/) {}

  // Port selector ComboPort ("1" .. number of ports); a copy selects its first entry.
  virtual std::vector<std::string> PortItems() const { return {}; }
  virtual void SetPortItems(const std::vector<std::string>& /*items*/) {}

  // Frequency selector CFrequency, parallel to the store's FrequencyList.
  virtual std::vector<std::string> FrequencyItems() const { return {}; }
  virtual void SetFrequencyItems(const std::vector<std::string>& /*items*/) {}
  virtual void InsertFrequency(int /*where*/, const std::string& /*text*/) {}

  // Run refreshes.
  virtual void InitializeListOfPorts(int /*numPorts*/) {}
  // The port count changed by Undo or Redo: as InitializeListOfPorts, but a chart keeps what its
  // traces show while every port they name exists.
  virtual void PortsRestored(int numPorts) { InitializeListOfPorts(numPorts); }
  virtual void UncheckFixedRange() {}                      // CBSetRange
  virtual bool RefreshesDuringRun() const { return true; } // "Refresh Data during processing"
  virtual void PlotCurrentSimulationTraces() {}
  virtual void SetDeembedBox(bool /*enabledAndChecked*/) {} // CkDeEmb
  virtual bool DeembedBoxEnabled() const { return false; }
  virtual void CheckDEembedAvailability() {}
  virtual void SetTE10BoxVisible(bool /*visible*/) {} // CbTE10
  // Results ready (availDataPlot: the run produced results). May throw.
  virtual void ResultsReady(int /*portCount*/, bool /*availDataPlot*/) {}
  virtual void UpdateScene() {}
  virtual void UpdateVariable(double /*fGHz*/) {} // acoustic material windows
  virtual void StopSceneUpdates() {}              // rendered views before a reset

  // x-y charts: the measurement list becomes the built-in kinds, then these definitions.
  virtual void SetCustomMeasurements(const std::vector<std::string>& /*definitions*/) {}

  // Scripts: the file, the "Auto Run" mark, open (the text loaded, not modified), the window's
  // own open command (its file dialog; the chosen path, nothing when cancelled), run, and a new
  // name (caption and save path; the text counts as modified).
  virtual std::string PathName() const { return {}; }
  virtual bool AutoRun() const { return false; }
  virtual void SetAutoRun(bool /*on*/) {}
  virtual void Open(const std::string& /*fileName*/) {}
  virtual std::optional<std::string> Open1Click() { return std::nullopt; }
  virtual void Run2Click() {}
  virtual void Rename(const std::string& /*pathName*/) {}

  // Media players: the document's file and opening it (ready to play; never starts playback).
  // OpenMedia throws std::exception with the player's message.
  virtual std::string MediaPathName() const { return {}; }
  virtual void SetMediaFile(const std::string& /*fileName*/) {}
  virtual void OpenMedia() {}

  // Circuits: the netlist window's model.
  virtual TFmCircuitDialog* Circuit() { return nullptr; }
  // Circuits and SPICE models: the text changed since it was last saved, and the save
  // the closing question offers (a circuit's Save As, a model's Save), with the window's dialog.
  virtual bool Unsaved() { return false; }
  virtual void SaveUnsaved() {}

  // Removal.
  virtual void DeleteAllTrace() {} // every trace but the first, without questions

  // Charts of the current simulation: its results no longer match the structure; the caption
  // shown says so (Caption() stays the plain caption the settings file keeps).
  virtual void SetResultsOutOfDate(bool /*outOfDate*/) {}

  // x-y charts: the chart's own Touchstone export of the current simulation.
  virtual void BExportClick() {}
  virtual void CloseMedia() {} // media players: close and clear the file name
};

// The windows outside the document lists the browser talks to; each may be absent.
class TDifferentialPortsPeer {
public:
  virtual ~TDifferentialPortsPeer() = default;
  // As the document windows': appended items are shown at ShowSources.
  virtual void AppendSource(const std::string& name) = 0;
  virtual void ShowSources() {}
  virtual void SourceRemoved(int k) = 0; // 1-based, position 0 selected afterwards
  virtual void InitializeListOfPorts(int numPorts) = 0;
};

// A window that holds store positions of data sources (calibration windows). The browser lowers
// links above a removed source and cuts (sets -1) links to it, then reports the cut ones.
class TSourceLinkHolder {
public:
  virtual ~TSourceLinkHolder() = default;
  virtual std::vector<int*> SourceLinks() = 0;
  virtual void BeginLinkUpdate() {} // SettingCb: check-box handlers stay passive
  virtual void LinkCut(std::size_t /*which*/) {}
  virtual void EndLinkUpdate() {}
};

// Circuits waiting for a subcircuit and the symmetry wizard waiting for a file.
class TSourcePicker {
public:
  virtual ~TSourcePicker() = default;
  // k: store position; name: the file-name part of the node caption.
  virtual void SourcePicked(int k, const std::string& name, int portCount) = 0;
};

// What a node refers to: a window (document or tool), a data source, or nothing (folder).
struct TBrowserNode {
  std::string Text;
  int ImageIndex = 0;
  TBrowserNode* Parent = nullptr;
  std::vector<std::unique_ptr<TBrowserNode>> Children;
  TDocumentWindow* Window = nullptr;
  int Source = -1; // store position of a data source; -1 for every other node
  bool IsDataSource() const { return Source >= 0; }
};

// Fixed node positions in the tree (absolute index at start-up).
enum class TFixedNode {
  Main = 0,
  Parameters,
  Optimizer,
  Tuner,
  MacromodelBuilder,
  ParametricAnalysis,
  Graph2D,
  Graph3D,
  View3D,
  Standard3DView,
  Circuits,
  Misc,
  SymmetryWizard,
  BatchScheduler,
  DifferentialPorts,
  ExtDataFiles,
  Script,
  GlobalScript,
  Animations,
};
inline constexpr int FixedNodeCount = 19;

// What the pop-up menu shows for the selected node.
struct TBrowserMenu {
  bool RemoveDataSource = false, RemoveCircuit = false, RemoveSpiceModel = false;
  bool RemoveMultimedia = false, ScriptEntries = false, AutoRunChecked = false;
  bool MakeGlobal = false, MakeLocal = false;
  bool DeleteGraph = false;
  std::string DeleteGraphCaption = "Delete Gr&aph";
  std::array<bool, DocumentKindCount> CanCreate{}; // creation entries enabled
};

// What a double click asks the program to do besides showing a window.
enum class TDoubleClickAction {
  None,
  ShowWindow,
  ViewDataFile,
  SymmetryWizard,
  BatchPlanner,
  DifferentialPorts,
  ToolWindow // the tool window of a fixed node: the frame command ToolWindowCommand names
};

using TDocumentFactory = std::function<std::unique_ptr<TDocumentWindow>(TDocumentKind)>;

class TFmDataBrowser {
public:
  TFmDataBrowser();
  ~TFmDataBrowser();
  TFmDataBrowser(const TFmDataBrowser&) = delete;
  TFmDataBrowser& operator=(const TFmDataBrowser&) = delete;

  // A window kind becomes available when its subsystem installs a factory.
  void RegisterDocumentKind(TDocumentKind kind, TDocumentFactory factory);
  bool CanCreate(TDocumentKind kind) const;
  // The start-up windows "Graph 1" and "Current Density 1" (each when its kind is available).
  void FormCreate();
  // Frees every window, lists in their fixed order (media: file name cleared first).
  void FormDestroy();

  // --- document lists ---
  const std::vector<std::unique_ptr<TDocumentWindow>>& List(TDocumentKind kind) const;
  TDocumentWindow* First(TDocumentKind kind) const;

  // --- creation (null when the kind is not available, and for an antenna polar plot while the
  // project has no sense layer: the refusal is shown instead) ---
  TDocumentWindow* AddDocument(TDocumentKind kind);
  TDocumentWindow* AddRectangularNetworkPlot1Click() { return AddDocument(TDocumentKind::RectPlot); }
  TDocumentWindow* AddSmithChart1Click() { return AddDocument(TDocumentKind::SmithPlot); }
  TDocumentWindow* AddCurrent3DGraph1Click() { return AddDocument(TDocumentKind::CurrentPlot); }
  // Every chart shows (or stops showing) that the current simulation's results are out of date.
  void MarkResultsOutOfDate(bool outOfDate);

  // --- removal (act on the selected node) ---
  void DeleteGraph1Click();
  void RemoveCircuit1Click();
  void RemoveSpicemodel1Click();
  void RemoveAllGraphics();

  // --- data sources ---
  // Loads a Touchstone file as a data source; the chooser gets the preset name, nothing = cancel.
  void AddDataSource1Click(const std::function<std::optional<std::string>(const std::string&)>& chooseFile);
  // Registers the store's last source under namesource.
  void AddSourceOnList(const std::string& namesource);
  // While held (the holds nest), a registered source reaches the selectors' items at once, and
  // the windows show their selectors once, when the last hold ends: a window refilling its whole
  // list at each of a project's thousands of sources would take time growing with their square.
  void HoldSourceLists() { ++sourceListsHeld_; }
  void ReleaseSourceLists();
  void RemoveDataSource1Click();
  void RemoveAllDataSources();
  bool NoRemovalPrompt = false;
  // The captions of the data-source nodes, in tree order.
  std::vector<std::string> SourceNames() const;
  // Store position of the selected data-source node, -1 when another node is selected.
  int SelectedSource() const;

  // --- run refreshes, in the run's fixed order ---
  void DisableCkDeemb() { SetDeembBoxes(false); }
  void EnableCkDeemb() { SetDeembBoxes(true); }
  void CheckDEembedAvailability();
  void InitializeListOfPorts(int numPorts);
  // The same for ports given back by Undo or Redo: the charts keep what they show while every
  // port their traces name exists.
  void PortsRestored(int numPorts);
  void UpdateAcousticMaterials(double fGHz);
  void InsertFrequIn3DGraph(int where, double fGHz);
  void PlotData(bool anyway);
  void Make3DPLot(int portCount, bool availDataPlot);
  void UPdateScenes();
  void DeleteAllTraces();
  // The first x-y chart exports the current simulation; nothing without a chart.
  void ExportEMResultstoTouchstoneFile1Click();
  void ShowcbTE() { SetTE10Boxes(true); }
  void HidecbTE() { SetTE10Boxes(false); }
  // The New and Open reset: traces, data sources, TE10 boxes, windows.
  void ResetForNewProject();

  // --- scripts (local under "Script", global under "Global Script") ---
  TDocumentWindow* AddScript1Click() { return AddScript(false); }
  TDocumentWindow* AddGlobalScript1Click() { return AddScript(true); }
  void AddScriptFromFile1Click();
  // A script named by the project (global false) or the preferences (global true); false when
  // the file does not exist or no script window can be made. Never runs it.
  bool ImportScript(const std::string& filename, bool global);
  void RemoveScript1Click();
  void RunScript1Click();
  void MakescriptGlobal1Click();
  void MakeScriptLocal1Click();
  void AutoRun1Click();
  // A drop of the selected node on `target`: on its label or icon (onIndent false) or on the
  // indent left of it. Only a script dropped on "Script" or "Global Script" moves.
  void TreeViewDragDrop(TBrowserNode* target, bool onIndent);
  // The script windows under "Script" (local) or "Global Script", in tree order.
  std::vector<TDocumentWindow*> Scripts(bool global) const;

  // --- circuits ---
  // A circuit named by the project: a new circuit window whose own Open loads the netlist.
  // False, and no window left, when none can be made or the file cannot be read (`error`, when
  // given, then says why the file could not).
  bool LoadCircuit(const std::string& fileName, std::string* error = nullptr);
  // The netlist file of every circuit window, in list order.
  std::vector<std::string> CircuitFiles() const;

  // --- media documents ---
  // A player under "Animations"; with a file name the player takes it and, with autoplay, opens
  // it (loaded, not played). True when a file was opened.
  bool AddMediaDoc(const std::string& filename, bool autoplay);
  void AddaMediaPlayer1Click();
  void RemoveaMultimediaPlayer1Click();
  // The files of the media windows that exist, in list order.
  std::vector<std::string> MediaFiles() const;

  // --- tree ---
  TBrowserNode& Root() { return *root_; }
  TBrowserNode& Fixed(TFixedNode node) const { return *fixed_[static_cast<std::size_t>(node)]; }
  // Every node in tree order (absolute index).
  std::vector<TBrowserNode*> Nodes() const;
  TBrowserNode* Selected = nullptr; // follows the tree's selection; null: none
  TBrowserNode* NodeOf(const TDocumentWindow* window) const;
  std::optional<TDocumentKind> KindOf(const TDocumentWindow* window) const;
  TBrowserMenu TreeViewMouseDown() const;
  TDoubleClickAction TreeViewDblClick();
  // The frame command that shows the tool window of the selected fixed node ("Optimizer1" for
  // "Optimizer"); empty for any other node.
  std::string ToolWindowCommand() const;
  void TreeViewKeyDown(int key); // 46: Delete
  void TreeViewClick();
  bool TreeViewEditing() const; // in-place edit allowed for the selected node
  void TreeViewEdited(const std::string& text);

  // --- peers ---
  TDifferentialPortsPeer* DifferentialPorts = nullptr;
  std::vector<TSourceLinkHolder*> LinkHolders;                // single-mode, then multimode calibration
  std::vector<TSourcePicker*> SourcePickers;                  // circuits waiting, then the symmetry wizard
  std::function<bool()> WaveguideCalibrationEnabled;          // LbCal1 or LbCal2 visible
  std::function<bool()> ResultsValid;                         // port lists kept by InitializeListOfPorts
  std::function<void(TDocumentWindow*)> RemovingCurrentGraph; // the animation rule
  std::function<void(int)> OptimizerPorts;                    // the optimizer's port list
  std::function<void()> DocumentsChanged;   // scripts, media or materials came, went or changed file
  std::function<void()> UpdateMeasurements; // custom measurements into the x-y charts
  std::function<void()> Changed;            // the tree changed
  std::function<void()> SourcesChanged;     // a source was registered or removed
  // The project's sweep as the substrate window's start, stop and number-of-points texts: a new
  // circuit starts from them.
  struct TSweepTexts {
    std::string Start, Stop, Points;
  };
  std::function<TSweepTexts()> ProjectSweep;

private:
  std::vector<std::unique_ptr<TDocumentWindow>>& ListOf(TDocumentKind kind);
  void RemoveWindow(TDocumentWindow* window);
  void RemoveNode(TBrowserNode* node);
  TBrowserNode& AddNode(TBrowserNode& parent, std::string text, int image);
  TDocumentWindow* AddScript(bool global);
  void MoveScript(TBrowserNode* script, TBrowserNode& parent, std::size_t at);
  TDocumentWindow* SelectedOf(TDocumentKind kind) const;
  void NotifyDocuments() const {
    if (DocumentsChanged) DocumentsChanged();
  }
  void SetDeembBoxes(bool on);
  void ResetPorts(int numPorts, bool restored);
  void SetTE10Boxes(bool visible);
  template <class F> void ForCharts(F f);
  void Notify() const {
    if (Changed) Changed();
  }

  std::array<std::vector<std::unique_ptr<TDocumentWindow>>, DocumentListCount> lists_;
  std::array<TDocumentFactory, DocumentKindCount> factories_;
  std::unique_ptr<TBrowserNode> root_;
  std::array<TBrowserNode*, FixedNodeCount> fixed_{};
  std::map<const TDocumentWindow*, TDocumentKind> kinds_;
  std::string lastDataFile_; // the open dialog's remembered name
  int sourceListsHeld_ = 0;
  bool sourceListsWaiting_ = false; // sources registered while held, not yet shown
  void ShowSourceLists();
};

extern TFmDataBrowser FmDataBrowser;

// Appends the Y matrices (ports x ports, one per frequency) as a new external data set keyed by
// name's file name, writes them to the Touchstone Y file name in one atomic write and lists the
// set in the data browser. A failed write is reported and keeps the set in memory (the file
// stays as it was); true when the file was written.
bool StoreYDataSet(const std::string& name, MatrixList matrices, std::vector<double> frequencies, int ports);

// A chart window's title: its caption, marked while the results it shows are out of date; and
// the caption back from such a title.
std::string CaptionWithMark(const std::string& caption, bool outOfDate);
std::string CaptionWithoutMark(const std::string& title);

inline constexpr const char* SenseLayerNeededText =
    "A sense Layer (menu Actions/Add Sense Layer) is needed in order to have this plot available";
inline constexpr const char* LastGraphWarning =
    "Cannot delete the current plot: at least one graph should be left";
inline constexpr const char* Last3DGraphWarning =
    "Cannot delete the current plot: at least one 3D graph should be left";

} // namespace quelmar
