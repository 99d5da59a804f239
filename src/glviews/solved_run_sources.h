// The OpenGL views' samples from a solved run: the rendered view's displayed scalar, current
// vector, range and colours, and the current graph's grid, both from the field evaluation of the
// run's basis functions. Each keeps the run it was given, so a later run cannot change a drawing
// under way; the evaluation of a level and slice is built once and kept.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "fieldviews/field_evaluation.h"
#include "fieldviews/field_window.h"
#include "glviews/current_plot_gl_window.h"
#include "glviews/render3d_window.h"

namespace quelmar {

class TSolvedRunRenderSource : public TRenderFieldSource {
public:
  // Reads the view's port, frequency, component, display and phase at every sample.
  explicit TSolvedRunRenderSource(const TRender3DView& view) : view_(view) {}
  void SetRun(TSolvedRun run);
  const TSolvedRun& Run() const { return run_; }

  double Value(int level, int slice, double x, double z) override;
  TVec3 Vector(int level, int slice, double x, double z) override;
  // Extremes of the current density magnitude from the field evaluation's extreme search (of the
  // sense layer with senseLayer, as its E-field [V/m]); stops when the view quits.
  void FindRange(bool senseLayer, double& vmin, double& vmax) override;
  std::uint32_t Colour(double v, double vmin, double vmax) override;
  // In the time display, the values at the view's time synthesised over all frequencies.
  std::vector<double> Values(int level, int slice, const std::vector<double>& xs,
                             const std::vector<double>& zs) override;
  std::vector<TVec3> Vectors(int level, int slice, const std::vector<double>& xs,
                             const std::vector<double>& zs) override;

private:
  TTimeSynthesis TimeSettings() const;
  std::vector<double> Synthesise(int level, int slice, TFieldComponent which, const std::vector<double>& xs,
                                 const std::vector<double>& zs);
  const TRender3DView& view_;
  TSolvedRun run_;
  std::map<std::pair<int, int>, std::unique_ptr<TLevelField>> fields_;
  std::vector<Complesso> loads_;
  int loadsPort_ = -1, loadsFrequency_ = -1;
  const TLevelField* Field(int level, int slice);
  const std::vector<Complesso>* Coefficients();
  TCurrentComponents Components(int level, int slice, double x, double z);
};

class TSolvedRunGridSource : public TCurrentGridSource {
public:
  TSolvedRun Run;
  int Level = 1, Slice = 0, Port = 0, FrequencyIndex = 0;
  TFieldComponent Component = TFieldComponent::Total;
  TTermination Termination = TTermination::Short;
  TFieldDisplay Display_ = TFieldDisplay::OverPhase;
  double F = 1;                 // the field factor: the sense layer's resistivity shows its E-field
  TTimeDisplayFields Time;      // the time display's settings
  const double* Fase = nullptr; // the graph's phase, read by the total's samples

  // Takes the window's run and its chosen level, slice, port, termination, frequency, component
  // and display, and the time display's fields.
  void Select(const TFieldWindowModel& choice, const TTimeDisplayFields& time = {});
  // Samples at (i BoxDimX / columns, k BoxDimZ / rows) of the stimulus port's own vector
  // ("Short") or of the circuit with the other ports closed by their loads ("Loads"). One
  // component over phase or in magnitude: its complex value. The total, and every time display:
  // the displayed value, already reduced (the time display synthesised over all frequencies,
  // processing window messages once per frequency).
  std::vector<std::complex<double>> Sample(int columns, int rows) override;
  double Display(std::complex<double> sample, double fase) const override;
  bool Cacheable() const override { return !Reduced(); }

private:
  bool Reduced() const { return Component == TFieldComponent::Total || Display_ == TFieldDisplay::Time; }
};

} // namespace quelmar
