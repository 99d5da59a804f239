// The window of TRender3DView ("3D Rendering"): the OpenGL viewer of its scene, the legend
// picture, the status bar and the pop-up menu of view commands. Everything it shows comes from
// the model; it adds drawing, the mouse and the picture commands.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include "glviews/render3d_window.h"
#include "glviews/ui/scene_view.h"

namespace quelmar {

class TRender3DWindow : public QWidget {
  Q_OBJECT
public:
  explicit TRender3DWindow(TRender3DView& model, QWidget* parent = nullptr);
  // Rebuilds the scene and repaints.
  void Refresh();
  QImage Picture() const { return view_->Picture(); }
  TSceneView& Viewer() { return *view_; }

private:
  TRender3DView& m_;
  TSceneView* view_;
  QLabel* legend_;
  QStatusBar* status_;
  QMenu* menu_;
  QTimer* timer_;
  int mx_ = 0, my_ = 0;
  enum class TMode { Rotate, Zoom } mode_ = TMode::Rotate;
  void BuildMenu();
  void PaintLegend();
};

} // namespace quelmar
