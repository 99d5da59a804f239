/*
 * Shows the FmDataBrowser model as a tree with a context menu, and installs the netdata windows in
 * the frame. Clicks, edits, keys and drops first copy the tree's item to FmDataBrowser.Selected
 * and then call the model; the model's Changed callback runs Pull, which rebuilds the whole tree.
 * items_ maps nodes to the current tree items, and pulling_ silences the tree's signals during a
 * rebuild. InstallNetdataWindows registers document factories and window creators, with the
 * browser set up ahead of the measurement editor.
 */
#include "netdata/ui/data_browser_window.h"
#include "frame/ui/project_folder_path.h"
#include "netdata/ui/mdi_document.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "frame/ui/slot_guard.h"
#include "frame/ui/window_frame.h"
#include "layout/layout_services.h"
#include "netdata/data_browser.h"
#include "netdata/meas_editor_window.h"
#include "netdata/mm_waveguide_window.h"
#include "netdata/ui/circuit_window.h"
#include "netdata/ui/differential_window.h"
#include "netdata/ui/meas_editor_window.h"
#include "netdata/ui/media_player_window.h"
#include "netdata/ui/mm_waveguide_window.h"
#include "netdata/ui/spice_window.h"
#include "netdata/ui/view_data_file_window.h"
#include "netdata/ui/waveguide_window.h"
#include "netdata/waveguide_window.h"

namespace quelmar {

namespace {

// The key number given to the model's TreeViewKeyDown; Qt::Key_Delete has another value and cannot
// be passed on directly.
constexpr int kDeleteKey = 46;

// The creation entries, in menu order.
struct CreationEntry {
  // Object name of the menu action; BuildMenu sets it and ConfiguredMenu finds the action by it
  // again.
  const char* Name;
  const char* Caption;
  TDocumentKind Kind;
};
constexpr CreationEntry kCreation[] = {
    {"AddRectangularNetworkPlot1", "Add &Rectangular Network Graph", TDocumentKind::RectPlot},
    {"AddSmithChart1", "Add &Smith Chart", TDocumentKind::SmithPlot},
    {"AddAntennaPolarPlot1", "Add Antenna Polar Plot", TDocumentKind::PolarPlot},
    {"AddCurrent3DGraph1", "Add &Current/Field 3D Graph", TDocumentKind::CurrentPlot},
    {"AddRenderedCurrent3DGraph1", "Add Current/Field 3D Gra&ph (Rendering)",
     TDocumentKind::CurrentRenderedPlot},
    {"AddContour3DGraph1", "Add Conto&ur 3D Graph", TDocumentKind::ContourPlot},
    {"Add1", "Add Mag. &Force 3D Graph", TDocumentKind::PressurePlot},
    {"AddFarFieldView3DGraphrendering1", "Add Far Field View (3D Graph , rendering)",
     TDocumentKind::FarField3DView},
    {"Add3Drenderingview1", "Add &3D View (Rendering)", TDocumentKind::ViewRendering},
    {"AddCircuit1", "Add C&ircuit", TDocumentKind::CircuitSolver},
    {"AddSpicemodelext1", "Add Broadband S&pice  model extractor", TDocumentKind::SpiceExtractor},
    {"AddAcousticMaterialDefinition1", "Add Ac&oustic Material Definition", TDocumentKind::AcousticMaterial},
};

// Node pictures: folders, data files, and one coloured tile per window family.
QIcon NodeIcon(int image) {
  // Pull asks for an icon per node on each rebuild, so a picture is made once per image number and
  // then kept for the life of the process.
  static std::map<int, QIcon> cache;
  auto it = cache.find(image);
  if (it != cache.end()) return it->second;
  static const std::set<int> folders = {3, 4, 5, 8, 16, 18, 27, 29, 30, 36};
  QIcon icon;
  if (folders.count(image)) {
    icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
  } else if (image == 2) {
    icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  } else {
    QPixmap tile(32, 32);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    // Steps the hue by 47 degrees per image number: 1 gives 47, 10 gives 470 % 360 = 110. As 47
    // and 360 share no factor, hues repeat only 360 numbers apart.
    const QColor colour = QColor::fromHsv((image * 47) % 360, 150, 210);
    p.setBrush(colour);
    p.setPen(colour.darker(150));
    p.drawRoundedRect(3, 3, 26, 26, 5, 5);
    p.setPen(Qt::white);
    p.drawPolyline(QPolygon({QPoint(7, 23), QPoint(13, 12), QPoint(19, 18), QPoint(25, 8)}));
    icon = QIcon(tile);
  }
  cache[image] = icon;
  return icon;
}

} // namespace

DataBrowserWindow::DataBrowserWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("FmDataBrowser");
  setWindowTitle("Data Browser");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("TreeView");
  tree_->header()->hide();
  tree_->setIndentation(35);
  tree_->setIconSize(QSize(32, 32));
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  tree_->installEventFilter(this);
  // Nodes can be dragged within the tree; the browser decides what a drop does.
  tree_->setDragEnabled(true);
  tree_->setAcceptDrops(true);
  tree_->setDragDropMode(QAbstractItemView::DragDrop);
  // Drag and drop events reach a scroll area's viewport, key presses the tree itself, so the
  // filter is installed on both.
  tree_->viewport()->installEventFilter(this);
  layout->addWidget(tree_);
  BuildMenu();

  // Clearing and refilling the tree also moves the current item; without the test a rebuild would
  // overwrite the model's selection.
  connect(tree_, &QTreeWidget::currentItemChanged, this,
          Guarded([this](QTreeWidgetItem* item, QTreeWidgetItem*) {
            if (!pulling_) FmDataBrowser.Selected = NodeOf(item);
          }));
  // A click on the item that is already current sends no currentItemChanged, so Selected is set
  // again here.
  connect(tree_, &QTreeWidget::itemClicked, this, Guarded([this](QTreeWidgetItem* item, int) {
            FmDataBrowser.Selected = NodeOf(item);
            FmDataBrowser.TreeViewClick();
          }));
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, Guarded([this](QTreeWidgetItem* item, int) {
            FmDataBrowser.Selected = NodeOf(item);
            switch (FmDataBrowser.TreeViewDblClick()) {
            case TDoubleClickAction::DifferentialPorts:
              ShowDifferentialPorts();
              break;
            case TDoubleClickAction::SymmetryWizard:
              ShowSymmetryWizard(window());
              break;
            case TDoubleClickAction::ViewDataFile:
              if (FmDataBrowser.Selected) ShowDataFile(window(), FmDataBrowser.Selected->Text);
              break;
            case TDoubleClickAction::BatchPlanner:
              FmMainWindow.RunCommand("BatchSimulation1");
              break;
            case TDoubleClickAction::ToolWindow:
              FmMainWindow.RunCommand(FmDataBrowser.ToolWindowCommand());
              break;
            default:
              break;
            }
          }));
  connect(tree_, &QTreeWidget::itemChanged, this, Guarded([this](QTreeWidgetItem* item, int) {
            // Filling in an item's text, icon and flags in Pull emits itemChanged as well; only an
            // edit by the user may reach TreeViewEdited.
            if (pulling_) return;
            FmDataBrowser.Selected = NodeOf(item);
            // Copied by value into the queued call, since a rebuild may delete the item before the
            // call runs.
            const std::string text = item->text(0).toStdString();
            // The browser's Changed rebuilds the tree; leave the editor's signal first.
            QMetaObject::invokeMethod(
                this, [text] { RunGuarded([&] { FmDataBrowser.TreeViewEdited(text); }); },
                Qt::QueuedConnection);
          }));
  connect(tree_, &QWidget::customContextMenuRequested, this, Guarded([this](const QPoint& at) {
            // A right click selects the node under the pointer first.
            if (QTreeWidgetItem* item = tree_->itemAt(at)) tree_->setCurrentItem(item);
            // TreeViewMouseDown takes no node, so the selection must be settled before the menu is
            // configured. A click on empty space skips the change of item.
            ConfiguredMenu()->popup(tree_->viewport()->mapToGlobal(at));
          }));
  FmDataBrowser.Changed = [this] { Pull(); };
  Pull();
}

DataBrowserWindow::~DataBrowserWindow() {
  // The callback holds this, so a model change after destruction would call into a dead window if
  // it stayed set.
  FmDataBrowser.Changed = nullptr;
}

// Searches items_ backwards from item to node, in time linear in the tree's size. A null item,
// such as the target of a drop on empty space, and an item not in the map both give nullptr.
TBrowserNode* DataBrowserWindow::NodeOf(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  for (const auto& [node, it] : items_)
    if (it == item) return const_cast<TBrowserNode*>(node);
  return nullptr;
}

void DataBrowserWindow::Pull() {
  // Set before clear(), which deletes the items and so changes the current one; it must hold until
  // the new current item is in place.
  pulling_ = true;
  // Expansion state lives in the items, so it is gathered before they are deleted. Storing the
  // collapsed nodes rather than the expanded ones makes a node added since the last pull come up
  // expanded.
  std::set<const TBrowserNode*> collapsed;
  for (const auto& [node, item] : items_)
    if (!item->isExpanded()) collapsed.insert(node);
  const bool first = items_.empty();
  tree_->clear();
  items_.clear();
  QTreeWidgetItem* current = nullptr;
  for (TBrowserNode* node : FmDataBrowser.Nodes()) {
    // Nodes() must list a parent before its children: at() throws std::out_of_range for a parent
    // that has no item yet.
    auto* item = node->Parent ? new QTreeWidgetItem(items_.at(node->Parent)) : new QTreeWidgetItem(tree_);
    item->setText(0, QString::fromStdString(node->Text));
    item->setIcon(0, NodeIcon(node->ImageIndex));
    // In-place editing only for nodes that stand for a window.
    if (node->Window) item->setFlags(item->flags() | Qt::ItemIsEditable);
    items_[node] = item;
    if (node == FmDataBrowser.Selected) current = item;
  }
  for (const auto& [node, item] : items_)
    item->setExpanded(first ? node->Parent == nullptr : !collapsed.count(node));
  // On the first pull there is no earlier state to restore, and the whole tree opens.
  if (first)
    for (const auto& [node, item] : items_)
      item->setExpanded(true);
  if (current) tree_->setCurrentItem(current);
  pulling_ = false;
}

namespace {
constexpr int kDataBrowserHelp = 3200;
} // namespace

void DataBrowserWindow::BuildMenu() {
  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    QAction* a = popup_->addAction(QString(caption).replace("&&", "&"));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, Guarded([run](bool) { run(); }));
    return a;
  };
  for (const CreationEntry& e : kCreation) {
    const TDocumentKind kind = e.Kind;
    add(e.Name, e.Caption, [kind] { FmDataBrowser.AddDocument(kind); });
  }
  // A new circuit, then its own Open command: the netlist chosen there fills it.
  add("AddCircuitfromFile1", "Add Circuit from File", [] {
    // The cast gives null when AddDocument returns nothing or another type, and the command ends
    // there. "Open1" is the object name CircuitWindow gives its Open entry; renaming it there
    // would leave the new circuit empty here.
    auto* circuit = dynamic_cast<CircuitDocument*>(FmDataBrowser.AddDocument(TDocumentKind::CircuitSolver));
    if (circuit && circuit->Window())
      if (auto* open = circuit->Window()->findChild<QAction*>("Open1")) open->trigger();
  });
  add("AddDataSource1", "Add &Data Source", [this] {
    FmDataBrowser.AddDataSource1Click([this](const std::string& preset) -> std::optional<std::string> {
      const QString name = QFileDialog::getOpenFileName(
          this, "Open", InProjectFolder(preset),
          "Touchstone (*.s?p *.z?p *.y?p *.s??p *.z??p *.y??p *.s???p *.z???p *.y???p)");
      if (name.isEmpty()) return std::nullopt;
      return name.toStdString();
    });
  });
  add("AddScript1", "Add Scr&ipt", [] { FmDataBrowser.AddScript1Click(); });
  add("AddGlobalScript1", "Add Global Script", [] { FmDataBrowser.AddGlobalScript1Click(); });
  add("AddScriptFromFile1", "Add Script From File", [] { FmDataBrowser.AddScriptFromFile1Click(); });
  add("AddaMediaPlayer1", "Add a Multimedia Player", [] { FmDataBrowser.AddaMediaPlayer1Click(); });
  add("ExportEMResultstoTouchstoneFile1", "Export EM Results to Touchstone File",
      [] { FmDataBrowser.ExportEMResultstoTouchstoneFile1Click(); });
  popup_->addSeparator();
  add("RemoveDataSource1", "Re&move Data Source", [] { FmDataBrowser.RemoveDataSource1Click(); });
  add("RemoveCircuit1", "Remo&ve Circuit", [] { FmDataBrowser.RemoveCircuit1Click(); });
  add("RemoveSpicemodel1", "R&emove Spice model", [] { FmDataBrowser.RemoveSpicemodel1Click(); });
  add("RemoveaMultimediaPlayer1", "Remove a Multimedia Player",
      [] { FmDataBrowser.RemoveaMultimediaPlayer1Click(); });
  add("RemoveScript1", "Remove Script", [] { FmDataBrowser.RemoveScript1Click(); });
  add("RunScript1", "Run Script", [] { FmDataBrowser.RunScript1Click(); });
  // The tick is display only: ConfiguredMenu sets it from the model before the menu opens, so the
  // toggle Qt makes on a click does not last.
  add("AutoRun1", "Auto Run", [] { FmDataBrowser.AutoRun1Click(); })->setCheckable(true);
  add("MakescriptGlobal1", "Make script Global", [] { FmDataBrowser.MakescriptGlobal1Click(); });
  add("MakeScriptLocal1", "Make Script Local", [] { FmDataBrowser.MakeScriptLocal1Click(); });
  add("DeleteGraph1", "Delete Gr&aph", [] { FmDataBrowser.DeleteGraph1Click(); });
  popup_->addSeparator();
  // The browser's own page (the help service leaves an entry it marked alone).
  add("Help1", "&Help", [] { OpenHelpTopic(kDataBrowserHelp); })->setProperty("quelmarHelp", true);
}

// Brings the one shared popup_ in line with the model before it is shown. Creation entries
// governed by CanCreate are greyed when not allowed, while entries that act on an existing node
// are hidden when they do not apply.
QMenu* DataBrowserWindow::ConfiguredMenu() {
  const TBrowserMenu m = FmDataBrowser.TreeViewMouseDown();
  for (const CreationEntry& e : kCreation)
    if (auto* a = popup_->findChild<QAction*>(e.Name))
      a->setEnabled(m.CanCreate[static_cast<std::size_t>(e.Kind)]);
  auto show = [this](const char* name, bool visible) {
    if (auto* a = popup_->findChild<QAction*>(name)) a->setVisible(visible);
  };
  const bool scripts = m.CanCreate[static_cast<std::size_t>(TDocumentKind::Script)];
  for (const char* name : {"AddScript1", "AddGlobalScript1", "AddScriptFromFile1"})
    if (auto* a = popup_->findChild<QAction*>(name)) a->setEnabled(scripts);
  if (auto* a = popup_->findChild<QAction*>("AddCircuitfromFile1"))
    a->setEnabled(m.CanCreate[static_cast<std::size_t>(TDocumentKind::CircuitSolver)]);
  if (auto* a = popup_->findChild<QAction*>("AddaMediaPlayer1"))
    a->setEnabled(m.CanCreate[static_cast<std::size_t>(TDocumentKind::Multimedia)]);
  show("RemoveaMultimediaPlayer1", m.RemoveMultimedia);
  for (const char* name : {"RemoveScript1", "RunScript1", "AutoRun1"})
    show(name, m.ScriptEntries);
  show("MakescriptGlobal1", m.MakeGlobal);
  show("MakeScriptLocal1", m.MakeLocal);
  // setChecked emits toggled but not triggered, so showing the model's state does not run
  // AutoRun1Click.
  if (auto* a = popup_->findChild<QAction*>("AutoRun1")) a->setChecked(m.AutoRunChecked);
  show("RemoveDataSource1", m.RemoveDataSource);
  show("RemoveCircuit1", m.RemoveCircuit);
  show("RemoveSpicemodel1", m.RemoveSpiceModel);
  show("DeleteGraph1", m.DeleteGraph);
  if (auto* a = popup_->findChild<QAction*>("DeleteGraph1"))
    a->setText(QString::fromStdString(m.DeleteGraphCaption));
  return popup_;
}

// Returning true keeps an event from the tree's own handling; whatever is not taken here goes on
// to the base class.
bool DataBrowserWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    RunGuarded([this] {
      FmDataBrowser.Selected = NodeOf(tree_->currentItem());
      FmDataBrowser.TreeViewKeyDown(kDeleteKey);
    });
    return true;
  }
  if (watched == tree_->viewport() &&
      (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
    static_cast<QDropEvent*>(event)->acceptProposedAction(); // any drag over the tree
    return true;
  }
  if (watched == tree_->viewport() && event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QPoint at = drop->position().toPoint();
    // Each level indents by 35 pixels and the root level counts as one, so without horizontal
    // scrolling a second-level item starts at x = 70: a drop at x = 50 is on its indent, one at x
    // = 80 on the item. Empty space gives no target, and onIndent is then false.
    QTreeWidgetItem* target = tree_->itemAt(at);
    // Left of the label and icon lies the node's indent.
    const bool onIndent = target && at.x() < tree_->visualItemRect(target).left();
    // A drag that ends as a move makes the source view remove the dragged rows. Reporting
    // IgnoreAction, while still accepting the event, leaves the tree's contents to the model and
    // the next Pull.
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    RunGuarded([&] {
      FmDataBrowser.Selected = NodeOf(tree_->currentItem());
      FmDataBrowser.TreeViewDragDrop(NodeOf(target), onIndent);
    });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Factories and command handlers keep a reference to frame, so it has to outlive them. Each
// creator passed to InstallWindow also connects the commands that open its window, and returns
// that window.
void InstallNetdataWindows(WindowFrame& frame) {
  // The data browser makes, numbers, lists and frees the circuit and SPICE windows.
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::CircuitSolver,
                                     [&frame](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
                                       if (!frame.Main()) return nullptr;
                                       return std::make_unique<CircuitDocument>(frame.Main());
                                     });
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::SpiceExtractor,
                                     [&frame](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
                                       if (!frame.Main()) return nullptr;
                                       return std::make_unique<SpiceDocument>(frame.Main());
                                     });
  frame.InstallWindow("TFmDifferentialCreator", [&frame] {
    auto* window = new DifferentialWindow(frame.Main());
    frame.InstallWindowCommand("DifferentialPorts1", window, [] { ShowDifferentialPorts(); });
    frame.InstallWindowCommand("Postprocessorsymmetricstructures1", window,
                               [&frame] { ShowSymmetryWizard(frame.Main()); });
    return window;
  });
  frame.InstallWindow("TFmDataBrowser", [&frame] {
    auto* browser = new DataBrowserWindow();
    QMdiSubWindow* sub = frame.Main()->AddChild(browser);
    frame.Main()->SetStandingChild(StandingChild::DataBrowser, sub);
    // The first rendering view shares the 3D view's place when the preferences ask for one.
    frame.Main()->SetStandingChild(StandingChild::RenderingView, std::function<QMdiSubWindow*()>([] {
                                     // Passed as a function because the first rendering view may
                                     // not exist yet; it is looked up on every call, and the
                                     // result is null when there is none.
                                     auto* view = dynamic_cast<MdiDocument*>(
                                         FmDataBrowser.First(TDocumentKind::ViewRendering));
                                     return view ? view->SubWindow() : nullptr;
                                   }));
    InstallMediaPlayer(*frame.Main());
    // Runs after the browser window's constructor has set Changed, so what is added to the model
    // now can reach the tree.
    FmDataBrowser.FormCreate();
    sub->show();
    frame.InstallWindowCommand("ExportResultsinTouchstoneFormat1", browser,
                               [] { FmDataBrowser.ExportEMResultstoTouchstoneFile1Click(); });
    frame.InstallWindowCommand("DataBrowser1", browser, [sub] {
      sub->showNormal();
      sub->raise();
    });
    return browser;
  });
  frame.InstallWindow("TFmWaveguide", [&frame] {
    auto* window = new WaveguideWindow(frame.Main());
    // FmWaveguide keeps this callback, possibly longer than the window exists; QPointer turns null
    // on the window's destruction, which a raw pointer would not.
    FmWaveguide.HideWindow = [window = QPointer<WaveguideWindow>(window)] {
      if (window) window->hide();
    };
    frame.InstallWindowCommand("WaveguideCalibration1", window, [window] {
      FmWaveguide.Show();
      window->show();
      window->raise();
    });
    // The multimode window is the editor's own, made on first use.
    frame.InstallWindowCommand("MultimodeWaveguideCalibration1", window, [&frame] {
      // Static, so later calls reuse the window; if it was destroyed the QPointer is null, and the
      // next call makes a new one.
      static QPointer<MMWaveguideWindow> multimode;
      if (!multimode) {
        // The model is created before the window built over it. FormActivate, in contrast, runs on
        // every call, also for a window already made.
        FmMMWaveguide.FormCreate();
        multimode = new MMWaveguideWindow(frame.Main());
      }
      FmMMWaveguide.FormActivate();
      multimode->show();
      multimode->raise();
    });
    return window;
  });
  // Made after the data browser: it fills the charts made before it.
  frame.InstallWindow("TFmMeasEditor", [&frame] {
    auto* editor = new MeasEditorWindow(frame.Main());
    FmMeasEditor.FormCreate();
    // Every x-y chart the browser makes from now on offers the definitions too.
    FmDataBrowser.UpdateMeasurements = [] { FmMeasEditor.UpdateMeasurements(); };
    frame.InstallWindowCommand("MeasurementEditor1", editor, [editor] {
      // The model may have changed since the editor was last open, so its widgets are refreshed
      // before the dialog runs.
      editor->Pull();
      editor->exec();
    });
    return editor;
  });
}

} // namespace quelmar
