// "Multi-mode Waveguide calibration (GAM output: Generalized Admittance Matrix)" over
// FmMMWaveguide: the standards' check boxes and buttons, the guide's sizes and filling, the short
// distances, the options and the create button. The frame command
// "MultimodeWaveguideCalibration1" shows it (made with the waveguide window).
#pragma once

#include <QWidget>

#include "netdata/circuit_window.h"

namespace quelmar {

class ModelBinding;

class MMWaveguideWindow : public QWidget {
public:
  explicit MMWaveguideWindow(QWidget* parent = nullptr);
  ~MMWaveguideWindow() override; // the model outlives the window: its hook must not
  void Pull();

private:
  ModelBinding* binding_ = nullptr;
};

} // namespace quelmar
