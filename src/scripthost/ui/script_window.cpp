/*
 * Builds the script window around a TEditForm and ties it to the rest of the program. The model
 * decides what happens; the window lends it dialogs, printing, waiting and hiding through function
 * members, and menu actions call straight back into it. When the model reports a change, Pull
 * copies its caption, output, status and running state into the widgets. A document wrapper hands
 * the window to the data browser and, on destruction during a run, lets the window outlive it
 * until the script has returned. The remaining code keeps one separate editor window, rebuilds the
 * menu entries that scripts add, and registers it all with the frame.
 */
#include "scripthost/ui/script_window.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "frame/main_window_model.h"
#include "frame/ui/hide_on_close.h"
#include "frame/ui/main_window.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "frame/ui/window_frame.h"
#include "platform/dialogs.h"
#include "scripthost/script_menu.h"
#include "scripthost/ui/script_editor_widget.h"

namespace quelmar {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

const char* const QtScriptFilter = "Script Pascal files (*.pas);;Plain text files (*.txt);;All files (*)";

// Made on first use and then shared by the print dialog, the page setup and the printing itself,
// so settings chosen in one of them are in force in the others for as long as the program runs.
QPrinter& ScriptPrinter() {
  static QPrinter printer;
  return printer;
}

// Pages of the script: margins left 25, right 15, top and bottom 25 mm, with a header (the
// caption) and a footer (the page number) 15 mm inside them, in Arial 13 px black.
void PrintLines(QPrinter& printer, const std::vector<std::string>& lines, const QString& title,
                const QFont& body) {
  printer.setDocName(title);
  printer.setPageMargins(QMarginsF(25, 25, 15, 25), QPageLayout::Millimeter);
  QPainter p;
  if (!p.begin(&printer)) throw std::runtime_error("The printer could not be started");
  // Only the size is taken: the painter's origin already lies at the top left of the printable
  // area, so the drawing coordinates start at 0,0 and the margins must not be added again.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const QRect area(0, 0, page.width(), page.height());
  // 15 mm in printer dots: at 300 dpi 15 / 25.4 * 300 gives 177. The same height is kept free at
  // the top and at the bottom.
  const int band = qRound(15 / 25.4 * printer.resolution());
  QFont small("Arial");
  // 13 px is meant at 96 dpi, so it is scaled to the printer: at 300 dpi it becomes 41 dots.
  // Without this the text would shrink as the resolution grows.
  small.setPixelSize(qMax(1, qRound(13.0 * printer.resolution() / 96)));
  QFont text = body;
  text.setPixelSize(qMax(1, qRound(13.0 * printer.resolution() / 96)));
  // Measured against the printer, not the screen, so that the height is in the same dots as the
  // page.
  const int lineHeight = QFontMetrics(text, &printer).lineSpacing();
  // With a height of 2800 dots, bands of 177 and lines of 47 this is 2446 / 47, so 52 lines. The
  // lower bound of 1 keeps the next division valid on a tiny page.
  const int perPage = qMax(1, (area.height() - 2 * band) / lineHeight);
  // Rounded up: 120 lines at 52 a page give 171 / 52, so 3 pages. An empty script still prints one
  // page with its header and footer.
  const int pages = qMax(1, static_cast<int>((lines.size() + perPage - 1) / perPage));
  for (int page_ = 0; page_ < pages; ++page_) {
    // begin() has already opened the first page, so only the later ones are asked for.
    if (page_ > 0) printer.newPage();
    p.setPen(Qt::black);
    p.setFont(small);
    p.drawText(QRect(0, 0, area.width(), band), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.drawText(QRect(0, area.height() - band, area.width(), band), Qt::AlignHCenter | Qt::AlignVCenter,
               QString::number(page_ + 1));
    p.setFont(text);
    for (int k = 0; k < perPage; ++k) {
      const std::size_t i = static_cast<std::size_t>(page_ * perPage + k);
      if (i >= lines.size()) break;
      // drawText at a point places the baseline there, so the ascent is added to keep the first
      // line below the header band.
      p.drawText(0, band + k * lineHeight + QFontMetrics(text, &printer).ascent(), Q(lines[i]));
    }
  }
  p.end();
}

// The frame's close box only hides a script window (its owner frees it), but a script or a menu
// procedure of the window that is still running stops with the close, as with File Close.
// Installed after the frame's HideOnClose, so it sees the close first.
class ResetOnFrameClose : public QObject {
public:
  // The frame is the filter's parent and deletes it. The form is only referred to, so it has to be
  // alive whenever the frame gets a close event.
  ResetOnFrameClose(QObject* frame, TEditForm& form) : QObject(frame), form_(form) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) RunGuarded([this] { form_.Reset1Click(); });
    // The event is only watched: returning false passes it on to the filters installed earlier,
    // which do the hiding.
    return false;
  }

private:
  TEditForm& form_;
};

} // namespace

// editor_ is declared before model_, so it exists when the model takes its reference. The model's
// function members are set first, then the menus, tool bar and panes are built, and the closing
// Pull fills them.
ScriptWindow::ScriptWindow(QWidget* parent)
    : QWidget(parent), editor_(new ScriptEditorWidget()), model_(std::make_unique<TEditForm>(*editor_)) {
  setObjectName("EditForm");
  TEditForm& m = *model_;
  editor_->LineColours = [this](int line) { return model_->ScriptEditorSpecialLineColors(line); };

  m.ChooseOpenFile = [this]() -> std::optional<std::string> {
    const QString name = QFileDialog::getOpenFileName(this, "Open", InProjectFolder(), QtScriptFilter);
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
  };
  // A new file may be chosen; an existing one is replaced only after the dialog's question.
  m.ChooseSaveFile = [this](const std::string& preset) -> std::optional<std::string> {
    // A script that has no file yet starts in the project folder; otherwise the dialog opens with
    // the present name filled in.
    QFileDialog dialog(this, "Save As", preset == UntitledScript ? InProjectFolder() : Q(preset),
                       QtScriptFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "report" is saved as "report.pas".
    dialog.setDefaultSuffix("pas");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  };
  m.PrintDialog = [this] { return QPrintDialog(&ScriptPrinter(), this).exec() == QDialog::Accepted; };
  m.Print = [this] { PrintScript(); };
  m.PrinterSetupDialog = [this] { QPageSetupDialog(&ScriptPrinter(), this).exec(); };
  m.CloseWindow = [this] {
    // Inside the main window the surrounding subwindow must be hidden, as hiding only the content
    // would leave an empty frame. Nothing is destroyed, so the text and the engine survive the
    // close.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      sub->hide();
    else
      hide();
  };
  // The paused debugger: one event of the program, waiting for it.
  m.WaitForEvent = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); };
  // Pull uses the output pane, the status label and the Compile and Reset actions, which are made
  // further down, so the model must not report a change before the constructor has finished
  // building them.
  m.Changed = [this] { Pull(); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* menuBar = new QMenuBar();
  BuildMenus(menuBar);
  layout->setMenuBar(menuBar);
  auto* toolBar = new QToolBar();
  toolBar->setObjectName("ToolBScriptEditor");
  // Has to follow BuildMenus, because the buttons are looked up among the actions the menus
  // registered.
  BuildToolBar(toolBar);
  layout->addWidget(toolBar);

  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->addWidget(editor_);
  auto* group = new QGroupBox("Compiler Output ");
  group->setObjectName("GroupCompilerOutput");
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->setContentsMargins(2, 2, 2, 2);
  output_ = new QTextEdit();
  output_->setObjectName("OutputCompiler");
  output_->setReadOnly(true);
  groupLayout->addWidget(output_);
  auto* statusBar = new QStatusBar();
  statusBar->setObjectName("StatusBar");
  statusBar->setSizeGripEnabled(false);
  status_ = new QLabel();
  status_->setObjectName("StatusPanel");
  statusBar->addWidget(status_, 1);
  groupLayout->addWidget(statusBar);
  splitter->addWidget(group);
  // Extra height is shared four to one between the editor and the output pane.
  splitter->setStretchFactor(0, 4);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);

  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  QAction* breakpoint = AddAction(popup_, "BreakPointMenu", "&Set/Clear Breakpoint", QKeySequence(Qt::Key_F5),
                                  [this] { model_->BreakPointMenuClick(); });
  editor_->addAction(breakpoint);
  breakpoint->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(editor_->mapToGlobal(at)); });
  // A caret move refreshes just the status text. A full Pull here would rebuild the output pane on
  // every key press.
  connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    RunGuarded([this] { model_->ScriptEditorStatusChange(); });
    status_->setText(Q(model_->StatusPanel));
  });
  resize(1000, 560);
  Pull();
}

ScriptWindow::~ScriptWindow() {
  // The model goes with the members, while the editor, a child widget, goes later in QWidget's
  // destructor. Both callbacks are cut first, so neither reaches into a window that is half gone.
  model_->Changed = nullptr;
  editor_->LineColours = nullptr;
}

QAction* ScriptWindow::Action(const std::string& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

// Makes a menu entry and records it under its name, by which the tool bar, Pull and the Edit menu
// find it again; a second entry with the same name would replace the first in the map.
QAction* ScriptWindow::AddAction(QMenu* menu, const char* name, const char* text, const QKeySequence& key,
                                 const std::function<void()>& run) {
  QAction* a = menu->addAction(text);
  a->setObjectName(name);
  if (!key.isEmpty()) {
    a->setShortcut(key);
    // The action is also added to the window itself, so its key works while the menu is closed.
    // The context limits the key to this window and its children; otherwise two open script
    // windows would compete for the same key.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
  connect(a, &QAction::triggered, this, Guarded([run](bool) { run(); }));
  actions_[name] = a;
  return a;
}

void ScriptWindow::BuildMenus(QMenuBar* bar) {
  // The entries capture the form by reference. It lives on the heap under model_, so the reference
  // outlasts this function and stays good as long as the window does.
  TEditForm& m = *model_;
  QMenu* file = bar->addMenu("&File");
  AddAction(file, "New1", "&New", {}, [&m] { m.New1Click(); });
  AddAction(file, "Open1", "&Open...", {}, [&m] { m.Open1Click(); });
  AddAction(file, "Close1", "&Close", {}, [&m] { m.Close1Click(); });
  AddAction(file, "Save1", "&Save", {}, [&m] { m.Save1Click(); });
  AddAction(file, "Saveas1", "Save &as...", {}, [&m] { m.Saveas1Click(); });
  AddAction(file, "Print1", "&Print", {}, [&m] { m.Print1Click(); });
  AddAction(file, "Printersetup1", "Printer setup...", {}, [&m] { m.Printersetup1Click(); });
  QMenu* edit = bar->addMenu("&Edit");
  edit->setObjectName("Edit1");
  AddAction(edit, "Cut1", "Cu&t", QKeySequence("Ctrl+X"), [&m] { m.Cut1Click(); });
  AddAction(edit, "Copy1", "&Copy", QKeySequence("Ctrl+C"), [&m] { m.Copy1Click(); });
  AddAction(edit, "Paste1", "&Paste", QKeySequence("Ctrl+V"), [&m] { m.Paste1Click(); });
  AddAction(edit, "Delete1", "De&lete", QKeySequence("Ctrl+D"), [&m] { m.Delete1Click(); });
  AddAction(edit, "Undo1", "Undo", QKeySequence("Ctrl+Z"), [&m] { m.Undo1Click(); });
  AddAction(edit, "Redo1", "Redo", QKeySequence("Shift+Ctrl+Z"), [&m] { m.Redo1Click(); });
  AddAction(edit, "Selectall1", "Select &all", QKeySequence("Ctrl+A"), [&m] { m.Selectall1Click(); });
  connect(edit, &QMenu::aboutToShow, this, [this] {
    // The state is asked for each time the menu opens. Only the four entries below depend on it;
    // Undo, Redo and Select all are left as they are.
    TEditMenuState s;
    RunGuarded([this, &s] { s = model_->Edit1Click(); });
    Action("Paste1")->setEnabled(s.Paste);
    Action("Cut1")->setEnabled(s.Cut);
    Action("Copy1")->setEnabled(s.Copy);
    Action("Delete1")->setEnabled(s.Delete);
  });
  // Shortcuts work whatever the menu showed last time.
  connect(edit, &QMenu::aboutToHide, this, [this] {
    for (const char* name : {"Paste1", "Cut1", "Copy1", "Delete1"})
      Action(name)->setEnabled(true);
  });
  QMenu* run = bar->addMenu("Run");
  AddAction(run, "Compile1", "Compile", QKeySequence("Ctrl+F9"), [&m] { m.Compile1Click(); });
  AddAction(run, "StepOver", "Step Over", QKeySequence(Qt::Key_F8), [&m] { m.StepOverClick(); });
  AddAction(run, "StepInto1", "Step Into", QKeySequence(Qt::Key_F7), [&m] { m.StepInto1Click(); });
  AddAction(run, "Reset1", "Reset", QKeySequence("Ctrl+F2"), [&m] { m.Reset1Click(); });
  // The menu goes through RunAfterWarning, whereas ScriptDocument::Run2Click calls the form's
  // Run2Click directly, so a change to one path does not reach the other.
  AddAction(run, "Run2", "Run", QKeySequence(Qt::Key_F9), [&m] { m.RunAfterWarning(); });
  QMenu* help = bar->addMenu("&Help");
  // Context help moved from F1 to Ctrl+F1.
  AddAction(help, "Help1", "&Help", QKeySequence("Ctrl+F1"), [&m] { m.Help1Click(); });
}

void ScriptWindow::BuildToolBar(QToolBar* bar) {
  // Each button is its menu entry's action, with its own hint where it has one; null: a gap.
  static const std::pair<const char*, const char*> buttons[] = {{"Open1", "Open existing Script"},
                                                                {"Save1", "Save file"},
                                                                {"New1", "New script"},
                                                                {"Saveas1", "Save As"},
                                                                {"Close1", nullptr},
                                                                {"Print1", nullptr},
                                                                {nullptr, nullptr},
                                                                {"Copy1", nullptr},
                                                                {"Cut1", nullptr},
                                                                {"Paste1", nullptr},
                                                                {"Delete1", nullptr},
                                                                {"Undo1", nullptr},
                                                                {"Redo1", "redo"},
                                                                {nullptr, nullptr},
                                                                {"Run2", nullptr},
                                                                {"StepOver", nullptr},
                                                                {"StepInto1", nullptr},
                                                                {"Compile1", nullptr},
                                                                {"Reset1", nullptr}};
  for (const auto& [name, hint] : buttons) {
    if (!name) {
      bar->addSeparator();
      continue;
    }
    QAction* a = Action(name);
    bar->addAction(a);
    if (QWidget* w = bar->widgetForAction(a)) {
      w->setObjectName(QString("ToolB") + name);
      // Without a hint of its own a button shows the menu text minus its accelerator mark: "Cu&t"
      // becomes "Cut".
      w->setToolTip(hint ? QString(hint) : a->text().remove('&'));
    }
  }
}

void ScriptWindow::PrintScript() {
  // Prints the lines as they stand in the editor, saved or not, with the caption as page header
  // and document name.
  PrintLines(ScriptPrinter(), model_->ScriptEditor.Lines(), Q(model_->Caption), editor_->font());
}

void ScriptWindow::Pull() {
  const TEditForm& m = *model_;
  setWindowTitle(Q(m.Caption));
  // Inside the main window the visible title bar belongs to the subwindow, so it needs the caption
  // as well.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(Q(m.Caption));
  output_->clear();
  for (const TOutputLine& line : m.OutputCompiler) {
    // append() writes in the current text colour, so the colour is set before every line;
    // otherwise a red message would colour the lines after it.
    output_->setTextColor(line.Red ? QColor(Qt::red) : palette().color(QPalette::Text));
    output_->append(Q(line.Text));
  }
  status_->setText(Q(m.StatusPanel));
  // Compiling is for a script at rest; Reset only stops one that runs.
  const bool running = m.Running();
  Action("Compile1")->setEnabled(!running);
  Action("Reset1")->setEnabled(running);
  editor_->Redraw();
}

// The window goes to the base class, which puts it into the main window. RenameNode captures this
// document, which is why the destructor has to clear it again.
ScriptDocument::ScriptDocument(MainWindow* main) : MdiDocument(main, new ScriptWindow()) {
  Window()->Model().RenameNode = [this](const std::string& pathName) { SetNodeText(pathName); };
  if (QWidget* frame = Window()->parentWidget())
    frame->installEventFilter(new ResetOnFrameClose(frame, Window()->Model()));
}

// There are three ways out: the window is already gone, the script is at rest and the base class
// deals with the window, or the script is running and the window is detached to delete itself
// later.
ScriptDocument::~ScriptDocument() {
  ScriptWindow* w = Window();
  if (!w) return;
  w->Model().RenameNode = nullptr;
  if (!w->Model().Running()) return;
  // The running script still stands on this window's engine: the window leaves its frame, the
  // script is asked to stop, and the window goes once the run has returned.
  w->hide();
  w->setParent(nullptr);
  // With widget_ cleared the base destructor no longer finds the window and cannot free it under
  // the running script.
  widget_ = nullptr;
  // Set before the reset is requested, so the end of the run cannot be missed. deleteLater leaves
  // the deletion to the event loop, so the model is not destroyed while its own call is still on
  // the stack.
  w->Model().Finished = [w] { w->deleteLater(); };
  w->Model().Reset1Click();
}

void ScriptDocument::SetCaption(const std::string& caption) {
  if (ScriptWindow* w = Window()) {
    w->Model().Caption = caption;
    w->Pull();
  }
  // The base class gets the caption even when the window is gone.
  MdiDocument::SetCaption(caption);
}

std::string ScriptDocument::PathName() const {
  return Window() ? Window()->Model().PathName : std::string();
}

bool ScriptDocument::AutoRun() const {
  return Window() && Window()->Model().AutoRun;
}

void ScriptDocument::SetAutoRun(bool on) {
  if (Window()) Window()->Model().AutoRun = on;
}

void ScriptDocument::Open(const std::string& fileName) {
  if (!Window()) return;
  Window()->Model().Open(fileName);
  // The model has already taken its new caption, so only the base class is told; the override
  // would write the same text back and pull once more.
  MdiDocument::SetCaption(Window()->Model().Caption);
}

// An empty result means that no file was chosen or that there is no window; the caption is then
// left alone.
std::optional<std::string> ScriptDocument::Open1Click() {
  if (!Window()) return std::nullopt;
  std::optional<std::string> chosen = Window()->Model().Open1Click();
  if (chosen) MdiDocument::SetCaption(Window()->Model().Caption);
  return chosen;
}

void ScriptDocument::Run2Click() {
  if (Window()) Window()->Model().Run2Click();
}

// Changes only the path and marks the text as modified; no file is written or moved here.
void ScriptDocument::Rename(const std::string& pathName) {
  if (!Window()) return;
  TEditForm& m = Window()->Model();
  m.PathName = pathName;
  m.ScriptEditor.SetModified(true);
}

namespace {

// The editor's own script window, apart from the project's scripts: made by the first Script
// Editor command as a child of the main window and kept until the program ends (closing only
// hides it), so the data browser's New and Open never free it.
QPointer<QMdiSubWindow> editorScriptWindow;

void ScriptEditor1Click(MainWindow& main) {
  // The QPointer turns null if the subwindow is destroyed, in which case the next command makes a
  // new one. Otherwise the hidden window comes back with its text.
  if (!editorScriptWindow) {
    auto* window = new ScriptWindow();
    editorScriptWindow = main.AddChild(window);
    editorScriptWindow->installEventFilter(new ResetOnFrameClose(editorScriptWindow, window->Model()));
    editorScriptWindow->resize(window->sizeHint());
  }
  editorScriptWindow->showNormal();
  editorScriptWindow->raise();
}

} // namespace

namespace {

// The entries scripts added, at the end of the frame's menu bar, rebuilt on every change.
void PullScriptMenuEntries() {
  static std::vector<QPointer<QAction>> shown;
  for (QAction* a : shown)
    if (a) {
      // The entry leaves the bar at once, while its deletion waits for the event loop. The
      // QPointer check covers entries that went away together with their bar.
      if (auto* bar = qobject_cast<QWidget*>(a->parent())) bar->removeAction(a);
      a->deleteLater(); // it may be the entry whose procedure made this change
    }
  shown.clear();
  MainWindow* main = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!main) main = dynamic_cast<MainWindow*>(w);
  // Without a main window the old entries are gone and no new ones are made; the next change of
  // the list tries again.
  if (!main) return;
  QMenuBar* bar = main->menuBar();
  const auto& entries = ScriptMenuEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto* a = new QAction(QString::fromStdString(entries[i].Caption()), bar);
    a->setObjectName(QString("ScriptMenuEntry%1").arg(i));
    // The entry is remembered by its position, not by address. That holds because the whole set is
    // rebuilt whenever the list changes, so positions and menu entries stay in step.
    QObject::connect(a, &QAction::triggered, bar, Guarded([i](bool) {
                       std::string error;
                       if (!RunScriptMenuEntry(i, error)) MessageDlg(error, mtError, {mbOK}, 0);
                     }));
    bar->addAction(a);
    shown.emplace_back(a);
  }
}

} // namespace

// The registered functions keep a reference to the frame, so it must outlive them. They ask for
// the main window when they are called, not now, so this may run before that window exists.
void InstallScripthostWindows(WindowFrame& frame) {
  ScriptMenuChanged = PullScriptMenuEntries;
  FmMainWindow.InstallCommand("ScriptEditor1", {[&frame] { ScriptEditor1Click(*frame.Main()); },
                                                [&frame] { return frame.Main() != nullptr; }});
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::Script,
                                     [&frame](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
                                       if (!frame.Main()) return nullptr;
                                       return std::make_unique<ScriptDocument>(frame.Main());
                                     });
}

} // namespace quelmar
