/*
 * Binds a current-graph model to Qt widgets: the controls edit the model's strings and flags, the
 * model draws into its Plot, and a graph widget paints the result. Values travel from control to
 * model in the signal handlers and back in Pull, which copies the model's state onto the controls.
 * pulling_ keeps Pull from entering itself, and drawing_ keeps a second drawing from starting
 * while one is running. The set-up panel has to be built before the first Pull, which writes to
 * its controls without testing the pointers. Code that may process messages holds the model
 * through a shared pointer and tests a QPointer before it touches the window again.
 */
#include "fieldviews/ui/current_plot_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "fieldviews/ui/field_window_commands.h"
#include "fieldviews/ui/graph3d_widget.h"
#include "fieldviews/ui/values_group.h"
#include "frame/ui/on_screen.h"
#include "frame/ui/paced_pull.h"
#include "frame/ui/picture_files.h"
#include "frame/ui/print_preview_window.h"
#include "frame/ui/slot_guard.h"
#include "layout/layout_services.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/preferences.h"
#include "solver_settings/solver_state.h"
#include <QBuffer>

namespace quelmar {

namespace {

// The parent owns the combo, so callers may keep the bare pointer; the object name makes it
// reachable through findChild and style sheets.
QComboBox* Combo(const char* name, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  return c;
}

} // namespace

// The order of the steps carries weight: BuildPanel fills the pointers that Pull writes to, and
// pacer_ exists before model_->Changed is set to a function that calls it.
CurrentPlotWindow::CurrentPlotWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("TCurrentPlot");
  setWindowTitle("3D Plot");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The start colour is the preference that the "Background Color" command writes back, so a
  // colour chosen in one window is also the start of the next.
  model_->Plot.Color = PreferenceValues.GraphBackColor;
  plotGroup_ = new QGroupBox("Current behavior", this);
  plotGroup_->setObjectName("Plot");
  auto* plotLayout = new QVBoxLayout(plotGroup_);
  plotLayout->setContentsMargins(2, 2, 2, 2);
  plot_ = new Graph3DWidget(model_->Plot, plotGroup_);
  plot_->setToolTip("Right click to handle the plot");
  plotLayout->addWidget(plot_);
  // With the stretch of 1 the graph takes the spare height, while the status bar and the panel
  // keep to their own.
  layout->addWidget(plotGroup_, 1);
  status_ = new QStatusBar(this);
  status_->setObjectName("StatusBar1");
  status_->setSizeGripEnabled(false);
  status_->showMessage("Plot Mode: Rotate");
  layout->addWidget(status_);
  BuildPanel();
  layout->addWidget(panel_);
  panel_->hide();
  rotate_ = new QTimer(this);
  rotate_->setObjectName("Timer1");
  rotate_->setInterval(100);
  // Ten ticks a second of 5 degrees each turn the graph by 50 degrees a second, a full turn in
  // about 7.2 seconds.
  connect(rotate_, &QTimer::timeout, this, [this] {
    RunGuarded([this] { model_->Plot.Rotate(5, 0); });
    plot_->update();
  });
  // The pop-up's short cuts work without the menu open.
  const std::pair<const char*, std::function<void()>> keys[] = {
      {"Ctrl+N",
       [this] {
         model_->Plot.Zoom(50, 50);
         plot_->update();
       }},
      {"Ctrl+O",
       [this] {
         model_->Plot.Zoom(-50, -50);
         plot_->update();
       }},
      {"Ctrl+R", [this] { SetAutoRotate(!rotate_->isActive()); }}};
  for (const auto& [key, run] : keys) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    // The keys act while the focus is in this window or one of its children, so several plot
    // windows can use the same keys side by side.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // The init-capture copies the function, because `run` refers into the local array, which is
    // gone when the constructor returns.
    connect(shortcut, &QShortcut::activated, this, [run = run] { RunGuarded(run); });
  }
  // A run lists each frequency here as it is computed: the selectors follow at the run's pace,
  // not at every frequency, and as the run grows (each pull lists every frequency so far).
  pacer_ = new PacedPull(this, [this] { Pull(); });
  pacer_->GrowsWith([] { return FrequencyList.size(); });
  model_->Changed = [this] { pacer_->Request(); };
  // The first pull is direct, not paced, so the controls show the model's state from the start.
  Pull();
  resize(560, 480);
}

CurrentPlotWindow::~CurrentPlotWindow() {
  // A drawing in progress can keep the model alive after the window, and this callback holds the
  // window's bare pointer. Without the reset a later change of the model would call into a
  // destroyed window.
  model_->Changed = nullptr;
  // The preview knows a page generator by its window, so the entry is withdrawn before that
  // pointer becomes invalid.
  fmPrintPreview.UnregisterPageGenerator(this);
}

namespace {

// The width is an upper limit in pixels: it keeps short numeric fields from spreading over their
// grid column.
QLineEdit* Edit(const char* name, QWidget* parent, int width = 70) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaximumWidth(width);
  return e;
}

QCheckBox* Check(const char* name, const char* caption, QWidget* parent) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}

// A page of the set-up panel: its controls in a grid at the top left.
QGridLayout* PageGrid(QWidget* page) {
  // The stretch behind the grid takes the spare width and the one below the row the spare height,
  // so the grid keeps its natural size when the panel grows.
  auto* column = new QVBoxLayout(page);
  auto* row = new QHBoxLayout;
  auto* grid = new QGridLayout;
  row->addLayout(grid);
  row->addStretch();
  column->addLayout(row);
  column->addStretch();
  return grid;
}

// Runs `exit` when the user leaves a changed field (a refused text shows its error).
template <class F> void OnLeave(QWidget* owner, QLineEdit* e, F exit) {
  QObject::connect(e, &QLineEdit::editingFinished, owner, Guarded([e, exit] {
                     // editingFinished also comes when Return is pressed or the focus leaves
                     // without an edit. The modified flag is set by typing and cleared by setText,
                     // so untouched fields cause no work here.
                     if (!e->isModified()) return;
                     // Cleared before `exit` runs, for two reasons: a message box opened by `exit`
                     // takes the focus and may raise the signal again, and Pull skips modified
                     // fields. After a refusal the next Pull therefore puts the model's text back.
                     e->setModified(false);
                     exit(e->text().toStdString());
                   }));
}

} // namespace

void CurrentPlotWindow::BuildPanel() {
  panel_ = new QTabWidget(this);
  panel_->setObjectName("PageControl1");
  panel_->setMaximumHeight(230);
  // The selectors start as children of the panel; adding them to a page's grid later makes them
  // children of that page.
  port_ = Combo("ComboPort", panel_);
  frequency_ = Combo("CFrequency", panel_);
  level_ = Combo("CCLayer", panel_);
  slice_ = Combo("CNyLayer", panel_);
  component_ = Combo("CJcomp", panel_);
  for (const char* item : ComponentTexts)
    component_->addItem(item);

  auto* ports = new QWidget(panel_);
  QGridLayout* g = PageGrid(ports);
  g->addWidget(new QLabel("Stimulus: port", ports), 0, 0);
  g->addWidget(port_, 0, 1);
  auto* terminationBox = new QGroupBox("Temination", ports);
  terminationBox->setObjectName("GTermination");
  auto* terminationRow = new QHBoxLayout(terminationBox);
  short_ = new QRadioButton("Short", terminationBox);
  loads_ = new QRadioButton("Loads", terminationBox);
  terminationRow->addWidget(short_);
  terminationRow->addWidget(loads_);
  // The group makes the two buttons exclusive and numbers them, 0 for "Short" and 1 for "Loads";
  // selectors_ carries the group, not the buttons.
  auto* termination = new QButtonGroup(terminationBox);
  termination->addButton(short_, 0);
  termination->addButton(loads_, 1);
  g->addWidget(terminationBox, 0, 2);
  panel_->addTab(ports, "Ports");

  auto* layer = new QWidget(panel_);
  g = PageGrid(layer);
  g->addWidget(new QLabel("Slice in  layer", layer), 0, 0);
  g->addWidget(slice_, 0, 1);
  g->addWidget(new QLabel("Layer", layer), 0, 2);
  g->addWidget(level_, 0, 3);
  panel_->addTab(layer, "Layer");

  auto* components = new QWidget(panel_);
  g = PageGrid(components);
  g->addWidget(new QLabel("Vector Component", components), 0, 0);
  g->addWidget(component_, 0, 1);
  panel_->addTab(components, "Displayed Currents/E-Fields");

  auto* frequency = new QWidget(panel_);
  g = PageGrid(frequency);
  g->addWidget(new QLabel("Frequency", frequency), 0, 0);
  g->addWidget(frequency_, 0, 1);
  g->addWidget(new QLabel("GHz", frequency), 0, 2);
  panel_->addTab(frequency, "Frequency");

  // Created here because BuildAnimationPage fills it with the mode buttons and selectors_ needs it
  // afterwards.
  auto* display = new QButtonGroup(panel_);
  panel_->addTab(BuildAnimationPage(display), "Animation");
  panel_->addTab(BuildOptionsPage(), "Graph Options");

  selectors_ = {port_, frequency_, level_, slice_, component_, termination, display};
  // Bound after the pages are built, since the callbacks use widgets made there, such as
  // timeGroup_. The first callback draws again; the last one receives the id of a display button.
  BindFieldSelectors(
      this, selectors_, *model_, [this] { Make3DPlot(); }, {},
      [this](int id) {
        // Id 2 is "&Time", the third entry of `modes` in BuildAnimationPage. Pull sets the same
        // visibility from the model's RadioAnimate, so the two must agree.
        timeGroup_->setVisible(id == 2);
        if (id == 2)
          MessageDlg("Visualization of the time-domain response may require a while", mtInformation, {mbOK},
                     0);
      });
}

// Adds the three mode buttons to `display` under ids 0 to 2 and enters its text fields in texts_,
// through which Pull shows the model's strings. The handlers connected here carry the typed text
// the other way.
QWidget* CurrentPlotWindow::BuildAnimationPage(QButtonGroup* display) {
  auto* page = new QWidget(panel_);
  auto* row = new QHBoxLayout(page);
  auto* radio = new QGroupBox("Animation", page);
  radio->setObjectName("RadioAnimate");
  auto* radioColumn = new QVBoxLayout(radio);
  const char* modes[3] = {"over &Phase", "&Frequency", "&Time"};
  for (int i = 0; i < 3; ++i) {
    display_[i] = new QRadioButton(modes[i], radio);
    display->addButton(display_[i], i);
    radioColumn->addWidget(display_[i]);
  }
  row->addWidget(radio);

  auto* phase = new QGridLayout;
  steps_ = Edit("ESteps", page);
  startFase_ = Edit("EStartFase", page);
  phase->addWidget(new QLabel("Steps", page), 0, 0);
  phase->addWidget(steps_, 0, 1);
  phase->addWidget(new QLabel("Starting\nPhase", page), 1, 0);
  phase->addWidget(startFase_, 1, 1);
  phase->addWidget(new QLabel("Deg.", page), 1, 2);
  progress1_ = new QProgressBar(page);
  progress1_->setObjectName("ProgressBar1");
  // A new QProgressBar has no value yet; 0 makes it an empty bar.
  progress1_->setValue(0);
  progress1_->setMaximumWidth(240);
  phase->addWidget(progress1_, 2, 0, 1, 3);
  animate_ = new QPushButton("&Animate", page);
  animate_->setObjectName("BAnimate");
  animate_->setToolTip("Animate current view vs. frequency");
  phase->addWidget(animate_, 3, 0, 1, 2);
  row->addLayout(phase);
  // The address of the model's string is kept, not a copy. It stays valid because the window
  // shares ownership of the model and does not replace it after construction.
  texts_.push_back({steps_, &model_->ESteps});
  texts_.push_back({startFase_, &model_->EStartFase});
  connect(animate_, &QPushButton::clicked, this, Guarded([this](bool) { Animate(); }));
  // The text is stored first so that EStepsExit finds it in the model. No drawing is started from
  // here.
  OnLeave(this, steps_, [this](const std::string& text) {
    model_->ESteps = text;
    model_->EStepsExit();
  });
  // The phase follows every change of its text; the next drawing shows it.
  connect(startFase_, &QLineEdit::textEdited, this, Guarded([this](const QString& text) {
            // textEdited comes from typing and not from setText, so Pull does not set off this
            // handler.
            model_->EStartFase = text.toStdString();
            model_->EStartFaseChange();
          }));

  timeGroup_ = new QGroupBox("Time interval", page);
  timeGroup_->setObjectName("GrTDR");
  auto* t = new QGridLayout(timeGroup_);
  // A view of the model through its time-display base, so that the table below can hold the
  // addresses of the model's own strings.
  TTimeDisplayFields& f = *model_;
  // `column` is the place of the label; the field goes one column to the right and the unit two.
  // "EToTime" thus has its label at row 1, column 0, its field at column 1 and "nS" at column 2. A
  // null caption marks "EBeta", whose label is replaced by the "Kaiser Beta" box at column 3, with
  // the field at column 4.
  const struct {
    const char* name;
    const char* caption;
    const char* unit;
    std::string* field;
    int row, column;
  } fields[] = {
      {"EFromTime", "Start", "nS", &f.EFromTime, 0, 0},
      {"EToTime", "Stop", "nS", &f.EToTime, 1, 0},
      {"ENumTimePoints", "Points", "", &f.ENumTimePoints, 2, 0},
      {"EBeta", nullptr, "", &f.EBeta, 0, 3},
      {"ECurrentTime", "Now showing", "nS", &f.ECurrentTime, 1, 3},
      {"EStimulusExpression", "Frequency domain Stimulus: u(f)=", "", &f.EStimulusExpression, 3, 0}};
  for (const auto& d : fields) {
    QLineEdit* e = Edit(d.name, timeGroup_, d.field == &f.EStimulusExpression ? 200 : 70);
    if (d.caption != nullptr) {
      t->addWidget(new QLabel(d.caption, timeGroup_), d.row, d.column);
    } else {
      e->setToolTip("Insert here beta for kaiser-beta fiter");
      kaiser_ = Check("cbKaiserBeta", "Kaiser Beta", timeGroup_);
      t->addWidget(kaiser_, d.row, d.column);
    }
    // The stimulus expression spans four columns, 1 to 4 of row 3, as it is longer than a number.
    t->addWidget(e, d.row, d.column + 1, 1, d.field == &f.EStimulusExpression ? 4 : 1);
    if (*d.unit) t->addWidget(new QLabel(d.unit, timeGroup_), d.row, d.column + 2);
    texts_.push_back({e, d.field});
    // Copied out of the table entry because the handler lives as long as the window, while
    // `fields` ends with this function.
    std::string* field = d.field;
    const bool redraws = field == &f.ECurrentTime;
    if (redraws) time_ = e;
    // Only the time shown redraws; the others are read by the next drawing or animation.
    OnLeave(this, e, [this, field, redraws](const std::string& text) {
      *field = text;
      if (redraws) Make3DPlot();
    });
  }
  progress2_ = new QProgressBar(timeGroup_);
  progress2_->setObjectName("ProgressBar2");
  progress2_->setValue(0);
  t->addWidget(progress2_, 2, 3, 1, 3);
  // clicked is raised by the user and not by setChecked, so Pull can set the box without starting
  // a drawing.
  connect(kaiser_, &QCheckBox::clicked, this, Guarded([this](bool on) {
            model_->cbKaiserBeta = on;
            Make3DPlot();
          }));
  row->addWidget(timeGroup_);
  row->addStretch();
  return page;
}

// Joins three groups that act at different depths: the sample counts and the range bounds go
// through Make3DPlot, while the drawing boxes just apply the graph options and repaint.
QWidget* CurrentPlotWindow::BuildOptionsPage() {
  auto* page = new QWidget(panel_);
  auto* row = new QHBoxLayout(page);
  auto* samples = new QGroupBox("Number of Samples", page);
  samples->setToolTip("Sampling points over the box");
  samples->setMaximumWidth(200);
  auto* s = new QGridLayout(samples);
  numx_ = Edit("Enumx", samples);
  // The second count is shown as "z" but is held in the model's Enumy, so the captions and the
  // model's names differ here.
  numz_ = Edit("Enumy", samples);
  s->addWidget(new QLabel("x", samples), 0, 0);
  s->addWidget(numx_, 0, 1);
  s->addWidget(new QLabel("z", samples), 1, 0);
  s->addWidget(numz_, 1, 1);
  row->addWidget(samples);
  texts_.push_back({numx_, &model_->Enumx});
  texts_.push_back({numz_, &model_->Enumy});
  // The sample counts redraw on leaving, also when an integer is refused (the count in force
  // stays); a text that is no integer does not.
  for (auto [edit, text, exit] : {std::tuple{numx_, &TCurrentPlot::Enumx, &TCurrentPlot::EnumxExit},
                                  std::tuple{numz_, &TCurrentPlot::Enumy, &TCurrentPlot::EnumyExit}})
    OnLeave(this, edit, [this, text = text, exit = exit](const std::string& typed) {
      (*model_).*text = typed;
      try {
        ((*model_).*exit)();
      } catch (const std::runtime_error& e) {
        // The message text is what tells a non-number from a refused integer, so this string must
        // stay equal to the one thrown for unreadable text.
        if (std::string(e.what()) != "Invalid numeric format") Make3DPlot();
        // Passed on after the redraw, so that the guard around the handler still reports the
        // refusal.
        throw;
      }
      Make3DPlot();
    });

  const TValuesGroup values = MakeValuesGroup(page);
  values.Group->setMaximumWidth(360);
  setRange_ = values.SetRange;
  eymax_ = values.Eymax;
  eymin_ = values.EyMin;
  labMax_ = values.LabMax;
  labMin_ = values.LabMin;
  row->addWidget(values.Group);
  texts_.push_back({eymax_, &model_->Eymax});
  texts_.push_back({eymin_, &model_->EyMin});
  // Ticking freezes the range the last drawing found; a new bound redraws at once.
  connect(setRange_, &QCheckBox::clicked, this, [this](bool on) {
    // The flag goes to the model first; Pull then enables or greys the two bounds to match.
    // Ticking starts no drawing.
    model_->CBSetRange = on;
    Pull();
  });
  for (auto [edit, field] :
       {std::pair{eymax_, &TFieldWindowModel::Eymax}, std::pair{eymin_, &TFieldWindowModel::EyMin}})
    OnLeave(this, edit, [this, field = field](const std::string& text) {
      StrToFloat(text); // a bad number is refused before it is kept
      (*model_).*field = text;
      Make3DPlot();
    });

  auto* boxes = new QVBoxLayout;
  bw_ = Check("CBW", "&Black/White", page);
  hidden_ = Check("CbHiddenLines", "&Hidden Lines", page);
  axes_ = Check("CbAxes", "&Axes", page);
  keepRatio_ = Check("CbKeepRatio", "&Keep Aspect Ratio", page);
  for (auto [box, flag] :
       {std::pair{bw_, &TCurrentPlot::CBW}, std::pair{hidden_, &TCurrentPlot::CbHiddenLines},
        std::pair{axes_, &TCurrentPlot::CbAxes}, std::pair{keepRatio_, &TCurrentPlot::CbKeepRatio}}) {
    boxes->addWidget(box);
    // The flag is stored before ApplyGraphOptions so that the call sees the new choice; a repaint
    // then shows it without Make3DPlot.
    connect(box, &QCheckBox::clicked, this, Guarded([this, flag = flag](bool on) {
              (*model_).*flag = on;
              model_->ApplyGraphOptions();
              plot_->update();
            }));
  }
  row->addLayout(boxes);
  row->addStretch();
  return page;
}

// Most controls need no signal blocking: their handlers listen to clicked, textEdited or
// editingFinished, which setChecked and setText do not raise. A nested call returns at once.
void CurrentPlotWindow::Pull() {
  if (pulling_) return;
  pulling_ = true;
  const TCurrentPlot& m = *model_;
  ShowFieldSelectors(selectors_, m);
  timeGroup_->setVisible(m.RadioAnimate == TFieldDisplay::Time);
  // A field the user is editing keeps the text being typed.
  for (const auto& [edit, text] : texts_)
    if (!edit->isModified()) edit->setText(QString::fromStdString(*text));
  kaiser_->setChecked(m.cbKaiserBeta);
  setRange_->setChecked(m.CBSetRange);
  // The bounds can be edited only while the range is fixed.
  eymax_->setEnabled(m.CBSetRange);
  eymin_->setEnabled(m.CBSetRange);
  labMax_->setText(QString::fromStdString(m.LabMax));
  labMin_->setText(QString::fromStdString(m.Labmin));
  bw_->setChecked(m.CBW);
  hidden_->setChecked(m.CbHiddenLines);
  axes_->setChecked(m.CbAxes);
  keepRatio_->setChecked(m.CbKeepRatio);
  pulling_ = false;
}

// Returns without drawing while another drawing runs, when the selected frequency is negative, or
// when ResultsToDisplay declines. These tests come before drawing_ is set, so an early return
// leaves nothing to undo.
void CurrentPlotWindow::Make3DPlot(TDrawCause cause) {
  if (drawing_) return; // a selector used while the time display pumps messages waits
  if (model_->SelectedFrequency() < 0) return;
  if (!ResultsToDisplay(model_->Run.HasResults(), cause)) return;
  // Becomes null when the window is destroyed. After the model's drawing, members may be touched
  // only once this has been tested.
  QPointer<CurrentPlotWindow> alive(this);
  const std::shared_ptr<TCurrentPlot> model = model_; // outlives the window if it closes meanwhile
  drawing_ = true;
  const int entries = static_cast<int>(model->CFrequency.Items.size());
  // The callback captures the bar and the count but not the window, so it can still be called
  // after the window has gone.
  QPointer<QProgressBar> bar = progress2_;
  const auto progress = [bar, entries](int i) {
    if (bar) {
      // The upper end is at least 1 because Qt shows a range of 0 to 0 as a busy indicator.
      bar->setRange(0, std::max(entries, 1));
      bar->setValue(i);
    }
    return true;
  };
  try {
    model->Make3DPlot(progress);
  } catch (...) {
    // A failed drawing must release drawing_ as well, or each later call would return at its first
    // test. If the window has gone there is no flag left to reset; the exception travels on in
    // both cases.
    if (alive) {
      drawing_ = false;
      progress2_->setValue(0);
    }
    throw;
  }
  if (!alive) return;
  drawing_ = false;
  progress2_->setValue(0);
  plot_->update();
}

// Hands over itself as a callback, so that printing can be repeated with the graph as it looks at
// that time.
void CurrentPlotWindow::Print() {
  PrintPicture(
      this, [this] { Print(); }, Picture());
}

void CurrentPlotWindow::Animate() {
  // The panel's button leads here too and is not disabled along with the menu entry, hence the
  // test: calling an empty std::function throws.
  if (AnimateHandler) AnimateHandler(*this);
}

void CurrentPlotWindow::ShowProgress(int position, int maximum) {
  progress1_->setRange(0, std::max(maximum, 1));
  // QProgressBar ignores a value outside its range, so the position is clamped: 12 of 10 shows as
  // 10. With a maximum of 0 the range becomes 0 to 1.
  progress1_->setValue(std::clamp(position, 0, std::max(maximum, 1)));
}

// Changes the texts of this window alone. The menu takes its wording from AnimationPreparing,
// which is not touched here, so a caller has to keep the two in step.
void CurrentPlotWindow::ShowPreparing(bool preparing) {
  plotGroup_->setTitle(preparing ? "....wait while processing for animation" : "Current behavior");
  animate_->setText(preparing ? "&Stop processing" : "&Animate");
  animate_->setToolTip(preparing ? "Stop processing" : "Animate current view");
}

void CurrentPlotWindow::SetAutoRotate(bool on) {
  // The timer is itself the state: the menu's tick and Ctrl+R ask it whether it is active, so
  // there is no separate flag to maintain.
  on ? rotate_->start() : rotate_->stop();
}

std::function<void(CurrentPlotWindow&)> CurrentPlotWindow::AnimateHandler;
bool CurrentPlotWindow::AnimationPreparing = false;

void CurrentPlotWindow::ShowStatus(const std::string& text) {
  status_->showMessage(QString::fromStdString(text));
}

void CurrentPlotWindow::CopyViewAsMetafile() {
  // The SVG is painted anew from the model's Plot at the widget's current size, while the bitmap
  // is taken from the widget.
  CopyPictureAsSvg(
      plot_->size(), [this](QPainter& p) { PaintGraph3D(model_->Plot, p); }, Picture());
}

void CurrentPlotWindow::StayOnTopClick() {
  // The model's flag changes first and the window's style then follows it.
  model_->StayOnTopClick();
  ApplyStayOnTop(this, model_->StayOnTop);
}

QImage CurrentPlotWindow::Picture() {
  return plot_->AsImage();
}

// The mode is kept in the model's Plot; the text is just shown, so callers must pass one that fits
// the mode.
void CurrentPlotWindow::SetMode(TMouseControl mode, const char* text) {
  model_->Plot.MouseControl = mode;
  status_->showMessage(text);
}

// The menu is built afresh at each opening, so its ticks and captions show the state of that
// moment. exec blocks until the menu closes, which keeps the local menu alive while an entry is
// being chosen.
void CurrentPlotWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  auto item = [this, &menu](const char* text, std::function<void()> handler) {
    QAction* action = menu.addAction(text);
    connect(action, &QAction::triggered, this, [handler] { RunGuarded(handler); });
    return action;
  };
  TGraph3D& g = model_->Plot;
  item("&Rotate", [this] { SetMode(TMouseControl::mcRotate, "Plot Mode: Rotate"); });
  item("&Move", [this] { SetMode(TMouseControl::mcMove, "Plot Mode: Move"); });
  item("&Zoom (by Mouse)", [this] { SetMode(TMouseControl::mcZoom, "Plot Mode: Zoom/unzoom"); });
  // The key set on this entry shows it in the menu; while the menu is closed, the QShortcut from
  // the constructor does the work.
  item("Zoom &In ", [this, &g] {
    g.Zoom(50, 50);
    plot_->update();
  })->setShortcut(QKeySequence("Ctrl+N"));
  item("Zoom &Out", [this, &g] {
    g.Zoom(-50, -50);
    plot_->update();
  })->setShortcut(QKeySequence("Ctrl+O"));
  QAction* autoRotate = item("Auto &Rotate", [this] { SetAutoRotate(!rotate_->isActive()); });
  autoRotate->setShortcut(QKeySequence("Ctrl+R"));
  autoRotate->setCheckable(true);
  autoRotate->setChecked(rotate_->isActive());
  item("Auto View", [this, &g] {
    g.SetZoomX(0.55f);
    g.SetZoomY(0.55f);
    g.CenterPlot();
    plot_->update();
  });
  item("&No Action", [this] { SetMode(TMouseControl::mcNone, "Plot Mode: None"); });
  item("&Copy view as Metafile", [this] { CopyViewAsMetafile(); });
  item("Copy view as Bi&tmap", [this] { QApplication::clipboard()->setImage(Picture()); });
  item("&Background Color", [this, &g] {
    const QColor c = QColorDialog::getColor(QColor(static_cast<int>(g.Color & 0xFF),
                                                   static_cast<int>((g.Color >> 8) & 0xFF),
                                                   static_cast<int>((g.Color >> 16) & 0xFF)),
                                            this);
    // A cancelled dialog returns an invalid colour; the graph and the preference then stay as they
    // are.
    if (!c.isValid()) return;
    // Red sits in the low byte, then green, then blue. Red 255, green 128 and blue 0 give 255 +
    // 256 * 128 = 33023; the dialog's start colour above is unpacked in the same order.
    g.Color = static_cast<std::uint32_t>(c.red()) + 256u * static_cast<std::uint32_t>(c.green()) +
              65536u * static_cast<std::uint32_t>(c.blue());
    PreferenceValues.GraphBackColor = g.Color;
    plot_->update();
  });
  item(AnimationPreparing ? "&Stop processing" : "&Animate", [this] {
    Animate();
  })->setEnabled(static_cast<bool>(AnimateHandler));
  QAction* onTop = item("Sta&y On Top", [this] { StayOnTopClick(); });
  onTop->setCheckable(true);
  onTop->setChecked(model_->StayOnTop);
  onTop->setVisible(false);
  item("Save Vie&w to File", [this] {
    QString selected;
    const QString name =
        AskSaveFileName(this, "Save view", QString::fromStdString(ExtractFilePath(ProjectFileName)),
                        "PNG picture (*.png);;SVG picture (*.svg)", &selected);
    if (name.isEmpty()) return;
    // Either sign is enough for SVG: the typed ending, whatever the filter, or the SVG filter with
    // a name such as "view".
    if (name.endsWith(".svg", Qt::CaseInsensitive) || selected.startsWith("SVG")) {
      // The drawing goes to memory first, so the file is written in one step and its error code
      // can be tested.
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(plot_->size());
      svg.setViewBox(plot_->rect());
      QPainter p(&svg);
      PaintGraph3D(model_->Plot, p);
      // Painting must end before the bytes are used, because the SVG generator completes its
      // document at that point. If end fails, the file is not written.
      if (!p.end() || SaveBytesFile(name, bytes) != 0)
        throw std::runtime_error("Unable to save " + name.toStdString());
      return;
    }
    if (SavePictureFile(name, Picture(), "PNG") != 0)
      throw std::runtime_error("Unable to save " + name.toStdString());
  });
  QAction* panel = item("&Display Setup panel", [this] {
    panel_->setVisible(!panel_->isVisible());
    // When the panel appears, the window grows to make room for it; hiding the panel does not
    // shrink the window again.
    if (panel_->isVisible()) GrowFrameToControls(*this);
  });
  panel->setCheckable(true);
  panel->setChecked(panel_->isVisible());
  QAction* refresh = item("Real Time R&efresh", [&g] { g.refreshOnModify = !g.refreshOnModify; });
  refresh->setCheckable(true);
  refresh->setChecked(g.refreshOnModify);
  item("Print", [this] { Print(); });
  item("Export Matrix of currents as currently displayed", [this] {
    // Checked before the file dialog, so the user is not asked for a name when there is nothing to
    // export.
    RefuseCurrentsExport(model_->Run.HasResults());
    // Proposes the project's path without its extension; the dialog is given "TXT" as the default
    // one.
    const QString proposed = QString::fromStdString(ChangeFileExt(ProjectFileName, ""));
    const QString name = AskSaveFileName(this, "Export matrix", proposed,
                                         "Text (*.txt *.TXT);;All files (*.*)", nullptr, "TXT");
    if (name.isEmpty()) return;
    // The window may close while the text is being made. The shared pointer keeps the model for
    // that time, and the file is saved even if the window has gone.
    QPointer<CurrentPlotWindow> alive(this);
    const std::shared_ptr<TCurrentPlot> model = model_;
    const std::string text = model->MatrixExportText();
    if (alive) plot_->update();
    const int code = SaveFileAtomically(name.toStdString(), text);
    // Any code but 0 is a failure; its message is thrown to the guard around the menu handler.
    if (code != 0) throw std::runtime_error(IOErrorMessage(code));
  });
  item("&Help", [] { OpenHelpTopic(540); });
  menu.exec(event->globalPos());
}

} // namespace quelmar
