/*
 * Shows and edits the text of a spice model, lets the user choose a data source and start the
 * extraction, and adapts the window to the data browser. SpiceWindow owns its model; edits go from
 * the widgets into it, and its Changed hook brings the results back through Pull. While a pull
 * runs, pulling_ is set so that signals raised by filling the widgets are not taken for user
 * input. SpiceDocument forwards the browser's requests to the window's model and does nothing, or
 * answers empty or false, when the window is gone.
 */
#include "netdata/ui/spice_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/ui/model_binding.h"
#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "frame/ui/stay_on_top.h"
#include "layout/layout_services.h"
#include "netdata/source_choice.h"

namespace quelmar {

namespace {

constexpr int kHelpContext = 3300;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

} // namespace

SpiceWindow::SpiceWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("TFmSpiceDialog");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* menuBar = new QMenuBar(this);
  outer->setMenuBar(menuBar);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName("Memo1");
  QFont font("Sans Serif");
  font.setPixelSize(16);
  text_->setFont(font);
  // Long lines scroll sideways, so a line on the screen is always a line of the text.
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  outer->addWidget(text_, 1);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  auto* row = new QHBoxLayout(panel);
  row->addWidget(new QLabel("Data Source", panel));
  source_ = new QComboBox(panel);
  source_->setObjectName("CDataSource");
  source_->setMinimumWidth(220);
  row->addWidget(source_);
  auto* deemb = new QCheckBox("De-Embedded", panel);
  deemb->setObjectName("CkDeEmb");
  row->addWidget(deemb);
  row->addStretch(1);
  auto* extract = new QPushButton("Extract", panel);
  extract->setObjectName("BExtract");
  extract->setToolTip("Perform Spice Model Extraction");
  extract->setDefault(true);
  row->addWidget(extract);
  outer->addWidget(panel);

  binding_ = new ModelBinding(this);
  binding_->Check(
      deemb, [this] { return model_.CkDeEmbChecked; }, [this](bool on) { model_.CkDeEmbChecked = on; });
  binding_->Click(extract, [this] { model_.BExtractClick(); });
  binding_->OnPull([this, deemb] {
    deemb->setEnabled(model_.CkDeEmbEnabled);
    QStringList items;
    for (const std::string& s : model_.SourceItems)
      items << Q(s);
    // The list is rebuilt only when its entries differ, because clearing it drops the selection
    // and raises index signals each time.
    QStringList shown;
    for (int i = 0; i < source_->count(); ++i)
      shown << source_->itemText(i);
    if (shown != items) {
      source_->clear();
      source_->addItems(items);
    }
    // Set on every pull, after any rebuild, since refilling the box leaves its own choice of
    // index.
    source_->setCurrentIndex(model_.CDataSource);
    // setPlainText resets the cursor and the undo history, so it is skipped when the text already
    // agrees, as it does when the user's own typing has just reached the model.
    if (text_->toPlainText().toStdString() != model_.Memo1) text_->setPlainText(Q(model_.Memo1));
  });
  // An index of -1 means that nothing is selected, as in an emptied box, and is not a choice to
  // pass on.
  connect(source_, &QComboBox::currentIndexChanged, this, Guarded([this](int i) {
            if (!pulling_ && i >= 0) model_.CDataSourceChange(i);
          }));
  connect(text_, &QPlainTextEdit::textChanged, this, Guarded([this] {
            if (!pulling_) model_.SetText(text_->toPlainText().toStdString());
          }));

  QMenu* file = menuBar->addMenu("&File");
  QAction* save = file->addAction("&Save");
  save->setObjectName("Save1");
  binding_->Trigger(save, [this] { Save(); });
  QMenu* edit = menuBar->addMenu("&Edit");
  // These actions work on the text widget itself; the model learns of a cut, paste or undo through
  // textChanged.
  edit->addAction("&Copy", QKeySequence("Ctrl+C"), text_, &QPlainTextEdit::copy);
  edit->addAction("Cu&t", QKeySequence("Ctrl+X"), text_, &QPlainTextEdit::cut);
  edit->addAction("&Paste", QKeySequence("Ctrl+V"), text_, &QPlainTextEdit::paste);
  edit->addAction("&Undo", QKeySequence("Alt+Backspace"), text_, &QPlainTextEdit::undo);
  // Hidden from the menu, as the window has it; it still toggles when triggered.
  QAction* onTop = edit->addAction("Stay on To&p");
  onTop->setObjectName("StayonTop1");
  onTop->setCheckable(true);
  onTop->setVisible(false);
  // The model flips its flag first, and the window is then set from that flag.
  binding_->Trigger(onTop, [this] {
    model_.StayonTop1Click();
    ApplyStayOnTop(this, model_.StayOnTop);
  });
  // Qt toggles the mark of a checkable action by itself; this sets it from the model, which has
  // the last word.
  binding_->OnPull([this, onTop] { onTop->setChecked(model_.StayOnTop); });
  QAction* help = menuBar->addAction("&Help (F1)");
  help->setShortcut(QKeySequence("F1"));
  binding_->Trigger(help, [] { OpenHelpTopic(kHelpContext); });

  model_.Changed = [this] { Pull(); };
  // Comes after the hook is set, so changes it reports already reach the widgets.
  model_.CDataSourceChange(0);
  // Cleared last, so that a new window counts as unmodified whatever choosing the source did to
  // the flag.
  model_.CircuitModified = false;
  resize(640, 420);
}

void SpiceWindow::Save() {
  // The model asks for the file name through this callback; an empty optional tells it that the
  // user cancelled.
  model_.Save1Click([this](const std::string& initial) -> std::optional<std::string> {
    QFileDialog dialog(this, "Save", InProjectFolder(initial), "SPICE (*.cir *.CIR)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added only to a name without a suffix: "amp" becomes "amp.cir", while "amp.txt" stays.
    dialog.setDefaultSuffix("cir");
    // The model asks before replacing a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  });
}

void SpiceWindow::Pull() {
  // A pull requested while one is running is dropped, not queued, which stops the hook from
  // recursing.
  if (pulling_) return;
  pulling_ = true;
  binding_->Pull();
  pulling_ = false;
}

SpiceDocument::SpiceDocument(MainWindow* main) : MdiDocument(main, new SpiceWindow()) {
  Window()->Model().SetNodeText = [this](const std::string& text) { SetNodeText(text); };
}

std::vector<std::string> SpiceDocument::SourceItems() const {
  return Window() ? Window()->Model().SourceItems : std::vector<std::string>();
}

// An index into the old list means nothing in the new one, so the choice goes back to entry 0.
void SpiceDocument::SetSourceItems(const std::vector<std::string>& items) {
  if (!Window()) return;
  Window()->Model().SourceItems = items;
  Window()->Model().CDataSourceChange(0);
}

// Changes only the model's list; the box shows the new name at the next pull, so several names can
// be added before one ShowSources.
void SpiceDocument::AppendSource(const std::string& name) {
  if (Window()) Window()->Model().SourceItems.push_back(name);
}

void SpiceDocument::ShowSources() {
  if (Window()) Window()->Pull();
}

void SpiceDocument::SourceRemoved(int k) {
  if (!Window()) return;
  TFmSpiceDialog& m = Window()->Model();
  // Entry 0 is never removed. With three entries, k = 2 erases the last, while 0 and 3 erase
  // nothing; the choice returns to entry 0 in each case.
  if (k >= 1 && k < static_cast<int>(m.SourceItems.size())) m.SourceItems.erase(m.SourceItems.begin() + k);
  m.CDataSourceChange(0);
}

void SpiceDocument::SetDeembedBox(bool enabledAndChecked) {
  if (!Window()) return;
  // One value drives both flags, so a disabled box is also unchecked. They are written directly,
  // hence the explicit Pull after it.
  Window()->Model().CkDeEmbEnabled = Window()->Model().CkDeEmbChecked = enabledAndChecked;
  Window()->Pull();
}

bool SpiceDocument::DeembedBoxEnabled() const {
  return Window() && Window()->Model().CkDeEmbEnabled;
}

} // namespace quelmar
