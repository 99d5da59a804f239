// TCurrentPlotGL, caption "3D Plot": the surface current density (or the sense layer's field)
// of one slice of one conductor level as a coloured height field, sampled on numinx x numiny
// points across the box. The samples come from a borrowed grid source (the field evaluation of
// a solved run); heights are the samples over the range (never stretched below 1), coloured
// from blue (-1) through violet (0) to red (1).
#pragma once

#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "glviews/scene.h"

namespace quelmar {

// The displayed samples of the window's present choice: row k (k = 0 .. rows - 1, along the
// box's depth) of `columns` values along x. With a phase display and a cache the complex
// samples are kept so later frames only apply their phase.
class TCurrentGridSource {
public:
  virtual ~TCurrentGridSource() = default;
  // Complex samples at (column i, row k) of the grid, before the display's reduction.
  virtual std::vector<std::complex<double>> Sample(int columns, int rows) = 0;
  // The displayed value of a complex sample at the phase fase [rad].
  virtual double Display(std::complex<double> sample, double fase) const = 0;
  // Samples already reduced to their displayed value (the total, the time display) cannot be
  // turned to another phase.
  virtual bool Cacheable() const { return true; }
  // Runs before frequency entry i of the n the time display synthesises, before window messages
  // are processed.
  std::function<void(int i, int n)> Progress;
};

class TCurrentPlotGL {
public:
  int numinx = 50, numiny = 50;
  std::string Enumx = "50", Enumy = "50";                           // "Number of Samples": x, z
  double Fase = 1.5707963267948966, StartFase = 1.5707963267948966; // [rad]
  std::string EStartFase = "90";                                    // [deg]
  int numPhaseSteps = 36;
  bool animating = false, Refreshing = false;
  double massimo = 0, minimo = 0;
  std::vector<std::vector<double>> Array2D; // numiny rows of numinx values
  bool CbKeepRatio = false, CbGrid = true, CbAxes = true, CBW = false;
  bool CBSetRange = false;
  std::string Eymax = "0", EyMin = "0", LabMax = "0", Labmin = "0";
  double BoxX = 1, BoxZ = 1; // [m] the box, for the aspect ratio

  TCurrentGridSource* Source = nullptr; // borrowed

  // The unit's phase cache (shared by every window of this kind, as the animation uses it).
  static std::vector<std::complex<double>> PhaseCacheGL;
  static bool PhaseCacheGLWanted, PhaseCacheGLFilled;

  // Phase field left: StartFase := Fase := the value in radians. A text that is no number beeps
  // and throws "Invalid numeric format"; the phase in force stays.
  void EStartFaseExit();
  // Sample-count fields left: an integer 10..1000 becomes numinx (numiny); another integer is
  // refused with "Out of Range [10,1000]", a text that is no integer beeps and throws "Invalid
  // numeric format". A refused text gives way to the count in force.
  void EnumxExit();
  void EnumyExit();
  // Samples the grid into the rows and the extremes (which always include 0).
  void FillPlot();
  // The sampling scales of the height field: -1..1 each, or stretched along the longer side of
  // the box with the aspect ratio kept; numinx + 1 by numiny + 1 vertices.
  THeightFieldSpec HeightField() const;
  void HeightFieldGetHeight(double x, double y, double& z, TColor4& colour) const;
  // The rows as displayed: two header lines naming the component and the frequency entry, then
  // one line per row (only the header before the first fill).
  std::string MatrixExportText(const std::string& component, const std::string& frequency) const;

private:
  // The fixed range is read once per fill instead of at every vertex.
  double fixedRange_ = 0;
  THeightFieldSpec scales_;
};

} // namespace quelmar
