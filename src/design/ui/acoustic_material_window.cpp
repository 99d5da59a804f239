/*
 * Builds the editor window for a piezoelectric material and ties its widgets to a model that holds
 * the data and does the work. User actions call model handlers; the model's Changed callback leads
 * to Pull, which copies the model's state back into the widgets. The pulling_ flag separates the
 * two directions, so that widget signals caused by a Pull are not sent to the model as edits. Menu
 * entries, buttons and table keys lead to the same model calls. The document class at the end
 * hosts the window in the main frame and passes on file and caption changes.
 */
#include "design/ui/acoustic_material_window.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "frame/ui/model_binding.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "layout/layout_services.h"

namespace quelmar {

namespace {

constexpr int kHelpContext = 4300;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The returned function keeps the parent pointer, so it must not be called after that widget is
// gone. Cancelling gives no value, which the caller can tell from any path.
TAmtFileChooser AmtChooser(QWidget* parent, bool save) {
  return [parent, save](const std::string& initial) -> std::optional<std::string> {
    QFileDialog dialog(parent, save ? "Save As" : "Open", InProjectFolder(initial),
                       "Orlix Acoustic  Material Model (*.amt)");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The model asks about overwriting, once.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Added when the typed name has no extension: "quartz" becomes "quartz.amt".
    dialog.setDefaultSuffix("amt");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  };
}

} // namespace

AcousticMaterialWindow::AcousticMaterialWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("TFmAcousticMat");
  setWindowTitle("Acoustic Properties Piezoelectric Material");
  auto* outer = new QVBoxLayout(this);
  auto* menuBar = new QMenuBar(this);
  outer->setMenuBar(menuBar);

  // Name, linked variables and the link button.
  auto* top = new QGridLayout();
  outer->addLayout(top);
  // Puts a label at column c and its edit at c + 1, so a pair starting at 0 and one starting at 2
  // share a row without overlap. The object name lets the widget be found from outside.
  auto field = [&](const char* name, const char* caption, int r, int c) {
    top->addWidget(new QLabel(caption, this), r, c);
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    top->addWidget(e, r, c + 1);
    return e;
  };
  QLineEdit* name = field("EName", "Material Name", 0, 0);
  QLineEdit* eps = field("EEps", "Assigned Variable: Permittivity", 0, 2);
  QLineEdit* tand = field("ETand", "Assigned Variable: tand", 1, 2);
  // The user cannot type into these two; their text comes from the model through the bindings
  // below.
  eps->setReadOnly(true);
  tand->setReadOnly(true);
  auto* create = new QPushButton("&Create Reference to Material", this);
  create->setObjectName("BCreate");
  top->addWidget(create, 1, 0, 1, 2);

  grid_ = new QTableWidget(this);
  grid_->setObjectName("GridMaterials");
  grid_->setColumnCount(AcousticColumnCount);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Lets eventFilter see the table's key presses before the table handles them itself.
  grid_->installEventFilter(this);
  outer->addWidget(grid_, 1);

  auto* rowButtons = new QHBoxLayout();
  outer->addLayout(rowButtons);
  auto button = [&](const char* objectName, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(objectName);
    if (hint) b->setToolTip(hint);
    rowButtons->addWidget(b);
    return b;
  };
  QPushButton* add = button("BAdd", "&Add Material", "Add Material (on the lower side)");
  QPushButton* remove = button("BDelete", "&Delete Material", "Delete selected  material(s)");
  QPushButton* help = button("BHelp", "Help [F1]", nullptr);
  rowButtons->addStretch(1);

  auto* lower = new QHBoxLayout();
  outer->addLayout(lower);
  auto* box = new QGroupBox("Lumped Elements Analysis", this);
  box->setObjectName("GroupBox1");
  auto* form = new QGridLayout(box);
  auto edit = [&](const char* objectName, const char* caption, int r) {
    form->addWidget(new QLabel(caption, box), r, 0);
    auto* e = new QLineEdit(box);
    e->setObjectName(objectName);
    form->addWidget(e, r, 1);
    return e;
  };
  QLineEdit* surface = edit("ESurface", "Surface [m^2]", 0);
  QLineEdit* start = edit("EStartF", "Start Frequency [GHz]", 1);
  QLineEdit* stop = edit("EStopf", "Stop Frequency [GHz]", 2);
  QLineEdit* steps = edit("Ensteps", "Num. steps", 3);
  auto* step = new QLabel(box);
  step->setObjectName("Labstep");
  form->addWidget(step, 4, 0, 1, 2);
  auto* analyze = new QPushButton("Analy&ze", box);
  analyze->setObjectName("BAnalyze");
  form->addWidget(analyze, 5, 0, 1, 2);
  auto* evaluating = new QLabel("Evaluating.....", box);
  evaluating->setObjectName("LabEvaluating");
  form->addWidget(evaluating, 6, 0, 1, 2);
  lower->addWidget(box);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  lower->addWidget(memo_, 1);

  // One factory serves both choosers; the flag decides the title, the accept mode and whether the
  // file must already exist.
  model_.OpenChooser = AmtChooser(this, false);
  model_.SaveChooser = AmtChooser(this, true);
  binding_ = new ModelBinding(this);
  // The bindings connect each edit with its field in the model. The read-only edits have no
  // callbacks, since nothing typed can come from them.
  binding_->Edit(
      name, model_.EName, [this] { model_.ENameExit(); }, [this] { model_.ENameChange(model_.EName.Text); });
  binding_->Edit(eps, model_.EEps);
  binding_->Edit(tand, model_.ETand);
  binding_->Edit(surface, model_.ESurface, [this] { model_.ESurfaceExit(); });
  binding_->Edit(start, model_.EStartF, [this] { model_.EStartFExit(); });
  binding_->Edit(stop, model_.EStopf, [this] { model_.EStopfExit(); });
  binding_->Edit(
      steps, model_.Ensteps, [this] { model_.EnstepsExit(); }, [this] { model_.EnstepsChange(); });
  binding_->Label(step, [this] { return model_.Labstep; });
  binding_->Visible(evaluating, [this] { return model_.LabEvaluating; });
  binding_->Click(create, [this] { model_.BCreateClick(true); });
  binding_->Click(analyze, [this] { model_.BAnalyzeClick(); });
  binding_->Click(add, [this] { model_.BAddClick(); });
  binding_->Click(remove, [this] { DeleteSelectedRows(); });
  binding_->Click(help, [] { OpenHelpTopic(kHelpContext); });
  // Covers what the single bindings do not: the button's state, the table, the comments and the
  // title. The button is captured by value because it is a local pointer of the constructor.
  binding_->OnPull([this, analyze] {
    analyze->setEnabled(model_.BAnalyzeEnabled);
    PullGrid();
    QStringList lines;
    for (const std::string& line : model_.Memo1)
      lines << Q(line);
    // setPlainText moves the cursor to the start and drops the undo history, so it is called only
    // when the text really differs. Otherwise any refresh would disturb someone typing here.
    if (memo_->toPlainText() != lines.join('\n')) memo_->setPlainText(lines.join('\n'));
    // With no caption in the model the title set at the top of the constructor stays.
    if (!model_.Caption.empty()) setWindowTitle(Q(model_.Caption));
  });
  // Qt emits itemChanged for cells set by the program too, hence the flag test. Row 0 of the
  // model's grid holds the headers, so an edit in table row 0 goes to model row 1. The Pull
  // afterwards shows what the model made of the text.
  connect(grid_, &QTableWidget::itemChanged, this, Guarded([this](QTableWidgetItem* item) {
            if (pulling_) return;
            model_.GridMaterialsSetEditText(item->column(), item->row() + 1, item->text().toStdString());
            Pull();
          }));
  // Hands over the whole text on each change, split at line feeds; an empty memo arrives as one
  // empty line. No Pull is needed, as the widget already shows the text.
  connect(memo_, &QPlainTextEdit::textChanged, this, Guarded([this] {
            if (pulling_) return;
            std::vector<std::string> lines;
            for (const QString& line : memo_->toPlainText().split('\n'))
              lines.push_back(line.toStdString());
            model_.SetComments(std::move(lines));
          }));
  model_.Changed = [this] { Pull(); };

  QMenu* file = menuBar->addMenu("&File");
  auto item = [&](const char* objectName, const char* caption, std::function<void()> run) {
    QAction* a = file->addAction(caption);
    a->setObjectName(objectName);
    binding_->Trigger(a, std::move(run));
  };
  item("Open1", "&Open Acoustic property file", [this] { model_.Open1Click(); });
  item("Save1", "&Save property file", [this] { model_.Save1Click(); });
  item("SaveAs1", "Save &As", [this] { model_.SaveAs1Click(); });
  QAction* helpItem = menuBar->addAction("&Help");
  helpItem->setObjectName("Help1");
  helpItem->setShortcut(QKeySequence("F1"));
  binding_->Trigger(helpItem, [] { OpenHelpTopic(kHelpContext); });
  // The first fill of all widgets; it has to follow the bindings, since they define what gets
  // copied.
  Pull();
  resize(900, 560);
}

// A nested call returns at once, so a change reported by the model during a refresh cannot start
// another one inside it. The signal handlers of table and memo test the same flag.
void AcousticMaterialWindow::Pull() {
  if (pulling_) return;
  pulling_ = true;
  binding_->Pull();
  pulling_ = false;
}

// Needs at least the header row in the model: rows.front() is read without a test and the table
// gets one row fewer than the grid. Each row must have AcousticColumnCount cells.
void AcousticMaterialWindow::PullGrid() {
  const TAcousticGrid& rows = model_.GridMaterials;
  QStringList headers;
  for (const std::string& h : rows.front())
    headers << Q(h);
  grid_->setHorizontalHeaderLabels(headers);
  grid_->setRowCount(static_cast<int>(rows.size()) - 1);
  for (std::size_t r = 1; r < rows.size(); ++r)
    for (int c = 0; c < AcousticColumnCount; ++c) {
      const QString text = Q(rows[r][static_cast<std::size_t>(c)]);
      QTableWidgetItem* cell = grid_->item(static_cast<int>(r) - 1, c);
      // Cells are created on first use and kept afterwards. The flags are set before the cell
      // joins the table, so that step raises no change signal.
      if (!cell) {
        cell = new QTableWidgetItem();
        // Column 0 is the row's label.
        if (c == 0) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(static_cast<int>(r) - 1, c, cell);
      }
      // Writing only changed texts spares needless signals and repaints.
      if (cell->text() != text) cell->setText(text);
    }
}

// Reduces the selection to one span from its lowest to its highest row, so rows between separate
// ranges fall inside it. Table rows 1 and 4 are passed as 2 and 5, because the model counts its
// header row.
void AcousticMaterialWindow::DeleteSelectedRows() {
  const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
  if (ranges.isEmpty()) return;
  int first = ranges.front().topRow(), last = ranges.front().bottomRow();
  for (const QTableWidgetSelectionRange& range : ranges) {
    first = std::min(first, range.topRow());
    last = std::max(last, range.bottomRow());
  }
  model_.BDeleteClick(first + 1, last + 1);
}

bool AcousticMaterialWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    // The two keys do the same as the Delete and Add buttons. Returning true keeps the table from
    // handling the key as well; all other events take the normal way.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Insert) {
      RunGuarded([&] {
        if (key == Qt::Key_Delete)
          DeleteSelectedRows();
        else
          model_.BAddClick();
      });
      Pull();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

AcousticMaterialDocument::AcousticMaterialDocument(MainWindow* main)
    : MdiDocument(main, new AcousticMaterialWindow()) {
  // The browser's hook is looked up when a file changes, not now, so it may be set later; it is
  // tested because it can be empty.
  Material().FileChanged = [] {
    if (FmDataBrowser.DocumentsChanged) FmDataBrowser.DocumentsChanged();
  };
}

// The frame goes later; the variables go now, before another material may take their names.
AcousticMaterialDocument::~AcousticMaterialDocument() {
  // The cleanup runs only while there is still a window.
  if (Window()) Material().FormDestroy();
}

void AcousticMaterialDocument::CaptionChanged(const std::string& caption) {
  // An unchanged caption ends here, so a title that Pull has just set cannot set off another
  // refresh if it is reported back.
  if (Window() && Window()->Model().Caption != caption) {
    Window()->Model().Caption = caption;
    Window()->Pull();
  }
}

} // namespace quelmar
