/*
 * Keeps the state of the print preview and does its arithmetic, without drawing anything. Page
 * setup gives the paper in pixels, from which the picture area and the fitted picture follow. The
 * click handlers change only the page, zoom mode and percentage; EffectiveZoom later turns these
 * into the scale for a given view. A window's page routine is held together with its owner's
 * address, which is compared but not dereferenced here.
 */
#include "platform/print_preview.h"

#include <algorithm>
#include <cmath>

namespace quelmar {

TfmPrintPreview fmPrintPreview;

int TPageSetup::MmToPixels(double mm) const {
  // A4 at 300 dpi: 210 mm gives 2480.3 and so 2480 pixels, 297 mm gives 3507.9 and so 3508.
  return static_cast<int>(std::lround(mm / 25.4 * Dpi));
}

TPageRect TPageSetup::PageRect() const {
  const double w = Landscape ? PaperHeightMm : PaperWidthMm;
  const double h = Landscape ? PaperWidthMm : PaperHeightMm;
  return {0, 0, MmToPixels(w), MmToPixels(h)};
}

TPageRect PictureRect(const TPageSetup& page) {
  TPageRect r = page.PageRect();
  // Each margin is rounded by itself: at 300 dpi 118 + 59 = 177 pixels.
  const int m = page.MmToPixels(10) + page.MmToPixels(5);
  return {r.Left + m, r.Top + m, r.Right - m, r.Bottom - m};
}

TPageRect FitCentred(int width, int height, const TPageRect& area) {
  // An empty picture or area gives an empty rectangle at the area's corner and avoids a division
  // by zero.
  if (width <= 0 || height <= 0 || area.Width() <= 0 || area.Height() <= 0)
    return {area.Left, area.Top, area.Left, area.Top};
  // The smaller ratio makes both sides fit: 1000 x 500 in 400 x 400 scales by 0.4 to 400 x 200,
  // placed 100 pixels below the top.
  const double scale =
      std::min(static_cast<double>(area.Width()) / width, static_cast<double>(area.Height()) / height);
  const int w = static_cast<int>(std::lround(width * scale));
  const int h = static_cast<int>(std::lround(height * scale));
  const int left = area.Left + (area.Width() - w) / 2;
  const int top = area.Top + (area.Height() - h) / 2;
  return {left, top, left + w, top + h};
}

void TfmPrintPreview::FormCreate() {
  Zoom = 100;
  ZoomMode = TZoomMode::ActualSize;
  GrayScale = false;
}

void TfmPrintPreview::RegisterPageGenerator(const void* owner, std::function<void()> generate) {
  owner_ = owner;
  GeneratePages = std::move(generate);
}

void TfmPrintPreview::UnregisterPageGenerator(const void* owner) {
  if (owner != owner_ || owner == nullptr) return;
  owner_ = nullptr;
  GeneratePages = nullptr;
}

bool TfmPrintPreview::RunPageGenerator() {
  if (!GeneratePages) return false;
  // Registering assigns GeneratePages, which would destroy the callable while it runs; the local
  // copy stays alive until it returns.
  const std::function<void()> run = GeneratePages; // the routine may register itself again
  run();
  return true;
}

void TfmPrintPreview::SetPageCount(int n) {
  PageCount = std::max(n, 0);
  // Zero pages need their own branch, since clamp requires its lower bound not to exceed the
  // upper. With 5 pages, a current page of 0 becomes 1 and 8 becomes 5.
  if (PageCount == 0)
    CurrentPage = 0;
  else
    CurrentPage = std::clamp(CurrentPage, 1, PageCount);
}

void TfmPrintPreview::ToolBfirstpageClick() {
  if (PageCount > 0) CurrentPage = 1;
}
void TfmPrintPreview::ToolBPreviousClick() {
  if (CurrentPage > 1) --CurrentPage;
}
void TfmPrintPreview::ToolBnextpageClick() {
  if (CurrentPage < PageCount) ++CurrentPage;
}
void TfmPrintPreview::ToolBlastPageClick() {
  CurrentPage = PageCount;
}
void TfmPrintPreview::PageNavigatorChange(int tabIndex) {
  if (tabIndex >= 0 && tabIndex < PageCount) CurrentPage = tabIndex + 1;
}

void TfmPrintPreview::ToolBZoomClick() {
  switch (ZoomMode) {
  case TZoomMode::Custom:
    // A custom zoom of 110 first returns to actual size; one of exactly 100 already looks like it,
    // so the click moves on to page width.
    if (Zoom != 100) {
      ZoomActualSizeClick();
      break;
    }
    [[fallthrough]];
  case TZoomMode::ActualSize:
    ZoomPageWidthClick();
    break;
  case TZoomMode::PageWidth:
    ZoomPageHeightClick();
    break;
  case TZoomMode::PageHeight:
    ZoomWholePageClick();
    break;
  case TZoomMode::WholePage:
    ZoomActualSizeClick();
    break;
  }
}

void TfmPrintPreview::ToolBzoomoutClick() {
  // The step is also the lower limit, so with a step of 10 the zoom stops at 10 and does not reach
  // 0.
  Zoom = std::max(ZoomStep, Zoom - ZoomStep);
  ZoomMode = TZoomMode::Custom;
}

void TfmPrintPreview::ToolBZoominClick() {
  Zoom = std::min(1000, Zoom + ZoomStep);
  ZoomMode = TZoomMode::Custom;
}

void TfmPrintPreview::ZoomActualSizeClick() {
  Zoom = 100;
  ZoomMode = TZoomMode::ActualSize;
}
void TfmPrintPreview::ZoomPageWidthClick() {
  // Zoom keeps its old percentage in the fit modes, as EffectiveZoom works theirs out from the
  // view.
  ZoomMode = TZoomMode::PageWidth;
}
void TfmPrintPreview::ZoomPageHeightClick() {
  ZoomMode = TZoomMode::PageHeight;
}
void TfmPrintPreview::ZoomWholePageClick() {
  ZoomMode = TZoomMode::WholePage;
}

double TfmPrintPreview::EffectiveZoom(const TPageSetup& page, int viewW, int viewH, double screenDpi) const {
  const TPageRect r = page.PageRect();
  // 100 % shows the paper at its true size on the screen.
  const double w100 = r.Width() * screenDpi / page.Dpi, h100 = r.Height() * screenDpi / page.Dpi;
  // A page without extent would divide by zero below.
  if (w100 <= 0 || h100 <= 0) return Zoom;
  const double fitW = 100.0 * viewW / w100, fitH = 100.0 * viewH / h100;
  switch (ZoomMode) {
  case TZoomMode::PageWidth:
    return fitW;
  case TZoomMode::PageHeight:
    return fitH;
  case TZoomMode::WholePage:
    return std::min(fitW, fitH);
  default:
    return Zoom;
  }
}

int TfmPrintPreview::GreyOf(int r, int g, int b) const {
  // Luma, then contrast about mid-grey and brightness as an offset, both in percent of full scale.
  double y = 0.299 * r + 0.587 * g + 0.114 * b;
  const double c = (100.0 + Contrast) / 100.0;
  // Contrast scales the distance from 127.5, which itself stays put. Grey 200 with contrast 50 and
  // brightness -10 gives 72.5 * 1.5 + 127.5 - 25.5 = 210.75, rounded to 211.
  y = (y - 127.5) * c + 127.5 + Brightness * 2.55;
  return static_cast<int>(std::lround(std::clamp(y, 0.0, 255.0)));
}

} // namespace quelmar
