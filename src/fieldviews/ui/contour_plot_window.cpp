/*
 * Shows a contour model as a picture with a draggable legend, a panel of controls, a status line
 * and a context menu. A control writes its value into the model and then asks for a new drawing or
 * for Pull, which copies the model's state back into the controls. Make3DPlot paints an image of
 * fixed size, and the event filter stretches it into the view and maps the pointer back to it. The
 * flags drawing_ and pulling_ keep these two paths from entering themselves again, since a drawing
 * may process messages.
 */
#include "fieldviews/ui/contour_plot_window.h"

#include <algorithm>
#include <initializer_list>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "fieldviews/ui/field_window_commands.h"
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
#include "project/preferences.h"
#include "solver_settings/solver_state.h"
#include <QBuffer>

namespace quelmar {

namespace {

// The packed colour has red in its lowest byte, then green, then blue: 0xFF8000 gives red 0, green
// 128 and blue 255.
QColor Colour(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// The contour picture painted on a QImage: each part a filled rectangle, right and bottom
// edges excluded, at least one pixel.
class ImageCanvas : public TContourCanvas {
public:
  // The painter stays open on the image for the canvas's whole life, so the image must outlive the
  // canvas.
  explicit ImageCanvas(QImage& image) : painter_(&image) {}
  void Clear(std::uint32_t color) override {
    painter_.fillRect(QRect(0, 0, painter_.device()->width(), painter_.device()->height()), Colour(color));
  }
  void FillRect(int x0, int y0, int x1, int y1, std::uint32_t color) override {
    // From 10 to 14 this paints pixels 10 to 13, so neighbouring parts meet without overlap; from
    // 10 to 10 it still paints pixel 10.
    painter_.fillRect(QRect(x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)), Colour(color));
  }

private:
  QPainter painter_;
};

} // namespace

// Lets code outside this unit paint on an image, as ImageCanvas is local here. The canvas refers
// to the image, so the caller must keep it alive.
std::unique_ptr<TContourCanvas> MakeImageCanvas(QImage& image) {
  return std::make_unique<ImageCanvas>(image);
}

namespace {

QComboBox* Combo(const char* name, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  return c;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaximumWidth(90);
  return e;
}

} // namespace

ContourPlotWindow::ContourPlotWindow(QWidget* parent)
    : ContourPlotWindow(std::make_shared<TFmContourPlot>(), parent) {}

// Takes the model from the caller, which may pass a derived one. The order below matters: Pull
// touches the panel's widgets, the legend and the status line, so they must exist before the pacer
// and the model's Changed callback can lead to it.
ContourPlotWindow::ContourPlotWindow(std::shared_ptr<TFmContourPlot> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName("FmContourPlot");
  setWindowTitle("Contour Plot");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  image_ = new QWidget(this);
  image_->setObjectName("Image1");
  image_->setCursor(Qt::CrossCursor);
  // Without tracking, Qt sends move events only while a button is held, and the read-out would not
  // follow the pointer.
  image_->setMouseTracking(true);
  image_->setMinimumSize(200, 160);
  // The view is a plain widget: its painting and its pointer read-out are both done in
  // eventFilter, so without this line it would stay blank.
  image_->installEventFilter(this);
  layout->addWidget(image_, 1);
  // As a child of the view, the legend is placed in the view's coordinates and lies above the
  // picture.
  legend_ = new QLabel(image_);
  legend_->setObjectName("Legend");
  legend_->setToolTip("Click to drag the legend");
  legend_->move(8, 8);
  legend_->setCursor(Qt::OpenHandCursor);
  legend_->installEventFilter(this);
  legend_->hide();
  legendFont_ = font();
  status_ = new QStatusBar(this);
  status_->setObjectName("StatusBar1");
  status_->setSizeGripEnabled(false);
  layout->addWidget(status_);
  BuildPanel();
  layout->addWidget(panel_);
  panel_->hide();
  // A run lists each frequency here as it is computed: the selectors follow at the run's pace,
  // not at every frequency, and as the run grows (each pull lists every frequency so far).
  pacer_ = new PacedPull(this, [this] { Pull(); });
  pacer_->GrowsWith([] { return FrequencyList.size(); });
  model_->Changed = [this] { pacer_->Request(); };
  resize(560, 520);
}

ContourPlotWindow::~ContourPlotWindow() {
  // A drawing or an export in progress shares the model and can outlive the window. The callback
  // holds this, so it must be cleared here.
  model_->Changed = nullptr;
  fmPrintPreview.UnregisterPageGenerator(this);
}

// Creates the controls, lays them out and then connects them. The connections made here use
// clicked and editingFinished, which setChecked and setText do not emit, so Pull can fill these
// controls without setting off their handlers.
void ContourPlotWindow::BuildPanel() {
  panel_ = new QWidget(this);
  panel_->setObjectName("DisplaySetupPanel");
  auto* g = new QGridLayout(panel_);
  port_ = Combo("ComboPort", panel_);
  frequency_ = Combo("CFrequency", panel_);
  level_ = Combo("CCLayer", panel_);
  slice_ = Combo("CNyLayer", panel_);
  component_ = Combo("CJcomp", panel_);
  for (const char* item : {"Jx/Ex", "Jy/Ey", "Jz/Ez", "Total Current Density/E-Field"})
    component_->addItem(item);
  short_ = new QRadioButton("Short", panel_);
  loads_ = new QRadioButton("Loads", panel_);
  short_->setObjectName("GTerminationShort");
  loads_->setObjectName("GTerminationLoads");
  // Radio buttons with the same parent exclude one another by default. The two groups keep the
  // termination choice and the display choice independent.
  auto* termination = new QButtonGroup(panel_);
  termination->addButton(short_, 0);
  termination->addButton(loads_, 1);
  overPhase_ = new QRadioButton("over &Phase", panel_);
  magnitude_ = new QRadioButton("&Frequency", panel_);
  overPhase_->setObjectName("RadioAnimatePhase");
  magnitude_->setObjectName("RadioAnimateFrequency");
  auto* display = new QButtonGroup(panel_);
  display->addButton(overPhase_, 0);
  display->addButton(magnitude_, 1);
  phase_ = Edit("EFase", panel_);
  steps_ = Edit("ESteps", panel_);
  voltage_ = Edit("EVoltage", panel_);
  ymax_ = Edit("Eymax", panel_);
  ymin_ = Edit("EyMin", panel_);
  for (QLineEdit* e : {ymax_, ymin_})
    FitRangeText(*e);
  fixedRange_ = new QCheckBox("Set fixed range", panel_);
  fixedRange_->setObjectName("CBSetRange");
  allLayers_ = new QCheckBox("Al&l Layers", panel_);
  allLayers_->setObjectName("CbAllLayers");
  showLegend_ = new QCheckBox("Sho&w Legend", panel_);
  showLegend_->setObjectName("cbShowLegend");
  showValues_ = new QCheckBox("Show &Values", panel_);
  showValues_->setObjectName("CbShowValues");
  labMax_ = new QLabel(panel_);
  labMin_ = new QLabel(panel_);
  labMax_->setObjectName("LabMax");
  labMin_->setObjectName("Labmin");

  // An argument ++r opens a new grid row and the following calls stay on it, so the order of these
  // calls is part of the layout.
  int r = 0;
  g->addWidget(new QLabel("Stimulus: port", panel_), r, 0);
  g->addWidget(port_, r, 1);
  g->addWidget(new QLabel("Temination", panel_), r, 2);
  g->addWidget(short_, r, 3);
  g->addWidget(loads_, r, 4);
  g->addWidget(new QLabel("Stimulus: voltage (Mag)", panel_), ++r, 0);
  g->addWidget(voltage_, r, 1);
  g->addWidget(new QLabel("V", panel_), r, 2);
  g->addWidget(new QLabel("Frequency", panel_), ++r, 0);
  g->addWidget(frequency_, r, 1);
  g->addWidget(new QLabel("GHz", panel_), r, 2);
  g->addWidget(new QLabel("Layer", panel_), ++r, 0);
  g->addWidget(level_, r, 1);
  g->addWidget(new QLabel("Slice in  layer", panel_), r, 2);
  g->addWidget(slice_, r, 3);
  g->addWidget(allLayers_, r, 4);
  g->addWidget(component_, ++r, 0, 1, 2);
  displayLabel_ = new QLabel("Display", panel_);
  g->addWidget(displayLabel_, r, 2);
  g->addWidget(overPhase_, r, 3);
  g->addWidget(magnitude_, r, 4);
  g->addWidget(new QLabel("Phase (Deg)", panel_), ++r, 0);
  g->addWidget(phase_, r, 1);
  g->addWidget(new QLabel("Steps", panel_), r, 2);
  g->addWidget(steps_, r, 3);
  g->addWidget(fixedRange_, ++r, 0);
  maxLabel_ = new QLabel("Max", panel_);
  g->addWidget(maxLabel_, r, 1);
  g->addWidget(ymax_, r, 2);
  minLabel_ = new QLabel("Min", panel_);
  g->addWidget(minLabel_, r, 3);
  g->addWidget(ymin_, r, 4);
  g->addWidget(labMax_, ++r, 0);
  g->addWidget(labMin_, r, 1);
  g->addWidget(showLegend_, r, 2);
  g->addWidget(showValues_, r, 3);
  // The animation's preparation counts its frames here.
  progress_ = new QProgressBar(panel_);
  progress_->setObjectName("ProgressBar1");
  progress_->setValue(0);
  g->addWidget(progress_, ++r, 0, 1, 4);
  animate_ = new QPushButton("&Animate", panel_);
  animate_->setObjectName("BAnimate");
  animate_->setToolTip("Animate current view vs. frequency or Phase");
  g->addWidget(animate_, r, 4);
  connect(animate_, &QPushButton::clicked, this, Guarded([this](bool) {
            // The handler is looked up at the click, not when the panel is built, so it may be set
            // after the window exists.
            if (AnimateHandler) AnimateHandler(*this);
          }));

  // The same set of selectors serves the binding here and ShowFieldSelectors in Pull, so it is
  // filled once all of its widgets and groups exist.
  selectors_ = {port_, frequency_, level_, slice_, component_, termination, display};
  BindFieldSelectors(this, selectors_, *model_, [this] { Redraw(); });
  connect(phase_, &QLineEdit::editingFinished, this, Guarded([this] {
            // The text is stored before the exit routine runs, because that routine takes no
            // argument and can only see the entry through the model.
            model_->EFase = phase_->text().toStdString();
            model_->EFaseExit();
            Redraw();
          }));
  connect(steps_, &QLineEdit::editingFinished, this, Guarded([this] {
            model_->ESteps = steps_->text().toStdString();
            model_->EStepsExit();
          }));
  connect(voltage_, &QLineEdit::editingFinished, this, Guarded([this] {
            model_->EVoltage = voltage_->text().toStdString();
            model_->EVoltageExit();
            Redraw();
          }));
  for (QLineEdit* e : {ymax_, ymin_})
    connect(e, &QLineEdit::editingFinished, this, Guarded([this, e] {
              // editingFinished also comes when the field merely loses the focus. Text set by Pull
              // counts as unmodified, so only a user's edit gets past this test.
              if (!e->isModified()) return;
              // The mark is cleared before the drawing: Enter followed by a loss of focus sends
              // the signal twice, and the second one must not draw again.
              e->setModified(false);
              (e == ymax_ ? model_->Eymax : model_->EyMin) = e->text().toStdString();
              Redraw();
            }));
  connect(fixedRange_, &QCheckBox::clicked, this, Guarded([this](bool on) {
            model_->CBSetRange = on;
            // Pull enables or disables the two range fields to match; the picture itself is not
            // redrawn by this click.
            Pull();
          }));
  connect(allLayers_, &QCheckBox::clicked, this, Guarded([this](bool on) {
            model_->CbAllLayers = on;
            Redraw();
          }));
  connect(showLegend_, &QCheckBox::clicked, this, Guarded([this](bool on) {
            model_->cbShowLegend = on;
            Pull();
          }));
  connect(showValues_, &QCheckBox::clicked, this, Guarded([this](bool on) {
            model_->CbShowValues = on;
            Pull();
          }));
}

// Copies the model's state into the controls and sets which of them are enabled or shown. The flag
// stops a nested call, should setting a control lead back here.
void ContourPlotWindow::Pull() {
  if (pulling_) return;
  pulling_ = true;
  ShowFieldSelectors(selectors_, *model_);
  phase_->setText(QString::fromStdString(model_->EFase));
  steps_->setText(QString::fromStdString(model_->ESteps));
  voltage_->setText(QString::fromStdString(model_->EVoltage));
  ymax_->setText(QString::fromStdString(model_->Eymax));
  ymin_->setText(QString::fromStdString(model_->EyMin));
  fixedRange_->setChecked(model_->CBSetRange);
  // The limits can be edited only while the fixed range is on.
  ymax_->setEnabled(model_->CBSetRange);
  ymin_->setEnabled(model_->CBSetRange);
  allLayers_->setChecked(model_->CbAllLayers);
  showLegend_->setChecked(model_->cbShowLegend);
  showValues_->setChecked(model_->CbShowValues);
  // When the view does not depend on a solved run, the controls that belong to a run are disabled
  // or hidden.
  const bool run = NeedsResults();
  for (QWidget* w : std::initializer_list<QWidget*>{port_, frequency_, slice_, phase_, steps_, voltage_,
                                                    allLayers_, animate_})
    w->setEnabled(run);
  // This comes after ShowFieldSelectors so that its result stands: with all layers shown, there is
  // no single layer to choose.
  level_->setEnabled(run && !model_->CbAllLayers);
  if (!run) short_->setEnabled(false), loads_->setEnabled(false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{overPhase_, magnitude_, displayLabel_, fixedRange_, maxLabel_, ymax_,
                                       minLabel_, ymin_, labMax_, labMin_, progress_})
    w->setVisible(run);
  status_->setVisible(model_->CbShowValues && run);
  // Equal values mean that the legend and the model disagree: hidden while wanted, or shown while
  // unwanted. isHidden is used because isVisible is also false whenever the whole window is
  // hidden. The view is repainted because PictureRect depends on the legend.
  if (legend_->isHidden() == model_->cbShowLegend) {
    legend_->setVisible(model_->cbShowLegend);
    image_->update();
  }
  labMax_->setText(QString::fromStdString(model_->LabMax));
  labMin_->setText(QString::fromStdString(model_->Labmin));
  pulling_ = false;
}

// Read from the preferences at each use, so a newly chosen colour applies from the next painting
// on.
std::uint32_t ContourPlotWindow::Background() const {
  return PreferenceValues.ContourBackColor;
}

void ContourPlotWindow::Redraw() {
  if (drawing_) return; // a selector used while a pass pumps messages waits for the next drawing
  // With no frequency or slice selected there is nothing to draw, and the call ends quietly before
  // Make3DPlot checks the results.
  if (NeedsResults() && (model_->SelectedFrequency() < 0 || model_->CNyLayerIndex < 0)) return;
  Make3DPlot();
}

// Paints a new picture and, if the window survives the pass, installs it together with a matching
// legend. A call made while another drawing runs returns at once.
void ContourPlotWindow::Make3DPlot(TDrawCause cause) {
  if (drawing_) return;
  if (NeedsResults() && !ResultsToDisplay(model_->Run.HasResults(), cause)) return;
  // The window may be closed, or its choices changed, while a pass processes messages: the
  // picture is drawn on a copy and kept only when the window still exists.
  QPointer<ContourPlotWindow> alive(this);
  // This second reference keeps the model alive to the end of the pass even if the window, and
  // model_ with it, is destroyed meanwhile.
  const std::shared_ptr<TFmContourPlot> model = model_;
  drawing_ = true;
  QImage picture(pictureSize_, QImage::Format_RGB32);
  try {
    Paint(*model, picture);
  } catch (...) {
    // After a deletion the members are gone, so the flag is reset only while the window lives. If
    // it stayed set, no later drawing would start.
    if (alive) drawing_ = false;
    throw;
  }
  // No member may be touched between the painting and this test.
  if (!alive) return;
  drawing_ = false;
  picture_ = picture;
  // The legend is made after the painting because it reads the model's Pmax, Pmin and Unit as they
  // stand after the pass.
  legend_->setPixmap(QPixmap::fromImage(Legend()));
  legend_->adjustSize();
  if (!FileErrorText.empty()) {
    // The message is taken out and cleared before the dialog opens: the dialog runs its own event
    // loop, and a drawing started from there would otherwise show the same text again.
    const std::string text = FileErrorText;
    FileErrorText.clear();
    MessageDlg(text, mtError, {mbOK}, 0);
  }
  image_->update();
}

void ContourPlotWindow::Paint(TFmContourPlot& model, QImage& picture) {
  ImageCanvas canvas(picture);
  model.FillPlot(picture.width(), picture.height(), Background(), canvas);
}

std::vector<TLegendBand> ContourPlotWindow::Bands() const {
  return LegendBands(model_->Pmax, model_->Pmin);
}

// Draws the colour bands from the top down with a number beside every tenth. The width is the
// measured length of the Pmax text with a sample unit, plus a tenth of the picture's width: 150
// pixels of text and a picture 500 wide give 200, so the colour strip takes 40 and the numbers
// start at 45.
QImage ContourPlotWindow::Legend() const {
  const QString unit = QString::fromStdString(model_->Unit);
  const QFont font = legendFont_;
  const QFontMetrics metrics(font);
  const int width =
      metrics.horizontalAdvance(QString::fromStdString(LegendNumber(model_->Pmax)) + " A/mq DD") +
      pictureSize_.width() / 10;
  const int height = 300;
  QImage legend(width, height, QImage::Format_RGB32);
  legend.fill(Colour(Background()));
  QPainter p(&legend);
  p.setFont(font);
  // Whole-number division: 70 bands, for example, would be 4 pixels high each and leave 20 rows of
  // background at the foot.
  const int h = height / LegendBandCount, w = width / 5;
  const std::vector<TLegendBand> bands = Bands();
  for (int i = 0; i < LegendBandCount; ++i) {
    p.fillRect(QRect(0, i * h, w, h), Colour(bands[static_cast<std::size_t>(i)].Color));
    // A band is only a few pixels high, less than a line of text, so labels on neighbouring bands
    // would overlap.
    if (i % 10 == 0) {
      p.setPen(Qt::white);
      p.drawText(QPoint(w + 5, i * h + metrics.ascent()),
                 QString::fromStdString(LegendNumber(bands[static_cast<std::size_t>(i)].Value)) + unit);
    }
  }
  return legend;
}

// The part of the view that the picture is stretched into, used for both painting and read-out so
// that the two agree. A legend 150 wide in a view 560 wide leaves the picture 394 pixels from x =
// 166; in a view 300 wide the strip stops at half, 150.
QRect ContourPlotWindow::PictureRect() const {
  // A shown legend keeps a strip of its own at the left, so it hides no part of the structure.
  const int left = !legend_->isHidden() ? std::min(legend_->width() + 16, image_->width() / 2) : 0;
  return QRect(left, 0, image_->width() - left, image_->height());
}

// Drags the legend, paints the view and reports the value under the pointer on behalf of the two
// child widgets. Returning true keeps the event from the widget itself.
bool ContourPlotWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == legend_ &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
    // The legend is dragged over the picture by its grip point.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The press stores the pointer's place within the legend, and each move shifts the legend by
    // the distance from it. With the grip at (10, 5), a pointer at (14, 5) moves a legend from (8,
    // 8) to (12, 8).
    if (event->type() == QEvent::MouseButtonPress)
      grip_ = mouse->position().toPoint();
    else if (mouse->buttons() & Qt::LeftButton)
      legend_->move(legend_->mapToParent(mouse->position().toPoint() - grip_));
    return true;
  }
  if (watched == image_ && event->type() == QEvent::Paint) {
    QPainter p(image_);
    // The whole view is filled first, as the picture does not cover the legend's strip and may not
    // exist yet.
    p.fillRect(image_->rect(), Colour(Background()));
    if (!picture_.isNull()) p.drawImage(PictureRect(), picture_);
    return true;
  }
  if (watched == image_ && event->type() == QEvent::MouseMove && !picture_.isNull()) {
    const QRect area = PictureRect();
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint() - area.topLeft();
    if (at.x() < 0) return QWidget::eventFilter(watched, event); // over the legend's strip
    // Pointer pixels of the stretched view back to the picture's own pixels.
    const int X = at.x() * picture_.width() / std::max(area.width(), 1);
    const int Y = at.y() * picture_.height() / std::max(area.height(), 1);
    // An exception from ReadOut must not travel into Qt's event dispatch, so the call is wrapped.
    // ReadOut gets the picture's own size, the same size that Paint passed to FillPlot.
    RunGuarded([&] {
      status_->showMessage(
          QString::fromStdString(model_->ReadOut(X, Y, picture_.width(), picture_.height())));
    });
  }
  return QWidget::eventFilter(watched, event);
}

// The menu is built anew at each opening, so its ticks, texts and hidden entries follow the
// current state.
void ContourPlotWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  // The connection holds its own copy of the handler; the reference to the menu is used only while
  // entries are being added.
  auto item = [this, &menu](const char* text, std::function<void()> handler) {
    QAction* action = menu.addAction(text);
    connect(action, &QAction::triggered, this, [handler] { RunGuarded(handler); });
    return action;
  };
  item("&Copy view as metafile", ([this] { CopyViewAsMetafile(); }));
  item("Copy view as bi&tmap", ([this] { QApplication::clipboard()->setImage(picture_); }));
  QAction* copyLegend =
      item("Copy &Legend to the clipboard", ([this] { QApplication::clipboard()->setImage(Legend()); }));
  copyLegend->setVisible(model_->cbShowLegend);
  item("&Save view to File", ([this] { SaveView(picture_, "Save view"); }));
  QAction* saveLegend = item("Save Le&gend to file", ([this] { SaveView(Legend(), "Save legend"); }));
  saveLegend->setVisible(model_->cbShowLegend);
  item("&Export currents as text file (all components)", ([this] { ExportCurrents(); }));
  item("&Font", ([this] {
         bool ok = false;
         const QFont chosen = QFontDialog::getFont(&ok, legendFont_, this);
         if (!ok) return;
         legendFont_ = chosen;
         // The legend's image is made in Make3DPlot, so a new font shows only after a drawing.
         Redraw();
       }));
  QAction* panel = item("&Display Set-up Panel", ([this] {
                          panel_->setVisible(!panel_->isVisible());
                          if (panel_->isVisible()) GrowFrameToControls(*this);
                        }));
  panel->setCheckable(true);
  panel->setChecked(panel_->isVisible());
  item("&Background color", ([this] {
         const QColor c = QColorDialog::getColor(Colour(Background()), this);
         if (!c.isValid()) return;
         // Packs the colour the way Colour unpacks it: red 0, green 128 and blue 255 give
         // 16744448, which is 0xFF8000.
         PreferenceValues.ContourBackColor = static_cast<std::uint32_t>(c.red()) +
                                             256u * static_cast<std::uint32_t>(c.green()) +
                                             65536u * static_cast<std::uint32_t>(c.blue());
         Redraw();
       }));
  QAction* onTop = item("Sta&y on Top", ([this] { StayOnTopClick(); }));
  onTop->setCheckable(true);
  onTop->setChecked(model_->StayOnTop);
  onTop->setVisible(false);
  // The flag is shared by all contour windows, so each menu offers to stop while any one is
  // preparing. Both texts lead to the same handler, which has to tell the cases apart.
  QAction* animate = item(AnimationPreparing ? "&Stop processing" : "&Animate", ([this] {
                            if (AnimateHandler) AnimateHandler(*this);
                          }));
  animate->setEnabled(AnimateHandler && NeedsResults());
  QAction* legend = item("Show L&egend", ([this] {
                           model_->cbShowLegend = !model_->cbShowLegend;
                           Pull();
                         }));
  legend->setCheckable(true);
  legend->setChecked(model_->cbShowLegend);
  QAction* values = item("Show &Values", ([this] {
                           model_->CbShowValues = !model_->CbShowValues;
                           Pull();
                         }));
  values->setCheckable(true);
  values->setChecked(model_->CbShowValues);
  item("Print", ([this] { Print(); }));
  item("&Help", ([this] { HelpClick(); }));
  // Called last, so additional entries follow the common ones.
  AddMenuItems(menu);
  menu.exec(event->globalPos());
}

void ContourPlotWindow::CopyViewAsMetafile() {
  // QImage shares its pixels until one side changes, so this local costs no pixel copy and keeps
  // the picture steady if picture_ is replaced during the call.
  const QImage picture = picture_;
  CopyPictureAsSvg(
      picture.size(), [&picture](QPainter& p) { p.drawImage(0, 0, picture); }, picture);
}

// One handler serves all contour windows. It is empty until assigned, and calling an empty
// std::function throws, hence the tests before each call.
std::function<void(ContourPlotWindow&)> ContourPlotWindow::AnimateHandler;
bool ContourPlotWindow::AnimationPreparing = false;

void ContourPlotWindow::ShowStatus(const std::string& text) {
  status_->showMessage(QString::fromStdString(text));
}

// Qt shows a range of 0 to 0 as a busy bar, so the maximum is at least 1. setValue ignores a value
// outside the range, so the position is clamped: 12 of 10 shows as 10.
void ContourPlotWindow::ShowProgress(int position, int maximum) {
  progress_->setRange(0, std::max(maximum, 1));
  progress_->setValue(std::clamp(position, 0, std::max(maximum, 1)));
}

void ContourPlotWindow::ShowPreparing(bool preparing) {
  animate_->setText(preparing ? "&Stop processing" : "&Animate");
  animate_->setToolTip(preparing ? "Stop processing" : "Animate current view");
}

void ContourPlotWindow::StayOnTopClick() {
  model_->StayOnTopClick();
  ApplyStayOnTop(this, model_->StayOnTop);
}

void ContourPlotWindow::HelpClick() const {
  OpenHelpTopic(HelpContext());
}

void ContourPlotWindow::SaveView(const QImage& picture, const char* title) {
  SavePictureToFile(this, picture, title);
}

// Checks for results before asking for a file name, then builds the text and writes it. An empty
// name means that the user cancelled.
void ContourPlotWindow::ExportCurrents() {
  RefuseCurrentsExport(model_->Run.HasResults());
  const QString proposed = QString::fromStdString(ChangeFileExt(ProjectFileName, ""));
  const QString target = AskSaveFileName(this, "Export currents", proposed,
                                         "Text (*.txt *.TXT);;All files (*.*)", nullptr, "TXT");
  if (target.isEmpty()) return;
  // As in Make3DPlot, the window may be closed while the text is built. The model is held until
  // the end, and no file is written once the window is gone.
  QPointer<ContourPlotWindow> alive(this);
  const std::shared_ptr<TFmContourPlot> model = model_;
  const std::string text = model->ExportText(pictureSize_.width(), pictureSize_.height());
  if (!alive) return;
  const int code = SaveFileAtomically(target.toStdString(), text);
  // A failed write leaves as an exception carrying the message for its code; from the menu it
  // reaches RunGuarded.
  if (code != 0) throw std::runtime_error(IOErrorMessage(code));
}

// The callback prints again with whatever picture_ holds at that time. It captures this, so the
// destructor has to withdraw the window from the print preview.
void ContourPlotWindow::Print() {
  PrintPicture(
      this, [this] { Print(); }, picture_);
}

} // namespace quelmar
