// TRender3DView, caption "3D Rendering": the layered structure in its shielded box as a scene
// (one transparent slab per dielectric layer, the magnetic side walls, the box, one prism per
// layout shape) with the current density painted on the prisms' faces and drawn as arrows.
// Layout metres map to scene units through three divisors: X = x / sx, Y = z / sz (the layout's
// depth), Z = h / sy (the height above the bottom of layer 2). Field values come from a borrowed
// TRenderFieldSource; without one, or without results, the scene holds the geometry only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "glviews/scene.h"
#include "netdata/solved_run.h"

namespace quelmar {

class TMyShape;

// What the rendered view samples at a point of a conductor level and slice for its present
// port, frequency, component and display: the displayed scalar (current density [A/m^2]), the
// real current vector (Jx, Jy, Jz) of the display (Jy vertical), the extremes over all levels,
// and the colour map over a range (0xFFRRGGBB).
class TRenderFieldSource {
public:
  virtual ~TRenderFieldSource() = default;
  virtual double Value(int level, int slice, double x, double z) = 0;
  virtual TVec3 Vector(int level, int slice, double x, double z) = 0;
  virtual void FindRange(bool senseLayer, double& vmin, double& vmax) = 0;
  virtual std::uint32_t Colour(double v, double vmin, double vmax) = 0;
  // The same at many points at once: a time display synthesises every frequency per call.
  virtual std::vector<double> Values(int level, int slice, const std::vector<double>& xs,
                                     const std::vector<double>& zs);
  virtual std::vector<TVec3> Vectors(int level, int slice, const std::vector<double>& xs,
                                     const std::vector<double>& zs);
};

enum class TLegendKind { Currents, EFields, None };

class TRender3DView {
public:
  TRender3DView();

  // --- window state ---
  double magFactx = 1, magFacty = 1, magFactz = 1;
  double ExVoltage = 1;
  double fase = 1.5707963267948966;                  // [rad] phase of the phase display
  double gPMax = 0, gPMin = 0, gEMax = 0, gEmin = 0; // [A/m^2] ranges of the last build
  bool quit = false;
  bool Animating = false;
  bool updatingScene = false;
  std::array<bool, 51> HiddenLayers{}; // by layer number 1..50
  int numPhaseSteps = 36;

  // --- controls ---
  bool ShowAxes1 = true, ShowWaveguideWalls1 = false, ShowLayers1 = true;
  bool ShowVectorCurrents1 = false, ShowCurrents1 = false, KeepActualRatio1 = true;
  bool CBOnlyUSurface = true, CBSetRange = false;
  int RadioAnimate = 1; // 0 over phase, 1 frequency, 2 time
  int GTermination = 0; // 0 short, 1 loads
  int CJcomp = 3;       // Jx, Jy, Jz, total
  std::string Eymax = "0", EyMin = "0", EEfieldMax = "0", EEfieldMin = "0";
  std::string LabMax = "Max: 0", Labmin = "Min: 0";           // current density [A/m^2]
  std::string LabMaxField = "Max: 0", LabMinField = "Min: 0"; // sense layer's E-field [V/m]
  std::string EFase = "90";                                   // [deg] the phase display's phase
  int SpArrX = 20, SpArrZ = 20, SpSaturation = 3;
  int GrScaleType = 0; // 0 linear, 1 log
  TLegendKind Legend = TLegendKind::None;
  bool Perspective = false;
  std::string Caption = "3D Rendering";
  bool PanelStatusVisible = false;
  // Told when a build shows or hides its wait caption and status panel, and of its progress over
  // the shapes; a build lets messages through, so the window can show both and offer "Abort".
  std::function<void()> BuildStateChanged;
  std::function<void(int position, int maximum)> Progress;

  // Whether the run's results may be shown (frequencies computed and still valid).
  bool ResultsShown = false;
  TRenderFieldSource* Source = nullptr; // borrowed

  TScene Scene;
  TSceneNode* Cube1 = nullptr;      // the box, first child of the root
  TSceneNode* DummyCube2 = nullptr; // the axes of the last build

  // Height of the bottom of layer n above the bottom of layer 2 [m]; in 2.5D only the layers of
  // even level count.
  static double LayerHeight(int n);

  // Rebuilds the whole scene; a call while one runs returns at once.
  void UpdateScene();

  // Paints the field of a level and slice over a rectangle [m] into the picture, row 0 at the far
  // edge z = startz + dimz; 50 x 50 cells.
  void PlotcurrentsInCanvas(double startx, double startz, double dimx, double dimz, int whatLayer,
                            int whatSlice, double pmax, double pmin, TBitmap32& bmp);
  // Paints the field along the vertical wall over an edge: column j holds sample j of 50 equal
  // steps from the start point to the end point, slice 0 at the bottom.
  void Plotcurrents_VertSlice_InCanvas(double startx, double startz, double endx, double endz, int whatLayer,
                                       double pmax, double pmin, TBitmap32& bmp);
  void PlotcurrentArrowsInShape(const TMyShape& s, double y, int whatLayer, double pmax, double pmin,
                                TSceneNode& group);
  // The legend picture (137 x 200 on the background colour 0xFFRRGGBB): 100 bands of 27 x 2
  // pixels from the maximum down to the minimum, and the texts every 20th band with the pixel
  // row each starts at (the view writes them). Empty without a current display or results.
  struct TLegendText {
    int Y = 0;
    std::string Text;
  };
  TBitmap32 PlotLegend(std::uint32_t background, std::vector<TLegendText>& texts) const;

  std::vector<std::string> ComboPort; // port numbers
  int ComboPortIndex = -1;
  TRunFrequencySelector CFrequency; // the frequencies of the source's solved run
  std::string ECurrentTime = "0.5"; // [ns] the time shown by the time display
  // The time display's synthesis over the computed frequencies and a time animation's interval.
  bool cbKaiserBeta = true;
  std::string EBeta = "6", EStimulusExpression = "1";
  std::string EFromTime = "0", EToTime = "1", ENumTimePoints = "20"; // [ns], [ns], count

  // Fills the port selector with "1" .. numPorts and empties the frequency selector.
  void InitializeListOfPorts(int numPorts);
  // A changed display choice: rebuilds the scene when a frequency is selected and currents are
  // shown.
  void CFrequencyChange();

  // Leaving a range field (Eymax, EyMin, EEfieldMax, EEfieldMin) with a changed text: the number
  // is kept and the display redrawn. A text that is no number is refused (throws) and the field
  // keeps its value.
  void RangeFieldExit(std::string& field, const std::string& text);
  // Leaving the phase field: the expression [deg] becomes `fase` and the scene is rebuilt; one
  // that does not evaluate restores the field from `fase` and throws "Phase: wrong format".
  void EFaseExit(const std::string& text);

  // Camera commands.
  void ZoomIn();
  void ZoomOut();
  void AutoView();
  // Ticking or clearing a layer of the visible-layer list shows or hides its shapes' groups
  // without a rebuild.
  void SetLayerVisible(int layer, bool visible);

private:
  double sx_ = 1, sy_ = 1, sz_ = 1;
  bool ResultsAvailable() const;
  double ShapeThickness(int layer) const;
  void BuildShapes(bool results, double pmin, double pmax, double emin, double emax);
  void ClosingSteps();
};

} // namespace quelmar
