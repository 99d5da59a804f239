// The window of TRender3DView ("3D Rendering"): the OpenGL viewer of its scene, the legend
// picture, the status bar and the pop-up menu of view commands. Everything it shows comes from
// the model; it adds drawing, the mouse and the picture commands.
#pragma once

#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include "glviews/anim_window.h"
#include "glviews/render3d_window.h"
#include "glviews/ui/scene_view.h"

namespace quelmar {

class TRender3DWindow : public QWidget, public TAnimSender {
  Q_OBJECT
public:
  ~TRender3DWindow() override;
  explicit TRender3DWindow(TRender3DView& model, QWidget* parent = nullptr);
  // Rebuilds the scene and repaints.
  void Refresh();
  QImage Picture() const { return view_->Picture(); }
  TSceneView& Viewer() { return *view_; }
  // "Print": the viewer's picture on one page of the print preview.
  void Print();

  // The animation's view of this window.
  TAnimOrigin Origin() const override { return TAnimOrigin::Render3DView; }
  int RadioAnimate() const override { return m_.RadioAnimate; }
  std::vector<std::string> FrequencyTexts() const override { return m_.CFrequency.Items; }
  void SelectFrequency(int index) override { m_.CFrequency.Index = index; }
  int NumPhaseSteps() const override { return m_.numPhaseSteps; }
  double StartFase() const override { return 0; }
  void SetFase(double fase) override { m_.fase = fase; }
  void SetCurrentTimeText(const std::string& t) override { m_.ECurrentTime = t; }
  std::string NumTimePointsText() const override { return m_.ENumTimePoints; }
  std::string FromTimeText() const override { return m_.EFromTime; }
  std::string ToTimeText() const override { return m_.EToTime; }
  void SetAnimating(bool on) override { m_.Animating = on; }
  void SetStatus(const std::string& text) override { status_->showMessage(QString::fromStdString(text)); }
  void SetProgress(int, int) override {}
  int PictureWidth() const override { return view_->width(); }
  int PictureHeight() const override { return view_->height(); }
  TBitmap32 RenderFrame() override;

private:
  TRender3DView& m_;
  TSceneView* view_;
  QLabel* legend_;
  QStatusBar* status_;
  QMenu* menu_;
  QTimer* timer_;
  int mx_ = 0, my_ = 0;
  enum class TMode { Rotate, Zoom } mode_ = TMode::Rotate;
  QTabWidget* setup_;
  QComboBox *port_, *frequency_, *component_;
  QWidget* timeGroup_; // GrTDR: shown only in the time display
  QPushButton* animate_;
  QListWidget* layers_;
  QWidget* panelStatus_;
  QProgressBar* progress_;
  int waitCursors_ = 0; // wait cursors this window set during a build
  bool updatingLayerList_ = false;
  bool pulling_ = false;
  void BuildMenu();
  void BuildSetupPanel();
  QWidget* BuildGeneralPage();
  QWidget* BuildAnimationPage();
  QWidget* BuildVectorPage();
  // A handler of a changed display choice: applies it, then redraws as "CFrequencyChange" does.
  std::function<void(int)> Changed(std::function<void(int)> apply);
  void PaintLegend();
  // The range labels always, the range fields while no fixed range is set.
  void PullRange();
  // Title, legend, range and picture after a build.
  void ShowBuild();
  // The selectors show the model's entries.
  void Pull();
  // "&Animate": renders the frames of the chosen display into the animation window.
  void Animate();
  // "Abort": the build under way stops; the cursors are the normal ones again.
  void AbortClick();
  void RestoreCursor();

public:
  // "Visible Layers": item "L<n>" for level n = 1 .. NSubs - 3 stands for layer NSubs - n - 1.
  void RebuildLayerList();
  QListWidget& LayerList() { return *layers_; }
  QTabWidget& SetupPanel() { return *setup_; }
  // The selectors follow the model (after the data browser changed its lists).
  void SyncSelectors() { Pull(); }
};

} // namespace quelmar
