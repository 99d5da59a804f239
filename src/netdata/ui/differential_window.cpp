/*
 * Builds two tool windows in code; each owns its model, publishes the model's address in a global
 * pointer and ties its widgets to it through a ModelBinding. Clicks and edits go into the model,
 * and the model's Changed hook runs Pull, which writes the model's state back into the widgets.
 * Saving goes through chooser callbacks that open a file dialog and hand back a path, or nothing
 * when cancelled. The Show functions find the windows through guarded pointers: the differential
 * window has to exist already, while the wizard is made on demand.
 */
#include "netdata/ui/differential_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "frame/ui/model_binding.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "layout/layout_services.h"

namespace quelmar {

namespace {

constexpr int kDifferentialHelp = 6200;
constexpr int kSymmetryHelp = 6000;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// QPointers turn null when their window is destroyed, so the Show functions below can test them
// before use.
QPointer<DifferentialWindow> theDifferentialWindow;
QPointer<SymmetryWizardWindow> theWizard;

// The wizard's picture: a structure mirrored about its symmetry plane, the half that is
// computed drawn solid, the mirror image dashed.
QPixmap SymmetryPicture() {
  QPixmap picture(150, 300);
  picture.fill(QColor(235, 240, 250));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 60, 140), 2));
  p.setBrush(QColor(200, 150, 60));
  // The plane lies at x = 75, half of the 150 pixel width, and each solid rectangle ends there.
  // The dashed copies start there with the same width: the bar 20..75 becomes 75..130, the stem
  // 40..75 becomes 75..110. Moving one half means moving the other and the line.
  p.drawRect(20, 60, 55, 30);
  p.drawRect(40, 90, 35, 120);
  p.drawRect(20, 210, 55, 30);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(200, 150, 60), 2, Qt::DashLine));
  p.drawRect(75, 60, 55, 30);
  p.drawRect(75, 90, 35, 120);
  p.drawRect(75, 210, 55, 30);
  p.setPen(QPen(QColor(180, 30, 30), 2, Qt::DashDotLine));
  // Drawn after both halves, so that the red line stays visible over the edges that meet at x =
  // 75.
  p.drawLine(75, 20, 75, 280);
  p.setPen(QColor(180, 30, 30));
  p.drawText(QRect(0, 270, 150, 24), Qt::AlignCenter, "symmetry plane");
  return picture;
}

} // namespace

// Opens nothing itself: the dialog appears when the returned function is called. The extension is
// copied into it, but parent is kept as a bare pointer and must still exist at that time. With
// "y4p" the filter is "Touchstone (*.y4p)", and a name typed without a suffix, such as "out",
// comes back as "out.y4p". Cancelling gives nullopt.
TFileChooser TouchstoneSaveChooser(QWidget* parent, const std::string& extension) {
  return [parent, extension](const std::string& initial) -> std::optional<std::string> {
    QFileDialog dialog(parent, "Save", InProjectFolder(initial), Q("Touchstone (*." + extension + ")"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(Q(extension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // the model asks
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  };
}

DifferentialWindow::DifferentialWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("FmDifferentialCreator");
  setWindowTitle("Differential ports");
  theDifferentialWindow = this;
  // The global points into this window, so it is usable only while the window lives.
  FmDifferentialCreator = &model_;
  auto* outer = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  outer->addLayout(row, 1);
  grid_ = new QTableWidget(this);
  grid_->setObjectName("GridPorts");
  grid_->setColumnCount(2);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid_->setMinimumWidth(300);
  row->addWidget(grid_, 1);
  auto* right = new QVBoxLayout();
  row->addLayout(right, 1);
  right->addWidget(new QLabel("data source", this));
  auto* source = new QComboBox(this);
  source->setObjectName("CDataSource");
  right->addWidget(source);
  auto* deemb = new QCheckBox("De-Embedded", this);
  deemb->setObjectName("CkDeEmb");
  right->addWidget(deemb);
  auto* memo = new QPlainTextEdit(this);
  memo->setObjectName("Memo1");
  memo->setReadOnly(true);
  QString hint;
  for (const std::string& line : TFmDifferentialCreator::Memo1)
    hint += Q(line) + "\n";
  // Each hint line was given its own newline; trimming drops the last one, which would show as an
  // empty line.
  memo->setPlainText(hint.trimmed());
  right->addWidget(memo, 1);
  auto* buttons = new QHBoxLayout();
  right->addLayout(buttons);
  auto* create = new QPushButton("Create Circuit response with new ports", this);
  create->setObjectName("BCreate");
  create->setDefault(true);
  auto* help = new QPushButton("Help", this);
  help->setObjectName("BHelp");
  auto* close = new QPushButton("Close", this);
  close->setObjectName("BCancel");
  buttons->addWidget(create);
  buttons->addWidget(help);
  buttons->addWidget(close);
  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(false);
  auto* statusText = new QLabel(status);
  status->addWidget(statusText, 1);
  outer->addWidget(status);

  binding_ = new ModelBinding(this);
  binding_->Check(
      deemb, [this] { return model_.CkDeEmbChecked; }, [this](bool on) { model_.CkDeEmbChecked = on; });
  binding_->Label(statusText, [this] { return model_.StatusBar1; });
  binding_->Click(create, [this] {
    // The model receives a function, not a path, and the extension is worked out when that
    // function is called, from the port grid as it stands then.
    model_.BCreateClick([this](const std::string& initial) -> std::optional<std::string> {
      // The result's ports are numbered 1..K: K is the largest user number.
      int K = 0;
      // Starts at 1 because row 0 holds the column headings. atoi gives 0 for blank or non-numeric
      // text, so such rows never raise K: user numbers "1", "", "3" give K = 3 and the extension
      // "y3p".
      for (std::size_t i = 1; i < model_.GridPorts.size(); ++i)
        K = std::max(K, std::atoi(model_.GridPorts[i][1].c_str()));
      return TouchstoneSaveChooser(this, "y" + std::to_string(K) + "p")(initial);
    });
  });
  binding_->Click(help, [] { OpenHelpTopic(kDifferentialHelp); });
  // The window is hidden rather than destroyed, so its model keeps its contents and
  // ShowDifferentialPorts can bring it back.
  binding_->Click(close, [this] {
    model_.BCancelClick();
    hide();
  });
  binding_->OnPull([this, source, deemb] {
    deemb->setEnabled(model_.CkDeEmbEnabled);
    // Clearing the combo box also loses its current index, so the index is set only after the
    // items are back.
    source->clear();
    for (const std::string& s : model_.SourceItems)
      source->addItem(Q(s));
    source->setCurrentIndex(model_.CDataSource);
    source->setToolTip(Q(model_.Hint));
    // GridPorts[0] supplies the headings and must exist. The table therefore has one row fewer
    // than the model: five model rows give four table rows, and model row r is shown in table row
    // r - 1. The table owns the items it is given and deletes those they replace.
    grid_->setRowCount(static_cast<int>(model_.GridPorts.size()) - 1);
    grid_->setHorizontalHeaderLabels({Q(model_.GridPorts[0][0]), Q(model_.GridPorts[0][1])});
    for (std::size_t r = 1; r < model_.GridPorts.size(); ++r)
      for (int c = 0; c < 2; ++c)
        grid_->setItem(static_cast<int>(r) - 1, c, new QTableWidgetItem(Q(model_.GridPorts[r][c])));
  });
  // activated reports the user's choices only, so refilling the box during a pull does not come
  // back as a change of source.
  connect(source, &QComboBox::activated, this, Guarded([this](int i) { model_.CDataSourceChange(i); }));
  // cellChanged also fires for the items a pull puts in; pulling_ keeps those from being written
  // back while the pull is still reading GridPorts. For a user's edit the heading row is added
  // again: table row 0 goes to GridPorts[1].
  connect(grid_, &QTableWidget::cellChanged, this, [this](int r, int c) {
    if (pulling_) return;
    const std::size_t row = static_cast<std::size_t>(r) + 1;
    if (row < model_.GridPorts.size() && c >= 0 && c < 2)
      model_.GridPorts[row][static_cast<std::size_t>(c)] = grid_->item(r, c)->text().toStdString();
  });
  // Hooked up after the whole binding is in place; the direct Pull that follows gives the widgets
  // their first contents.
  model_.Changed = [this] { Pull(); };
  Pull();
  resize(760, 360);
}

// The flag has two uses: it makes a nested call return at once, and it tells the cellChanged
// handler that the table is being filled by code.
void DifferentialWindow::Pull() {
  if (pulling_) return;
  pulling_ = true;
  binding_->Pull();
  pulling_ = false;
}

SymmetryWizardWindow::SymmetryWizardWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("FmSymmetryHandler");
  setWindowTitle("Post-Processor for symmetric structures");
  theWizard = this;
  FmSymmetryHandler = &model_;
  auto* outer = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  outer->addLayout(row, 1);
  auto* image = new QLabel(this);
  image->setObjectName("Image1");
  image->setPixmap(SymmetryPicture());
  image->setAlignment(Qt::AlignTop);
  row->addWidget(image);
  page_ = new QTextEdit(this);
  page_->setObjectName("RichEdit1");
  page_->setReadOnly(true);
  row->addWidget(page_, 1);
  auto* buttons = new QHBoxLayout();
  outer->addLayout(buttons);
  buttons->addStretch(1);
  auto* previous = new QPushButton("< Previous", this);
  previous->setObjectName("BPrevious");
  auto* next = new QPushButton("Next >", this);
  next->setObjectName("BNext");
  next->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("Button1");
  auto* create = new QPushButton("Create", this);
  create->setObjectName("BCreate");
  auto* help = new QPushButton("Help", this);
  help->setObjectName("BHelp");
  for (QPushButton* b : {previous, next, cancel, create, help})
    buttons->addWidget(b);

  // The proposed extension has twice the ports of the source picked as indexEven: a source with 2
  // ports gives "y4p". An index outside ExtDataSources counts as 0 ports instead of reading past
  // the list. The extension is fixed when the button is clicked, before the model handles the
  // click.
  auto chooser = [this] {
    const int N = model_.indexEven >= 0 && model_.indexEven < static_cast<int>(ExtDataSources.size())
                      ? ExtDataSources[static_cast<std::size_t>(model_.indexEven)].PortCount
                      : 0;
    return TouchstoneSaveChooser(this, "y" + std::to_string(2 * N) + "p");
  };
  binding_ = new ModelBinding(this);
  binding_->Click(next, [this, chooser] { model_.BNextClick(chooser()); });
  binding_->Click(previous, [this] { model_.BPreviousClick(); });
  binding_->Click(cancel, [this] { model_.Button1Click(); });
  binding_->Click(create, [this, chooser] { model_.BCreateClick(chooser()); });
  binding_->Click(help, [] { OpenHelpTopic(kSymmetryHelp); });
  binding_->OnPull([this, previous, next, create] {
    previous->setEnabled(model_.BPreviousEnabled);
    next->setEnabled(model_.BNextEnabled);
    create->setVisible(model_.BCreateVisible);
    // Setting the text would reset the cursor and the scroll position, so the page is replaced
    // only when its text differs.
    if (page_->toPlainText() != Q(model_.RichEdit1)) page_->setPlainText(Q(model_.RichEdit1));
    // This is how the model closes the wizard: it clears Visible and the next pull hides the
    // window.
    if (!model_.Visible && isVisible()) hide();
  });
  model_.Changed = [this] { Pull(); };
  Pull();
  resize(620, 360);
}

// No re-entry flag as in DifferentialWindow: this pull sets button states and a read-only page,
// and no change signal of theirs is written back to the model.
void SymmetryWizardWindow::Pull() {
  binding_->Pull();
}

void ShowDifferentialPorts() {
  if (!theDifferentialWindow) return;
  // Set before show(), so that the model already counts as visible when the window appears.
  theDifferentialWindow->Model().Visible = true;
  theDifferentialWindow->show();
  theDifferentialWindow->raise();
}

void ShowSymmetryWizard(QWidget* parent) {
  // The constructor stores the new window in theWizard, which is why the code after this block can
  // rely on it. BNextClick without a chooser takes the new model to its first step. Later calls
  // skip the block: the wizard reappears in the state its model holds, and parent is then ignored.
  if (!theWizard) {
    auto* wizard = new SymmetryWizardWindow(parent);
    wizard->Model().BNextClick();
  }
  theWizard->Model().Visible = true;
  theWizard->show();
  theWizard->raise();
}

} // namespace quelmar
