#include "glviews/ui/scene_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "glviews/ui/scene_renderer.h"

namespace quelmar {

namespace {
// A see-through layer over the viewer: texts drawn by a painter of their own keep clear of the
// GL state the scene leaves behind.
class TTextLayer : public QWidget {
public:
  TTextLayer(TScene& scene, QWidget* parent) : QWidget(parent), scene_(scene) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    PaintSceneTexts(scene_, painter, width(), height());
  }

private:
  TScene& scene_;
};
} // namespace

TSceneView::TSceneView(TScene& scene, QWidget* parent)
    : QOpenGLWidget(parent), scene_(scene), texts_(new TTextLayer(scene, this)) {
  setObjectName("GLSceneViewer1");
  setMinimumSize(200, 150);
  // A click gives the view the focus, and with it its window's keys (zoom, auto rotate).
  setFocusPolicy(Qt::ClickFocus);
}

void TSceneView::resizeGL(int w, int h) {
  texts_->setGeometry(0, 0, w, h);
}

QImage TSceneView::Picture() const {
  return RenderSceneToImage(scene_, width(), height());
}

void TSceneView::paintGL() {
  const qreal ratio = devicePixelRatioF();
  DrawScene(scene_, int(width() * ratio), int(height() * ratio));
  texts_->update();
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
