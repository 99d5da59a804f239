// The print preview's model ("Print Preview"): the page protocol's geometry, the zoom cycle, the
// page navigation, the grey-scale settings and the registered page generator. A window that
// prints registers its page routine under its own identity and unregisters it when it is
// destroyed, so page or printer setup never calls into a window that is gone. Lengths of the
// page are device pixels at `Dpi`; paper sizes are millimetres.
#pragma once

#include <functional>
#include <string>

namespace quelmar {

struct TPageRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TPageRect&, const TPageRect&) = default;
};

// The page as page setup leaves it.
struct TPageSetup {
  double PaperWidthMm = 210, PaperHeightMm = 297; // portrait A4
  bool Landscape = false;
  int Dpi = 300; // the printer's resolution
  TPageRect PageRect() const;
  int MmToPixels(double mm) const;
};

// The picture rectangle of a printed window: 10 mm and then 5 mm more inside every page edge.
TPageRect PictureRect(const TPageSetup& page);
// A picture of width x height scaled to fit `area` with its aspect ratio kept (enlarged or
// shrunk), centred.
TPageRect FitCentred(int width, int height, const TPageRect& area);

enum class TZoomMode { Custom, ActualSize, PageWidth, PageHeight, WholePage };

class TfmPrintPreview {
public:
  TfmPrintPreview() { FormCreate(); }
  void FormCreate();

  // --- registered page generator ---
  // The window `owner` prints last: its routine runs again after page or printer setup.
  void RegisterPageGenerator(const void* owner, std::function<void()> generate);
  // A window that goes away takes its routine with it (nothing happens when another printed since).
  void UnregisterPageGenerator(const void* owner);
  bool HasPageGenerator() const { return static_cast<bool>(GeneratePages); }
  // Runs the registered routine; false when none is registered.
  bool RunPageGenerator();

  // --- pages ---
  int PageCount = 0;
  int CurrentPage = 0;      // 1-based; 0 without pages
  void SetPageCount(int n); // keeps the current page in range
  void ToolBfirstpageClick();
  void ToolBPreviousClick();
  void ToolBnextpageClick();
  void ToolBlastPageClick();
  void PageNavigatorChange(int tabIndex);

  // --- zoom ---
  int Zoom = 100; // [%] with TZoomMode::Custom and ActualSize
  TZoomMode ZoomMode = TZoomMode::ActualSize;
  int ZoomStep = 10;     // [%]
  void ToolBZoomClick(); // the cycle
  void ToolBzoomoutClick();
  void ToolBZoominClick();
  void ZoomActualSizeClick();
  void ZoomPageWidthClick();
  void ZoomPageHeightClick();
  void ZoomWholePageClick();
  // The zoom [%] the mode gives for a page of pageW x pageH pixels shown in a view of
  // viewW x viewH screen pixels at screenDpi.
  double EffectiveZoom(const TPageSetup& page, int viewW, int viewH, double screenDpi) const;

  // --- grey scale, printable area ---
  bool GrayScale = false;
  int Brightness = 0, Contrast = 0; // -100 .. 100
  bool PrintableArea = false;
  void BtnGrayScaleClick() { GrayScale = !GrayScale; }
  void btnGrayResetClick() { Brightness = Contrast = 0; }
  void ToolBPrintableAreaClick() { PrintableArea = !PrintableArea; }
  // The grey of an (r, g, b) pixel under the brightness and contrast settings, 0..255.
  int GreyOf(int r, int g, int b) const;

  TPageSetup Page;
  const int resolutionfactor = 1;
  std::function<void()> GeneratePages;

private:
  const void* owner_ = nullptr;
};

extern TfmPrintPreview fmPrintPreview;

} // namespace quelmar
