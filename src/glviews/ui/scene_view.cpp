#include "glviews/ui/scene_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "glviews/ui/scene_renderer.h"

namespace quelmar {

TSceneView::TSceneView(TScene& scene, QWidget* parent) : QOpenGLWidget(parent), scene_(scene) {
  setObjectName("GLSceneViewer1");
  setMinimumSize(200, 150);
}

QImage TSceneView::Picture() const {
  return RenderSceneToImage(scene_, width(), height());
}

void TSceneView::paintGL() {
  const qreal ratio = devicePixelRatioF();
  DrawScene(scene_, int(width() * ratio), int(height() * ratio));
  QPainter painter(this);
  PaintSceneTexts(scene_, painter, width(), height());
}

void TSceneView::mousePressEvent(QMouseEvent* e) {
  if (MouseDown) MouseDown(int(e->position().x()), int(e->position().y()));
}

void TSceneView::mouseMoveEvent(QMouseEvent* e) {
  if ((e->buttons() != Qt::NoButton || e->modifiers() != Qt::NoModifier) && MouseDrag) {
    MouseDrag(int(e->position().x()), int(e->position().y()));
    update();
  }
}

} // namespace quelmar
