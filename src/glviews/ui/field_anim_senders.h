// The canvas field windows (contour plot, body-force plot, canvas current graph) as senders of
// the animation window; the windows know nothing of it, so the senders and the "&Animate"
// handlers are installed from here.
#pragma once

#include <QObject>
#include <QPointer>

#include "fieldviews/ui/contour_plot_window.h"
#include "fieldviews/ui/current_plot_window.h"
#include "glviews/anim_window.h"
#include "netdata/data_browser.h"

namespace quelmar {

// Borrows a contour or body-force plot window for one preparation.
class TContourAnimSender : public TAnimSender {
public:
  explicit TContourAnimSender(ContourPlotWindow& window);
  ~TContourAnimSender() override;
  TAnimOrigin Origin() const override;
  int RadioAnimate() const override;
  std::vector<std::string> FrequencyTexts() const override;
  void SelectFrequency(int index) override;
  int NumPhaseSteps() const override;
  double StartFase() const override;
  void SetFase(double fase) override;
  void SetAnimating(bool on) override;
  void SetRefreshing(bool on) override;
  void SetStatus(const std::string& text) override;
  void SetProgress(int position, int maximum) override;
  int PictureWidth() const override;
  int PictureHeight() const override;
  TBitmap32 RenderFrame() override;

private:
  QPointer<ContourPlotWindow> w_;
  TAnimOrigin origin_;
  int width_, height_; // a window closed while drawing leaves a blank frame of this size
  QObject lifetime_;   // ends the window's "destroyed" connection with the sender
};

// Borrows a canvas current graph window for one preparation, with the graphs' phase cache.
class TCurrentPlotAnimSender : public TAnimSender {
public:
  explicit TCurrentPlotAnimSender(CurrentPlotWindow& window);
  ~TCurrentPlotAnimSender() override;
  TAnimOrigin Origin() const override { return w_ ? TAnimOrigin::CurrentPlot : TAnimOrigin::None; }
  int RadioAnimate() const override;
  std::vector<std::string> FrequencyTexts() const override;
  void SelectFrequency(int index) override;
  int NumPhaseSteps() const override;
  double StartFase() const override;
  void SetFase(double fase) override;
  std::string NumTimePointsText() const override;
  std::string FromTimeText() const override;
  std::string ToTimeText() const override;
  void SetCurrentTimeText(const std::string& text) override;
  void SetAnimating(bool on) override;
  void SetRefreshing(bool on) override;
  void SetStatus(const std::string& text) override;
  void SetProgress(int position, int maximum) override;
  void BeginPhaseCache() override;
  void PhaseCacheFilled() override { TCurrentPlot::PhaseCacheFilled = true; }
  void EndPhaseCache(bool phaseAnimation) override;
  int PictureWidth() const override;
  int PictureHeight() const override;
  TBitmap32 RenderFrame() override;

private:
  QPointer<CurrentPlotWindow> w_;
  int width_, height_;
  QObject lifetime_;
};

// Gives the canvas field windows their "&Animate" command.
void InstallFieldWindowAnimation();

// The field window's position in the data browser's list of its kind (-1 when it is not
// listed): what the animation keeps as selectedPlot.
int BrowserIndex(TDocumentKind kind, const QWidget* window);

} // namespace quelmar
