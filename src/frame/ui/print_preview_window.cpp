/*
 * Records pages as QPicture objects and replays them to the screen, a printer or a TIFF file. A
 * caller uses BeginDoc, then NewPage before drawing each page, then EndDoc, which shows the
 * result. Page setup, zoom, grey mode and current page live in the global fmPrintPreview; controls
 * change it and then call Pull, which redraws from it. RenderPage makes the images for the
 * preview, the TIFF and grey printing, while colour printing replays the recordings directly on
 * the printer.
 */
#include "frame/ui/print_preview_window.h"

#include <tiffio.h>

#include <QActionGroup>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "frame/ui/project_folder_path.h"
#include "frame/ui/slot_guard.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace quelmar {

namespace {

// Computes each pixel with the model's GreyOf, so brightness and contrast can take part. The first
// conversion only supplies an image of the right size and format, as the loop overwrites its
// pixels.
QImage Grey(const QImage& in, const TfmPrintPreview& m) {
  QImage out = in.convertToFormat(QImage::Format_Grayscale8);
  // RGB32 stores one QRgb per pixel, which the cast of the scan line below relies on.
  const QImage rgb = in.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x)
      dst[x] = static_cast<uchar>(m.GreyOf(qRed(src[x]), qGreen(src[x]), qBlue(src[x])));
  }
  return out;
}

// Plays a recorded page onto `p` with page pixels scaled by `pageToDevice`. A picture replays
// itself scaled by the target's resolution over the one it was recorded at (the screen's), so a
// 1200 dpi printer would get the page 12.5 times too large on top of our own scale: that factor
// is taken back out here, leaving the page's own geometry as the only scale.
void PlayPage(QPainter& p, const QPicture& page, double pageToDevice) {
  const QPaintDevice* device = p.device();
  // Recorded at 96 dpi and played at 1200, sx is 96 / 1200 = 0.08, which cancels the replay's own
  // factor of 12.5. The lower bound of 1 avoids a division by zero.
  const double sx = static_cast<double>(page.logicalDpiX()) / std::max(1, device->logicalDpiX());
  const double sy = static_cast<double>(page.logicalDpiY()) / std::max(1, device->logicalDpiY());
  // Saved and restored so that the scales of successive pages on one printer painter do not
  // multiply.
  p.save();
  p.scale(pageToDevice * sx, pageToDevice * sy);
  p.drawPicture(0, 0, page);
  p.restore();
}

// Grey pages go to the printer as pictures of at most this resolution: a page at a 1200 dpi
// printer's would take hundreds of megabytes.
constexpr int kGreyPrintDpi = 300;

// Closes a libtiff handle on every way out.
struct TiffCloser {
  void operator()(TIFF* t) const {
    if (t) TIFFClose(t);
  }
};

} // namespace

PrintPreviewWindow::PrintPreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("fmPrintPreview");
  setWindowTitle("Print Preview");
  QFont f("Arial");
  f.setPointSize(11);
  setFont(f);
  // The model is prepared before the Pull at the end of this constructor reads it.
  fmPrintPreview.FormCreate();
  BuildToolBar();
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("PrintPreview1");
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  view_ = new QLabel;
  view_->setObjectName("PageView");
  scroll_->setWidget(view_);
  // The label keeps the size Pull gives it, so a page larger than the viewport can be scrolled.
  scroll_->setWidgetResizable(false);

  greyPanel_ = new QWidget(this);
  greyPanel_->setObjectName("GrayscaleOptionsPanel");
  auto* gl = new QHBoxLayout(greyPanel_);
  // Builds one captioned slider tied to the model field that the member pointer selects.
  auto slider = [this, gl](const char* name, const char* caption, int TfmPrintPreview::*field) {
    gl->addWidget(new QLabel(caption, greyPanel_));
    auto* s = new QSlider(Qt::Horizontal, greyPanel_);
    s->setObjectName(name);
    s->setRange(-100, 100);
    s->setPageStep(10);
    connect(s, &QSlider::valueChanged, this, [this, field](int v) {
      // Pull's setValue also emits valueChanged; without this test it would start another Pull
      // from within the first.
      if (pulling_) return;
      fmPrintPreview.*field = v;
      RunGuarded([this] { Pull(); });
    });
    gl->addWidget(s);
    return s;
  };
  brightness_ = slider("Brightness", "Brightness", &TfmPrintPreview::Brightness);
  contrast_ = slider("Contrast", "Contrast", &TfmPrintPreview::Contrast);
  auto* reset = new QPushButton("Reset", greyPanel_);
  reset->setObjectName("btnGrayReset");
  connect(reset, &QPushButton::clicked, this, [this] {
    RunGuarded([] { fmPrintPreview.btnGrayResetClick(); });
    RunGuarded([this] { Pull(); });
  });
  gl->addWidget(reset);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName("PageNavigator");
  tabs_->setShape(QTabBar::RoundedSouth);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
    // Adding the first tab or selecting one in Pull emits currentChanged too, and that is not a
    // choice by the user.
    if (pulling_) return;
    RunGuarded([i] { fmPrintPreview.PageNavigatorChange(i); });
    RunGuarded([this] { Pull(); });
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(toolBar_);
  layout->addWidget(greyPanel_);
  layout->addWidget(scroll_, 1);
  layout->addWidget(tabs_);
  resize(820, 900);
  // Comes last because Pull uses the tabs, the sliders, the scroll area and the page label.
  Pull();
}

PrintPreviewWindow::~PrintPreviewWindow() {
  // The painter may still be recording into a picture in pages_, so it has to go before the
  // members are destroyed.
  delete painter_;
}

void PrintPreviewWindow::BuildToolBar() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName("ToolBar1");
  // The lambdas below can name m with an empty capture list because it is a reference bound to a
  // namespace-scope object. A reference to a local object would have to be captured.
  TfmPrintPreview& m = fmPrintPreview;
  // Every action made here runs its handler and then Pull, each under its own guard, so the
  // handlers need not redraw the window themselves.
  auto add = [this](const char* name, const char* text, const char* hint, std::function<void()> run) {
    QAction* a = toolBar_->addAction(text);
    a->setObjectName(name);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [this, run] {
      RunGuarded(run);
      RunGuarded([this] { Pull(); });
    });
    return a;
  };
  add("BtnpageSetup", "Page Setup", "page Setup", [this] { BtnpageSetupClick(); });
  add("BtnPrinterSetup", "Printer", "Printer Setup", [this] { BtnPrinterSetupClick(); });
  add("ToolBPrintableArea", "Area", "printable area", [] {
    m.ToolBPrintableAreaClick();
  })->setCheckable(true);
  add("ToolBPrint", "Print", "print", [this] { ToolBPrintClick(); });
  add("ToolBzoomout", "-", "Zoom Out", [] { m.ToolBzoomoutClick(); });
  QAction* zoom = add("ToolBZoom", "Zoom", "Zoom", [] { m.ToolBZoomClick(); });
  auto* popup = new QMenu(this);
  popup->setObjectName("ZoomPopupMenu");
  // An action group is exclusive by default, so one zoom entry at a time carries the check mark.
  auto* group = new QActionGroup(popup);
  const std::pair<const char*, std::function<void()>> items[] = {
      {"Actual Size", [] { m.ZoomActualSizeClick(); }},
      {"Page Width", [] { m.ZoomPageWidthClick(); }},
      {"Page Height", [] { m.ZoomPageHeightClick(); }},
      {"Whole Page", [] { m.ZoomWholePageClick(); }},
  };
  for (const auto& [caption, run] : items) {
    QAction* a = popup->addAction(caption);
    a->setCheckable(true);
    group->addAction(a);
    // The init-capture makes a copy under the same name, since a structured binding cannot be
    // captured directly before C++20.
    connect(a, &QAction::triggered, this, [this, run = run] {
      RunGuarded(run);
      RunGuarded([this] { Pull(); });
    });
  }
  if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(zoom))) {
    b->setMenu(popup);
    // The button's face still triggers the Zoom action; only the arrow beside it opens the menu.
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  add("ToolBZoomin", "+", "zoom in", [] { m.ToolBZoominClick(); });
  add("BtnGrayScale", "Grey", "Toggle grayscale mode on/off", [] {
    m.BtnGrayScaleClick();
  })->setCheckable(true);
  add("ToolBfirstpage", "|<", "first page", [] { m.ToolBfirstpageClick(); });
  add("ToolBPrevious", "<", "Previous page", [] { m.ToolBPreviousClick(); });
  add("ToolBnextpage", ">", "next page", [] { m.ToolBnextpageClick(); });
  add("ToolBlastPage", ">|", "Last Page", [] { m.ToolBlastPageClick(); });
  add("ToolBSavaAsTiff", "TIFF", "Save As Tiff", [this] { ToolBSavaAsTiffClick(); });
}

// Starts an empty document. The painter goes first because it may still be drawing into the last
// picture of pages_.
void PrintPreviewWindow::BeginDoc() {
  delete painter_;
  painter_ = nullptr;
  pages_.clear();
}

// Finishes the previous page and starts recording a new one in page pixels of the current setup.
// The returned painter belongs to the window and is valid only until the next NewPage, BeginDoc or
// EndDoc, so callers must not keep it.
QPainter& PrintPreviewWindow::NewPage() {
  delete painter_;
  painter_ = nullptr;
  pages_.emplace_back();
  const TPageRect r = fmPrintPreview.Page.PageRect();
  pages_.back().setBoundingRect(QRect(0, 0, r.Width(), r.Height()));
  painter_ = new QPainter(&pages_.back());
  return *painter_;
}

// Deleting the painter completes the last recording, which must happen before Pull replays it.
void PrintPreviewWindow::EndDoc() {
  delete painter_;
  painter_ = nullptr;
  fmPrintPreview.SetPageCount(PageCount());
  // CurrentPage counts from 1, and 0 stands for no page: the first document with pages opens on
  // page 1.
  if (fmPrintPreview.CurrentPage == 0 && PageCount() > 0) fmPrintPreview.CurrentPage = 1;
  Pull();
}

// Draws page k, counted from 0, at the given resolution. With a setup of 600 dpi and dpi 96, s is
// 0.16, and a page 4960 pixels wide gives 793.6, cut to 793. An index out of range yields a blank
// white page, which is what Pull shows when CurrentPage is 0 and it passes -1.
QImage PrintPreviewWindow::RenderPage(int k, int dpi) const {
  const TPageSetup& page = fmPrintPreview.Page;
  const TPageRect r = page.PageRect();
  const double s = static_cast<double>(dpi) / page.Dpi;
  // At least one pixel each way, as a QImage without width or height is null and cannot be painted
  // on.
  QImage image(std::max(1, static_cast<int>(r.Width() * s)), std::max(1, static_cast<int>(r.Height() * s)),
               QImage::Format_RGB32);
  image.fill(Qt::white);
  if (k >= 0 && k < PageCount()) {
    QPainter p(&image);
    PlayPage(p, pages_[static_cast<std::size_t>(k)], s);
  }
  // Grey is applied to the finished image, so the recording keeps its colours and switching the
  // mode needs no new recording.
  return fmPrintPreview.GrayScale ? Grey(image, fmPrintPreview) : image;
}

// Brings tabs, sliders and page image in line with the model. pulling_ is set throughout, so the
// signals of the widgets changed here do not write back into it.
void PrintPreviewWindow::Pull() {
  pulling_ = true;
  TfmPrintPreview& m = fmPrintPreview;
  // One tab per page, labelled from 1; surplus tabs go from the end.
  while (tabs_->count() > m.PageCount)
    tabs_->removeTab(tabs_->count() - 1);
  while (tabs_->count() < m.PageCount)
    tabs_->addTab(QString::number(tabs_->count() + 1));
  // Done after the tabs are added, so that the index exists. Page 1 is tab 0.
  if (m.CurrentPage > 0) tabs_->setCurrentIndex(m.CurrentPage - 1);
  greyPanel_->setVisible(m.GrayScale);
  brightness_->setValue(m.Brightness);
  contrast_->setValue(m.Contrast);
  const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  const QSize view = scroll_->viewport()->size();
  const double zoom = m.EffectiveZoom(m.Page, view.width() - 8, view.height() - 8, screenDpi);
  // The zoom is in percent: 96 dpi at 50 gives 48. The lower bound keeps the resolution positive
  // at tiny zooms.
  const int dpi = std::max(1, static_cast<int>(screenDpi * zoom / 100));
  QImage page = RenderPage(m.CurrentPage - 1, dpi);
  // The frame is drawn on the preview's own image, so it appears neither in print nor in a TIFF.
  if (m.PrintableArea) {
    QPainter p(&page);
    p.setPen(QPen(Qt::red, 1, Qt::DashLine));
    const int inset = static_cast<int>(10 / 25.4 * dpi); // the page setup's margins
    // An outline drawn with a one-pixel pen ends one pixel beyond the rectangle's width, hence the
    // extra -1. At 96 dpi the inset is 37, and a 793-pixel page keeps 37 pixels outside the line
    // on both sides.
    p.drawRect(page.rect().adjusted(inset, inset, -inset - 1, -inset - 1));
  }
  view_->setPixmap(QPixmap::fromImage(page));
  // The scroll area does not resize the label, so it has to follow the image by hand.
  view_->resize(page.size());
  pulling_ = false;
}

// Returns false when the printer cannot start, refuses a new page or fails to finish; the caller
// turns that into an error.
bool PrintPreviewWindow::PrintPages(QPrinter& printer) const {
  // Page pixels count from the paper's corner, as in the preview, not from the printable area.
  printer.setFullPage(true);
  QPainter p;
  if (!p.begin(&printer)) return false;
  const int dpi = printer.resolution();
  // Device pixels per page pixel: 2 for a 1200 dpi printer and a 600 dpi setup.
  const double scale = static_cast<double>(dpi) / fmPrintPreview.Page.Dpi;
  for (int k = 0; k < PageCount(); ++k) {
    // Starting the painter already opens the first sheet, so a new one is requested only between
    // pages.
    if (k > 0 && !printer.newPage()) return false;
    if (fmPrintPreview.GrayScale) {
      const TPageRect r = fmPrintPreview.Page.PageRect();
      const QImage grey = RenderPage(k, std::min(dpi, kGreyPrintDpi));
      // The image is stretched to the full page size. In the example above it is rendered at 300
      // dpi and enlarged four times, so the cap costs detail but leaves the layout alone.
      p.drawImage(QRectF(0, 0, r.Width() * scale, r.Height() * scale), grey);
    } else {
      PlayPage(p, pages_[static_cast<std::size_t>(k)], scale);
    }
  }
  return p.end();
}

// Writes all pages into a temporary file beside the target and renames it only when it is
// complete. Any failure goes through fail, which removes the temporary file and throws with the
// reason.
void PrintPreviewWindow::SaveAsTiff(const std::string& fileName) const {
  const std::string temp = PrivateSiblingName(fileName, "tif");
  auto fail = [&temp, &fileName](const std::string& why) {
    std::remove(temp.c_str());
    throw std::runtime_error("Writing of file " + fileName + " failed: " + why);
  };
  // Refused before a page is rendered.
  if (const int code = ReplaceableName(fileName)) fail(WriteErrorText(fileName, code));
  {
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(temp.c_str(), "w"));
    if (!tif) fail("the file cannot be created");
    const int n = PageCount();
    // Using the setup's own resolution makes the scale in RenderPage 1, so one page pixel becomes
    // one TIFF pixel.
    const int dpi = fmPrintPreview.Page.Dpi;
    for (int k = 0; k < n; ++k) {
      const QImage img = RenderPage(k, dpi);
      const bool grey = img.format() == QImage::Format_Grayscale8;
      // RGB888 has exactly three bytes per pixel, as the three 8-bit samples declared below
      // require; RGB32 would add a fourth.
      const QImage data = grey ? img : img.convertToFormat(QImage::Format_RGB888);
      TIFF* t = tif.get();
      // The chain stops at the first tag that is refused. Width, samples and bits must precede
      // ROWSPERSTRIP, because TIFFDefaultStripSize works from the length of a row. Page numbers
      // count from 0.
      const bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(data.width())) &&
                      TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(data.height())) &&
                      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, grey ? 1 : 3) &&
                      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) &&
                      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
                      TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                      TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
                      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0)) &&
                      TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(dpi)) &&
                      TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(dpi)) &&
                      TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
                      TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) &&
                      TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(k), static_cast<uint16_t>(n));
      if (!ok) fail("a page header cannot be written");
      // Rows are passed singly because QImage pads them to four bytes: 793 RGB pixels take 2379
      // bytes but occupy 2380.
      for (int y = 0; y < data.height(); ++y)
        if (TIFFWriteScanline(t, const_cast<uchar*>(data.constScanLine(y)), static_cast<uint32_t>(y), 0) < 0)
          fail("a page cannot be written");
      // Completes this page's directory; the tags set in the next round then describe a new page.
      if (!TIFFWriteDirectory(t)) fail("a page cannot be written");
    }
    // Ownership is taken back because the file is closed by hand below; otherwise the handle would
    // be closed twice.
    TIFF* t = tif.release();
    // TIFFClose reports nothing: flush first, so a full disk is seen before the rename.
    const bool flushed = TIFFFlush(t) != 0;
    TIFFClose(t);
    if (!flushed) fail("the file cannot be completed");
  }
  if (const int code = MoveFile(temp, fileName)) fail(WriteErrorText(fileName, code));
}

// Created on first use and then kept, so that settings made in one dialog are still there for the
// next dialog and for printing.
QPrinter& PrintPreviewWindow::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

// The setup is copied to the printer so that the dialog opens with it, and is read back only on
// acceptance. Orientation is kept apart from size: A4 in landscape remains 210 by 297 mm with
// Landscape set.
void PrintPreviewWindow::BtnpageSetupClick() {
  QPrinter& printer = Printer();
  TPageSetup& page = fmPrintPreview.Page;
  printer.setPageSize(QPageSize(QSizeF(page.PaperWidthMm, page.PaperHeightMm), QPageSize::Millimeter));
  printer.setPageOrientation(page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPageSetupDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const QSizeF size = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
  page.PaperWidthMm = size.width();
  page.PaperHeightMm = size.height();
  page.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  // The recorded pages were laid out for the previous paper, so they have to be made again.
  fmPrintPreview.RunPageGenerator();
}

void PrintPreviewWindow::BtnPrinterSetupClick() {
  QPrinter& printer = Printer();
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  TPageSetup& page = fmPrintPreview.Page;
  const QSizeF size = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
  page.PaperWidthMm = size.width();
  page.PaperHeightMm = size.height();
  page.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  // Unlike the page setup, this also adopts the printer's resolution, which changes the page
  // pixels that drawings are laid out in.
  page.Dpi = printer.resolution();
  fmPrintPreview.RunPageGenerator();
}

// Hands the current paper and orientation to the printer before asking. Cancelling prints nothing,
// while a failed print throws into the guarded run of the tool bar action.
void PrintPreviewWindow::ToolBPrintClick() {
  // The printer the setup chose (a file to print into among its settings) is the one printed on.
  QPrinter& printer = Printer();
  const TPageSetup& page = fmPrintPreview.Page;
  printer.setPageSize(QPageSize(QSizeF(page.PaperWidthMm, page.PaperHeightMm), QPageSize::Millimeter));
  printer.setPageOrientation(page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!PrintPages(printer)) throw std::runtime_error("The pages could not be printed");
}

void PrintPreviewWindow::ToolBSavaAsTiffClick() {
  QString name = QFileDialog::getSaveFileName(this, "Save As TIF", InProjectFolder(),
                                              "TIFF Files (*.tif *.tiff);;All Files (*.*)");
  if (name.isEmpty()) return;
  if (!name.contains('.')) name += ".tif";
  SaveAsTiff(name.toStdString());
}

// One window serves the whole program and is created on the first call. It is held by pointer and
// not deleted here, so no widget is destroyed during static destruction, when the QApplication may
// already be gone.
PrintPreviewWindow& ThePrintPreview() {
  static PrintPreviewWindow* preview = new PrintPreviewWindow();
  return *preview;
}

// Makes a one-page document from a picture, placed in the rectangle FitCentred returns for its
// size. The window is shown first, so the Pull in EndDoc measures the viewport of a visible
// window. The generator is registered for the later setup dialogs, which call RunPageGenerator.
void PrintPicture(const void* owner, const std::function<void()>& again, const QImage& picture) {
  PrintPreviewWindow& preview = ThePrintPreview();
  preview.show();
  preview.raise();
  fmPrintPreview.RegisterPageGenerator(owner, again);
  preview.BeginDoc();
  QPainter& p = preview.NewPage();
  const TPageRect area = PictureRect(fmPrintPreview.Page);
  const TPageRect fit = FitCentred(picture.width(), picture.height(), area);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(fit.Left, fit.Top, fit.Width(), fit.Height()), picture);
  // Deletes the painter behind p, so nothing may be drawn through it afterwards.
  preview.EndDoc();
}

} // namespace quelmar
