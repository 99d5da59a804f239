#include "fieldviews/ui/values_group.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace quelmar {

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
