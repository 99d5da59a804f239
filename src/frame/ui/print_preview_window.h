// The one print preview of the program ("Print Preview", fmPrintPreview) over TfmPrintPreview:
// pages recorded at the printer's resolution, shown zoomed with page tabs, grey scale and the
// printable area; page and printer setup run the registered page generator again; printing
// goes through Qt's print dialog (which offers "Print to PDF"); "Save As Tiff" writes every page
// into one multi-page TIFF file, complete or not at all. Windows print through PrintPicture.
#pragma once

#include <QImage>
#include <QPicture>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/print_preview.h"

class QLabel;
class QPrinter;
class QScrollArea;
class QTabBar;
class QToolBar;
class QSlider;

namespace quelmar {

class PrintPreviewWindow : public QWidget {
public:
  explicit PrintPreviewWindow(QWidget* parent = nullptr);
  ~PrintPreviewWindow() override;

  TfmPrintPreview& Model() { return fmPrintPreview; }

  // A new document: the pages so far are dropped. Pages are drawn in page pixels (Model().Page).
  void BeginDoc();
  QPainter& NewPage(); // the painter of a fresh page, valid until the next page or EndDoc
  void EndDoc();
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Page k (0-based) rendered at dpi, grey when grey scale is on.
  QImage RenderPage(int k, int dpi) const;

  // Every page on the printer, scaled to its resolution, each as the preview shows it. False
  // when the printer failed.
  bool PrintPages(QPrinter& printer) const;
  // The preview's printer: what printer setup chose (the printer, a file to print into, the
  // paper) is kept for the next setup and for Print.
  QPrinter& Printer();
  // Every page into one TIFF file (written beside it, then renamed over it). Throws
  // std::runtime_error with the message when it cannot be written; the target is then untouched.
  void SaveAsTiff(const std::string& fileName) const;

  // Handlers of the tool bar (the dialogs' answers come from Qt's dialogs).
  void BtnpageSetupClick();
  void BtnPrinterSetupClick();
  void ToolBPrintClick();
  void ToolBSavaAsTiffClick();
  void Pull();

private:
  void BuildToolBar();
  std::vector<QPicture> pages_;
  std::unique_ptr<QPrinter> printer_;
  QPainter* painter_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* view_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QWidget* greyPanel_ = nullptr;
  QSlider* brightness_ = nullptr;
  QSlider* contrast_ = nullptr;
  bool pulling_ = false;
};

// The preview, made on first use as a top-level window and kept for the program's life.
PrintPreviewWindow& ThePrintPreview();

// The print protocol of a window: shows the preview, registers `again` (the window's print
// routine) under `owner` as the page generator, and makes one page with `picture` fitted
// proportionally and centred 15 mm inside the page edges. A window that prints unregisters
// itself on destruction with fmPrintPreview.UnregisterPageGenerator(owner).
void PrintPicture(const void* owner, const std::function<void()>& again, const QImage& picture);

} // namespace quelmar
