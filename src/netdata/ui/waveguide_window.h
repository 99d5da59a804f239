// "Waveguide Calibration Window" over FmWaveguide (one for the program's life, stays on top):
// the standards' and the calibration's check boxes, the width and short-distance edits, the
// create button, the port labels and the menus. The frame command "WaveguideCalibration1"
// shows it.
#pragma once

#include <QWidget>

#include "netdata/circuit_window.h"

namespace quelmar {

class ModelBinding;

class WaveguideWindow : public QWidget {
public:
  explicit WaveguideWindow(QWidget* parent = nullptr);
  ~WaveguideWindow() override; // the model outlives the window: its hook must not
  void Pull();

private:
  ModelBinding* binding_ = nullptr;
};

} // namespace quelmar
