/*
 * Provides the windows that draw a height field in 3D: a shared base with the scene view, mouse
 * and camera control, context menu and printing, and on it the rendered current graph and the
 * far-field viewer. In both, the controls write the user's choices into a model or selection,
 * Make3DPlot has the model compute the plot, and the resulting height field and texts are handed
 * to the scene nodes before the view repaints. The pull methods go the other way, from model to
 * controls. The current graph also supplies animation frames, and its drawing can process
 * messages, so it guards against re-entry and its own deletion.
 */
#include "glviews/ui/height_field_windows.h"

#include <algorithm>

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "fieldviews/current_plot.h"
#include "fieldviews/ui/field_window_commands.h"
#include "fieldviews/ui/values_group.h"
#include "frame/ui/on_screen.h"
#include "frame/ui/picture_files.h"
#include "frame/ui/print_preview_window.h"
#include "frame/ui/slot_guard.h"
#include "glviews/ui/field_anim_senders.h"
#include "glviews/ui/scene_renderer.h"
#include "layout/layout_services.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/preferences.h"
#include "project/result_window_commands.h"
#include "solver_settings/solver_state.h"

#include <QPointer>

namespace quelmar {

namespace {

QComboBox* Combo(const char* name, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  return c;
}

} // namespace

// Creates the view, status bar, menu and timer without laying them out: each derived window places
// the view and status bar and calls the Add methods in the order its menu should have.
THeightFieldWindowBase::THeightFieldWindowBase(QWidget* parent) : QWidget(parent) {
  view_ = new TSceneView(scene_, this);
  status_ = new QStatusBar(this);
  status_->setObjectName("StatusBar1");
  status_->showMessage("Plot Mode: rotate");
  menu_ = new QMenu(this);
  timer_ = new QTimer(this);
  // A tick every 10 ms with a step of 0.5 turns the camera by at most 100 x 0.5 = 50 in a second.
  // The timer runs only while Auto Rotate is checked.
  timer_->setInterval(10);
  connect(timer_, &QTimer::timeout, this, [this] {
    scene_.Camera.MoveAroundTarget(0, 0.5);
    view_->update();
  });
  view_->MouseDown = [this](int x, int y) {
    mx_ = x;
    my_ = y;
  };
  // Works on the movement since the previous event. A drag from (100, 100) to (110, 95) rotates by
  // 5 and -10; in zoom mode the sum 10 - 5 = 5 is positive, so the distance shrinks by the factor
  // 0.99. A sum of zero or less enlarges it by 1.01.
  view_->MouseDrag = [this](int x, int y) {
    if (mode_ == TMode::Rotate)
      scene_.Camera.MoveAroundTarget(my_ - y, mx_ - x);
    else
      scene_.Camera.AdjustDistanceToTarget((x - mx_) + (y - my_) > 0 ? 0.99 : 1.01);
    // Without storing the position each event would add the whole drag since the button went down,
    // and the motion would speed up.
    mx_ = x;
    my_ = y;
  };
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](QPoint p) { menu_->popup(view_->mapToGlobal(p)); });
}

// Adds a menu entry whose action runs inside the slot guard, and returns it so that callers can
// make it checkable, hide it or rename it later. An empty key sequence leaves it without a
// shortcut.
QAction* THeightFieldWindowBase::Item(QMenu* menu, const char* caption, std::function<void()> action,
                                      QKeySequence key) {
  QAction* a = menu->addAction(caption);
  a->setShortcut(key);
  // Only while the view has the focus: the editor zooms the structure view with Ctrl+N and Ctrl+O.
  a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(a, &QAction::triggered, this, Guarded([action](bool) { action(); }));
  // The shortcut context looks at the widgets that hold the action. The menu alone would not do,
  // since the focus is in the window while the key is pressed.
  addAction(a);
  return a;
}

void THeightFieldWindowBase::AddCameraItems() {
  Item(menu_, "&Rotate", [this] {
    mode_ = TMode::Rotate;
    status_->showMessage("Plot Mode: Rotate");
  });
  Item(menu_, "&Zoom (by Mouse)", [this] {
    mode_ = TMode::Zoom;
    status_->showMessage("Plot Mode: Zoom/unzoom");
  });
  Item(
      menu_, "Zoom I&n",
      [this] {
        scene_.Camera.AdjustDistanceToTarget(0.99);
        view_->update();
      },
      QKeySequence("Ctrl+N"));
  Item(
      menu_, "Zoom &Out",
      [this] {
        scene_.Camera.AdjustDistanceToTarget(1.01);
        view_->update();
      },
      QKeySequence("Ctrl+O"));
  // The action itself is empty: the timer follows the toggled signal, so the check mark and the
  // rotation cannot get out of step.
  QAction* autoRotate = Item(
      menu_, "Auto &Rotate", [] {}, QKeySequence("Ctrl+R"));
  autoRotate->setCheckable(true);
  connect(autoRotate, &QAction::toggled, this, [this](bool on) { on ? timer_->start() : timer_->stop(); });
  Item(menu_, "Auto View", [this] {
    // Moves the camera back to the starting direction only; a running auto rotation goes on from
    // there.
    scene_.Camera.Position = {3, 4, 8};
    view_->update();
  });
}

// Print hands out a callback that captures this window, so the preview must drop it before the
// window goes.
THeightFieldWindowBase::~THeightFieldWindowBase() {
  fmPrintPreview.UnregisterPageGenerator(this);
}

void THeightFieldWindowBase::AddCopyAndBackgroundItems() {
  Item(
      menu_, "Copy view", [this] { QApplication::clipboard()->setImage(Picture()); }, QKeySequence("Ctrl+C"));
  Item(menu_, "&Background Color", [this] {
    // The lowest byte is red: 0xFF8000 opens the dialog with red 0, green 128 and blue 255. The
    // dialog starts from the preference, and the chosen colour goes to this scene without being
    // written back.
    const std::uint32_t bgr = PreferenceValues.GraphBackColor; // $BBGGRR
    const QColor c = QColorDialog::getColor(
        QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)), this);
    if (!c.isValid()) return;
    scene_.Background = {c.redF(), c.greenF(), c.blueF(), 1};
    view_->update();
  });
}

void THeightFieldWindowBase::AddSaveItem() {
  Item(menu_, "Save Vie&w to File", [this] { SavePictureToFile(this, Picture()); });
}

void THeightFieldWindowBase::AddPrintItem() {
  Item(menu_, "Print", [this] { Print(); });
}

// The callback calls Print again, so a page made anew shows the scene as it is at that moment and
// not the picture taken first.
void THeightFieldWindowBase::Print() {
  PrintPicture(
      this, [this] { Print(); }, Picture());
}

void THeightFieldWindowBase::AddHelpItem(const char* caption, int topic) {
  Item(menu_, caption, [topic] { OpenHelpTopic(topic); });
}

// The flag is applied before the optional extra step runs, and that step may be empty. The entry
// starts hidden.
void THeightFieldWindowBase::AddStayOnTopItem(std::function<void()> after) {
  QAction* onTop = Item(menu_, "Sta&y On Top", [this, after] {
    stayOnTop_ = !stayOnTop_;
    ApplyStayOnTop(this, stayOnTop_);
    if (after) after();
  });
  onTop->setCheckable(true);
  onTop->setVisible(false);
}

// --- the OpenGL current graph ---

TCurrentPlotGLWindow::TCurrentPlotGLWindow(TCurrentPlotGL& model, QWidget* parent)
    : THeightFieldWindowBase(parent), m_(model) {
  setObjectName("CurrentPlotGL");
  setWindowTitle("3D Plot");
  // The returned node pointers are kept because later redraws replace the field in the same node
  // and the check boxes switch its axes and grids, without building the scene again.
  parts_ = BuildHeightFieldScene(scene_, m_.HeightField());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_, 1);
  BuildPanel();
  layout->addWidget(panel_);
  layout->addWidget(status_);
  AddCameraItems();
  AddCopyAndBackgroundItems();
  // "&Animate": the frames over phase (or over the frequencies) go to the animation window.
  animate_ = Item(menu_, "&Animate", [this] { AnimateClick(); });
  // The selectors go back to their first choices without a redraw.
  AddStayOnTopItem([this] {
    Selection.StayOnTopClick();
    PullSelectors();
  });
  AddSaveItem();
  // The check mark flips with each click while the handler flips the panel's visibility. They
  // agree because the entry starts unchecked and the panel is hidden at the end of this
  // constructor.
  QAction* panel = Item(menu_, "&Display Setup panel", [this] {
    panel_->setVisible(!panel_->isVisible());
    if (panel_->isVisible()) GrowFrameToControls(*this);
  });
  panel->setCheckable(true);
  AddPrintItem();
  Item(menu_, "Export matrix of currents as currently displayed", [this] { ExportMatrix(); });
  AddHelpItem("&Help", 4100);
  // Room for the whole set-up panel beside a view a third of the screen high.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int third = screen ? screen->availableGeometry().height() / 3 : 300;
  const QSize panelSize = panel_->sizeHint();
  // With 1080 pixels of available height, a panel hint of 700 x 200 and a status bar of 20, the
  // window becomes 750 wide and 360 + 200 + 20 = 580 high. The width does not go below 640.
  resize(std::max(640, panelSize.width() + 50), third + panelSize.height() + status_->sizeHint().height());
  panel_->hide();
}

// Builds the tab pages first and binds the selectors last, since the binding needs the combo boxes
// and both button groups complete, and its display callback uses the time group made by the
// animation page.
void TCurrentPlotGLWindow::BuildPanel() {
  auto* pages = new QTabWidget(this);
  pages->setObjectName("PageControl1");
  panel_ = pages;
  // The tab widget is a temporary parent: adding a combo box to a page's layout moves it to that
  // page.
  port_ = Combo("ComboPort", panel_);
  frequency_ = Combo("CFrequency", panel_);
  level_ = Combo("CCLayer", panel_);
  slice_ = Combo("CNyLayer", panel_);
  component_ = Combo("CJcomp", panel_);
  for (const char* item : ComponentTexts)
    component_->addItem(item);
  const auto page = [pages](const char* title) {
    auto* w = new QWidget(pages);
    auto* g = new QGridLayout(w);
    g->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pages->addTab(w, title);
    return std::pair{w, g};
  };
  // "Short" shows the stimulus port's own currents, "Loads" the circuit with the other ports
  // closed by their loads; with one port the refresh fixes it on "Short".
  auto [ports, g] = page("Ports");
  auto* terminationBox = new QGroupBox("Temination", ports);
  terminationBox->setObjectName("GTermination");
  auto* terminationRow = new QHBoxLayout(terminationBox);
  auto* termination = new QButtonGroup(terminationBox);
  for (auto [id, caption, name] :
       {std::tuple{0, "Short", "GTerminationShort"}, std::tuple{1, "Loads", "GTerminationLoads"}}) {
    auto* b = new QRadioButton(caption, terminationBox);
    b->setObjectName(name);
    termination->addButton(b, id);
    terminationRow->addWidget(b);
  }
  g->addWidget(new QLabel("Stimulus: port", ports), 0, 0);
  g->addWidget(port_, 0, 1);
  g->addWidget(terminationBox, 0, 2);
  auto [layer, gl] = page("Layer");
  gl->addWidget(new QLabel("Slice in  layer", layer), 0, 0);
  gl->addWidget(slice_, 0, 1);
  gl->addWidget(new QLabel("Layer", layer), 0, 2);
  gl->addWidget(level_, 0, 3);
  auto [components, gc] = page("Displayed Currents/E-Fields");
  gc->addWidget(new QLabel("Vector Component", components), 0, 0);
  gc->addWidget(component_, 0, 1);
  auto [frequency, gf] = page("Frequency");
  gf->addWidget(new QLabel("Frequency", frequency), 0, 0);
  gf->addWidget(frequency_, 0, 1);
  gf->addWidget(new QLabel("GHz", frequency), 0, 2);
  // Made here although its buttons are added by the animation page, because the selector list
  // below needs the same group.
  auto* display = new QButtonGroup(panel_);
  pages->addTab(BuildAnimationPage(display), "Animation");
  pages->addTab(BuildOptionsPage(), "Graph Options");
  // Every choice redraws once a slice is chosen; a new level first lists its slices.
  selectors_ = {port_, frequency_, level_, slice_, component_, termination, display};
  // Choices go into Selection, and the callbacks here redraw, show Selection again, or react to a
  // changed display. A slice index below 0 means that no slice is chosen, and then nothing is
  // drawn.
  BindFieldSelectors(
      this, selectors_, Selection,
      [this] {
        if (Selection.CNyLayerIndex >= 0) Make3DPlot();
      },
      [this] { PullSelectors(); },
      [this](int id) {
        const bool time = id == static_cast<int>(TFieldDisplay::Time);
        timeGroup_->setVisible(time);
        if (time)
          MessageDlg("Visualization of the time-domain response may require a while", mtInformation, {mbOK},
                     0);
      });
}

QWidget* TCurrentPlotGLWindow::BuildOptionsPage() {
  auto* page = new QWidget(panel_);
  auto* row = new QHBoxLayout(page);
  auto* samples = new QGroupBox("Number of Samples", page);
  samples->setToolTip("Sampling points over the box");
  auto* s = new QGridLayout(samples);
  numx_ = new QLineEdit(QString::fromStdString(m_.Enumx), samples);
  numx_->setObjectName("Enumx");
  numz_ = new QLineEdit(QString::fromStdString(m_.Enumy), samples);
  numz_->setObjectName("Enumy");
  s->addWidget(new QLabel("x", samples), 0, 0);
  s->addWidget(numx_, 0, 1);
  s->addWidget(new QLabel("z", samples), 1, 0);
  s->addWidget(numz_, 1, 1);
  for (QLineEdit* e : {numx_, numz_})
    e->setMaximumWidth(70);
  row->addWidget(samples);
  // A count left redraws, also when an integer out of range is refused (the count in force
  // stays); a text that is no integer does not.
  for (auto [edit, text, exit] : {std::tuple{numx_, &TCurrentPlotGL::Enumx, &TCurrentPlotGL::EnumxExit},
                                  std::tuple{numz_, &TCurrentPlotGL::Enumy, &TCurrentPlotGL::EnumyExit}})
    connect(edit, &QLineEdit::editingFinished, this, Guarded([this, edit = edit, text = text, exit = exit] {
              // The signal comes on Enter and again when the focus leaves, so an unmodified text
              // is skipped; otherwise one entry would redraw twice.
              if (!edit->isModified()) return;
              // Cleared before the work starts, because an error box or a redraw can take the
              // focus and raise the signal again in the middle of this slot.
              edit->setModified(false);
              m_.*text = edit->text().toStdString();
              try {
                (m_.*exit)();
              } catch (const std::runtime_error& e) {
                // The text shown is read back from the model, so the field displays what the model
                // holds after the refusal.
                edit->setText(QString::fromStdString(m_.*text));
                // The two refusals are told apart by the message text alone, so this string must
                // stay equal to the one the model throws.
                if (std::string(e.what()) != "Invalid numeric format" && Selection.CNyLayerIndex >= 0)
                  Make3DPlot();
                // Passed on so that the slot guard around this handler gets the error.
                throw;
              }
              if (Selection.CNyLayerIndex >= 0) Make3DPlot();
            }));

  // The fixed range: ticking it freezes the range the last drawing found.
  const TValuesGroup values = MakeValuesGroup(page);
  setRange_ = values.SetRange;
  eymax_ = values.Eymax;
  eymin_ = values.EyMin;
  labMax_ = values.LabMax;
  labMin_ = values.LabMin;
  // The fields start disabled because the range is found by each drawing until the user fixes it.
  for (QLineEdit* e : {eymax_, eymin_}) {
    e->setText("0");
    e->setEnabled(false);
  }
  for (QLabel* l : {labMax_, labMin_})
    l->setText("0");
  row->addWidget(values.Group);
  // Toggling does not redraw. Make3DPlot writes the range it found into these fields as long as
  // the box is off, so on ticking they already hold the last range as a starting point.
  connect(setRange_, &QCheckBox::toggled, this, [this](bool on) {
    m_.CBSetRange = on;
    eymax_->setEnabled(on);
    eymin_->setEnabled(on);
  });
  // Each pair joins a field to the address of the model's own text, so storing through the pointer
  // changes the model directly.
  for (auto [edit, text] : {std::pair{eymax_, &m_.Eymax}, std::pair{eymin_, &m_.EyMin}})
    connect(edit, &QLineEdit::editingFinished, this, Guarded([this, edit = edit, text = text] {
              if (!edit->isModified()) return;
              edit->setModified(false);
              StrToFloat(edit->text().toStdString()); // a bad number is refused before it is kept
              *text = edit->text().toStdString();
              Make3DPlot();
            }));

  auto* boxes = new QVBoxLayout;
  // The flag is a reference to a member of the model, which therefore has to outlive the window. A
  // toggle applies all the view flags again, which is harmless for the unchanged ones. Only the
  // aspect ratio asks for a new plot; the other three change how the existing nodes are drawn.
  auto check = [&](const char* name, const char* caption, bool& flag, bool refresh) {
    auto* c = new QCheckBox(caption, page);
    c->setObjectName(name);
    c->setChecked(flag);
    boxes->addWidget(c);
    connect(c, &QCheckBox::toggled, this, Guarded([this, &flag, refresh](bool on) {
              flag = on;
              // The check box means black and white, so it switches emission off: the value is
              // inverted.
              parts_.Field->Material.Emission = !m_.CBW;
              parts_.Field->ShowAxes = m_.CbAxes;
              for (TSceneNode* g : parts_.Grids)
                g->Visible = m_.CbGrid;
              if (refresh) Make3DPlot();
              view_->update();
            }));
  };
  check("CbGrid", "&Grid", m_.CbGrid, false);
  check("CBW", "&Black/White", m_.CBW, false);
  check("CbAxes", "&Axes", m_.CbAxes, false);
  check("CbKeepRatio", "&Keep Aspect Ratio", m_.CbKeepRatio, true);
  row->addLayout(boxes);
  row->addStretch();
  return page;
}

// Fills the button group it is given with the three display choices and makes the step, phase and
// time fields. It needs panel_ to exist already, and the text fields take their first contents
// from Selection and the model.
QWidget* TCurrentPlotGLWindow::BuildAnimationPage(QButtonGroup* display) {
  auto* page = new QWidget(panel_);
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 0, 0);
  auto* radio = new QGroupBox("Animation", page);
  radio->setObjectName("RadioAnimate");
  auto* radioRow = new QVBoxLayout(radio);
  for (auto [id, caption, name] :
       {std::tuple{0, "over &Phase", "RadioAnimatePhase"},
        std::tuple{1, "&Frequency", "RadioAnimateFrequency"}, std::tuple{2, "&Time", "RadioAnimateTime"}}) {
    auto* b = new QRadioButton(caption, radio);
    b->setObjectName(name);
    display->addButton(b, id);
    radioRow->addWidget(b);
  }
  row->addWidget(radio);
  auto* phase = new QGridLayout;
  auto edit = [page](const char* name, const std::string& text) {
    auto* e = new QLineEdit(QString::fromStdString(text), page);
    e->setObjectName(name);
    e->setMaximumWidth(90);
    return e;
  };
  steps_ = edit("ESteps", Selection.ESteps);
  startFase_ = edit("EStartFase", m_.EStartFase);
  phase->addWidget(new QLabel("Steps", page), 0, 0);
  phase->addWidget(steps_, 0, 1);
  phase->addWidget(new QLabel("Starting\nPhase", page), 1, 0);
  phase->addWidget(startFase_, 1, 1);
  phase->addWidget(new QLabel("Deg.", page), 1, 2);
  progress1_ = new QProgressBar(page);
  progress1_->setObjectName("ProgressBar1");
  progress1_->setValue(0);
  phase->addWidget(progress1_, 2, 0, 1, 3);
  animateButton_ = new QPushButton("&Animate", page);
  animateButton_->setObjectName("BAnimate");
  animateButton_->setToolTip("Animate current view vs. frequency");
  phase->addWidget(animateButton_, 3, 0, 1, 2);
  connect(animateButton_, &QPushButton::clicked, this, Guarded([this](bool) { AnimateClick(); }));
  row->addLayout(phase);
  // A refused text shows its error; the value in force stays and is shown again.
  connect(steps_, &QLineEdit::editingFinished, this, Guarded([this] {
            if (!steps_->isModified()) return;
            // Reset first, so that an error box taking the focus does not start the slot a second
            // time.
            steps_->setModified(false);
            Selection.ESteps = steps_->text().toStdString();
            try {
              Selection.EStepsExit();
            } catch (...) {
              steps_->setText(QString::fromStdString(Selection.ESteps));
              throw;
            }
            // Reached only when the step count was accepted, since a refusal leaves through the
            // throw above. The model thus keeps its earlier count after a bad entry.
            m_.numPhaseSteps = Selection.numPhaseSteps;
          }));
  connect(startFase_, &QLineEdit::editingFinished, this, Guarded([this] {
            if (!startFase_->isModified()) return;
            startFase_->setModified(false);
            m_.EStartFase = startFase_->text().toStdString();
            m_.EStartFaseExit(); // the next drawing shows the new phase
          }));

  auto* time = new QGroupBox("Time interval", page);
  time->setObjectName("GrTDR");
  timeGroup_ = time;
  auto* t = new QGridLayout(time);
  int r = 0;
  // One row is built per entry, and the member pointer says which text of Selection the row shows
  // and stores. Only the current time redraws when edited; the others are stored for the next
  // drawing.
  for (auto [name, caption, unit, field] :
       {std::tuple{"EFromTime", "Start", "nS", &TTimeDisplayFields::EFromTime},
        std::tuple{"EToTime", "Stop", "nS", &TTimeDisplayFields::EToTime},
        std::tuple{"ENumTimePoints", "Points", "", &TTimeDisplayFields::ENumTimePoints},
        std::tuple{"EBeta", "", "", &TTimeDisplayFields::EBeta},
        std::tuple{"ECurrentTime", "Now showing", "nS", &TTimeDisplayFields::ECurrentTime},
        std::tuple{"EStimulusExpression", "Frequency domain Stimulus: u(f)=", "",
                   &TTimeDisplayFields::EStimulusExpression}}) {
    QLineEdit* e = edit(name, Selection.*field);
    const bool redraws = field == &TTimeDisplayFields::ECurrentTime;
    if (redraws) currentTime_ = e;
    // This row's label is replaced by a check box, which is why its caption is empty in the table.
    if (field == &TTimeDisplayFields::EBeta) {
      e->setToolTip("Insert here beta for kaiser-beta fiter");
      auto* kaiser = new QCheckBox("Kaiser Beta", time);
      kaiser->setObjectName("cbKaiserBeta");
      kaiser->setChecked(Selection.cbKaiserBeta);
      // Uses clicked and not toggled, so only the user's click redraws, not a change of state made
      // by the program.
      connect(kaiser, &QCheckBox::clicked, this, Guarded([this](bool on) {
                Selection.cbKaiserBeta = on;
                if (Selection.CNyLayerIndex >= 0) Make3DPlot();
              }));
      t->addWidget(kaiser, r, 0);
    } else {
      t->addWidget(new QLabel(caption, time), r, 0);
    }
    t->addWidget(e, r, 1);
    if (*unit) t->addWidget(new QLabel(unit, time), r, 2);
    ++r;
    if (redraws) {
      progress2_ = new QProgressBar(time);
      progress2_->setObjectName("ProgressBar2");
      progress2_->setValue(0);
      // The bar takes a row of its own, hence the extra increment: the current time is in row 4,
      // the bar in row 5 and the stimulus expression in row 6.
      t->addWidget(progress2_, r++, 0, 1, 3);
    }
    connect(e, &QLineEdit::editingFinished, this, Guarded([this, e, field = field, redraws] {
              if (!e->isModified()) return;
              e->setModified(false);
              Selection.*field = e->text().toStdString();
              if (redraws && Selection.CNyLayerIndex >= 0) Make3DPlot();
            }));
  }
  row->addWidget(time);
  time->setVisible(Selection.RadioAnimate == TFieldDisplay::Time);
  row->addStretch();
  return page;
}

// Lets the program show a time without a redraw: setText does not raise editingFinished and leaves
// the field unmodified.
void TCurrentPlotGLWindow::SetCurrentTimeText(const std::string& text) {
  Selection.ECurrentTime = text;
  currentTime_->setText(QString::fromStdString(text));
}

// The maximum is kept at 1 or more because a Qt progress bar with the range 0 to 0 shows a busy
// animation. Position 7 of 5 is shown as 5.
void TCurrentPlotGLWindow::SetProgress(int position, int maximum) {
  progress1_->setRange(0, std::max(maximum, 1));
  progress1_->setValue(std::clamp(position, 0, std::max(maximum, 1)));
}

// Copies Selection into the controls. The time group is set here as well, because the display can
// change without a click on its radio button.
void TCurrentPlotGLWindow::PullSelectors() {
  ShowFieldSelectors(selectors_, Selection);
  timeGroup_->setVisible(Selection.RadioAnimate == TFieldDisplay::Time);
}

// Checks for results before asking for a name, redraws so that the exported values match the
// present choices, and then writes the text. A cancelled dialog ends it without an error.
void TCurrentPlotGLWindow::ExportMatrix() {
  RefuseCurrentsExport(Selection.Run.HasResults());
  const QString proposed = QString::fromStdString(ChangeFileExt(ProjectFileName, ""));
  const QString name =
      AskSaveFileName(this, "Export matrix", proposed, "Text (*.txt *.TXT);;All files (*.*)", nullptr, "TXT");
  if (name.isEmpty()) return;
  if (!m_.Array2D.empty()) Make3DPlot(); // the values as displayed now
  // An index of -1, or one past the end of the list, gives an empty frequency text in the export.
  const int f = Selection.CFrequency.Index;
  const std::string frequency =
      f >= 0 && f < int(Selection.CFrequency.Items.size()) ? Selection.CFrequency.Items[std::size_t(f)] : "";
  const std::string text = m_.MatrixExportText(ComponentTexts[static_cast<int>(Selection.CJcomp)], frequency);
  // Zero means success; another code is turned into its message and thrown to the slot guard.
  const int code = SaveFileAtomically(name.toStdString(), text);
  if (code != 0) throw std::runtime_error(IOErrorMessage(code));
}

// AnimateClick passes this window to the animation as its source, so the animation has to learn
// that the source is going.
TCurrentPlotGLWindow::~TCurrentPlotGLWindow() {
  AnimForm.SenderDestroyed(*this);
}

// Applies the selection, lets the model compute, then copies field, labels and range to the
// window. The computation may process messages, during which the user can click again or close the
// document, so drawing_ blocks a nested call and the guarded pointer tells afterwards whether the
// window still exists.
void TCurrentPlotGLWindow::Make3DPlot(TDrawCause cause) {
  // A choice made while the time display processes messages waits for the drawing under way.
  if (drawing_) return;
  if (!ResultsToDisplay(Selection.Run.HasResults(), cause)) return;
  QPointer<TCurrentPlotGLWindow> alive(this);
  // Holds the model and its samples until this method returns, even if the window that shares them
  // is destroyed during the computation.
  const std::shared_ptr<void> keep = KeepAlive;
  drawing_ = true;
  try {
    if (ApplySelection) ApplySelection();
    if (m_.Source)
      m_.Source->Progress = [bar = QPointer<QProgressBar>(progress2_)](int i, int n) {
        if (!bar) return;
        bar->setRange(0, std::max(n, 1));
        bar->setValue(i);
      };
    m_.FillPlot();
  } catch (...) {
    // Members may be touched only if the window survived. The flag must be cleared here, or no
    // later drawing would start; the error is passed on in either case.
    if (alive) {
      drawing_ = false;
      progress2_->setValue(0);
    }
    throw;
  }
  // The window was destroyed while computing, so nothing below may run: it all uses members.
  if (!alive) return;
  drawing_ = false;
  progress2_->setValue(0);
  parts_.Field->Field = m_.HeightField();
  labMin_->setText(QString::fromStdString(m_.Labmin));
  labMax_->setText(QString::fromStdString(m_.LabMax));
  // With a fixed range the fields hold the user's own numbers and are left alone.
  if (!m_.CBSetRange) {
    eymax_->setText(QString::fromStdString(m_.Eymax));
    eymin_->setText(QString::fromStdString(m_.EyMin));
  }
  view_->update();
}

// Shared by all current graph windows: while one prepares frames, Animate in another one stops
// that preparation and does not start a second.
bool TCurrentPlotGLWindow::AnimationPreparing = false;

// Starts the preparation of frames, or stops the one under way, as the same button serves both.
// The display choice is changed for a while during the work, so it is remembered first, and the
// clean-up puts it back on success, abort and error alike.
void TCurrentPlotGLWindow::AnimateClick() {
  if (AnimationPreparing) {
    AnimForm.Aborting = true; // the preparation under way stops and cleans up
    return;
  }
  QPointer<TCurrentPlotGLWindow> self(this);
  const TFieldDisplay chosen = Selection.RadioAnimate;
  AnimForm.selectedPlot = BrowserIndex(TDocumentKind::CurrentRenderedPlot, this);
  AnimationPreparing = true;
  // Playback stops before its frames are replaced.
  AnimForm.Timer1Enabled = false;
  animate_->setText("&Stop processing");
  animateButton_->setText("&Stop processing");
  animateButton_->setToolTip("Stop processing");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The cursor and the static flag are restored first because they do not belong to the window and
  // must be reset even if it is gone. The rest uses members and waits for the check. The range is
  // left automatic afterwards.
  auto cleanUp = [&] {
    QApplication::restoreOverrideCursor();
    AnimationPreparing = false;
    if (!self) return;
    Selection.RadioAnimate = chosen;
    setRange_->setChecked(false);
    animate_->setText("&Animate");
    animateButton_->setText("&Animate");
    animateButton_->setToolTip("Animate current view");
  };
  try {
    if (chosen == TFieldDisplay::OverPhase) {
      // The phase frames share the magnitude's range, so the height of a frame shows its phase.
      setRange_->setChecked(false);
      // A drawing with this display and an automatic range finds the limits. Ticking the box then
      // freezes them, and the display goes back to phase before the frames are made. Any other
      // order would freeze the wrong range.
      Selection.RadioAnimate = TFieldDisplay::Frequency;
      Make3DPlot();
      if (self) {
        setRange_->setChecked(true);
        Selection.RadioAnimate = TFieldDisplay::OverPhase;
      }
    }
    if (self) AnimForm.PrepareData(*this);
  } catch (...) {
    cleanUp();
    // An error is passed on only while the window exists; after its destruction the clean-up is
    // all that remains to do.
    if (self) throw;
    return;
  }
  cleanUp();
  if (!self) return;
  if (chosen == TFieldDisplay::Frequency) RaiseFirstRectPlot();
  // The function is set once the animation window has been created. False leaves a maximized or
  // minimized window in that state.
  if (ResultWindows.AnimForm) ResultWindows.AnimForm(false);
}

// The cache is static, so it may hold phases of another window or selection; it is emptied before
// new ones are asked for.
void TCurrentPlotGLWindow::BeginPhaseCache() {
  TCurrentPlotGL::PhaseCacheGL.clear();
  TCurrentPlotGL::PhaseCacheGLWanted = true;
}

// The cached phases are dropped after a phase animation, while the filled mark is reset after
// every kind, so a later drawing does not take the cache as ready.
void TCurrentPlotGLWindow::EndPhaseCache(bool phaseAnimation) {
  if (phaseAnimation) TCurrentPlotGL::PhaseCacheGL.clear();
  TCurrentPlotGL::PhaseCacheGLFilled = false;
}

// Draws the present selection and returns its picture. If the drawing is refused, the picture
// shows the scene as it stands.
TBitmap32 TCurrentPlotGLWindow::RenderFrame() {
  Make3DPlot();
  return ToBitmap(Picture());
}

// --- the far-field viewer ---

TFarFieldWindow::TFarFieldWindow(TFarFieldPlotGL& model, QWidget* parent)
    : THeightFieldWindowBase(parent), m_(model) {
  setObjectName("FarFieldPlotGL");
  setWindowTitle("3D Plot");
  parts_ = BuildHeightFieldScene(scene_, m_.HeightField());
  // Ten heights with zero left out. Their order fixes which of the model's scale texts goes to
  // which node, as ShowPlot pairs them by index.
  const double heights[10] = {-1, -0.8, -0.6, -0.4, -0.2, 0.2, 0.4, 0.6, 0.8, 1};
  for (double y : heights) {
    TSceneNode& t = scene_.Root.Add(TSceneKind::Text);
    t.Position = {0, y, 0};
    t.Material.Colour = {1, 0.498, 0, 1};
    t.TextScale = 0.2;
    t.Visible = m_.ShowScale;
    // The pointer is used for the window's whole life, so nodes added to the scene later must not
    // move the earlier ones.
    scaleTexts_.push_back(&t);
  }
  // These two labels are not put among the scale texts, so Show Scale leaves them visible.
  for (auto [text, pos, colour] : {std::tuple{"Phi", TVec3{1.1, 0.1, 0}, TColor4{0, 1, 0, 1}},
                                   std::tuple{"Theta", TVec3{0, 0.1, 1.5}, TColor4{1, 1, 1, 1}}}) {
    TSceneNode& t = scene_.Root.Add(TSceneKind::Text);
    t.Text = text;
    t.Position = pos;
    t.Material.Colour = colour;
    t.TextScale = 0.25;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_, 1);
  auto* setup = new QGroupBox("Setup", this);
  setup->setObjectName("GrSetupPanel");
  auto* grid = new QGridLayout(setup);
  port_ = new QComboBox(setup);
  port_->setObjectName("ComboPort");
  frequency_ = new QComboBox(setup);
  frequency_->setObjectName("CFrequency");
  voltage_ = new QLineEdit(QString::fromStdString(m_.EVoltage), setup);
  voltage_->setObjectName("EVoltage");
  distance_ = new QLineEdit(QString::fromStdString(m_.EDistance), setup);
  distance_->setObjectName("EDistance");
  multi_ = new QCheckBox("Excite multiple ports", setup);
  multi_->setObjectName("CbMultiPortExcitation");
  auto* update = new QPushButton("Update ", setup);
  update->setObjectName("BUPdate");
  update->setToolTip("Update");
  portLabel_ = new QLabel("Stimulus: port", setup);
  voltageLabel_ = new QLabel("Stimulus: voltage (Mag)", setup);
  voltageUnit_ = new QLabel("V", setup);
  grid->addWidget(portLabel_, 0, 0);
  grid->addWidget(port_, 0, 1);
  grid->addWidget(multi_, 0, 2);
  grid->addWidget(new QLabel("Frequency", setup), 0, 3);
  grid->addWidget(frequency_, 0, 4);
  grid->addWidget(new QLabel("GHz", setup), 0, 5);
  grid->addWidget(voltageLabel_, 1, 0);
  grid->addWidget(voltage_, 1, 1);
  grid->addWidget(voltageUnit_, 1, 2);
  grid->addWidget(new QLabel("Distance", setup), 1, 3);
  grid->addWidget(distance_, 1, 4);
  grid->addWidget(new QLabel("m", setup), 1, 5);
  grid->addWidget(update, 0, 6, 2, 1);
  // Each port's excitation, stored in the port itself, for all ports driven together.
  auto* multi = new QGroupBox("Port settings", setup);
  multi->setObjectName("GMulti");
  multiGroup_ = multi;
  auto* m = new QHBoxLayout(multi);
  portList_ = new QComboBox(multi);
  portList_->setObjectName("ComboPortList");
  exVoltage_ = new QLineEdit(QString::fromStdString(m_.EExVoltage), multi);
  exVoltage_->setObjectName("EExVoltage");
  phase_ = new QLineEdit(QString::fromStdString(m_.EPhase), multi);
  phase_->setObjectName("EPhase");
  m->addWidget(new QLabel("Port", multi));
  m->addWidget(portList_);
  m->addWidget(new QLabel("Voltage ", multi));
  m->addWidget(exVoltage_);
  m->addWidget(new QLabel("V", multi));
  m->addWidget(new QLabel("Phase", multi));
  m->addWidget(phase_);
  m->addWidget(new QLabel("Deg", multi));
  grid->addWidget(multi, 2, 0, 1, 7);
  // Hidden to match the multiple-port box, which starts unchecked.
  multi->hide();
  layout->addWidget(setup);
  layout->addWidget(status_);
  connect(update, &QPushButton::clicked, this, Guarded([this](bool) { Update(); }));
  // The flag has to be in the model before Update evaluates the field, so the panel is switched
  // first.
  connect(multi_, &QCheckBox::toggled, this, Guarded([this](bool on) {
            ShowMultiPort(on);
            Update();
          }));
  // Uses activated, which only the user's choice raises, so refilling the list in Pull does not
  // load a port's excitation.
  connect(portList_, &QComboBox::activated, this, Guarded([this](int index) {
            m_.ComboPortListChange(index);
            exVoltage_->setText(QString::fromStdString(m_.EExVoltage));
            phase_->setText(QString::fromStdString(m_.EPhase));
          }));
  for (auto [edit, exit] : {std::pair{exVoltage_, &TFarFieldPlotGL::EExVoltageExit},
                            std::pair{phase_, &TFarFieldPlotGL::EPhaseExit}})
    connect(edit, &QLineEdit::editingFinished, this, Guarded([this, edit = edit, exit = exit] {
              if (!edit->isModified()) return;
              edit->setModified(false);
              // The other controls are written to the model first, so that the exit method works
              // with what the window shows.
              Push();
              (m_.*exit)(edit->text().toStdString());
              ShowPlot();
            }));

  AddCameraItems();
  AddCopyAndBackgroundItems();
  AddSaveItem();
  AddPrintItem();
  AddStayOnTopItem();
  QMenu* quantity = menu_->addMenu("Displayed quantity");
  auto* quantities = new QActionGroup(this);
  for (auto [caption, q] : {std::pair{"Real Part", TFarFieldQuantity::RealPart},
                            std::pair{"Imaginary Part", TFarFieldQuantity::ImaginaryPart},
                            std::pair{"Modulus", TFarFieldQuantity::Modulus}}) {
    // A new quantity only plots again and does not evaluate the far field. The action group keeps
    // one entry checked at a time.
    QAction* a = Item(quantity, caption, [this, q = q] {
      m_.Quantity = q;
      Make3DPlot();
    });
    a->setCheckable(true);
    a->setChecked(m_.Quantity == q);
    quantities->addAction(a);
  }
  QMenu* component = menu_->addMenu("Field Component");
  auto* components = new QActionGroup(this);
  for (auto [caption, c, visible] : {std::tuple{"Etheta", TFarFieldComponent::Etheta, true},
                                     std::tuple{"Ephi", TFarFieldComponent::Ephi, true},
                                     std::tuple{"ELHCP", TFarFieldComponent::ELHCP, false},
                                     std::tuple{"ERHCP", TFarFieldComponent::ERHCP, false}}) {
    QAction* a = Item(component, caption, [this, c = c] {
      m_.Component = c;
      Make3DPlot();
    });
    a->setCheckable(true);
    a->setChecked(m_.Component == c);
    a->setVisible(visible);
    components->addAction(a);
  }
  // The value is a reference into the model. The check mark and the value start equal and each
  // click flips both, so they stay equal. The three visibilities are applied each time, while only
  // dB asks for a new plot.
  auto flag = [this](const char* caption, bool& value, bool plot) {
    QAction* a = Item(menu_, caption, [this, &value, plot] {
      value = !value;
      parts_.Field->ShowAxes = m_.ShowAxes;
      for (TSceneNode* g : parts_.Grids)
        g->Visible = m_.ShowGrid;
      for (TSceneNode* t : scaleTexts_)
        t->Visible = m_.ShowScale;
      if (plot) Make3DPlot();
      view_->update();
    });
    a->setCheckable(true);
    a->setChecked(value);
  };
  flag("Show Grid", m_.ShowGrid, false);
  flag("Show Axes", m_.ShowAxes, false);
  flag("Show Scale", m_.ShowScale, false);
  flag("dB", m_.dB, true);
  AddHelpItem("Help", 7002);
  resize(640, 560);
  // Comes last because it fills the combo boxes made above from the model.
  Pull();
}

// Rebuilds the port and frequency lists from the model. Voltage and distance are not refreshed, so
// text typed there survives a run that lists new frequencies.
void TFarFieldWindow::Pull() {
  port_->clear();
  for (const auto& p : m_.ComboPort)
    port_->addItem(QString::fromStdString(p));
  // Set after the entries are in: Qt selects the first entry added to an empty box, and an index
  // of -1 has to clear that again.
  port_->setCurrentIndex(m_.ComboPortIndex);
  frequency_->clear();
  // Each entry carries its index in the run. With three texts and two run indices the third gets
  // -1, as for a frequency that has no run index yet.
  for (std::size_t i = 0; i < m_.CFrequency.Items.size(); ++i)
    frequency_->addItem(QString::fromStdString(m_.CFrequency.Items[i]),
                        i < m_.CFrequency.RunIndex.size() ? m_.CFrequency.RunIndex[i] : -1);
  frequency_->setCurrentIndex(m_.CFrequency.Index);
  portList_->clear();
  for (const auto& p : m_.ComboPort)
    portList_->addItem(QString::fromStdString(p));
  portList_->setCurrentIndex(m_.ComboPortListIndex);
}

// Swaps the single-port controls for the per-port ones, then loads the listed port's stored
// voltage and phase so that the two fields show its values and not those left from before.
void TFarFieldWindow::ShowMultiPort(bool on) {
  m_.CbMultiPortExcitation = on;
  multiGroup_->setVisible(on);
  for (QWidget* w : {portLabel_, static_cast<QWidget*>(port_), voltageLabel_, static_cast<QWidget*>(voltage_),
                     voltageUnit_})
    w->setVisible(!on);
  m_.ComboPortListChange(m_.ComboPortListIndex);
  exVoltage_->setText(QString::fromStdString(m_.EExVoltage));
  phase_->setText(QString::fromStdString(m_.EPhase));
}

// The counterpart of Pull for the two indices, and the only place where voltage and distance reach
// the model. It has to run before an evaluation.
void TFarFieldWindow::Push() {
  m_.ComboPortIndex = port_->currentIndex();
  m_.CFrequency.Index = frequency_->currentIndex();
  m_.EVoltage = voltage_->text().toStdString();
  m_.EDistance = distance_->text().toStdString();
}

void TFarFieldWindow::Update() {
  Push();
  // If the evaluation reports false, the plot on screen stays as it was.
  if (m_.EValuateFarField()) Make3DPlot();
}

void TFarFieldWindow::Make3DPlot() {
  m_.Make3DPlot();
  ShowPlot();
}

// Shows what the model already holds without computing. The model needs a text for each of the ten
// scale nodes, since they are read by the same index.
void TFarFieldWindow::ShowPlot() {
  parts_.Field->Field = m_.HeightField();
  for (std::size_t k = 0; k < scaleTexts_.size(); ++k)
    scaleTexts_[k]->Text = m_.SpaceTexts[k];
  view_->update();
}

} // namespace quelmar
