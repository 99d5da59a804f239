/*
 * Draws a scene tree with fixed-function OpenGL and turns the result into pictures. DrawScene sets
 * camera, light and state, uploads the textures and walks the tree twice through Draw, solid nodes
 * first and transparent ones second; both walks share one TDrawState. Texts are no part of that:
 * PaintSceneTexts walks the tree again with a QPainter and places them through Project, which uses
 * the same LookAt and Projection matrices, so they line up with the 3D picture. RenderSceneToImage
 * runs both steps offscreen, in that order. The drawing helpers expect a current OpenGL context
 * and lighting switched on; those that switch lighting off switch it on again.
 */
#include "glviews/ui/scene_renderer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace quelmar {

namespace {

using TMatrix4 = std::array<double, 16>; // column-major, as OpenGL takes it

TVec3 Sub(TVec3 a, TVec3 b) {
  return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
TVec3 AddV(TVec3 a, TVec3 b) {
  return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
TVec3 Mul(TVec3 a, double s) {
  return {a.X * s, a.Y * s, a.Z * s};
}
double Dot(TVec3 a, TVec3 b) {
  return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
TVec3 Cross(TVec3 a, TVec3 b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
// A zero vector comes back unchanged instead of being divided by zero; LookAt relies on this to
// notice a degenerate cross product.
TVec3 Unit(TVec3 a) {
  const double n = std::sqrt(Dot(a, a));
  return n > 0 ? Mul(a, 1 / n) : a;
}

TMatrix4 LookAt(const TCamera& c) {
  const TVec3 f = Unit(Sub(c.Target, c.Position));
  TVec3 s = Unit(Cross(f, c.Up));
  // After Unit the squared length is about 1, or 0 when the view direction is parallel to Up, so
  // 0.5 separates the two cases. The Y axis then stands in for Up.
  if (Dot(s, s) < 0.5) s = Unit(Cross(f, TVec3{0, 1, 0}));
  const TVec3 u = Cross(s, f);
  return {s.X,
          u.X,
          -f.X,
          0,
          s.Y,
          u.Y,
          -f.Y,
          0,
          s.Z,
          u.Z,
          -f.Z,
          0,
          -Dot(s, c.Position),
          -Dot(u, c.Position),
          Dot(f, c.Position),
          1};
}

// Perspective: the field of view narrows as the focal length grows, as a lens's does (48 units
// of film). Orthogonal: the focal length magnifies.
TMatrix4 Projection(const TCamera& c, int w, int h) {
  const double aspect = h > 0 ? double(w) / h : 1;
  // The far plane lies beyond the target by the depth of view, which counts as at least 1.
  const double nearPlane = 0.05, farPlane = std::max(c.DepthOfView, 1.0) + c.DistanceToTarget();
  TMatrix4 m{};
  if (c.Orthogonal) {
    const double half = 48 / std::max(c.FocalLength, 0.5);
    // The near plane is the far one negated, so an orthogonal view also shows what lies behind the
    // camera position.
    const double r = half * aspect, t = half, n0 = -farPlane, f0 = farPlane;
    m[0] = 1 / r;
    m[5] = 1 / t;
    m[10] = -2 / (f0 - n0);
    m[14] = -(f0 + n0) / (f0 - n0);
    m[15] = 1;
  } else {
    // Half the film over the focal length is the tangent of half the vertical field of view: a
    // focal length of 48 gives t = 0.5 and a scale f of 2.
    const double t = 24 / std::max(c.FocalLength, 1.0);
    const double f = 1 / t;
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    // Together with m[14] this maps the near plane to depth -1 and the far plane to 1. The -1 in
    // m[11] makes w the distance in front of the camera, whose sign Project tests.
    m[11] = -1;
    m[14] = 2 * farPlane * nearPlane / (nearPlane - farPlane);
  }
  return m;
}

// A transparent node gets a fixed alpha of 0.5 and its own A is ignored. With GL_COLOR_MATERIAL
// enabled in DrawScene, this colour also feeds the lit material.
void Colour(const TColor4& c, bool transparent) {
  const GLfloat v[4] = {GLfloat(c.R), GLfloat(c.G), GLfloat(c.B), GLfloat(transparent ? 0.5 : c.A)};
  glColor4fv(v);
}

struct TDrawState {
  const TScene& scene;
  // Key is the index into scene.Textures, which is what a node's Material.Texture is looked up by;
  // an index not found here means the polygon is drawn untextured.
  std::map<int, GLuint> textures;
  bool transparentPass = false;
};

void Normal(const std::vector<TVec3>& p) {
  // Newell's normal: robust for any planar polygon, whatever its winding's first corners.
  TVec3 n;
  // Sums over every edge, including the closing one from last to first. For the unit square (0,0),
  // (1,0), (1,1), (0,1) in the XY plane only the third edge adds to Z, namely 1 * 2, and Unit
  // makes that (0, 0, 1).
  for (std::size_t i = 0; i < p.size(); ++i) {
    const TVec3 &a = p[i], &b = p[(i + 1) % p.size()];
    n.X += (a.Y - b.Y) * (a.Z + b.Z);
    n.Y += (a.Z - b.Z) * (a.X + b.X);
    n.Z += (a.X - b.X) * (a.Y + b.Y);
  }
  n = Unit(n);
  glNormal3d(n.X, n.Y, n.Z);
}

void Box(const TSceneNode& n) {
  const double x = n.Width / 2, y = n.Height / 2, z = n.Depth / 2;
  const std::array<TVec3, 8> v = {TVec3{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z},
                                  {-x, -y, z},       {x, -y, z},  {x, y, z},  {-x, y, z}};
  // Corners run counter-clockwise seen from outside, so Normal yields outward normals. Reordering
  // a face would flip its lighting.
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  if (n.Material.LinesOnly) {
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    glBegin(GL_LINES);
    for (const auto& e : edges)
      for (int k : e)
        glVertex3d(v[k].X, v[k].Y, v[k].Z);
    glEnd();
    return;
  }
  for (const auto& f : faces) {
    std::vector<TVec3> p;
    for (int k : f)
      p.push_back(v[k]);
    glBegin(GL_QUADS);
    Normal(p);
    for (const TVec3& q : p)
      glVertex3d(q.X, q.Y, q.Z);
    glEnd();
  }
}

void Axes() {
  glDisable(GL_LIGHTING);
  glLineWidth(2);
  glBegin(GL_LINES);
  glColor3d(1, 0, 0);
  glVertex3d(0, 0, 0);
  glVertex3d(1, 0, 0);
  glColor3d(0, 1, 0);
  glVertex3d(0, 0, 0);
  glVertex3d(0, 1, 0);
  glColor3d(0, 0, 1);
  glVertex3d(0, 0, 0);
  glVertex3d(0, 0, 1);
  glEnd();
  glLineWidth(1);
  glEnable(GL_LIGHTING);
}

void HeightField(const TSceneNode& n) {
  const THeightFieldMesh mesh = BuildHeightFieldMesh(n.Field);
  // Fewer than two rows or columns enclose no cell, so nothing is drawn.
  if (mesh.Columns < 2 || mesh.Rows < 2) return;
  // The node's Direction becomes the height axis and UpVector the row axis. They should be
  // perpendicular, since the cross product is not normalised again.
  const TVec3 zAxis = Unit(n.Direction), yAxis = Unit(n.UpVector), xAxis = Cross(yAxis, zAxis);
  auto world = [&](const TVec3& p) { return AddV(AddV(Mul(xAxis, p.X), Mul(yAxis, p.Y)), Mul(zAxis, p.Z)); };
  // Heights beyond +-10 (dB of zero values) are clipped so the picture stays readable.
  auto clip = [](TVec3 p) {
    p.Z = std::clamp(p.Z, -10.0, 10.0);
    return p;
  };
  glDisable(GL_LIGHTING);
  // One strip per pair of neighbouring rows, alternating between them at each column. With 3
  // columns the first strip takes vertices 0, 3, 1, 4, 2, 5, which makes two quads.
  for (int j = 0; j + 1 < mesh.Rows; ++j) {
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < mesh.Columns; ++i)
      for (int r : {j, j + 1}) {
        const std::size_t k = std::size_t(r) * mesh.Columns + i;
        const TColor4& c = mesh.Colours[k];
        if (n.Material.Emission)
          glColor4d(c.R, c.G, c.B, 1);
        else
          glColor4d(0.8, 0.8, 0.8, 1);
        const TVec3 p = world(clip(mesh.Vertices[k]));
        glVertex3d(p.X, p.Y, p.Z);
      }
    glEnd();
  }
  glEnable(GL_LIGHTING);
}

void Arrow(const TSceneNode& n) {
  const TVec3 d = Unit(n.Direction);
  const TVec3 tip = Mul(d, n.Length);
  TVec3 side = Cross(d, TVec3{0, 0, 1});
  // An arrow along Z has no cross product with Z, so the X axis is used to find a sideways
  // direction.
  if (Dot(side, side) < 1e-6) side = Cross(d, TVec3{1, 0, 0});
  // The head is capped so that short arrows keep their shape: Length 3 with HeadRadius 2 and
  // HeadLength 2 gives a half-width of 1 and a head starting at 1.5.
  side = Mul(Unit(side), std::min(n.HeadRadius, n.Length / 3));
  const TVec3 back = Mul(d, n.Length - std::min(n.HeadLength, n.Length / 2));
  glDisable(GL_LIGHTING);
  glLineWidth(2);
  glBegin(GL_LINES);
  glVertex3d(0, 0, 0);
  glVertex3d(tip.X, tip.Y, tip.Z);
  for (const TVec3& s : {side, Mul(side, -1)}) {
    glVertex3d(tip.X, tip.Y, tip.Z);
    const TVec3 b = AddV(back, s);
    glVertex3d(b.X, b.Y, b.Z);
  }
  glEnd();
  glLineWidth(1);
  glEnable(GL_LIGHTING);
}

// An invisible node hides its whole subtree. A node that does not belong to the current pass still
// applies its transform and visits its children, because a child may belong to this pass although
// its parent does not.
void Draw(const TSceneNode& n, TDrawState& st) {
  if (!n.Visible) return;
  glPushMatrix();
  // OpenGL applies these in reverse to the vertices: roll about X, then turn about Z, then the
  // move. Children inherit all three until the matching glPopMatrix.
  glTranslated(n.Position.X, n.Position.Y, n.Position.Z);
  if (n.TurnAngle != 0) glRotated(n.TurnAngle, 0, 0, 1);
  if (n.RollAngle != 0) glRotated(n.RollAngle, 1, 0, 0);
  const bool transparent = n.Material.Transparent;
  const bool drawHere =
      n.Kind != TSceneKind::Group && n.Kind != TSceneKind::Text && transparent == st.transparentPass;
  if (drawHere) {
    Colour(n.Material.Colour, transparent);
    switch (n.Kind) {
    case TSceneKind::Polygon: {
      const auto tex = st.textures.find(n.Material.Texture);
      // A texture is used only if there is one coordinate pair per corner, as the loop below
      // indexes both lists with k.
      const bool textured = tex != st.textures.end() && n.TexCoords.size() == n.Nodes.size();
      if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, tex->second);
        // GL_REPLACE shows the picture's own colours, without lighting or the node's colour.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      }
      glBegin(GL_POLYGON);
      Normal(n.Nodes);
      for (std::size_t k = 0; k < n.Nodes.size(); ++k) {
        // Pictures are uploaded top row first; v counts from the bottom row.
        if (textured) glTexCoord2d(n.TexCoords[k].first, 1 - n.TexCoords[k].second);
        glVertex3d(n.Nodes[k].X, n.Nodes[k].Y, n.Nodes[k].Z);
      }
      glEnd();
      if (textured) glDisable(GL_TEXTURE_2D);
      break;
    }
    case TSceneKind::Cube:
      Box(n);
      break;
    case TSceneKind::Plane: {
      // Only the sizes are carried over, so Box does not see n's LinesOnly setting; the colour is
      // the one already set above.
      TSceneNode flat(TSceneKind::Cube);
      flat.Width = n.Width;
      flat.Height = n.Height;
      flat.Depth = n.Depth;
      Box(flat);
      break;
    }
    case TSceneKind::ArrowLine:
      Arrow(n);
      break;
    case TSceneKind::HeightField:
      HeightField(n);
      break;
    case TSceneKind::Lines:
      glDisable(GL_LIGHTING);
      glBegin(GL_LINES);
      for (const TVec3& p : n.Nodes)
        glVertex3d(p.X, p.Y, p.Z);
      glEnd();
      glEnable(GL_LIGHTING);
      break;
    default:
      break;
    }
  }
  if (n.ShowAxes && !st.transparentPass) Axes();
  for (const auto& c : n.Children)
    Draw(*c, st);
  glPopMatrix();
}

void Upload(TDrawState& st) {
  for (std::size_t i = 0; i < st.scene.Textures.size(); ++i) {
    const QImage img = ToQImage(st.scene.Textures[i]).convertToFormat(QImage::Format_RGBA8888);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // The default minifying filter needs mipmaps, which are not made here, and the texture would
    // not be usable with it. Enlarging with GL_NEAREST keeps the pixels sharp.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // RGBA8888 rows are a multiple of 4 bytes long, so this alignment matches the image's rows
    // without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img.constBits());
    st.textures[int(i)] = id;
  }
}

// Scene point to window pixel (y down), false behind the camera.
bool Project(const TScene& scene, int w, int h, TVec3 p, QPointF& out) {
  const TMatrix4 v = LookAt(scene.Camera), pr = Projection(scene.Camera, w, h);
  auto apply = [](const TMatrix4& m, const std::array<double, 4>& x) {
    std::array<double, 4> r{};
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col)
        r[row] += m[col * 4 + row] * x[col];
    return r;
  };
  const auto c = apply(pr, apply(v, {p.X, p.Y, p.Z, 1}));
  // In perspective w is the distance in front of the camera, so zero or less cannot be projected.
  // In an orthogonal view w is 1.
  if (c[3] <= 0 && !scene.Camera.Orthogonal) return false;
  const double wdiv = c[3] != 0 ? c[3] : 1;
  // Maps -1..1 to pixels and flips y: in an 800 by 600 window (0.5, 0.5) lands at (600, 150).
  out = QPointF((c[0] / wdiv + 1) / 2 * w, (1 - c[1] / wdiv) / 2 * h);
  return true;
}

} // namespace

void DrawScene(const TScene& scene, int w, int h) {
  glViewport(0, 0, w, h);
  glClearColor(GLfloat(scene.Background.R), GLfloat(scene.Background.G), GLfloat(scene.Background.B), 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  const TMatrix4 pr = Projection(scene.Camera, w, h);
  glLoadMatrixd(pr.data());
  glMatrixMode(GL_MODELVIEW);
  const TMatrix4 view = LookAt(scene.Camera);
  glLoadMatrixd(view.data());
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  const GLfloat light[4] = {GLfloat(scene.Light.X), GLfloat(scene.Light.Y), GLfloat(scene.Light.Z), 1};
  const GLfloat ambient[4] = {0.45f, 0.45f, 0.45f, 1}, diffuse[4] = {0.7f, 0.7f, 0.7f, 1};
  // The position is transformed by the modelview matrix current at this call. Setting it after the
  // view matrix is loaded keeps the light fixed in the scene instead of moving with the camera.
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  // Renormalises normals after the modelview transform.
  glEnable(GL_NORMALIZE);
  TDrawState st{scene, {}, false};
  Upload(st);
  Draw(scene.Root, st);
  // Transparent faces last, blended over what is solid, without hiding one another.
  st.transparentPass = true;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  Draw(scene.Root, st);
  // Must be restored: glClear obeys the depth mask, so the next frame's depth buffer would
  // otherwise not be cleared.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // Textures live for one DrawScene call only, so they must be deleted while the context is still
  // current.
  for (const auto& [index, id] : st.textures)
    glDeleteTextures(1, &id);
}

// Texts go on top of the finished picture with no depth test, so solid nodes in front do not cover
// them. As in Draw, an invisible node hides its children too.
void PaintSceneTexts(const TScene& scene, QPainter& painter, int w, int h) {
  std::function<void(const TSceneNode&, TVec3)> walk = [&](const TSceneNode& n, TVec3 origin) {
    if (!n.Visible) return;
    const TVec3 at = AddV(origin, n.Position);
    QPointF p;
    if (n.Kind == TSceneKind::Text && Project(scene, w, h, at, p)) {
      const TColor4& c = n.Material.Colour;
      painter.setPen(QColor::fromRgbF(float(c.R), float(c.G), float(c.B)));
      QFont font("Arial");
      // Never smaller than 8 pixels: a TextScale of 0.5 gives 30, while 0.1 would give 6 and is
      // raised to 8.
      font.setPixelSize(std::max(8, int(std::lround(60 * n.TextScale))));
      painter.setFont(font);
      painter.drawText(p, QString::fromStdString(n.Text));
    }
    for (const auto& c : n.Children)
      walk(*c, at);
  };
  walk(scene.Root, {});
}

// Returns a null image for an empty size or when the context or framebuffer cannot be used, so
// callers must check. On return from a rendering, no context is current on this thread.
QImage RenderSceneToImage(const TScene& scene, int w, int h) {
  if (w <= 0 || h <= 0) return {};
  QOpenGLContext context;
  if (!context.create()) return {};
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!context.makeCurrent(&surface)) return {};
  QImage image;
  {
    // The inner block destroys the framebuffer object while its context is still current, before
    // doneCurrent.
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    QOpenGLFramebufferObject fbo(w, h, format);
    if (fbo.bind()) {
      DrawScene(scene, w, h);
      glFinish();
      image = fbo.toImage().convertToFormat(QImage::Format_RGB32);
      fbo.release();
    }
  }
  context.doneCurrent();
  if (!image.isNull()) {
    QPainter painter(&image);
    PaintSceneTexts(scene, painter, w, h);
  }
  return image;
}

// Copies row by row because a QImage finds its rows through scanLine, while Pixels holds Width
// entries per row with no gap. Alpha is kept, which Upload passes on to the texture.
QImage ToQImage(const TBitmap32& bmp) {
  QImage img(bmp.Width, bmp.Height, QImage::Format_ARGB32);
  for (int y = 0; y < bmp.Height; ++y)
    std::copy_n(bmp.Pixels.data() + std::size_t(y) * bmp.Width, bmp.Width,
                reinterpret_cast<QRgb*>(img.scanLine(y)));
  return img;
}

// The reverse of ToQImage except for alpha: converting to RGB32 first makes every pixel opaque and
// guarantees 32-bit pixels for the row copy, whatever format came in.
TBitmap32 ToBitmap(const QImage& image) {
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  TBitmap32 bmp(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y)
    std::copy_n(reinterpret_cast<const QRgb*>(img.constScanLine(y)), img.width(),
                bmp.Pixels.data() + std::size_t(y) * img.width());
  return bmp;
}

} // namespace quelmar
