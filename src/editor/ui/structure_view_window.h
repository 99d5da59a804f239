// The painted structure view (T3DView drawn with QPainter), its standing window "3D View" and the
// magnification dialog. The geometry, depth order and options are the core's (editor/
// structure_view.h); these add the painting, the mouse and the commands' widgets.
#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <optional>

#include "editor/structure_view.h"

class QLabel;
class QLineEdit;
class QMenu;
class QTimer;

namespace quelmar {

class ModelBinding;
class WindowFrame;

class StructureViewWidget : public QWidget {
public:
  StructureViewWidget(T3DView& view, QWidget* parent = nullptr);
  // Paints the whole view (frame, caption, axes, prisms) on any painter of the widget's size.
  void PaintView(QPainter& p);
  QImage Picture();
  std::function<void()> AfterDraw;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  T3DView& view_;
  bool axesOnly_ = false; // a drag without real-time refresh draws the axes alone
};

class DlgMagnification : public QDialog {
public:
  explicit DlgMagnification(QWidget* parent = nullptr);
  // Shows the factors, runs the dialog, and however it was closed evaluates all three fields;
  // nothing when a field does not evaluate (the error is shown).
  static std::optional<TMagnificationFactors> Edit(QWidget* parent, const TMagnificationFactors& start);

private:
  QLineEdit* ex_;
  QLineEdit* ey_;
  QLineEdit* ez_;
};

class View3DWindow : public QWidget {
public:
  explicit View3DWindow(QWidget* parent = nullptr);
  StructureViewWidget* View() const { return view_; }
  void SaveViewToFile();
  void Print1Click();
  void SetMagnificationFactors1Click();

private:
  // The view and its group take the preferences' structure-view colour.
  void ApplyBackground();
  StructureViewWidget* view_;
  QWidget* group_;
  ModelBinding* binding_;
  QTimer* timer_;
};

// Registers "TFmView3D" (placed by the default arrangement) and the command "N3DView1".
void InstallStructureViewWindow(WindowFrame& frame);

} // namespace quelmar
