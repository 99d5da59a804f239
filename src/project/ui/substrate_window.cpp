/*
 * Builds the two-tab dialog over the global DataForm model and keeps widgets and model in step.
 * The constructor creates the binding first, because the tab builders register their getters,
 * handlers and pull callbacks with it while they lay out the widgets. From then on a user action
 * calls a model method, and Pull brings the model's state back into the widgets through those
 * callbacks. The model can ask for the same refresh through D().Changed, which is set after both
 * tabs exist and cleared by the destructor. Callbacks that refill a list or move the tabs block
 * signals meanwhile, so that a refresh isn't taken for a user action.
 */
#include "project/ui/substrate_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "frame/ui/dialog_widgets.h"
#include "frame/ui/model_binding.h"
#include "frame/ui/slot_guard.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "project/substrate_window.h"
#include "project/ui/stack_picture_view.h"

namespace quelmar {

namespace {

// The model is a global, so the handlers below can reach it without capturing anything.
TDataForm& D() {
  return DataForm;
}

// With no parent given, the edit is adopted by the parent widget of the layout it is added to,
// which then deletes it.
QLineEdit* Edit(const char* name, QWidget* parent = nullptr) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

QLabel* Label(const char* name, const char* text) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  return label;
}

// The six icons of the layer list: a coloured band each.
QIcon LayerIcon(int index) {
  // One set shared by all calls; the layer list asks for an icon per entry each time it is
  // refilled.
  static const QColor colours[6] = {QColor(70, 130, 180),  QColor(46, 139, 87), QColor(205, 133, 63),
                                    QColor(147, 112, 219), QColor(220, 20, 60), QColor(0, 139, 139)};
  QPixmap picture(16, 16);
  // A new pixmap has undefined contents, so it must be cleared before the band is drawn, or stray
  // pixels would surround it.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  // The band leaves 1 pixel free left and right and 5 above and below. The remainder wraps large
  // indices, so 7 takes colour 1. A negative index would give a negative remainder, which is why
  // the caller asks for an icon only from 0 up.
  p.fillRect(1, 5, 14, 6, colours[index % 6]);
  return QIcon(picture);
}

// The Delete key in the frequency list.
class DeleteKeyFilter : public QObject {
public:
  using QObject::QObject;
  // While this is empty the filter lets the Delete key through to the list like any other event.
  std::function<void()> OnDelete;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        OnDelete) {
      OnDelete();
      // Returning true consumes the key press, so the list itself doesn't handle it as well.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

} // namespace

// The order matters: the binding exists before the tabs that register with it, the tabs are added
// before their signal is connected, and the first Pull comes last because it uses picture_ and the
// page widgets in controls_.
SubstrateWindow::SubstrateWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("DataForm");
  setWindowTitle("Substrate information and general options");
  binding_ = new ModelBinding(this);
  pages_ = new QTabWidget;
  pages_->setObjectName("PageControl1");
  pages_->addTab(OptionsTab(), "Comp. options");
  pages_->addTab(DielectricsTab(), "Enclosure/dielectrics");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  // The tabs follow the model's page when the model moves it. A click on a tab hides the page
  // with the focus before the tabs report the new page, and a field that refreshes the window
  // as it loses the focus must not send the tabs back to the page the model still names.
  binding_->OnPull([this] {
    // shownPage_ starts at -1, so the first Pull sees a difference for a page from 0 up and moves
    // the tabs there. Later pulls return here unless the model itself has changed the page.
    if (D().PageControl1 == shownPage_) return;
    shownPage_ = D().PageControl1;
    // Without the blocker setCurrentIndex would emit currentChanged and run the handler below in
    // the middle of a pull.
    QSignalBlocker block(pages_);
    pages_->setCurrentIndex(shownPage_);
  });
  // Connected after both addTab calls, because adding the first page makes it current and emits
  // currentChanged(0), which would overwrite the page the model holds. Setting both values
  // together keeps the next Pull from seeing a move by the model.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int i) { D().PageControl1 = shownPage_ = i; });
  // The assignment replaces any callback set earlier, so the model reports to the window created
  // last.
  D().Changed = [this] { Pull(); };
  Pull();
}

SubstrateWindow::~SubstrateWindow() {
  // The model outlives the window, and the callback holds this pointer: left in place, the next
  // change of the model would call Pull on a destroyed dialog.
  D().Changed = nullptr;
}

void SubstrateWindow::Pull() {
  // The callbacks set the enabled state of single controls, and the loop below then sets it for
  // whole pages. The two don't clash: Qt keeps a child that was disabled explicitly disabled when
  // its parent is enabled again, so Bapply stays grey if BapplyEnabled is false.
  binding_->Pull();
  // Read-only while a computation goes: the pages show what is computed, nothing can be changed;
  // the tabs, Help and Ok stay live, so the window can be read through and closed.
  for (QWidget* controls : controls_)
    controls->setEnabled(!StructureLocked());
  // The picture isn't refreshed by a pull callback, so it is told to repaint here. update() only
  // schedules the painting, and several pulls in a row can end in one repaint.
  picture_->update();
}

// A page: its controls in a widget of their own (greyed while a run goes) above the row of
// buttons, which stays live.
QGridLayout* SubstrateWindow::Page(QWidget*& tab, QVBoxLayout*& below) {
  // Hands back three things: the page for the tab widget, the outer layout for the caller's button
  // row, and the grid for the controls. The caller adds its buttons to the outer layout, not to
  // the grid, or Pull would grey them with the rest.
  tab = new QWidget;
  below = new QVBoxLayout(tab);
  auto* controls = new QWidget;
  // Pull disables this container during a computation, and with it whatever the caller puts into
  // the grid.
  controls_.push_back(controls);
  // The stretch of 1 gives spare height to the controls; a button row added later without stretch
  // keeps its own height.
  below->addWidget(controls, 1);
  auto* grid = new QGridLayout(controls);
  grid->setContentsMargins(0, 0, 0, 0);
  return grid;
}

QWidget* SubstrateWindow::OptionsTab() {
  ModelBinding& b = *binding_;
  QWidget* tab = nullptr;
  QVBoxLayout* page = nullptr;
  QGridLayout* grid = Page(tab, page);

  auto* sweep = new QGroupBox("Frequency Sweep");
  auto* s = new QGridLayout(sweep);
  // One row of the sweep group: the model's field by reference, so that the binding works on the
  // model and not on a copy, with the two model methods to call on change and on exit.
  struct Field {
    const char* name;
    const char* caption;
    TEditField& field;
    void (TDataForm::*change)();
    void (TDataForm::*exit)();
  };
  const Field fields[] = {
      {"EStartf", "Start Frequency [GHz]", D().EStartf, &TDataForm::EStartfChange, &TDataForm::EStartfExit},
      {"EStop", "Stop Frequency [GHz]", D().EStop, &TDataForm::EStopChange, &TDataForm::EStopExit},
      {"EStep", "Num. Points", D().EStep, &TDataForm::EStepChange, &TDataForm::EStepExit},
      {"Enmax", "Num. modes x direct.", D().Enmax, &TDataForm::EnmaxChange, &TDataForm::EnmaxExit},
      {"Emmax", "Num. modes z direct.", D().Emmax, &TDataForm::EmmaxChange, &TDataForm::EmmaxExit},
  };
  int row = 0;
  for (const Field& f : fields) {
    auto* label = new QLabel(f.caption);
    // Compared as std::string because == on two char pointers compares addresses, not text.
    if (std::string(f.name) == "EStep") label->setObjectName("Label3");
    QLineEdit* edit = Edit(f.name);
    // Copied out of the table, which is a local of this method: the lambdas run long after it is
    // gone, so they must hold the method pointers by value.
    const auto change = f.change;
    const auto exit = f.exit;
    b.Edit(
        edit, f.field, [exit] { (D().*exit)(); }, [change] { (D().*change)(); });
    s->addWidget(label, row, 0);
    s->addWidget(edit, row, 1);
    // The step label goes below the third field and takes a grid row of its own. Row 2 holds
    // EStep, the label gets row 3, and the increment at the end of the loop puts Enmax on row 4
    // and Emmax on row 5.
    if (row == 2) {
      auto* step = Label("LabDeltaF", "Freq. Step: 0");
      s->addWidget(step, ++row, 0, 1, 2);
      b.Label(step, [] { return D().LabDeltaF; });
      // One flag greys the caption and the computed step together, so the two can't disagree.
      b.OnPull([label, step] {
        label->setEnabled(D().Label3Enabled);
        step->setEnabled(D().Label3Enabled);
      });
    }
    ++row;
  }
  grid->addWidget(sweep, 0, 0);

  auto* options = new QGroupBox("Options");
  auto* o = new QVBoxLayout(options);
  o->addWidget(BoundCheck(
      b, "CbAutoZentrix", "Invo&ke automatically Zentrix", [] { return D().CbAutoZentrix; },
      [](bool c) { D().CbAutoZentrixClick(c); }));
  o->addWidget(BoundCheck(
      b, "CkSaveMatrix", "&Save EM computation", [] { return D().CkSaveMatrix; },
      [](bool c) { D().CkSaveMatrixClick(c); }));
  // Some options are plain fields of the model and others are read through a method, as here. The
  // getter lambdas hide that difference from BoundCheck, so a field can become a method without
  // changes elsewhere in the window.
  o->addWidget(BoundCheck(
      b, "CkAutomaticDembd", "&Automatic Deembed", [] { return D().CkAutomaticDembd(); },
      [](bool c) { D().SetCkAutomaticDembd(c); }));
  o->addWidget(BoundCheck(
      b, "CbTwoAndHalf", "2.5D simulation", [] { return D().CbTwoAndHalf(); },
      [](bool c) { D().SetCbTwoAndHalf(c); }));
  o->addWidget(BoundCheck(
      b, "CBAutoDel", "&Suppress wideband Mesh", [] { return D().CBAutoDel; },
      [](bool c) { D().SetCBAutoDel(c); }));
  auto* limitRow = new QHBoxLayout;
  limitRow->addWidget(new QLabel("limit num. modes"));
  QLineEdit* limit = Edit("ELimit");
  b.Edit(
      limit, D().ELimit, [] { D().ELimitExit(); }, [] { D().ELimitChange(); });
  // The state is read again at each Pull, so a handler that affects the limit has only to change
  // the model and needn't know this edit.
  b.OnPull([limit] { limit->setEnabled(D().ELimitEnabled()); });
  limitRow->addWidget(limit);
  o->addLayout(limitRow);
  o->addStretch();
  grid->addWidget(options, 0, 1);

  auto* suggestion = new QGroupBox("Suggestion");
  suggestion->setObjectName("GroupBox2");
  auto* g = new QVBoxLayout(suggestion);
  QLabel* nx = Label("LbSnmax", "");
  QLabel* nz = Label("LbSmmax", "");
  b.Label(nx, [] { return D().LbSnmax; });
  b.Label(nz, [] { return D().LbSmmax; });
  g->addWidget(nx);
  g->addWidget(nz);
  auto* apply = new QPushButton("&Use suggested val.");
  apply->setObjectName("Bapply");
  b.Click(apply, [] { D().BapplyClick(); });
  b.OnPull([apply] { apply->setEnabled(D().BapplyEnabled); });
  g->addWidget(apply);
  g->addWidget(BoundCheck(
      b, "cbAlwaysUseSuggmodes", "Always use suggested values", [] { return D().cbAlwaysUseSuggmodes; },
      [](bool c) { D().CbAlwaysUseSuggmodesClick(c); }));
  grid->addWidget(suggestion, 1, 0);
  grid->addWidget(AsymptoticGroup(), 1, 1);
  grid->addWidget(FrequencyListGroup(), 2, 0, 1, 2);

  auto* output = new QGroupBox("Default Output Touchstone File");
  auto* out = new QHBoxLayout(output);
  QLineEdit* name = Edit("EOutFileName");
  // Display only: the edit is disabled and bound without change or exit handlers.
  name->setEnabled(false);
  b.Edit(name, D().EOutFileName);
  out->addWidget(name);
  out->addWidget(new QLabel("(no extension is indicated)"));
  grid->addWidget(output, 3, 0, 1, 2);

  auto* buttons = new QHBoxLayout;
  auto* help = new QPushButton("&Help [F1]");
  help->setObjectName("BHelp");
  b.Click(help, [] { OpenHelpTopic(TDataForm::OptionsHelpTopic); });
  auto* ok = new QPushButton("Ok");
  ok->setObjectName("BOk");
  // As the default button it also answers the Enter key.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addStretch();
  buttons->addWidget(help);
  buttons->addWidget(ok);
  page->addLayout(buttons);
  grid->setRowStretch(4, 1); // the groups keep their height, the space goes below them
  return tab;
}

// The check box sits in the holder beside the group, not inside it. The group can be hidden by the
// model, and a check box inside it would disappear too, leaving no way to switch it back.
QWidget* SubstrateWindow::AsymptoticGroup() {
  ModelBinding& b = *binding_;
  auto* holder = new QWidget;
  auto* v = new QVBoxLayout(holder);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(BoundCheck(
      b, "CbApprox", "As&ymptotic approximation", [] { return D().CbApprox(); },
      [](bool c) { D().SetCbApprox(c); }));
  auto* group = new QGroupBox("Involved modes");
  group->setObjectName("GroupAsymp");
  auto* g = new QGridLayout(group);
  QLineEdit* x = Edit("Enapp");
  QLineEdit* z = Edit("Emapp");
  b.Edit(x, D().Enapp, [] { D().EnappChange(); });
  b.Edit(z, D().Emapp, [] { D().EmappChange(); });
  // The text given here shows only until the first Pull writes the model's value.
  QLabel* sx = Label("Labsuggnapp", "3");
  QLabel* sz = Label("Labsuggmapp", "3");
  b.Label(sx, [] { return D().Labsuggnapp; });
  b.Label(sz, [] { return D().Labsuggmapp; });
  g->addWidget(new QLabel("x direction"), 0, 0);
  g->addWidget(x, 0, 1);
  g->addWidget(sx, 0, 2);
  g->addWidget(new QLabel("(minimum suggest.)"), 0, 3);
  g->addWidget(new QLabel("z direction"), 1, 0);
  g->addWidget(z, 1, 1);
  g->addWidget(sz, 1, 2);
  g->addWidget(new QLabel("(minimum suggest.)"), 1, 3);
  auto* led = Label("LedAsAvailable", "");
  led->setFixedSize(14, 14);
  g->addWidget(led, 2, 0);
  // The model's state is used directly as an index, so the array must follow the order of its
  // enumeration: 0 gives red, 1 yellow, 2 lime. A new state needs a colour here, or the index runs
  // past the array. The radius of 7 is half the fixed size of 14, which makes the label a circle.
  b.OnPull([led] {
    static const char* colours[] = {"red", "yellow", "lime"};
    led->setStyleSheet(QString("background:%1; border:1px solid gray; border-radius:7px;")
                           .arg(colours[static_cast<int>(D().LedAsAvailable)]));
    led->setToolTip(QString::fromStdString(D().LedAsAvailableHint));
  });
  g->addWidget(BoundCheck(
                   b, "CbSaveAsymp", "&Cache Asym. Info", [] { return D().CbSaveAsymp(); },
                   [](bool c) { D().SetCbSaveAsymp(c); }),
               2, 1, 1, 2);
  auto* discard = new QPushButton("Discard Asym. Info");
  discard->setObjectName("BDiscard");
  discard->setToolTip("Discard Asymptotic Information");
  b.Click(discard, [] { D().BDiscardClick(); });
  b.OnPull([discard] { discard->setEnabled(D().BDiscardEnabled); });
  g->addWidget(discard, 2, 3);
  b.Visible(group, [] { return D().GroupAsympVisible(); });
  v->addWidget(group);
  v->addStretch();
  return holder;
}

QWidget* SubstrateWindow::FrequencyListGroup() {
  ModelBinding& b = *binding_;
  auto* holder = new QWidget;
  auto* v = new QVBoxLayout(holder);
  v->setContentsMargins(0, 0, 0, 0);
  QCheckBox* use = BoundCheck(
      b, "CbUseFreqList", "Define a Frequency List", [] { return D().CbUseFreqList; },
      [](bool c) { D().SetCbUseFreqList(c); });
  // The check box and the group below have separate visibility flags in the model, so the box can
  // stay while the list is hidden.
  b.Visible(use, [] { return D().CbUseFreqListVisible; });
  v->addWidget(use);
  auto* group = new QGroupBox("Frequency List");
  group->setObjectName("GRFreqList");
  auto* h = new QHBoxLayout(group);
  auto* list = new QListWidget;
  list->setObjectName("ListofFreq");
  list->setMaximumHeight(90);
  h->addWidget(list);
  b.OnPull([list] {
    // clear() and setCurrentRow() would emit currentRowChanged, whose handler calls Pull, which
    // runs this callback again. The blocker breaks that circle and keeps a refill from looking
    // like a choice by the user.
    QSignalBlocker block(list);
    list->clear();
    for (const std::string& f : D().ListofFreq)
      list->addItem(QString::fromStdString(f));
    // Restores the selection that clear() dropped; an index of -1 leaves no row current.
    list->setCurrentRow(D().ListofFreqIndex);
    list->setToolTip(QString::fromStdString(D().ListofFreqHint));
  });
  // Follows the current row and not the mouse click, so moving with the arrow keys reaches the
  // model as well.
  connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
    RunGuarded([row] { D().ListofFreqClick(row); });
    Pull();
  });
  // The list is the filter's parent and deletes it, so the filter lives as long as the widget it
  // watches.
  auto* keys = new DeleteKeyFilter(list);
  keys->OnDelete = [this] {
    // The model's key handler is given 46 for the Delete key, not Qt's own key value.
    RunGuarded([] { D().ListofFreqKeyDown(46); });
    Pull();
  };
  list->installEventFilter(keys);
  auto* add = new QGroupBox("Add/Insert Frequency");
  add->setObjectName("GrFreqAdd");
  auto* a = new QGridLayout(add);
  QLineEdit* value = Edit("EAddingFreq");
  b.Edit(value, D().EAddingFreq);
  a->addWidget(value, 0, 0);
  a->addWidget(new QLabel("GHz"), 0, 1);
  auto* addButton = new QPushButton("Add Frequency");
  addButton->setObjectName("BAddFreq");
  addButton->setToolTip("Add/Insert a frequency in the list");
  b.Click(addButton, [] { D().BAddFreqClick(); });
  auto* del = new QPushButton("Delete Frequency");
  del->setObjectName("BDelFreq");
  b.Click(del, [] { D().BDelFreqClick(); });
  b.OnPull([del] { del->setEnabled(D().BDelFreqEnabled); });
  a->addWidget(addButton, 1, 0, 1, 2);
  a->addWidget(del, 2, 0, 1, 2);
  h->addWidget(add);
  b.Visible(group, [] { return D().GRFreqListVisible; });
  v->addWidget(group);
  return holder;
}

QWidget* SubstrateWindow::DielectricsTab() {
  ModelBinding& b = *binding_;
  QWidget* tab = nullptr;
  QVBoxLayout* page = nullptr;
  QGridLayout* grid = Page(tab, page);

  auto* dielectrics = new QGroupBox("Dielectrics");
  dielectrics->setObjectName("GroupBox1");
  auto* d = new QHBoxLayout(dielectrics);
  picture_ = new StackPictureView;
  // The picture changes the model by itself on a click or hover; the Pull then brings the labels,
  // the list and the buttons into line with it.
  picture_->Changed = [this] { Pull(); };
  d->addWidget(picture_, 1);
  layers_ = new QListWidget;
  layers_->setObjectName("ListView1");
  layers_->setMinimumWidth(220);
  // Eliding in the middle keeps the beginning and the end of a long entry readable.
  layers_->setTextElideMode(Qt::ElideMiddle);
  d->addWidget(layers_, 1);
  b.OnPull([this] {
    // The list is emptied and refilled on each Pull, so item pointers don't survive one.
    QSignalBlocker block(layers_);
    layers_->clear();
    for (const TStackListEntry& entry : D().Picture.ListView1) {
      auto* item = new QListWidgetItem(QString::fromStdString(entry.Caption));
      item->setToolTip(item->text()); // the whole entry where the list is too narrow for it
      // A negative index marks an entry without an icon.
      if (entry.ImageIndex >= 0) item->setIcon(LayerIcon(entry.ImageIndex));
      layers_->addItem(item);
    }
    // Wide enough for its longest entry, icon and scroll bar included: the dialog grows to it.
    const int widest = layers_->sizeHintForColumn(0) + 2 * layers_->frameWidth() +
                       layers_->verticalScrollBar()->sizeHint().width() + 4;
    // Worked out anew at each Pull, so the minimum can also shrink again: a widest entry of 310
    // gives 310, one of 180 falls back to 220.
    layers_->setMinimumWidth(std::max(220, widest));
  });
  // itemClicked reports mouse clicks, also on the row that is already current, which
  // currentRowChanged would not.
  connect(layers_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The row is taken first and passed by value, because the Pull below deletes the item.
    const int row = layers_->row(item);
    RunGuarded([row] { D().ListView1Click(row); });
    Pull();
  });
  grid->addWidget(dielectrics, 0, 0, 3, 1);

  auto* data = new QGroupBox("Data about.....");
  data->setObjectName("GData");
  auto* g = new QVBoxLayout(data);
  b.OnPull([data] { data->setTitle(QString::fromStdString(D().GData)); });
  const std::pair<const char*, std::string TDataForm::*> labels[] = {
      {"Lthk", &TDataForm::Lthk},   {"Ler", &TDataForm::Ler},   {"LSigma", &TDataForm::LSigma},
      {"ltand", &TDataForm::ltand}, {"lmur", &TDataForm::lmur}, {"LNy", &TDataForm::LNy}};
  for (const auto& [name, text] : labels) {
    QLabel* label = Label(name, "");
    // The loop's names end with each turn, so the lambda keeps its own copy of the member pointer
    // and reads the model's text through it at each Pull.
    const auto member = text;
    b.Label(label, [member] { return D().*member; });
    if (std::string(name) == "LNy") b.Visible(label, [] { return D().LNyVisible(); });
    g->addWidget(label);
  }
  grid->addWidget(data, 0, 1);

  auto* buttons = new QVBoxLayout;
  const std::tuple<const char*, const char*, void (TDataForm::*)()> commands[] = {
      {"BAdd", "&Add new layer (bottom)", &TDataForm::BAddClick},
      {"BInsert", "&Insert new layer", &TDataForm::BInsertClick},
      {"BDelete", "&Delete Layer", &TDataForm::BDeleteClick}};
  for (const auto& [name, caption, handler] : commands) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    const auto run = handler;
    b.Click(button, [run] { (D().*run)(); });
    buttons->addWidget(button);
  }
  // Item 1 is the second entry of the table above, BInsert; reordering the table would move this
  // hint to another button.
  buttons->itemAt(1)->widget()->setToolTip("Insert New Layer at any position");
  grid->addLayout(buttons, 1, 1);

  auto* walls = new QVBoxLayout;
  // The choice travels between group and model as an int, so the order of the captions must agree
  // with the model's numbering. Top and bottom walls list their kinds in the same order: electric,
  // open, material, magnetic.
  walls->addWidget(BoundRadio(
      b, "RadioTop", "Top (stack) wall",
      {"Perfect Electric Conductor &top (PEC)", "Approx. &Open top", "&Material (Infinite Waveguide)",
       "Perfect M&agnetic Conductor top (PMC)"},
      [] { return D().RadioTop(); }, [](int i) { D().SetRadioTop(i); }));
  walls->addWidget(BoundRadio(
      b, "RadioBottom", "Bottom (stack) wall",
      {"Perfect Electric Conductor &bottom (PEC)", "Approx. O&pen bottom", "&Material (Infinite Waveguide)",
       "Perfect Magnetic Conductor bo&ttom (PMC)"},
      [] { return D().RadioBottom(); }, [](int i) { D().SetRadioBottom(i); }));
  auto* lateral = new QGroupBox("Lateral Enclosure");
  lateral->setObjectName("GrLateralEnclosure");
  auto* l = new QHBoxLayout(lateral);
  l->addWidget(BoundRadio(
      b, "RadioRightWall", "Right (x=a) wall",
      {"Perfect Electric (PEC)", "Perfect Magnetic (PMC)", "Symmetry plane"},
      [] { return D().RadioRightWall(); }, [](int i) { D().SetRadioRightWall(i); }));
  l->addWidget(BoundRadio(
      b, "RadioBottomWall", "Lower (z=b) wall",
      {"Perfect Electric (PEC)", "Perfect Magnetic (PMC)", "Symmetry Plane"},
      [] { return D().RadioBottomWall(); }, [](int i) { D().SetRadioBottomWall(i); }));
  walls->addWidget(lateral);
  grid->addLayout(walls, 2, 1);

  auto* ok = new QPushButton("&Ok");
  ok->setObjectName("BOk2");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Added to the page's outer layout and not to the grid, so it stays live when Pull greys the
  // controls.
  page->addWidget(ok, 0, Qt::AlignRight);
  return tab;
}

} // namespace quelmar
