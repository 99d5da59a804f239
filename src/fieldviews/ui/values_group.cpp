/*
 * Builds the group box for a fixed value range as a three-column grid and hands its controls back
 * as plain pointers. Each widget is a child of the group box, so deleting the box, or the parent
 * that owns it, frees them and leaves the pointers dangling. No signal is connected here.
 */
#include "fieldviews/ui/values_group.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace quelmar {

void FitRangeText(QLineEdit& edit) {
  // The text, the edit's text margins and its frame with the style's padding on both sides.
  constexpr int kFrameAndPadding = 16;
  const QMargins margins = edit.textMargins();
  const int width = edit.fontMetrics().horizontalAdvance("-8.8888888E-888") + margins.left() +
                    margins.right() + kFrameAndPadding;
  edit.setMinimumWidth(width);
  // Raises a maximum that is smaller than the text needs and keeps a larger one: for a width of
  // 130, a maximum of 100 becomes 130.
  edit.setMaximumWidth(std::max(edit.maximumWidth(), width));
}

TValuesGroup MakeValuesGroup(QWidget* parent) {
  TValuesGroup g;
  g.Group = new QGroupBox("Values", parent);
  g.Group->setObjectName("GMaxMin");
  auto* grid = new QGridLayout(g.Group);
  g.SetRange = new QCheckBox("Set fixed range", g.Group);
  g.SetRange->setObjectName("CBSetRange");
  g.Eymax = new QLineEdit(g.Group);
  g.Eymax->setObjectName("Eymax");
  g.EyMin = new QLineEdit(g.Group);
  g.EyMin->setObjectName("EyMin");
  g.LabMax = new QLabel(g.Group);
  g.LabMax->setObjectName("LabMax");
  g.LabMin = new QLabel(g.Group);
  g.LabMin->setObjectName("Labmin");
  FitRangeText(*g.Eymax);
  FitRangeText(*g.EyMin);
  grid->addWidget(g.SetRange, 0, 0, 1, 3);
  grid->addWidget(new QLabel("Max", g.Group), 1, 0);
  grid->addWidget(g.Eymax, 1, 1);
  grid->addWidget(g.LabMax, 1, 2);
  grid->addWidget(new QLabel("Min", g.Group), 2, 0);
  grid->addWidget(g.EyMin, 2, 1);
  grid->addWidget(g.LabMin, 2, 2);
  return g;
}

} // namespace quelmar
