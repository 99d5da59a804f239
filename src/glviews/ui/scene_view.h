// The OpenGL viewer of a TScene: draws it, paints its texts, and reports mouse presses and
// drags (with any button or modifier down) to its owner, which moves the camera.
#pragma once

#include <functional>

#include <QOpenGLWidget>

#include "glviews/scene.h"

namespace quelmar {

class TSceneView : public QOpenGLWidget {
  Q_OBJECT
public:
  explicit TSceneView(TScene& scene, QWidget* parent = nullptr);
  std::function<void(int x, int y)> MouseDown;
  std::function<void(int x, int y)> MouseDrag;
  // The scene rendered at the viewer's size (a picture for copy, save, print and animation).
  QImage Picture() const;

protected:
  void paintGL() override;
  void resizeGL(int w, int h) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

private:
  TScene& scene_;
  QWidget* texts_; // the scene's texts, painted over the GL picture
};

} // namespace quelmar
