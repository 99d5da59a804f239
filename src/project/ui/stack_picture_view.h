// Image1 of the substrate window: paints the stack picture the model drew (bands, hatched wall
// bands, captions), tells the model its size and font, and passes hovering and clicks on.
#pragma once

#include <QWidget>
#include <functional>

#include "project/stack_picture.h"

class QPainter;

namespace quelmar {

class StackPictureView : public QWidget {
public:
  explicit StackPictureView(QWidget* parent = nullptr);
  // Called after a click or hover changed the model.
  std::function<void()> Changed;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void DrawLayerData(QPainter& p, const TStackBand& band, const TStackPicture& picture);
};

} // namespace quelmar
