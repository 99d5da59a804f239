#include "fieldviews/ui/current_plot_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include "fieldviews/ui/field_window_commands.h"
#include "fieldviews/ui/graph3d_widget.h"
#include "frame/ui/picture_files.h"
#include "frame/ui/print_preview_window.h"
#include "frame/ui/slot_guard.h"
#include "layout/layout_services.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "project/preferences.h"
#include "solver_settings/solver_state.h"
#include <QBuffer>

namespace quelmar {

namespace {

QComboBox* Combo(const char* name, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  return c;
}

} // namespace

CurrentPlotWindow::CurrentPlotWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("TCurrentPlot");
  setWindowTitle("3D Plot");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  model_->Plot.Color = PreferenceValues.GraphBackColor;
  plot_ = new Graph3DWidget(model_->Plot, this);
  plot_->setToolTip("Right click to handle the plot");
  layout->addWidget(plot_, 1);
  status_ = new QStatusBar(this);
  status_->setObjectName("StatusBar1");
  status_->setSizeGripEnabled(false);
  status_->showMessage("Plot Mode: Rotate");
  layout->addWidget(status_);
  BuildPanel();
  layout->addWidget(panel_);
  panel_->hide();
  model_->Changed = [this] { Pull(); };
  resize(560, 480);
}

CurrentPlotWindow::~CurrentPlotWindow() {
  model_->Changed = nullptr;
  fmPrintPreview.UnregisterPageGenerator(this);
}

void CurrentPlotWindow::BuildPanel() {
  panel_ = new QWidget(this);
  panel_->setObjectName("PageControl1");
  auto* g = new QGridLayout(panel_);
  port_ = Combo("ComboPort", panel_);
  frequency_ = Combo("CFrequency", panel_);
  level_ = Combo("CCLayer", panel_);
  slice_ = Combo("CNyLayer", panel_);
  component_ = Combo("CJcomp", panel_);
  for (const char* item : ComponentTexts)
    component_->addItem(item);
  short_ = new QRadioButton("Short", panel_);
  loads_ = new QRadioButton("Loads", panel_);
  auto* termination = new QButtonGroup(panel_);
  termination->addButton(short_, 0);
  termination->addButton(loads_, 1);
  auto* display = new QButtonGroup(panel_);
  const char* modes[3] = {"over &Phase", "&Frequency", "&Time"};
  for (int i = 0; i < 3; ++i) {
    display_[i] = new QRadioButton(modes[i], panel_);
    display->addButton(display_[i], i);
  }
  numx_ = new QLineEdit(panel_);
  numx_->setObjectName("Enumx");
  numz_ = new QLineEdit(panel_);
  numz_->setObjectName("Enumy");
  time_ = new QLineEdit(panel_);
  time_->setObjectName("ECurrentTime");
  int r = 0;
  g->addWidget(new QLabel("Stimulus: port", panel_), r, 0);
  g->addWidget(port_, r, 1);
  g->addWidget(short_, r, 2);
  g->addWidget(loads_, r, 3);
  g->addWidget(new QLabel("Frequency", panel_), ++r, 0);
  g->addWidget(frequency_, r, 1);
  g->addWidget(new QLabel("Layer", panel_), r, 2);
  g->addWidget(level_, r, 3);
  g->addWidget(new QLabel("Slice in  layer", panel_), ++r, 0);
  g->addWidget(slice_, r, 1);
  g->addWidget(component_, r, 2, 1, 2);
  g->addWidget(display_[0], ++r, 0);
  g->addWidget(display_[1], r, 1);
  g->addWidget(display_[2], r, 2);
  g->addWidget(time_, r, 3);
  g->addWidget(new QLabel("Number of Samples x", panel_), ++r, 0);
  g->addWidget(numx_, r, 1);
  g->addWidget(new QLabel("z", panel_), r, 2);
  g->addWidget(numz_, r, 3);

  selectors_ = {port_, frequency_, level_, slice_, component_, termination, display};
  BindFieldSelectors(
      this, selectors_, *model_, [this] { Make3DPlot(); }, {},
      [](int id) {
        if (id == 2)
          MessageDlg("Visualization of the time-domain response may require a while", mtInformation, {mbOK},
                     0);
      });
  connect(numx_, &QLineEdit::editingFinished, this, Guarded([this] {
            if (!numx_->isModified()) return;
            numx_->setModified(false);
            model_->Enumx = numx_->text().toStdString();
            model_->EnumxExit();
            Make3DPlot();
          }));
  connect(numz_, &QLineEdit::editingFinished, this, Guarded([this] {
            if (!numz_->isModified()) return;
            numz_->setModified(false);
            model_->Enumy = numz_->text().toStdString();
            model_->EnumyExit();
            Make3DPlot();
          }));
  connect(time_, &QLineEdit::editingFinished, this, Guarded([this] {
            if (!time_->isModified()) return;
            time_->setModified(false);
            model_->ECurrentTime = time_->text().toStdString();
            Make3DPlot();
          }));
}

void CurrentPlotWindow::Pull() {
  if (pulling_) return;
  pulling_ = true;
  ShowFieldSelectors(selectors_, *model_);
  numx_->setText(QString::fromStdString(model_->Enumx));
  numz_->setText(QString::fromStdString(model_->Enumy));
  time_->setText(QString::fromStdString(model_->ECurrentTime));
  pulling_ = false;
}

void CurrentPlotWindow::Make3DPlot() {
  if (drawing_) return; // a selector used while the time display pumps messages waits
  if (model_->SelectedFrequency() < 0) return;
  if (!ResultsToDisplay(model_->Run.HasResults())) return;
  QPointer<CurrentPlotWindow> alive(this);
  const std::shared_ptr<TCurrentPlot> model = model_; // outlives the window if it closes meanwhile
  drawing_ = true;
  try {
    model->Make3DPlot();
  } catch (...) {
    if (alive) drawing_ = false;
    throw;
  }
  if (!alive) return;
  drawing_ = false;
  plot_->update();
}

void CurrentPlotWindow::Print() {
  PrintPicture(
      this, [this] { Print(); }, Picture());
}

std::function<void(CurrentPlotWindow&)> CurrentPlotWindow::AnimateHandler;
bool CurrentPlotWindow::AnimationPreparing = false;

void CurrentPlotWindow::ShowStatus(const std::string& text) {
  status_->showMessage(QString::fromStdString(text));
}

void CurrentPlotWindow::CopyViewAsMetafile() {
  CopyPictureAsSvg(
      plot_->size(), [this](QPainter& p) { PaintGraph3D(model_->Plot, p); }, Picture());
}

void CurrentPlotWindow::StayOnTopClick() {
  model_->StayOnTopClick();
  ApplyStayOnTop(this, model_->StayOnTop);
}

QImage CurrentPlotWindow::Picture() {
  return plot_->AsImage();
}

void CurrentPlotWindow::SetMode(TMouseControl mode, const char* text) {
  model_->Plot.MouseControl = mode;
  status_->showMessage(text);
}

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
  item("Zoom &In ", [this, &g] {
    g.Zoom(50, 50);
    plot_->update();
  });
  item("Zoom &Out", [this, &g] {
    g.Zoom(-50, -50);
    plot_->update();
  });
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
    if (!c.isValid()) return;
    g.Color = static_cast<std::uint32_t>(c.red()) + 256u * static_cast<std::uint32_t>(c.green()) +
              65536u * static_cast<std::uint32_t>(c.blue());
    PreferenceValues.GraphBackColor = g.Color;
    plot_->update();
  });
  item(AnimationPreparing ? "&Stop processing" : "&Animate", [this] {
    if (AnimateHandler) AnimateHandler(*this);
  })->setEnabled(static_cast<bool>(AnimateHandler));
  QAction* onTop = item("Sta&y On Top", [this] { StayOnTopClick(); });
  onTop->setCheckable(true);
  onTop->setChecked(model_->StayOnTop);
  onTop->setVisible(false);
  item("Save Vie&w to File", [this] {
    QString selected;
    const QString name = QFileDialog::getSaveFileName(this, "Save view", QString(),
                                                      "PNG picture (*.png);;SVG picture (*.svg)", &selected);
    if (name.isEmpty()) return;
    if (name.endsWith(".svg", Qt::CaseInsensitive) || selected.startsWith("SVG")) {
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(plot_->size());
      svg.setViewBox(plot_->rect());
      QPainter p(&svg);
      PaintGraph3D(model_->Plot, p);
      if (!p.end() || SaveBytesFile(name, bytes) != 0)
        throw std::runtime_error("Unable to save " + name.toStdString());
      return;
    }
    if (SavePictureFile(name, Picture(), "PNG") != 0)
      throw std::runtime_error("Unable to save " + name.toStdString());
  });
  QAction* panel = item("&Display Setup panel", [this] { panel_->setVisible(!panel_->isVisible()); });
  panel->setCheckable(true);
  panel->setChecked(panel_->isVisible());
  QAction* refresh = item("Real Time R&efresh", [&g] { g.refreshOnModify = !g.refreshOnModify; });
  refresh->setCheckable(true);
  refresh->setChecked(g.refreshOnModify);
  item("Print", [this] { Print(); });
  item("Export Matrix of currents as currently displayed", [this] {
    const QString proposed = QString::fromStdString(ChangeFileExt(ExtractFileName(ProjectFileName), ""));
    QString name =
        QFileDialog::getSaveFileName(this, "Export matrix", proposed, "Text (*.txt *.TXT);;All files (*.*)");
    if (name.isEmpty()) return;
    if (QFileInfo(name).suffix().isEmpty()) name += ".TXT";
    QPointer<CurrentPlotWindow> alive(this);
    const std::shared_ptr<TCurrentPlot> model = model_;
    const std::string text = model->MatrixExportText();
    if (alive) plot_->update();
    const int code = SaveFileAtomically(name.toStdString(), text);
    if (code != 0) throw std::runtime_error(IOErrorMessage(code));
  });
  item("&Help", [] { OpenHelpTopic(540); });
  menu.exec(event->globalPos());
}

} // namespace quelmar
