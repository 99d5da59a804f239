/*
 * Builds the netlist editor window over its TFmCircuitDialog model and wraps it as a document of
 * the data browser. Widget edits and commands call the model; the model answers through Changed,
 * which runs Pull to copy its state back into the widgets. pulling_ marks that copy, so text set
 * by the window itself is not reported to the model as typing. CircuitDocument carries node text
 * and captions between the model and the browser.
 */
#include "netdata/ui/circuit_window.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/ui/model_binding.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "layout/layout_services.h"

namespace quelmar {

namespace {

constexpr int kHelpContext = 3702;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The returned callable runs a new dialog each time it is called and yields nullopt on cancel.
// parent is captured as a plain pointer and must outlive the callable.
TFileChooser NetlistChooser(QWidget* parent, bool save) {
  return [parent, save](const std::string& initial) -> std::optional<std::string> {
    QFileDialog dialog(parent, save ? "Save" : "Open", InProjectFolder(initial), "Orlix Netlist (*.net)");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix("net");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  };
}

} // namespace

CircuitWindow::CircuitWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("TFmCircuitDialog");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* menuBar = new QMenuBar(this);
  outer->setMenuBar(menuBar);
  auto* row = new QHBoxLayout();
  outer->addLayout(row);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName("CircuitDescription");
  QFont font("Sans Serif");
  font.setPixelSize(16);
  text_->setFont(font);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setContextMenuPolicy(Qt::CustomContextMenu);
  row->addWidget(text_, 1);

  auto* box = new QGroupBox("Run Settings", this);
  box->setObjectName("GroupBox1");
  auto* grid = new QGridLayout(box);
  // Puts the caption in column 0 and the field in column 1 of row r; the object name makes the
  // field findable by findChild.
  auto edit = [&](const char* name, const char* caption, int r) {
    grid->addWidget(new QLabel(caption, box), r, 0);
    auto* e = new QLineEdit(box);
    e->setObjectName(name);
    grid->addWidget(e, r, 1);
    return e;
  };
  QLineEdit* start = edit("EfStart", "Start Frequency [GHz]", 0);
  QLineEdit* stop = edit("EfStop", "Stop Frequency [GHz]", 1);
  QLineEdit* points = edit("EnumPoints", "num. points", 2);
  auto* step = new QLabel(box);
  step->setObjectName("LabfStep");
  grid->addWidget(step, 3, 0, 1, 2);
  auto* run = new QPushButton("&Run", box);
  run->setObjectName("BRun");
  grid->addWidget(run, 4, 0, 1, 2);
  auto* evaluating = new QLabel("Evaluating...Please wait", box);
  evaluating->setObjectName("LabEvaluating");
  grid->addWidget(evaluating, 5, 0, 1, 2);
  // Row 6 is empty and takes the spare height, which keeps the controls together at the top.
  grid->setRowStretch(6, 1);
  row->addWidget(box, 0);

  binding_ = new ModelBinding(this);
  binding_->Edit(start, model_.EfStart, {}, [this] { model_.EfStartChange(); });
  binding_->Edit(stop, model_.EfStop, {}, [this] { model_.EfStopChange(); });
  binding_->Edit(points, model_.EnumPoints, {}, [this] { model_.EnumPointsChange(); });
  binding_->Label(step, [this] { return model_.LabfStep; });
  binding_->Visible(evaluating, [this] { return model_.LabEvaluating; });
  binding_->Click(run, [this] { model_.BRunClick(); });
  binding_->OnPull([this, run] {
    run->setEnabled(model_.BRunEnabled);
    // Replacing the text resets the cursor and the undo history, so it is done only when the
    // model's text really differs from the editor's.
    if (text_->toPlainText().toStdString() != model_.CircuitDescription)
      text_->setPlainText(Q(model_.CircuitDescription));
    setWindowTitle(Q(model_.Caption));
  });
  // setPlainText in the pull handler fires textChanged too; the pulling_ test keeps that echo from
  // coming back to the model as a user edit.
  connect(text_, &QPlainTextEdit::textChanged, this, Guarded([this] {
            if (!pulling_) model_.SetText(text_->toPlainText().toStdString());
          }));
  connect(text_, &QWidget::customContextMenuRequested, this,
          Guarded([this](const QPoint& at) { ShowPopup(at); }));
  model_.Changed = [this] { Pull(); };
  BuildMenus(menuBar);
  // The first Pull may fill the editor, but pulling_ holds that text change back from SetText, so
  // it does not count as an edit.
  model_.circuitModified = false;
  Pull();
  // Four times the settings box wide, as high as the box and some room.
  resize(4 * box->sizeHint().width(), box->sizeHint().height() + 100);
}

// A model change made during a pull calls back here through Changed; the early return stops that
// from recursing. pulling_ covers the binding pull as a whole, the text handler included.
void CircuitWindow::Pull() {
  if (pulling_) return;
  pulling_ = true;
  binding_->Pull();
  pulling_ = false;
}

void CircuitWindow::SaveAs() {
  model_.SaveAAs1Click(NetlistChooser(this, true));
}

void CircuitWindow::BuildMenus(QWidget* bar) {
  auto* menuBar = static_cast<QMenuBar*>(bar);
  auto add = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> run,
                    QKeySequence keys = {}) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setShortcut(keys);
    binding_->Trigger(a, std::move(run));
    return a;
  };
  QMenu* file = menuBar->addMenu("&File");
  // The object name is a lookup key as well: the data browser finds "Open1" by it to open a
  // netlist in a circuit it has just added. The chooser runs at once here, and a cancel leaves the
  // model untouched.
  add(file, "Open1", "&Open", [this] {
    if (auto name = NetlistChooser(this, false)(model_.fileName)) model_.Open(*name);
  });
  // Unlike Open, the chooser is passed to the model unrun; whether a dialog appears is the model's
  // choice.
  add(file, "Save1", "&Save", [this] { model_.Save1Click(NetlistChooser(this, true)); });
  add(file, "SaveAAs1", "Save &As", [this] { SaveAs(); });
  QMenu* edit = menuBar->addMenu("&Edit");
  add(
      edit, "Copy1", "&Copy", [this] { text_->copy(); }, QKeySequence("Ctrl+C"));
  add(
      edit, "Cut1", "Cu&t", [this] { text_->cut(); }, QKeySequence("Ctrl+X"));
  add(
      edit, "Paste1", "&Paste", [this] { text_->paste(); }, QKeySequence("Ctrl+V"));
  add(
      edit, "Undo1", "&Undo", [this] { text_->undo(); }, QKeySequence("Alt+Backspace"));
  QMenu* components = menuBar->addMenu("&Components");
  add(components, "AddResistor1", "Add &Resistor", [this] { model_.AddResistor1Click(); });
  add(components, "AddInductance1", "Add &Inductance", [this] { model_.AddInductance1Click(); });
  add(components, "AddCapacitor1", "Add C&apacitor", [this] { model_.AddCapacitor1Click(); });
  add(components, "AddLine1", "Add &Line", [this] { model_.AddLine1Click(); });
  add(components, "AddSubcircuit1", "Add &Subcircuit", [this] { model_.AddSubcircuit1Click(); });
  add(components, "AddNegatemultiport1", "Add &Negate multiport",
      [this] { model_.AddNegatemultiport1Click(); });
  add(components, "AddPort1", "Add  P&ort", [this] { model_.AddPort1Click(); });
  QAction* runItem = menuBar->addAction("&Run");
  runItem->setObjectName("Run1");
  binding_->Trigger(runItem, [this] { model_.BRunClick(); });
  QAction* help = menuBar->addAction("&Help");
  help->setObjectName("Help1");
  binding_->Trigger(help, [] { OpenHelpTopic(kHelpContext); });
}

void CircuitWindow::ShowPopup(const QPoint& at) {
  model_.PopupMenu1Popup();
  // The menu lives only for this call, as exec blocks until it closes. Its entries are connected
  // directly rather than through binding_, which outlives them.
  QMenu menu(this);
  menu.setObjectName("PopupMenu1");
  menu.addAction("&Copy", text_, &QPlainTextEdit::copy);
  menu.addAction("Cu&t", text_, &QPlainTextEdit::cut);
  menu.addAction("&Paste", text_, &QPlainTextEdit::paste);
  menu.addAction("&Undo", text_, &QPlainTextEdit::undo);
  menu.addSeparator();
  auto add = [&](const char* caption, std::function<void()> run) {
    connect(menu.addAction(caption), &QAction::triggered, this, Guarded([run](bool) { run(); }));
  };
  add("Add &Resistor", [this] { model_.AddResistor1Click(); });
  add("Add &Inductance", [this] { model_.AddInductance1Click(); });
  add("Add C&apacitor", [this] { model_.AddCapacitor1Click(); });
  add("Add &Line", [this] { model_.AddLine1Click(); });
  add("Add &Subcircuit", [this] { model_.AddSubcircuit1Click(); });
  add("Add &Negate multi-port", [this] { model_.AddNegatemultiport1Click(); });
  add("Add P&ort", [this] { model_.AddPort1Click(); });
  // The position arrives in viewport coordinates, while exec expects global ones.
  menu.exec(text_->viewport()->mapToGlobal(at));
}

CircuitDocument::CircuitDocument(MainWindow* main) : MdiDocument(main, new CircuitWindow()) {
  // Routes the model's node text to the document's SetNodeText; CaptionChanged covers the opposite
  // direction.
  Window()->Model().SetNodeText = [this](const std::string& text) { SetNodeText(text); };
}

// An equal caption is skipped, so a caption the model already holds does not cause another pull.
// Window() can be null and is tested first.
void CircuitDocument::CaptionChanged(const std::string& caption) {
  if (Window() && Window()->Model().Caption != caption) {
    Window()->Model().Caption = caption;
    Window()->Pull();
  }
}

} // namespace quelmar
