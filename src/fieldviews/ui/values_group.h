// The "Values" group of a field window's fixed range: "Set fixed range" (CBSetRange), the "Max"
// and "Min" edits (Eymax, EyMin) and beside each the bound of the last drawing (LabMax, Labmin).
// The window binds them to its model.
#pragma once

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace quelmar {

struct TValuesGroup {
  QGroupBox* Group = nullptr;
  QCheckBox* SetRange = nullptr;
  QLineEdit* Eymax = nullptr;
  QLineEdit* EyMin = nullptr;
  QLabel* LabMax = nullptr;
  QLabel* LabMin = nullptr;
};

TValuesGroup MakeValuesGroup(QWidget* parent);

// Widens a Max or Min edit to hold the longest range text whole ("-8.8888888E-888": the sign,
// eight digits and a three-digit exponent).
void FitRangeText(QLineEdit& edit);

} // namespace quelmar
