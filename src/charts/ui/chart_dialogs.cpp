/*
 * Builds the charts' modal dialogs in code and hands the user's entries back as plain data. Each
 * Edit call creates its dialog on the stack, fills the controls from the values passed in, blocks
 * in exec() and takes the entries while the dialog still exists. Small helpers make the colour
 * swatches, spin boxes and text fields. Trace properties and axis limits come back as an optional
 * that is empty on cancel, while the plot setup writes into its caller's options and returns which
 * button closed it.
 */
#include "charts/ui/chart_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "frame/ui/project_folder_path.h"
#include "netdata/data_browser.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {

// Splits 0xRRGGBB by shifting each channel down to the low byte: 0xFF8000 gives red 255, green
// 128, blue 0.
QColor ToQColor(std::uint32_t rgb) {
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
// The inverse of ToQColor; an alpha value in the colour is dropped, since the packed form has no
// room for it.
std::uint32_t FromQColor(const QColor& c) {
  return (static_cast<std::uint32_t>(c.red()) << 16) | (static_cast<std::uint32_t>(c.green()) << 8) |
         static_cast<std::uint32_t>(c.blue());
}

// A colour swatch: a flat button painted in its colour; a click opens the colour dialog.
class Swatch : public QPushButton {
public:
  Swatch(const QString& name, std::uint32_t rgb, QWidget* parent) : QPushButton(parent), rgb_(rgb) {
    setObjectName(name);
    setFixedSize(48, 20);
    Paint();
    connect(this, &QPushButton::clicked, this, [this] {
      const QColor c = QColorDialog::getColor(ToQColor(rgb_), this);
      // A cancelled colour dialog returns an invalid QColor, so the swatch then keeps its old
      // colour.
      if (c.isValid()) rgb_ = FromQColor(c), Paint();
    });
  }
  std::uint32_t Rgb() const { return rgb_; }

private:
  void Paint() {
    // name() yields the "#rrggbb" form that style sheets accept. The colour is baked into the
    // sheet, so each change of rgb_ needs another Paint().
    setStyleSheet(QString("background-color: %1; border: 1px solid black;").arg(ToQColor(rgb_).name()));
  }
  std::uint32_t rgb_;
};

QSpinBox* Spin(const QString& name, int lo, int hi, int value, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  // The range must come before the value: a new QSpinBox spans 0 to 99 and clamps, so a legend
  // distance of 300 set first would become 99. Values outside lo to hi are clamped too.
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

QLineEdit* Line(const QString& name, const std::string& text, QWidget* parent) {
  auto* e = new QLineEdit(QString::fromStdString(text), parent);
  e->setObjectName(name);
  return e;
}

} // namespace

std::function<void(int topic, QWidget* near)> ShowChartDialogHelp;

void AddTouchstoneDataSource(QWidget* parent) {
  // The browser calls back with a preset and gets a file name or nothing; Qt reports a cancelled
  // file dialog as an empty name, which becomes nullopt here.
  FmDataBrowser.AddDataSource1Click([parent](const std::string& preset) -> std::optional<std::string> {
    const QString name = QFileDialog::getOpenFileName(
        parent, "Open", InProjectFolder(preset),
        "Touchstone (*.s?p *.z?p *.y?p *.s??p *.z??p *.y??p *.s???p *.z???p *.y???p)");
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
  });
}

// Counts the characters after the first dot, whatever they are: "##0.###" has 7 characters with
// the dot at index 3, so 7 - 3 - 1 = 3. A format without a dot gives 0.
int FormatDecimals(const std::string& format) {
  const auto dot = format.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(format.size() - dot - 1);
}

std::optional<TTraceProperties> TracePropertiesDialog::Edit(QWidget* parent,
                                                            const TTraceProperties& options) {
  // The dialog owns the controls through their parents, so the raw pointers below stay valid until
  // this function returns, also after exec() has closed the window.
  QDialog dlg(parent);
  dlg.setObjectName("FmTraceProperties");
  dlg.setWindowTitle("Trace Properties");
  auto* trace = new QGroupBox("Trace", &dlg);
  trace->setObjectName("GroupTrace");
  auto* tf = new QFormLayout(trace);
  auto* color = new Swatch("sampleColor", options.Color, trace);
  auto* thickness = Spin("EdThickness", 1, 10, options.Thickness, trace);
  auto* style = new QComboBox(trace);
  style->setObjectName("ComboPenStyle");
  // PenStyle is stored as the index into this list, from 0 for "Solid" to 5 for "none", so
  // reordering the items would change the meaning of stored styles.
  style->addItems({"Solid", "Dash", "Dot", "Dash/Dot", "Dash/Dot/Dot", "none"});
  style->setCurrentIndex(options.PenStyle);
  auto* name = Line("EName", options.Name, trace);
  tf->addRow("Color", color);
  tf->addRow("Thickness (Pts.)", thickness);
  tf->addRow("Style", style);
  tf->addRow("Name", name);
  auto* marker = new QGroupBox("Markers", &dlg);
  marker->setObjectName("GroupMarker");
  auto* mf = new QFormLayout(marker);
  auto* kind = new QComboBox(marker);
  kind->setObjectName("Combokind");
  for (const std::string& item : MarkerItems)
    kind->addItem(QString::fromStdString(item));
  // This is an index into MarkerItems, not a point kind of the plot; PointKindOfMarker translates
  // between the two.
  kind->setCurrentIndex(options.MarkerItem);
  auto* show = new QCheckBox("Show Marker", marker);
  show->setObjectName("CShowMark");
  show->setChecked(options.ShowMarker);
  auto* border = new Swatch("ShapeMarker", options.MarkerColor, marker);
  auto* fill = new Swatch("ShapeFill", options.FillColor, marker);
  auto* size = Spin("marksize", 1, 10, options.MarkerSize, marker);
  mf->addRow("Data Marker", kind);
  mf->addRow(show);
  mf->addRow("Marker Color", border);
  mf->addRow("Fill Color", fill);
  mf->addRow("Marker Size", size);
  auto* buttons = new QDialogButtonBox(&dlg);
  auto* ok = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
  ok->setObjectName("BOk");
  ok->setDefault(true);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("BCancel");
  buttons->addButton("&Help [F1]", QDialogButtonBox::HelpRole)->setObjectName("BHelp");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(trace);
  row->addWidget(marker);
  auto* outer = new QVBoxLayout(&dlg);
  outer->addLayout(row);
  outer->addWidget(buttons);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  // Starting from a copy carries over fields that have no control in this dialog.
  TTraceProperties out = options;
  out.Color = color->Rgb();
  out.Thickness = thickness->value();
  out.PenStyle = style->currentIndex();
  out.Name = name->text().toStdString();
  out.MarkerItem = kind->currentIndex();
  out.ShowMarker = show->isChecked();
  out.MarkerColor = border->Rgb();
  out.FillColor = fill->Rgb();
  out.MarkerSize = size->value();
  return out;
}

PlotSetupDialog::Result PlotSetupDialog::Edit(QWidget* parent, TPlotSetupOptions& o) {
  QDialog dlg(parent);
  dlg.setObjectName("FmPlotSetup");
  dlg.setWindowTitle("Plot Setup");
  auto* form = new QFormLayout;
  auto* stepx = Spin("stepx", 1, 50, o.StepX, &dlg);
  auto* stepy = Spin("stepy", 1, 50, o.StepY, &dlg);
  auto* gridx = new QCheckBox("Show x grid", &dlg);
  gridx->setObjectName("cbShowGridx");
  gridx->setChecked(o.GridX);
  auto* gridy = new QCheckBox("Show y grid", &dlg);
  gridy->setObjectName("CbShowGridy");
  gridy->setChecked(o.GridY);
  auto* bk = new Swatch("Shapebk", o.Background, &dlg);
  auto* fr = new Swatch("Shapefr", o.Frame, &dlg);
  // A working copy: the font dialog changes only this one, and it reaches the options together
  // with the other entries when they are accepted.
  QFont font = o.Font;
  auto* fontButton = new QPushButton("Font", &dlg);
  fontButton->setObjectName("BFont");
  QObject::connect(fontButton, &QPushButton::clicked, &dlg, [&] {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, &dlg);
    if (ok) font = chosen;
  });
  auto* legend = new QGroupBox("Legend Distance", &dlg);
  legend->setObjectName("GroupLegend");
  legend->setToolTip("Legend Distance from the upper right corner");
  auto* lf = new QFormLayout(legend);
  auto* dstx = Spin("dstx", 0, 500, o.Dstx, legend);
  auto* dsty = Spin("dsty", 0, 500, o.Dsty, legend);
  lf->addRow("horiz. pt", dstx);
  lf->addRow("vert. pt.", dsty);
  auto* showLegend = new QCheckBox("Show Legend", &dlg);
  showLegend->setObjectName("CkShowLegend");
  showLegend->setChecked(o.ShowLegend);
  auto* fy = Line("EFormat", o.FormatY, &dlg);
  auto* fx = Line("EFormatx", o.FormatX, &dlg);
  auto* hm = Line("EHMargin", std::to_string(o.HMargin), &dlg);
  auto* vm = Line("EVMargin", std::to_string(o.VMargin), &dlg);
  auto* captions = new QGroupBox("Captions", &dlg);
  captions->setObjectName("GroupCaptions");
  auto* cf = new QFormLayout(captions);
  auto* horizontal = Line("EHorizontal", o.Horizontal, captions);
  auto* vertical = Line("EVertical", o.Vertical, captions);
  cf->addRow("Horizontal Axis", horizontal);
  cf->addRow("Vertical Axis", vertical);
  form->addRow("x steps", stepx);
  form->addRow("y steps", stepy);
  form->addRow(gridx);
  form->addRow(gridy);
  form->addRow("background", bk);
  form->addRow("Frame", fr);
  form->addRow(fontButton);
  form->addRow(legend);
  form->addRow(showLegend);
  form->addRow("y format", fy);
  form->addRow("x format", fx);
  form->addRow("Horiz. Margin", hm);
  form->addRow("Vert.  Margin", vm);
  form->addRow(captions);
  auto* buttons = new QDialogButtonBox(&dlg);
  buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("OKBtn");
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
  auto* apply = buttons->addButton("&Apply", QDialogButtonBox::ApplyRole);
  apply->setObjectName("BApply");
  buttons->addButton("&Help", QDialogButtonBox::HelpRole)->setObjectName("HelpBtn");
  Result result = Result::Cancel;
  // Shared by OK and Apply. Both margins are parsed into locals before anything is stored, so a
  // bad margin leaves the options untouched, the result at Cancel and the dialog open for
  // correction.
  auto accept = [&](Result r) {
    int h = 0, v = 0;
    if (!TryStrToInt(hm->text().toStdString(), h) || !TryStrToInt(vm->text().toStdString(), v)) {
      QMessageBox::critical(&dlg, "Error", "The margins must be whole numbers");
      return;
    }
    result = r;
    o.StepX = stepx->value(), o.StepY = stepy->value();
    o.GridX = gridx->isChecked(), o.GridY = gridy->isChecked();
    o.Background = bk->Rgb(), o.Frame = fr->Rgb(), o.Font = font;
    o.ShowLegend = showLegend->isChecked(), o.Dstx = dstx->value(), o.Dsty = dsty->value();
    o.FormatY = fy->text().toStdString(), o.FormatX = fx->text().toStdString();
    o.HMargin = h, o.VMargin = v;
    o.Horizontal = horizontal->text().toStdString(), o.Vertical = vertical->text().toStdString();
    dlg.accept();
  };
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] { accept(Result::Ok); });
  // A button with ApplyRole does not raise the box's accepted signal, so it needs its own
  // connection. Apply closes the dialog just as OK does; only the returned value differs.
  QObject::connect(apply, &QPushButton::clicked, &dlg, [&] { accept(Result::Apply); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  auto* outer = new QVBoxLayout(&dlg);
  outer->addLayout(form);
  outer->addWidget(buttons);
  dlg.exec();
  return result;
}

namespace {

// The axis dialog itself; `helpAsked` tells whether it was closed by its Help button.
std::optional<TAxisLimits> EditAxisLimits(QWidget* parent, const TAxisLimits& current, bool& helpAsked) {
  // Shared by all charts, so the boxes ticked for one chart show up in the next one's dialog. The
  // Auto flags in the limits passed in are not consulted.
  static bool fitX = true, fitY = true; // kept from one use to the next
  QDialog dlg(parent);
  dlg.setObjectName("FAxisLmtsDlg");
  dlg.setWindowTitle("Axis Limits");
  // Builds one axis group and hands its three controls back through the reference parameters,
  // which lets X and Y share the same layout and wiring.
  auto group = [&](const QString& title, const QString& autoName, const QString& maxName,
                   const QString& minName, bool fit, double lo, double hi, QCheckBox*& box, QLineEdit*& max,
                   QLineEdit*& min) {
    auto* g = new QGroupBox(title, &dlg);
    auto* f = new QFormLayout(g);
    box = new QCheckBox("Fit to data", g);
    box->setObjectName(autoName);
    box->setChecked(fit);
    max = Line(maxName, FloatToStrF(hi, FloatFormat::General, 8, 0), g);
    min = Line(minName, FloatToStrF(lo, FloatFormat::General, 8, 0), g);
    f->addRow(box);
    f->addRow("Max", max);
    f->addRow("Min", min);
    // The pointers are captured by value because this slot runs during exec(), long after the
    // group call and its parameters have ended.
    auto enable = [max, min](bool checked) {
      max->setEnabled(!checked);
      min->setEnabled(!checked);
    };
    // The toggled signal fires only on a change, and the box was set before the connection, so the
    // initial state has to be applied by hand.
    enable(fit);
    QObject::connect(box, &QCheckBox::toggled, g, enable);
    return g;
  };
  QCheckBox *autoY, *autoX;
  QLineEdit *maxY, *minY, *maxX, *minX;
  // The limits go in as low then high, whereas the field names and the returned fields go max then
  // min; keep the two orders apart when editing these calls.
  auto* gy =
      group("Y Axis", "cbAutoY", "RseMaxY", "RSEMinY", fitY, current.MinY, current.MaxY, autoY, maxY, minY);
  auto* gx =
      group("X Axis", "cbAutoX", "RSEMaxX", "RSEMinX", fitX, current.MinX, current.MaxX, autoX, maxX, minX);
  auto* buttons = new QDialogButtonBox(&dlg);
  buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("OKBtn");
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
  auto* help = buttons->addButton("Help [F1]", QDialogButtonBox::HelpRole);
  help->setObjectName("BHelp");
  // Its page opens once the dialog is gone, beside the chart: the help service's own wiring would
  // open it inside the dialog, which takes it along as it closes.
  help->setProperty("quelmarHelp", true);
  // Help leaves through reject(), so the result stays empty as on a cancel, and only the flag
  // tells the caller the difference.
  QObject::connect(help, &QPushButton::clicked, &dlg, [&] {
    helpAsked = true;
    dlg.reject();
  });
  std::optional<TAxisLimits> out;
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
    TAxisLimits r;
    r.AutoY = autoY->isChecked(), r.AutoX = autoX->isChecked();
    // All four fields must parse, even those greyed out by a ticked box. Parsing goes into a
    // local, so the result is set only when every number is good; otherwise the dialog stays open.
    bool ok = TryStrToFloat(minY->text().toStdString(), r.MinY) &&
              TryStrToFloat(maxY->text().toStdString(), r.MaxY) &&
              TryStrToFloat(minX->text().toStdString(), r.MinX) &&
              TryStrToFloat(maxX->text().toStdString(), r.MaxX);
    if (!ok) {
      QMessageBox::critical(&dlg, "Error", "The limits must be numbers");
      return;
    }
    out = r;
    dlg.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  auto* outer = new QVBoxLayout(&dlg);
  outer->addWidget(gy);
  outer->addWidget(gx);
  outer->addWidget(buttons);
  dlg.exec();
  // Runs however the dialog was closed, so the boxes are remembered after Cancel and Help as well
  // as after OK.
  fitY = autoY->isChecked();
  fitX = autoX->isChecked();
  return out;
}

} // namespace

std::optional<TAxisLimits> AxisLimitsDialog::Edit(QWidget* parent, const TAxisLimits& current) {
  bool helpAsked = false;
  const std::optional<TAxisLimits> out = EditAxisLimits(parent, current, helpAsked);
  // Once the dialog is gone: its page must not go with it.
  if (helpAsked && ShowChartDialogHelp) ShowChartDialogHelp(AxisLimitsHelpTopic, parent);
  return out;
}

} // namespace quelmar
