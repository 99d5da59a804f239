// Draws a TScene with the fixed-function OpenGL pipeline into the current context (a
// QOpenGLWidget's or an offscreen framebuffer's), and renders one offscreen into a QImage for
// pictures, printing, animation frames and tests. Texts are painted over the GL picture with
// QPainter at their projected positions.
#pragma once

#include <QImage>
#include <QPainter>

#include "glviews/scene.h"

namespace quelmar {

// Draws the scene into a viewport of w x h pixels of the current GL context.
void DrawScene(const TScene& scene, int w, int h);
// Paints the scene's visible text nodes over a picture of w x h pixels.
void PaintSceneTexts(const TScene& scene, QPainter& painter, int w, int h);
// The scene rendered offscreen into a 32-bit picture of w x h pixels; a null image when no GL
// context can be made.
QImage RenderSceneToImage(const TScene& scene, int w, int h);
QImage ToQImage(const TBitmap32& bmp);
TBitmap32 ToBitmap(const QImage& image);

} // namespace quelmar
